// The incremental compositor against the whole-buffer reference: after every
// tick the picture, the background and the bears are the same, and the
// rectangles handed to the presenter are enough to bring the screen up to
// date. Also the rectangle cover it relies on.
#include <gtest/gtest.h>

#include <random>

#include "scene_test_support.h"

namespace pomu {
namespace {

using testing::FakePlatform;

// The reference side needs no record of what it presented.
struct QuietPlatform : FakePlatform {
    void framebuffer_present(const FrameSource&, std::span<const Rect>) override {}
};

struct Pair {
    Module1 inc;
    Module1 ref;
    FakePlatform inc_p;
    QuietPlatform ref_p;
};

// Debug builds with the address sanitizer run a quarter of the ticks.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kTickDivisor = 4;
#else
constexpr int kTickDivisor = 1;
#endif

void set_up(Module1& m, FakePlatform& p, std::int16_t w, std::int16_t h, const Options& o, std::uint64_t seed,
            std::int16_t display_scale = 1) {
    m.area.display_scale = display_scale;
    testing::set_area(m, w, h);
    testing::blob_sheets(m.scene);
    m.options = o;
    m.rng = Rng(seed);
    p.clock_advances = true;
    p.desktop = testing::patterned(w + 200, h + 50, static_cast<std::uint32_t>(seed));
    init_scene(m, p);
}

// Every rectangle inside the picture, no two overlapping.
std::string check_rects(std::span<const Rect> rects, const Surface& picture) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (r.empty() || intersect(r, bounds(picture)) != r) return "rectangle " + std::to_string(i) + " outside";
        for (std::size_t j = i + 1; j < rects.size(); ++j)
            if (!intersect(r, rects[j]).empty())
                return "rectangles " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
    }
    return "";
}

// Runs both paths side by side; stops at the first difference.
void run_side_by_side(Pair& s, int ticks, const char* name) {
    for (int t = 0; t < ticks; ++t) {
        spawn_bears(s.inc, s.inc_p);
        render_frame(s.inc, s.inc_p);
        spawn_bears(s.ref, s.ref_p);
        render_frame_reference(s.ref, s.ref_p);
        const Surface picture = testing::picture_of(s.inc);
        const Surface& want = s.ref.scene.reference_work;
        const std::string work = testing::first_difference(picture, want);
        if (!work.empty()) {
            ADD_FAILURE() << "tick " << t << ": the picture differs at " << work << "; pictures in "
                          << testing::dump_ppm(picture, std::string("scene_inc_") + name) << " and "
                          << testing::dump_ppm(want, std::string("scene_ref_") + name);
            return;
        }
        ASSERT_EQ(testing::first_difference(testing::background_of(s.inc, want.width(), want.height()),
                                            testing::background_of(s.ref, want.width(), want.height())),
                  "")
            << "tick " << t;
        ASSERT_EQ(s.inc.bears, s.ref.bears) << "tick " << t;
        ASSERT_EQ(testing::first_difference(s.inc_p.presented, picture), "")
            << "tick " << t << ": the presented rectangles miss a change";
        ASSERT_EQ(check_rects(s.inc.scene.changes.changed(), picture), "") << "tick " << t;
    }
}

struct RunCase {
    const char* name;
    std::int16_t w, h;
    Options options;
    int ticks;
    std::int16_t display_scale = 1;  // w and h are display pixels
};

TEST(SceneIncremental, EqualsTheReferenceAfterEveryTick) {
    // An option not named is 0.
    const RunCase cases[] = {
        {.name = "mode_0_fifteen_overlapping_bears", .w = 400, .h = 300,
         .options = {.bear_count = 15, .tick_interval = 20, .kage_mode = 0, .fall_rarity = 50}, .ticks = 1000},
        {.name = "mode_1_desktop", .w = 400, .h = 300,
         .options = {.bear_count = 15, .tick_interval = 20, .kage_mode = 1, .fall_rarity = 50}, .ticks = 1000},
        {.name = "mode_2_random_shadows", .w = 400, .h = 300,
         .options = {.bear_count = 15, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 2, .fall_rarity = 2},
         .ticks = 1000},
        {.name = "mode_3_shadows_under_later_bears", .w = 400, .h = 300,
         .options = {.bear_count = 15, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 3, .fall_rarity = 2},
         .ticks = 1000},
        {.name = "mode_3_falls_and_pauses_often", .w = 300, .h = 400,
         .options = {.bear_count = 6, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 3, .fall_rarity = 2},
         .ticks = 2000},
        {.name = "one_bear_smaller_than_its_picture", .w = 60, .h = 50,
         .options = {.bear_count = 1, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 3, .fall_rarity = 2},
         .ticks = 600},
        {.name = "tall_narrow_screen", .w = 100, .h = 700,
         .options = {.bear_count = 15, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 2, .fall_rarity = 3},
         .ticks = 800},
        {.name = "mode_outside_0_to_3", .w = 320, .h = 240,
         .options = {.bear_count = 10, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 9, .fall_rarity = 2},
         .ticks = 500},
        // Each scene pixel a block of the display's: the same picture from
        // the banded stamps as from the plain stretched transfers.
        {.name = "mode_3_at_scale_2", .w = 640, .h = 480,
         .options = {.bear_count = 15, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 3, .fall_rarity = 2},
         .ticks = 300, .display_scale = 2},
        {.name = "mode_2_at_scale_3_two_pixels_left_over", .w = 602, .h = 452,
         .options = {.bear_count = 9, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 2, .fall_rarity = 2},
         .ticks = 300, .display_scale = 3},
        // Over black, with no background buffer at all, changed rectangles
        // starting on any row of a block.
        {.name = "mode_0_at_scale_2", .w = 640, .h = 480,
         .options = {.bear_count = 15, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 0, .fall_rarity = 2},
         .ticks = 300, .display_scale = 2},
        {.name = "mode_0_at_scale_3_one_pixel_left_over", .w = 601, .h = 451,
         .options = {.bear_count = 15, .tick_interval = 20, .falls_enabled = 1, .kage_mode = 0, .fall_rarity = 2},
         .ticks = 300, .display_scale = 3},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pair s;
        set_up(s.inc, s.inc_p, c.w, c.h, c.options, 42, c.display_scale);
        set_up(s.ref, s.ref_p, c.w, c.h, c.options, 42, c.display_scale);
        run_side_by_side(s, c.ticks / kTickDivisor, c.name);
    }
}

// The built-in sheets, whatever their art, in the busiest mode.
TEST(SceneIncremental, BuiltInSheetsEqualTheReference) {
    Pair s;
    const Options o{15, 0, 20, 1, 3, 2};
    set_up(s.inc, s.inc_p, 500, 400, o, 8);
    set_up(s.ref, s.ref_p, 500, 400, o, 8);
    for (Module1* m : {&s.inc, &s.ref}) {
        load_sheets(m->scene);
        m->scene.changes.invalidate_all();
    }
    ASSERT_EQ(s.inc.scene.pat0.width(), 1020);
    ASSERT_EQ(s.inc.scene.pat13.height(), 85);
    run_side_by_side(s, 800 / kTickDivisor, "built_in_sheets");
}

// The incremental path draws only the part of a cell that holds a figure.
// A stray pixel in one sheet alone (the colour sheet not white where the mask
// is, or the mask black where the colour sheet is white) still changes the
// picture there, so it must count as part of the figure.
TEST(SceneIncremental, StrayPixelsAtTheCellEdgesCountAsFigure) {
    Pair s;
    const Options o{15, 0, 20, 1, 3, 2};
    set_up(s.inc, s.inc_p, 420, 300, o, 5);
    set_up(s.ref, s.ref_p, 420, 300, o, 5);
    for (Module1* m : {&s.inc, &s.ref}) {
        testing::strip_sheets(m->scene, 30, 50);
        for (int f = 0; f < 12; ++f) {
            m->scene.pat13.at(f * 85 + 0, 0) = testing::kTan;    // colour only, top-left corner
            m->scene.pat0.at(f * 85 + 84, 84) = kBlack;          // mask only, bottom-right corner
        }
        m->scene.changes.invalidate_all();
    }
    run_side_by_side(s, 400 / kTickDivisor, "stray_pixels");
}

TEST(SceneIncremental, OnlyTheFirstPictureIsPresentedWhole) {
    Pair s;
    set_up(s.inc, s.inc_p, 640, 480, {15, 0, 20, 0, 3, 50}, 3);
    ASSERT_EQ(s.inc_p.presented_rects, (std::vector<Rect>{{0, 0, 640, 480}}));
    std::int64_t area = 0;
    for (int t = 0; t < 50; ++t) {
        spawn_bears(s.inc, s.inc_p);
        render_frame(s.inc, s.inc_p);
        for (const Rect& r : s.inc.scene.changes.changed()) area += static_cast<std::int64_t>(r.w) * r.h;
    }
    // 15 bears, each at most its last and its new 85 x 85 place.
    EXPECT_LE(area, 50 * 15 * 2 * 85 * 85);
}

TEST(SceneIncremental, NewBufferSizeBringsAWholePicture) {
    Pair s;
    set_up(s.inc, s.inc_p, 320, 240, {8, 0, 20, 0, 1, 50}, 5);
    render_frame(s.inc, s.inc_p);
    testing::set_area(s.inc, 500, 260);
    render_frame(s.inc, s.inc_p);
    const std::span<const Rect> changed = s.inc.scene.changes.changed();
    EXPECT_EQ(std::vector<Rect>(changed.begin(), changed.end()), (std::vector<Rect>{{0, 0, 500, 260}}));
}

// Drawings outside the tick (more of them than the bookkeeping holds, too)
// are restored on the next tick like the bears' own.
TEST(SceneIncremental, DrawingsBetweenTicksAreRestored) {
    for (int extra : {1, 5, 200}) {
        SCOPED_TRACE(extra);
        Pair s;
        set_up(s.inc, s.inc_p, 400, 300, {4, 0, 20, 0, 3, 50}, 11);
        set_up(s.ref, s.ref_p, 400, 300, {4, 0, 20, 0, 3, 50}, 11);
        run_side_by_side(s, 30, "between_ticks");
        for (int k = 0; k < extra; ++k)
            for (Module1* m : {&s.inc, &s.ref}) {
                FakePlatform& p = m == &s.inc ? s.inc_p : static_cast<FakePlatform&>(s.ref_p);
                m->bears[0].x = static_cast<std::int16_t>(10 + (k * 37) % 300);
                m->bears[0].y = static_cast<std::int16_t>((k * 53) % 250);
                draw_bear_mirrored(*m, p, 0, static_cast<std::int16_t>(k % 12), 85, 85);
            }
        run_side_by_side(s, 30, "between_ticks");
    }
}

TEST(SceneIncremental, CoverDisjointCoversExactlyTheUnion) {
    std::mt19937 gen(1);
    const Rect clip{0, 0, 120, 90};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<Rect> a, b;
        const int na = static_cast<int>(gen() % 20), nb = static_cast<int>(gen() % 20);
        auto random_rect = [&] {
            return Rect{static_cast<std::int32_t>(gen() % 160) - 20, static_cast<std::int32_t>(gen() % 120) - 15,
                        static_cast<std::int32_t>(gen() % 60), static_cast<std::int32_t>(gen() % 60)};
        };
        for (int i = 0; i < na; ++i) a.push_back(random_rect());
        for (int i = 0; i < nb; ++i) b.push_back(random_rect());
        for (const std::int32_t slack : {0, 64}) {
        SCOPED_TRACE(::testing::Message() << "slack " << slack);
        std::vector<Rect> out;
        out.reserve(512);
        cover_disjoint(a, b, clip, out, slack);
        Surface want(120, 90), got(120, 90);
        for (const auto* list : {&a, &b})
            for (const Rect& r : *list) {
                const Rect c = intersect(r, clip);
                for (std::int32_t y = c.y; y < c.y + c.h; ++y)
                    for (std::int32_t x = c.x; x < c.x + c.w; ++x) want.at(x, y) = 1;
            }
        std::int64_t extra = 0;
        for (const Rect& r : out) {
            ASSERT_EQ(intersect(r, clip), r);
            for (std::int32_t y = r.y; y < r.y + r.h; ++y)
                for (std::int32_t x = r.x; x < r.x + r.w; ++x) {
                    ASSERT_EQ(got.at(x, y), 0u) << "overlap at " << x << "," << y;
                    got.at(x, y) = 1;
                    if (want.at(x, y) == 0) ++extra;
                    else want.at(x, y) = 2;  // covered
                }
        }
        // Every pixel of the union covered, and beyond it no more than the
        // slack for each rectangle a group could have been cut into.
        for (std::int32_t y = 0; y < 90; ++y)
            for (std::int32_t x = 0; x < 120; ++x) ASSERT_NE(want.at(x, y), 1u) << "uncovered at " << x << "," << y;
        EXPECT_LE(extra, static_cast<std::int64_t>(slack) * 2 * (na + nb));
        if (slack == 0) {
            EXPECT_EQ(extra, 0);
        }
        }
    }
    // No room for the bands: one bounding rectangle.
    std::vector<Rect> tight;
    tight.reserve(1);
    const Rect two[] = {{0, 0, 10, 10}, {20, 20, 5, 5}};
    cover_disjoint(two, {}, clip, tight);
    EXPECT_EQ(tight, (std::vector<Rect>{{0, 0, 25, 25}}));
}

// Each rectangle costs the display server a request of its own, so a
// rectangle that overlaps no other stays whole, however the rows of the
// others' edges cut across it; only overlapping ones are cut into bands.
TEST(SceneIncremental, CoverDisjointKeepsWholeWhatOverlapsNothing) {
    struct Case {
        const char* name;
        std::vector<Rect> a, b, want;
    };
    const Case cases[] = {
        {"two lanes side by side", {{0, 0, 10, 20}}, {{30, 10, 10, 20}}, {{0, 0, 10, 20}, {30, 10, 10, 20}}},
        {"three, the middle one taller", {{0, 5, 10, 10}, {20, 0, 10, 30}}, {{40, 10, 10, 10}},
         {{20, 0, 10, 30}, {0, 5, 10, 10}, {40, 10, 10, 10}}},
        {"an overlapping pair beside a lone one", {{0, 0, 10, 10}, {60, 4, 10, 10}}, {{5, 5, 10, 10}},
         {{0, 0, 10, 5}, {60, 4, 10, 10}, {0, 5, 15, 5}, {5, 10, 10, 5}}},
    };
    const Rect clip{0, 0, 120, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> out;
        out.reserve(512);
        cover_disjoint(c.a, c.b, clip, out);
        EXPECT_EQ(out, c.want);
    }
}

// With slack, a group of overlapping rectangles is given as its bounding
// box where that adds few pixels for the puts it spares, and never where
// the box would overlap another rectangle given or a group still to come.
TEST(SceneIncremental, CoverDisjointGivesAGroupItsBoxWhereThatSparesPuts) {
    struct Case {
        const char* name;
        std::int32_t slack;
        std::vector<Rect> a, b, want;
    };
    const Case cases[] = {
        {"a bear's last and new place, exact", 0, {{0, 0, 20, 20}}, {{4, 2, 20, 20}},
         {{0, 0, 20, 2}, {0, 2, 24, 18}, {4, 20, 20, 2}}},
        {"the same with slack: one box", 256, {{0, 0, 20, 20}}, {{4, 2, 20, 20}}, {{0, 0, 24, 22}}},
        {"a box adding more than the slack", 7, {{0, 0, 20, 20}}, {{4, 2, 20, 20}},
         {{0, 0, 20, 2}, {0, 2, 24, 18}, {4, 20, 20, 2}}},
        {"an L whose box would cover a lone one", 1000, {{0, 0, 40, 10}, {0, 0, 10, 40}}, {{20, 20, 10, 10}},
         {{0, 0, 40, 10}, {0, 10, 10, 30}, {20, 20, 10, 10}}},
        {"an L whose box would meet a later group", 1000, {{0, 0, 40, 10}, {0, 0, 10, 40}},
         {{20, 20, 5, 5}, {22, 22, 5, 5}}, {{0, 0, 40, 10}, {0, 10, 10, 30}, {20, 20, 7, 7}}},
    };
    const Rect clip{0, 0, 120, 90};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Rect> out;
        out.reserve(512);
        cover_disjoint(c.a, c.b, clip, out, c.slack);
        EXPECT_EQ(out, c.want);
    }
}

}  // namespace
}  // namespace pomu
