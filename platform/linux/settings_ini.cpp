// The per-user INI settings store of the Linux front end.
#include "platform/linux/settings_ini.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace pomu::linux_store {
namespace {

// The result is a view into the caller's string, so it lives only as long as that string does. A
// carriage return is stripped at the end, which lets files with CRLF line ends parse like the
// others.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A file that cannot be opened gives an empty list, not an error: read then falls back to its
// default text, and write starts a new file.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// "[name]" gives name; anything else gives nothing.
bool section_header(std::string_view line, std::string_view& name) {
    line = trim(line);
    // The size check keeps a lone "[" from passing and guards front() and back() on an empty line;
    // "[]" passes and gives an empty name.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    name = trim(line.substr(1, line.size() - 2));
    return true;
}

// "key = value" gives both; comments and other lines give false.
bool key_line(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
    // The first equals sign splits the line, so a value may hold more of them: "a = b=c" gives key
    // "a" and value "b=c".
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

std::string reason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Writes all of `text` to a new file beside `file` and renames it over
// `file`: readers see the old file or the new one, never a part.
WriteResult replace_file(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return {false, "cannot create " + file.parent_path().string() + ": " + ec.message()};
    // The temporary file sits in the same directory because rename cannot cross file systems; the
    // process id keeps two processes from sharing one.
    std::string temp = file.string() + ".tmp." + std::to_string(getpid());
    // Mode 0600 carries over to the settings file with the rename, whatever mode the old file had.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return {false, reason(("cannot create " + temp).c_str(), errno)};
    std::size_t done = 0;
    while (done < text.size()) {
        // write may take fewer bytes than asked, so done counts what has gone out and the loop
        // sends the rest.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved first because close and unlink may change it.
            int e = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return {false, reason(("cannot write " + temp).c_str(), e)};
        }
        done += static_cast<std::size_t>(n);
    }
    // The data is flushed to disk before the rename, so that the new name does not come to stand
    // for contents not yet stored.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return {false, reason(("cannot write " + temp).c_str(), e)};
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return {false, reason(("cannot replace " + file.string()).c_str(), e)};
    }
    return {};
}

}  // namespace

std::filesystem::path settings_path(std::string_view application,
                                    const std::function<const char*(const char*)>& getenv_fn) {
    std::filesystem::path base;
    const char* xdg = getenv_fn("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;  // a relative value is to be ignored
    } else {
        const char* home = getenv_fn("HOME");
        // An unset or empty HOME falls back to the password database, then to "/".
        if (!home || !home[0]) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : "/";
        }
        base = std::filesystem::path(home) / ".config";
    }
    return base / std::string(application) / "settings.ini";
}

IniSettingsStore::IniSettingsStore(std::function<std::filesystem::path(std::string_view)> path_for)
    : path_for_(std::move(path_for)) {}

// The environment is consulted on each read and write, not once at construction.
IniSettingsStore::IniSettingsStore()
    : IniSettingsStore([](std::string_view app) { return settings_path(app, [](const char* n) { return std::getenv(n); }); }) {}

// The file is parsed afresh on each call and the first match wins. Names compare case-sensitively,
// and a key with an empty value returns empty text, not the default.
std::string IniSettingsStore::read(std::string_view application, std::string_view section, std::string_view key,
                                   std::string_view default_text) const {
    bool in_section = false;
    for (const std::string& line : read_lines(path_for_(application))) {
        std::string_view name, k, v;
        if (section_header(line, name))
            in_section = name == section;
        else if (in_section && key_line(line, k, v) && k == key)
            return std::string(v);
    }
    return std::string(default_text);
}

WriteResult IniSettingsStore::write(std::string_view application, std::string_view section, std::string_view key,
                                    std::string_view text) const {
    std::filesystem::path file = path_for_(application);
    std::vector<std::string> lines = read_lines(file);
    std::string entry = std::string(key) + "=" + std::string(text);

    // Replace the key in its section, or add it at the end of the section,
    // or add the section at the end; every other line stays as it was.
    bool in_section = false;
    bool done = false;
    // Index at which a new entry would go, or -1 while the section has not been found.
    std::ptrdiff_t section_end = -1;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string_view name, k, v;
        if (section_header(lines[i], name)) {
            // Only the first section of that name is searched; the next header ends it.
            if (in_section) break;
            in_section = name == section;
            if (in_section) section_end = static_cast<std::ptrdiff_t>(i) + 1;
        } else if (in_section) {
            if (key_line(lines[i], k, v) && k == key) {
                lines[i] = entry;
                done = true;
            } else if (!trim(lines[i]).empty()) {
                // Blank lines do not move the mark, so a new key lands before the gap: with "[a]",
                // "x=1", "", "[b]" the mark is 2, and the entry goes right after "x=1".
                section_end = static_cast<std::ptrdiff_t>(i) + 1;
            }
        }
    }
    if (!done) {
        if (section_end >= 0) {
            lines.insert(lines.begin() + section_end, entry);
        } else {
            // A blank line sets the new section apart, unless the file is empty or already ends in
            // one.
            if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
            lines.push_back("[" + std::string(section) + "]");
            lines.push_back(entry);
        }
    }
    std::ostringstream out;
    for (const std::string& line : lines) out << line << '\n';
    return replace_file(file, out.str());
}

}  // namespace pomu::linux_store
