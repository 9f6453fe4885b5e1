// A helper program as a child process that is polled, never waited for.
#include "platform/posix/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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

// Closes every descriptor from `first` to `last` (-1: to `highest`).
void close_range_of(int first, int last, int highest) {
    if (last >= 0 && first > last) return;
#ifdef CLOSE_RANGE_CLOEXEC
    if (close_range(static_cast<unsigned>(first), last < 0 ? ~0u : static_cast<unsigned>(last), 0) == 0) return;
#endif
    for (int fd = first; fd <= (last < 0 ? highest : last); ++fd) close(fd);
}

// What the keeper tells its owner, one record a write (well below the size a
// pipe writes in one piece).
struct News {
    enum : std::int32_t { started = 1, cannot_start = 2, ended = 3 };
    std::int32_t what = 0;
    std::int32_t code = 0;    // started: the helper's pid; cannot_start: errno; ended: si_code
    std::int32_t status = 0;  // ended: si_status
};

void tell(int fd, const News& news) { [[maybe_unused]] ssize_t n = write(fd, &news, sizeof news); }

void drain(int fd) {
    char buf[512];
    while (read(fd, buf, sizeof buf) > 0) {
    }
}

std::int64_t monotonic_ms() {
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What is left of the helper's group once it was killed dies at once; one
// that the kernel cannot kill yet (a process stuck in a device) is waited
// for this long, then left to init.
constexpr int kLeftoversMs = 2000;

// The keeper, in the child that the owner forked: starts the helper, passes
// it the signals the owner sends, tells the owner how it ended, and ends
// its group when the helper ends, when the owner stops it, or when the owner
// is gone (the lifeline reads end of file). Only system calls from here on,
// as between fork and exec.
[[noreturn]] void keep(char* const* argv, int highest_fd, pid_t owner, int lifeline, int news) {
    // Only the owner's going ends the keeper: a stop signal sent to the
    // owner's whole process group (a terminal's ^C) must not leave the
    // helper's children to init.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &sa, nullptr);
    sa.sa_handler = SIG_IGN;
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) sigaction(sig, &sa, nullptr);
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_SETMASK, &chld, nullptr);  // read through a signalfd
    // Nothing of the owner's is held here: the X server sees the owner's
    // connection close when the owner ends.
    const int low = lifeline < news ? lifeline : news;
    const int high = lifeline < news ? news : lifeline;
    close_range_of(3, low - 1, highest_fd);
    close_range_of(low + 1, high - 1, highest_fd);
    close_range_of(high + 1, -1, highest_fd);
    // What the helper leaves running when it ends comes here, not to init.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (getppid() != owner) _exit(0);

    const int wake = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
    int report[2];
    if (wake < 0 || pipe2(report, O_CLOEXEC) != 0) {
        tell(news, {News::cannot_start, errno, 0});
        _exit(0);
    }
    const pid_t keeper = getpid();
    const pid_t helper = fork();
    if (helper < 0) {
        tell(news, {News::cannot_start, errno, 0});
        _exit(0);
    }
    if (helper == 0) {
        setpgid(0, 0);
        // Killed with the keeper however it ends; and if it ended already,
        // the helper does not start at all.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != keeper) _exit(127);
        sa.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &sa, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        close_on_exec_above_stderr(highest_fd);
        execv(argv[0], argv);
        const int e = errno;
        [[maybe_unused]] ssize_t n = write(report[1], &e, sizeof e);
        _exit(127);
    }
    // Both sides put the helper in its group, so that it is there before
    // either goes on.
    setpgid(helper, helper);
    close(report[1]);
    int child_errno = 0;
    ssize_t n = 0;
    do {
        n = read(report[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
        while (waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
        }
        tell(news, {News::cannot_start, child_errno, 0});
        _exit(0);
    }
    tell(news, {News::started, helper, 0});

    News ended{};
    for (;;) {
        // Looked at without reaping: while the helper is a zombie its group
        // is still its own. Others that ended are what it left behind.
        bool helper_ended = false;
        for (;;) {
            siginfo_t info {};
            if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) break;
            if (info.si_pid == helper) {
                ended = {News::ended, info.si_code, info.si_status};
                helper_ended = true;
                break;
            }
            waitpid(info.si_pid, nullptr, 0);
        }
        if (helper_ended) break;
        pollfd fds[2] = {{lifeline, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents) {
            // Signals the owner sends the helper, one a byte; end of file
            // once the owner stops the helper or is gone.
            unsigned char asked[16];
            const ssize_t got = read(lifeline, asked, sizeof asked);
            if (got <= 0) break;
            for (ssize_t i = 0; i < got; ++i) kill(helper, asked[i]);
        }
        drain(wake);
    }
    // The helper is not reaped yet, so its group cannot be anyone else's.
    kill(-helper, SIGKILL);
    while (waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
    }
    // Its group's members come here as they die, their parents dying too.
    const std::int64_t give_up = monotonic_ms() + kLeftoversMs;
    while (kill(-helper, 0) == 0) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        const std::int64_t left = give_up - monotonic_ms();
        if (left <= 0 || kill(-helper, 0) != 0) break;
        pollfd p{wake, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
        drain(wake);
    }
    if (ended.what == News::ended) tell(news, ended);
    _exit(0);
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

HelperProcess::HelperProcess(pid_t pid, pid_t keeper, int lifeline, int news, Clock::duration time_limit)
    : pid_(pid), keeper_(keeper), lifeline_(lifeline), news_(news), time_limit_(time_limit), started_(Clock::now()) {}

Result HelperProcess::start(const std::vector<std::string>& argv, Clock::duration time_limit,
                           std::unique_ptr<HelperProcess>& helper) {
    helper.reset();
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/') {
        return Result::failure("no absolute path to start");
    }
    // Everything the keeper and the helper need is made before the fork:
    // after it they may only make system calls.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    struct rlimit files {};
    const int highest_fd =
        getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY && files.rlim_cur < 65536
            ? static_cast<int>(files.rlim_cur) - 1
            : 65535;
    const pid_t owner = getpid();
    // The lifeline is a socket, so that a signal sent after the keeper has
    // gone fails rather than raise SIGPIPE.
    int lifeline[2], news[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, lifeline) != 0) {
        return Result::failure(std::string("cannot make a socket pair: ") + std::strerror(errno));
    }
    if (pipe2(news, O_CLOEXEC) != 0) {
        const int e = errno;
        close(lifeline[0]);
        close(lifeline[1]);
        return Result::failure(std::string("cannot make a pipe: ") + std::strerror(e));
    }
    const pid_t keeper = fork();
    if (keeper < 0) {
        const int e = errno;
        for (int fd : {lifeline[0], lifeline[1], news[0], news[1]}) close(fd);
        return Result::failure(std::string("cannot start ") + argv[0] + ": " + std::strerror(e));
    }
    if (keeper == 0) keep(args.data(), highest_fd, owner, lifeline[0], news[1]);
    close(lifeline[0]);
    close(news[1]);
    News first{};
    ssize_t n = 0;
    do {
        n = read(news[0], &first, sizeof first);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof first) || first.what != News::started) {
        close(lifeline[1]);
        close(news[0]);
        while (waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
        }
        const std::string why = n == static_cast<ssize_t>(sizeof first) && first.what == News::cannot_start
                                    ? std::strerror(first.code)
                                    : "the process that starts it ended first";
        return Result::failure(std::string("cannot start ") + argv[0] + ": " + why);
    }
    fcntl(news[0], F_SETFL, fcntl(news[0], F_GETFL) | O_NONBLOCK);
    helper.reset(new HelperProcess(first.code, keeper, lifeline[1], news[0], time_limit));
    return {};
}

HelperProcess::~HelperProcess() { stop(); }

void HelperProcess::reap_keeper() {
    if (keeper_ <= 0) return;
    if (lifeline_ >= 0) close(lifeline_);
    close(news_);
    lifeline_ = news_ = -1;
    while (waitpid(keeper_, nullptr, 0) < 0 && errno == EINTR) {
    }
    keeper_ = 0;
    pid_ = 0;
}

void HelperProcess::stop() {
    if (keeper_ <= 0) return;
    // Its lifeline closed, the keeper kills the helper's group and ends
    // once the group is reaped.
    close(lifeline_);
    lifeline_ = -1;
    reap_keeper();
    if (ended_ == State::running) {
        ended_ = State::failed;
        why_ = "it was stopped";
    }
}

void HelperProcess::signal(int signal_number) {
    if (lifeline_ < 0 || ended_ != State::running || signal_number <= 0 || signal_number > 255) return;
    const unsigned char b = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] ssize_t n = send(lifeline_, &b, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
}

HelperProcess::State HelperProcess::poll(Clock::time_point now) {
    if (ended_ != State::running) return ended_;
    News news{};
    ssize_t n = 0;
    do {
        n = read(news_, &news, sizeof news);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN) {
        if (now - started_ < time_limit_) return State::running;
        stop();
        ended_ = State::failed;
        why_ = "it took longer than " + limit_text(time_limit_);
        return ended_;
    }
    // The keeper tells once the helper's group is gone, and then ends.
    reap_keeper();
    if (n != static_cast<ssize_t>(sizeof news) || news.what != News::ended) {
        ended_ = State::failed;
        why_ = "it was lost";
    } else if (news.code == CLD_EXITED && news.status == 0) {
        ended_ = State::done;
    } else {
        ended_ = State::failed;
        why_ = news.code == CLD_EXITED ? "it ended with status " + std::to_string(news.status)
                                       : "it ended by signal " + std::to_string(news.status);
    }
    return ended_;
}

}  // namespace pomu::posix
