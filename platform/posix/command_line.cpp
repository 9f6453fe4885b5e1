// The Linux program's command line: the option table, the parser that reads
// it, and the usage text written from it.
#include "platform/posix/command_line.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "options/options.h"
#include "saver/hack_mode.h"
#include "seam/result.h"
#include "state/decimal.h"
#include "state/display_scale.h"

namespace pomu {

// Pairs each option given on the command line with its settings key and its value as text, in
// table order. An option that was not given has no value in the overrides and is left out, so the
// result holds just what the run replaces. The values are indexed as kOptionTable is, so position
// i must mean the same option in both.
std::vector<std::pair<std::string_view, std::string>> override_settings(const OptionOverrides& o) {
    std::vector<std::pair<std::string_view, std::string>> out;
    for (std::size_t i = 0; i < kOptionTable.size(); ++i)
        if (const auto& v = o.values[i]) out.emplace_back(kOptionTable[i].key, option_to_text(*v));
    return out;
}

// Takes decimal, or hexadecimal after 0x or 0X: "0x1A" gives 26. The prefix counts only when
// something follows it, so a bare "0x" is read as decimal and fails at the x. No value comes back
// for empty text, a sign, trailing characters, or zero, so a caller that accepts 0 has to test for
// it itself.
std::optional<std::uint32_t> parse_window_id(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    // The number is read in 64 bits, so 4294967296 is refused by the comparison here and cannot
    // wrap to 0 in the cast below.
    if (ec != std::errc{} || end != text.data() + text.size() || v == 0 || v > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

namespace {

// A whole number as the command line writes one: an optional minus sign and
// decimal digits, nothing else.
std::optional<std::int64_t> whole_number(const DecimalText& number) {
    if (!number.digits || !number.complete || number.point || number.sign == '+') return std::nullopt;
    return number.rounded();
}

std::optional<std::int64_t> parse_integer(std::string_view text) {
    return whole_number(read_decimal(text, DecimalForm::plain));
}

// Leading decimal digits of `text` as a number, taken off the text; no value
// when there are none or the number is too large for any side or offset.
std::optional<std::int64_t> take_digits(std::string_view& text) {
    // At most six digits are taken, leading zeros included, so the conversion below cannot
    // overflow and its error code needs no test. On failure the text is left as it was; on success
    // only the digits are removed, so "800x600" leaves "x600".
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
    if (n == 0 || n > 6) return std::nullopt;
    std::int64_t v = 0;
    std::from_chars(text.data(), text.data() + n, v);
    text.remove_prefix(n);
    return v;
}

// "WxH" with both sides 1 .. kMaxDrawingSide.
bool parse_size(std::string_view text, std::int32_t& w, std::int32_t& h) {
    // Cuts at the first x of either case, so everything after it, a second x included, has to
    // parse as the height. w and h are written only once both sides have passed, and a refused
    // text leaves them alone.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    auto a = parse_integer(text.substr(0, x));
    auto b = parse_integer(text.substr(x + 1));
    if (!a || !b || *a < 1 || *b < 1 || *a > kMaxDrawingSide || *b > kMaxDrawingSide) return false;
    w = static_cast<std::int32_t>(*a);
    h = static_cast<std::int32_t>(*b);
    return true;
}

using Line = HackCommandLine;
using Value = OptionValue;

// One row an option, but for the flags of the six options, which are made
// from their table below. Names are written without their dashes; a value's
// range is checked before the row's `set` sees it.
constexpr OptionRow kOwnRows[] = {
    // Where the run draws.
    {"root", ArgKind::none, "", 0, 0,
     [](Line& l, const Value&) {
         // The target alone cannot show that --root was given, because --window-id wins over it in
         // either order: a later one overwrites the target, and an earlier one is kept by the test
         // below. The separate flag lets the checks after parsing still see the clash.
         l.root_given = true;
         if (l.target != DrawTarget::window_id) l.target = DrawTarget::root;
     },
     OptionGroup::where, "draw in $XSCREENSAVER_WINDOW, else in the root window (as a hack)"},
    {"window", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.window_given = true; }, OptionGroup::where,
     "draw in a window of its own (the default; --root and --window-id win over it)"},
    {"window-id", ArgKind::window_id, "ID", 0, 0,
     [](Line& l, const Value& v) {
         // The cast loses nothing: parse_window_id has already limited the number to 1 through
         // UINT32_MAX.
         l.window_id = static_cast<std::uint32_t>(v.number);
         l.target = DrawTarget::window_id;
     },
     OptionGroup::where, "draw in the window ID (0x... or decimal), as a hack"},
    {"x11", ArgKind::none, "", 0, 0,
     [](Line& l, const Value&) {
         // The display system holds just the last of --x11 and --wayland, so each also sets a flag
         // of its own. Those flags are how the parser notices that both were given.
         l.x11_given = true;
         l.display_system = DisplaySystem::x11;
     },
     OptionGroup::where, "draw on the X display, even where a Wayland compositor answers"},
    {"wayland", ArgKind::none, "", 0, 0,
     [](Line& l, const Value&) {
         l.wayland_given = true;
         l.display_system = DisplaySystem::wayland;
     },
     OptionGroup::where, "draw on the Wayland compositor $WAYLAND_DISPLAY names (/s or a window of its own)"},
    {"stop", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.stop_given = true; }, OptionGroup::where,
     "end the full-screen saver (/s) of this user running on Wayland"},
    {"after", ArgKind::integer, "SECONDS", 1, 86400,
     [](Line& l, const Value& v) { l.after_seconds = static_cast<std::int32_t>(v.number); }, OptionGroup::where,
     "stay in the background and start the full-screen saver (/s) after SECONDS without input"},
    // The display.
    {"geometry", ArgKind::geometry, "GEOM", 0, 0, [](Line& l, const Value& v) { l.geometry = v.text; },
     OptionGroup::display, "size and place of the window of its own (WxH+X+Y; 800x600 when left out)"},
    {"fullscreen", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.fullscreen = true; },
     OptionGroup::display, "the window of its own covers the whole screen"},
    {"display", ArgKind::text, "NAME", 0, 0, [](Line& l, const Value& v) { l.display = std::string(v.text); },
     OptionGroup::display, "the X display (else $DISPLAY)"},
    {"no-shm", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.no_shm = true; }, OptionGroup::display,
     "present with plain images, never shared memory"},
    {"fps", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.show_fps = true; }, OptionGroup::display,
     "draw the frame rate and the load in the bottom-left corner"},
    {"scale", ArgKind::integer, "N", 0, kMaxDisplayScale,
     [](Line& l, const Value& v) { l.scale = static_cast<std::int16_t>(v.number); }, OptionGroup::display,
     "draw each pixel of the bears as N x N; 0 (the default) from the display's Xft.dpi, 96 where unset"},
    // The recorder.
    {"record", ArgKind::file, "FILE", 0, 0, [](Line& l, const Value& v) { l.record_file = v.text; },
     OptionGroup::recorder, "record without a display: FILE.gif, FILE.webp or FILE.png (APNG)"},
    {"frames", ArgKind::integer, "N", 1, 1000000, [](Line& l, const Value& v) {
         // The row's range starts at 1, so 0 frames can stand for "not given" when the parser
         // looks for what a recording lacks.
         l.frames = static_cast<std::int32_t>(v.number);
     },
     OptionGroup::recorder, "frames in the file: N / FPS seconds with --rate"},
    {"size", ArgKind::size, "WxH", 0, 0,
     [](Line& l, const Value& v) {
         // Both sides are at least 1 once parse_size has accepted them, so the parser can test the
         // width alone to see whether --size was given.
         l.width = v.width;
         l.height = v.height;
     },
     OptionGroup::recorder, "the recording's size"},
    {"seed", ArgKind::seed, "S", 0, 0, [](Line& l, const Value& v) { l.seed = v.seed; }, OptionGroup::recorder,
     "the same seed gives the same file (else one from the clock, which is printed)"},
    {"desktop", ArgKind::file, "PICTURE", 0, 0, [](Line& l, const Value& v) { l.desktop_file = v.text; },
     OptionGroup::recorder, "a PNG or binary PPM picture standing for the desktop, scaled to cover the recording"},
    {"png-frames", ArgKind::folder, "FOLDER", 0, 0, [](Line& l, const Value& v) { l.png_frames = v.text; },
     OptionGroup::recorder, "also write each frame as a PNG into FOLDER"},
    {"warm-up", ArgKind::integer, "SECONDS", 0, 3600,
     [](Line& l, const Value& v) { l.warm_up_s = static_cast<std::int32_t>(v.number); }, OptionGroup::recorder,
     "run the scene this long before the first frame, so that bears are in their lanes"},
    {"rate", ArgKind::integer, "FPS", 1, 100,
     [](Line& l, const Value& v) { l.rate = static_cast<std::int32_t>(v.number); }, OptionGroup::recorder,
     "frames a second in the file (else one a tick); the scene still ticks at --delay"},
    {"quality", ArgKind::integer, "Q", 0, 100,
     [](Line& l, const Value& v) { l.quality = static_cast<std::int32_t>(v.number); }, OptionGroup::recorder,
     "a lossy WebP of quality Q (else a lossless one)"},
    // The hacks' usual flags that change nothing here.
    {"visual", ArgKind::text, "VISUAL", 0, 0, [](Line&, const Value&) {}, OptionGroup::accepted,
     "accepted and ignored: the window's own visual is used"},
    {"install", ArgKind::none, "", 0, 0, [](Line&, const Value&) {}, OptionGroup::accepted,
     "accepted and ignored: the picture needs no colormap of its own"},
    {"mono", ArgKind::none, "", 0, 0, [](Line&, const Value&) {}, OptionGroup::accepted,
     "accepted and ignored: the bears are always drawn in colour"},
    // The program.
    {"help", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.run = Line::Run::help; }, OptionGroup::program,
     "this text (also -h)"},
    {"h", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.run = Line::Run::help; }, OptionGroup::program,
     ""},
    {"version", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.run = Line::Run::version; },
     OptionGroup::program, "the program's version"},
    {"write-settings", ArgKind::none, "", 0, 0, [](Line& l, const Value&) { l.run = Line::Run::write_settings; },
     OptionGroup::program, "write the settings file with every option at its default (never over one)"},
};

// The flags of the six options, one row each, in the order of their table.
constexpr std::size_t count_option_flags() {
    // Sizes the array of kRows, so it must skip the same flags as the loop that fills it: those
    // with an empty name. Each comparison adds 0 or 1.
    std::size_t n = 0;
    for (const OptionSpec& spec : kOptionTable)
        for (const OptionFlag& flag : spec.flags) n += !flag.name.empty();
    return n;
}

// Builds the row for one flag of an option. `set` is not filled in; the parser sees that `option`
// is set and calls set_option instead. The row keeps the addresses of `spec` and `flag`, so both
// must be elements of the static table and not copies.
constexpr OptionRow option_flag_row(const OptionSpec& spec, const OptionFlag& flag) {
    OptionRow row{};
    row.name = flag.name;
    row.value_name = flag.value_name;
    row.group = OptionGroup::options;
    row.help = flag.help;
    row.option = &spec;
    row.flag = &flag;
    switch (flag.value) {
        case FlagValue::number:
            // A plain number is given in the option's own unit, so it shares the option's range.
            row.arg = ArgKind::integer;
            row.low = spec.low;
            row.high = spec.high;
            break;
        case FlagValue::microseconds:
            // The range here is in microseconds, as the user types it, and is checked before
            // read_value turns the number into milliseconds.
            row.arg = ArgKind::microseconds;
            row.low = flag.low_us;
            row.high = flag.high_us;
            break;
        // A fixed flag takes no argument: the value it stands for is in the flag itself, and
        // set_option reads it from there.
        case FlagValue::fixed: row.arg = ArgKind::none; break;
    }
    return row;
}

// The whole table is built at compile time, the program's own rows first and then the option
// flags. Writing more rows than were counted would fail to compile, while writing fewer would
// leave rows with empty names at the end. Lookup takes the first match, so an option flag with the
// name of an own row would never be found.
constexpr auto kRows = [] {
    std::array<OptionRow, std::size(kOwnRows) + count_option_flags()> rows{};
    std::size_t n = 0;
    for (const OptionRow& row : kOwnRows) rows[n++] = row;
    for (const OptionSpec& spec : kOptionTable)
        for (const OptionFlag& flag : spec.flags)
            if (!flag.name.empty()) rows[n++] = option_flag_row(spec, flag);
    return rows;
}();

// What a flag of the six options gives its option for the run.
void set_option(Line& line, const OptionRow& row, const Value& v) {
    // A fixed flag ignores `v`, which the parser leaves unfilled for flags without an argument.
    // Flags of the same option write the same slot, so the last one on the command line wins.
    const std::int64_t value = row.flag->value == FlagValue::fixed ? row.flag->fixed : v.number;
    line.overrides.values[option_index(*row.option)] = static_cast<std::int16_t>(value);
}

// The flags that change nothing in a recording: where a display's run
// draws, how its picture reaches the screen (the bears' scale aside), the
// hacks' usual flags, and what wakes a full-screen saver.
bool recording_ignores(const OptionRow& row) {
    if (row.group == OptionGroup::where || row.group == OptionGroup::accepted) return true;
    // Rows are told apart by name here and below, so renaming "scale" or "mouse-mode" in its table
    // has to be followed in this function, or the flag changes sides with no compile error.
    if (row.group == OptionGroup::display) return row.name != "scale";
    return row.name == "mouse-mode";
}

// "--name VALUE" as the usage writes the row.
std::string flag_text(const OptionRow& row) {
    std::string out = "--" + std::string(row.name);
    if (!row.value_name.empty()) out += " " + std::string(row.value_name);
    return out;
}

// Looks at the first two characters only: a search from position 1 that finds its match at 1 means
// the second character is one of the letters. A longer word such as "/screen" therefore passes
// here, and the parser refuses it when it examines the rest.
bool is_system_switch(std::string_view a) {
    return a.size() >= 2 && a[0] == '/' && a.find_first_of("sSpPaAcC", 1) == 1;
}

// Reads `text` as the row's kind of value; fails with a message naming the
// option when it is not one.
Result read_value(const OptionRow& row, std::string_view text, Value& v) {
    const std::string name = "--" + std::string(row.name);
    const std::string quoted = "\"" + std::string(text) + "\"";
    // Kept for every kind of value, since the rows for text, files, folders and the geometry store
    // the argument as written.
    v.text = text;
    switch (row.arg) {
        case ArgKind::none: return {};
        case ArgKind::integer:
        case ArgKind::microseconds: {
            // The range is tested in the unit the user typed, and only then is a microsecond value
            // brought to milliseconds: 15000 becomes 15, and a value that would round to 0 is
            // raised to 1. The error message therefore quotes the same unit as the usage text.
            const DecimalText number = read_decimal(text, DecimalForm::plain);
            const std::optional<std::int64_t> n = whole_number(number);
            if (!n || *n < row.low || *n > row.high)
                return Result::failure(name + " takes a whole number from " + std::to_string(row.low) + " to " +
                       std::to_string(row.high) + ", not " + quoted);
            // The timer counts whole milliseconds, and never less than one.
            v.number = row.arg == ArgKind::microseconds ? std::max<std::int64_t>(1, *number.rounded(3)) : *n;
            return {};
        }
        case ArgKind::window_id: {
            // Zero fails here as well, because parse_window_id gives no value for it; only the
            // system switches accept a handle of 0.
            auto id = parse_window_id(text);
            if (!id) return Result::failure("not a window id: " + quoted);
            v.number = *id;
            return {};
        }
        case ArgKind::geometry:
            // The geometry is only checked at this point. Its row stores the text unchanged, so
            // nothing is put into the number, width or height fields.
            if (!is_geometry(text))
                return Result::failure(name + " takes WIDTHxHEIGHT+X+Y (a part may be left out; each side from 1 to " +
                       std::to_string(kMaxDrawingSide) + "), not " + quoted);
            return {};
        case ArgKind::size:
            if (!parse_size(text, v.width, v.height))
                return Result::failure(name + " takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxDrawingSide) + ", not " +
                       quoted);
            return {};
        case ArgKind::seed: {
            // Read straight into the seed field and not through the signed number, so that the
            // upper half of the 64-bit range can be used. A minus sign is not accepted for an
            // unsigned type, so "-1" is refused and does not wrap round.
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v.seed);
            if (text.empty() || ec != std::errc{} || end != text.data() + text.size())
                return Result::failure(name + " takes a whole number from 0 to 18446744073709551615, not " + quoted);
            return {};
        }
        case ArgKind::text:
        case ArgKind::file:
        case ArgKind::folder:
            // An empty value can come from a joined form such as "--record=". Refusing it lets an
            // empty record_file mean "not given" later on. Whether the file or folder exists is
            // not looked at here.
            if (text.empty()) return Result::failure(name + " needs a value");
            return {};
    }
    return {};
}

// What the usage says of an option's default at one of its flags: the value
// in the flag's unit, or for a fixed flag whether it gives the default.
std::string default_note(const OptionSpec& spec, const OptionFlag& flag) {
    // Defaults are stored in the option's unit, so the microsecond flag shows its default times
    // 1000: a stored 15 is printed as 15000. A fixed flag that is not the default gives an empty
    // note, which the usage leaves out along with its brackets.
    switch (flag.value) {
        case FlagValue::number: return "default " + std::to_string(spec.default_value);
        case FlagValue::microseconds: return "default " + std::to_string(spec.default_value * 1000);
        case FlagValue::fixed: return flag.fixed == spec.default_value ? "the default" : "";
    }
    return "";
}

}  // namespace

std::span<const OptionRow> option_rows() { return kRows; }

// Expects the name without its dashes and matches it exactly, letter case included. The pointer
// refers to the static table and stays valid for the whole run, so the parser may collect such
// pointers.
const OptionRow* find_option_row(std::string_view name) {
    for (const OptionRow& r : kRows)
        if (r.name == name) return &r;
    return nullptr;
}

// Accepts a size, a pair of offsets or both, after an optional '='. "800x600", "+10+20" and
// "=800x600+10-20" pass. Empty text or a lone "=" fails because neither part was seen, and
// anything left over at the end fails too.
bool is_geometry(std::string_view text) {
    if (!text.empty() && text[0] == '=') text.remove_prefix(1);
    bool any = false;
    // Only a digit opens the size part, so "+10+20" goes straight to the offsets. Once a width has
    // been started the height is required: "800" and "800x" both fail.
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        auto w = take_digits(text);
        if (!w || text.empty() || (text[0] != 'x' && text[0] != 'X')) return false;
        text.remove_prefix(1);
        auto h = take_digits(text);
        if (!h || *w < 1 || *h < 1 || *w > kMaxDrawingSide || *h > kMaxDrawingSide) return false;
        any = true;
    }
    if (!text.empty()) {
        // The offsets come as a pair, so "+10" alone fails on the second pass, where no text is
        // left. Digits must follow each sign at once, which refuses "+-5".
        for (int i = 0; i < 2; ++i) {
            if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
            text.remove_prefix(1);
            auto offset = take_digits(text);
            // X carries window positions as signed 16-bit numbers, and 32767 is the largest of
            // them. The sign was taken off before, so the limit holds for both directions.
            if (!offset || *offset > 32767) return false;
        }
        any = true;
    }
    return any && text.empty();
}

// Works in three stages: a leading system switch, then the flags through the option table, then
// the checks across flags, which choose the run. The first error ends it. An error result still
// carries the fields set up to that point, so a caller has to look at `run` before using anything
// else.
HackCommandLine parse_hack_command_line(std::span<const std::string_view> args) {
    HackCommandLine out;
    auto fail = [&](std::string message) {
        out.run = HackCommandLine::Run::error;
        out.error = std::move(message);
        return out;
    };

    std::size_t i = 0;
    // The order matters for the messages: the checks below name the first offending flag as it
    // stood on the command line.
    std::vector<const OptionRow*> given;  // in the order given

    // The system's own switches come first: "/s", "/p ID", "/p:ID", "/a ID".
    if (!args.empty() && !args[0].empty() && args[0][0] == '/') {
        if (!is_system_switch(args[0])) return fail("unknown switch: " + std::string(args[0]));
        std::string sw(args[0]);
        i = 1;
        std::string handle;
        // The handle may be joined to the switch, as in "/p:123" or "/p 123" passed as one
        // argument; it starts at position 3, and the switch is cut back to its two characters.
        // "/p:" with nothing behind it is too short for this branch and ends as an unknown switch.
        if (sw.size() > 3 && (sw[2] == ':' || sw[2] == ' ')) {
            handle = sw.substr(3);
            sw.resize(2);
        } else if (sw.size() == 2 && i < args.size() && !args[i].empty() && args[i][0] != '-') {
            // A separate argument after any of the switches is taken as its handle unless it
            // begins with a dash. So "/s --fps" leaves the flag for the loop below, while "/s foo"
            // is refused as a bad window id.
            handle = std::string(args[i]);
            ++i;
        } else if (sw.size() != 2) {
            return fail("unknown switch: " + sw);
        }
        if (!handle.empty()) {
            auto id = parse_window_id(handle);
            // A plain "0" is let through by name, since parse_window_id gives no value for it. The
            // handle is then written back in decimal, so "/p 0x1A" and "/p:26" both end as "/p
            // 26".
            if (!id && handle != "0") return fail("not a window id: " + handle);
            sw += " " + std::to_string(id ? *id : 0u);
        }
        out.system_args = sw;
        out.run = HackCommandLine::Run::system_switch;
    }

    for (; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Also guarantees a second character, which the next line reads. A lone "-" ends here, and
        // so does a slash switch that is not the first argument.
        if (a.size() < 2 || a[0] != '-') return fail("unexpected argument: " + std::string(a));
        a.remove_prefix(a[1] == '-' ? 2 : 1);
        std::optional<std::string_view> inline_value;
        // Cuts at the first '=' only, so a value may hold more of them: "--record=a=b.gif" gives
        // the file "a=b.gif".
        if (auto eq = a.find('='); eq != std::string_view::npos) {
            inline_value = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        const OptionRow* row = find_option_row(a);
        if (!row) return fail("unknown option: " + std::string(args[i]));
        const std::string name = "--" + std::string(row->name);
        Value value;
        if (row->arg == ArgKind::none) {
            if (inline_value) return fail(name + " takes no value");
        } else {
            // The next argument is taken as the value even when it starts with a dash. That lets a
            // negative number reach the range check and its message, but it also means "--display
            // --root" asks for a display named "--root". Advancing i keeps the loop from reading
            // the value as a flag.
            std::string_view text;
            if (inline_value)
                text = *inline_value;
            else if (i + 1 < args.size())
                text = args[++i];
            else
                return fail(name + " needs a value");
            if (const Result read = read_value(*row, text, value); !read) return fail(read.reason());
        }
        // Of the rows' `set` functions, only those of help, version and write-settings change the
        // run, so a difference after the call marks one of them. Returning there skips the checks
        // below, and "/s --help" prints the help.
        const HackCommandLine::Run before = out.run;
        if (row->option)
            set_option(out, *row, value);
        else
            row->set(out, value);
        given.push_back(row);
        // Help, version and the template answer at once, whatever follows.
        if (out.run != before) return out;
    }

    const OptionRow* recorder_flag = nullptr;  // the first of the recorder's own flags given
    for (const OptionRow* r : given)
        if (r->group == OptionGroup::recorder && !recorder_flag) recorder_flag = r;
    const bool recorder = recorder_flag != nullptr;
    // This has to be tested before the runs are told apart, because several branches below return
    // early.
    if (out.x11_given && out.wayland_given) return fail("--x11 and --wayland cannot both be given");
    if (out.stop_given) {
        // --wayland is not in this list, as it agrees with what --stop ends. A value of 0 for
        // --after means it was not given, since its range starts at 1.
        if (out.run == HackCommandLine::Run::system_switch || recorder || out.root_given || out.window_given ||
            out.target == DrawTarget::window_id || out.x11_given || out.after_seconds != 0)
            return fail("--stop takes no switch, place to draw, --after or recording");
        out.run = HackCommandLine::Run::stop;
        return out;
    }
    if (out.wayland_given) {
        if (out.root_given || out.target == DrawTarget::window_id)
            return fail("--root and --window-id draw in X windows: they cannot be combined with --wayland");
        // Only the first two characters are compared, because a handle may have been appended, and
        // both cases are tried because the switch is kept as it was typed.
        if (out.run == HackCommandLine::Run::system_switch && out.system_args.compare(0, 2, "/s") != 0 &&
            out.system_args.compare(0, 2, "/S") != 0)
            return fail("with --wayland only /s runs; /p, /c and /a belong to X");
        if (out.display)
            return fail("--display names an X display: it cannot be combined with --wayland");
    }
    // Comes before the branch for the system switches so that "/s --after 60" gets the message
    // about --after; the other branch would return the switch and drop the delay.
    if (out.after_seconds != 0) {
        if (out.run == HackCommandLine::Run::system_switch || out.window_given || out.root_given ||
            out.target == DrawTarget::window_id || recorder_flag)
            return fail("--after starts the saver (/s) itself; it cannot be combined with a switch such as /s, with "
                        "--window, --root, --window-id or the recorder");
        out.run = HackCommandLine::Run::after;
        return out;
    }
    if (out.run == HackCommandLine::Run::system_switch) {
        if (out.window_given || out.root_given || out.target == DrawTarget::window_id || recorder_flag)
            return fail("a switch such as /s or /p cannot be combined with --window, --root, --window-id or --record");
        return out;
    }
    // Without --record the run draws on a display, and any other recorder flag is an error, not
    // something to ignore: "--seed 5" alone is answered with a message naming --seed.
    if (out.record_file.empty()) {
        if (recorder_flag)
            return fail("--" + std::string(recorder_flag->name) + " belongs to a recording, which needs --record FILE");
        out.run = HackCommandLine::Run::draw;
        return out;
    }
    // Each flag a recording needs and was not given, by name.
    std::string missing;
    // Zero stands for "not given" in both fields. With neither flag present the message reads "a
    // recording needs --frames N and --size WxH".
    for (std::string_view needed : {"frames", "size"}) {
        const bool have = needed == "frames" ? out.frames != 0 : out.width != 0;
        if (have) continue;
        if (!missing.empty()) missing += " and ";
        // The lookup is used without a null test, so both names in the list above must remain rows
        // of the table.
        missing += flag_text(*find_option_row(needed));
    }
    if (!missing.empty()) return fail("a recording needs " + missing);
    for (const OptionRow* r : given)
        if (recording_ignores(*r))
            return fail("--" + std::string(r->name) + " changes nothing in a recording (--record): leave it out");
    out.run = HackCommandLine::Run::record;
    return out;
}

// Copies the arguments without any use of the flag `name`, which is given without dashes. For
// "after", the arguments "--after 60 --fps" leave "--fps", and so do "-after=60 --fps". With a
// name that is not in the table, only the flag itself is dropped, since nothing tells whether a
// value follows.
std::vector<std::string> arguments_without(std::span<const std::string_view> args, std::string_view name) {
    std::vector<std::string> out;
    const OptionRow* row = find_option_row(name);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a.size() >= 2 && a[0] == '-') {
            std::string_view bare = a.substr(a[1] == '-' ? 2 : 1);
            const std::size_t eq = bare.find('=');
            // With no '=' present, eq is npos and the substring is the whole name, so joined and
            // separate forms are compared alike.
            if (bare.substr(0, eq) == name) {
                // The value as the next argument, unless it was joined.
                if (eq == std::string_view::npos && row && row->arg != ArgKind::none) ++i;
                continue;
            }
        }
        out.emplace_back(a);
    }
    return out;
}

// True for a drawing run inside a window that is not the program's own: the root, a given id, or
// one named by the environment value passed in. Null and empty both count as unset. This is the
// same rule that settings_sources_text explains to the user, so the two must change together.
bool settings_from_command_line_only(const HackCommandLine& line, const char* xscreensaver_window) {
    if (line.run != HackCommandLine::Run::draw) return false;
    return line.target != DrawTarget::own_window || (xscreensaver_window && *xscreensaver_window);
}

std::string hack_usage(std::string_view program, std::string_view ini_path) {
    const std::string p(program);
    std::string out = "usage: " + p + " [options]                 bears in a window of their own\n" +
                      "       " + p + " --root [options]          in $XSCREENSAVER_WINDOW, else the root window\n" +
                      "       " + p + " --window-id ID [options]  in the window ID (0x... or decimal)\n" +
                      "       " + p +
                      " /s | /p ID | /c | /a      full-screen saver, still preview in ID, settings (none), "
                      "password (none)\n" +
                      "       " + p + " --stop                    end the full-screen saver running on Wayland\n" +
                      "       " + p + " --after SECONDS [options]  start /s (with the options) after SECONDS idle\n" +
                      "       " + p + " --record FILE --frames N --size WxH [--warm-up SECONDS] [--rate FPS]\n" +
                      "                 [--seed S] [--desktop PICTURE] [--png-frames FOLDER] [options]\n" +
                      "                                   no display: an animated GIF, WebP or PNG\n";
    // Sets the order of the printed sections. A row whose group is not listed here would still be
    // parsed but would be missing from the usage.
    constexpr std::pair<OptionGroup, std::string_view> kHeadings[] = {
        {OptionGroup::where, "where to draw:"},
        {OptionGroup::options, "the options, for this run (see below for what they override):"},
        {OptionGroup::display, "on the display:"},
        {OptionGroup::recorder, "the recorder:"},
        {OptionGroup::accepted, "the hacks' usual flags:"},
        {OptionGroup::program, "and:"},
    };
    for (const auto& [group, heading] : kHeadings) {
        out += "\n" + std::string(heading) + "\n";
        for (const OptionRow& r : kRows) {
            // An empty help text hides a row such as "h", which works on the command line but is
            // already mentioned with --help.
            if (r.group != group || r.help.empty()) continue;
            std::string left = "  --" + std::string(r.name);
            if (!r.value_name.empty()) left += " " + std::string(r.value_name);
            // Pads the left column to 24 characters. A longer one is extended by a single space,
            // so the help text never runs into the flag.
            left.resize(std::max<std::size_t>(left.size() + 1, 24), ' ');
            std::string help(r.help);
            std::vector<std::string> notes;
            // A range is shown only when it holds more than two values, so an option that goes
            // from 0 to 1 gets none.
            if ((r.arg == ArgKind::integer || r.arg == ArgKind::microseconds) && r.high - r.low > 1)
                notes.push_back(std::to_string(r.low) + " to " + std::to_string(r.high));
            if (r.flag) notes.push_back(default_note(*r.option, *r.flag));
            // Joins range and default into one bracket: 0 to 10 with a default of 5 is printed as
            // "(0 to 10; default 5)". Rows outside the option table have no default note, and an
            // empty note on its own prints no bracket.
            if (notes.size() == 2) notes[0] += "; " + notes[1];
            if (!notes.empty() && !notes[0].empty()) help += " (" + notes[0] + ")";
            out += left + help + "\n";
        }
    }
    out += "\nOne dash or two: -count and --count are the same; a value may follow '='.\n\n";
    out += "Where $WAYLAND_DISPLAY names a Wayland compositor that answers, /s and the window of its own draw\n"
           "there (/s on every output, over panels where the compositor has a layer shell); X11 otherwise, and\n"
           "always for --root, --window-id, $XSCREENSAVER_WINDOW and /p. --x11 and --wayland choose.\n\n";
    return out + settings_sources_text(ini_path);
}

// Writes a bash script from the same table the parser uses, so a new row is completed without any
// change here. The program's name becomes part of a shell function's name and has to be usable as
// one.
std::string bash_completion(std::string_view program) {
    const std::string p(program);
    std::string flags;
    for (const OptionRow& r : kRows)
        if (!r.help.empty()) flags += (flags.empty() ? "--" : " --") + std::string(r.name);
    // What follows each flag that takes a value: file names, folders, the
    // few numbers a short range holds, or nothing to offer.
    std::string values;
    for (const OptionRow& r : kRows) {
        std::string words;
        switch (r.arg) {
            // This continues the loop over the rows, not just the switch, so a flag without a
            // value gets no case arm and the script goes on to offer the flags again.
            case ArgKind::none: continue;
            case ArgKind::file: words = "$(compgen -f -- \"$cur\")"; break;
            case ArgKind::folder: words = "$(compgen -d -- \"$cur\")"; break;
            case ArgKind::integer:
                // Ranges of up to 17 values are listed one by one: 0 to 3 becomes "0 1 2 3". For a
                // wider range the words stay empty, and the arm below then offers nothing.
                if (r.high - r.low <= 16) {
                    std::string numbers;
                    for (std::int64_t v = r.low; v <= r.high; ++v) numbers += (numbers.empty() ? "" : " ") + std::to_string(v);
                    words = "$(compgen -W \"" + numbers + "\" -- \"$cur\")";
                }
                break;
            case ArgKind::microseconds:
            case ArgKind::window_id:
            case ArgKind::geometry:
            case ArgKind::size:
            case ArgKind::seed:
            case ArgKind::text: break;
        }
        // Names of files and folders are shown as such (a folder with its slash).
        const bool names = r.arg == ArgKind::file || r.arg == ArgKind::folder;
        // One arm covers both spellings of the flag and returns, so the list of flags is never
        // offered where a value belongs. The error output of compopt is discarded, so a shell
        // without it still completes the names.
        values += "        -" + std::string(r.name) + "|--" + std::string(r.name) + ")\n" +
                  (names ? "            compopt -o filenames 2>/dev/null\n" : "") + "            COMPREPLY=(" + words +
                  ")\n            return ;;\n";
    }
    const std::string fn = "_" + p;
    // The slash switches are offered only for the first word, which is the one place the parser
    // accepts them. The test on COMP_CWORD keeps the script from reading a word before the first.
    return "# bash completion for " + p + ", written from its table of options.\n" + fn + "() {\n" +
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
           "    [ \"$COMP_CWORD\" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    case $prev in\n" + values +
           "    esac\n"
           "    if [ \"$COMP_CWORD\" -eq 1 ] && [[ $cur == /* || -z $cur ]]; then\n"
           "        COMPREPLY=($(compgen -W \"/s /p /c /a " + flags + "\" -- \"$cur\"))\n"
           "    else\n"
           "        COMPREPLY=($(compgen -W \"" + flags + "\" -- \"$cur\"))\n"
           "    fi\n"
           "}\n"
           "complete -F " + fn + " " + p + "\n";
}

// Kept apart from hack_usage, which appends it as its last paragraph. The path is inserted as
// given, ahead of the general form of the location.
std::string settings_sources_text(std::string_view ini_path) {
    return "Run by XScreenSaver (--root, --window-id, or with $XSCREENSAVER_WINDOW set), the options on the\n"
           "command line are the settings: XScreenSaver's settings give them, and an option left off takes\n"
           "its default. In a window of its own, with /s or /p and in the recorder, the options come from\n"
           "the settings file " +
           std::string(ini_path) +
           "\n($XDG_CONFIG_HOME/pomuSaver/settings.ini, section [Option]), and those given on the command line\n"
           "take their place for the run; the file is never written by them.\n";
}

}  // namespace pomu
