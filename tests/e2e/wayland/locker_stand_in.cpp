// The end-to-end tests' screen locker: owns a locker's name on the session
// bus and says ActiveChanged as a locker does when it comes on or goes off.
//   locker_stand_in SERVICE INTERFACE PATH
// Reads lines from standard input: "on" or "off" sends ActiveChanged(true
// or false); the end of the input ends it. Prints "ready" once the name is
// its own, and "sent" after each signal has left.
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: locker_stand_in SERVICE INTERFACE PATH\n");
        return 2;
    }
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 || sd_bus_request_name(bus, argv[1], 0) < 0) {
        std::fprintf(stderr, "locker_stand_in: cannot own %s\n", argv[1]);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "on" && line != "off") continue;
        sd_bus_emit_signal(bus, argv[3], argv[2], "ActiveChanged", "b", line == "on" ? 1 : 0);
        sd_bus_flush(bus);
        std::printf("sent\n");
        std::fflush(stdout);
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
