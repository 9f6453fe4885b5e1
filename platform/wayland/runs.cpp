// The ways of running on Wayland.
#include "platform/wayland/runs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/wayland/desktop_picture.h"
#include "platform/wayland/event_loop.h"
#include "saver/hack_mode.h"
#include "saver/screen_layout.h"
#include "state/display_scale.h"

namespace pomu::wayland {
namespace {

// The default size of a window of its own, as on X.
constexpr std::int32_t kWindowWidth = 800;
constexpr std::int32_t kWindowHeight = 600;

WakeInput wake_input(InputEvent::Kind kind) {
    switch (kind) {
        case InputEvent::Kind::key: return WakeInput::key;
        case InputEvent::Kind::click: return WakeInput::click;
        case InputEvent::Kind::scroll: return WakeInput::scroll;
        case InputEvent::Kind::motion: return WakeInput::motion;
    }
    return WakeInput::key;
}

// The scene on a set of views that may change size, scale and number: once
// every view is configured the picture is laid out across them and the
// scene starts; a change lays it out again before the next draw.
class SceneRun : public Run {
public:
    SceneRun(Display& display, Seat& seat, WaylandHost& host, Module1& m, std::int16_t scale)
        : display_(display), seat_(seat), host_(host), m_(m), forced_scale_(scale) {}
    ~SceneRun() override {
        seat_.input = nullptr;
        host_.set_views({});
    }

    int tick_interval_ms() override { return hack_interval_ms(m_); }
    bool tick() override {
        if (started_) hack_tick(m_, host_);
        return end_ || !host_.failure().ok();
    }
    bool settle() override {
        drop_closed();
        if (end_) return true;
        if (layout_dirty_) lay_out();
        host_.draw_due();
        after_draw();
        return end_ || !host_.failure().ok();
    }

    // Runs the loop until the run ends; the exit status, with the reason
    // reported where it failed.
    int loop() {
        const LoopEnd end = run_event_loop(display_, *this);
        if (!host_.failure().ok()) {
            host_.report("cannot draw: " + host_.failure().reason());
            return 1;
        }
        if (end.status != 0) host_.report(end.failure);
        return end.status;
    }

protected:
    // Where the background asks for the desktop, its picture is taken now,
    // before any surface of ours maps (else the picture would be of us);
    // without one the bears walk over black, and the report says why.
    void take_desktop_if_wanted() {
        if (!hack_wants_desktop(m_)) return;
        std::vector<OutputPicture> pictures;
        if (Result r = take_desktop_picture(pictures); !r)
            host_.report(r.reason() + ": the bears walk over black");
        else
            host_.set_desktop(std::move(pictures));
    }

    // The views in layout order, and where each lies in the layout (logical
    // units).
    struct Placed {
        std::unique_ptr<View> view;
        bool closed = false;
    };
    virtual Rect32 layout_rect(const View& v) const = 0;
    // The rectangle the desktop's pictures are laid over, at the picture's
    // scale: the saver's layout, a window's desktop from its corner.
    virtual Rect32 desktop_rect(const Rect32& layout) const = 0;
    // A view closed by the compositor went; what the run does then.
    virtual void view_closed() {}
    // After the views drew what was due.
    virtual void after_draw() {}

    void add_view(std::unique_ptr<View> v) {
        View* raw = v.get();
        raw->changed = [this] { layout_dirty_ = true; };
        raw->closed = [this, raw] {
            for (Placed& p : views_)
                if (p.view.get() == raw) p.closed = true;
        };
        views_.push_back(Placed{std::move(v)});
        layout_dirty_ = true;
    }
    void remove_view_of(const Output& o) {
        const auto before = views_.size();
        host_.set_views({});
        views_.erase(std::remove_if(views_.begin(), views_.end(),
                                    [&](const Placed& p) { return p.view->output() == &o; }),
                     views_.end());
        if (views_.size() != before) layout_dirty_ = true;
        host_.set_views(view_list());
    }
    bool has_view_of(const Output& o) const {
        return std::any_of(views_.begin(), views_.end(), [&](const Placed& p) { return p.view->output() == &o; });
    }
    std::vector<View*> view_list() const {
        std::vector<View*> out;
        for (const Placed& p : views_) out.push_back(p.view.get());
        return out;
    }

    // The largest whole scale of the outputs: a window's scale before it is
    // on one.
    double outputs_scale() const {
        double most = 1;
        for (const Output* o : display_.ready_outputs()) most = std::max<double>(most, o->scale);
        return most;
    }

    Display& display_;
    Seat& seat_;
    WaylandHost& host_;
    Module1& m_;
    std::int16_t forced_scale_;
    std::vector<Placed> views_;
    bool end_ = false;
    bool started_ = false;
    bool layout_dirty_ = true;

private:
    void drop_closed() {
        if (std::none_of(views_.begin(), views_.end(), [](const Placed& p) { return p.closed; })) return;
        host_.set_views({});
        views_.erase(std::remove_if(views_.begin(), views_.end(), [](const Placed& p) { return p.closed; }),
                     views_.end());
        host_.set_views(view_list());
        layout_dirty_ = true;
        view_closed();
    }

    // Lays the picture out across the views once every one is configured:
    // the picture's scale is the largest the views prefer (whole where
    // the compositor cannot show a buffer at a fractional scale), each view
    // shows the part of the picture its logical rectangle covers, and the
    // bears' scale follows from the picture's scale as from a display's
    // dpi.
    void lay_out() {
        if (views_.empty()) return;
        for (const Placed& p : views_)
            if (!p.view->configured()) return;
        layout_dirty_ = false;

        std::vector<double> scales;
        std::vector<Rect32> rects;
        const double fallback = outputs_scale();
        for (const Placed& p : views_) {
            scales.push_back(p.view->preferred_scale(fallback));
            rects.push_back(layout_rect(*p.view));
        }
        double scale = picture_scale(scales);
        if (!display_.viewporter()) scale = std::max(1.0, std::round(scale));
        const auto all = bounding_rect(rects);
        if (!all) return;
        for (std::size_t i = 0; i < views_.size(); ++i) views_[i].view->place(monitor_part(*all, rects[i], scale), scale);
        const Rect whole = monitor_part(*all, *all, scale);
        host_.set_views(view_list());
        host_.place_desktop(desktop_rect(*all), scale);

        const std::int16_t before = m_.area.display_scale;
        m_.area.display_scale = forced_scale_ > 0 ? forced_scale_ : display_scale_for_dpi(96.0 * scale);
        const std::int32_t w = std::clamp(whole.w, 1, kMaxDrawingSide);
        const std::int32_t h = std::clamp(whole.h, 1, kMaxDrawingSide);
        if (!started_) {
            hack_start(m_, host_, w, h);
            started_ = true;
        } else if (w != host_.width() || h != host_.height() || m_.area.display_scale != before) {
            hack_resize(m_, host_, w, h);
        } else {
            host_.views_moved();
        }
    }
};

// The full-screen saver.
class SaverRun final : public SceneRun {
public:
    using SceneRun::SceneRun;
    ~SaverRun() override {
        display_.output_changed = nullptr;
        display_.output_removed = nullptr;
    }

    int start() {
        load_options(m_.options, host_);
        take_desktop_if_wanted();
        const auto outputs = display_.ready_outputs();
        if (outputs.empty()) {
            host_.report("the compositor names no output to show the saver on");
            return 1;
        }
        if (!display_.layer_shell() && !display_.wm_base()) {
            host_.report("the compositor offers neither a layer shell nor xdg-shell windows");
            return 1;
        }
        for (Output* o : outputs) add_view(make_view(*o));
        display_.output_changed = [this](Output& o) {
            if (!has_view_of(o)) add_view(make_view(o));
            layout_dirty_ = true;
        };
        display_.output_removed = [this](Output& o) { remove_view_of(o); };
        seat_.input = [this](const InputEvent& e) {
            if (hack_wakes_on(m_, wake_input(e.kind))) end_ = true;
        };
        return loop();
    }

private:
    std::unique_ptr<View> make_view(Output& o) {
        if (display_.layer_shell()) return std::make_unique<LayerView>(display_, o);
        // No layer shell (GNOME, weston): a full-screen window on the output.
        return std::make_unique<WindowView>(display_, &o, true, o.logical.right - o.logical.left,
                                            o.logical.bottom - o.logical.top);
    }
    Rect32 layout_rect(const View& v) const override {
        const Rect32& o = v.output()->logical;
        return {o.left, o.top, o.left + v.logical_w(), o.top + v.logical_h()};
    }
    Rect32 desktop_rect(const Rect32& layout) const override { return layout; }
    // Keys must reach the saver wherever the compositor does not give them
    // to it unasked.
    void after_draw() override {
        for (const Placed& p : views_) p.view->ask_for_keyboard();
    }
    // A surface the compositor took away that no output's going explains
    // (the user asked for it to go, a full-screen window closed): with
    // none left, the saver has nothing to show and ends.
    void view_closed() override {
        if (views_.empty() || !display_.layer_shell()) end_ = true;
    }
};

// "WxH..." of an X geometry, where it names a size.
void geometry_size(const std::string& geometry, std::int32_t& w, std::int32_t& h) {
    std::string_view g = geometry;
    if (!g.empty() && g[0] == '=') g.remove_prefix(1);
    const auto x = g.find_first_of("xX");
    if (x == std::string_view::npos) return;
    std::int32_t a = 0, b = 0;
    const auto end_b = g.find_first_of("+-", x + 1);
    const std::string_view ws = g.substr(0, x);
    const std::string_view hs = g.substr(x + 1, end_b == std::string_view::npos ? g.size() : end_b - x - 1);
    if (std::from_chars(ws.data(), ws.data() + ws.size(), a).ec != std::errc{}) return;
    if (std::from_chars(hs.data(), hs.data() + hs.size(), b).ec != std::errc{}) return;
    if (a > 0 && b > 0) {
        w = a;
        h = b;
    }
}

// A window of its own.
class OwnWindowRun final : public SceneRun {
public:
    using SceneRun::SceneRun;

    int start(const std::string& geometry, bool fullscreen) {
        if (!display_.wm_base()) {
            host_.report("the compositor offers no xdg-shell windows");
            return 1;
        }
        std::int32_t w = kWindowWidth, h = kWindowHeight;
        geometry_size(geometry, w, h);
        load_options(m_.options, host_);
        take_desktop_if_wanted();
        add_view(std::make_unique<WindowView>(display_, nullptr, fullscreen, w, h));
        seat_.input = [this](const InputEvent& e) {
            switch (e.kind) {
                case InputEvent::Kind::key:
                    if (e.keysym == XKB_KEY_q || e.keysym == XKB_KEY_Q || e.keysym == XKB_KEY_Escape) end_ = true;
                    break;
                case InputEvent::Kind::click: end_ = true; break;
                default: break;
            }
        };
        return loop();
    }

private:
    Rect32 layout_rect(const View& v) const override { return {0, 0, v.logical_w(), v.logical_h()}; }
    // The desktop from the top-left corner of the outputs' layout, as the
    // window of its own on X reads it from the screen's corner.
    Rect32 desktop_rect(const Rect32&) const override {
        std::vector<Rect32> rects;
        for (const OutputPicture& p : host_.desktop()) rects.push_back({p.x, p.y, p.x + p.width, p.y + p.height});
        return bounding_rect(rects).value_or(Rect32{});
    }
    void view_closed() override { end_ = true; }
};

}  // namespace

int run_saver(Display& display, Seat& seat, WaylandHost& host, Module1& m, std::int16_t scale) {
    return SaverRun(display, seat, host, m, scale).start();
}

int run_own_window(Display& display, Seat& seat, WaylandHost& host, Module1& m, std::int16_t scale,
                   const std::string& geometry, bool fullscreen) {
    return OwnWindowRun(display, seat, host, m, scale).start(geometry, fullscreen);
}

}  // namespace pomu::wayland
