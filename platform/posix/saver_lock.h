// The mark of a running full-screen saver of this user on one display: a
// lock the kernel holds on a file in a folder of the user's own, under the
// user's runtime folder. The kernel lets go of it when the saver's process
// ends however it ends (a crash, SIGKILL), so no stale mark can block the
// next start; the process that holds it is asked of the kernel, never read
// from the file. A folder or a file that another user owns, that others may
// write, or that is a symbolic link is refused. POSIX (fcntl record locks)
// only.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "seam/result.h"

namespace pomu::posix {

// Where the lock of the saver on `display_name` (a Wayland socket's name)
// lies: runtime_dir/pomusaver/saver-NAME.lock, NAME made of the display's
// name with every character but letters, digits, '.', '-' and '_' as '_'
// (a path's folders dropped). Fails when there is no runtime folder.
Result saver_lock_path(const char* runtime_dir, std::string_view display_name, std::filesystem::path& path);

class SaverLock {
public:
    SaverLock() = default;
    ~SaverLock();
    SaverLock(const SaverLock&) = delete;
    SaverLock& operator=(const SaverLock&) = delete;

    // Takes the lock at `path`, making its folder (mode 700) and the file
    // (mode 600) where they are missing. `taken` is false when another
    // process holds it. Fails on a folder or file that is not the user's own
    // or not safe to use, naming it.
    Result take(const std::filesystem::path& path, bool& taken);
    bool held() const { return fd_ >= 0; }
    // Lets go (the file stays, for the next start to lock again).
    void release();

private:
    int fd_ = -1;
};

// The process that holds the lock at `path`, or 0 when none does (no file,
// or nobody holds it). The same checks as take.
Result saver_lock_holder(const std::filesystem::path& path, pid_t& holder);

}  // namespace pomu::posix
