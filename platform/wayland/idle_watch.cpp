// The session's idle time and screen locker, from the compositor's idle
// protocols or the session bus, as one stream of events.
#include "platform/wayland/idle_watch.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "ext-idle-notify-v1-client-protocol.h"
#include "idle-client-protocol.h"
#include "platform/wayland/display_wait.h"
#include "platform/wayland/session_bus.h"

namespace pomu::wayland {
namespace {

constexpr auto kStartTime = std::chrono::seconds(5);  // to learn what the session offers
constexpr auto kCallTime = std::chrono::milliseconds(3000);

constexpr const char* kMutterService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMutterInterface = "org.gnome.Mutter.IdleMonitor";
// GNOME's session manager keeps the programs' requests not to go idle (a
// video player's); mutter's idle monitor counts input alone.
constexpr const char* kSessionManagerService = "org.gnome.SessionManager";
constexpr std::uint32_t kInhibitIdle = 8;

// The screen lockers that say on the bus when they come on: KDE's (and
// others' on the freedesktop name) and GNOME Shell's.
struct Locker {
    const char* service;
    const char* interface;
};
constexpr Locker kLockers[] = {
    {"org.freedesktop.ScreenSaver", "org.freedesktop.ScreenSaver"},
    {"org.gnome.ScreenSaver", "org.gnome.ScreenSaver"},
};

}  // namespace

// The compositor's side: the connection, its seat and one idle
// notification of the time asked.
struct IdleWatch::Wayland {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_seat* seat = nullptr;
    ext_idle_notifier_v1* notifier = nullptr;
    ext_idle_notification_v1* notification = nullptr;
    org_kde_kwin_idle* kde_idle = nullptr;
    org_kde_kwin_idle_timeout* kde_timeout = nullptr;
    std::vector<SessionEvent>* events = nullptr;

    ~Wayland() {
        if (notification) ext_idle_notification_v1_destroy(notification);
        if (notifier) ext_idle_notifier_v1_destroy(notifier);
        if (kde_timeout) org_kde_kwin_idle_timeout_release(kde_timeout);
        if (kde_idle) org_kde_kwin_idle_destroy(kde_idle);
        if (seat) {
            if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
                wl_seat_release(seat);
            else
                wl_seat_destroy(seat);
        }
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }
};

// The bus's side: mutter's idle watch, and the screen lockers.
struct IdleWatch::Bus {
    std::unique_ptr<SessionBus> bus;
    std::uint32_t timeout_ms = 0;
    bool mutter_used = false;
    std::string mutter;            // the idle monitor's unique name; empty while nobody owns it
    std::uint32_t mutter_watch = 0;  // our watch's id there; 0: none yet
    bool mutter_changed = false;     // a new owner, who has no watch of ours yet
    bool mutter_idle = false;        // the idle monitor said idle; not yet handed on
    std::string session_manager;     // GNOME's session manager's unique name; empty: none
    std::string lockers[std::size(kLockers)];
    std::vector<SessionEvent>* events = nullptr;

    // Asks the idle monitor now owning the name for a watch of the time.
    Result add_mutter_watch() {
        mutter_changed = false;
        mutter_watch = 0;
        if (mutter.empty()) return {};
        BusMessage reply;
        const std::uint64_t interval = timeout_ms;
        if (Result r = bus->call(
                mutter, kMutterPath, kMutterInterface, "AddIdleWatch",
                [&](sd_bus_message* m) { return sdbus().message_append(m, "t", interval); }, "u", kCallTime, reply);
            !r)
            return r;
        std::uint32_t id = 0;
        if (sdbus().message_read(reply.get(), "u", &id) < 0 || id == 0)
            return Result::failure("AddIdleWatch gave no watch");
        mutter_watch = id;
        // The watch fires when the idle time passes the interval; a user idle
        // longer than that already has been idle long enough.
        BusMessage now;
        if (Result r = bus->call(mutter, kMutterPath, kMutterInterface, "GetIdletime", nullptr, "t", kCallTime, now);
            !r)
            return r;
        std::uint64_t idle_ms = 0;
        if (sdbus().message_read(now.get(), "t", &idle_ms) < 0) return Result::failure("GetIdletime gave no time");
        if (idle_ms >= timeout_ms) mutter_idle = true;
        return {};
    }

    // Whether a program has asked GNOME's session not to go idle; no when
    // there is no session manager or it does not answer as it should.
    bool idle_inhibited() {
        if (session_manager.empty()) return false;
        BusMessage reply;
        if (!bus->call(session_manager, "/org/gnome/SessionManager", kSessionManagerService, "IsInhibited",
                       [](sd_bus_message* m) { return sdbus().message_append(m, "u", kInhibitIdle); }, "b",
                       kCallTime, reply))
            return false;
        int inhibited = 0;
        return sdbus().message_read(reply.get(), "b", &inhibited) >= 0 && inhibited;
    }
};

namespace {

void on_seat_capabilities(void*, wl_seat*, std::uint32_t) {}
void on_seat_name(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {on_seat_capabilities, on_seat_name};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    auto* w = static_cast<IdleWatch::Wayland*>(data);
    const std::string_view i(interface);
    if (i == wl_seat_interface.name && !w->seat) {
        w->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(w->seat, &kSeatListener, w);
    } else if (i == ext_idle_notifier_v1_interface.name && !w->notifier) {
        w->notifier =
            static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (i == org_kde_kwin_idle_interface.name && !w->kde_idle) {
        w->kde_idle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {on_global, on_global_remove};

void push(std::vector<SessionEvent>* events, SessionEvent e) {
    if (events) events->push_back(e);
}

void on_idled(void* data, ext_idle_notification_v1*) {
    push(static_cast<IdleWatch::Wayland*>(data)->events, SessionEvent::idle);
}
void on_resumed(void*, ext_idle_notification_v1*) {}
constexpr ext_idle_notification_v1_listener kNotificationListener = {on_idled, on_resumed};

void on_kde_idle(void* data, org_kde_kwin_idle_timeout*) {
    push(static_cast<IdleWatch::Wayland*>(data)->events, SessionEvent::idle);
}
void on_kde_resumed(void*, org_kde_kwin_idle_timeout*) {}
constexpr org_kde_kwin_idle_timeout_listener kKdeTimeoutListener = {on_kde_idle, on_kde_resumed};

}  // namespace

IdleWatch::~IdleWatch() {
    if (reading_ && wayland_) wl_display_cancel_read(wayland_->display);
}

Result IdleWatch::open(std::uint32_t timeout_ms, std::unique_ptr<IdleWatch>& watch) {
    watch.reset();
    std::unique_ptr<IdleWatch> w(new IdleWatch);
    const Deadline deadline = std::chrono::steady_clock::now() + kStartTime;
    std::string wayland_why;

    // The compositor's own idle time, where it offers it.
    // What the listeners hear is kept until the next dispatch hands it on.
    auto way = std::make_unique<Wayland>();
    way->events = &w->pending_;
    way->display = wl_display_connect(nullptr);
    if (!way->display) {
        wayland_why = std::string("no Wayland compositor (") + std::strerror(errno) + ")";
        way.reset();
    } else {
        way->registry = wl_display_get_registry(way->display);
        wl_registry_add_listener(way->registry, &kRegistryListener, way.get());
        if (Result r = roundtrip_until(way->display, deadline, "the compositor's globals"); !r) return r;
        if (way->seat && way->notifier) {
            way->notification = ext_idle_notifier_v1_get_idle_notification(way->notifier, timeout_ms, way->seat);
            ext_idle_notification_v1_add_listener(way->notification, &kNotificationListener, way.get());
            w->source_ = "ext-idle-notify-v1";
        } else if (way->seat && way->kde_idle) {
            way->kde_timeout = org_kde_kwin_idle_get_idle_timeout(way->kde_idle, way->seat, timeout_ms);
            org_kde_kwin_idle_timeout_add_listener(way->kde_timeout, &kKdeTimeoutListener, way.get());
            w->source_ = "org_kde_kwin_idle";
        } else {
            wayland_why = way->seat ? "the compositor offers neither ext-idle-notify-v1 nor org_kde_kwin_idle"
                                    : "the compositor has no seat";
        }
        // Kept even without its idle time: when the compositor goes, the
        // session has ended.
        if (Result r = roundtrip_until(way->display, deadline, "the idle notification"); !r) return r;
    }

    // The session bus: mutter's idle monitor where the compositor has none,
    // and the screen lockers either way. A session without a bus does
    // without them.
    auto bus = std::make_unique<Bus>();
    bus->events = &w->pending_;
    bus->timeout_ms = timeout_ms;
    std::string bus_why;
    if (Result r = SessionBus::open(bus->bus); !r) {
        bus_why = r.reason();
        bus.reset();
    } else {
        Bus* b = bus.get();
        if (w->source_.empty()) {
            if (Result f = b->bus->follow_owner(kMutterService, b->mutter,
                                                [b](const std::string&) { b->mutter_changed = true; });
                !f)
                return f;
            if (b->mutter.empty()) {
                bus_why = std::string("nobody owns ") + kMutterService + " on the session bus";
            } else {
                if (Result f = b->bus->follow_owner(kSessionManagerService, b->session_manager, nullptr); !f)
                    return f;
                if (Result a = b->add_mutter_watch(); !a) return a;
                if (Result s = b->bus->on_signal(kMutterService, &b->mutter, kMutterInterface, "WatchFired", "u",
                                                 [b](sd_bus_message* m) {
                                                     std::uint32_t id = 0;
                                                     if (sdbus().message_read(m, "u", &id) >= 0 && id != 0 &&
                                                         id == b->mutter_watch)
                                                         b->mutter_idle = true;
                                                 });
                    !s)
                    return s;
                b->mutter_used = true;
                w->source_ = kMutterService;
            }
        }
        for (std::size_t i = 0; i < std::size(kLockers); ++i) {
            if (Result f = b->bus->follow_owner(kLockers[i].service, b->lockers[i], nullptr); !f) return f;
            if (Result s = b->bus->on_signal(kLockers[i].service, &b->lockers[i], kLockers[i].interface,
                                             "ActiveChanged", "b",
                                             [b](sd_bus_message* m) {
                                                 int on = 0;
                                                 if (sdbus().message_read(m, "b", &on) >= 0)
                                                     push(b->events, on ? SessionEvent::locked : SessionEvent::unlocked);
                                             });
                !s)
                return s;
        }
    }

    if (w->source_.empty()) {
        std::string why = "the session tells no idle time: ";
        why += wayland_why.empty() ? "no Wayland idle protocol" : wayland_why;
        why += "; " + (bus_why.empty() ? std::string("no idle monitor on the session bus") : bus_why);
        return Result::failure(why);
    }
    w->wayland_ = std::move(way);
    w->bus_ = std::move(bus);
    watch = std::move(w);
    return {};
}

void IdleWatch::prepare(std::vector<pollfd>& fds, int& timeout_ms) {
    if (wayland_) {
        wl_display* d = wayland_->display;
        reading_ = true;
        while (wl_display_prepare_read(d) != 0) {
            // A connection that has failed reads nothing more; dispatch says so.
            if (wl_display_dispatch_pending(d) < 0) {
                reading_ = false;
                break;
            }
        }
        wl_display_flush(d);
        fds.push_back({wl_display_get_fd(d), POLLIN, 0});
    }
    if (bus_) {
        fds.push_back(bus_->bus->poll_entry());
        const int t = bus_->bus->timeout_ms();
        if (t >= 0 && (timeout_ms < 0 || t < timeout_ms)) timeout_ms = t;
        if (bus_->mutter_changed || bus_->mutter_idle) timeout_ms = 0;
    }
}

Result IdleWatch::dispatch(const pollfd* fds, std::vector<SessionEvent>& events) {
    if (wayland_) {
        wl_display* d = wayland_->display;
        const short got = fds[0].revents;
        int r = reading_ ? 0 : -1;
        if (reading_ && (got & (POLLIN | POLLERR | POLLHUP)))
            r = wl_display_read_events(d);
        else if (reading_)
            wl_display_cancel_read(d);
        reading_ = false;
        if (r >= 0) r = wl_display_dispatch_pending(d);
        if (r < 0) {
            const std::string why = display_error_text(d);
            return Result::failure("the compositor went away" + (why.empty() ? std::string() : ": " + why));
        }
    }
    if (bus_) {
        Result r = bus_->bus->dispatch();
        // A new idle monitor (mutter started again) knows nothing of the
        // old one's watch.
        if (r && bus_->mutter_used && bus_->mutter_changed) r = bus_->add_mutter_watch();
        if (!r) return r;
        if (bus_->mutter_idle) {
            bus_->mutter_idle = false;
            if (!bus_->idle_inhibited()) pending_.push_back(SessionEvent::idle);
        }
    }
    events.insert(events.end(), pending_.begin(), pending_.end());
    pending_.clear();
    return {};
}

}  // namespace pomu::wayland
