// The run loop on a display.
#include "platform/x11/event_loop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "platform/posix/signals.h"
#include "platform/x11/errors.h"
#include "platform/x11/flush.h"

namespace pomu::x11 {
namespace {

// Up to this tick interval the connection is read once a tick, when the
// tick's time comes, rather than whenever the server writes: the answer to
// the last tick's puts then costs no wake-up of its own, and input waits at
// most one tick.
constexpr int kReadAtTicksMs = 40;

}  // namespace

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
        report_stopped_error_runs();

        int timeout_ms = -1;
        if (run.tick_interval_ms() > 0) {
            const auto now = Clock::now();
            if (now >= next) {
                if (run.tick()) return 0;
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
        const int signal_fd = posix::stop_signal_fd();
        pollfd fds[2] = {{signal_fd, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        const bool signals = signal_fd >= 0;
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
