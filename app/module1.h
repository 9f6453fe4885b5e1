// All state the system keeps for the whole process, in one object that the
// program's entry creates and passes down. Portable.
#pragma once

#include <cstdint>
#include <memory>

#include "options/options.h"
#include "platform/platform.h"
#include "scene/bears.h"
#include "scene/random.h"
#include "scene/scene.h"

namespace pomu {

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

// Drawing-area and mode variables. Saver: pixels. Preview: scr_w and scr_h
// in twips.
struct DrawingArea {
    std::int16_t saver_active = kFalse;  // True (-1) only while the full-screen saver runs
    std::int16_t scr_w = 0;
    std::int16_t scr_h = 0;
    std::int16_t win_left = 0;        // twips
    std::int16_t win_top = 0;         // twips
    std::int16_t zone_left = 0;       // saver: round(scr_w / 5)
    std::int16_t zone_right = 0;      // saver: round(scr_w * 4 / 5)
    std::int16_t fall_min_speed = 0;  // saver: 5, 8 or 10 from fall_rarity
};

struct Point16 {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const Point16&, const Point16&) = default;
};

// The wake check's samples.
struct Samples {
    Point32 caret_now;
    Point32 cursor_now;
    Point16 last_caret;
    Point16 last_cursor;
};

// The running saver's own state across ticks: a password check is open, so
// ticks, clicks and keys that arrive meanwhile are dropped.
struct SaverRun {
    bool password_check_open = false;
};

struct Module1 {
    Options options;
    DrawingArea area;
    Samples samples;
    BearTable bears{};
    Rng rng;
    Scene scene;
    // The settings dialog's model while it is loaded (settings mode only).
    std::shared_ptr<frmSet> settings_dialog;
    SaverRun saver;
};

}  // namespace pomu
