// The helper process's life on Linux, with small stand-in programs (/bin/sh,
// /bin/sleep) in place of the screen-saver daemon's picture helper: how it
// ends, how it is stopped, and that nothing of it outlives its owner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/helper_process.h"

namespace pomu::posix {
namespace {

using namespace std::chrono_literals;
using State = HelperProcess::State;

// The state letter of a process (R, S, Z, ...), or 0 when there is none.
char process_state(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return 0;
    const std::size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}
// Gone, or a zombie that only its new parent can reap: it runs no more.
bool ended(pid_t pid) {
    const char s = process_state(pid);
    return s == 0 || s == 'Z';
}
// How many processes have a /proc/PID/stat line of which `counts(state,
// ppid, pgrp)` holds.
template <typename Counts>
int processes_where(Counts counts) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        const std::size_t paren = line.rfind(')');
        if (paren == std::string::npos) continue;
        std::istringstream rest(line.substr(paren + 2));
        char state = 0;
        pid_t ppid = 0, pgrp = 0;
        rest >> state >> ppid >> pgrp;
        if (counts(state, ppid, pgrp)) ++n;
    }
    return n;
}
// This process's children that ended and were never reaped.
int zombie_children() {
    return processes_where([](char state, pid_t ppid, pid_t) { return ppid == getpid() && state == 'Z'; });
}
// The processes of process group `group`, zombies too.
int group_members(pid_t group) {
    return processes_where([group](char, pid_t, pid_t pgrp) { return pgrp == group; });
}
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}
// The helper started, or null with the reason in `why`.
std::unique_ptr<HelperProcess> start_helper(const std::vector<std::string>& argv, HelperProcess::Clock::duration limit,
                                            std::string& why) {
    std::unique_ptr<HelperProcess> helper;
    why = HelperProcess::start(argv, limit, helper).reason();
    return helper;
}
// One look at the helper; `why` says why it failed, once it has.
State poll(HelperProcess& helper, HelperProcess::Clock::time_point now, std::string& why) {
    const State s = helper.poll(now);
    if (s == State::failed) why = helper.why();
    return s;
}
// Polls with the real clock until the helper ends (or 10 s pass).
State poll_until_ended(HelperProcess& helper, std::string& why) {
    State s = State::running;
    wait_until([&] { return (s = poll(helper, HelperProcess::Clock::now(), why)) != State::running; });
    return s;
}

// Signals that the program catches, ignores or blocks must not carry over:
// the fixture ignores SIGPIPE and blocks SIGTERM, as a program that writes to
// pipes and handles its signals through a pipe might.
class HelperProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        sigaction(SIGPIPE, &ign, &old_pipe_);
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, &old_mask_);
        dir_ = std::filesystem::temp_directory_path() / ("pomu-helper-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        sigaction(SIGPIPE, &old_pipe_, nullptr);
        sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
        std::filesystem::remove_all(dir_);
    }
    struct sigaction old_pipe_ {};
    sigset_t old_mask_{};
    std::filesystem::path dir_;
};

TEST_F(HelperProcessTest, EndsAsItsProgramEnds) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        State state;
        const char* why;  // part of the reason given, for a failure
    };
    const Case cases[] = {
        {"exit 0 is done", {"/bin/true"}, State::done, ""},
        {"another status is a failure", {"/bin/sh", "-c", "exit 3"}, State::failed, "ended with status 3"},
        {"killed by a signal", {"/bin/sh", "-c", "kill -KILL $$"}, State::failed, "ended by signal 9"},
        {"a signal this program ignores is back at its default", {"/bin/sh", "-c", "kill -PIPE $$; exit 0"},
         State::failed, "ended by signal 13"},
        {"a signal this program blocks reaches it", {"/bin/sh", "-c", "kill -TERM $$; exit 0"}, State::failed,
         "ended by signal 15"},
        {"arguments reach it as they are, with no shell between",
         {"/bin/sh", "-c", "[ \"$1\" = '$HOME; exit 1' ]", "sh", "$HOME; exit 1"}, State::done, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto helper = start_helper(c.argv, 10s, why);
        ASSERT_NE(helper, nullptr) << why;
        const pid_t pid = helper->pid();
        why.clear();
        EXPECT_EQ(poll_until_ended(*helper, why), c.state);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(helper->pid(), 0);  // reaped
        EXPECT_EQ(process_state(pid), 0) << "left a zombie";
        // It stays as it ended.
        EXPECT_EQ(poll(*helper, HelperProcess::Clock::now(), why), c.state);
    }
}

TEST_F(HelperProcessTest, WhatCannotStartIsSaidAndLeavesNoChild) {
    const std::string not_executable = (dir_ / "not-executable").string();
    std::ofstream(not_executable) << "#!/bin/sh\n";
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        const char* why;
    };
    const Case cases[] = {
        {"no such program", {"/nonexistent/xscreensaver-getimage"}, "No such file"},
        {"not executable", {not_executable}, "Permission denied"},
        {"a path relative to wherever it was started", {"bin/true"}, "no absolute path"},
        {"nothing to start", {}, "no absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(start_helper(c.argv, 10s, why), nullptr);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(zombie_children(), 0);
    }
}

// The time limit counts from the start: before it the helper runs on, at it
// the helper is killed and reaped and counts as failed.
TEST_F(HelperProcessTest, StoppedAtItsTimeLimit) {
    std::string why;
    auto helper = start_helper({"/bin/sleep", "1000"}, 10s, why);
    ASSERT_NE(helper, nullptr) << why;
    const pid_t pid = helper->pid();
    EXPECT_EQ(poll(*helper, helper->started() + 9s, why), State::running);
    EXPECT_FALSE(ended(pid)) << "still running: state " << process_state(pid);
    EXPECT_EQ(poll(*helper, helper->started() + 10s, why), State::failed);
    EXPECT_EQ(why, "it took longer than 10 seconds");
    EXPECT_EQ(process_state(pid), 0) << "not reaped";
}

// What the helper started in turn is stopped with it: a picture helper hands
// image files to a script of its own.
TEST_F(HelperProcessTest, StoppingEndsWhatItStartedToo) {
    const std::string pid_file = (dir_ / "grandchild").string();
    const std::string script = "sleep 1000 & echo $! >" + pid_file + "; wait";
    for (const bool by_limit : {false, true}) {
        SCOPED_TRACE(by_limit ? "by the time limit" : "by its owner going");
        std::filesystem::remove(pid_file);
        std::string why;
        auto helper = start_helper({"/bin/sh", "-c", script}, 10s, why);
        ASSERT_NE(helper, nullptr) << why;
        pid_t grandchild = 0;
        ASSERT_TRUE(wait_until([&] {
            std::ifstream in(pid_file);
            return static_cast<bool>(in >> grandchild);
        }));
        ASSERT_FALSE(ended(grandchild));
        if (by_limit)
            EXPECT_EQ(poll(*helper, helper->started() + 10s, why), State::failed);
        else
            helper.reset();
        EXPECT_TRUE(wait_until([&] { return ended(grandchild); })) << "pid " << grandchild << " runs on";
        if (!ended(grandchild)) kill(grandchild, SIGKILL);
    }
}

// A helper never holds a descriptor of its owner (the X connection): they
// are closed when its program starts.
TEST_F(HelperProcessTest, InheritsNoDescriptor) {
    const int fd = open("/dev/null", O_RDONLY);  // without O_CLOEXEC
    ASSERT_GE(fd, 3);
    std::string why;
    auto helper = start_helper({"/bin/sh", "-c", "[ ! -e /proc/$$/fd/" + std::to_string(fd) + " ]"}, 10s, why);
    ASSERT_NE(helper, nullptr) << why;
    EXPECT_EQ(poll_until_ended(*helper, why), State::done) << "descriptor " << fd << " was inherited";
    close(fd);
}

// A program that dies without stopping its helper (killed, or its display
// gone) takes the helper with it.
TEST_F(HelperProcessTest, DiesWithItsOwner) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t owner = fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        std::string why;
        auto helper = start_helper({"/bin/sleep", "1000"}, 10s, why);
        const pid_t pid = helper ? helper->pid() : 0;
        [[maybe_unused]] ssize_t n = write(fds[1], &pid, sizeof pid);
        helper.release();  // ends without stopping it
        _exit(0);
    }
    close(fds[1]);
    pid_t helper_pid = 0;
    ASSERT_EQ(read(fds[0], &helper_pid, sizeof helper_pid), static_cast<ssize_t>(sizeof helper_pid));
    close(fds[0]);
    waitpid(owner, nullptr, 0);
    ASSERT_GT(helper_pid, 0);
    EXPECT_TRUE(wait_until([&] { return ended(helper_pid); })) << "pid " << helper_pid << " runs on";
    if (!ended(helper_pid)) kill(helper_pid, SIGKILL);
}

// However its owner ends, nothing of the helper's process group is left:
// the kernel's parent-death signal reaches the helper alone, and what it
// started would run on under init.
TEST_F(HelperProcessTest, NothingOfItsGroupOutlivesItsOwner) {
    struct Case {
        const char* name;
        int signal;  // sent to the owner; 0: it ends without stopping the helper
        bool to_group;  // sent to the owner's whole process group, as a terminal's ^C
    };
    const Case cases[] = {
        {"killed", SIGKILL, false},
        {"crashed", SIGSEGV, false},
        {"aborted", SIGABRT, false},
        {"its display gone (it ends at once)", 0, false},
        {"^C to its whole process group", SIGINT, true},
    };
    const std::string group_file = (dir_ / "group").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(group_file);
        // The owner says through `up` that the helper started; it reads end
        // of file from `down` once the test is ready for it to go.
        int up[2], down[2];
        ASSERT_EQ(pipe(up), 0);
        ASSERT_EQ(pipe(down), 0);
        const pid_t owner = fork();
        ASSERT_GE(owner, 0);
        if (owner == 0) {
            close(up[0]);
            close(down[1]);
            setpgid(0, 0);  // a group of its own, which the test may signal
            const struct rlimit no_core {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            std::string why;
            auto helper = start_helper(
                {"/bin/sh", "-c", "sleep 1004 & sleep 1005 & echo $$ >" + group_file + "; wait"}, 100s, why);
            const char ok = helper ? 1 : 0;
            [[maybe_unused]] ssize_t n = write(up[1], &ok, 1);
            char c1 = 0;
            n = read(down[0], &c1, 1);
            if (c.signal == 0) {
                helper.release();  // it ends without stopping the helper
                _exit(1);
            }
            for (;;) pause();
        }
        close(up[1]);
        close(down[0]);
        char started = 0;
        ASSERT_EQ(read(up[0], &started, 1), 1);
        close(up[0]);
        ASSERT_EQ(started, 1);
        pid_t group = 0;
        EXPECT_TRUE(wait_until([&] {
            std::ifstream in(group_file);
            return static_cast<bool>(in >> group) && group_members(group) >= 3;
        })) << "the helper and its two children";
        close(down[1]);
        if (c.signal != 0) kill(c.to_group ? -owner : owner, c.signal);
        int status = 0;
        waitpid(owner, &status, 0);
        EXPECT_TRUE(wait_until([&] { return group_members(group) == 0; }))
            << group_members(group) << " processes of group " << group << " left";
        if (group > 0 && group_members(group) > 0) kill(-group, SIGKILL);
    }
}

// A signal for the helper reaches it through its keeper, which alone knows
// whether the helper's pid is still its: once the helper has ended, one
// goes nowhere. The descriptor for a run loop's wait turns readable when the
// helper has ended.
TEST_F(HelperProcessTest, SignalledAndWaitedForThroughItsKeeper) {
    std::string why;
    auto helper = start_helper({"/bin/sleep", "1000"}, 100s, why);
    ASSERT_NE(helper, nullptr) << why;
    const int fd = helper->ended_fd();
    ASSERT_GE(fd, 0);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "readable while the helper runs";
    helper->signal(SIGUSR1);
    EXPECT_EQ(::poll(&p, 1, 10000), 1) << "not readable once the helper has ended";
    EXPECT_EQ(poll(*helper, HelperProcess::Clock::now(), why), State::failed);
    EXPECT_EQ(why, "it ended by signal " + std::to_string(SIGUSR1));
    EXPECT_EQ(helper->ended_fd(), -1);
    helper->signal(SIGUSR1);  // ended: nothing is sent, and nothing fails
    EXPECT_EQ(poll(*helper, HelperProcess::Clock::now(), why), State::failed);
}

TEST(FindOnPath, OnlyExecutableFilesInAbsoluteFolders) {
    struct Case {
        const char* name;
        const char* path;
        const char* found;
    };
    const Case cases[] = {
        {"the first folder that has it", "/nonexistent:/bin:/usr/bin", "/bin/sh"},
        {"a trailing slash", "/bin/", "/bin/sh"},
        {"relative and empty entries are skipped", "::.:/bin", "/bin/sh"},
        {"in none of the folders", "/nonexistent:/etc", ""},
        {"no $PATH", nullptr, ""},
    };
    // From /bin, where "." would find sh too.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path("/bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_on_path("sh", c.path), c.found);
    }
    std::filesystem::current_path(cwd);
    EXPECT_EQ(find_on_path("passwd", "/etc"), "") << "a file that is not executable";
    EXPECT_EQ(find_on_path("usr", "/"), "") << "a folder";
}

}  // namespace
}  // namespace pomu::posix
