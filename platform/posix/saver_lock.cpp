// The mark of a running full-screen saver.
#include "platform/posix/saver_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pomu::posix {
namespace {

// Marks a running saver with a record lock on a file per display, and asks the kernel who holds
// it. Taking and asking go the same way: open the folder, open the file relative to that
// descriptor, check what was opened, and only then turn to the lock. The open descriptor is the
// lock, so it is kept until release. Record locks belong to the process: it never sees its own
// when asking, and closing any descriptor of the file drops them, so a holder must not ask about
// its own path.
constexpr const char* kFolder = "pomusaver";

std::string errno_text() { return std::strerror(errno); }

// Opens the lock's folder (making it, mode 700, when `make` and it is
// missing) without following a symbolic link, and checks that it is the
// user's own and that nobody else may write in it. -1 with `missing` set
// when it does not exist and was not to be made.
Result open_folder(const std::filesystem::path& folder, bool make, int& fd, bool& missing) {
    fd = -1;
    missing = false;
    // Only the last folder is made; its parent must exist. EEXIST is accepted here because
    // whatever has the name is checked below.
    if (make && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return Result::failure("cannot make the folder " + folder.string() + ": " + errno_text());
    fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // For a caller that only asks, no folder means no saver, which is an answer and not a
        // failure.
        if (errno == ENOENT && !make) {
            missing = true;
            return {};
        }
        if (errno == ELOOP || errno == ENOTDIR)
            return Result::failure(folder.string() + " is not a folder (a symbolic link or a file): refused");
        return Result::failure("cannot open the folder " + folder.string() + ": " + errno_text());
    }
    struct stat st {};
    // Looks at the opened descriptor, not the path, so the folder checked is the one used even if
    // the name is changed meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) {
        close(fd);
        fd = -1;
        return Result::failure(folder.string() + " is not a folder: refused");
    }
    // Mode 0755 passes; 0775 is refused for its group write bit.
    if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        close(fd);
        fd = -1;
        return Result::failure("the folder " + folder.string() +
                               " belongs to another user or others may write in it: refused");
    }
    return {};
}

// Checks an open lock file: a plain file of the user's own with one name.
Result check_file(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return Result::failure("cannot read " + path.string() + ": " + errno_text());
    if (!S_ISREG(st.st_mode)) return Result::failure(path.string() + " is not a plain file: refused");
    if (st.st_uid != geteuid()) return Result::failure(path.string() + " belongs to another user: refused");
    // A second hard link could make this some other file of the user's, which take would then
    // empty and write its number into.
    if (st.st_nlink != 1) return Result::failure(path.string() + " has more than one name: refused");
    return {};
}

Result open_failure(const std::filesystem::path& path) {
    // ELOOP is what O_NOFOLLOW gives for a link as the last part of the path.
    if (errno == ELOOP) return Result::failure(path.string() + " is a symbolic link: refused");
    if (errno == EISDIR) return Result::failure(path.string() + " is not a plain file: refused");
    return Result::failure("cannot open " + path.string() + ": " + errno_text());
}

struct flock whole_file(short type) {
    struct flock l {};
    l.l_type = type;
    // Start 0 and length 0 cover the file to its end however long it grows, so rewriting the
    // number inside does not affect the lock.
    l.l_whence = SEEK_SET;
    l.l_start = 0;
    l.l_len = 0;
    return l;
}

}  // namespace

Result saver_lock_path(const char* runtime_dir, std::string_view display_name, std::filesystem::path& path) {
    if (!runtime_dir || !*runtime_dir)
        return Result::failure("XDG_RUNTIME_DIR is not set: there is no folder for the mark of a running saver");
    if (runtime_dir[0] != '/')
        return Result::failure(std::string("XDG_RUNTIME_DIR is not an absolute path: ") + runtime_dir);
    // A display given as a path keeps its last part: /tmp/wayland-1 becomes wayland-1.
    if (const auto slash = display_name.rfind('/'); slash != std::string_view::npos)
        display_name.remove_prefix(slash + 1);
    std::string name = display_name.empty() ? std::string("wayland-0") : std::string(display_name);
    // Byte by byte, so "my:1" becomes "my_1", and a character of two UTF-8 bytes becomes two
    // underscores.
    for (char& c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        if (!plain) c = '_';
    }
    if (name == "." || name == "..") name = "_";
    path = std::filesystem::path(runtime_dir) / kFolder / ("saver-" + name + ".lock");
    return {};
}

SaverLock::~SaverLock() { release(); }

void SaverLock::release() {
    if (fd_ >= 0) close(fd_);  // closing lets go of the lock
    fd_ = -1;
}

Result SaverLock::take(const std::filesystem::path& path, bool& taken) {
    taken = false;
    // An earlier lock is let go first, and stays gone even if this take fails.
    release();
    int dir = -1;
    bool missing = false;
    if (Result r = open_folder(path.parent_path(), true, dir, missing); !r) return r;
    // No O_TRUNC: the file may belong to a running saver, whose number must stay until the lock is
    // won.
    const int fd = openat(dir, path.filename().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dir);
    if (fd < 0) return open_failure(path);
    if (Result r = check_file(fd, path); !r) {
        close(fd);
        return r;
    }
    struct flock l = whole_file(F_WRLCK);
    // F_SETLK does not wait. A lock held by another process gives EACCES or EAGAIN, depending on
    // the system, and the call then succeeds with taken still false.
    if (fcntl(fd, F_SETLK, &l) != 0) {
        const int err = errno;
        close(fd);
        if (err == EACCES || err == EAGAIN) return {};  // another saver runs
        errno = err;
        return Result::failure("cannot lock " + path.string() + ": " + errno_text());
    }
    fchmod(fd, 0600);
    // The number is for people looking; the program asks the kernel.
    const std::string pid = std::to_string(getpid()) + "\n";
    // Emptied first, or a shorter number would leave a tail: 99 written over 12345 would read 99,
    // then 45. A failure is ignored, as only the lock counts.
    if (ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t n = pwrite(fd, pid.data(), pid.size(), 0);
    }
    // From here the descriptor must stay open; closing it ends the lock.
    fd_ = fd;
    taken = true;
    return {};
}

Result saver_lock_holder(const std::filesystem::path& path, pid_t& holder) {
    holder = 0;
    int dir = -1;
    bool missing = false;
    if (Result r = open_folder(path.parent_path(), false, dir, missing); !r) return r;
    if (missing) return {};
    const int fd = openat(dir, path.filename().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    close(dir);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        return open_failure(path);
    }
    if (Result r = check_file(fd, path); !r) {
        close(fd);
        return r;
    }
    // Asks whether a write lock would fit, since that conflicts with any lock another process has.
    struct flock l = whole_file(F_WRLCK);
    const int r = fcntl(fd, F_GETLK, &l);
    // Kept because close may change errno.
    const int err = errno;
    close(fd);
    if (r != 0) {
        errno = err;
        return Result::failure("cannot ask who holds " + path.string() + ": " + errno_text());
    }
    // The kernel sets F_UNLCK when nothing is in the way; otherwise it fills in the holder's
    // process number.
    if (l.l_type != F_UNLCK) holder = l.l_pid;
    return {};
}

}  // namespace pomu::posix
