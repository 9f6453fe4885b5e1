// The recorder's output files and its stop signals.
#include "platform/linux/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace pomu::linux_files {
namespace {

// The signal that asked the recording to end (set by the handler only).
volatile sig_atomic_t g_stop_signal = 0;

void on_stop_signal(int signal_number) { g_stop_signal = signal_number; }

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a chain of symlinks ends at (the path itself when it is none).
std::string follow_links(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n <= 0) return path;
        const std::string link(buffer, static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : folder_of(path) + "/" + link;
    }
    return path;
}

mode_t file_mode_for_new_files() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

OutputFile::OutputFile(OutputFile&& other) noexcept { *this = std::move(other); }

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::move(other.path_);
        target_ = std::move(other.target_);
        temp_ = std::exchange(other.temp_, {});
        fd_ = std::exchange(other.fd_, -1);
        stream_ = other.stream_;
        on_stdout_ = other.on_stdout_;
        own_fd_ = std::exchange(other.own_fd_, false);
        mode_ = other.mode_;
    }
    return *this;
}

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    path_ = path;
    on_stdout_ = false;
    if (path == "-") {
        fd_ = STDOUT_FILENO;
        stream_ = true;
        own_fd_ = false;
        on_stdout_ = true;
        return true;
    }
    // What the path names in the end, through any symlinks (/dev/stdout
    // included, whose link names no path for a pipe).
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = "it is a folder";
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A pipe, a device or a socket: written in place, never truncated,
        // replaced or removed.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            error = std::strerror(errno);
            return false;
        }
        stream_ = true;
        own_fd_ = true;
        struct stat mine {}, out {};
        on_stdout_ = ::fstat(fd_, &mine) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && mine.st_dev == out.st_dev &&
                     mine.st_ino == out.st_ino;
        return true;
    }
    stream_ = false;
    // The regular file itself, so that a symlink to it stays a symlink; a
    // dangling symlink names the file to make.
    target_ = follow_links(path);
    if (exists) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real) {
            target_ = real;
            std::free(real);
        }
    }
    mode_ = exists ? (st.st_mode & 07777) : file_mode_for_new_files();
    std::string name = folder_of(target_) + "/." + name_of(target_) + ".XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    own_fd_ = true;
    temp_ = name;
    ::fchmod(fd_, static_cast<mode_t>(mode_));
    return true;
}

bool OutputFile::write(const void* bytes, std::size_t size, std::string& error) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        if (g_stop_signal != 0) {
            error = "stopped by a signal";
            return false;
        }
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool OutputFile::finish(std::string& error) {
    if (fd_ < 0) return true;
    if (!own_fd_) {
        fd_ = -1;
        return true;
    }
    // A regular file goes to the disk before it replaces the old one; a
    // device may report its failure only when it is closed.
    bool ok = stream_ || ::fsync(fd_) == 0;
    int e = errno;
    if (::close(fd_) != 0 && ok) {
        ok = false;
        e = errno;
    }
    fd_ = -1;
    own_fd_ = false;
    if (!ok) error = std::strerror(e);
    return ok;
}

bool OutputFile::commit(std::string& error) {
    if (stream_ || temp_.empty()) return true;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    temp_.clear();
    // The new name on the disk too.
    const int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0 && own_fd_) ::close(fd_);
    fd_ = -1;
    own_fd_ = false;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void catch_stop_signals() {
    for (int s : kStopSignals) {
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // not restarted: a write that waits on a pipe ends
        ::sigaction(s, &sa, nullptr);
    }
}

int stop_signal() { return g_stop_signal; }

void end_by_signal(int signal_number) {
    ::signal(signal_number, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal_number);
    std::_Exit(128 + signal_number);
}

HoldStopSignals::HoldStopSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kStopSignals) sigaddset(&held, s);
    ::sigprocmask(SIG_BLOCK, &held, &saved_);
}

HoldStopSignals::~HoldStopSignals() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace pomu::linux_files
