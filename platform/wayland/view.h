// A surface the program shows the picture on: the full-screen saver's layer
// surface on one output, a full-screen window on one output where the
// compositor has no layer shell, or a window of its own. Each knows its size
// in logical units (as the compositor configured it), the scale the
// compositor prefers for it, and its part of the picture; it answers the
// compositor's configures and sets the viewport or buffer scale that go with
// its next commit. libwayland-client only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/display.h"
#include "platform/wayland/shm_surface.h"

namespace pomu::wayland {

class View {
public:
    explicit View(Display& display, Output* output);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    wl_surface* surface() const { return surface_; }
    ShmSurface& shm() { return *shm_; }
    // The output the view covers; null for a window of its own.
    Output* output() const { return output_; }

    // Whether the compositor has configured it, and the size it gave, in
    // logical units.
    bool configured() const { return configured_; }
    std::int32_t logical_w() const { return logical_w_; }
    std::int32_t logical_h() const { return logical_h_; }

    // Physical pixels a logical unit, as the compositor prefers for this
    // surface: its fractional scale where offered, else the largest whole
    // scale of the outputs it is on, else that of its own output (or
    // `fallback` for a window on no output yet).
    double preferred_scale(double fallback) const;

    // Where the view lies in the picture and how the picture's pixels map to
    // its logical size: set by the run's layout, applied at the next commit.
    void place(const Rect& part, double picture_scale);
    const Rect& part() const { return part_; }

    // The state that goes with the next commit: the viewport (or the
    // buffer scale) for the part's pixels at the logical size.
    void before_commit();

    // Asks the compositor to give the view the keyboard, once it shows: a
    // full-screen window of the saver on a compositor that gives a new
    // window the keyboard only when asked (GNOME's focus-stealing
    // prevention). The activation token the launcher left in the
    // environment is used where there is one. A layer surface takes the
    // keyboard by itself.
    virtual void ask_for_keyboard() {}

    // The size or the preferred scale changed: the run lays the picture out
    // again. The compositor closed the view (its output went, or the user
    // closed the window).
    std::function<void()> changed;
    std::function<void()> closed;

protected:
    // The role's answer to a configure.
    virtual void ack(std::uint32_t serial) = 0;
    void configure(std::uint32_t serial, std::int32_t w, std::int32_t h);
    void notify_closed();
    Display& display_;

private:
    static void on_enter(void* data, wl_surface* surface, wl_output* output);
    static void on_leave(void* data, wl_surface* surface, wl_output* output);
    static void on_preferred_scale(void* data, wp_fractional_scale_v1* f, std::uint32_t scale);

    Output* output_;
    wl_surface* surface_ = nullptr;
    std::unique_ptr<ShmSurface> shm_;
    wp_viewport* viewport_ = nullptr;
    wp_fractional_scale_v1* fractional_ = nullptr;
    std::vector<wl_output*> entered_;
    std::uint32_t fractional_120_ = 0;  // the preferred scale in 120ths; 0 none yet
    bool configured_ = false;
    std::int32_t logical_w_ = 0;
    std::int32_t logical_h_ = 0;
    Rect part_{};
    double picture_scale_ = 1;
    std::int32_t sent_w_ = -1, sent_h_ = -1, sent_buffer_scale_ = 1;
};

// The full-screen saver's surface on one output: in the overlay layer, over
// every window and panel, anchored to every edge, taking the keyboard.
class LayerView final : public View {
public:
    LayerView(Display& display, Output& output);
    ~LayerView() override;

private:
    void ack(std::uint32_t serial) override;
    static void on_configure(void* data, zwlr_layer_surface_v1* s, std::uint32_t serial, std::uint32_t w,
                             std::uint32_t h);
    static void on_closed(void* data, zwlr_layer_surface_v1* s);
    zwlr_layer_surface_v1* layer_ = nullptr;
};

// A window: full screen on an output (the saver where the compositor has no
// layer shell; --fullscreen), or a window of its own that may be resized.
class WindowView final : public View {
public:
    // `output` null with `fullscreen`: the compositor picks the output.
    // `width` x `height`: the size asked for where the compositor leaves it
    // to the program.
    WindowView(Display& display, Output* output, bool fullscreen, std::int32_t width, std::int32_t height);
    ~WindowView() override;
    void ask_for_keyboard() override;

private:
    void ack(std::uint32_t serial) override;
    static void on_surface_configure(void* data, xdg_surface* s, std::uint32_t serial);
    static void on_toplevel_configure(void* data, xdg_toplevel* t, std::int32_t w, std::int32_t h,
                                      wl_array* states);
    static void on_close(void* data, xdg_toplevel* t);
    static void on_bounds(void* data, xdg_toplevel* t, std::int32_t w, std::int32_t h);
    static void on_capabilities(void* data, xdg_toplevel* t, wl_array* caps);
    static void on_token(void* data, xdg_activation_token_v1* token, const char* text);
    xdg_surface* xdg_surface_ = nullptr;
    xdg_activation_token_v1* token_ = nullptr;
    bool asked_ = false;
    xdg_toplevel* toplevel_ = nullptr;
    std::int32_t asked_w_;
    std::int32_t asked_h_;
    std::int32_t pending_w_ = 0;
    std::int32_t pending_h_ = 0;
};

}  // namespace pomu::wayland
