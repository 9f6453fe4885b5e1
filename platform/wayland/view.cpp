// The surfaces the program shows the picture on.
#include "platform/wayland/view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pomu::wayland {
namespace {

// What the surfaces are for, as the compositor's rules and lists see them.
constexpr const char* kNamespace = "pomusaver";
// Sent twice: as the window's own id and with the request for an activation token, so that both
// name the same program.
constexpr const char* kAppId = "pomusaver";
constexpr const char* kTitle = "pomuSaver";

}  // namespace

// Makes the parts common to both roles; the derived constructor then gives the surface its role.
// The viewport and the fractional scale are optional: where the compositor offers neither, their
// pointers stay null, and before_commit and preferred_scale take their other branches.
View::View(Display& display, Output* output) : display_(display), output_(output) {
    surface_ = wl_compositor_create_surface(display.compositor());
    static const wl_surface_listener kListener = {on_enter, on_leave};
    wl_surface_add_listener(surface_, &kListener, this);
    shm_ = std::make_unique<ShmSurface>(display.shm(), surface_);
    if (display.viewporter()) viewport_ = wp_viewporter_get_viewport(display.viewporter(), surface_);
    if (display.fractional_scale()) {
        static const wp_fractional_scale_v1_listener kScale = {on_preferred_scale};
        fractional_ = wp_fractional_scale_manager_v1_get_fractional_scale(display.fractional_scale(), surface_);
        wp_fractional_scale_v1_add_listener(fractional_, &kScale, this);
    }
}

// The derived destructor has run by now, so the role object is gone before the surface it belongs
// to. shm_ works on the raw surface pointer and the two extension objects are attached to that
// surface, so the surface is destroyed last.
View::~View() {
    shm_.reset();
    if (fractional_) wp_fractional_scale_v1_destroy(fractional_);
    if (viewport_) wp_viewport_destroy(viewport_);
    if (surface_) wl_surface_destroy(surface_);
}

double View::preferred_scale(double fallback) const {
    // The compositor sends the scale in 120ths: 180 gives 1.5. Once one has come, it outweighs the
    // whole scales of the outputs below.
    if (fractional_120_ > 0) return fractional_120_ / 120.0;
    std::int32_t most = 0;
    for (wl_output* o : entered_)
        if (const Output* out = display_.find_output(o)) most = std::max(most, out->scale);
    // most stays 0 while the surface has entered no output, or only ones find_output does not
    // know; the view's own output then decides.
    if (most > 0) return most;
    if (output_) return output_->scale;
    return fallback;
}

// Only stores the values; nothing reaches the compositor until before_commit reads them.
void View::place(const Rect& part, double picture_scale) {
    part_ = part;
    picture_scale_ = picture_scale;
}

// Both kinds of state are pending on the surface until its commit, so this has to run before the
// commit of the buffer they describe. What was last sent is remembered, and a request goes out
// only when the value differs.
void View::before_commit() {
    // The buffer is the part's pixels; the compositor shows it at the
    // surface's logical size.
    const std::int32_t w = logical_w_ > 0 ? logical_w_ : part_.w;
    const std::int32_t h = logical_h_ > 0 ? logical_h_ : part_.h;
    if (viewport_) {
        if (w != sent_w_ || h != sent_h_) {
            wp_viewport_set_destination(viewport_, w, h);
            sent_w_ = w;
            sent_h_ = h;
        }
        // With a viewport the destination alone fixes the size, so the buffer scale stays at its
        // initial 1 and a fractional scale needs no rounding.
        return;
    }
    // A buffer scale is a whole number of at least 1: a picture scale of 1.5 rounds to 2, and 0.4
    // rounds to 0 and is raised to 1.
    const std::int32_t k = std::max(1, static_cast<std::int32_t>(std::lround(picture_scale_)));
    if (k != sent_buffer_scale_) {
        wl_surface_set_buffer_scale(surface_, k);
        sent_buffer_scale_ = k;
    }
}

void View::configure(std::uint32_t serial, std::int32_t w, std::int32_t h) {
    // Both comparisons are taken before the members are overwritten. The first configure reports a
    // change whatever its size, since the layout waits for it; a later one with the same size is
    // only acknowledged.
    const bool was = configured_;
    const bool size_changed = w != logical_w_ || h != logical_h_;
    logical_w_ = w;
    logical_h_ = h;
    configured_ = true;
    // The answer goes at once: the next commit may be a while (a frame
    // not due yet), and an answer may precede its commit.
    ack(serial);
    if ((!was || size_changed) && changed) changed();
}

void View::notify_closed() {
    if (closed) closed();
}

void View::on_enter(void* data, wl_surface*, wl_output* output) {
    auto* v = static_cast<View*>(data);
    if (std::find(v->entered_.begin(), v->entered_.end(), output) != v->entered_.end()) return;
    // The scale is compared before and after the list changes, so a new layout is asked for only
    // when the result moves. Going from an output of scale 1 onto one of scale 2 gives 2 and
    // reports it; with a fractional scale known, entering changes nothing.
    const double before = v->preferred_scale(1);
    v->entered_.push_back(output);
    if (v->preferred_scale(1) != before && v->changed) v->changed();
}

void View::on_leave(void* data, wl_surface*, wl_output* output) {
    auto* v = static_cast<View*>(data);
    const double before = v->preferred_scale(1);
    // Leaving the output with the largest scale may lower the result to that of the outputs still
    // entered.
    v->entered_.erase(std::remove(v->entered_.begin(), v->entered_.end(), output), v->entered_.end());
    if (v->preferred_scale(1) != before && v->changed) v->changed();
}

void View::on_preferred_scale(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    auto* v = static_cast<View*>(data);
    if (scale == v->fractional_120_) return;
    v->fractional_120_ = scale;
    if (v->changed) v->changed();
}

// --- the layer surface -----------------------------------------------------------

LayerView::LayerView(Display& display, Output& output) : View(display, &output) {
    layer_ = zwlr_layer_shell_v1_get_layer_surface(display.layer_shell(), surface(), output.output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
    static const zwlr_layer_surface_v1_listener kListener = {on_configure, on_closed};
    zwlr_layer_surface_v1_add_listener(layer_, &kListener, this);
    zwlr_layer_surface_v1_set_anchor(layer_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                 ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    // A size of 0 by 0 leaves both dimensions to the compositor, which the protocol allows only
    // because opposite edges are anchored above.
    zwlr_layer_surface_v1_set_size(layer_, 0, 0);
    // With -1 the surface is not moved aside for the space panels reserve, so it covers them too.
    zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
    zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    // The first commit carries no buffer: it asks for the configure.
    wl_surface_commit(surface());
}

LayerView::~LayerView() {
    if (layer_) zwlr_layer_surface_v1_destroy(layer_);
}

void LayerView::ack(std::uint32_t serial) { zwlr_layer_surface_v1_ack_configure(layer_, serial); }

void LayerView::on_configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w,
                             std::uint32_t h) {
    auto* v = static_cast<LayerView*>(data);
    // Anchored to every edge the compositor gives the output's size; a 0
    // would leave it to us, and the output's logical size is the answer.
    std::int32_t lw = static_cast<std::int32_t>(w);
    std::int32_t lh = static_cast<std::int32_t>(h);
    // For an output spanning 1920 to 4480 in logical units this gives a width of 2560.
    if (lw <= 0) lw = v->output()->logical.right - v->output()->logical.left;
    if (lh <= 0) lh = v->output()->logical.bottom - v->output()->logical.top;
    v->configure(serial, lw, lh);
}

void LayerView::on_closed(void* data, zwlr_layer_surface_v1*) { static_cast<LayerView*>(data)->notify_closed(); }

// --- the window ------------------------------------------------------------------

WindowView::WindowView(Display& display, Output* output, bool fullscreen, std::int32_t width, std::int32_t height)
    : View(display, output), asked_w_(width), asked_h_(height) {
    xdg_surface_ = xdg_wm_base_get_xdg_surface(display.wm_base(), surface());
    static const xdg_surface_listener kSurface = {on_surface_configure};
    xdg_surface_add_listener(xdg_surface_, &kSurface, this);
    toplevel_ = xdg_surface_get_toplevel(xdg_surface_);
    static const xdg_toplevel_listener kToplevel = {on_toplevel_configure, on_close, on_bounds, on_capabilities};
    xdg_toplevel_add_listener(toplevel_, &kToplevel, this);
    xdg_toplevel_set_title(toplevel_, kTitle);
    xdg_toplevel_set_app_id(toplevel_, kAppId);
    if (fullscreen) xdg_toplevel_set_fullscreen(toplevel_, output ? output->output : nullptr);
    // As with the layer surface, this commit has no buffer; xdg-shell lets none be attached until
    // the first configure has been acknowledged.
    wl_surface_commit(surface());
}

WindowView::~WindowView() {
    // A token still here was never answered. The toplevel goes before its xdg_surface, as the
    // protocol demands.
    if (token_) xdg_activation_token_v1_destroy(token_);
    if (toplevel_) xdg_toplevel_destroy(toplevel_);
    if (xdg_surface_) xdg_surface_destroy(xdg_surface_);
}

void WindowView::ack(std::uint32_t serial) { xdg_surface_ack_configure(xdg_surface_, serial); }

void WindowView::on_toplevel_configure(void* data, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array*) {
    auto* v = static_cast<WindowView*>(data);
    // Only kept for now: the xdg_surface configure that follows closes the sequence and brings the
    // serial to acknowledge.
    v->pending_w_ = w;
    v->pending_h_ = h;
}

void WindowView::on_surface_configure(void* data, xdg_surface*, std::uint32_t serial) {
    auto* v = static_cast<WindowView*>(data);
    // 0 leaves the size to us: the size asked for at first, the size we
    // have afterwards.
    std::int32_t w = v->pending_w_ > 0 ? v->pending_w_ : (v->configured() ? v->logical_w() : v->asked_w_);
    // Each dimension is settled separately. Asked for 800x600, a first 0x0 gives 800x600; a later
    // 1024x0 gives 1024x600.
    std::int32_t h = v->pending_h_ > 0 ? v->pending_h_ : (v->configured() ? v->logical_h() : v->asked_h_);
    v->configure(serial, std::max(1, w), std::max(1, h));
}

void WindowView::ask_for_keyboard() {
    // Returning here leaves asked_ unset, so a call made before the first picture is shown may be
    // repeated; after that the request is made once.
    if (asked_ || !display_.activation() || !shm().shown()) return;
    asked_ = true;
    if (const char* env = std::getenv("XDG_ACTIVATION_TOKEN"); env && *env) {
        xdg_activation_v1_activate(display_.activation(), env, surface());
        // Used once: it is not handed on to the programs this one starts.
        unsetenv("XDG_ACTIVATION_TOKEN");
        return;
    }
    // Without a token from the launcher one is requested for this surface; the answer comes later,
    // in on_token.
    static const xdg_activation_token_v1_listener kToken = {on_token};
    token_ = xdg_activation_v1_get_activation_token(display_.activation());
    xdg_activation_token_v1_add_listener(token_, &kToken, this);
    xdg_activation_token_v1_set_app_id(token_, kAppId);
    xdg_activation_token_v1_set_surface(token_, surface());
    xdg_activation_token_v1_commit(token_);
}

void WindowView::on_token(void* data, xdg_activation_token_v1* token, const char* text) {
    auto* v = static_cast<WindowView*>(data);
    xdg_activation_v1_activate(v->display_.activation(), text, v->surface());
    xdg_activation_token_v1_destroy(token);
    // Cleared so that the destructor does not destroy the token a second time.
    v->token_ = nullptr;
}

void WindowView::on_close(void* data, xdg_toplevel*) { static_cast<WindowView*>(data)->notify_closed(); }
void WindowView::on_bounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void WindowView::on_capabilities(void*, xdg_toplevel*, wl_array*) {}

}  // namespace pomu::wayland
