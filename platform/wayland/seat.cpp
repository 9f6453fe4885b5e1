// The seat's keyboard and pointer.
#include "platform/wayland/seat.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace pomu::wayland {
namespace {

// The cursor theme's size when the environment names none.
constexpr int kCursorSize = 24;

// libwayland aborts the program when an event arrives whose listener entry is null, so the events
// this program has no use for still need a function. These empty ones fill those entries in the
// listener tables of on_capabilities.
void ignore_keyboard_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void ignore_keyboard_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void ignore_repeat_info(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
void ignore_pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void ignore_pointer_frame(void*, wl_pointer*) {}
void ignore_axis_source(void*, wl_pointer*, std::uint32_t) {}
void ignore_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void ignore_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void ignore_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

}  // namespace

// Only the seat's own listener is set here; the keyboard and pointer follow when on_capabilities
// reports them. With no seat the object stays idle and never emits anything.
Seat::Seat(wl_seat* seat, wl_shm* shm, wl_compositor* compositor, PointerLook look)
    : seat_(seat), shm_(shm), compositor_(compositor), look_(look) {
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!seat_) return;
    static const wl_seat_listener kListener = {on_capabilities, on_name};
    wl_seat_add_listener(seat_, &kListener, this);
}

// The keyboard and pointer go first, as their events carry this object as data. The seat, shm and
// compositor objects were handed in and are not destroyed here.
Seat::~Seat() {
    drop_keyboard();
    drop_pointer();
    if (cursor_surface_) wl_surface_destroy(cursor_surface_);
    if (cursor_theme_) wl_cursor_theme_destroy(cursor_theme_);
    if (xkb_) xkb_context_unref(xkb_);
}

// Runs when the seat loses its keyboard and from the destructor. Everything is set back to null,
// so a second call does nothing and a keyboard that returns is set up afresh.
void Seat::drop_keyboard() {
    if (state_) xkb_state_unref(state_);
    if (keymap_) xkb_keymap_unref(keymap_);
    state_ = nullptr;
    keymap_ = nullptr;
    if (!keyboard_) return;
    // The release request tells the compositor that the object is done with, but it exists only
    // from a certain protocol version on. Sending it to an older object is a protocol error, so
    // there only the client's side is destroyed.
    if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard_);
    else
        wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
}

void Seat::drop_pointer() {
    // The compositor sends a new enter event for a new pointer, which sets the surface again.
    pointer_surface_ = nullptr;
    if (!pointer_) return;
    if (wl_pointer_get_version(pointer_) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer_);
    else
        wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
}

// Each event carries the full set of capabilities, not a change, so it is compared with the
// objects already held. With pointer = 1 and keyboard = 2, a 3 followed by a 1 makes both and then
// drops the keyboard alone, leaving the pointer untouched.
void Seat::on_capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* s = static_cast<Seat*>(data);
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !s->keyboard_) {
        // Static because libwayland keeps the address of the table and does not copy it. The
        // entries stand in the order of the protocol's events, so a function put in the wrong
        // place gets another event's arguments.
        static const wl_keyboard_listener kListener = {
            on_keymap, ignore_keyboard_enter, ignore_keyboard_leave, on_key, on_modifiers, ignore_repeat_info,
        };
        s->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(s->keyboard_, &kListener, s);
    } else if (!keyboard && s->keyboard_) {
        s->drop_keyboard();
    }
    if (pointer && !s->pointer_) {
        static const wl_pointer_listener kListener = {
            on_pointer_enter,     ignore_pointer_leave, on_pointer_motion,    on_pointer_button,
            on_pointer_axis,      ignore_pointer_frame, ignore_axis_source,   ignore_axis_stop,
            ignore_axis_discrete, ignore_axis_value120,
        };
        s->pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(s->pointer_, &kListener, s);
    } else if (!pointer && s->pointer_) {
        s->drop_pointer();
    }
}

void Seat::on_name(void*, wl_seat*, const char*) {}

// The descriptor belongs to this function once the event arrives, so each path has to close it. A
// keymap that cannot be mapped or parsed leaves the one before in use.
void Seat::on_keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
    auto* s = static_cast<Seat*>(data);
    // The size test also guards the size - 1 below, which would wrap around to a huge length for
    // 0.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !s->xkb_ || size == 0) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // The mapping stays valid after its descriptor is closed.
    close(fd);
    if (text == MAP_FAILED) return;
    // The size counts the text's closing NUL, which the parser must not be given as text.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(s->xkb_, static_cast<const char*>(text), size - 1,
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap) return;
    if (s->state_) xkb_state_unref(s->state_);
    if (s->keymap_) xkb_keymap_unref(s->keymap_);
    s->keymap_ = keymap;
    // A fresh state has no modifiers and the first layout until the next on_modifiers fills it in.
    s->state_ = xkb_state_new(keymap);
}

void Seat::on_key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
    auto* s = static_cast<Seat*>(data);
    // Anything but a press ends here, so a key pressed and let go is one event.
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // Without a usable keymap the press is still emitted, only with no symbol.
    xkb_keysym_t sym = XKB_KEY_NoSymbol;
    if (s->keymap_ && s->state_) {
        // The symbol of the key's first level in the layout in use: q is q
        // with Shift or Caps Lock as well.
        const xkb_keycode_t code = key + 8;
        // Wayland sends the kernel's key codes and xkb counts from 8 above them, so q, 16 in the
        // kernel, is looked up as 24. The layout comes from the state, which on_modifiers keeps
        // current.
        const xkb_layout_index_t layout = xkb_state_key_get_layout(s->state_, code);
        const xkb_keysym_t* syms = nullptr;
        if (layout != XKB_LAYOUT_INVALID &&
            xkb_keymap_key_get_syms_by_level(s->keymap_, code, layout, 0, &syms) > 0)
            sym = syms[0];
    }
    s->emit(InputEvent::Kind::key, sym);
}

void Seat::on_modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                        std::uint32_t locked, std::uint32_t group) {
    auto* s = static_cast<Seat*>(data);
    // The compositor has already worked out the effective layout and sends it as one number. It
    // goes in as the locked layout, with the depressed and latched layouts at 0, so nothing is
    // added to it.
    if (s->state_) xkb_state_update_mask(s->state_, depressed, latched, locked, 0, 0, group);
}

void Seat::on_pointer_enter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                            wl_fixed_t y) {
    auto* s = static_cast<Seat*>(data);
    // Entering is no movement: a surface that maps under a still pointer
    // is entered too.
    s->pointer_surface_ = surface;
    s->pointer_x_ = x;
    s->pointer_y_ = y;
    s->set_pointer_look(serial);
}

void Seat::on_pointer_motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto* s = static_cast<Seat*>(data);
    // Positions are fixed-point numbers in steps of 1/256 of a pixel and are compared exactly, so
    // even one step counts as movement.
    if (x == s->pointer_x_ && y == s->pointer_y_) return;
    s->pointer_x_ = x;
    s->pointer_y_ = y;
    s->emit(InputEvent::Kind::motion);
}

void Seat::on_pointer_button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                             std::uint32_t state) {
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) static_cast<Seat*>(data)->emit(InputEvent::Kind::click);
}

void Seat::on_pointer_axis(void* data, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t value) {
    // Direction, axis and amount are dropped: a scroll of any size other than zero is the same
    // event.
    if (value != 0) static_cast<Seat*>(data)->emit(InputEvent::Kind::scroll);
}

void Seat::emit(InputEvent::Kind kind, xkb_keysym_t sym) {
    // Calling an empty std::function throws, so input that comes before a receiver is set is
    // dropped.
    if (input) input(InputEvent{kind, sym});
}

// The compositor accepts a cursor only with the serial of the latest enter event, and the cursor
// is undefined after each enter, so on_pointer_enter calls this every time.
void Seat::set_pointer_look(std::uint32_t serial) {
    if (!pointer_) return;
    if (look_ == PointerLook::hidden) {
        wl_pointer_set_cursor(pointer_, serial, nullptr, 0, 0);
        return;
    }
    // The theme is loaded on the first enter that needs an arrow and then kept. If loading fails,
    // the member stays null and the next enter tries again.
    if (!cursor_theme_) {
        int size = kCursorSize;
        // A value that is not a positive number is passed over: "32" gives 32, while "0" or "big"
        // leaves 24.
        if (const char* env = std::getenv("XCURSOR_SIZE"); env && std::atoi(env) > 0) size = std::atoi(env);
        cursor_theme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), size, shm_);
        if (!cursor_theme_) return;
        cursor_surface_ = wl_compositor_create_surface(compositor_);
    }
    wl_cursor* cursor = wl_cursor_theme_get_cursor(cursor_theme_, "left_ptr");
    // Themes differ in what they call the arrow, so a second name is tried before giving up.
    if (!cursor) cursor = wl_cursor_theme_get_cursor(cursor_theme_, "default");
    if (!cursor || cursor->image_count == 0 || !cursor_surface_) return;
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the theme and must not be destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer) return;
    // This gives the surface its cursor role; the picture appears with the commit below. The
    // hotspot is the point within the image that marks the pointer's position.
    wl_pointer_set_cursor(pointer_, serial, cursor_surface_, static_cast<std::int32_t>(image->hotspot_x),
                          static_cast<std::int32_t>(image->hotspot_y));
    wl_surface_attach(cursor_surface_, buffer, 0, 0);
    wl_surface_damage_buffer(cursor_surface_, 0, 0, static_cast<std::int32_t>(image->width),
                             static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursor_surface_);
}

}  // namespace pomu::wayland
