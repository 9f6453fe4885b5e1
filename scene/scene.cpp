// The scene start and the per-tick frame update, the drawing of one bear
// with its shadow, and the incremental bookkeeping that keeps each tick's
// cost to the rectangles the bears touch. Portable: the desktop, the clock
// and the screen come in through the platform seam.
#include "scene/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

#include "state/module1.h"
#include "assets/pictures.h"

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

// A sum stored as a 16-bit field.
std::int16_t i16(int v) { return static_cast<std::int16_t>(v); }

// Room reserved once, so that no tick allocates.
constexpr std::size_t kCoveredCapacity = 64;   // drawings between two restores
constexpr std::size_t kChangedCapacity = 512;  // rectangles handed to the presenter

void reserve_lists(Scene& s) {
    if (s.covered_last.capacity() < kCoveredCapacity) s.covered_last.reserve(kCoveredCapacity);
    if (s.covered_now.capacity() < kCoveredCapacity) s.covered_now.reserve(kCoveredCapacity);
    if (s.restore.capacity() < kChangedCapacity) s.restore.reserve(kChangedCapacity);
    if (s.changed.capacity() < kChangedCapacity) s.changed.reserve(kChangedCapacity);
}

// Notes a rectangle of scr_work drawn into (and of scr_bkg, where a shadow
// lands at the same place), so that the next tick restores it.
void note_covered(Scene& s, const Rect& r) {
    const Rect c = intersect(r, bounds(s.scr_work));
    if (c.empty()) return;
    if (s.covered_now.size() < s.covered_now.capacity())
        s.covered_now.push_back(c);
    else
        s.full_refresh = true;  // no room left: the next tick redoes the whole picture
}

// The region that the whole-background copy of each tick covers:
// scr_w x scr_h at (0, 0), clipped to both buffers.
Rect copy_region(const Module1& m) {
    return intersect(intersect(Rect{0, 0, m.area.scr_w, m.area.scr_h}, bounds(m.scene.scr_bkg)),
                     bounds(m.scene.scr_work));
}

enum class Transfers { fused, separate };

// Whether a draw call stamps a shadow: one re-seed and one draw on every
// call, whatever the mode; mode 2 with odds 1 in 50, mode 3 always.
bool draws_shadow(Module1& m, Platform& platform) {
    m.rng.reseed(platform.clock_reading());
    const double r = m.rng.draw();
    const std::int16_t kage = m.options.kage_mode;
    return (kage == 2 && std::floor(r * 50) == 0) || kage == 3;
}

// One bear's picture into scr_work and, by kage_mode, its shadow into
// scr_bkg. A bear walking left is drawn mirrored about x: source column 0
// lands on column x and the picture covers columns x - 84 to x.
void draw_one(Module1& m, Platform& platform, std::int16_t index, std::int16_t frame, std::int16_t width,
              std::int16_t height, bool mirrored, Transfers transfers) {
    if (index < 0 || index >= static_cast<std::int16_t>(m.bears.size())) return;
    Scene& s = m.scene;
    const BearState& b = m.bears[static_cast<std::size_t>(index)];
    const std::int32_t sx = i16(frame * width);  // a 16-bit product, as the cell's left column
    const std::int32_t dw = mirrored ? -static_cast<std::int32_t>(width) : width;
    const bool fused = transfers == Transfers::fused && width == kCellSize && height == kCellSize &&
                       s.pat0.width() == s.pat13.width() && s.pat0.height() == s.pat13.height();

    // The sprite pair: mask with srcerase, then colour with srcinvert.
    if (fused) {
        blit_sprite(s.scr_work, b.x, b.y, kCellSize, kCellSize, s.pat0, s.pat13, sx, 0, mirrored);
    } else {
        stretch_blit(s.scr_work, b.x, b.y, dw, height, s.pat0, sx, 0, kCellSize, kCellSize, RasterOp::srcerase);
        stretch_blit(s.scr_work, b.x, b.y, dw, height, s.pat13, sx, 0, kCellSize, kCellSize, RasterOp::srcinvert);
    }

    if (draws_shadow(m, platform)) {
        // The shadow pair: the mask twice, srcerase then srcinvert.
        if (fused) {
            blit_shadow(s.scr_bkg, b.x, b.y, kCellSize, kCellSize, s.pat0, sx, 0, mirrored);
        } else {
            stretch_blit(s.scr_bkg, b.x, b.y, dw, height, s.pat0, sx, 0, kCellSize, kCellSize, RasterOp::srcerase);
            stretch_blit(s.scr_bkg, b.x, b.y, dw, height, s.pat0, sx, 0, kCellSize, kCellSize,
                         RasterOp::srcinvert);
        }
    }
    if (transfers == Transfers::fused) note_covered(s, destination_rect(b.x, b.y, dw, height));
}

// The same call inside render_frame: the random draw and the bookkeeping
// happen now, in turn order; the pixels are put down afterwards by
// stamp_queued, which gives the same picture.
void queue_one(Module1& m, Platform& platform, std::int16_t index, std::int16_t frame, bool mirrored) {
    Scene& s = m.scene;
    const BearState& b = m.bears[static_cast<std::size_t>(index)];
    // Only the figure's part of the cell: source column e.x lands on b.x + e.x,
    // or, mirrored, on b.x - e.x.
    const Rect e = frame >= 0 && frame < static_cast<std::int16_t>(s.frame_extent.size())
                       ? s.frame_extent[static_cast<std::size_t>(frame)]
                       : Rect{0, 0, kCellSize, kCellSize};
    Scene::QueuedStamp q;
    q.x = mirrored ? b.x - e.x : b.x + e.x;
    q.y = b.y + e.y;
    q.w = e.w;
    q.h = e.h;
    q.sheet_x = i16(frame * kCellSize) + e.x;
    q.sheet_y = e.y;
    q.mirrored = mirrored;
    q.shadow = draws_shadow(m, platform);
    // A bear draws once a turn and the queue holds a stamp for every slot.
    static_assert(std::tuple_size_v<decltype(Scene::queued)> == std::tuple_size_v<BearTable>);
    s.queued[s.queued_count++] = q;
    if (!e.empty()) note_covered(s, destination_rect(q.x, q.y, mirrored ? -q.w : q.w, q.h));
}

// The smallest rectangle of each cell outside which both sheets are white.
void find_frame_extents(Scene& s) {
    for (std::size_t f = 0; f < s.frame_extent.size(); ++f) {
        const std::int32_t left = static_cast<std::int32_t>(f) * kCellSize;
        std::int32_t x0 = kCellSize, x1 = -1, y0 = kCellSize, y1 = -1;
        for (std::int32_t y = 0; y < kCellSize; ++y)
            for (std::int32_t x = 0; x < kCellSize; ++x) {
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

// Restores `restore` (rectangles inside both buffers) from scr_bkg and puts
// down the queued stamps, band by band. Within a band the order is the
// plain one: the restore first, then the stamps in slot order, each sprite
// before its shadow. Stamps only read and write their own pixels, so doing
// one band fully before the next gives exactly the plain result.
void stamp_queued(Scene& s, std::span<const Rect> restore) {
    std::int32_t top = 0, bottom = 0;
    bool any = false;
    auto extend = [&](std::int32_t y0, std::int32_t y1) {
        if (y1 <= y0) return;
        top = any ? std::min(top, y0) : y0;
        bottom = any ? std::max(bottom, y1) : y1;
        any = true;
    };
    for (const Rect& r : restore) extend(r.y, r.y + r.h);
    for (std::size_t i = 0; i < s.queued_count; ++i) extend(s.queued[i].y, s.queued[i].y + s.queued[i].h);
    top = std::max(top, 0);
    bottom = std::min(bottom, std::max(s.scr_work.height(), s.scr_bkg.height()));
    for (std::int32_t y0 = top; y0 < bottom; y0 += kBandRows) {
        const std::int32_t y1 = y0 + kBandRows;
        for (const Rect& r : restore) {
            const std::int32_t a = std::max(r.y, y0), b = std::min(r.y + r.h, y1);
            if (a < b) copy_rect(s.scr_work, s.scr_bkg, Rect{r.x, a, r.w, b - a});
        }
        for (std::size_t i = 0; i < s.queued_count; ++i) {
            const Scene::QueuedStamp& q = s.queued[i];
            const std::int32_t a = std::max(q.y, y0), b = std::min(q.y + q.h, y1);
            if (a >= b || q.w <= 0) continue;
            const std::int32_t sy = q.sheet_y + (a - q.y);
            if (q.shadow)
                blit_sprite_and_shadow(s.scr_work, s.scr_bkg, q.x, a, q.w, b - a, s.pat0, s.pat13, q.sheet_x, sy,
                                       q.mirrored);
            else
                blit_sprite(s.scr_work, q.x, a, q.w, b - a, s.pat0, s.pat13, q.sheet_x, sy, q.mirrored);
        }
    }
    s.queued_count = 0;
}

// Every bear in play takes its turn, in slot order: the triggers (inside the
// zone only, the fall first), then exactly one of walking, falling and
// pausing. `draw(index, frame, mirrored)` puts the bear into the buffers.
template <class Draw>
void advance_bears(Module1& m, Platform& platform, Draw&& draw) {
    const DrawingArea& a = m.area;
    const Options& o = m.options;
    const std::int16_t n = slots_in_use(o.bear_count);
    for (std::int16_t i = 0; i < n; ++i) {
        BearState& b = m.bears[static_cast<std::size_t>(i)];
        if (b.step <= 0) continue;  // idle: not moved, not drawn, nothing drawn at random

        if (a.zone_left < b.x && b.x < a.zone_right) {
            if (b.pause >= 1 && b.fall == 0 && b.speed < 12 && b.speed > a.fall_min_speed &&
                o.falls_enabled == 1 && b.step == 2) {
                m.rng.reseed(platform.clock_reading());
                if (std::floor(m.rng.draw() * o.fall_rarity) == 1) b.fall = 1;
            }
            if (b.pause == 1 && b.step == 2 && b.fall == 0) {
                m.rng.reseed(platform.clock_reading());
                if (std::floor(m.rng.draw() * 200) == 1) b.pause = 2;
            }
        }

        const bool right = b.dir == 1;
        if (b.fall == 0 && b.pause <= 1) {
            // Walking: move, draw, and only then test for the exit.
            const std::int16_t frame = walk_frame(b.step);
            b.step = i16(b.step + 1);
            if (b.step > 8) b.step = 1;
            if (right) {
                b.x = i16(b.x + b.speed);
                draw(i, frame, false);
                if (b.x >= a.scr_w) b.step = 0;
            } else {
                b.x = i16(b.x - b.speed);
                draw(i, frame, true);
                if (b.x <= -85) b.step = 0;
            }
        } else if (b.fall > 0) {
            // Falling: 40 ticks, pushed 40, 40 and 10 pixels forward first.
            const std::int16_t frame = frame_of(kFallFrames, b.fall);
            const std::int16_t shift = (b.fall == 1 || b.fall == 2) ? 40 : (b.fall == 3 ? 10 : 0);
            b.x = i16(right ? b.x + shift : b.x - shift);
            draw(i, frame, !right);
            b.fall = i16(b.fall + 1);
            if (b.fall >= 41) {
                b.fall = 0;
                b.step = 6;
                b.speed = 13;
            }
        } else {
            // Pausing: standing on the spot for 21 ticks.
            const std::int16_t frame = frame_of(kPauseFrames, b.pause);
            draw(i, frame, !right);
            b.pause = i16(b.pause + 1);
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

void init_scene(Module1& m, Platform& platform) {
    Scene& s = m.scene;
    const std::int16_t n = slots_in_use(m.options.bear_count);
    for (std::int16_t i = 0; i < n; ++i) {
        BearState& b = m.bears[static_cast<std::size_t>(i)];
        b.x = 0;
        b.y = 0;
        b.step = 0;
    }
    const std::int16_t kage = m.options.kage_mode;
    if (kage >= 1 && kage <= 3) platform.capture_desktop(s.scr_bkg, 0, 0);
    spawn_bears(m, platform);
    blit(s.scr_work, 0, 0, m.area.scr_w, m.area.scr_h, s.scr_bkg, 0, 0, RasterOp::srccopy);
    reserve_lists(s);
    s.covered_last.clear();
    s.covered_now.clear();
    s.full_refresh = true;
    render_frame(m, platform);
}

void render_frame(Module1& m, Platform& platform) {
    Scene& s = m.scene;
    reserve_lists(s);
    const Rect copy = copy_region(m);
    const Rect picture = bounds(s.scr_work);
    const bool full = s.full_refresh || copy != s.copied_last || picture != s.presented_last;

    // Bring scr_work back to the background. Outside what was drawn since
    // the last restore the two are already equal (shadows land only where a
    // bear was drawn), so only those rectangles need copying.
    s.covered_last.swap(s.covered_now);
    s.covered_now.clear();
    s.restore.clear();
    if (full) {
        if (!copy.empty()) copy_rect(s.scr_work, s.scr_bkg, copy);
    } else {
        cover_disjoint(s.covered_last, {}, copy, s.restore);
    }
    s.full_refresh = false;
    if (full) find_frame_extents(s);

    // The bears' turns in slot order, with their random draws; the pixels
    // follow in one banded pass. Sheets of two different sizes (never the
    // real ones) are drawn one stamp at a time.
    s.queued_count = 0;
    if (s.pat0.width() == s.pat13.width() && s.pat0.height() == s.pat13.height()) {
        advance_bears(m, platform, [&](std::int16_t i, std::int16_t frame, bool mirrored) {
            queue_one(m, platform, i, frame, mirrored);
        });
        stamp_queued(s, s.restore);
    } else {
        for (const Rect& r : s.restore) copy_rect(s.scr_work, s.scr_bkg, r);
        advance_bears(m, platform, [&](std::int16_t i, std::int16_t frame, bool mirrored) {
            draw_one(m, platform, i, frame, kCellSize, kCellSize, mirrored, Transfers::fused);
        });
    }

    // What changed on screen: where bears were last tick and where they are now.
    if (full || s.full_refresh) {
        s.changed.clear();
        if (!picture.empty()) s.changed.push_back(picture);
    } else {
        cover_disjoint(s.covered_last, s.covered_now, picture, s.changed);
    }
    s.copied_last = copy;
    s.presented_last = picture;
    platform.form1_present(s.scr_work, s.changed);
}

void render_frame_reference(Module1& m, Platform& platform) {
    Scene& s = m.scene;
    blit(s.scr_work, 0, 0, m.area.scr_w, m.area.scr_h, s.scr_bkg, 0, 0, RasterOp::srccopy);
    advance_bears(m, platform, [&](std::int16_t i, std::int16_t frame, bool mirrored) {
        draw_one(m, platform, i, frame, kCellSize, kCellSize, mirrored, Transfers::separate);
    });
    s.changed.clear();
    if (!bounds(s.scr_work).empty()) s.changed.push_back(bounds(s.scr_work));
    s.covered_last.clear();
    s.covered_now.clear();
    s.full_refresh = true;
    platform.form1_present(s.scr_work, s.changed);
}

void draw_bear(Module1& m, Platform& platform, std::int16_t index, std::int16_t frame, std::int16_t width,
               std::int16_t height) {
    draw_one(m, platform, index, frame, width, height, false, Transfers::fused);
}

void draw_bear_mirrored(Module1& m, Platform& platform, std::int16_t index, std::int16_t frame,
                        std::int16_t width, std::int16_t height) {
    draw_one(m, platform, index, frame, width, height, true, Transfers::fused);
}

void cover_disjoint(std::span<const Rect> a, std::span<const Rect> b, const Rect& clip, std::vector<Rect>& out) {
    out.clear();
    constexpr std::size_t kMaxIn = 128;
    std::array<Rect, kMaxIn> in;
    std::size_t n = 0;
    bool too_many = false;
    std::int32_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;  // bounding box of everything
    auto add = [&](const Rect& r) {
        const Rect c = intersect(r, clip);
        if (c.empty()) return;
        if (n == 0 && !too_many) {
            bx0 = c.x, by0 = c.y, bx1 = c.x + c.w, by1 = c.y + c.h;
        } else {
            bx0 = std::min(bx0, c.x), by0 = std::min(by0, c.y);
            bx1 = std::max(bx1, c.x + c.w), by1 = std::max(by1, c.y + c.h);
        }
        if (n < kMaxIn)
            in[n++] = c;
        else
            too_many = true;
    };
    for (const Rect& r : a) add(r);
    for (const Rect& r : b) add(r);
    if (n == 0) return;
    const Rect box{bx0, by0, bx1 - bx0, by1 - by0};
    if (too_many || out.capacity() < 2) {
        out.push_back(box);
        return;
    }

    // Row edges: between two neighbouring edges every rectangle either covers
    // the whole band or none of it.
    std::array<std::int32_t, 2 * kMaxIn> ys;
    std::size_t ny = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ys[ny++] = in[i].y;
        ys[ny++] = in[i].y + in[i].h;
    }
    std::sort(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ny));
    ny = static_cast<std::size_t>(std::unique(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ny)) -
                                  ys.begin());

    struct Interval {
        std::int32_t x0, x1;
    };
    std::array<Interval, kMaxIn> cur, prev;
    std::size_t ncur = 0, nprev = 0;
    std::size_t prev_first = 0;  // the previous band's rectangles in out, when it was not empty
    for (std::size_t k = 0; k + 1 < ny; ++k) {
        const std::int32_t y0 = ys[k], y1 = ys[k + 1];
        ncur = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (in[i].y <= y0 && in[i].y + in[i].h >= y1) {
                // Insert in order of the left edge.
                Interval iv{in[i].x, in[i].x + in[i].w};
                std::size_t j = ncur++;
                while (j > 0 && cur[j - 1].x0 > iv.x0) {
                    cur[j] = cur[j - 1];
                    --j;
                }
                cur[j] = iv;
            }
        }
        // Merge overlapping and touching intervals.
        std::size_t merged = 0;
        for (std::size_t j = 0; j < ncur; ++j) {
            if (merged > 0 && cur[j].x0 <= cur[merged - 1].x1)
                cur[merged - 1].x1 = std::max(cur[merged - 1].x1, cur[j].x1);
            else
                cur[merged++] = cur[j];
        }
        ncur = merged;

        const bool same = ncur == nprev && ncur > 0 &&
                          std::equal(cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(ncur), prev.begin(),
                                     [](const Interval& p, const Interval& q) { return p.x0 == q.x0 && p.x1 == q.x1; });
        if (same) {
            for (std::size_t j = prev_first; j < out.size(); ++j) out[j].h += y1 - y0;
        } else {
            if (out.size() + ncur > out.capacity()) {
                out.clear();
                out.push_back(box);
                return;
            }
            prev_first = out.size();
            for (std::size_t j = 0; j < ncur; ++j) out.push_back({cur[j].x0, y0, cur[j].x1 - cur[j].x0, y1 - y0});
        }
        std::copy(cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(ncur), prev.begin());
        nprev = ncur;
    }
}

}  // namespace pomu
