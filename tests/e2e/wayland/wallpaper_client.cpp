// The end-to-end tests' wallpaper on a compositor that draws none of its
// own (KWin without Plasma): a layer surface in the background layer of
// the first output, showing a picture the test knows pixel for pixel.
//   wallpaper_client PICTURE
// PICTURE (PNG or binary PPM) must have the output's size. Prints "shown"
// once the compositor has drawn it, then stays until a signal ends it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pixels/surface.h"
#include "platform/headless/picture_file.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {

// Binds the compositor's globals through the registry, learns the output's size from a layer
// surface's configure event, then copies the picture into shared memory and commits it. The
// listeners run inside main's roundtrip and dispatch calls and report back through these
// variables, which main's loops test. The order matters: the first commit carries no buffer, and
// one is attached only after a configure event has been received and acknowledged.
wl_compositor* g_compositor = nullptr;
wl_shm* g_shm = nullptr;
wl_output* g_output = nullptr;
zwlr_layer_shell_v1* g_shell = nullptr;
std::uint32_t g_serial = 0, g_width = 0, g_height = 0;
bool g_configured = false, g_shown = false;
// Set by the signal handler as well as by on_closed, hence a type that a handler may write.
volatile sig_atomic_t g_stop = 0;

// Each interface is bound at version 1, so the listeners receive only that version's events. Of
// several outputs the first announced is kept.
void on_global(void*, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        g_compositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        g_shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && !g_output)
        g_output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1));
    else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
        g_shell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
}
// Needed though empty: libwayland aborts on an event whose listener entry is null.
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {on_global, on_global_remove};

// Size and serial are stored together, so the acknowledgement in main matches the size it checked.
void on_configure(void*, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
    g_serial = serial, g_width = w, g_height = h, g_configured = true;
}
void on_closed(void*, zwlr_layer_surface_v1*) { g_stop = 1; }
const zwlr_layer_surface_v1_listener kLayer = {on_configure, on_closed};

// A frame callback fires once, so it is destroyed here.
void on_frame(void*, wl_callback* cb, std::uint32_t) {
    wl_callback_destroy(cb);
    g_shown = true;
}
const wl_callback_listener kFrame = {on_frame};

}  // namespace

int main(int argc, char** argv) {
    pomu::Surface picture;
    if (argc != 2 || !pomu::headless::read_picture(argv[1], picture)) {
        std::fprintf(stderr, "usage: wallpaper_client PICTURE\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return 1;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, nullptr);
    // The registry announces its globals before it answers the round trip, so a pointer still null
    // afterwards means the interface is absent.
    wl_display_roundtrip(display);
    if (!g_compositor || !g_shm || !g_output || !g_shell) {
        std::fprintf(stderr, "wallpaper_client: the compositor lacks a layer shell, shared memory or an output\n");
        return 1;
    }
    wl_surface* surface = wl_compositor_create_surface(g_compositor);
    zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
        g_shell, surface, g_output, ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "pomusaver-test-wallpaper");
    zwlr_layer_surface_v1_add_listener(layer, &kLayer, nullptr);
    // With no size requested, anchoring to all four edges leaves both dimensions to the
    // compositor.
    zwlr_layer_surface_v1_set_anchor(layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // -1 ignores the zones panels reserve; otherwise a panel could shrink the surface below the
    // output's size.
    zwlr_layer_surface_v1_set_exclusive_zone(layer, -1);
    // This commit without a buffer asks for the first configure event; attaching one earlier is a
    // protocol error.
    wl_surface_commit(surface);
    while (!g_configured && wl_display_dispatch(display) >= 0) {
    }
    // Nothing is scaled, and the memcpy below relies on this equality to stay within the picture's
    // pixels.
    if (g_width != static_cast<std::uint32_t>(picture.width()) ||
        g_height != static_cast<std::uint32_t>(picture.height())) {
        std::fprintf(stderr, "wallpaper_client: the output is %ux%u, the picture %dx%d\n", g_width, g_height,
                     picture.width(), picture.height());
        return 1;
    }
    // Four bytes a pixel, widened before multiplying: 1920x1080 gives 8294400 bytes.
    const std::size_t size = static_cast<std::size_t>(g_width) * g_height * 4;
    const int fd = memfd_create("wallpaper", MFD_CLOEXEC);
    // A new memfd has length zero, and touching pages beyond its end would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return 1;
    void* map = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return 1;
    std::memcpy(map, picture.data(), size);  // 0x00RRGGBB is XRGB8888
    wl_shm_pool* pool = wl_shm_create_pool(g_shm, fd, static_cast<std::int32_t>(size));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<std::int32_t>(g_width),
                                                  static_cast<std::int32_t>(g_height),
                                                  static_cast<std::int32_t>(g_width) * 4, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so pool and descriptor can go now.
    wl_shm_pool_destroy(pool);
    close(fd);
    zwlr_layer_surface_v1_ack_configure(layer, g_serial);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, static_cast<std::int32_t>(g_width), static_cast<std::int32_t>(g_height));
    // The frame request belongs to the next commit, so it must precede it.
    wl_callback_add_listener(wl_surface_frame(surface), &kFrame, nullptr);
    wl_surface_commit(surface);
    while (!g_shown && wl_display_dispatch(display) >= 0) {
    }
    std::printf("shown\n");
    // Piped output is block-buffered; unflushed, the line would stay here while the process waits.
    std::fflush(stdout);
    struct sigaction sa {};
    sa.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    while (!g_stop) {
        // poll sends nothing itself, so queued requests are flushed first. A signal makes poll
        // return -1, which skips the dispatch and lets the loop test g_stop.
        wl_display_flush(display);
        if (poll(&p, 1, -1) > 0 && wl_display_dispatch(display) < 0) break;
    }
    wl_buffer_destroy(buffer);
    munmap(map, size);
    zwlr_layer_surface_v1_destroy(layer);
    wl_surface_destroy(surface);
    wl_display_disconnect(display);
    return 0;
}
