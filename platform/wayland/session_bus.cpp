// The session bus through sd-bus, with every reply and signal checked
// before it is read.
#include "platform/wayland/session_bus.h"

#include <time.h>

#include <cerrno>
#include <cstring>

namespace pomu::wayland {
namespace {

// Serves both as the address of calls to the bus itself and as the sender its replies and signals
// must show.
constexpr const char* kBusDriver = "org.freedesktop.DBus";

// A bus name or interface name as the match rules may hold it: letters,
// digits, '_', '-', '.' and ':' only, so that it cannot end the quoted
// value it is put in.
bool plain_name(const std::string& s) {
    // 255 characters is the longest name D-Bus allows.
    if (s.empty() || s.size() > 255) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.' || c == ':'))
            return false;
    return true;
}

// sd-bus may hand back null for a missing sender, name or signature, which neither strcmp nor
// std::string can take.
const char* text_or_empty(const char* s) { return s ? s : ""; }

}  // namespace

// One subscription. Its address is given to sd-bus as the callback's data, so it lives on the heap
// and stays put when matches_ grows. Releasing the slot ends the subscription, so no callback can
// reach the handler after it is gone.
struct SessionBus::Match {
    sd_bus_slot* slot = nullptr;
    std::function<void(sd_bus_message*)> handler;
    ~Match() { sdbus().slot_unref(slot); }
};

// A set error wins over r, giving its name and, if there is one, its message. Otherwise r is read
// as an errno of either sign: -2 and 2 both give the text for ENOENT.
std::string bus_error_text(const sd_bus_error* error, int r) {
    if (error && sdbus().error_is_set(error)) {
        std::string text = text_or_empty(error->name);
        if (error->message && *error->message) text += std::string(": ") + error->message;
        return text;
    }
    return std::strerror(r < 0 ? -r : r);
}

// The caller's pointer is emptied first and filled only after the connection is made, so a failure
// leaves it null.
Result SessionBus::open(std::unique_ptr<SessionBus>& bus) {
    bus.reset();
    if (Result loaded = load_sd_bus(); !loaded) return Result::failure("no session bus: " + loaded.reason());
    std::unique_ptr<SessionBus> b(new SessionBus);
    const int r = sdbus().open_user(&b->bus_);
    if (r < 0) {
        // With no bus the destructor skips the flush and close.
        b->bus_ = nullptr;
        return Result::failure("no session bus: " + bus_error_text(nullptr, r));
    }
    bus = std::move(b);
    return {};
}

SessionBus::~SessionBus() {
    matches_.clear();  // the slots first, while the bus is there
    if (bus_) sdbus().flush_close_unref(bus_);
}

// Sends one method call and blocks until the reply, an error or the timeout. The reply is emptied
// first and set only after the sender and the signature have both been checked, so after any
// failure it is null.
Result SessionBus::call(const std::string& owner, const char* path, const char* interface, const char* member,
                        const std::function<int(sd_bus_message*)>& append, const char* reply_signature,
                        std::chrono::milliseconds timeout, BusMessage& reply) {
    reply.reset();
    const std::string what = std::string(interface) + "." + member;
    // Unique names begin with a colon. A well-known name would fail the sender check below even on
    // a good reply, since replies carry the unique name of whoever answers.
    if (owner.empty() || owner[0] != ':') return Result::failure(what + ": no unique name to call");
    sd_bus_message* raw = nullptr;
    int r = sdbus().message_new_method_call(bus_, &raw, owner.c_str(), path, interface, member);
    // Taken into ownership before r is looked at, so each return below releases it.
    BusMessage m(raw);
    if (r < 0) return Result::failure(what + ": " + bus_error_text(nullptr, r));
    if (append && (r = append(m.get())) < 0) return Result::failure(what + ": cannot write the arguments: " + bus_error_text(nullptr, r));
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* answer = nullptr;
    // sd-bus counts in microseconds: a timeout of 250 ms goes in as 250000.
    r = sdbus().call(bus_, m.get(), static_cast<std::uint64_t>(timeout.count()) * 1000u, &error, &answer);
    BusMessage got(answer);
    if (r < 0) {
        // The text is built before error_free, which frees the strings it is made from.
        Result failed = Result::failure(what + ": " + bus_error_text(&error, r));
        sdbus().error_free(&error);
        return failed;
    }
    sdbus().error_free(&error);
    if (owner != text_or_empty(sdbus().message_get_sender(got.get())))
        return Result::failure(what + ": the reply came from " + text_or_empty(sdbus().message_get_sender(got.get())) +
                               ", not from " + owner);
    // The result is positive only for an exact match; 0 is a mismatch and a negative value an
    // error, and both refuse the reply.
    if (sdbus().message_has_signature(got.get(), reply_signature) <= 0)
        return Result::failure(what + ": the reply is (" + text_or_empty(sdbus().message_get_signature(got.get(), 1)) +
                               "), not (" + reply_signature + ")");
    reply = std::move(got);
    return {};
}

Result SessionBus::owner_of(const std::string& service, std::string& owner) {
    owner.clear();
    // The bus driver answers for itself under its own name.
    sd_bus_message* raw = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sdbus().call_method(bus_, kBusDriver, "/org/freedesktop/DBus", kBusDriver, "GetNameOwner", &error, &raw,
                               "s", service.c_str());
    BusMessage reply(raw);
    if (r < 0) {
        // A name without an owner is an ordinary state of affairs, so it gets its own wording,
        // apart from a call that went wrong.
        const bool nobody = sdbus().error_has_name(&error, "org.freedesktop.DBus.Error.NameHasNoOwner");
        Result failed = Result::failure(nobody ? "nobody owns " + service + " on the session bus"
                                               : "GetNameOwner " + service + ": " + bus_error_text(&error, r));
        sdbus().error_free(&error);
        return failed;
    }
    sdbus().error_free(&error);
    if (std::strcmp(text_or_empty(sdbus().message_get_sender(reply.get())), kBusDriver) != 0 ||
        sdbus().message_has_signature(reply.get(), "s") <= 0)
        return Result::failure("GetNameOwner " + service + ": the reply is not the bus's own");
    // The string read points into the message, so it is copied into owner before the reply is
    // released on return.
    const char* name = nullptr;
    if ((r = sdbus().message_read(reply.get(), "s", &name)) < 0 || !name || name[0] != ':')
        return Result::failure("GetNameOwner " + service + ": no unique name in the reply");
    owner = name;
    return {};
}

// The handler writes through the address of the caller's string on each change, and that same
// string can be given to on_signal as its sender. Both then agree on who owns the service.
Result SessionBus::follow_owner(const std::string& service, std::string& owner,
                                std::function<void(const std::string& owner)> changed) {
    if (!plain_name(service)) return Result::failure("not a bus name: " + service);
    auto match = std::make_unique<Match>();
    std::string* tracked = &owner;
    match->handler = [service, tracked, changed = std::move(changed)](sd_bus_message* m) {
        // The rule already asks for the bus as sender; the handler checks the message itself
        // before it reads anything.
        if (std::strcmp(text_or_empty(sdbus().message_get_sender(m)), kBusDriver) != 0 ||
            sdbus().message_has_signature(m, "sss") <= 0)
            return;
        // The signal carries the name, its old owner and its new one. With ":1.7" and an empty
        // string as the owners, the service has gone: the tracked string becomes empty and changed
        // is called with it.
        const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
        if (sdbus().message_read(m, "sss", &name, &old_owner, &new_owner) < 0 || !name || service != name) return;
        *tracked = new_owner && new_owner[0] == ':' ? new_owner : "";
        if (changed) changed(*tracked);
    };
    // arg0 limits the signals to this one service; without it the bus would send a signal for each
    // name that comes or goes.
    const std::string rule = "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                             "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='" + service + "'";
    int r = sdbus().add_match(
        bus_, &match->slot, rule.c_str(),
        [](sd_bus_message* m, void* data, sd_bus_error*) {
            // sd-bus takes a plain function, so this lambda captures nothing and finds its handler
            // through the data pointer. Returning 0 lets other matches see the same message.
            static_cast<Match*>(data)->handler(m);
            return 0;
        },
        match.get());
    if (r < 0) return Result::failure("cannot follow " + service + ": " + bus_error_text(nullptr, r));
    matches_.push_back(std::move(match));
    // Asked after the match is in place, so that no change falls between;
    // nobody owning it yet is no failure here.
    if (!owner_of(service, owner).ok()) owner.clear();
    return {};
}

// The sender is kept as a pointer and read anew for each signal, so a change of owner takes effect
// without a new subscription. The string must therefore live as long as the bus does.
Result SessionBus::on_signal(const std::string& service, const std::string* sender, const char* interface,
                             const char* member, const char* signature,
                             std::function<void(sd_bus_message*)> handler) {
    if (!plain_name(service) || !plain_name(interface) || !plain_name(member))
        return Result::failure("not a bus name: " + service + " " + interface + "." + member);
    auto match = std::make_unique<Match>();
    // A copy, since the handler runs long after this call and the caller's text may be gone by
    // then.
    const std::string wanted_signature = signature;
    match->handler = [sender, wanted_signature, handler = std::move(handler)](sd_bus_message* m) {
        if (!sender || sender->empty() || *sender != text_or_empty(sdbus().message_get_sender(m))) return;
        if (sdbus().message_has_signature(m, wanted_signature.c_str()) <= 0) return;
        handler(m);
    };
    const std::string rule = "type='signal',sender='" + service + "',interface='" + interface + "',member='" +
                             member + "'";
    const int r = sdbus().add_match(
        bus_, &match->slot, rule.c_str(),
        [](sd_bus_message* m, void* data, sd_bus_error*) {
            static_cast<Match*>(data)->handler(m);
            return 0;
        },
        match.get());
    if (r < 0) return Result::failure(std::string("cannot listen for ") + interface + "." + member + ": " +
                                      bus_error_text(nullptr, r));
    matches_.push_back(std::move(match));
    return {};
}

pollfd SessionBus::poll_entry() const {
    pollfd p{};
    p.fd = sdbus().get_fd(bus_);
    const int events = sdbus().get_events(bus_);
    // With no events reported, or an error, it still waits for input, so a poll can notice that
    // the bus has something to say.
    p.events = static_cast<short>(events > 0 ? events : POLLIN);
    return p;
}

// sd-bus gives a point in time on the monotonic clock in microseconds, which is turned here into a
// wait from now. UINT64_MAX stands for no deadline, and a deadline already past gives 0.
int SessionBus::timeout_ms() const {
    std::uint64_t at_us = 0;
    if (sdbus().get_timeout(bus_, &at_us) < 0 || at_us == UINT64_MAX) return -1;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t now_us = static_cast<std::uint64_t>(now.tv_sec) * 1000000u + now.tv_nsec / 1000;
    if (at_us <= now_us) return 0;
    // Rounded up: 1500 us left gives 2 ms. Rounding down would end the poll before the deadline,
    // with nothing to do yet.
    const std::uint64_t ms = (at_us - now_us + 999) / 1000;
    // The cap keeps the value well within an int; a longer wait is simply cut into pieces of a
    // minute.
    return ms > 60000 ? 60000 : static_cast<int>(ms);
}

// Each process call does one step of work, and the handlers of the matches run inside it. The loop
// goes on until nothing is left, because messages already in sd-bus's queue do not make the
// descriptor readable again.
Result SessionBus::dispatch() {
    for (;;) {
        const int r = sdbus().process(bus_, nullptr);
        if (r < 0) return Result::failure("the session bus went away: " + bus_error_text(nullptr, r));
        if (r == 0) break;
    }
    if (sdbus().is_open(bus_) <= 0) return Result::failure("the session bus went away");
    return {};
}

}  // namespace pomu::wayland
