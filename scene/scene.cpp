// The scene start and the per-tick frame update and the drawing of one bear
// with its shadow, each tick's cost kept to the rectangles the bears touch.
// Portable: the desktop, the clock and the screen come in through the
// platform seam.
#include "scene/scene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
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

// Stamps a tick can hold without allocating: one a slot, and room for what
// is drawn between two ticks.
constexpr std::size_t kStampRoom = 64;

// The picture's size and the part the bears may cover, from the drawing
// area: the display's pixels under it, and whole blocks of the scale.
void take_picture_size(Module1& m) {
    Scene& s = m.scene;
    const DrawingArea& a = m.area;
    s.picture = {0, 0, std::max(a.display_w, 0), std::max(a.display_h, 0)};
    s.scene_area = whole_blocks(a.display_w, a.display_h, display_scale(a));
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

StampSources sources_of(const Scene& s) { return {s.sprites, s.pat0, s.pat13, s.overlay}; }

// The shadows of the stamps from `first` on, into scr_bkg where the bears
// may land. Over black there is no buffer, and nothing to blacken.
void stamp_shadows(Scene& s, std::size_t first) {
    if (s.scr_bkg.width() == 0 || s.scr_bkg.height() == 0) return;
    const PixelWindow bkg = window_of(s.scr_bkg).clipped(s.scene_area);
    const StampSources sources = sources_of(s);
    for (std::size_t i = first; i < s.stamps.size(); ++i)
        if (s.stamps[i].shadow) put_shadow(bkg, s.stamps[i], sources);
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

// The sheets as the stamps read them: each frame's extent, and the runs
// enlarged to scale k.
void prepare_sheets(Scene& s, std::int32_t k) {
    find_frame_extents(s);
    s.sprites.build(s.pat0, s.pat13, kCell, k);
    if (s.stamps.capacity() < kStampRoom) s.stamps.reserve(kStampRoom);
}

// Adds a stamp to the picture: the tracker notes where it lands, and one
// drawn between two ticks stamps its shadow at once (a tick's own shadows
// follow its last stamp).
void add_stamp(Scene& s, const Stamp& q) {
    const Rect r = intersect(stamp_rect(q), q.kind == Stamp::Kind::overlay ? s.picture : s.scene_area);
    if (!r.empty()) s.changes.note(r);
    s.stamps.push_back(q);
    if (!s.in_tick) stamp_shadows(s, s.stamps.size() - 1);
}

// draw_bear and draw_bear_mirrored. A bear walking left is drawn mirrored
// about x: source column 0 lands on column x and the picture covers columns
// x - 84 to x. At display scale k every scene pixel is a k x k block of the
// picture, so the picture lands on the blocks of those columns.
void draw_one(Module1& m, Host& host, std::int16_t index, std::int16_t frame, std::int16_t width,
              std::int16_t height, bool mirrored) {
    if (index < 0 || index >= static_cast<std::int16_t>(m.bears.size())) return;
    Scene& s = m.scene;
    const BearState& b = m.bears[static_cast<std::size_t>(index)];
    const std::int32_t k = display_scale(m.area);
    const std::int32_t sx = saturate_int16(frame * width);  // a 16-bit product, as the cell's left column
    if (!s.in_tick) {
        // Drawn between ticks, where the area or the sheets may just have
        // changed.
        take_picture_size(m);
        if (s.sprites.scale() != k || s.changes.whole_pending()) prepare_sheets(s, k);
    }

    if (width != kCell || height != kCell) {
        // Stretched: the sprite pair (the mask with srcerase, then the
        // colour with srcinvert) and the shadow pair (the mask twice) as
        // block transfers of their own.
        Stamp q;
        q.kind = Stamp::Kind::stretched;
        q.x = display_column(b.x, mirrored, k);
        q.y = b.y * k;
        q.w = (mirrored ? -static_cast<std::int32_t>(width) : width) * k;
        q.h = height * k;
        q.sheet_x = sx;
        q.src_w = kCell;
        q.src_h = kCell;
        q.shadow = draws_shadow(m, host);
        add_stamp(s, q);
        return;
    }

    // Only the figure's part of the cell is stamped. Source column e.x
    // lands on b.x + e.x, or, mirrored, on b.x - e.x.
    const Rect e = frame >= 0 && frame < static_cast<std::int16_t>(s.frame_extent.size())
                       ? s.frame_extent[static_cast<std::size_t>(frame)]
                       : Rect{0, 0, kCell, kCell};
    Stamp q;
    q.x = display_column(mirrored ? b.x - e.x : b.x + e.x, mirrored, k);
    q.y = (b.y + e.y) * k;
    q.w = e.w * k;
    q.h = e.h * k;
    q.sheet_x = (sx + e.x) * k;
    q.sheet_y = e.y * k;
    q.mirrored = mirrored;
    q.shadow = draws_shadow(m, host);
    if (e.empty()) return;
    // A bear draws once a turn, and a tick's stamps fit the room reserved.
    static_assert(std::tuple_size_v<BearTable> <= kStampRoom);
    add_stamp(s, q);
}

// The same bear the plain way, the oracle of the tests: the whole cell, each
// pair as two separate block transfers, stretched k times at display scale k,
// into the reference's own picture and scr_bkg, where the bears may land.
void draw_plain(Module1& m, Host& host, std::int16_t index, std::int16_t frame, bool mirrored) {
    Scene& s = m.scene;
    const BearState& b = m.bears[static_cast<std::size_t>(index)];
    const std::int32_t k = display_scale(m.area);
    const std::int32_t sx = saturate_int16(frame * kCell);
    const std::int32_t x = display_column(b.x, mirrored, k), y = b.y * k;
    const std::int32_t dw = (mirrored ? -kCell : kCell) * k, dh = kCell * k;
    const PixelWindow work = window_of(s.reference_work).clipped(s.scene_area);
    stretch_blit(work, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcerase);
    stretch_blit(work, x, y, dw, dh, s.pat13, sx, 0, kCell, kCell, RasterOp::srcinvert);
    if (draws_shadow(m, host)) {
        const PixelWindow bkg = window_of(s.scr_bkg).clipped(s.scene_area);
        stretch_blit(bkg, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcerase);
        stretch_blit(bkg, x, y, dw, dh, s.pat0, sx, 0, kCell, kCell, RasterOp::srcinvert);
    }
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

void release_black_background(Scene& s) {
    if (s.scr_bkg.width() > 0 && s.scr_bkg.height() > 0 && !all_black(s.scr_bkg, bounds(s.scr_bkg))) return;
    s.scr_bkg.resize(0, 0);
}

void take_desktop(Module1& m, Host& host, std::int32_t src_x, std::int32_t src_y) {
    Scene& s = m.scene;
    s.scr_bkg.resize(m.area.display_w, m.area.display_h);
    host.capture_desktop(s.scr_bkg, src_x, src_y);
    release_black_background(s);
    s.changes.invalidate_all();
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
    if (kage >= 1 && kage <= 3) take_desktop(m, host, m.area.screen_left, m.area.screen_top);
    spawn_bears(m, host);
    s.changes.invalidate_all();
    render_frame(m, host);
}

void render_frame(Module1& m, Host& host) {
    Scene& s = m.scene;
    const std::int32_t k = display_scale(m.area);
    take_picture_size(m);
    const ChangeTracker::Tick tick = s.changes.begin_tick(s.picture, s.picture, false);
    if (tick.whole || s.sprites.scale() != k) prepare_sheets(s, k);

    // The bears' turns in slot order, with their random draws; draw_bear and
    // draw_bear_mirrored add the stamps of the new picture, whose shadows
    // then go into the background at once. Composed later over the
    // shadowed background, the picture is still the one over the background
    // as it was when the tick began (pixels/compose.h).
    s.stamps.clear();
    s.in_tick = true;
    advance_bears(m, host, [&](std::int16_t i, std::int16_t frame, bool mirrored) {
        if (mirrored)
            draw_bear_mirrored(m, host, i, frame, kCell, kCell);
        else
            draw_bear(m, host, i, frame, kCell, kCell);
    });
    s.in_tick = false;
    stamp_shadows(s, 0);

    host.framebuffer_present(s.picture_frame, s.changes.end_tick());
}

void render_frame_reference(Module1& m, Host& host) {
    Scene& s = m.scene;
    take_picture_size(m);
    s.reference_work.resize(s.picture.w, s.picture.h);
    copy_into(window_of(s.reference_work), s.scr_bkg);
    advance_bears(m, host, [&](std::int16_t i, std::int16_t frame, bool mirrored) {
        draw_plain(m, host, i, frame, mirrored);
    });
    s.stamps.clear();
    s.changes.invalidate_all();
    const Rect whole = bounds(s.reference_work);
    host.framebuffer_present(s.reference_frame,
                             whole.empty() ? std::span<const Rect>() : std::span<const Rect>(&whole, 1));
}

void show_overlay(Module1& m, Host& host, std::int32_t x, std::int32_t y) {
    Scene& s = m.scene;
    Stamp q;
    q.kind = Stamp::Kind::overlay;
    q.x = x;
    q.y = y;
    q.w = s.overlay.width();
    q.h = s.overlay.height();
    const Rect r = intersect(stamp_rect(q), s.picture);
    if (r.empty()) return;
    add_stamp(s, q);
    host.framebuffer_present(s.picture_frame, std::span<const Rect>(&r, 1));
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
