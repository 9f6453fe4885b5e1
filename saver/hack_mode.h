// The scene run without a wake check: inside a window that a host gives us
// (a screen-saver daemon's window or its preview), in a window of its own for
// trying it out, and in the headless recorder. Also the command line of that
// program. Portable: no window system, no clock, no file of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options/options.h"
#include "state/module1.h"

namespace pomu {

// The largest drawing area the scene is built for: scr_w * 4 must fit a
// 16-bit integer. A bigger window is drawn in its top-left part only.
inline constexpr std::int32_t kMaxDrawingSide = 8191;

// --- driving the scene -------------------------------------------------------

// Starts the scene in a drawing area of width x height pixels: the zone and
// the fall threshold follow from the size, the sheets are decoded if they are
// not yet, both buffers take the size (black), and init_scene captures the
// desktop (kage_mode 1 to 3), spawns every bear and presents the first
// picture. Sizes are kept to 1 .. kMaxDrawingSide.
void hack_start(Module1& m, Platform& platform, std::int32_t width, std::int32_t height);

// One tick: idle slots are refilled and the scene advances and is presented.
// There is no wake check: the host decides when the run ends.
void hack_tick(Module1& m, Platform& platform);

// The drawing area changed size. The bears walk on where they are (those
// whose lane now lies below the picture walk out of sight and come back in a
// lane of the new size); the zone follows the new width; the background is
// taken again at the new size (shadows stamped so far are lost) and the next
// tick presents a whole picture. Nothing happens when the size is unchanged.
void hack_resize(Module1& m, Platform& platform, std::int32_t width, std::int32_t height);

// --- the command line --------------------------------------------------------

// The six options as the command line may set them for one run; unset ones
// keep what the settings store gave.
struct OptionOverrides {
    std::optional<std::int16_t> bear_count;
    std::optional<std::int16_t> mouse_mode;
    std::optional<std::int16_t> tick_interval;  // milliseconds
    std::optional<std::int16_t> falls_enabled;
    std::optional<std::int16_t> kage_mode;
    std::optional<std::int16_t> fall_rarity;
};

// The settings-store texts the overrides stand for: (key, decimal text) for
// each option the command line set. A store that answers these before its
// own values gives load_options the run's options, with the store's checks.
std::vector<std::pair<std::string_view, std::string>> override_settings(const OptionOverrides& overrides);

// Where the run draws.
enum class DrawTarget {
    own_window,  // a window of its own (the default with a display)
    window_id,   // a window given by its id
    root,        // $XSCREENSAVER_WINDOW when set, else the root window
};

struct HackCommandLine {
    enum class Run {
        draw,           // draw on the display, at `target`
        record,         // the headless recorder
        system_switch,  // /s, /p ID, /a ...: handed to Main as `system_args`
        help,           // print the usage, succeed
        error,          // print `error` and the usage, fail
    };
    Run run = Run::draw;
    std::string error;

    DrawTarget target = DrawTarget::own_window;
    std::uint32_t window_id = 0;
    std::string geometry;          // X geometry of the own window ("800x600+10+10")
    std::optional<std::string> display;
    bool no_shm = false;           // present with plain images even where shared memory is offered
    OptionOverrides overrides;

    // The recorder.
    std::string record_file;
    std::int32_t frames = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<std::uint64_t> seed;  // none: the recorder takes one from the clock and says which
    std::string desktop_file;  // a PNG or binary PPM picture standing for the desktop
    std::string png_frames;    // when set, also one PNG a frame in this folder

    // The system's own switch and handle, e.g. "/p 4194307" (a hex handle
    // is written in decimal here).
    std::string system_args;
};

// `args` are the program's arguments without its own name. Options may be
// given with one dash or two, and a value either as the next argument or
// after '='.
HackCommandLine parse_hack_command_line(std::span<const std::string_view> args);

// The usage text (several lines, ends with a line feed).
std::string hack_usage(std::string_view program);

// An X window id, hexadecimal with 0x (or 0X) or decimal; no value when the
// text is not such a number, or is 0, or does not fit 32 bits.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

// The frame delay of the hacks' convention, in microseconds, as the timer
// interval in milliseconds: rounded to the nearest, ties to even, at least 1.
std::int16_t delay_us_to_tick_interval(std::int32_t delay_us);

}  // namespace pomu
