// The scene run without a wake check.
#include "saver/hack_mode.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "options/options.h"
#include "saver/saver.h"
#include "scene/bears.h"
#include "scene/scene.h"
#include "state/display_scale.h"

namespace pomu {
namespace {

std::int32_t side(std::int32_t v) { return std::clamp(v, std::int32_t{1}, kMaxDrawingSide); }

void size_buffers(Module1& m, Host& host, std::int32_t w, std::int32_t h) {
    set_drawing_area(m, w, h);
    host.framebuffer_resize(m.area.display_w, m.area.display_h);
    m.scene.scr_work.resize(m.area.display_w, m.area.display_h);
    m.scene.scr_bkg.resize(m.area.display_w, m.area.display_h);
}

// A 5 x 7 font of the characters the frame rate is written with; each row
// is five bits, the leftmost column the highest.
struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;
};
constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
};

const Glyph* glyph(char c) {
    for (const Glyph& g : kGlyphs)
        if (g.c == c) return &g;
    return nullptr;  // a blank
}

// Writes `text` in white on a black box at the bottom-left corner of
// `picture`, each font pixel `scale` pixels wide; returns the box (clipped to
// the picture).
Rect stamp_text(Surface& picture, std::string_view text, std::int32_t scale) {
    const std::int32_t pad = 2 * scale;
    const std::int32_t advance = 6 * scale;
    const Rect box{0, picture.height() - (7 * scale + 2 * pad),
                   static_cast<std::int32_t>(text.size()) * advance - scale + 2 * pad, 7 * scale + 2 * pad};
    const Rect clipped = intersect(box, bounds(picture));
    for (std::int32_t y = clipped.y; y < clipped.y + clipped.h; ++y)
        std::fill_n(picture.row(y) + clipped.x, clipped.w, kBlack);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = glyph(text[i]);
        if (!g) continue;
        for (std::int32_t gy = 0; gy < 7 * scale; ++gy)
            for (std::int32_t gx = 0; gx < 5 * scale; ++gx) {
                if (!(g->rows[gy / scale] & (0x10 >> (gx / scale)))) continue;
                const std::int32_t x = box.x + pad + static_cast<std::int32_t>(i) * advance + gx;
                const std::int32_t y = box.y + pad + gy;
                if (x >= 0 && y >= 0 && x < picture.width() && y < picture.height()) picture.at(x, y) = kWhite;
            }
    }
    return clipped;
}

// Counts the frame just presented and, once a second has gone by, takes the
// rate; then writes the rate over the picture and presents that part. The
// box lies over whatever the scene drew there, so it is written every frame.
void draw_frame_rate(Module1& m, Host& host) {
    FrameRate& f = m.frame_rate;
    const std::uint64_t now = host.clock_reading();
    if (f.counted_since == 0 || now < f.counted_since) {
        f.counted_since = now;
        f.frames = 0;
    } else {
        ++f.frames;
        const std::uint64_t elapsed = now - f.counted_since;
        if (f.clock_per_second > 0 && elapsed >= f.clock_per_second) {
            const double rate = static_cast<double>(f.frames) * static_cast<double>(f.clock_per_second) /
                                static_cast<double>(elapsed);
            f.tenths = static_cast<std::int32_t>(std::min(rate * 10.0 + 0.5, 99999.0));
            f.counted_since = now;
            f.frames = 0;
        }
    }
    if (f.tenths < 0) return;
    char text[24];
    std::snprintf(text, sizeof text, "FPS: %d.%d", f.tenths / 10, f.tenths % 10);
    Surface& work = m.scene.scr_work;
    const std::int32_t k = display_scale(m.area);
    const Rect box = stamp_text(work, text, k * (work.height() / k >= 480 ? 2 : 1));
    if (box.empty()) return;
    // Drawn between ticks: the next tick puts the background back there
    // before the box is written again.
    m.scene.changes.note(box);
    host.framebuffer_present(m.scene.work_frame, std::span<const Rect>(&box, 1));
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
    size_buffers(m, host, side(width), side(height));
    init_scene(m, host);
}

void hack_tick(Module1& m, Host& host) {
    spawn_bears(m, host);
    render_frame(m, host);
    if (m.frame_rate.shown) draw_frame_rate(m, host);
}

void hack_resize(Module1& m, Host& host, std::int32_t width, std::int32_t height) {
    const std::int32_t w = side(width);
    const std::int32_t h = side(height);
    if (w == m.area.display_w && h == m.area.display_h) return;
    size_buffers(m, host, w, h);
    if (hack_wants_desktop(m)) host.capture_desktop(m.scene.scr_bkg, 0, 0);
    m.scene.changes.invalidate_all();
}

void hack_desktop_arrived(Module1& m, Host& host) {
    if (!hack_wants_desktop(m)) return;
    host.capture_desktop(m.scene.scr_bkg, 0, 0);
    m.scene.changes.invalidate_all();
}

}  // namespace pomu
