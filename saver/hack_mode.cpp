// The scene run without a wake check.
#include "saver/hack_mode.h"

#include <algorithm>
#include <span>
#include <string>

#include "options/options.h"
#include "saver/frame_rate.h"
#include "saver/saver.h"
#include "scene/bears.h"
#include "scene/scene.h"
#include "state/display_scale.h"

namespace pomu {
namespace {

std::int32_t side(std::int32_t v) { return std::clamp(v, std::int32_t{1}, kMaxDrawingSide); }

// The drawing area and the framebuffer take the size. The background is
// made by the capture, where the mode asks for one: over black there is
// none.
void size_picture(Module1& m, Host& host, std::int32_t w, std::int32_t h) {
    set_drawing_area(m, w, h);
    host.framebuffer_resize(m.area.display_w, m.area.display_h);
}

// Counts the frame just presented and the time the tick took and, once a
// second has gone by, takes the rate and the load; then writes them over the
// picture and presents that part. The text lies over whatever the scene
// drew there, so it is written every frame.
void draw_frame_rate(Module1& m, Host& host) {
    FrameRate& f = m.frame_rate;
    const std::uint64_t now = host.clock_reading();
    if (f.counted_since == 0 || now < f.counted_since) {
        f.counted_since = now;
        f.frames = 0;
        f.busy = 0;
    } else {
        ++f.frames;
        if (now >= f.tick_began) f.busy += now - f.tick_began;
        const std::uint64_t elapsed = now - f.counted_since;
        if (f.clock_per_second > 0 && elapsed >= f.clock_per_second) {
            const double rate = static_cast<double>(f.frames) * static_cast<double>(f.clock_per_second) /
                                static_cast<double>(elapsed);
            f.tenths = static_cast<std::int32_t>(std::min(rate * 10.0 + 0.5, 99999.0));
            const double busy = std::min(1.0, static_cast<double>(f.busy) / static_cast<double>(elapsed));
            f.load_tenths = static_cast<std::int32_t>(busy * 1000.0 + 0.5);
            f.counted_since = now;
            f.frames = 0;
            f.busy = 0;
        }
    }
    if (f.tenths < 0) return;
    const std::string text = frame_rate_text(f.tenths, f.load_tenths);
    const Rect& picture = m.scene.picture;
    const std::int32_t k = display_scale(m.area);
    const Rect box = intersect(frame_rate_box(text, picture.h, k), picture);
    if (box.empty()) return;
    // The letters white on black in the overlay, which shows them over the
    // picture until the next tick; that tick presents the part again
    // before the text is written anew.
    Surface& letters = m.scene.overlay;
    letters.resize(box.w, box.h);
    draw_frame_rate_text(text, picture.h, k, box, letters.data(), letters.width());
    show_overlay(m, host, box.x, box.y);
}

}  // namespace

std::int32_t hack_interval_ms(const Module1& m) { return std::max<std::int32_t>(1, m.options.tick_interval); }

bool hack_wants_desktop(const Module1& m) { return m.options.kage_mode >= 1 && m.options.kage_mode <= 3; }

bool hack_wakes_on(const Module1& m, WakeInput input) {
    switch (input) {
        case WakeInput::key:
        case WakeInput::click: return true;
        case WakeInput::scroll:
        case WakeInput::motion: return m.options.mouse_mode != 1;
    }
    return true;
}

void hack_start(Module1& m, Host& host, std::int32_t width, std::int32_t height) {
    if (m.scene.pat0.width() == 0 || m.scene.pat13.width() == 0) load_sheets(m.scene);
    size_picture(m, host, side(width), side(height));
    init_scene(m, host);
}

void hack_tick(Module1& m, Host& host) {
    if (m.frame_rate.shown) m.frame_rate.tick_began = host.clock_reading();
    spawn_bears(m, host);
    render_frame(m, host);
    if (m.frame_rate.shown) draw_frame_rate(m, host);
}

void hack_resize(Module1& m, Host& host, std::int32_t width, std::int32_t height) {
    const std::int32_t w = side(width);
    const std::int32_t h = side(height);
    // The same pixels at a new display scale are a new drawing area too (an
    // output's scale changed while its mode stayed).
    const std::int32_t k = display_scale(m.area);
    if (w == m.area.display_w && h == m.area.display_h && w / k == m.area.scr_w && h / k == m.area.scr_h) return;
    Scene& s = m.scene;
    size_picture(m, host, w, h);
    if (hack_wants_desktop(m)) {
        // The background keeps what it held, shadows and all, even where the
        // picture no longer reaches, so that a picture that grows again
        // finds it there (the desktop under a window of the program's own
        // can no longer be read); where the picture grows beyond it, the
        // desktop is taken.
        const std::int32_t bw = std::max(s.scr_bkg.width(), m.area.display_w);
        const std::int32_t bh = std::max(s.scr_bkg.height(), m.area.display_h);
        if (bw != s.scr_bkg.width() || bh != s.scr_bkg.height()) {
            Surface before = std::move(s.scr_bkg);
            s.scr_bkg.resize(bw, bh);
            host.capture_desktop(s.scr_bkg, 0, 0);
            blit(s.scr_bkg, 0, 0, before.width(), before.height(), before, 0, 0, RasterOp::srccopy);
            release_black_background(s);
        }
    }
    s.changes.invalidate_all();
}

void hack_desktop_arrived(Module1& m, Host& host) {
    if (!hack_wants_desktop(m)) return;
    take_desktop(m, host, 0, 0);
    // The picture is its background with the bears over it: with the new
    // background it is another picture, which the host is given at once, so
    // that what it shows and what it composes again (an exposed part) agree.
    const Rect whole = m.scene.picture;
    if (!whole.empty()) host.framebuffer_present(m.scene.picture_frame, std::span<const Rect>(&whole, 1));
}

}  // namespace pomu
