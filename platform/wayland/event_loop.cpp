// The run loop on a Wayland connection.
#include "platform/wayland/event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/posix/signals.h"

namespace pomu::wayland {

// A pass dispatches, settles, then either ticks or waits, so a tick sees a run that is already
// settled. A stop signal returns the default LoopEnd, status 0.
LoopEnd run_event_loop(Display& display, Run& run) {
    using Clock = std::chrono::steady_clock;
    wl_display* d = display.display();
    // Asked anew at each use, and at least 1 ms so that `next` keeps moving forward.
    auto interval = [&] { return std::chrono::milliseconds(std::max(1, run.tick_interval_ms())); };
    auto failed = [&] {
        std::string why = display.failure();
        if (why.empty()) why = "the connection to the compositor broke";
        return LoopEnd{1, why};
    };
    auto next = Clock::now() + interval();
    for (;;) {
        if (posix::stop_signal()) return {};
        if (wl_display_dispatch_pending(d) < 0) return failed();
        if (run.settle()) return {};

        const auto now = Clock::now();
        if (now >= next) {
            if (run.tick()) return {};
            // Counted from the planned time, not from now, so small delays do not add up: with 40
            // ms, a tick due at 1000 but run at 1003 is followed by 1040. After a stall until
            // 1200, 1040 is already past and the next becomes 1240.
            next += interval();
            if (next < now) next = now + interval();  // no burst of ticks after a stall
            continue;
        }
        // Events that came while the last ones were handled are dispatched
        // before the wait.
        if (wl_display_prepare_read(d) != 0) continue;
        bool write_waits = false;
        if (wl_display_flush(d) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(d);
                return failed();
            }
            write_waits = true;  // the compositor reads slowly: wait until it can take more
        }
        // Rounded up, as 16.3 ms cut to 16 would wake the loop before the tick is due and leave it
        // spinning on zero timeouts.
        const int timeout_ms =
            static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
        const int signal_fd = posix::stop_signal_fd();
        pollfd fds[2] = {{wl_display_get_fd(d), static_cast<short>(POLLIN | (write_waits ? POLLOUT : 0)), 0},
                         {signal_fd, POLLIN, 0}};
        const int r = poll(fds, signal_fd >= 0 ? 2 : 1, timeout_ms);
        if (r < 0 && errno != EINTR) {
            wl_display_cancel_read(d);
            return failed();
        }
        // With POLLOUT alone there is nothing to read: the read is cancelled and the next pass
        // flushes again.
        if (r > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (wl_display_read_events(d) < 0) return failed();
        } else {
            wl_display_cancel_read(d);
        }
        if (signal_fd >= 0 && r > 0 && (fds[1].revents & POLLIN)) return {};
    }
}

}  // namespace pomu::wayland
