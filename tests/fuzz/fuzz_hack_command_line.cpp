// Fuzzes the Linux program's command line: the input is its arguments, cut
// at NUL bytes. Whatever they are, the parse ends in one way of running with
// what that way needs: an error with its text, a switch for Main, an idle
// time to start the saver after, a window id that names a window, a geometry that is one, a recording with its file,
// frames and size; every option it sets reads back from the text it would
// store. Parsing the same arguments again gives the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "options/options.h"
#include "platform/posix/command_line.h"
#include "saver/hack_mode.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using pomu::HackCommandLine;
    std::vector<std::string_view> args;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty()) {
        const std::size_t nul = rest.find('\0');
        args.push_back(rest.substr(0, nul));
        if (nul == std::string_view::npos) break;
        rest.remove_prefix(nul + 1);
    }
    const HackCommandLine line = pomu::parse_hack_command_line(args);
    switch (line.run) {
        case HackCommandLine::Run::error: require(!line.error.empty()); break;
        case HackCommandLine::Run::system_switch:
            require(line.system_args.size() >= 2 && line.system_args[0] == '/');
            break;
        case HackCommandLine::Run::record:
            require(!line.record_file.empty());
            require(line.frames >= 1);
            require(line.width >= 1 && line.width <= pomu::kMaxDrawingSide);
            require(line.height >= 1 && line.height <= pomu::kMaxDrawingSide);
            break;
        case HackCommandLine::Run::after: require(line.after_seconds >= 1); break;
        case HackCommandLine::Run::draw:
            if (line.target == pomu::DrawTarget::window_id) require(line.window_id != 0);
            break;
        case HackCommandLine::Run::help:
        case HackCommandLine::Run::version:
        case HackCommandLine::Run::write_settings: break;
    }
    if (line.run != HackCommandLine::Run::error) {
        if (!line.geometry.empty()) require(pomu::is_geometry(line.geometry));
        for (const auto& [key, text] : pomu::override_settings(line.overrides)) {
            require(!key.empty());
            const auto value = pomu::option_from_text(text);
            require(value.has_value() && pomu::option_to_text(*value) == text);
        }
        pomu::settings_from_command_line_only(line, nullptr);
    }
    const HackCommandLine again = pomu::parse_hack_command_line(args);
    require(again.run == line.run && again.error == line.error && again.system_args == line.system_args);
    return 0;
}
