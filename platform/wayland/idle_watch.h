// What the session says about its user, for the watcher that starts the
// saver: that there has been no input for the time asked (through the
// compositor's ext-idle-notify-v1, else KDE's org_kde_kwin_idle, else
// mutter's org.gnome.Mutter.IdleMonitor on the session bus), and that the
// screen locker has come on or gone off (KDE's and GNOME's ActiveChanged).
// A program's request that the session not go idle (a video player's)
// holds the idle time back: the compositor's idle inhibitors where it
// honours them, GNOME's session manager's inhibitors with mutter's idle
// monitor. Linux only; no window of its own.
#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "seam/result.h"

namespace pomu::wayland {

enum class SessionEvent {
    idle,      // no input for the time asked, since the last input
    locked,    // the screen locker came on
    unlocked,  // it went off
};

class IdleWatch {
public:
    // Starts watching for `timeout_ms` without input. Fails, naming what
    // it looked for, when the session offers no idle time at all.
    static Result open(std::uint32_t timeout_ms, std::unique_ptr<IdleWatch>& watch);
    ~IdleWatch();
    IdleWatch(const IdleWatch&) = delete;
    IdleWatch& operator=(const IdleWatch&) = delete;

    // Which interface tells the idle time ("ext-idle-notify-v1", ...).
    const std::string& source() const { return source_; }

    // Before a poll: appends the descriptors to wait on to `fds` and lowers
    // `timeout_ms` (-1: no limit) to the longest wait allowed. Each prepare
    // is followed by one dispatch, whatever the poll gave.
    void prepare(std::vector<pollfd>& fds, int& timeout_ms);
    // After the poll: `fds` from the first entry prepare appended. Reads what
    // came and appends what it says to `events`. Fails when the session went
    // away: the compositor's connection or the session bus closed.
    Result dispatch(const pollfd* fds, std::vector<SessionEvent>& events);

    // The compositor's side and the bus's, known only where they are made.
    struct Wayland;
    struct Bus;

private:
    IdleWatch() = default;
    std::unique_ptr<Wayland> wayland_;
    std::unique_ptr<Bus> bus_;
    std::string source_;
    std::vector<SessionEvent> pending_;  // heard, not yet handed on
    bool reading_ = false;  // prepare began a read on the compositor's connection
};

}  // namespace pomu::wayland
