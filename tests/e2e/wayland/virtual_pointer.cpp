// The end-to-end tests' pointer: plugs a virtual pointer into the
// compositor's seat (wlroots' virtual-pointer protocol) and sends what the
// command line says, in order.
//   virtual_pointer STEP ...
//     wait MS          let MS milliseconds pass (a new device is noticed
//                      only a moment after it is plugged in)
//     move DX DY       move by DX, DY in the layout
//     to X Y W H       move to X, Y of a W x H layout
//     click [BUTTON]   press and release BUTTON (a Linux code; 272, the left one)
//     scroll N         scroll N steps down (up when negative)
//     stay             stay plugged in until a signal ends the program
// Ends with 0 once every step is sent and the compositor has read them.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

wl_seat* g_seat = nullptr;
zwlr_virtual_pointer_manager_v1* g_manager = nullptr;

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !g_seat)
        g_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {on_global, on_global_remove};

std::uint32_t now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

volatile sig_atomic_t g_stop = 0;

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "virtual_pointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    wl_display_roundtrip(display);
    if (!g_manager) {
        std::fprintf(stderr, "virtual_pointer: the compositor has no zwlr_virtual_pointer_manager_v1\n");
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, g_seat);
    wl_display_roundtrip(display);
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string step = argv[i];
        auto number = [&](int k) { return i + k < argc ? std::atoi(argv[i + k]) : 0; };
        if (step == "wait") {
            usleep(static_cast<useconds_t>(number(1)) * 1000);
            ++i;
        } else if (step == "move") {
            zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(number(1)), wl_fixed_from_int(number(2)));
            zwlr_virtual_pointer_v1_frame(pointer);
            i += 2;
        } else if (step == "to") {
            zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), number(1), number(2), number(3), number(4));
            zwlr_virtual_pointer_v1_frame(pointer);
            i += 4;
        } else if (step == "click") {
            int button = 272;
            if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') button = std::atoi(argv[++i]);
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "scroll") {
            zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
            zwlr_virtual_pointer_v1_axis_discrete(pointer, now_ms(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                                  wl_fixed_from_int(15 * number(1)), number(1));
            zwlr_virtual_pointer_v1_frame(pointer);
            ++i;
        } else if (step == "stay") {
            stay = true;
        } else {
            std::fprintf(stderr, "virtual_pointer: unknown step %s\n", step.c_str());
            return 2;
        }
        wl_display_roundtrip(display);
    }
    if (stay) {
        struct sigaction sa {};
        sa.sa_handler = [](int) { g_stop = 1; };
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
        pollfd p{wl_display_get_fd(display), POLLIN, 0};
        while (!g_stop) {
            if (poll(&p, 1, -1) > 0 && wl_display_dispatch(display) < 0) break;
        }
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    wl_display_roundtrip(display);
    zwlr_virtual_pointer_manager_v1_destroy(g_manager);
    if (g_seat) wl_seat_destroy(g_seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return 0;
}
