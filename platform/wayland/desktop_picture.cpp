// The desktop picture on Wayland: every output copied once through the
// wlroots screen copy, or through KWin's screenshot service, into memory.
// The pixels come in shared memory made for the purpose (memfd) or through
// a pipe; no file is ever made.
#include "platform/wayland/desktop_picture.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "platform/posix/signals.h"
#include "platform/wayland/captured_pixels.h"
#include "platform/wayland/display_wait.h"
#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/session_bus.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"

namespace pomu::wayland {
namespace {

// The whole picture, every output, is taken within this time or not at all.
constexpr auto kTimeLimit = std::chrono::seconds(5);
// How long the pointer may take to enter the cover before the copy is made
// all the same.
constexpr auto kPointerWait = std::chrono::milliseconds(1000);

// Shared memory of `size` bytes, all zero, as a buffer of the compositor's
// (null, with the reason in `why`, when it cannot be made); mapped into
// `map` when that is given.
wl_buffer* make_buffer(wl_shm* shm, std::int32_t width, std::int32_t height, std::int32_t stride,
                       std::uint32_t format, void** map, std::string& why) {
    // The callers bound both factors beforehand: captured_size_fits and the covers' size check
    // allow at most 1 GiB (16384 x 4 x 16384 = 1073741824), which still fits the signed 32-bit
    // size that wl_shm_create_pool takes.
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("pomusaver-desktop", MFD_CLOEXEC);
    // ftruncate extends the new file with zero bytes, and the covers rely on that for their
    // transparency. The reason is put into words before close, which may change errno.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        why = std::string("cannot make shared memory: ") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return nullptr;
    }
    if (map) {
        *map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        // On this path *map stays MAP_FAILED, the value by which ~Output knows that there is
        // nothing to unmap.
        if (*map == MAP_FAILED) {
            why = std::string("cannot map shared memory: ") + std::strerror(errno);
            close(fd);
            return nullptr;
        }
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
    // The buffer keeps the pool's memory alive in the compositor, and a mapping outlives its
    // descriptor, so neither the pool nor the descriptor is needed once the buffer has been asked
    // for.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

// --- the outputs ------------------------------------------------------------

struct Output {
    wl_output* output = nullptr;
    zxdg_output_v1* xdg = nullptr;
    std::string name;  // wl_output's (version 4), else xdg-output's
    // From wl_output: the place in the layout, the current mode, scale and
    // transform, for a compositor without xdg-output.
    std::int32_t x = 0, y = 0, mode_w = 0, mode_h = 0, scale = 1, transform = WL_OUTPUT_TRANSFORM_NORMAL;
    // Set with the xdg-output size. Until then logical() works the rectangle out from the
    // wl_output fields above.
    bool logical_known = false;
    std::int32_t lx = 0, ly = 0, lw = 0, lh = 0;

    // The copy under way.
    zwlr_screencopy_frame_v1* frame = nullptr;
    // The offer accepted by on_frame_buffer, in buffer pixels before any transform is undone;
    // flags come with the copy itself.
    std::uint32_t format = 0, width = 0, height = 0, stride = 0, flags = 0;
    bool offered = false;  // a shared-memory buffer this program reads was offered
    // Set once and never taken back, so that a frame gets one buffer and one copy request.
    bool copying = false;
    // Either of ready and failed ends the wait for this output in copy_outputs.
    bool ready = false;
    bool failed = false;
    std::string why;  // why it failed
    wl_buffer* buffer = nullptr;
    // MAP_FAILED rather than null marks "not mapped", because that is what mmap leaves here when
    // it fails.
    void* map = MAP_FAILED;
    std::size_t map_size = 0;

    // The frame goes before the buffer it copies into, and the xdg-output before the wl_output it
    // describes. The release request exists from a certain version of wl_output on; for an older
    // one just the client's side can be dropped.
    ~Output() {
        if (frame) zwlr_screencopy_frame_v1_destroy(frame);
        if (buffer) wl_buffer_destroy(buffer);
        if (map != MAP_FAILED) munmap(map, map_size);
        if (xdg) zxdg_output_v1_destroy(xdg);
        if (output) {
            if (wl_output_get_version(output) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
                wl_output_release(output);
            else
                wl_output_destroy(output);
        }
    }

    // The logical rectangle: xdg-output's, else what wl_output implies.
    void logical(std::int32_t& rx, std::int32_t& ry, std::int32_t& rw, std::int32_t& rh) const {
        if (logical_known) {
            rx = lx, ry = ly, rw = lw, rh = lh;
            return;
        }
        // The quarter turns are the odd transform values 1, 3, 5 and 7.
        const bool turned = transform % 2 == 1;  // 90 and 270, flipped or not
        // Keeps the divisions below from dividing by zero or turning the sizes negative, whatever
        // scale was sent.
        const std::int32_t s = std::max(scale, 1);
        rx = x, ry = y;
        // The mode is given before the turn and in physical pixels: 3840 x 2160 at scale 2 with
        // transform 1 becomes 2160 / 2 = 1080 wide and 3840 / 2 = 1920 high. A remainder is
        // dropped.
        rw = (turned ? mode_h : mode_w) / s;
        rh = (turned ? mode_w : mode_h) / s;
    }
};

// A compositor that draws the cursor into the outputs' pictures itself (a
// software cursor: no cursor plane, a virtual machine, a headless output)
// copies it too, whatever the copy asks. A transparent overlay over each
// output takes the pointer for the moment of the copy and hides it, as a
// window that wants no cursor does; the desktop shows through it unchanged.
struct Cover {
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    wl_buffer* buffer = nullptr;
    wl_callback* frame = nullptr;
    // The latest configure event's serial and size; the serial has to be acknowledged before a
    // buffer of that size is committed.
    std::uint32_t serial = 0, width = 0, height = 0;
    // A cover goes from configured through attached to shown. One that is closed counts as having
    // reached every stage, so that no wait hangs on it.
    bool configured = false, attached = false, shown = false, closed = false;

    // The layer surface is a role of the wl_surface and must be destroyed before it. The frame
    // callback is null here once it has fired, since on_cover_frame destroys it.
    ~Cover() {
        if (frame) wl_callback_destroy(frame);
        if (layer) zwlr_layer_surface_v1_destroy(layer);
        if (surface) wl_surface_destroy(surface);
        if (buffer) wl_buffer_destroy(buffer);
    }
};

// Everything bound on one compositor connection, owned until the end of take_desktop_picture.
// Listeners hold the addresses of this object and of its outputs and covers, so it must stay where
// it is; the unique_ptrs keep the elements in place while the vectors grow.
struct Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    wl_compositor* compositor = nullptr;
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    // Set by the first entry into a cover and never reset: it says that the cursor was hidden
    // once, not where the pointer is now.
    bool pointer_entered = false;
    zxdg_output_manager_v1* xdg_manager = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<Cover>> covers;

    ~Connection() {
        // Covers lie on outputs, so they go first. The display is disconnected last because each
        // destroy before it still uses the connection.
        covers.clear();
        outputs.clear();
        if (pointer) {
            if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
                wl_pointer_release(pointer);
            else
                wl_pointer_destroy(pointer);
        }
        if (seat) {
            if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
                wl_seat_release(seat);
            else
                wl_seat_destroy(seat);
        }
        if (layer_shell) zwlr_layer_shell_v1_destroy(layer_shell);
        if (compositor) wl_compositor_destroy(compositor);
        if (screencopy) zwlr_screencopy_manager_v1_destroy(screencopy);
        if (xdg_manager) zxdg_output_manager_v1_destroy(xdg_manager);
        if (shm) wl_shm_destroy(shm);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }
};

void on_output_geometry(void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
                        std::int32_t, const char*, const char*, std::int32_t transform) {
    // The position is in the layout's coordinates; the physical size, subpixel order, maker and
    // model are of no use here.
    auto* o = static_cast<Output*>(data);
    o->x = x, o->y = y, o->transform = transform;
}
void on_output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
    auto* o = static_cast<Output*>(data);
    // An output may announce several modes, and the one flagged as current is the one that counts.
    if (flags & WL_OUTPUT_MODE_CURRENT) o->mode_w = w, o->mode_h = h;
}
void on_output_done(void*, wl_output*) {}
void on_output_scale(void* data, wl_output*, std::int32_t factor) { static_cast<Output*>(data)->scale = factor; }
void on_output_name(void* data, wl_output*, const char* name) { static_cast<Output*>(data)->name = name ? name : ""; }
void on_output_description(void*, wl_output*, const char*) {}
// Has a handler for each event up to version 4, the highest that on_global binds. libwayland
// aborts on an event whose handler is null, so binding a higher version needs new entries here
// first.
constexpr wl_output_listener kOutputListener = {on_output_geometry, on_output_mode, on_output_done,
                                                on_output_scale,    on_output_name, on_output_description};

void on_xdg_position(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->lx = x, o->ly = y;
}
void on_xdg_size(void* data, zxdg_output_v1*, std::int32_t w, std::int32_t h) {
    auto* o = static_cast<Output*>(data);
    o->lw = w, o->lh = h, o->logical_known = true;
}
void on_xdg_done(void*, zxdg_output_v1*) {}
void on_xdg_name(void* data, zxdg_output_v1*, const char* name) {
    auto* o = static_cast<Output*>(data);
    // wl_output's own name wins whichever event comes first: this one fills an empty name, while
    // on_output_name overwrites what it finds.
    if (o->name.empty() && name) o->name = name;
}
void on_xdg_description(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgOutputListener = {on_xdg_position, on_xdg_size, on_xdg_done, on_xdg_name,
                                                        on_xdg_description};

// The cursor can be set only with the serial of an entry, so it is hidden here and not when the
// covers are made. A null surface means no cursor image.
void on_pointer_enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface*, wl_fixed_t, wl_fixed_t) {
    // Only the covers are this connection's surfaces.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
    static_cast<Connection*>(data)->pointer_entered = true;
}
void on_pointer_leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void on_pointer_motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void on_pointer_button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_pointer_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void on_pointer_frame(void*, wl_pointer*) {}
void on_pointer_axis_source(void*, wl_pointer*, std::uint32_t) {}
void on_pointer_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void on_pointer_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void on_pointer_axis_value120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The pointer inherits the seat's version, at most 5 here. The handlers must reach at least as far
// as the version bound, so raising the one means extending the other.
constexpr wl_pointer_listener kPointerListener = {
    on_pointer_enter,       on_pointer_leave,     on_pointer_motion,        on_pointer_button,       on_pointer_axis,
    on_pointer_frame,       on_pointer_axis_source, on_pointer_axis_stop, on_pointer_axis_discrete, on_pointer_axis_value120};

void on_seat_capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* c = static_cast<Connection*>(data);
    // Capabilities are sent again whenever the seat's devices change; the second test keeps a
    // later event from making another pointer and losing the first.
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !c->pointer) {
        c->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(c->pointer, &kPointerListener, c);
    }
}
void on_seat_name(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener = {on_seat_capabilities, on_seat_name};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
    auto* c = static_cast<Connection*>(data);
    // Globals arrive in no promised order. For all but the outputs the first of its kind is kept;
    // each output gets an entry of its own.
    const std::string_view i(interface);
    if (i == wl_shm_interface.name && !c->shm) {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (i == wl_output_interface.name) {
        auto o = std::make_unique<Output>();
        // The lower of the compositor's version and the highest one handled here: asking for more
        // than was announced is a protocol error, and more than 4 would bring events without a
        // handler.
        o->output = static_cast<wl_output*>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min<std::uint32_t>(version, 4)));
        // The listener keeps the Output's own address, which stays the same when the unique_ptr
        // moves into the vector on the next line.
        wl_output_add_listener(o->output, &kOutputListener, o.get());
        c->outputs.push_back(std::move(o));
    } else if (i == zxdg_output_manager_v1_interface.name && !c->xdg_manager) {
        c->xdg_manager = static_cast<zxdg_output_manager_v1*>(
            wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
    } else if (i == wl_compositor_interface.name && !c->compositor) {
        // Version 1 has all that the covers ask of a surface. Requests added later, such as
        // wl_surface_damage_buffer, may not be used on surfaces made from it.
        c->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    } else if (i == wl_seat_interface.name && !c->seat) {
        // Version 5 at most: the pointer's events this program listens for.
        c->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
        wl_seat_add_listener(c->seat, &kSeatListener, c);
    } else if (i == zwlr_layer_shell_v1_interface.name && !c->layer_shell) {
        c->layer_shell =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (i == zwlr_screencopy_manager_v1_interface.name && !c->screencopy) {
        // With version 3 the compositor lists its buffer offers and ends them with buffer_done;
        // on_frame_buffer deals with the earlier versions, which send no such end.
        c->screencopy = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, std::min<std::uint32_t>(version, 3)));
    }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {on_global, on_global_remove};

// Connects, learns the globals, and each output's name and logical
// rectangle.
Result connect(Connection& c, Deadline deadline) {
    // With null, libwayland takes the display's name from WAYLAND_DISPLAY, or wayland-0 when that
    // is not set.
    c.display = wl_display_connect(nullptr);
    if (!c.display) return Result::failure(std::string("cannot connect to the Wayland compositor: ") + std::strerror(errno));
    c.registry = wl_display_get_registry(c.display);
    wl_registry_add_listener(c.registry, &kRegistryListener, &c);
    // When this returns well, on_global has run for the globals present at the start, so a member
    // that is still null means the compositor does not offer that interface.
    if (Result r = roundtrip_until(c.display, deadline, "the compositor's globals"); !r) return r;
    if (c.outputs.empty()) return Result::failure("the compositor has no outputs");
    if (c.xdg_manager)
        for (auto& o : c.outputs) {
            // Made after the roundtrip and not in on_global, since the manager may be announced
            // after some of the outputs.
            o->xdg = zxdg_output_manager_v1_get_xdg_output(c.xdg_manager, o->output);
            zxdg_output_v1_add_listener(o->xdg, &kXdgOutputListener, o.get());
        }
    // The objects bound during the first roundtrip send their events only after it: modes, names,
    // logical sizes and the seat's capabilities arrive in this one. Without it cover_outputs would
    // find no pointer.
    return roundtrip_until(c.display, deadline, "the outputs' descriptions");
}

// --- pixels -----------------------------------------------------------------

// The picture of an output as it stands in the layout, from the buffer as
// the compositor copied it: the output's transform is what turns the
// layout's picture into the buffer, so its inverse is applied here.
Surface untransform(const Surface& buffer, std::int32_t transform) {
    const std::int32_t w = buffer.width(), h = buffer.height();
    const bool turned = transform % 2 == 1;
    // The quarter turns swap the sides: a buffer of 1080 x 1920 with transform 90 gives a picture
    // of 1920 x 1080.
    Surface out(turned ? h : w, turned ? w : h);
    const std::int32_t ow = out.width(), oh = out.height();
    for (std::int32_t y = 0; y < oh; ++y) {
        Pixel* row = out.row(y);
        for (std::int32_t x = 0; x < ow; ++x) {
            // (x, y) of the layout's picture; flipped transforms mirror it
            // about its vertical axis before the turn.
            std::int32_t fx = transform >= WL_OUTPUT_TRANSFORM_FLIPPED ? ow - 1 - x : x;
            std::int32_t bx = fx, by = y;
            // The low two bits are the turn and the third is the flip, which fx has already taken
            // care of: FLIPPED_90 is 5, and 5 & 3 is 1, the 90 case. In a 2 x 3 buffer turned by
            // 90 (ow 3, oh 2), picture pixel (0, 0) comes from (0, 2) and pixel (2, 1) from (1,
            // 0), so the indices stay inside the buffer.
            switch (transform & 3) {
                case WL_OUTPUT_TRANSFORM_90: bx = y, by = ow - 1 - fx; break;
                case WL_OUTPUT_TRANSFORM_180: bx = ow - 1 - fx, by = oh - 1 - y; break;
                case WL_OUTPUT_TRANSFORM_270: bx = oh - 1 - y, by = fx; break;
                default: break;
            }
            row[x] = buffer.at(bx, by);
        }
    }
    return out;
}

// --- the wlroots screen copy ----------------------------------------------------

bool readable_shm_format(std::uint32_t f) {
    // All four have 4 bytes a pixel and 8 bits a channel, as convert_row needs. A format with red
    // and blue swapped that is added here must also join the bgr test in copy_outputs.
    return f == WL_SHM_FORMAT_XRGB8888 || f == WL_SHM_FORMAT_ARGB8888 || f == WL_SHM_FORMAT_XBGR8888 ||
           f == WL_SHM_FORMAT_ABGR8888;
}

// Makes the shared-memory buffer the frame offered and asks for the copy.
void start_copy(Output& o, wl_shm* shm) {
    // A frame that already failed keeps its first reason, and a copy already asked for is not
    // asked for again.
    if (o.copying || o.failed) return;
    if (!o.offered) {
        o.failed = true;
        o.why = "the compositor offers no shared-memory buffer in a format read here";
        return;
    }
    o.copying = true;
    // Set before the mapping is made, so that ~Output unmaps the same length that make_buffer
    // maps.
    o.map_size = static_cast<std::size_t>(o.stride) * o.height;
    // captured_size_fits has passed these: the sides are at most 16384 and stride times height at
    // most 2^30, so none of the casts can turn negative.
    o.buffer = make_buffer(shm, static_cast<std::int32_t>(o.width), static_cast<std::int32_t>(o.height),
                           static_cast<std::int32_t>(o.stride), o.format, &o.map, o.why);
    if (!o.buffer) {
        o.failed = true;
        return;
    }
    // From here on the compositor writes into the shared memory; the pixels may be read once
    // on_frame_ready has run.
    zwlr_screencopy_frame_v1_copy(o.frame, o.buffer);
}

// A listener gets a single data pointer, and the frame events need both the output and the wl_shm
// to make a buffer from.
struct FrameData {
    Output* output;
    wl_shm* shm;
};

void on_frame_buffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format, std::uint32_t width,
                     std::uint32_t height, std::uint32_t stride) {
    auto* d = static_cast<FrameData*>(data);
    Output& o = *d->output;
    // The first offer in a readable format is taken; other formats are passed over without
    // failing, as another offer may follow.
    if (o.offered || !readable_shm_format(format)) return;
    // For example 1920 x 1080 with 7680 bytes a row passes: 7680 is 1920 x 4, and 7680 x 1080 =
    // 8294400 is below the limit. The check works in 64 bits, so the product of two 32-bit values
    // cannot wrap.
    if (!captured_size_fits(width, height, stride)) {
        o.failed = true;
        o.why = "the compositor offers a buffer of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels with " + std::to_string(stride) + " bytes a row";
        return;
    }
    o.offered = true;
    o.format = format, o.width = width, o.height = height, o.stride = stride;
    // Before version 3 this one event is the whole offer.
    if (zwlr_screencopy_frame_v1_get_version(frame) < ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION)
        start_copy(o, d->shm);
}
void on_frame_flags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
    static_cast<FrameData*>(data)->output->flags = flags;
}
void on_frame_ready(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {
    static_cast<FrameData*>(data)->output->ready = true;
}
void on_frame_failed(void* data, zwlr_screencopy_frame_v1*) {
    Output& o = *static_cast<FrameData*>(data)->output;
    o.failed = true;
    // A more exact reason found earlier is kept.
    if (o.why.empty()) o.why = "the compositor could not copy it";
}
void on_frame_damage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
// Offers of GPU buffers are ignored, as the copy goes through shared memory.
void on_frame_dmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
void on_frame_buffer_done(void* data, zwlr_screencopy_frame_v1*) {
    auto* d = static_cast<FrameData*>(data);
    start_copy(*d->output, d->shm);
}
constexpr zwlr_screencopy_frame_v1_listener kFrameListener = {
    on_frame_buffer, on_frame_flags,  on_frame_ready,      on_frame_failed,
    on_frame_damage, on_frame_dmabuf, on_frame_buffer_done};

void on_cover_configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
    auto* cover = static_cast<Cover*>(data);
    // Just noted here: cover_outputs makes a buffer of this size first and then acknowledges the
    // serial.
    cover->serial = serial, cover->width = w, cover->height = h, cover->configured = true;
}
void on_cover_closed(void* data, zwlr_layer_surface_v1*) { static_cast<Cover*>(data)->closed = true; }
constexpr zwlr_layer_surface_v1_listener kCoverListener = {on_cover_configure, on_cover_closed};

void on_cover_frame(void* data, wl_callback* callback, std::uint32_t) {
    auto* cover = static_cast<Cover*>(data);
    // A frame callback fires once. Clearing the pointer keeps ~Cover from destroying it a second
    // time.
    wl_callback_destroy(callback);
    cover->frame = nullptr;
    cover->shown = true;
}
constexpr wl_callback_listener kCoverFrameListener = {on_cover_frame};

// Lays a transparent cover over every output and waits until each is shown
// and the pointer has entered one (the pointer's cursor hidden from then
// on), or until a second has passed: a seat whose pointer is nowhere over
// the outputs sends no entry.
Result cover_outputs(Connection& c, Deadline deadline) {
    // The covers are a help and not a condition: without a layer shell, a compositor or a pointer
    // the copy goes ahead uncovered.
    if (!c.layer_shell || !c.compositor || !c.pointer) return {};
    for (const auto& o : c.outputs) {
        auto cover = std::make_unique<Cover>();
        cover->surface = wl_compositor_create_surface(c.compositor);
        cover->layer = zwlr_layer_shell_v1_get_layer_surface(c.layer_shell, cover->surface, o->output,
                                                             ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "pomusaver-desktop");
        zwlr_layer_surface_v1_add_listener(cover->layer, &kCoverListener, cover.get());
        // No size is set, which leaves it at 0 x 0; anchored to all four edges, the surface is
        // then given its size by the compositor in the configure event.
        zwlr_layer_surface_v1_set_anchor(cover->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // With -1 the cover reaches under panels and docks too, rather than being moved aside by
        // the space they reserve.
        zwlr_layer_surface_v1_set_exclusive_zone(cover->layer, -1);
        // The first commit must carry no buffer: it asks for the configure event, and attaching a
        // buffer before that event is a protocol error.
        wl_surface_commit(cover->surface);
        c.covers.push_back(std::move(cover));
    }
    // Takes the flag to test as a pointer to member, so that one test serves both waits; a closed
    // cover passes either way.
    auto each = [&](bool Cover::*field) {
        return std::all_of(c.covers.begin(), c.covers.end(),
                           [field](const auto& k) { return k.get()->*field || k->closed; });
    };
    if (Result r = dispatch_until(c.display, deadline, [&] { return each(&Cover::configured); }, "the covers' sizes");
        !r)
        return r;
    for (const auto& k : c.covers) {
        // These get no buffer and are marked as shown further down. The limit on the sides also
        // keeps width x 4 x height within 32 bits in make_buffer.
        if (k->closed || k->width == 0 || k->height == 0 || k->width > kMaxCapturedSide || k->height > kMaxCapturedSide) continue;
        std::string why;
        // ARGB with every byte 0: transparent.
        k->buffer = make_buffer(c.shm, static_cast<std::int32_t>(k->width), static_cast<std::int32_t>(k->height),
                                static_cast<std::int32_t>(k->width) * 4, WL_SHM_FORMAT_ARGB8888, nullptr, why);
        if (!k->buffer) return Result::failure(why);
        // The acknowledgement has to come before the commit that answers this configure event.
        zwlr_layer_surface_v1_ack_configure(k->layer, k->serial);
        wl_surface_attach(k->surface, k->buffer, 0, 0);
        wl_surface_damage(k->surface, 0, 0, static_cast<std::int32_t>(k->width), static_cast<std::int32_t>(k->height));
        // The callback belongs to the pending state and takes effect with the commit below, so it
        // has to be asked for first. Its event tells that the compositor has taken the cover up
        // for drawing.
        k->frame = wl_surface_frame(k->surface);
        wl_callback_add_listener(k->frame, &kCoverFrameListener, k.get());
        wl_surface_commit(k->surface);
        k->attached = true;
    }
    for (const auto& k : c.covers)
        if (!k->attached) k->shown = true;  // closed, or of no size: nothing to wait for
    if (Result r = dispatch_until(c.display, deadline, [&] { return each(&Cover::shown); }, "the covers"); !r)
        return r;
    // Whichever comes first: with 300 ms left of the whole time limit, the pointer gets 300 ms and
    // not a second.
    const Deadline entered = std::min(deadline, std::chrono::steady_clock::now() + kPointerWait);
    Result r = dispatch_until(c.display, entered, [&] { return c.pointer_entered; }, "the pointer");
    // The wait fails alike for time run out, a broken connection and a stop signal. Only the first
    // is harmless, so the other two are ruled out before the failure is turned into success.
    if (!r && display_error_text(c.display).empty() && posix::stop_signal() == 0) return {};  // in time: copy anyway
    return r;
}

Result copy_outputs(Connection& c, Deadline deadline, std::vector<OutputPicture>& pictures) {
    // Tested before the covers are made, because their buffers need wl_shm as well.
    if (!c.shm) return Result::failure("the compositor offers no shared memory (wl_shm)");
    if (Result r = cover_outputs(c, deadline); !r) return r;
    // Sized once and never grown, since each frame's listener holds the address of its element.
    // The frames live on in the outputs after this returns, so no events may be dispatched from
    // then on.
    std::vector<FrameData> data(c.outputs.size());
    for (std::size_t i = 0; i < c.outputs.size(); ++i) {
        Output& o = *c.outputs[i];
        data[i] = {&o, c.shm};
        // Without the cursor: 0 asks the compositor not to draw it in.
        o.frame = zwlr_screencopy_manager_v1_capture_output(c.screencopy, 0, o.output);
        zwlr_screencopy_frame_v1_add_listener(o.frame, &kFrameListener, &data[i]);
    }
    // An output that failed counts as ended, so one failure does not keep the others waiting until
    // the deadline.
    auto all_ended = [&] {
        return std::all_of(c.outputs.begin(), c.outputs.end(), [](const auto& o) { return o->ready || o->failed; });
    };
    if (Result r = dispatch_until(c.display, deadline, all_ended, "the outputs' copies"); !r) return r;
    // One output that could not be copied fails the whole picture; this comes before the loop that
    // reads the mappings, which therefore meets finished copies.
    for (const auto& o : c.outputs)
        if (o->failed)
            return Result::failure("output " + (o->name.empty() ? std::string("without a name") : o->name) + ": " +
                                   o->why);
    for (const auto& o : c.outputs) {
        Surface buffer(static_cast<std::int32_t>(o->width), static_cast<std::int32_t>(o->height));
        const bool bgr = o->format == WL_SHM_FORMAT_XBGR8888 || o->format == WL_SHM_FORMAT_ABGR8888;
        const bool upside_down = o->flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
        const auto* base = static_cast<const unsigned char*>(o->map);
        for (std::int32_t y = 0; y < buffer.height(); ++y) {
            // A copy flagged as inverted has its bottom row first: of 1080 rows, picture row 0 is
            // read from buffer row 1079.
            const std::int32_t from = upside_down ? buffer.height() - 1 - y : y;
            // Rows are stride bytes apart, which may be more than width x 4. The product is taken
            // in size_t, as it can reach far into the buffer.
            convert_row(base + static_cast<std::size_t>(from) * o->stride, buffer.row(y), buffer.width(), bgr);
        }
        OutputPicture p;
        // The rectangle is in layout units and the pixels in the buffer's own, so on a scaled
        // output the two sizes differ: 1920 wide against 3840 pixels at scale 2.
        o->logical(p.x, p.y, p.width, p.height);
        p.pixels = o->transform == WL_OUTPUT_TRANSFORM_NORMAL ? std::move(buffer) : untransform(buffer, o->transform);
        pictures.push_back(std::move(p));
    }
    return {};
}

// --- KWin's screenshot service ------------------------------------------------------

constexpr const char* kKWinService = "org.kde.KWin";
constexpr const char* kScreenShotPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* kScreenShotInterface = "org.kde.KWin.ScreenShot2";

// Reads exactly `size` bytes from the pipe into `out`, within the deadline.
Result read_pipe(int fd, std::size_t size, Deadline deadline, std::vector<unsigned char>& out) {
    out.assign(size, 0);
    std::size_t got = 0;
    while (got < size) {
        // Worked out anew on every turn, so that many small reads together still keep to the one
        // deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Result::failure("the picture did not come in time");
        // A stop signal makes poll fail with EINTR; the loop then comes round to this test.
        if (posix::stop_signal() != 0) return Result::failure("stopped while reading the picture");
        pollfd p{fd, POLLIN, 0};
        // The cast to milliseconds cuts the fraction off, and the 1 makes up for it: 0.4 ms too
        // many rather than a busy loop at the end. The cap of 1000 has the stop signal looked at
        // once a second at least.
        const int n = poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 1000)));
        if (n < 0 && errno != EINTR) return Result::failure(std::string("poll: ") + std::strerror(errno));
        if (n <= 0) continue;
        // Never asks for more than is still missing, so the write cannot pass the end of out
        // however much the pipe holds.
        const ssize_t r = read(fd, out.data() + got, size - got);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r < 0) return Result::failure(std::string("cannot read the picture: ") + std::strerror(errno));
        // A read of 0 means that no write end is open any more, which can happen only because
        // kwin_screen has closed its own.
        if (r == 0)
            return Result::failure("the picture ended after " + std::to_string(got) + " of " + std::to_string(size) +
                                   " bytes");
        got += static_cast<std::size_t>(r);
    }
    return {};
}

Result kwin_screen(SessionBus& bus, const std::string& kwin, const Output& o, Deadline deadline, Surface& picture) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return Result::failure(std::string("cannot make a pipe: ") + std::strerror(errno));
    // Holds references, not copies, so that setting pipe_fds[1] to -1 below also tells close_write
    // that there is nothing left to close. The read end is closed on every way out.
    struct Closer {
        int& fd;
        ~Closer() {
            if (fd >= 0) close(fd);
        }
    } close_read{pipe_fds[0]}, close_write{pipe_fds[1]};
    const std::string name = o.name;
    BusMessage reply;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    Result called = bus.call(
        kwin, kScreenShotPath, kScreenShotInterface, "CaptureScreen",
        [&](sd_bus_message* m) {
            // The arguments are the output's name, the options and the pipe's write end, in this
            // order. A negative result skips the appends after it and is handed back to the call.
            int r = sdbus().message_append(m, "s", name.c_str());
            if (r >= 0)
                r = sdbus().message_append(m, "a{sv}", 2, "native-resolution", "b", 1, "include-cursor", "b", 0);
            if (r >= 0) r = sdbus().message_append(m, "h", pipe_fds[1]);
            return r;
        },
        "a{sv}", std::max(left, std::chrono::milliseconds(1)), reply);
    // KWin holds its own copy of the write end now; with ours closed, the
    // pipe ends where KWin's picture does.
    close(pipe_fds[1]);
    // The number may be given to another descriptor at any time now, and close_write must not
    // close that one.
    pipe_fds[1] = -1;
    if (!called) return called;
    ScreenshotFacts facts;
    std::size_t size = 0;
    // The reply describes the picture, and its pixels come through the pipe. The facts are checked
    // before their size decides how much is allocated and read.
    if (Result r = read_screenshot_reply(reply.get(), facts); !r) return Result::failure("KWin's reply: " + r.reason());
    if (Result r = check_screenshot_facts(facts, size); !r) return Result::failure("KWin's reply: " + r.reason());
    std::vector<unsigned char> bytes;
    if (Result r = read_pipe(pipe_fds[0], size, deadline, bytes); !r)
        return Result::failure("KWin's picture: " + r.reason());
    screenshot_picture(facts, bytes.data(), picture);
    return {};
}

Result kwin_outputs(Connection& c, Deadline deadline, std::vector<OutputPicture>& pictures) {
    std::unique_ptr<SessionBus> bus;
    if (Result r = SessionBus::open(bus); !r) return r;
    std::string kwin;
    // The owner is looked up once, and the screenshots of all outputs are asked of that same one.
    if (Result r = bus->owner_of(kKWinService, kwin); !r) return r;
    for (const auto& o : c.outputs) {
        // KWin is asked for an output by its name, which comes from wl_output or xdg-output; with
        // neither there is nothing to ask for.
        if (o->name.empty()) return Result::failure("an output without a name, which KWin's screenshots need");
        OutputPicture p;
        o->logical(p.x, p.y, p.width, p.height);
        if (Result r = kwin_screen(*bus, kwin, *o, deadline, p.pixels); !r)
            return Result::failure("output " + o->name + ": " + r.reason());
        pictures.push_back(std::move(p));
    }
    return {};
}

}  // namespace

Result take_desktop_picture(std::vector<OutputPicture>& pictures) {
    pictures.clear();
    // One deadline for connecting, covering and copying together; each step gets what the earlier
    // ones have left.
    const Deadline deadline = std::chrono::steady_clock::now() + kTimeLimit;
    Connection c;
    if (Result r = connect(c, deadline); !r) return r;
    Result taken;
    // The choice rests on what the compositor announced: a screen copy that is offered but fails
    // is reported as it is, without a try at KWin.
    if (c.screencopy) {
        taken = copy_outputs(c, deadline, pictures);
    } else {
        taken = kwin_outputs(c, deadline, pictures);
        if (!taken)
            taken = Result::failure("the compositor offers no screen copy (zwlr_screencopy_manager_v1), and KWin's "
                                    "screenshots are not to be had: " + taken.reason());
    }
    // The KWin way adds pictures one by one and may fail after some of them, so the caller gets
    // either every output or none.
    if (!taken) pictures.clear();
    return taken;
}

}  // namespace pomu::wayland
