// Dispatching a Wayland connection's events until a condition, with a
// deadline.
#include "platform/wayland/display_wait.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/signals.h"

namespace pomu::wayland {
namespace {

// The data pointer is the `answered` flag on roundtrip_until's stack, so the callback must not
// outlive that call.
constexpr wl_callback_listener kSyncListener = {
    [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};

}  // namespace

// EPROTO means the compositor rejected a request, and only then does libwayland hold a code and an
// interface to name. The interface stays null when the object is not known, hence the fallback
// words.
std::string display_error_text(wl_display* display) {
    const int e = wl_display_get_error(display);
    if (e == 0) return {};
    if (e == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display, &interface, &id);
        return "protocol error " + std::to_string(code) + " on " + (interface ? interface->name : "an object");
    }
    return std::strerror(e);
}

// Each pass dispatches, tests `done`, then prepares, flushes, polls and reads. Every successful
// prepare_read must be matched by one read_events or cancel_read, which is why the exits after it
// cancel first.
Result dispatch_until(wl_display* display, Deadline deadline, const std::function<bool()>& done, const char* what) {
    auto lost = [&]() {
        const std::string why = display_error_text(display);
        return Result::failure(std::string("the compositor's connection failed while waiting for ") + what +
                               (why.empty() ? "" : ": " + why));
    };
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0) return lost();
        // Tested ahead of the stop signal and the deadline, so a condition that already holds
        // succeeds even when either has come.
        if (done()) return {};
        if (posix::stop_signal() != 0) return Result::failure(std::string("stopped while waiting for ") + what);
        // prepare_read refuses while events are still queued, so they are dispatched until it
        // succeeds.
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0) return lost();
        // The awaited answer may depend on requests still in the buffer. On EAGAIN the rest stays
        // there for the next pass.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return lost();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            wl_display_cancel_read(display);
            return Result::failure(std::string("the compositor did not answer in time while waiting for ") + what);
        }
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {posix::stop_signal_fd(), POLLIN, 0}};
        // The cast above cuts fractions, so one is added: 250.6 ms left becomes 250 and waits 251.
        // The cap of 1000 brings the loop back to its stop check each second even without a signal
        // descriptor.
        const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
        if (n > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            if (wl_display_read_events(display) < 0) return lost();
        } else {
            wl_display_cancel_read(display);
            if (n < 0 && errno != EINTR) return Result::failure(std::string("poll: ") + std::strerror(errno));
        }
    }
}

Result roundtrip_until(wl_display* display, Deadline deadline, const char* what) {
    bool answered = false;
    wl_callback* sync = wl_display_sync(display);
    wl_callback_add_listener(sync, &kSyncListener, &answered);
    Result r = dispatch_until(display, deadline, [&] { return answered; }, what);
    // Destroyed on failure too, since a late answer would otherwise write to a flag that is gone.
    wl_callback_destroy(sync);
    return r;
}

}  // namespace pomu::wayland
