// The connection to the compositor and what it offers.
#include "platform/wayland/display.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pomu::wayland {
namespace {

// The versions the program speaks; a compositor offering less is bound at
// what it offers.
constexpr std::uint32_t kCompositorVersion = 4;  // damage_buffer
constexpr std::uint32_t kShmVersion = 1;
constexpr std::uint32_t kSeatVersion = 7;
constexpr std::uint32_t kOutputVersion = 4;  // the output's name
constexpr std::uint32_t kWmBaseVersion = 2;
constexpr std::uint32_t kLayerShellVersion = 4;
constexpr std::uint32_t kXdgOutputVersion = 3;

// Binding above the advertised version is a protocol error that ends the connection, hence the
// minimum: offered 2 and wanted 4 binds 2. Later requests must therefore check the object's actual
// version, as the destructor does. T must be the type that matches the interface, since the cast
// is unchecked.
template <class T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

// The pong must carry the ping's serial; a client that leaves pings unanswered may be treated as
// hung.
void wm_base_ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {wm_base_ping};

// --- wl_output -------------------------------------------------------------------

void output_geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                     std::int32_t, const char*, const char*, std::int32_t transform) {
    // The output handlers only store values; output_done turns them into a rectangle once the
    // batch is complete. This position counts only when xdg-output gave no usable size.
    auto* o = static_cast<Output*>(data);
    o->geometry_x = x;
    o->geometry_y = y;
    o->transform = transform;
}
void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
    auto* o = static_cast<Output*>(data);
    // An output may list several modes, and only the current one says what it shows now.
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        o->mode_w = w;
        o->mode_h = h;
    }
}
// output_done divides by the scale, so it is kept at 1 or more.
void output_scale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->scale = std::max(1, factor);
}
void output_name(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name ? name : ""; }
void output_description(void*, wl_output*, const char*) {}

// --- xdg-output ----------------------------------------------------------------------

void xdg_output_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->logical_x = x;
    o->logical_y = y;
    // Either event sets the flag, so a position may be known without a size; output_done also
    // checks that the size is positive.
    o->logical_given = true;
}
void xdg_output_size(void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h) {
    auto* o = static_cast<Output*>(data);
    o->logical_w = w;
    o->logical_h = h;
    o->logical_given = true;
}
void xdg_output_name(void* data, zxdg_output_v1*, const char* name) {
    auto* o = static_cast<Output*>(data);
    // Fills the name only while it is empty, whereas output_name overwrites it. The wl_output name
    // thus wins in whichever order the two arrive.
    if (o->name.empty() && name) o->name = name;
}
void xdg_output_description(void*, zxdg_output_v1*, const char*) {}

}  // namespace

// Everything is built in a local object, so an early return runs the destructor on whatever exists
// so far and leaves the caller's pointer untouched.
Result Display::open(std::unique_ptr<Display>& out) {
    std::unique_ptr<Display> d(new Display());
    d->display_ = wl_display_connect(nullptr);
    if (!d->display_) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        return Result::failure(std::string("cannot connect to the Wayland compositor ") +
                               (name && *name ? name : "wayland-0") + ": " + std::strerror(errno));
    }
    // libwayland keeps the pointer to the listener table and does not copy it, so the table has to
    // outlive this call.
    static const wl_registry_listener kRegistry = {on_global, on_global_remove};
    d->registry_ = wl_display_get_registry(d->display_);
    wl_registry_add_listener(d->registry_, &kRegistry, d.get());
    // The globals, then every output's description.
    if (Result r = d->roundtrip(); !r) return r;
    // Binding the outputs in on_global sends new requests, and their events come only in answer to
    // those. Without this second wait no output would be sure to be ready on return.
    if (Result r = d->roundtrip(); !r) return r;
    // on_global leaves compositor_ null when the version is below 4 as well as when the global is
    // absent. The other globals are optional here and may stay null.
    if (!d->compositor_ || !d->shm_)
        return Result::failure("the compositor offers no wl_compositor (version 4) or no wl_shm");
    out = std::move(d);
    return {};
}

// Each member is checked because open may fail half way. Per-output objects go before their
// manager, and the connection goes last because every proxy belongs to it.
Display::~Display() {
    for (auto& o : outputs_) {
        if (o->xdg_output) zxdg_output_v1_destroy(o->xdg_output);
        if (o->output) {
            // The release request exists only from a certain version on, and sending it to an
            // older object is a protocol error. The plain destroy frees just the client's side.
            // The seat and layer shell follow the same pattern.
            if (wl_output_get_version(o->output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                wl_output_release(o->output);
            else
                wl_output_destroy(o->output);
        }
    }
    outputs_.clear();
    if (xdg_output_manager_) zxdg_output_manager_v1_destroy(xdg_output_manager_);
    if (activation_) xdg_activation_v1_destroy(activation_);
    if (fractional_scale_) wp_fractional_scale_manager_v1_destroy(fractional_scale_);
    if (viewporter_) wp_viewporter_destroy(viewporter_);
    if (layer_shell_) {
        if (zwlr_layer_shell_v1_get_version(layer_shell_) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
            zwlr_layer_shell_v1_destroy(layer_shell_);
        else
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layer_shell_));
    }
    if (wm_base_) xdg_wm_base_destroy(wm_base_);
    if (seat_) {
        if (wl_seat_get_version(seat_) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(seat_);
        else
            wl_seat_destroy(seat_);
    }
    if (shm_) wl_shm_destroy(shm_);
    if (compositor_) wl_compositor_destroy(compositor_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
        // Disconnecting does not send what is still queued, so the destroy requests above are
        // pushed out first.
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

// Runs during open's round trips and again whenever a global appears later. For singletons the
// first one announced is kept and duplicates are ignored; outputs have no such check, as each is a
// global of its own.
void Display::on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
    auto* d = static_cast<Display*>(data);
    const std::string_view i = interface;
    if (i == wl_compositor_interface.name && !d->compositor_) {
        if (version >= kCompositorVersion)
            d->compositor_ = bind<wl_compositor>(registry, name, &wl_compositor_interface, version, kCompositorVersion);
    } else if (i == wl_shm_interface.name && !d->shm_) {
        d->shm_ = bind<wl_shm>(registry, name, &wl_shm_interface, version, kShmVersion);
    } else if (i == wl_seat_interface.name && !d->seat_) {
        d->seat_ = bind<wl_seat>(registry, name, &wl_seat_interface, version, kSeatVersion);
    } else if (i == xdg_wm_base_interface.name && !d->wm_base_) {
        d->wm_base_ = bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, kWmBaseVersion);
        xdg_wm_base_add_listener(d->wm_base_, &kWmBaseListener, d);
    } else if (i == zwlr_layer_shell_v1_interface.name && !d->layer_shell_) {
        d->layer_shell_ =
            bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, kLayerShellVersion);
    } else if (i == wp_viewporter_interface.name && !d->viewporter_) {
        d->viewporter_ = bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (i == wp_fractional_scale_manager_v1_interface.name && !d->fractional_scale_) {
        d->fractional_scale_ = bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (i == zxdg_output_manager_v1_interface.name && !d->xdg_output_manager_) {
        d->xdg_output_manager_ = bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface,
                                                              version, kXdgOutputVersion);
        // Globals come in no fixed order. Outputs announced before the manager are caught up here,
        // later ones in add_output.
        for (auto& o : d->outputs_) d->watch_xdg_output(*o);
    } else if (i == xdg_activation_v1_interface.name && !d->activation_) {
        d->activation_ = bind<xdg_activation_v1>(registry, name, &xdg_activation_v1_interface, version, 1);
    } else if (i == wl_output_interface.name) {
        d->add_output(name, version);
    }
}

// Only the numeric name is given, for any kind of global. One that matches no output is ignored.
void Display::on_global_remove(void* data, wl_registry*, std::uint32_t name) {
    auto* d = static_cast<Display*>(data);
    auto it = std::find_if(d->outputs_.begin(), d->outputs_.end(), [&](const auto& o) { return o->global == name; });
    if (it == d->outputs_.end()) return;
    Output& o = **it;
    // The callback runs while the output is still whole and listed. After the erase below, any
    // pointer to it obtained from ready_outputs or find_output dangles.
    if (o.ready && d->output_removed) d->output_removed(o);
    if (o.xdg_output) zxdg_output_v1_destroy(o.xdg_output);
    if (wl_output_get_version(o.output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(o.output);
    else
        wl_output_destroy(o.output);
    d->outputs_.erase(it);
}

void Display::add_output(std::uint32_t name, std::uint32_t version) {
    // Allocated on its own so that its address holds while the vector grows or shrinks; the
    // listeners keep that raw pointer.
    auto o = std::make_unique<Output>();
    o->global = name;
    o->output = bind<wl_output>(registry_, name, &wl_output_interface, version, kOutputVersion);
    o->display = this;
    static const wl_output_listener kListener = {
        output_geometry,
        output_mode,
        [](void* data, wl_output*) {
            auto* out = static_cast<Output*>(data);
            out->display->output_done(*out);
        },
        output_scale,
        output_name,
        output_description,
    };
    wl_output_add_listener(o->output, &kListener, o.get());
    // Taken before the move, which leaves o null.
    Output& ref = *o;
    outputs_.push_back(std::move(o));
    watch_xdg_output(ref);
}

void Display::watch_xdg_output(Output& o) {
    // Called from both on_global and add_output, so it does nothing without a manager or when the
    // output is already watched.
    if (!xdg_output_manager_ || o.xdg_output) return;
    static const zxdg_output_v1_listener kListener = {
        xdg_output_position,
        xdg_output_size,
        [](void*, zxdg_output_v1*) {},  // wl_output's done closes the description
        xdg_output_name,
        xdg_output_description,
    };
    o.xdg_output = zxdg_output_manager_v1_get_xdg_output(xdg_output_manager_, o.output);
    zxdg_output_v1_add_listener(o.xdg_output, &kListener, &o);
}

void Display::output_done(Output& o) {
    Rect32 r{};
    if (o.logical_given && o.logical_w > 0 && o.logical_h > 0) {
        r = {o.logical_x, o.logical_y, o.logical_x + o.logical_w, o.logical_y + o.logical_h};
    } else {
        // No xdg-output: the mode as the output shows it, divided by its scale.
        const bool turned = o.transform == WL_OUTPUT_TRANSFORM_90 || o.transform == WL_OUTPUT_TRANSFORM_270 ||
                            o.transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 ||
                            o.transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
        // A quarter turn swaps the sides. A 3840x2160 mode at scale 2, turned by 90, gives
        // 1080x1920; at position 1920,0 the rectangle is 1920,0 to 3000,1920.
        const std::int32_t w = (turned ? o.mode_h : o.mode_w) / o.scale;
        const std::int32_t h = (turned ? o.mode_w : o.mode_h) / o.scale;
        r = {o.geometry_x, o.geometry_y, o.geometry_x + w, o.geometry_y + h};
    }
    // The first done always counts as a change; later ones count only if the rectangle differs.
    // The new state is stored before the callback, so a callback that asks for ready_outputs sees
    // it.
    const bool changed = !o.ready || !(r == o.logical);
    o.logical = r;
    o.ready = true;
    if (changed && output_changed) output_changed(o);
}

// Leaves out outputs still waiting for their first done and those with an empty rectangle. The
// pointers are borrowed: the Display owns the outputs.
std::vector<Output*> Display::ready_outputs() const {
    std::vector<Output*> out;
    for (const auto& o : outputs_)
        if (o->ready && o->logical.right > o->logical.left && o->logical.bottom > o->logical.top)
            out.push_back(o.get());
    return out;
}

Output* Display::find_output(wl_output* output) const {
    for (const auto& o : outputs_)
        if (o->output == output) return o.get();
    return nullptr;
}

// Blocks until the compositor has handled everything sent so far. Events are dispatched meanwhile,
// so handlers and the output callbacks can run inside this call.
Result Display::roundtrip() {
    if (wl_display_roundtrip(display_) < 0) return Result::failure(failure());
    return {};
}

// Empty while the connection is sound. EPROTO means the compositor raised a protocol error, for
// which libwayland also keeps the interface and code, giving for example "(wl_surface error 2)".
std::string Display::failure() const {
    const int err = wl_display_get_error(display_);
    if (err == 0) return {};
    if (err == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        return std::string("the compositor refused a request (") + (interface ? interface->name : "?") +
               " error " + std::to_string(code) + ")";
    }
    return std::string("the connection to the compositor broke: ") + std::strerror(err);
}

// Uses a connection of its own and waits for a reply, because a successful connect alone does not
// show that the compositor is processing requests.
bool compositor_answers() {
    wl_display* d = wl_display_connect(nullptr);
    if (!d) return false;
    const bool ok = wl_display_roundtrip(d) >= 0;
    wl_display_disconnect(d);
    return ok;
}

}  // namespace pomu::wayland
