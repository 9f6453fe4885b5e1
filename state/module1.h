// All state the system keeps for the whole process, in one object that the
// program's entry creates and passes down. Portable.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "seam/platform.h"
#include "state/random.h"
#include "state/scene_buffers.h"

namespace pomu {

inline constexpr std::int16_t kTrue = -1;
inline constexpr std::int16_t kFalse = 0;

// Held as the stored 16-bit values; 0 until load_options has run.
struct Options {
    std::int16_t bear_count = 0;     // bears on screen at once, one lane each (dialog: 1..15)
    std::int16_t mouse_mode = 0;     // 0: movement, click or key wakes; 1: only click or key
    std::int16_t tick_interval = 0;  // animation timer interval, milliseconds (1..200)
    std::int16_t falls_enabled = 0;  // 1: bears may trip and fall
    std::int16_t kage_mode = 0;      // 0 black; 1 desktop; 2 random shadows; 3 shadows on every step
    std::int16_t fall_rarity = 0;    // odds against a fall, one in fall_rarity (2..100)
};

// One bear. step 0 marks an idle slot; the other fields then mean nothing.
struct BearState {
    std::int16_t x = 0;      // picture anchor: left column walking right, mirror column walking left
    std::int16_t y = 0;      // top row of the picture
    std::int16_t dir = 0;    // 1 walks right as the sheets show it; any other value walks left, mirrored
    std::int16_t step = 0;   // 0 idle; 1..8 place in the walking cycle
    std::int16_t fall = 0;   // 0 not falling; 1..40 tick of the fall
    std::int16_t speed = 0;  // pixels a walking tick
    std::int16_t pause = 0;  // 1 may still pause; 2..22 tick of the pause; 0 has paused
    friend bool operator==(const BearState&, const BearState&) = default;
};

// Sixteen slots; slot i always walks in lane i and is drawn i-th.
using BearTable = std::array<BearState, 16>;

// Drawing-area and mode variables. Saver: scene pixels. Preview: scr_w and
// scr_h in twips.
struct DrawingArea {
    std::int16_t saver_active = kFalse;  // True (-1) only while the full-screen saver runs
    std::int16_t scr_w = 0;
    std::int16_t scr_h = 0;
    std::int16_t win_left = 0;        // twips
    std::int16_t win_top = 0;         // twips
    std::int16_t zone_left = 0;       // saver: round(scr_w / 5)
    std::int16_t zone_right = 0;      // saver: round(scr_w * 4 / 5)
    std::int16_t fall_min_speed = 0;  // saver: 5, 8 or 10 from fall_rarity
    // Display pixels a side of one scene pixel (state/display_scale.h): 1
    // until the front end sets it, before the saver or the preview starts.
    // The scene runs as on a display that many times smaller and each of its
    // pixels shows as a block of display_scale x display_scale.
    std::int16_t display_scale = 1;
    // Saver: the display's pixels under the scene, the buffers' size: scr_w
    // x scr_h times display_scale, and the fewer than display_scale pixels
    // the division left over (they show the background).
    std::int32_t display_w = 0;
    std::int32_t display_h = 0;
    // Saver: the top-left corner of the drawing area in screen pixels, the
    // corner of the rectangle that holds every monitor (negative where a
    // monitor lies left of or above the primary one). The desktop is read
    // from there and Form1 placed there.
    std::int32_t screen_left = 0;
    std::int32_t screen_top = 0;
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

// The running saver's own state across ticks: the start has ended (events
// that the start itself causes, such as Form1 losing the activation while it
// is prepared, wake nothing); a password check is open, so ticks, clicks and
// keys that arrive meanwhile are dropped; Form1 is being unloaded, so the
// activation it loses on its way and a display change wake nothing.
struct SaverRun {
    bool started = false;
    bool password_check_open = false;
    bool unloading = false;
};

// The frame rate and the load drawn in a corner of a run on a display, when
// the front end asks for it; off by default, and then the tick does not
// look at it.
struct FrameRate {
    bool shown = false;
    std::uint64_t clock_per_second = 0;  // readings of the platform's clock in a second
    std::uint64_t counted_since = 0;     // the clock when the frames counted began; 0 not yet
    std::int32_t frames = 0;             // frames presented since then
    std::uint64_t tick_began = 0;        // the clock when this tick began
    std::uint64_t busy = 0;              // clock spent in ticks since counted_since
    std::int32_t tenths = -1;            // the rate drawn, tenths of a frame a second; -1 none yet
    std::int32_t load_tenths = 0;        // the load drawn: tenths of a percent of the time spent in ticks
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
    FrameRate frame_rate;
};

}  // namespace pomu
