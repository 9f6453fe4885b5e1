// The per-user INI settings store of the Linux front end.
#include "platform/posix/settings_ini.h"

#include "platform/posix/report.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace pomu::posix {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b) { return same_ini_name(a, b); }

std::string reason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// The file as read: not there (the defaults, quietly), its lines, or the
// reason it cannot be used.
struct IniFile {
    enum class State { missing, read, refused } state = State::missing;
    // Each without its line feed; a line of a file with Windows line ends
    // keeps its carriage return, so that it is written back as it was.
    std::vector<std::string> lines;
    bool byte_order_mark = false;  // the file began with one (it is not part of the first line)
    bool last_line_ended = true;   // the last line had a line feed
    std::string refusal;    // "cannot read FILE: why"
    mode_t mode = 0600;     // of the file that is there; a new file is private

    // The line end for lines that are added: the file's first one (a file of
    // Windows line ends gets one more), a line feed where there is none.
    bool windows_line_ends() const { return !lines.empty() && !lines.front().empty() && lines.front().back() == '\r'; }
};

// Opened without waiting and checked on the opened file before anything is
// read from it: a pipe, a device or a very large file is refused.
IniFile load(const std::filesystem::path& file) {
    IniFile out;
    auto refuse = [&](const std::string& why) {
        out.state = IniFile::State::refused;
        out.refusal = "cannot read " + file.string() + ": " + why;
        return out;
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return out;
        return refuse(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return refuse(std::strerror(e));
    }
    out.mode = st.st_mode & 07777;
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    }
    const std::string too_large = "it is larger than " + std::to_string(kMaxFileBytes / 1024) + " KiB";
    if (st.st_size > static_cast<off_t>(kMaxFileBytes)) {
        ::close(fd);
        return refuse(too_large);
    }
    // One byte more than allowed, in case the file grew since it was looked at.
    std::string text(kMaxFileBytes + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            return refuse(std::strerror(e));
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > kMaxFileBytes) return refuse(too_large);
    text.resize(got);
    // A byte-order mark written by an editor is not part of the first line.
    std::string_view rest = text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        out.byte_order_mark = true;
        rest.remove_prefix(3);
    }
    out.last_line_ended = rest.empty() || rest.back() == '\n';
    while (!rest.empty()) {
        const std::size_t nl = rest.find('\n');
        out.lines.emplace_back(rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    out.state = IniFile::State::read;
    return out;
}

// The file a chain of symlinks ends at: a write replaces that file and keeps
// the links.
std::filesystem::path follow_links(std::filesystem::path file) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) return file;
        const std::filesystem::path link = std::filesystem::read_symlink(file, ec);
        if (ec) return file;
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
    return file;
}

// An exclusive lock on the folder that holds the file, for one
// read-modify-write: every writer's change survives the others'.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            break;
        }
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);  // the lock goes with it
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int error() const { return error_; }
    int fd() const { return fd_; }

private:
    int fd_;
    int error_ = 0;
};

// "[name]" gives name; anything else gives nothing.
bool section_header(std::string_view line, std::string_view& name) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    name = trim(line.substr(1, line.size() - 2));
    return true;
}

// "key = value" gives both; comments and other lines give false.
bool key_line(std::string_view line, std::string_view& key, std::string_view& value) {
    std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

// The line with its value replaced by `value`: the key as the user spelled
// it, the blanks around the '=' and the line's end stay.
std::string with_value(const std::string& line, std::string_view value) {
    const std::size_t eq = line.find('=');
    std::size_t from = eq + 1;
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t')) ++from;
    std::size_t to = line.size();
    while (to > from && (line[to - 1] == ' ' || line[to - 1] == '\t' || line[to - 1] == '\r')) --to;
    return line.substr(0, from) + std::string(value) + line.substr(to);
}

// Writes all of `text` to a new file beside `file` and renames it over
// `file`: readers see the old file or the new one, never a part. The new file
// has `mode`, the old one's.
Result replace_file(const std::filesystem::path& file, const std::string& text, mode_t mode, int folder_fd) {
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Result::failure(reason(("cannot create a file beside " + file.string()).c_str(), errno));
    ::fchmod(fd, mode);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return Result::failure(reason(("cannot write " + temp).c_str(), e));
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int e = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Result::failure(reason(("cannot write " + temp).c_str(), e));
    }
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return Result::failure(reason(("cannot write " + temp).c_str(), e));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        return Result::failure(reason(("cannot replace " + file.string()).c_str(), e));
    }
    ::fsync(folder_fd);  // the new name on the disk too
    return {};
}

}  // namespace

bool same_ini_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y) return false;
    }
    return true;
}

std::filesystem::path settings_path(std::string_view application,
                                    const std::function<const char*(const char*)>& getenv_fn) {
    std::filesystem::path base;
    const char* xdg = getenv_fn("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        base = xdg;  // a relative value is to be ignored
    } else {
        const char* home = getenv_fn("HOME");
        if (!home || !home[0]) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : "/";
        }
        base = std::filesystem::path(home) / ".config";
    }
    return base / std::string(application) / "settings.ini";
}

IniSettingsStore::IniSettingsStore(std::function<std::filesystem::path(std::string_view)> path_for,
                                   std::function<void(std::string_view)> report)
    : path_for_(std::move(path_for)), report_(std::move(report)) {
    if (!report_) report_ = [](std::string_view line) { posix::report(line); };
}

IniSettingsStore::IniSettingsStore()
    : IniSettingsStore([](std::string_view app) { return settings_path(app, [](const char* n) { return std::getenv(n); }); }) {}

std::string IniSettingsStore::read(std::string_view application, std::string_view section, std::string_view key,
                                   std::string_view default_text) const {
    const IniFile file = load(path_for_(application));
    if (file.state == IniFile::State::refused) {
        // Once for the file, not once for every key read from it.
        if (file.refusal != *last_report_) {
            *last_report_ = file.refusal;
            report_(file.refusal + "; the options take their defaults");
        }
        return std::string(default_text);
    }
    bool in_section = false;
    for (const std::string& line : file.lines) {
        std::string_view name, k, v;
        if (section_header(line, name))
            in_section = same_name(name, section);
        else if (in_section && key_line(line, k, v) && same_name(k, key))
            return std::string(v);
    }
    return std::string(default_text);
}

std::optional<std::vector<IniLine>> IniSettingsStore::lines(std::string_view application) const {
    const IniFile file = load(path_for_(application));
    if (file.state == IniFile::State::refused) {
        if (file.refusal != *last_report_) {
            *last_report_ = file.refusal;
            report_(file.refusal + "; the options take their defaults");
        }
        return std::nullopt;
    }
    if (file.state == IniFile::State::missing) return std::nullopt;
    std::vector<IniLine> out;
    for (std::size_t i = 0; i < file.lines.size(); ++i) {
        IniLine line;
        line.number = i + 1;
        line.text = file.lines[i];
        if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
        std::string_view name, k, v;
        const std::string_view t = trim(line.text);
        if (t.empty()) {
            line.kind = IniLine::Kind::blank;
        } else if (t.front() == ';' || t.front() == '#') {
            line.kind = IniLine::Kind::comment;
        } else if (section_header(line.text, name)) {
            line.kind = IniLine::Kind::section;
            line.name = name;
        } else if (key_line(line.text, k, v)) {
            line.kind = IniLine::Kind::key;
            line.name = k;
            line.value = v;
        } else {
            line.kind = IniLine::Kind::other;
        }
        out.push_back(std::move(line));
    }
    return out;
}

Result IniSettingsStore::write(std::string_view application, std::string_view section, std::string_view key,
                                    std::string_view text) const {
    const std::filesystem::path file = follow_links(path_for_(application));
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return Result::failure("cannot create " + file.parent_path().string() + ": " + ec.message());
    const FolderLock lock(file.parent_path());
    if (lock.error() != 0) return Result::failure(reason(("cannot lock " + file.parent_path().string()).c_str(), lock.error()));
    // A file that cannot be read is not replaced: what it holds would be lost.
    IniFile old = load(file);
    if (old.state == IniFile::State::refused) return Result::failure(old.refusal + "; it is left as it is");
    std::vector<std::string>& lines = old.lines;
    std::string entry = std::string(key) + "=" + std::string(text);
    if (old.windows_line_ends()) entry += '\r';

    // Replace the key in its section, or add it at the end of the section,
    // or add the section at the end; every other line stays as it was.
    bool in_section = false;
    bool done = false;
    std::ptrdiff_t section_end = -1;
    for (std::size_t i = 0; i < lines.size() && !done; ++i) {
        std::string_view name, k, v;
        if (section_header(lines[i], name)) {
            if (in_section) break;
            in_section = same_name(name, section);
            if (in_section) section_end = static_cast<std::ptrdiff_t>(i) + 1;
        } else if (in_section) {
            if (key_line(lines[i], k, v) && same_name(k, key)) {
                lines[i] = with_value(lines[i], text);
                done = true;
            } else if (!trim(lines[i]).empty()) {
                section_end = static_cast<std::ptrdiff_t>(i) + 1;
            }
        }
    }
    // A last line without a line feed keeps it so, unless a line is added
    // after it.
    const std::size_t old_count = lines.size();
    bool added_at_end = false;
    if (!done) {
        const std::string line_end = old.windows_line_ends() ? "\r" : "";
        if (section_end >= 0) {
            added_at_end = static_cast<std::size_t>(section_end) == old_count;
            lines.insert(lines.begin() + section_end, entry);
        } else {
            if (!lines.empty() && !trim(lines.back()).empty()) lines.push_back(line_end);
            lines.push_back("[" + std::string(section) + "]" + line_end);
            lines.push_back(entry);
            added_at_end = true;
        }
    }
    std::string out = old.byte_order_mark ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : lines) out += line + '\n';
    if (!old.last_line_ended && old_count > 0 && !added_at_end) out.pop_back();
    return replace_file(file, out, old.mode, lock.fd());
}

}  // namespace pomu::posix
