// The mark of a running full-screen saver: where it lies, that a second
// taker is told one runs, that the kernel names the process holding it,
// that a holder killed outright leaves nothing behind, and that folders and
// files that are not the user's own, or not safe, are refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/posix/saver_lock.h"

namespace pomu::posix {
namespace {

namespace fs = std::filesystem;

// A runtime folder of the test's own.
class SaverLockInFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen letters over the six X's in place, so it needs a writable
        // string, and afterwards name holds the folder's real path.
        std::string name = (fs::temp_directory_path() / "pomu-lock-test.XXXXXX").string();
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir_ = name;
        // This only works out the path. The first lock test counts on the folder for the lock not
        // being there yet.
        ASSERT_TRUE(saver_lock_path(dir_.c_str(), "wayland-1", path_).ok());
    }
    void TearDown() override {
        // With an error code a failed cleanup does not throw. If SetUp stopped early, dir_ is
        // empty and nothing is removed.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
    fs::path path_;
};

// A process that takes the lock and holds it until it is killed; its pid.
pid_t hold_in_child(const fs::path& path) {
    // The pipe makes the parent wait: the child sends one byte after its attempt, so a returned
    // pid means the lock is already held.
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        SaverLock lock;
        bool taken = false;
        const bool ok = lock.take(path, taken).ok() && taken;
        const char c = ok ? 'y' : 'n';
        [[maybe_unused]] const ssize_t n = write(ready[1], &c, 1);
        // The child must never return into the test runner, and lock must not go out of scope.
        // pause() comes back after a handled signal, hence the loop.
        for (;;) pause();
    }
    // The parent's write end has to go before the read. Otherwise a child that died without
    // answering would leave the read waiting forever; now it returns 0 and c stays 0.
    close(ready[1]);
    char c = 0;
    const bool ok = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    if (!ok) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

TEST(SaverLockPath, FromTheRuntimeFolderAndTheDisplaysName) {
    struct Case {
        const char* name;
        const char* runtime;
        const char* display;
        // Two rows show the cleaning of names: "a b$c" becomes "a_b_c", while "x/.." is first cut
        // to its last part, "..", which ends as a single "_".
        const char* path;  // null: fails
    };
    const Case cases[] = {
        {"a socket's name", "/run/user/1000", "wayland-1", "/run/user/1000/pomusaver/saver-wayland-1.lock"},
        {"no name: the default socket", "/run/user/1000", "", "/run/user/1000/pomusaver/saver-wayland-0.lock"},
        {"a socket's path: its last part", "/run/user/1000", "/run/user/1000/wayland-2",
         "/run/user/1000/pomusaver/saver-wayland-2.lock"},
        {"characters that are not plain", "/r", "a b$c", "/r/pomusaver/saver-a_b_c.lock"},
        {"a path that climbs", "/r", "x/..", "/r/pomusaver/saver-_.lock"},
        {"no runtime folder", nullptr, "wayland-1", nullptr},
        {"an empty runtime folder", "", "wayland-1", nullptr},
        {"a relative runtime folder", "run", "wayland-1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path p;
        const Result r = saver_lock_path(c.runtime, c.display, p);
        if (c.path) {
            EXPECT_TRUE(r.ok()) << r.reason();
            EXPECT_EQ(p.string(), c.path);
        } else {
            EXPECT_FALSE(r.ok());
            // The message has to name the variable, so that the user learns which setting is at
            // fault.
            EXPECT_NE(r.reason().find("XDG_RUNTIME_DIR"), std::string::npos) << r.reason();
        }
    }
}

TEST_F(SaverLockInFolder, TheFirstTakesItAndTheKernelNamesItsHolder) {
    // Starts at -1, so that the 0 expected below must have been written by the call.
    pid_t holder = -1;
    ASSERT_TRUE(saver_lock_holder(path_, holder).ok());
    EXPECT_EQ(holder, 0) << "no folder yet: nobody holds it";

    const pid_t child = hold_in_child(path_);
    // Stops the test on -1, which must not reach the kill below: to kill(), -1 means every process
    // it may signal.
    ASSERT_GT(child, 0);
    ASSERT_TRUE(saver_lock_holder(path_, holder).ok());
    EXPECT_EQ(holder, child);

    SaverLock second;
    // A lock held elsewhere is no error: take() succeeds and reports it through taken, which
    // starts true so that the change shows.
    bool taken = true;
    ASSERT_TRUE(second.take(path_, taken).ok());
    EXPECT_FALSE(taken) << "a second saver is told one runs";
    EXPECT_FALSE(second.held());

    // Killed outright, the holder leaves the file but no lock.
    kill(child, SIGKILL);
    // Waiting until the child is gone keeps the next question from racing with its death.
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(saver_lock_holder(path_, holder).ok());
    EXPECT_EQ(holder, 0);
    ASSERT_TRUE(second.take(path_, taken).ok());
    EXPECT_TRUE(taken) << "the next start takes it after a crash";
    EXPECT_TRUE(second.held());

    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    // The mask drops the file type, which st_mode carries as well.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(path_.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ifstream in(path_);
    std::string pid;
    in >> pid;
    EXPECT_EQ(pid, std::to_string(getpid())) << "the holder's number, for people looking";

    // Without this the new child would be turned away, answer 'n', and hold_in_child would give
    // -1.
    second.release();
    const pid_t again = hold_in_child(path_);
    EXPECT_GT(again, 0) << "released, another process takes it";
    if (again > 0) {
        kill(again, SIGKILL);
        waitpid(again, nullptr, 0);
    }
}

TEST_F(SaverLockInFolder, FoldersAndFilesThatAreNotSafeAreRefused) {
    const fs::path folder = path_.parent_path();
    const fs::path elsewhere = dir_ / "elsewhere";
    struct Case {
        const char* name;
        // Returns void because ASSERT_ macros, used in some rows, leave the function with a plain
        // return.
        std::function<void()> plant;
        const char* reason;
        bool needs_root;
    };
    const Case cases[] = {
        {"the lock file is a symbolic link",
         [&] {
             fs::create_directory(folder);
             // Sets the folder to 0700 whatever the umask, so that the refusal is about the file
             // and not about a folder open to others.
             fs::permissions(folder, fs::perms::owner_all);
             std::ofstream(elsewhere).put('x');
             fs::create_symlink(elsewhere, path_);
         },
         "symbolic link", false},
        {"the folder is a symbolic link",
         [&] {
             fs::create_directory(elsewhere);
             fs::create_directory_symlink(elsewhere, folder);
         },
         "not a folder", false},
        {"others may write in the folder",
         [&] {
             fs::create_directory(folder);
             // chmod is not subject to the umask, which could have taken the write bits away at
             // creation.
             chmod(folder.c_str(), 0777);
         },
         "others may write", false},
        {"the lock file has a second name",
         [&] {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all);
             std::ofstream(elsewhere).put('x');
             // A hard link looks like any plain file of the user's; only its link count, here 2,
             // gives it away.
             fs::create_hard_link(elsewhere, path_);
         },
         "more than one name", false},
        {"the lock file is a folder",
         [&] {
             // Makes the parent folder too, and puts a folder where the lock file belongs.
             fs::create_directories(path_);
             fs::permissions(folder, fs::perms::owner_all);
         },
         "not a plain file", false},
        {"the lock file belongs to another user",
         [&] {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all);
             std::ofstream(path_).put('x');
             ASSERT_EQ(chown(path_.c_str(), 65534, 65534), 0);
         },
         "another user", true},
        {"the folder belongs to another user",
         [&] {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::owner_all);
             ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
         },
         "another user", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && geteuid() != 0) continue;  // only root can plant another user's file
        std::error_code ec;
        // remove_all takes away a symbolic link but not its target, so elsewhere is cleared
        // separately and each row starts empty.
        fs::remove_all(folder, ec);
        fs::remove_all(elsewhere, ec);
        c.plant();
        SaverLock lock;
        bool taken = true;
        const Result r = lock.take(path_, taken);
        EXPECT_FALSE(r.ok());
        EXPECT_FALSE(taken);
        EXPECT_FALSE(lock.held());
        // Ties the refusal to this row's cause; a failure for some other reason would not count.
        EXPECT_NE(r.reason().find(c.reason), std::string::npos) << r.reason();
        pid_t holder = -1;
        const Result asked = saver_lock_holder(path_, holder);
        EXPECT_FALSE(asked.ok()) << "--stop refuses it as well";
        EXPECT_EQ(holder, 0);
        // Nothing planted was written through.
        if (fs::is_regular_file(elsewhere)) {
            // In the symbolic link and hard link rows, a holder's number written through the
            // lock's path would have replaced or joined the "x" here.
            std::ifstream in(elsewhere);
            std::string text;
            std::getline(in, text);
            EXPECT_EQ(text, "x");
        }
    }
}

}  // namespace
}  // namespace pomu::posix
