// The Wayland saver tests' screen and input on a headless mutter: one
// session of mutter's RemoteDesktop service, with a screen cast of a monitor
// tied to it where asked, which live as long as this program's connection
// to the session bus; so one process reads the screen and sends every event
// of a test, through devices that stay plugged in (a key sent as its
// keyboard appears reaches no program yet). Run as
//   mutter_remote [--record-monitor CONNECTOR]
// It writes "node N" (the screen cast's PipeWire node, for pipewiresrc to
// read the monitor's pixels from) where asked and "ready", then takes
// commands on standard input, one a line, each answered "ok" (or "error
// WHY"):
//   key KEYSYM      presses and releases the key of that X keysym (decimal)
//   move DX DY      moves the pointer by DX, DY
//   click           presses and releases the left button
//   quit
#include <linux/input-event-codes.h>
#include <systemd/sd-bus.h>
#include <time.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr const char* kRemote = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kCast = "org.gnome.Mutter.ScreenCast";

sd_bus* g_bus = nullptr;
std::string g_session;
std::uint32_t g_node = 0;
bool g_node_known = false;

std::string why(int r, const sd_bus_error& e) {
    if (e.message) return e.message;
    return std::strerror(-r);
}

// A call whose answer is one object path.
bool call_for_path(const char* service, const char* path, const char* interface, const char* method,
                   std::string& out, std::string& error, const char* types, ...) {
    sd_bus_message* m = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(g_bus, &m, service, path, interface, method);
    if (r >= 0 && types) {
        va_list ap;
        va_start(ap, types);
        r = sd_bus_message_appendv(m, types, ap);
        va_end(ap);
    }
    if (r >= 0) r = sd_bus_call(g_bus, m, 10 * 1000 * 1000, &e, &reply);
    const char* p = nullptr;
    if (r >= 0) r = sd_bus_message_read(reply, "o", &p);
    if (r < 0) error = why(r, e);
    if (p) out = p;
    sd_bus_error_free(&e);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    return r >= 0;
}

bool session_call(const char* method, std::string& error, const char* types = nullptr, ...) {
    sd_bus_message* m = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(g_bus, &m, kRemote, g_session.c_str(), kRemoteSession, method);
    if (r >= 0 && types) {
        va_list ap;
        va_start(ap, types);
        r = sd_bus_message_appendv(m, types, ap);
        va_end(ap);
    }
    if (r >= 0) r = sd_bus_call(g_bus, m, 10 * 1000 * 1000, &e, nullptr);
    if (r < 0) error = why(r, e);
    sd_bus_error_free(&e);
    sd_bus_message_unref(m);
    return r >= 0;
}

int on_stream_added(sd_bus_message* m, void*, sd_bus_error*) {
    if (sd_bus_message_read(m, "u", &g_node) >= 0) g_node_known = true;
    return 0;
}

// A screen cast of `connector` tied to the remote-desktop session; its
// stream's node comes as a signal once the session starts.
bool record_monitor(const std::string& connector, std::string& error) {
    char* id = nullptr;
    sd_bus_error e = SD_BUS_ERROR_NULL;
    const int r = sd_bus_get_property_string(g_bus, kRemote, g_session.c_str(), kRemoteSession, "SessionId", &e, &id);
    if (r < 0) {
        error = why(r, e);
        sd_bus_error_free(&e);
        return false;
    }
    std::string cast;
    const bool made = call_for_path(kCast, "/org/gnome/Mutter/ScreenCast", kCast, "CreateSession", cast, error,
                                    "a{sv}", 1, "remote-desktop-session-id", "s", id);
    free(id);
    if (!made) return false;
    std::string stream;
    // Cursor mode 0: the pointer is left out of the picture.
    if (!call_for_path(kCast, cast.c_str(), "org.gnome.Mutter.ScreenCast.Session", "RecordMonitor", stream, error,
                       "sa{sv}", connector.c_str(), 1, "cursor-mode", "u", 0u))
        return false;
    if (sd_bus_match_signal(g_bus, nullptr, kCast, stream.c_str(), "org.gnome.Mutter.ScreenCast.Stream",
                            "PipeWireStreamAdded", on_stream_added, nullptr) < 0) {
        error = "cannot watch the screen cast's stream";
        return false;
    }
    return true;
}

std::uint64_t now_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000u;
}

int fail(const std::string& what, const std::string& error) {
    std::cerr << "mutter_remote: " << what << ": " << error << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string monitor;
    if (argc == 3 && std::string(argv[1]) == "--record-monitor") {
        monitor = argv[2];
    } else if (argc != 1) {
        std::cerr << "usage: mutter_remote [--record-monitor CONNECTOR]\n";
        return 2;
    }
    if (const int r = sd_bus_open_user(&g_bus); r < 0) return fail("no session bus", std::strerror(-r));
    std::string error;
    if (!call_for_path(kRemote, "/org/gnome/Mutter/RemoteDesktop", kRemote, "CreateSession", g_session, error,
                       nullptr))
        return fail("cannot make a remote-desktop session", error);
    if (!monitor.empty() && !record_monitor(monitor, error)) return fail("cannot cast the monitor", error);
    if (!session_call("Start", error)) return fail("cannot start the session", error);
    if (!monitor.empty()) {
        const std::uint64_t end = now_us() + 10 * 1000 * 1000;
        while (!g_node_known && now_us() < end) {
            const int r = sd_bus_process(g_bus, nullptr);
            if (r < 0) return fail("the session bus failed", std::strerror(-r));
            if (r == 0) sd_bus_wait(g_bus, end - now_us());
        }
        if (!g_node_known) return fail("the screen cast", "no PipeWire stream came");
        std::cout << "node " << g_node << "\n";
    }
    std::cout << "ready" << std::endl;

    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream words(line);
        std::string cmd;
        words >> cmd;
        bool ok = true;
        if (cmd == "key") {
            unsigned keysym = 0;
            words >> keysym;
            ok = session_call("NotifyKeyboardKeysym", error, "ub", keysym, 1) &&
                 session_call("NotifyKeyboardKeysym", error, "ub", keysym, 0);
        } else if (cmd == "move") {
            double dx = 0, dy = 0;
            words >> dx >> dy;
            ok = session_call("NotifyPointerMotionRelative", error, "dd", dx, dy);
        } else if (cmd == "click") {
            ok = session_call("NotifyPointerButton", error, "ib", BTN_LEFT, 1) &&
                 session_call("NotifyPointerButton", error, "ib", BTN_LEFT, 0);
        } else if (cmd == "quit") {
            break;
        } else {
            ok = false;
            error = "no such command: " + cmd;
        }
        std::cout << (ok ? "ok" : "error " + error) << std::endl;
    }
    session_call("Stop", error);
    sd_bus_flush_close_unref(g_bus);
    return 0;
}
