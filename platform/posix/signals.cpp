// The stop signals: one handler that keeps the signal and wakes the wait.
#include "platform/posix/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pomu::posix {
namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The signal that asked the run to end, and the pipe its handler writes into
// so that a poll wakes at once: a handler can reach nothing else.
volatile sig_atomic_t g_stop_signal = 0;
int g_pipe[2] = {-1, -1};

void on_stop_signal(int signal_number) {
    const int saved = errno;
    if (g_stop_signal == 0) g_stop_signal = signal_number;
    const char c = 1;
    if (g_pipe[1] >= 0) [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = saved;
}

}  // namespace

void catch_stop_signals(IgnoredSignals ignored) {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
    for (int s : kStopSignals) {
        struct sigaction old {};
        if (ignored == IgnoredSignals::stay_ignored && ::sigaction(s, nullptr, &old) == 0 &&
            old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // not restarted: a write that waits on a pipe ends
        ::sigaction(s, &sa, nullptr);
    }
}

int stop_signal() { return g_stop_signal; }

int stop_signal_fd() { return g_pipe[0]; }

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

}  // namespace pomu::posix
