// The session's message bus (sd-bus), for the desktops that offer a service
// there rather than in the compositor's protocol: KWin's screenshots,
// mutter's idle monitor, the screen lockers. Nothing read from the bus is
// trusted before it is checked: a reply must come from the unique name the
// call went to and carry the signature asked for, a signal must come from
// the unique name that owns its service at that moment. libsystemd is
// loaded only when a bus is first opened (sd_bus_library.h). Linux only; no
// Wayland here.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/sd_bus_library.h"
#include "seam/result.h"

namespace pomu::wayland {

struct BusMessageUnref {
    void operator()(sd_bus_message* m) const { sdbus().message_unref(m); }
};
using BusMessage = std::unique_ptr<sd_bus_message, BusMessageUnref>;

class SessionBus {
public:
    // Connects to the session bus: $DBUS_SESSION_BUS_ADDRESS, else the
    // bus in $XDG_RUNTIME_DIR, loading libsystemd first if it is not yet.
    // Fails when there is none, or no libsystemd (naming it).
    static Result open(std::unique_ptr<SessionBus>& bus);
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // The unique name (":1.42") that owns `service` now, into `owner`;
    // empty, and a failure, when nobody does.
    Result owner_of(const std::string& service, std::string& owner);

    // Calls `member` of `interface` at `path` on the unique name `owner`,
    // with the arguments `append` adds (null: none), and waits at most
    // `timeout` for the reply. The reply is handed back only when it came
    // from `owner` and has the signature `reply_signature` exactly; an error
    // reply is a failure with the error's name and text.
    Result call(const std::string& owner, const char* path, const char* interface, const char* member,
                const std::function<int(sd_bus_message*)>& append, const char* reply_signature,
                std::chrono::milliseconds timeout, BusMessage& reply);

    // Follows who owns `service`: `owner` is set now (empty when nobody
    // does) and kept up to date from the bus's own NameOwnerChanged
    // signals; `changed` runs after each change with the new owner. `owner`
    // must outlive the bus.
    Result follow_owner(const std::string& service, std::string& owner,
                        std::function<void(const std::string& owner)> changed);

    // Calls `handler` for each signal `member` of `interface` (any path)
    // that comes from the unique name in `*sender` at the time it is read
    // (null or empty: from no one) and has the signature `signature`;
    // others are dropped unread. `service` narrows what the bus sends here.
    Result on_signal(const std::string& service, const std::string* sender, const char* interface,
                     const char* member, const char* signature, std::function<void(sd_bus_message*)> handler);

    // For a poll: the bus's descriptor with the events it waits for, and
    // the longest wait in milliseconds before dispatch must run (-1: none).
    pollfd poll_entry() const;
    int timeout_ms() const;
    // Reads and handles everything that has come; fails when the bus went
    // away (the session ended).
    Result dispatch();

private:
    SessionBus() = default;
    struct Match;
    sd_bus* bus_ = nullptr;
    std::vector<std::unique_ptr<Match>> matches_;
};

// "name: message" of an sd-bus error, or the text of -errno `r`.
std::string bus_error_text(const sd_bus_error* error, int r);

}  // namespace pomu::wayland
