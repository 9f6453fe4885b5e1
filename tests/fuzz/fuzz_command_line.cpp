// Fuzzes the command-line cut: any argument text gives a switch of at most
// two characters and a handle, and an out-of-range handle is always 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view args(reinterpret_cast<const char*>(data), size);
    pomu::CommandLine line = pomu::cut_command_line(args);
    if (line.switch_text.size() > 2) std::abort();
    if (line.handle_out_of_range && line.arg_window != 0) std::abort();
    pomu::HandleReading again = pomu::read_handle(args);
    if (again.out_of_range && again.value != 0) std::abort();
    return 0;
}
