// The preview start: Form1 becomes a child of the host's preview window,
// covering it exactly, and draw_preview shows one still picture in it.
// Portable: the host window and the desktop come in through the platform seam.
#include "preview/preview.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "state/display_scale.h"
#include "state/int16.h"
#include "preview/preview_picture.h"
#include "scene/scene.h"

namespace pomu {

void preview_start(Module1& m, Platform& platform, std::int32_t arg_window) {
    Rect32 host{};
    // A handle that names no window has nothing to draw in: the program ends
    // at once rather than wait without a window.
    if (!platform.get_window_rect(arg_window, host)) {
        platform.end_program();
        return;
    }

    DrawingArea& a = m.area;
    a.win_left = 0;
    a.win_top = 0;
    const ScreenMetrics screen = platform.screen_metrics();
    // A host window larger than 16 bits of twips can hold is drawn at the
    // largest size they hold, instead of ending the program.
    a.scr_w = round_to_int16(double(host.right - host.left) * screen.twips_per_pixel_x);
    a.scr_h = round_to_int16(double(host.bottom - host.top) * screen.twips_per_pixel_y);

    if (const Result made = platform.form1_load(); !made) {
        platform.report("the preview window could not be made: " + made.reason());
        platform.end_program();
        return;
    }
    load_sheets(m.scene);
    platform.form1_add_child_style();
    platform.form1_set_parent(arg_window);
    draw_preview(m, platform);
}

void draw_preview(Module1& m, Platform& platform) {
    const DrawingArea& a = m.area;
    const ScreenMetrics screen = platform.screen_metrics();

    // As a child window Form1's place counts from the host's top-left corner.
    platform.form1_move(a.win_left, a.win_top, a.scr_w, a.scr_h);

    // scr_bkg in pixels: the host window's own size. Nothing of it shows
    // until the update below, so it needs no hiding while it is drawn.
    const std::int16_t width_px = round_to_int16(a.scr_w / screen.twips_per_pixel_x);
    const std::int16_t height_px = round_to_int16(a.scr_h / screen.twips_per_pixel_y);
    // scr_bkg is the picture Form1 shows.
    platform.framebuffer_resize(width_px, height_px);

    compose_preview(m.scene, m.options.kage_mode, width_px, height_px, platform, display_scale(m.area));

    // Repaint Form1 with the whole picture, then show it.
    const Rect whole{0, 0, m.scene.scr_bkg.width(), m.scene.scr_bkg.height()};
    platform.framebuffer_present(m.scene.bkg_frame, std::span<const Rect>(&whole, 1));
    platform.form1_show();
}

}  // namespace pomu
