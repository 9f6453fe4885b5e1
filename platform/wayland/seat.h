// The seat's keyboard and pointer as the runs need them: a key pressed (with
// its symbol in the keyboard's layout), a button pressed, a scroll, and a
// pointer that really moved; the pointer's picture over the program's
// surfaces (none over the full-screen saver, the theme's arrow over a window
// of its own). Keys held when a surface gains the keyboard and releases
// count for nothing. libwayland-client, libwayland-cursor and libxkbcommon
// only.
#pragma once

#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <functional>

namespace pomu::wayland {

enum class PointerLook {
    hidden,  // no pointer over the program's surfaces
    arrow,   // the cursor theme's arrow
};

struct InputEvent {
    enum class Kind { key, click, scroll, motion } kind;
    xkb_keysym_t keysym = XKB_KEY_NoSymbol;  // for a key: its symbol, as the layout has it without modifiers
};

class Seat {
public:
    Seat(wl_seat* seat, wl_shm* shm, wl_compositor* compositor, PointerLook look);
    ~Seat();
    Seat(const Seat&) = delete;
    Seat& operator=(const Seat&) = delete;

    // Each input the program's surfaces receive.
    std::function<void(const InputEvent&)> input;

private:
    static void on_capabilities(void* data, wl_seat* seat, std::uint32_t caps);
    static void on_name(void* data, wl_seat* seat, const char* name);
    static void on_keymap(void* data, wl_keyboard* kb, std::uint32_t format, std::int32_t fd, std::uint32_t size);
    static void on_key(void* data, wl_keyboard* kb, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
                       std::uint32_t state);
    static void on_modifiers(void* data, wl_keyboard* kb, std::uint32_t serial, std::uint32_t depressed,
                             std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
    static void on_pointer_enter(void* data, wl_pointer* p, std::uint32_t serial, wl_surface* surface,
                                 wl_fixed_t x, wl_fixed_t y);
    static void on_pointer_motion(void* data, wl_pointer* p, std::uint32_t time, wl_fixed_t x, wl_fixed_t y);
    static void on_pointer_button(void* data, wl_pointer* p, std::uint32_t serial, std::uint32_t time,
                                  std::uint32_t button, std::uint32_t state);
    static void on_pointer_axis(void* data, wl_pointer* p, std::uint32_t time, std::uint32_t axis,
                                wl_fixed_t value);
    void emit(InputEvent::Kind kind, xkb_keysym_t sym = XKB_KEY_NoSymbol);
    void set_pointer_look(std::uint32_t serial);
    void drop_keyboard();
    void drop_pointer();

    wl_seat* seat_;
    wl_shm* shm_;
    wl_compositor* compositor_;
    PointerLook look_;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
    wl_cursor_theme* cursor_theme_ = nullptr;
    wl_surface* cursor_surface_ = nullptr;
    // Where the pointer was last seen on the surface it is over: motion to
    // the same place (a push against an edge) is no movement.
    wl_surface* pointer_surface_ = nullptr;
    wl_fixed_t pointer_x_ = 0;
    wl_fixed_t pointer_y_ = 0;
};

}  // namespace pomu::wayland
