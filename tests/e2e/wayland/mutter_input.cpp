// The end-to-end tests' input on mutter: a session of mutter's
// RemoteDesktop service on the session bus, through which a key or a
// pointer motion is sent as a device would send it (mutter counts it as
// input, as it does a real device's).
//   mutter_input key CODE | motion DX DY
// CODE is a Linux input key code (45: x). Ends with 0 once mutter has
// taken the input.
#include <systemd/sd-bus.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";

bool call(sd_bus* bus, const char* path, const char* member, const char* types, ...) {
    sd_bus_message* m = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int r = sd_bus_message_new_method_call(bus, &m, kService, path, "org.gnome.Mutter.RemoteDesktop.Session", member);
    if (r >= 0 && types) {
        va_list ap;
        va_start(ap, types);
        r = sd_bus_message_appendv(m, types, ap);
        va_end(ap);
    }
    if (r >= 0) r = sd_bus_call(bus, m, 5000000, &error, &reply);
    if (r < 0) std::fprintf(stderr, "mutter_input: %s: %s\n", member, error.message ? error.message : std::strerror(-r));
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(m);
    return r >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (!((what == "key" && argc == 3) || (what == "motion" && argc == 4))) {
        std::fprintf(stderr, "usage: mutter_input key CODE | motion DX DY\n");
        return 2;
    }
    sd_bus* bus = nullptr;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_call_method(bus, kService, "/org/gnome/Mutter/RemoteDesktop", kService, "CreateSession", &error, &reply,
                           "") < 0) {
        std::fprintf(stderr, "mutter_input: no remote desktop session: %s\n", error.message ? error.message : "no bus");
        return 1;
    }
    const char* path = nullptr;
    if (sd_bus_message_read(reply, "o", &path) < 0 || !path) return 1;
    const std::string session = path;
    bool ok = call(bus, session.c_str(), "Start", nullptr);
    if (ok && what == "key") {
        const unsigned code = static_cast<unsigned>(std::atoi(argv[2]));
        ok = call(bus, session.c_str(), "NotifyKeyboardKeycode", "ub", code, 1) &&
             call(bus, session.c_str(), "NotifyKeyboardKeycode", "ub", code, 0);
    } else if (ok) {
        ok = call(bus, session.c_str(), "NotifyPointerMotionRelative", "dd", std::atof(argv[2]), std::atof(argv[3]));
    }
    call(bus, session.c_str(), "Stop", nullptr);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return ok ? 0 : 1;
}
