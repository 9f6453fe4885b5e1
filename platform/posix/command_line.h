// The Linux program's command line: one table of option rows (name, value,
// range, what it sets), from which the parser, the usage text, the manual
// page's check and the settings description's check all read. No window
// system here: what it gives back is plain data for the program's entry.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options/options.h"

namespace pomu {

// The six options as the command line may set them for one run; unset ones
// keep what the settings store gave, or their default where no store is read.
struct OptionOverrides {
    // One for each row of kOptionTable, in its order; none where not given.
    std::array<std::optional<std::int16_t>, kOptionTable.size()> values{};
    // Run by a screen-saver daemon, its settings panel is the whole of the
    // settings: the store is not read, and an option the panel leaves off
    // (it leaves off every one at its default) takes the built-in default.
    bool without_store = false;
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

// Which display system a run draws on.
enum class DisplaySystem {
    automatic,  // Wayland where $WAYLAND_DISPLAY names a compositor that answers, else X11
    x11,
    wayland,
};

struct HackCommandLine {
    enum class Run {
        draw,           // draw on the display, at `target`
        record,         // the headless recorder
        stop,           // end the full-screen saver running on Wayland
        system_switch,  // /s, /p ID, /a ...: handed to Main as `system_args`
        after,          // stay beside the session, start /s after `after_seconds` idle
        help,           // print the usage, succeed
        version,        // print the program's version, succeed
        write_settings, // write the settings file's template where there is no file
        error,          // print `error` and the usage, fail
    };
    Run run = Run::draw;
    std::string error;

    DrawTarget target = DrawTarget::own_window;
    std::uint32_t window_id = 0;
    std::string geometry;          // X geometry of the own window ("800x600+10+10"), already checked
    std::optional<std::string> display;
    bool no_shm = false;           // present with plain images even where shared memory is offered
    bool fullscreen = false;       // the window of its own covers its output
    DisplaySystem display_system = DisplaySystem::automatic;
    bool show_fps = false;         // draw the frame rate in a corner
    std::int16_t scale = 0;        // display pixels a side of a bear's pixel; 0: from the display's dpi
    OptionOverrides overrides;

    // The recorder.
    std::string record_file;
    std::int32_t frames = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::optional<std::uint64_t> seed;  // none: the recorder takes one from the clock and says which
    std::string desktop_file;  // a PNG or binary PPM picture standing for the desktop
    std::string png_frames;    // when set, also one PNG a frame in this folder
    std::int32_t warm_up_s = 0;  // seconds of the scene run before the first frame
    std::int32_t rate = 0;       // frames a second in the file; 0: one a tick
    std::optional<std::int32_t> quality;  // a lossy WebP at this quality; none: lossless

    // --after: the idle time that starts the saver, in seconds; 0 when not
    // given.
    std::int32_t after_seconds = 0;

    // The system's own switch and handle, e.g. "/p 4194307" (a hex handle
    // is written in decimal here).
    std::string system_args;

    // Which of the targets' flags were given, for the checks across options
    // once the whole line is read.
    bool root_given = false;
    bool window_given = false;
    bool x11_given = false;
    bool wayland_given = false;
    bool stop_given = false;
};

// --- the table ------------------------------------------------------------------

// What follows an option's name.
enum class ArgKind {
    none,          // a flag
    integer,       // a whole number in [low, high]
    microseconds,  // a frame delay in [low, high] microseconds, kept as whole milliseconds (at least 1)
    window_id,     // an X window id, 0x... or decimal
    geometry,      // WIDTHxHEIGHT+X+Y, each part may be left out
    size,          // WIDTHxHEIGHT, each side 1 .. kMaxDrawingSide
    seed,          // a whole number from 0 to 2^64 - 1
    text,          // any text but the empty one
    file,          // a file's name (any text but the empty one)
    folder,        // a folder's name (any text but the empty one)
};

// The parts of the usage text, in its order.
enum class OptionGroup {
    where,     // where the run draws
    options,   // the six options, for this run only
    display,   // how the picture reaches the screen
    recorder,  // the recorder's own values
    accepted,  // the usual flags of the hacks that have nothing to change here
    program,   // help and version
};

// A value after the name, as the row's kind has read it.
struct OptionValue {
    std::int64_t number = 0;     // integer, microseconds (already in milliseconds), window_id
    std::uint64_t seed = 0;
    std::int32_t width = 0;      // size
    std::int32_t height = 0;
    std::string_view text;       // text, geometry; the value as given for every kind
};

struct OptionRow {
    std::string_view name;        // without the dashes: --name and -name are the same
    ArgKind arg;
    std::string_view value_name;  // as the usage names the value ("N", "ID"); empty for a flag
    std::int64_t low;             // integer, microseconds: the range, both ends allowed
    std::int64_t high;
    void (*set)(HackCommandLine& line, const OptionValue& value);  // null for a flag of the six options
    OptionGroup group;
    std::string_view help;        // the usage's line for it
    // A flag of one of the six options: its row there and the flag, from
    // which this row is made; the value goes to `overrides`.
    const OptionSpec* option = nullptr;
    const OptionFlag* flag = nullptr;
};

std::span<const OptionRow> option_rows();

// The row of `name` (without dashes); null when there is none.
const OptionRow* find_option_row(std::string_view name);

// --- parsing and texts -------------------------------------------------------------

// `args` are the program's arguments without its own name. Options may be
// given with one dash or two, and a value either as the next argument or
// after '='.
HackCommandLine parse_hack_command_line(std::span<const std::string_view> args);

// Whether a run of this command line takes its settings from the command
// line alone: run by a screen-saver daemon (--root, --window-id, or the
// daemon's $XSCREENSAVER_WINDOW in the environment, passed here, null when
// unset). A window of its own, the system's switches and the recorder read
// the settings store, with the command line over it.
bool settings_from_command_line_only(const HackCommandLine& line, const char* xscreensaver_window);

// The usage text (several lines, ends with a line feed), its options from
// the table, ending with which settings apply when (`ini_path`: the
// settings file).
std::string hack_usage(std::string_view program, std::string_view ini_path);

// The bash completion of `program`'s command line: its flags (those the
// usage lists), the system's switches as the first word, and after a flag
// what its value may be (files, folders, the numbers of a short range).
std::string bash_completion(std::string_view program);

// Which settings apply when, and where the settings file is (`ini_path`):
// part of the usage, and what the program says for the settings mode (/c).
std::string settings_sources_text(std::string_view ini_path);

// `args` without the option `name` (without dashes) and the value that
// follows it or is joined to it by '=': what a run started by this one is
// given of its own command line.
std::vector<std::string> arguments_without(std::span<const std::string_view> args, std::string_view name);

// An X window id, hexadecimal with 0x (or 0X) or decimal; no value when the
// text is not such a number, or is 0, or does not fit 32 bits.
std::optional<std::uint32_t> parse_window_id(std::string_view text);

// Whether `text` is an X geometry: [=][W{xX}H][{+-}X{+-}Y] with at least one
// part, a width and height of 1 .. kMaxDrawingSide, offsets that fit 16 bits.
bool is_geometry(std::string_view text);

}  // namespace pomu
