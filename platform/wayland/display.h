// The connection to the compositor and what it offers: the globals the
// program binds (compositor, shared memory, the seat, the shells, viewporter,
// fractional scale, xdg-output, activation) and the outputs with their place in the
// compositor's layout. Outputs may come and go while a run lasts; the run
// hears of it through the callbacks. libwayland-client only.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fractional-scale-v1-client-protocol.h"
#include "seam/platform.h"
#include "seam/result.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace pomu::wayland {

class Display;

struct Output {
    Display* display = nullptr;
    std::uint32_t global = 0;  // the registry's name for it
    wl_output* output = nullptr;
    zxdg_output_v1* xdg_output = nullptr;
    std::string name;  // "HEADLESS-1", "DP-2"; empty where the compositor gives none
    // The place in the compositor's layout, in logical units: xdg-output's
    // where offered, else the output's position and its mode divided by its
    // scale.
    Rect32 logical{};
    std::int32_t scale = 1;  // the output's whole-number scale
    bool ready = false;      // its first description is complete

    // As the events come, until the next done.
    std::int32_t geometry_x = 0, geometry_y = 0;
    std::int32_t mode_w = 0, mode_h = 0;
    std::int32_t logical_x = 0, logical_y = 0, logical_w = 0, logical_h = 0;
    bool logical_given = false;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
};

class Display {
public:
    // Connects to the compositor the environment names ($WAYLAND_DISPLAY,
    // else wayland-0) and reads what it offers and where every output lies.
    static Result open(std::unique_ptr<Display>& out);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    wl_display* display() const { return display_; }
    wl_compositor* compositor() const { return compositor_; }
    wl_shm* shm() const { return shm_; }
    wl_seat* seat() const { return seat_; }
    xdg_wm_base* wm_base() const { return wm_base_; }
    zwlr_layer_shell_v1* layer_shell() const { return layer_shell_; }
    wp_viewporter* viewporter() const { return viewporter_; }
    wp_fractional_scale_manager_v1* fractional_scale() const { return fractional_scale_; }
    xdg_activation_v1* activation() const { return activation_; }

    // Outputs whose description is complete, in the order the compositor
    // announced them.
    std::vector<Output*> ready_outputs() const;
    Output* find_output(wl_output* output) const;

    // Called once an output's description is complete and whenever it
    // changes afterwards (a new place, mode or scale).
    std::function<void(Output&)> output_changed;
    // Called before an output goes; the output is destroyed after it.
    std::function<void(Output&)> output_removed;

    // Sends what is queued and waits until the compositor has answered it.
    Result roundtrip();
    // Why the connection failed, once it has (the compositor went away, a
    // protocol error); empty while it works.
    std::string failure() const;

private:
    Display() = default;
    static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version);
    static void on_global_remove(void* data, wl_registry* registry, std::uint32_t name);
    void add_output(std::uint32_t name, std::uint32_t version);
    void watch_xdg_output(Output& o);
    void output_done(Output& o);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    xdg_wm_base* wm_base_ = nullptr;
    zwlr_layer_shell_v1* layer_shell_ = nullptr;
    wp_viewporter* viewporter_ = nullptr;
    wp_fractional_scale_manager_v1* fractional_scale_ = nullptr;
    zxdg_output_manager_v1* xdg_output_manager_ = nullptr;
    xdg_activation_v1* activation_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
};

// Whether the compositor that $WAYLAND_DISPLAY names answers: connects,
// waits for one answer and disconnects.
bool compositor_answers();

}  // namespace pomu::wayland
