// Waiting on a Wayland connection with a deadline: the library's own
// roundtrip waits for ever on a compositor that stops answering, and a
// stop signal must end the wait too. Linux only.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "seam/result.h"

struct wl_display;

namespace pomu::wayland {

using Deadline = std::chrono::steady_clock::time_point;

// Reads and dispatches the compositor's events until `done` holds, the
// deadline passes, a stop signal comes or the connection fails (each of
// the last three a failure naming it; `what` says what was awaited).
Result dispatch_until(wl_display* display, Deadline deadline, const std::function<bool()>& done, const char* what);

// Sends a sync and waits as above until the compositor has answered it,
// so that every event of the requests sent before it has been dispatched.
Result roundtrip_until(wl_display* display, Deadline deadline, const char* what);

// The connection's fatal error as words ("protocol error 3 on
// zwlr_screencopy_frame_v1", "Broken pipe"), or empty while it is fine.
std::string display_error_text(wl_display* display);

}  // namespace pomu::wayland
