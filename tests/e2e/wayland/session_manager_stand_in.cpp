// The end-to-end tests' GNOME session manager: owns org.gnome.SessionManager
// on the session bus and answers IsInhibited as gnome-session does, for
// the one request it keeps: that the session not go idle (flag 8).
//   session_manager_stand_in
// Reads lines from standard input: "inhibit" or "allow" sets what it
// answers from then on; the end of the input ends it. Prints "ready" once
// the name is its own and "done" after each line.
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool g_inhibited = false;

int is_inhibited(sd_bus_message* m, void*, sd_bus_error*) {
    std::uint32_t flags = 0;
    if (sd_bus_message_read(m, "u", &flags) < 0) return -EINVAL;
    return sd_bus_reply_method_return(m, "b", g_inhibited && (flags & 8) ? 1 : 0);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("IsInhibited", "u", "b", is_inhibited, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

int main() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/org/gnome/SessionManager", "org.gnome.SessionManager", kVtable,
                                 nullptr) < 0 ||
        sd_bus_request_name(bus, "org.gnome.SessionManager", 0) < 0) {
        std::fprintf(stderr, "session_manager_stand_in: cannot own org.gnome.SessionManager\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    for (;;) {
        while (sd_bus_process(bus, nullptr) > 0) {
        }
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[0].revents) {
            char buf[64];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = line.find('\n')) != std::string::npos; line.erase(0, nl + 1)) {
                const std::string word = line.substr(0, nl);
                if (word == "inhibit") g_inhibited = true;
                if (word == "allow") g_inhibited = false;
                std::printf("done\n");
                std::fflush(stdout);
            }
        }
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
