// A helper program run beside the bears: started without a shell from an
// argument list, watched without ever waiting for it, stopped when it takes
// too long or when its owner goes away. It runs in a process group of its
// own, so that stopping it stops whatever it started in turn. Between the
// owner and the helper stands a small keeper process, forked from the owner
// and a subreaper for what the helper starts: it kills the helper's group
// and reaps what is left of it however the owner ends (stopping it, a stop
// signal, SIGKILL, a crash, the display gone), since the kernel's
// parent-death signal reaches the helper alone and its own children would
// outlive it. POSIX and Linux only; no X.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "seam/result.h"

namespace pomu::posix {

// A program's absolute path from $PATH (`path_variable`; relative entries
// are skipped), or empty when it is in none of its folders.
std::string find_on_path(const std::string& name, const char* path_variable);

class HelperProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts argv[0], an absolute path, with `argv` as its arguments and this
    // program's environment, into `helper`. Signals this program catches or
    // ignores are at their defaults in the helper, and it inherits no
    // descriptor beyond the standard three. Fails when it cannot be started.
    static Result start(const std::vector<std::string>& argv, Clock::duration time_limit,
                        std::unique_ptr<HelperProcess>& helper);
    ~HelperProcess();  // stops the helper if it still runs
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    enum class State { running, done, failed };
    // Looks whether the helper has ended, without waiting. Done is an exit
    // with status 0; past the time limit (counted from the start) it is
    // stopped and counts as failed. Once ended it stays as it ended.
    State poll(Clock::time_point now);
    // Why it failed, once it has.
    const std::string& why() const { return why_; }
    // Kills the helper's whole process group and waits until it is reaped.
    void stop();
    // Sends `signal_number` to the helper alone while it runs, and nothing
    // once it has ended. The keeper sends it: only the helper's parent knows
    // whether its pid is still the helper's.
    void signal(int signal_number);
    // Becomes readable once the helper has ended and what it left is
    // reaped, for a run loop's poll (poll() then says how it ended); -1
    // after that.
    int ended_fd() const { return news_; }

    // The helper's, to look at it; 0 once it is reaped. Signal it through
    // signal().
    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }

private:
    HelperProcess(pid_t pid, pid_t keeper, int lifeline, int news, Clock::duration time_limit);
    // Waits for the keeper, which ends once the helper's group is reaped.
    void reap_keeper();

    pid_t pid_;
    pid_t keeper_;  // 0 once reaped
    int lifeline_;  // carries signals for the helper; closed, by stop() or the owner's going, it ends the helper
    int news_;      // what the keeper says of the helper
    Clock::duration time_limit_;
    Clock::time_point started_;
    State ended_ = State::running;
    std::string why_;
};

}  // namespace pomu::posix
