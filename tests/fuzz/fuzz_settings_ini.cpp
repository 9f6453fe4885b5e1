// Fuzzes the INI settings store on a settings file of the input's bytes, in
// a scratch folder that the harness makes at its start and removes at its
// end. The input is SECTION NUL KEY NUL VALUE NUL FILE (parts left out are
// empty). The store reads the key from the file, then writes the value and
// reads again: a write that succeeds gives back the value under the same
// names in any case, leaves another key as it read before and every line but
// the one it replaced or the few it added as they were; one that fails
// leaves the file as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "platform/posix/settings_ini.h"

namespace {

std::filesystem::path g_file;  // the settings file, in the scratch folder

// A failed check leaves no scratch folder behind either.
void require(bool ok) {
    if (ok) return;
    pomu::fuzz::remove_scratch_folder();
    std::abort();
}

// Names as the program's own are: letters, digits, '_', '-' and blanks
// inside. Values: printable, no blank at either end. Others may be read or
// written, but are not expected to read back as they were.
bool plain_name(std::string_view s) {
    if (s.empty() || s.front() == ' ' || s.back() == ' ') return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == ' '))
            return false;
    return true;
}
bool plain_value(std::string_view s) {
    if (!s.empty() && (s.front() == ' ' || s.back() == ' ')) return false;
    for (char c : s)
        if (c < 0x20 || c > 0x7e) return false;
    return true;
}
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}
std::string file_bytes() {
    std::ifstream in(g_file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// The lines of a file's text, without a byte-order mark or line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}
// Whether `line` is "key = value" for `key` (in any case) and `value`, the
// blanks around each and carriage returns after it left out, as the store
// reads it.
bool is_entry(std::string_view line, std::string_view key, std::string_view value) {
    auto trim = [](std::string_view t) {
        while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
        return t;
    };
    const std::size_t eq = line.find('=');
    return eq != std::string_view::npos && pomu::posix::same_ini_name(trim(line.substr(0, eq)), key) &&
           trim(line.substr(eq + 1)) == value;
}
// `after` is `before` with at most one line replaced and at most three put
// in at one place (a blank, a section's header, the entry), one of them the
// entry of `key` and `value`.
bool only_entry_changed(std::string_view before, std::string_view after, std::string_view key,
                        std::string_view value) {
    const auto old_lines = lines_of(before);
    const auto new_lines = lines_of(after);
    std::size_t head = 0;
    while (head < old_lines.size() && head < new_lines.size() && old_lines[head] == new_lines[head]) ++head;
    std::size_t tail = 0;
    while (tail < old_lines.size() - head && tail < new_lines.size() - head &&
           old_lines[old_lines.size() - 1 - tail] == new_lines[new_lines.size() - 1 - tail])
        ++tail;
    const std::size_t old_mid = old_lines.size() - head - tail;
    const std::size_t new_mid = new_lines.size() - head - tail;
    if (old_mid > 1 || new_mid > 3) return false;
    // The entry may stand as it was already.
    const auto& where = new_mid == 0 ? old_lines : new_lines;
    const std::size_t from = new_mid == 0 ? 0 : head;
    const std::size_t to = new_mid == 0 ? old_lines.size() : head + new_mid;
    for (std::size_t i = from; i < to; ++i)
        if (is_entry(where[i], key, value)) return true;
    return false;
}
// The next part of `rest` up to a NUL byte.
std::string_view part(std::string_view& rest) {
    const std::size_t nul = rest.find('\0');
    const std::string_view p = rest.substr(0, nul);
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = pomu::fuzz::make_scratch_folder("pomu-fuzz-ini") / "settings.ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view section = part(rest);
    const std::string_view key = part(rest);
    const std::string_view value = part(rest);
    const std::string_view file = rest;
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        require(static_cast<bool>(out));
    }
    const pomu::posix::IniSettingsStore store([](std::string_view) { return g_file; }, [](std::string_view) {});
    const std::string_view app = "pomuSaver";
    const std::string other_key = std::string(key) + " other";
    const std::string other_before = store.read(app, section, other_key, "(none)");
    store.read(app, section, key, "(none)");

    const pomu::Result written = store.write(app, section, key, value);
    if (!written) {
        require(file_bytes() == file);
        return 0;
    }
    require(store.read(app, section, other_key, "(none)") == other_before);
    if (plain_name(section) && plain_name(key) && plain_value(value)) {
        require(store.read(app, section, key, "(none)") == value);
        require(store.read(app, upper(section), upper(key), "(none)") == value);
        require(only_entry_changed(file, file_bytes(), key, value));
    }
    return 0;
}
