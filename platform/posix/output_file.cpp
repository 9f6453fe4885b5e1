// The recorder's output files.
#include "platform/posix/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/posix/signals.h"

namespace pomu::posix {
namespace {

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

// The file a chain of symlinks ends at (the path itself when it is none);
// false when the chain is longer than the system follows (a loop).
bool follow_links(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (n <= 0) return true;
        const std::string link(buffer, static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : folder_of(path) + "/" + link;
    }
    return false;
}

// What a file that is neither a regular file nor a folder is, for a message.
const char* kind_of(mode_t mode) {
    if (S_ISFIFO(mode)) return "it is a pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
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
        written_ = other.written_;
    }
    return *this;
}

Result OutputFile::open(const std::string& path, Streams streams) {
    discard();
    path_ = path;
    on_stdout_ = false;
    written_ = 0;
    if (path == "-") {
        if (streams == Streams::refused) return Result::failure("standard output is not a regular file");
        fd_ = STDOUT_FILENO;
        stream_ = true;
        own_fd_ = false;
        on_stdout_ = true;
        return {};
    }
    // What the path names in the end, through any symlinks (/dev/stdout
    // included, whose link names no path for a pipe).
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // Only a name that leads nowhere yet is a file to make: a loop of
    // symlinks, a part of the path that is not a folder or one that may not
    // be searched is refused with the system's reason, as a shell's
    // redirection refuses it.
    if (!exists && errno != ENOENT) {
        return Result::failure(std::strerror(errno));
    }
    if (exists && S_ISDIR(st.st_mode)) {
        return Result::failure("it is a folder");
    }
    // Looked at, not opened: a pipe nobody reads cannot hold the run up here.
    if (exists && !S_ISREG(st.st_mode) && streams == Streams::refused) {
        return Result::failure(kind_of(st.st_mode));
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A pipe, a device or a socket: written in place, never truncated,
        // replaced or removed.
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) {
            return Result::failure(std::strerror(errno));
        }
        stream_ = true;
        own_fd_ = true;
        struct stat mine {}, out {};
        on_stdout_ = ::fstat(fd_, &mine) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 && mine.st_dev == out.st_dev &&
                     mine.st_ino == out.st_ino;
        return {};
    }
    stream_ = false;
    // The regular file itself, so that a symlink to it stays a symlink; a
    // dangling symlink names the file to make.
    target_ = path;
    if (!follow_links(target_)) {
        return Result::failure(std::strerror(ELOOP));
    }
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
        return Result::failure(std::strerror(errno));
    }
    own_fd_ = true;
    temp_ = name;
    ::fchmod(fd_, static_cast<mode_t>(mode_));
    return {};
}

Result OutputFile::write(const void* bytes, std::size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        if (stop_signal() != 0) {
            return Result::failure("stopped by a signal");
        }
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Result::failure(std::strerror(errno));
        }
        p += n;
        size -= static_cast<std::size_t>(n);
        written_ += static_cast<std::uint64_t>(n);
    }
    return {};
}

Result OutputFile::finish() {
    if (fd_ < 0) return {};
    if (!own_fd_) {
        fd_ = -1;
        return {};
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
    if (!ok) return Result::failure(std::strerror(e));
    return {};
}

Result OutputFile::commit() {
    if (stream_ || temp_.empty()) return {};
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        return Result::failure(std::strerror(errno));
    }
    temp_.clear();
    // The new name on the disk too.
    const int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

void OutputFile::discard() {
    if (fd_ >= 0 && own_fd_) ::close(fd_);
    fd_ = -1;
    own_fd_ = false;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace pomu::posix
