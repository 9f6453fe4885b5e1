// The full-screen saver: the set-up that measures the screen and traps the
// cursor, start_saver that prepares and shows Form1, and the tick with the
// wake check and the password check. Portable: the screen, the cursor, the
// caret and the window come in through the platform seam.
#include "saver/saver.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "saver/screen_layout.h"
#include "state/display_scale.h"
#include "state/int16.h"
#include "scene/bears.h"
#include "scene/scene.h"

namespace pomu {
namespace {

// The cursor trap: a 50-pixel square, the cursor parked in its middle.
constexpr Rect32 kCursorTrap{250, 250, 300, 300};
constexpr Point32 kTrapMiddle{275, 275};
// Where the system moves the cursor late, the first sample waits for it to
// read the trap's middle: twenty looks, 10 ms apart, a fifth of a second.
constexpr int kParkLooks = 20;
constexpr std::int32_t kParkLookMs = 10;
// What a password check that lets the user go gives.
constexpr std::int32_t kPasswordLetsGo = 1;

// fall_min_speed by fall_rarity: the rarer the falls, the faster a bear must
// walk before it can trip. Rows: highest fall_rarity of the row, threshold.
struct FallThreshold {
    std::int16_t up_to_rarity;
    std::int16_t min_speed;
};
constexpr FallThreshold kFallThresholds[] = {{30, 5}, {60, 8}};
constexpr std::int16_t kFallMinSpeedRarest = 10;

// The drawing area covers every monitor: its size and its corner.
void measure_screen(Module1& m, Platform& platform) {
    const ScreenMetrics screen = platform.screen_metrics();
    const Rect32 all = virtual_screen(platform.monitor_rects(), screen);
    m.area.screen_left = all.left;
    m.area.screen_top = all.top;
    set_drawing_area(m, all.right - all.left, all.bottom - all.top);
}

Point16 stored(const Point32& p) { return {saturate_int16(p.x), saturate_int16(p.y)}; }

void take_samples(Module1& m, Platform& platform) {
    platform.get_caret_pos(m.samples.caret_now);
    platform.get_cursor_pos(m.samples.cursor_now);
}

// Mouse movement wakes the saver in mouse_mode 0; only a click or a key does
// in mouse_mode 1. A value the dialog never stores wakes like 0, so that the
// saver always has a way out.
bool wants_to_wake(const Module1& m, std::int16_t tick_cause) {
    if (tick_cause == 1) return true;
    if (m.options.mouse_mode == 1) return false;
    const Samples& s = m.samples;
    // Every comparison is made every time, the stored 16-bit values widened.
    const bool caret_x = s.caret_now.x != std::int32_t{s.last_caret.x};
    const bool caret_y = s.caret_now.y != std::int32_t{s.last_caret.y};
    const bool cursor_x = s.cursor_now.x != std::int32_t{s.last_cursor.x};
    const bool cursor_y = s.cursor_now.y != std::int32_t{s.last_cursor.y};
    return caret_x || caret_y || cursor_x || cursor_y;
}

// Marks a password check as open for as long as it lives.
class CheckOpen {
public:
    explicit CheckOpen(SaverRun& run) : run_(run) { run_.password_check_open = true; }
    ~CheckOpen() { run_.password_check_open = false; }
    CheckOpen(const CheckOpen&) = delete;
    CheckOpen& operator=(const CheckOpen&) = delete;

private:
    SaverRun& run_;
};

}  // namespace

void set_drawing_area(Module1& m, std::int32_t display_w, std::int32_t display_h) {
    DrawingArea& a = m.area;
    const std::int32_t k = display_scale(a);
    const std::int16_t scr_w = saturate_int16(display_w / k);
    const std::int16_t scr_h = saturate_int16(display_h / k);
    a.scr_w = scr_w;
    a.scr_h = scr_h;
    a.display_w = scr_w * k + std::clamp(display_w - scr_w * k, 0, k - 1);
    a.display_h = scr_h * k + std::clamp(display_h - scr_h * k, 0, k - 1);
    // Four fifths of the width: the product fits 16 bits for every screen up
    // to 8191 pixels; it is formed in 32 bits so that a wider one still gets
    // its true zone instead of an overflow.
    a.zone_left = round_to_int16(scr_w / 5.0);
    a.zone_right = round_to_int16((std::int32_t{scr_w} * 4) / 5.0);
    a.fall_min_speed = kFallMinSpeedRarest;
    for (const FallThreshold& row : kFallThresholds) {
        if (m.options.fall_rarity <= row.up_to_rarity) {
            a.fall_min_speed = row.min_speed;
            break;
        }
    }
}

void saver_setup(Module1& m, Platform& platform) {
    m.area.win_left = 0;
    m.area.win_top = 0;
    measure_screen(m, platform);
    platform.clip_cursor(&kCursorTrap);
    platform.set_cursor_pos(kTrapMiddle.x, kTrapMiddle.y);
    start_saver(m, platform);
}

void start_saver(Module1& m, Platform& platform) {
    DrawingArea& a = m.area;
    Scene& s = m.scene;

    // Load Form1: hidden, with its sheets decoded. A saver without its
    // window has nothing to show and no way to be woken: it ends at once,
    // and its cursor trap with it.
    if (const Result made = platform.form1_load(); !made) {
        platform.report("the saver window could not be made: " + made.reason());
        platform.clip_cursor(nullptr);
        platform.end_program();
        return;
    }
    load_sheets(s);

    // The drawing area's size, parked with its top-left corner on the area's
    // bottom-right corner, right of and below every monitor, so nothing of
    // it can be seen while it is prepared. The display's pixels: the drawing
    // area's, display_scale times.
    const ScreenMetrics screen = platform.screen_metrics();
    const double width_twips = a.display_w * screen.twips_per_pixel_x;
    const double height_twips = a.display_h * screen.twips_per_pixel_y;
    const double left_twips = a.screen_left * screen.twips_per_pixel_x;
    const double top_twips = a.screen_top * screen.twips_per_pixel_y;
    platform.form1_move(left_twips + width_twips, top_twips + height_twips, width_twips, height_twips);

    // picfocus stands at kPicfocusRect, outside the client area, from the
    // load on. The focus can be given only to a shown form; it is still
    // off-screen.
    platform.form1_show();
    platform.form1_focus_picfocus();
    platform.form1_hide();

    platform.form1_move(left_twips + a.win_left, top_twips + a.win_top, width_twips, height_twips);

    // The picture Form1 shows takes the display's size under the drawing
    // area, black; so does the background, when init_scene takes the
    // desktop into it: the desktop keeps its own resolution whatever the
    // scale.
    const std::int16_t buffer_w = saturate_int16(a.display_w);
    const std::int16_t buffer_h = saturate_int16(a.display_h);
    platform.framebuffer_resize(buffer_w, buffer_h);
    s.scr_bkg.resize(0, 0);

    platform.form1_set_pointer(Form1Pointer::custom_invisible);

    platform.get_caret_pos(m.samples.caret_now);
    m.samples.last_caret = stored(m.samples.caret_now);
    // The cursor was parked in the trap's middle. Should it still read its
    // old place, that place would count as a movement at the first tick and
    // end the saver at once; so the sample waits, briefly, until it reads
    // there (on most systems the first look does).
    platform.get_cursor_pos(m.samples.cursor_now);
    for (int look = 0; look < kParkLooks && m.samples.cursor_now != kTrapMiddle; ++look) {
        platform.wait_ms(kParkLookMs);
        platform.get_cursor_pos(m.samples.cursor_now);
    }
    m.samples.last_cursor = stored(m.samples.cursor_now);

    // Still hidden: a desktop snapshot taken here shows the desktop itself.
    init_scene(m, platform);

    platform.form1_set_timer_interval(m.options.tick_interval);
    platform.form1_show();
    platform.form1_set_topmost();
    platform.form1_take_foreground();
    m.saver.started = true;
}

void Form_Unload(Module1& m, Platform& platform) {
    m.saver.unloading = true;
    // Only the saver traps the cursor: elsewhere a clip is another program's.
    if (m.area.saver_active == kTrue) platform.clip_cursor(nullptr);
}

void Form_DisplayChange(Module1& m, Platform& platform) {
    if (m.area.saver_active != kTrue || !m.saver.started || m.saver.unloading) return;
    DrawingArea& a = m.area;
    Scene& s = m.scene;
    const Rect32 before{a.screen_left, a.screen_top, a.screen_left + a.display_w, a.screen_top + a.display_h};
    const std::int16_t scale_before = a.display_scale;
    // The primary monitor may have a new dpi, and with it a new scale: it is
    // worked out first, since the drawing area's size in the bears' pixels
    // follows from it.
    const double dpi = platform.primary_monitor_dpi();
    if (dpi > 0) a.display_scale = display_scale_for_dpi(dpi);
    measure_screen(m, platform);
    if (Rect32{a.screen_left, a.screen_top, a.screen_left + a.display_w, a.screen_top + a.display_h} == before &&
        a.display_scale == scale_before)
        return;

    // The new background, taken while Form1 still covers the old area: the
    // desktop where the area grew, and the old background (the desktop as it
    // was, with the shadows so far) where Form1 stood, since reading the
    // screen there would give back the bears themselves.
    Surface old_bkg = std::move(s.scr_bkg);
    const std::int16_t buffer_w = saturate_int16(a.display_w);
    const std::int16_t buffer_h = saturate_int16(a.display_h);
    s.scr_bkg.resize(0, 0);
    const std::int16_t kage = m.options.kage_mode;
    if (kage >= 1 && kage <= 3) {
        s.scr_bkg.resize(buffer_w, buffer_h);
        platform.capture_desktop(s.scr_bkg, a.screen_left, a.screen_top);
        blit(s.scr_bkg, before.left - a.screen_left, before.top - a.screen_top, old_bkg.width(), old_bkg.height(),
             old_bkg, 0, 0, RasterOp::srccopy);
        release_black_background(s);
    }

    // Form1 over the new area, its picture the new size.
    const ScreenMetrics screen = platform.screen_metrics();
    platform.form1_move(a.screen_left * screen.twips_per_pixel_x + a.win_left,
                        a.screen_top * screen.twips_per_pixel_y + a.win_top, a.display_w * screen.twips_per_pixel_x,
                        a.display_h * screen.twips_per_pixel_y);
    platform.framebuffer_resize(buffer_w, buffer_h);

    // The bears start afresh in the lanes of the new area, and the whole
    // picture is shown at once.
    for (BearState& b : m.bears) b.step = 0;
    spawn_bears(m, platform);
    s.changes.invalidate_all();
    render_frame(m, platform);
}

void saver_tick(Module1& m, Platform& platform, std::int16_t tick_cause) {
    // A tick, click or key that arrives while the prompt is open is dropped:
    // never a second prompt over the first.
    if (m.saver.password_check_open) return;

    spawn_bears(m, platform);
    render_frame(m, platform);
    take_samples(m, platform);

    if (wants_to_wake(m, tick_cause)) {
        std::int32_t result = 0;
        {
            CheckOpen open(m.saver);
            platform.form1_set_pointer(Form1Pointer::platform_default);
            // Without a screen-saver password service of the platform's, the
            // system's own lock screen (or the desktop's locker) guards the
            // session: the user may leave.
            result = platform.verify_password().value_or(kPasswordLetsGo);
        }
        if (result != 0) {
            platform.clip_cursor(nullptr);
            platform.end_program();
            return;
        }
        // The movement made while the prompt was open does not start a new
        // check by itself: the samples are taken afresh.
        platform.form1_set_pointer(Form1Pointer::custom_invisible);
        take_samples(m, platform);
    }

    m.samples.last_caret = stored(m.samples.caret_now);
    m.samples.last_cursor = stored(m.samples.cursor_now);
}

void Timer1_Timer(Module1& m, Platform& platform) {
    if (m.area.saver_active == kTrue) saver_tick(m, platform, 0);
}

void Form_Click(Module1& m, Platform& platform) {
    if (m.area.saver_active == kTrue) saver_tick(m, platform, 1);
}

void picfocus_KeyDown(Module1& m, Platform& platform) {
    if (m.area.saver_active == kTrue) saver_tick(m, platform, 1);
}

void Form_Deactivate(Module1& m, Platform& platform) {
    if (m.area.saver_active == kTrue && m.saver.started && !m.saver.unloading) saver_tick(m, platform, 1);
}

}  // namespace pomu
