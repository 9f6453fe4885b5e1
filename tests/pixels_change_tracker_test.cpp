// The change tracker on its own: what a tick restores and presents after
// drawings noted in and between ticks, and when it redoes the whole picture.
// The pictures themselves are checked against the reference path in
// scene_incremental_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "pixels/change_tracker.h"

namespace pomu {
namespace {

std::vector<Rect> list(std::span<const Rect> s) { return {s.begin(), s.end()}; }

constexpr Rect kPicture{0, 0, 100, 80};

// A tracker past its first (whole) tick, with nothing noted.
ChangeTracker settled() {
    ChangeTracker t;
    t.begin_tick(kPicture, kPicture);
    t.end_tick();
    t.begin_tick(kPicture, kPicture);
    t.end_tick();
    return t;
}

TEST(SceneChangeTracker, TheFirstTickIsWhole) {
    ChangeTracker t;
    EXPECT_TRUE(t.whole_pending());
    const ChangeTracker::Tick tick = t.begin_tick(kPicture, kPicture);
    EXPECT_TRUE(tick.whole);
    EXPECT_TRUE(tick.restore.empty());
    t.note({10, 10, 5, 5});
    EXPECT_EQ(list(t.end_tick()), (std::vector<Rect>{kPicture}));
    EXPECT_FALSE(t.whole_pending());
}

TEST(SceneChangeTracker, WhatWasDrawnIsRestoredAndPresentedOnce) {
    ChangeTracker t = settled();
    // Drawn in one tick, partly outside the picture.
    t.begin_tick(kPicture, kPicture);
    t.note({-5, 0, 10, 10});
    EXPECT_EQ(list(t.end_tick()), (std::vector<Rect>{{0, 0, 5, 10}}));
    // Between ticks.
    t.note({50, 50, 10, 10});
    // The next tick puts the background back at both and presents them with
    // what it draws itself.
    const ChangeTracker::Tick tick = t.begin_tick(kPicture, kPicture);
    EXPECT_FALSE(tick.whole);
    EXPECT_EQ(list(tick.restore), (std::vector<Rect>{{0, 0, 5, 10}, {50, 50, 10, 10}}));
    t.note({20, 0, 5, 10});
    EXPECT_EQ(list(t.end_tick()), (std::vector<Rect>{{0, 0, 5, 10}, {20, 0, 5, 10}, {50, 50, 10, 10}}));
    // Then only this tick's drawing is left to restore.
    EXPECT_EQ(list(t.begin_tick(kPicture, kPicture).restore), (std::vector<Rect>{{20, 0, 5, 10}}));
    EXPECT_EQ(t.end_tick().size(), 1u);
}

TEST(SceneChangeTracker, WholeTicks) {
    struct Case {
        const char* name;
        void (*before)(ChangeTracker&);
        Rect copy, picture;
    };
    const Case cases[] = {
        {"invalidate_all", [](ChangeTracker& t) { t.invalidate_all(); }, kPicture, kPicture},
        {"a new picture size", [](ChangeTracker&) {}, kPicture, {0, 0, 120, 80}},
        {"a new copy region", [](ChangeTracker&) {}, {0, 0, 100, 70}, kPicture},
        {"more drawings than the tracker holds",
         [](ChangeTracker& t) {
             for (int i = 0; i < 65; ++i) t.note({i, 0, 1, 1});
         },
         kPicture, kPicture},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeTracker t = settled();
        c.before(t);
        EXPECT_TRUE(t.begin_tick(c.copy, c.picture).whole);
        EXPECT_EQ(list(t.end_tick()), (std::vector<Rect>{c.picture}));
        EXPECT_FALSE(t.begin_tick(c.copy, c.picture).whole) << "only once";
    }
}

TEST(SceneChangeTracker, RoomRunningOutInATickPresentsThatTickWhole) {
    ChangeTracker t = settled();
    t.begin_tick(kPicture, kPicture);
    for (int i = 0; i < 65; ++i) t.note({i, 0, 1, 1});
    EXPECT_EQ(list(t.end_tick()), (std::vector<Rect>{kPicture}));
    EXPECT_TRUE(t.begin_tick(kPicture, kPicture).whole) << "what did not fit is restored by a whole copy";
}

}  // namespace
}  // namespace pomu
