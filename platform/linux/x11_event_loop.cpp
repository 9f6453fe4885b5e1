// The run loop on a display and the signals that end it.
#include "platform/linux/x11_event_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_flush.h"

namespace pomu::x11 {
namespace {

// The pipe a signal writes into; the event loop waits on it beside the X
// connection. A signal handler can reach nothing else.
int g_signal_pipe[2] = {-1, -1};

// Up to this tick interval the connection is read once a tick, when the
// tick's time comes, rather than whenever the server writes: the answer to
// the last tick's puts then costs no wake-up of its own, and input waits at
// most one tick.
constexpr int kReadAtTicksMs = 40;

void on_signal(int sig) {
    const char c = static_cast<char>(sig);
    [[maybe_unused]] ssize_t n = write(g_signal_pipe[1], &c, 1);
}

}  // namespace

void install_signal_handlers() {
    if (g_signal_pipe[0] < 0 && pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

int signal_received() {
    char c = 0;
    if (g_signal_pipe[0] < 0 || read(g_signal_pipe[0], &c, 1) != 1) return 0;
    return static_cast<unsigned char>(c);
}

int run_event_loop(Display* display, Run& run) {
    using Clock = std::chrono::steady_clock;
    auto interval = [&] { return std::chrono::milliseconds(std::max(1, run.tick_interval_ms())); };
    auto next = Clock::now() + interval();
    // Events are read from the connection only when the wait says there is
    // something to read: each tick costs as few system calls as it can.
    int queued = XEventsQueued(display, QueuedAfterFlush);
    for (;;) {
        while (queued > 0) {
            XEvent e;
            XNextEvent(display, &e);
            if (run.handle(e)) return 0;
            queued = XEventsQueued(display, QueuedAlready);
        }
        if (watched_resource_failed()) return 0;  // the window was destroyed under us
        run.settle();

        int timeout_ms = -1;
        if (run.tick_interval_ms() > 0) {
            const auto now = Clock::now();
            if (now >= next) {
                run.tick();
                next += interval();
                if (next < now) next = now + interval();  // no burst of ticks after a stall
                // What the tick's replies brought along.
                queued = XEventsQueued(display, QueuedAlready);
                continue;
            }
            timeout_ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
        }
        send_requests(display);
        const bool read_at_tick = timeout_ms >= 0 && run.tick_interval_ms() <= kReadAtTicksMs;
        pollfd fds[2] = {{g_signal_pipe[0], POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        const bool signals = g_signal_pipe[0] >= 0;
        const nfds_t n = (signals ? 1 : 0) + (read_at_tick ? 0 : 1);
        const int r = poll(signals ? fds : fds + 1, n, timeout_ms);
        if (r > 0 && signals && (fds[0].revents & POLLIN)) return 0;
        if (read_at_tick)
            queued = XEventsQueued(display, QueuedAfterReading);
        else if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            queued = XEventsQueued(display, QueuedAfterReading);
    }
}

}  // namespace pomu::x11
