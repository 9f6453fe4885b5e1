// A helper program as a child process that is polled, never waited for.
#include "platform/posix/helper_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace pomu::posix {
namespace {

// Every descriptor above the standard three is closed when the helper's
// program starts, whoever opened it and however (the X connection, a pipe).
void close_on_exec_above_stderr(int highest) {
#ifdef CLOSE_RANGE_CLOEXEC
    if (close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) return;
#endif
    for (int fd = 3; fd <= highest; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
}

std::string limit_text(HelperProcess::Clock::duration limit) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
}

}  // namespace

std::string find_on_path(const std::string& name, const char* path_variable) {
    if (!path_variable) return {};
    std::string_view rest(path_variable);
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // An empty or relative entry would name a folder that depends on
        // where the program was started from.
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate(dir);
            if (candidate.back() != '/') candidate += '/';
            candidate += name;
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

HelperProcess::HelperProcess(pid_t pid, Clock::duration time_limit)
    : pid_(pid), time_limit_(time_limit), started_(Clock::now()) {}

Result HelperProcess::start(const std::vector<std::string>& argv, Clock::duration time_limit,
                           std::unique_ptr<HelperProcess>& helper) {
    helper.reset();
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
        return Result::failure("no absolute path to start");
    }
    // Everything the child needs is made before the fork: between fork and
    // exec it may only make system calls.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    struct rlimit files {};
    const int highest_fd =
        getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < 65536
            ? static_cast<int>(files.rlim_cur) - 1
            : 65535;
    const pid_t parent = getpid();
    // The child reports a failed exec through this pipe; a successful exec
    // closes it unwritten.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        return Result::failure(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    const pid_t pid = fork();
    if (pid < 0) {
        const int e = errno;
        close(report[0]);
        close(report[1]);
        return Result::failure(std::string("cannot start ") + argv[0] + ": " + std::strerror(e));
    }
    if (pid == 0) {
        setpgid(0, 0);
        // Killed with this program however it ends; and if it ended already,
        // the helper does not start at all.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        close_on_exec_above_stderr(highest_fd);
        execv(args[0], args.data());
        const int e = errno;
        [[maybe_unused]] ssize_t n = write(report[1], &e, sizeof e);
        _exit(127);
    }
    // Both sides put the child in its group, so that it is there before
    // either goes on.
    setpgid(pid, pid);
    close(report[1]);
    int child_errno = 0;
    ssize_t n = 0;
    do {
        n = read(report[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return Result::failure(std::string("cannot start ") + argv[0] + ": " + std::strerror(child_errno));
    }
    helper.reset(new HelperProcess(pid, time_limit));
    return {};
}

HelperProcess::~HelperProcess() { stop(); }

void HelperProcess::stop() {
    if (pid_ <= 0) return;
    // The helper is not reaped yet, so its group cannot be anyone else's.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    if (ended_ == State::running) {
        ended_ = State::failed;
        why_ = "it was stopped";
    }
}

HelperProcess::State HelperProcess::poll(Clock::time_point now) {
    if (ended_ == State::running) {
        siginfo_t info{};
        // Looked at without reaping: while the helper is a zombie its group
        // is still its own, and whatever it left running there is stopped.
        int r = 0;
        do {
            r = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
        } while (r != 0 && errno == EINTR);
        if (r == 0 && info.si_pid == 0) {
            if (now - started_ < time_limit_) return State::running;
            stop();
            ended_ = State::failed;
            why_ = "it took longer than " + limit_text(time_limit_);
        } else if (r != 0) {
            pid_ = 0;
            ended_ = State::failed;
            why_ = "it was lost";
        } else {
            if (info.si_code == CLD_EXITED && info.si_status == 0) {
                ended_ = State::done;
            } else {
                ended_ = State::failed;
                why_ = info.si_code == CLD_EXITED ? "it ended with status " + std::to_string(info.si_status)
                                                  : "it ended by signal " + std::to_string(info.si_status);
            }
            kill(-pid_, SIGKILL);
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
            pid_ = 0;
        }
    }
    return ended_;
}

}  // namespace pomu::posix
