// The services of the seam on X that belong to no window of the program:
// the settings of the run, the clock, the lookup of top-level
// windows and their rectangles, the screen's size, the cursor and its trap,
// and the picture of the root window. Xlib only.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/run_settings.h"
#include "seam/platform.h"

namespace pomu::x11 {

// X has no twips: 15 a pixel both ways, so twips / 15 gives pixels.
inline constexpr double kTwipsPerPixel = 15.0;
int twips_to_pixels(double twips);

class Services {
public:
    Services(Display* display, const OptionOverrides& overrides);
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    Display* display() const { return display_; }
    int screen() const { return screen_; }
    Window root() const { return root_; }

    // --- start-up, store, clock ----------------------------------------------
    bool find_top_level_window(std::string_view caption);
    void process_pending_events();
    std::string read_setting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view default_text);
    Result write_setting(std::string_view application, std::string_view section, std::string_view key,
                              std::string_view text);
    std::uint64_t clock_reading();
    void wait_ms(std::int32_t ms);

    // --- screen and other windows ----------------------------------------------
    ScreenMetrics screen_metrics();
    bool get_window_rect(std::int32_t window, Rect32& rect);
    // The screen as it was at the first call (before the program's window
    // shows), from (src_x, src_y) onto `dst`. The first call reads it
    // straight into dst. A later call gives only what keep_rest_of_screen
    // kept (the rest of dst stays as it is): by then the screen shows the
    // bears.
    void copy_root(Surface& dst, std::int32_t src_x, std::int32_t src_y);
    // A window of the program's own may grow: the first call to copy_root
    // keeps the parts of the screen that it did not take, so that a later
    // one finds the desktop where the window grew. The two together hold
    // the screen once.
    void keep_rest_of_screen() { keep_rest_ = true; }

    // --- the cursor ---------------------------------------------------------------
    // A pointer that draws nothing.
    Cursor blank_cursor();
    // Confines the cursor to `rect` by a pointer grab on a window of its place
    // and size that takes no drawing; null lifts the trap.
    void clip_cursor(const Rect32* rect);
    // Makes the trap's grab where it is still missing (the server refuses it
    // while another client holds the pointer).
    void try_pointer_grab();
    // The pointer over the trap: invisible or the default one.
    void set_pointer_invisible(bool invisible);
    bool pointer_invisible() const { return pointer_invisible_; }
    void release_pointer();
    void set_cursor_pos(std::int32_t x, std::int32_t y);
    void get_cursor_pos(Point32& point);

private:
    Display* display_;
    int screen_;
    Window root_;
    posix::RunSettings settings_;
    bool root_taken_ = false;  // the screen was read
    bool keep_rest_ = false;
    // The parts of the screen the first capture did not take, as they were:
    // each at its place on the screen.
    struct ScreenPart {
        std::int32_t x = 0;
        std::int32_t y = 0;
        Surface pixels;
    };
    std::vector<ScreenPart> rest_;
    Window clip_window_ = 0;
    bool pointer_grabbed_ = false;
    Cursor blank_ = 0;
    bool pointer_invisible_ = false;
};

}  // namespace pomu::x11
