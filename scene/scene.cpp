// The scene start and the per-tick frame update and the drawing of one bear
// with its shadow, each tick's cost kept to the rectangles the bears touch.
// Portable: the desktop, the clock and the screen come in through the
// platform seam.
#include "scene/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "assets/pictures.h"
#include "state/display_scale.h"
#include "state/int16.h"
#include "state/module1.h"

namespace pomu {
namespace {

// Frame drawn for each walking step (index: step before it advances; 0 unused).
constexpr std::array<std::int16_t, 9> kWalkFrame{{0, 0, 3, 2, 3, 0, 4, 1, 4}};

struct FrameRun {
    std::int16_t first;
    std::int16_t last;
    std::int16_t frame;
};
// Frames of the fall, by the fall tick before it advances.
constexpr FrameRun kFallFrames[] = {{1, 1, 5},    {2, 13, 6},   {14, 14, 7},  {15, 15, 8},
                                    {16, 20, 0},  {21, 23, 10}, {24, 24, 0},  {25, 28, 9},
                                    {29, 32, 11}, {33, 36, 9},  {37, 40, 0}};
// Frames of the pause, by the pause tick before it advances.
constexpr FrameRun kPauseFrames[] = {{2, 6, 0}, {7, 10, 9}, {11, 14, 11}, {15, 18, 9}, {19, 22, 0}};

template <std::size_t N>
std::int16_t frame_of(const FrameRun (&runs)[N], std::int16_t tick) {
    for (const FrameRun& run : runs)
        if (run.first <= tick && tick <= run.last) return run.frame;
    return 0;  // outside the sequence (a state the scene never makes): standing
}

std::int16_t walk_frame(std::int16_t step) {
    return step >= 1 && step <= 8 ? kWalkFrame[static_cast<std::size_t>(step)] : std::int16_t{0};
}

// A cell's side, as the 16-bit size the draw calls take.
constexpr std::int16_t kCell = static_cast<std::int16_t>(assets::kFrameSize);

// The display pixels of the drawing area from (0, 0): scr_w x scr_h at the
// display scale k, and the fewer than k columns and rows the division of the
// display's size left over, so that they show the background too. With
// k = 1 exactly scr_w x scr_h.
Rect display_area(const DrawingArea& a) {
    const std::int32_t k = display_scale(a);
    return {0, 0, a.scr_w * k + (k - 1), a.scr_h * k + (k - 1)};
}

// The region that the whole-background copy of each tick covers: the
// drawing area, clipped to both buffers.
Rect copy_region(const Module1& m) {
    return intersect(intersect(display_area(m.area), bounds(m.scene.scr_bkg)), bounds(m.scene.scr_work));
}

// The display column on which a picture's source column 0 lands for a bear
// anchored at scene column x: the left of its block, or, mirrored, the right
// of it, so that the mirrored picture ends where the block of column x ends.
std::int32_t display_column(std::int32_t x, bool mirrored, std::int32_t k) {
    return mirrored ? x * k + (k - 1) : x * k;
}

// Whether a draw call stamps a shadow: one re-seed and one draw on every
// call, whatever the mode; mode 2 with odds 1 in 50, mode 3 always.
bool draws_shadow(Module1& m, Host& host) {
    m.rng.reseed(host.clock_reading());
    const double r = m.rng.draw();
    const std::int16_t kage = m.options.kage_mode;
    return (kage == 2 && std::floor(r * 50) == 0) || kage == 3;
}

// The rectangle of scr_work a stamp covers.
Rect stamp_rect(const Stamp& q) { return destination_rect(q.x, q.y, q.mirrored ? -q.w : q.w, q.h); }

// The display rows y0 .. y1 - 1 of a stamp: the sprite pair into scr_work,
// then the shadow pair into scr_bkg where it has one, each sheet pixel a
// k x k block. Within a tick at scale 1 the sheets' prepared runs are
// stamped (they were prepared when the tick began); a stamp from elsewhere,
// where the sheets may just have been replaced, reads the sheets themselves.
void put_down_rows(Scene& s, const Stamp& q, std::int32_t y0, std::int32_t y1, std::int32_t k, bool in_tick) {
    const std::int32_t a = std::max(q.y, y0), b = std::min(q.y + q.h, y1);
    if (a >= b || q.w <= 0) return;
    if (k > 1) {
        const std::int32_t sx_k = q.sheet_x * k, sy_k = q.sheet_y * k + (a - q.y);
        blit_sprite_scaled(s.scr_work, q.x, a, q.w, b - a, s.pat0, s.pat13, sx_k, sy_k, q.mirrored, k);
        // A shadow on black changes nothing.
        if (q.shadow && !(in_tick && s.bkg_black))
            blit_shadow_scaled(s.scr_bkg, q.x, a, q.w, b - a, s.pat0, sx_k, sy_k, q.mirrored, k);
        return;
    }
    const std::int32_t sy = q.sheet_y + (a - q.y);
    if (in_tick) {
        // A shadow on black changes nothing.
        if (q.shadow && !s.bkg_black)
            s.sprites.stamp_with_shadow(s.scr_work, s.scr_bkg, q.x, a, q.w, b - a, q.sheet_x, sy, q.mirrored);
        else
            s.sprites.stamp(s.scr_work, q.x, a, q.w, b - a, q.sheet_x, sy, q.mirrored);
        return;
    }
    if (q.shadow)
        blit_sprite_and_shadow(s.scr_work, s.scr_bkg, q.x, a, q.w, b - a, s.pat0, s.pat13, q.sheet_x, sy, q.mirrored);
    else
        blit_sprite(s.scr_work, q.x, a, q.w, b - a, s.pat0, s.pat13, q.sheet_x, sy, q.mirrored);
}

// draw_bear and draw_bear_mirrored. A bear walking left is drawn mirrored
// about x: source column 0 lands on column x and the picture covers columns
// x - 84 to x. At display scale k every scene pixel is a k x k block of the
// buffers, so the picture lands on the blocks of those columns.
void draw_one(Module1& m, Host& host, std::int16_t index, std::int16_t frame, std::int16_t width,
              std::int16_t height, bool mirrored) {
    if (index < 0 || index >= static_cast<std::int16_t>(m.bears.size())) return;
    Scene& s = m.scene;
    const BearState& b = m.bears[static_cast<std::size_t>(index)];
    const std::int32_t k = display_scale(m.area);
    const std::int32_t sx = saturate_int16(frame * width);  // a 16-bit product, as the cell's left column

    if (width != kCell || height != kCell) {
        // Stretched: the sprite pair (the mask with srcerase, then the
        // colour with srcinvert) and the shadow pair (the mask twice) as
        // block transfers of their own, put down at once.
        const std::int32_t x = display_column(b.x, mirrored, k), y = b.y * k;
        const std::int32_t dw = (mirrored ? -static_cast<std::int32_t>(width) : width) * k;
        const std::int32_t dh = height * k;
        stretch_blit(s.scr_work, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcerase);
        stretch_blit(s.scr_work, x, y, dw, dh, s.pat13, sx, 0, kCell, kCell, RasterOp::srcinvert);
        if (draws_shadow(m, host)) {
            stretch_blit(s.scr_bkg, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcerase);
            stretch_blit(s.scr_bkg, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcinvert);
        }
        s.changes.note(destination_rect(x, y, dw, dh));
        return;
    }

    // Within a tick only the figure's part of the cell is stamped (the
    // extents were found from the sheets when the tick began); a call from
    // elsewhere, where the sheets may just have been replaced, stamps the
    // whole cell. Source column e.x lands on b.x + e.x, or, mirrored, on
    // b.x - e.x.
    StampQueue& queue = s.queue;
    const Rect e = queue.open && frame >= 0 && frame < static_cast<std::int16_t>(s.frame_extent.size())
                       ? s.frame_extent[static_cast<std::size_t>(frame)]
                       : Rect{0, 0, kCell, kCell};
    Stamp q;
    q.x = display_column(mirrored ? b.x - e.x : b.x + e.x, mirrored, k);
    q.y = (b.y + e.y) * k;
    q.w = e.w * k;
    q.h = e.h * k;
    q.sheet_x = sx + e.x;
    q.sheet_y = e.y;
    q.mirrored = mirrored;
    q.shadow = draws_shadow(m, host);
    if (!e.empty()) s.changes.note(stamp_rect(q));
    if (!queue.open) {
        put_down_rows(s, q, q.y, q.y + q.h, k, false);
        return;
    }
    // A bear draws once a turn and the queue holds a stamp for every slot.
    static_assert(std::tuple_size_v<decltype(StampQueue::stamps)> == std::tuple_size_v<BearTable>);
    if (queue.count < queue.stamps.size()) queue.stamps[queue.count++] = q;
}

// The same bear the plain way, the oracle of the tests: the whole cell, each
// pair as two separate block transfers, stretched k times at display scale k.
void draw_plain(Module1& m, Host& host, std::int16_t index, std::int16_t frame, bool mirrored) {
    Scene& s = m.scene;
    const BearState& b = m.bears[static_cast<std::size_t>(index)];
    const std::int32_t k = display_scale(m.area);
    const std::int32_t sx = saturate_int16(frame * kCell);
    const std::int32_t x = display_column(b.x, mirrored, k), y = b.y * k;
    const std::int32_t dw = (mirrored ? -kCell : kCell) * k, dh = kCell * k;
    stretch_blit(s.scr_work, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcerase);
    stretch_blit(s.scr_work, x, y, dw, dh, s.pat13, sx, 0, kCell, kCell, RasterOp::srcinvert);
    if (draws_shadow(m, host)) {
        stretch_blit(s.scr_bkg, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcerase);
        stretch_blit(s.scr_bkg, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcinvert);
    }
}

// The smallest rectangle of each cell outside which both sheets are white.
void find_frame_extents(Scene& s) {
    for (std::size_t f = 0; f < s.frame_extent.size(); ++f) {
        const std::int32_t left = static_cast<std::int32_t>(f) * kCell;
        std::int32_t x0 = kCell, x1 = -1, y0 = kCell, y1 = -1;
        for (std::int32_t y = 0; y < kCell; ++y)
            for (std::int32_t x = 0; x < kCell; ++x) {
                const std::int32_t sx = left + x;
                const bool in_mask = sx < s.pat0.width() && y < s.pat0.height();
                const bool in_colour = sx < s.pat13.width() && y < s.pat13.height();
                // Past a sheet's edge nothing is read, so nothing is drawn.
                const bool figure = (in_mask && (s.pat0.at(sx, y) & kColourBits) != kWhite) ||
                                    (in_colour && (s.pat13.at(sx, y) & kColourBits) != kWhite);
                if (!figure) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        s.frame_extent[f] = x1 < 0 ? Rect{} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
}

// Rows handled together: every pass over a band (the restore, then each
// stamp in slot order) finds the band's rows still in the caches and their
// pages still in the TLB, instead of walking all the bears' rows once a pass.
constexpr std::int32_t kBandRows = 16;

// Restores `restore` (rectangles inside both buffers) from scr_bkg, or fills
// them black when it is all black, and puts down the queued stamps, band by
// band, emptying the queue. Within a band the order is the plain one: the
// restore first, then the stamps in slot order, each sprite before its
// shadow. Stamps only read and write their own
// pixels, so doing one band fully before the next gives exactly the plain
// result.
void put_down_queue(Scene& s, std::span<const Rect> restore, std::int32_t k) {
    const std::span<const Stamp> stamps(s.queue.stamps.data(), s.queue.count);
    std::int32_t top = 0, bottom = 0;
    bool any = false;
    auto extend = [&](std::int32_t y0, std::int32_t y1) {
        if (y1 <= y0) return;
        top = any ? std::min(top, y0) : y0;
        bottom = any ? std::max(bottom, y1) : y1;
        any = true;
    };
    for (const Rect& r : restore) extend(r.y, r.y + r.h);
    for (const Stamp& q : stamps) extend(q.y, q.y + q.h);
    top = std::max(top, 0);
    bottom = std::min(bottom, std::max(s.scr_work.height(), s.scr_bkg.height()));
    for (std::int32_t y0 = top; y0 < bottom; y0 += kBandRows) {
        const std::int32_t y1 = y0 + kBandRows;
        for (const Rect& r : restore) {
            const std::int32_t a = std::max(r.y, y0), b = std::min(r.y + r.h, y1);
            if (a >= b) continue;
            if (s.bkg_black)
                fill_rect(s.scr_work, Rect{r.x, a, r.w, b - a}, kBlack);
            else
                copy_rect(s.scr_work, s.scr_bkg, Rect{r.x, a, r.w, b - a});
        }
        for (const Stamp& q : stamps) put_down_rows(s, q, y0, y1, k, true);
    }
    s.queue.count = 0;
}

// Every bear in play takes its turn, in slot order: the triggers (inside the
// zone only, the fall first), then exactly one of walking, falling and
// pausing. `draw(index, frame, mirrored)` puts the bear into the buffers.
template <class Draw>
void advance_bears(Module1& m, Host& host, Draw&& draw) {
    const DrawingArea& a = m.area;
    const Options& o = m.options;
    const std::int16_t n = slots_in_use(o.bear_count);
    for (std::int16_t i = 0; i < n; ++i) {
        BearState& b = m.bears[static_cast<std::size_t>(i)];
        if (b.step <= 0) continue;  // idle: not moved, not drawn, nothing drawn at random

        if (a.zone_left < b.x && b.x < a.zone_right) {
            if (b.pause >= 1 && b.fall == 0 && b.speed < 12 && b.speed > a.fall_min_speed &&
                o.falls_enabled == 1 && b.step == 2) {
                m.rng.reseed(host.clock_reading());
                if (std::floor(m.rng.draw() * o.fall_rarity) == 1) b.fall = 1;
            }
            if (b.pause == 1 && b.step == 2 && b.fall == 0) {
                m.rng.reseed(host.clock_reading());
                if (std::floor(m.rng.draw() * 200) == 1) b.pause = 2;
            }
        }

        const bool right = b.dir == 1;
        if (b.fall == 0 && b.pause <= 1) {
            // Walking: move, draw, and only then test for the exit.
            const std::int16_t frame = walk_frame(b.step);
            b.step = saturate_int16(b.step + 1);
            if (b.step > 8) b.step = 1;
            if (right) {
                b.x = saturate_int16(b.x + b.speed);
                draw(i, frame, false);
                if (b.x >= a.scr_w) b.step = 0;
            } else {
                b.x = saturate_int16(b.x - b.speed);
                draw(i, frame, true);
                if (b.x <= -85) b.step = 0;
            }
        } else if (b.fall > 0) {
            // Falling: 40 ticks, pushed 40, 40 and 10 pixels forward first.
            const std::int16_t frame = frame_of(kFallFrames, b.fall);
            const std::int16_t shift = (b.fall == 1 || b.fall == 2) ? 40 : (b.fall == 3 ? 10 : 0);
            b.x = saturate_int16(right ? b.x + shift : b.x - shift);
            draw(i, frame, !right);
            b.fall = saturate_int16(b.fall + 1);
            if (b.fall >= 41) {
                b.fall = 0;
                b.step = 6;
                b.speed = 13;
            }
        } else {
            // Pausing: standing on the spot for 21 ticks.
            const std::int16_t frame = frame_of(kPauseFrames, b.pause);
            draw(i, frame, !right);
            b.pause = saturate_int16(b.pause + 1);
            if (b.pause >= 23) {
                b.pause = 0;
                b.step = 6;
                b.speed = 8;
            }
        }
    }
}

}  // namespace

void load_sheets(Scene& scene) {
    scene.pat0 = assets::decode(assets::mask_sheet());
    scene.pat13 = assets::decode(assets::colour_sheet());
}

void init_scene(Module1& m, Host& host) {
    Scene& s = m.scene;
    const std::int16_t n = slots_in_use(m.options.bear_count);
    for (std::int16_t i = 0; i < n; ++i) {
        BearState& b = m.bears[static_cast<std::size_t>(i)];
        b.x = 0;
        b.y = 0;
        b.step = 0;
    }
    const std::int16_t kage = m.options.kage_mode;
    // The desktop under the drawing area, which starts at the corner of the
    // rectangle holding every monitor.
    if (kage >= 1 && kage <= 3) host.capture_desktop(s.scr_bkg, m.area.screen_left, m.area.screen_top);
    spawn_bears(m, host);
    const Rect area = display_area(m.area);
    blit(s.scr_work, 0, 0, area.w, area.h, s.scr_bkg, 0, 0, RasterOp::srccopy);
    s.changes.invalidate_all();
    render_frame(m, host);
}

void render_frame(Module1& m, Host& host) {
    Scene& s = m.scene;
    const Rect copy = copy_region(m);
    const ChangeTracker::Tick tick = s.changes.begin_tick(copy, bounds(s.scr_work));
    if (tick.whole) {
        if (!copy.empty()) copy_rect(s.scr_work, s.scr_bkg, copy);
        find_frame_extents(s);
        s.sprites.build(s.pat0, s.pat13, kCell);
        s.bkg_black = all_black(s.scr_bkg, bounds(s.scr_bkg));
    }

    // The bears' turns in slot order, with their random draws; draw_bear and
    // draw_bear_mirrored queue the stamps, which follow in one banded pass
    // together with the restore of last tick's places.
    s.queue.count = 0;
    s.queue.open = true;
    advance_bears(m, host, [&](std::int16_t i, std::int16_t frame, bool mirrored) {
        if (mirrored)
            draw_bear_mirrored(m, host, i, frame, kCell, kCell);
        else
            draw_bear(m, host, i, frame, kCell, kCell);
    });
    s.queue.open = false;
    put_down_queue(s, tick.restore, display_scale(m.area));

    host.framebuffer_present(s.work_frame, s.changes.end_tick());
}

void render_frame_reference(Module1& m, Host& host) {
    Scene& s = m.scene;
    const Rect area = display_area(m.area);
    blit(s.scr_work, 0, 0, area.w, area.h, s.scr_bkg, 0, 0, RasterOp::srccopy);
    advance_bears(m, host, [&](std::int16_t i, std::int16_t frame, bool mirrored) {
        draw_plain(m, host, i, frame, mirrored);
    });
    s.changes.invalidate_all();
    const Rect whole = bounds(s.scr_work);
    host.framebuffer_present(s.work_frame, whole.empty() ? std::span<const Rect>() : std::span<const Rect>(&whole, 1));
}

void draw_bear(Module1& m, Host& host, std::int16_t index, std::int16_t frame, std::int16_t width,
               std::int16_t height) {
    draw_one(m, host, index, frame, width, height, false);
}

void draw_bear_mirrored(Module1& m, Host& host, std::int16_t index, std::int16_t frame,
                        std::int16_t width, std::int16_t height) {
    draw_one(m, host, index, frame, width, height, true);
}

}  // namespace pomu
