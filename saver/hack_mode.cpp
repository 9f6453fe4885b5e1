// The scene run without a wake check, and the command line of the program
// that runs it that way.
#include "saver/hack_mode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "options/options.h"
#include "saver/saver.h"
#include "scene/bears.h"
#include "scene/scene.h"

namespace pomu {
namespace {

std::int32_t side(std::int32_t v) { return std::clamp(v, std::int32_t{1}, kMaxDrawingSide); }

void size_buffers(Module1& m, std::int32_t w, std::int32_t h) {
    set_drawing_area(m, static_cast<std::int16_t>(w), static_cast<std::int16_t>(h));
    m.scene.scr_bkg.resize(w, h);
    m.scene.scr_work.resize(w, h);
}

}  // namespace

void hack_start(Module1& m, Platform& platform, std::int32_t width, std::int32_t height) {
    if (m.scene.pat0.width() == 0 || m.scene.pat13.width() == 0) load_sheets(m.scene);
    size_buffers(m, side(width), side(height));
    init_scene(m, platform);
}

void hack_tick(Module1& m, Platform& platform) {
    spawn_bears(m, platform);
    render_frame(m, platform);
}

void hack_resize(Module1& m, Platform& platform, std::int32_t width, std::int32_t height) {
    const std::int32_t w = side(width);
    const std::int32_t h = side(height);
    if (w == m.area.scr_w && h == m.area.scr_h) return;
    size_buffers(m, w, h);
    const std::int16_t kage = m.options.kage_mode;
    if (kage >= 1 && kage <= 3) platform.capture_desktop(m.scene.scr_bkg, 0, 0);
    m.scene.full_refresh = true;
}

std::vector<std::pair<std::string_view, std::string>> override_settings(const OptionOverrides& o) {
    // In the order of the option table.
    using Field = std::optional<std::int16_t> OptionOverrides::*;
    constexpr Field kFields[] = {&OptionOverrides::bear_count,    &OptionOverrides::mouse_mode,
                                 &OptionOverrides::tick_interval, &OptionOverrides::falls_enabled,
                                 &OptionOverrides::kage_mode,     &OptionOverrides::fall_rarity};
    static_assert(std::size(kFields) == kOptionTable.size());
    std::vector<std::pair<std::string_view, std::string>> out;
    for (std::size_t i = 0; i < kOptionTable.size(); ++i)
        if (const auto& v = o.*kFields[i]) out.emplace_back(kOptionTable[i].key, option_to_text(*v));
    return out;
}

std::int16_t delay_us_to_tick_interval(std::int32_t delay_us) {
    const double ms = std::nearbyint(static_cast<double>(delay_us) / 1000.0);  // ties to even
    return static_cast<std::int16_t>(std::clamp(ms, 1.0, 32767.0));
}

std::optional<std::uint32_t> parse_window_id(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (ec != std::errc{} || end != text.data() + text.size() || v == 0 || v > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(v);
}

namespace {

std::optional<std::int64_t> parse_integer(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return v;
}

// "WxH" with both sides 1 .. kMaxDrawingSide.
bool parse_size(std::string_view text, std::int32_t& w, std::int32_t& h) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return false;
    auto a = parse_integer(text.substr(0, x));
    auto b = parse_integer(text.substr(x + 1));
    if (!a || !b || *a < 1 || *b < 1 || *a > kMaxDrawingSide || *b > kMaxDrawingSide) return false;
    w = static_cast<std::int32_t>(*a);
    h = static_cast<std::int32_t>(*b);
    return true;
}

// An option that sets one of the six options from a number in a range.
struct RangedOption {
    std::string_view name;
    std::int64_t low;
    std::int64_t high;
    std::optional<std::int16_t> OptionOverrides::*field;
    bool microseconds;  // the value is a frame delay, stored as milliseconds
};

constexpr RangedOption kRangedOptions[] = {
    {"count", 1, 15, &OptionOverrides::bear_count, false},
    {"delay", 0, 1000000, &OptionOverrides::tick_interval, true},
    {"fall-rarity", 2, 100, &OptionOverrides::fall_rarity, false},
    {"background", 0, 3, &OptionOverrides::kage_mode, false},
    {"mouse-mode", 0, 1, &OptionOverrides::mouse_mode, false},
};

// Options that take a value, other than the ranged ones.
constexpr std::string_view kValueOptions[] = {"window-id", "geometry", "display", "record", "frames",
                                              "size",      "seed",     "desktop", "png-frames"};

bool is_system_switch(std::string_view a) {
    return a.size() >= 2 && a[0] == '/' && a.find_first_of("sSpPaAcC", 1) == 1;
}

}  // namespace

HackCommandLine parse_hack_command_line(std::span<const std::string_view> args) {
    HackCommandLine out;
    auto fail = [&](std::string message) {
        out.run = HackCommandLine::Run::error;
        out.error = std::move(message);
        return out;
    };

    std::size_t i = 0;
    bool window_option = false;
    bool root_option = false;
    bool record_option = false;
    bool frames_option = false;
    bool size_option = false;

    // The system's own switches come first: "/s", "/p ID", "/p:ID", "/a ID".
    if (!args.empty() && !args[0].empty() && args[0][0] == '/') {
        if (!is_system_switch(args[0])) return fail("unknown switch: " + std::string(args[0]));
        std::string sw(args[0]);
        i = 1;
        std::string handle;
        if (sw.size() > 3 && (sw[2] == ':' || sw[2] == ' ')) {
            handle = sw.substr(3);
            sw.resize(2);
        } else if (sw.size() == 2 && i < args.size() && !args[i].empty() && args[i][0] != '-') {
            handle = std::string(args[i]);
            ++i;
        } else if (sw.size() != 2) {
            return fail("unknown switch: " + sw);
        }
        if (!handle.empty()) {
            auto id = parse_window_id(handle);
            if (!id && handle != "0") return fail("not a window id: " + handle);
            sw += " " + std::to_string(id ? *id : 0u);
        }
        out.system_args = sw;
        out.run = HackCommandLine::Run::system_switch;
    }

    for (; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (a.size() < 2 || a[0] != '-') return fail("unexpected argument: " + std::string(a));
        a.remove_prefix(a[1] == '-' ? 2 : 1);
        std::optional<std::string_view> inline_value;
        if (auto eq = a.find('='); eq != std::string_view::npos) {
            inline_value = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        const std::string name(a);
        auto value = [&]() -> std::optional<std::string_view> {
            if (inline_value) return inline_value;
            if (i + 1 < args.size()) return args[++i];
            return std::nullopt;
        };

        // Flags.
        if (name == "help" || name == "h") {
            out.run = HackCommandLine::Run::help;
            return out;
        }
        bool is_flag = true;
        if (name == "root") root_option = true;
        else if (name == "window") window_option = true;
        else if (name == "falls") out.overrides.falls_enabled = 1;
        else if (name == "no-falls") out.overrides.falls_enabled = 0;
        else if (name == "no-shm") out.no_shm = true;
        else is_flag = false;
        if (is_flag) {
            if (inline_value) return fail("--" + name + " takes no value");
            continue;
        }

        const RangedOption* ranged = nullptr;
        for (const RangedOption& r : kRangedOptions)
            if (r.name == name) ranged = &r;
        bool takes_value = ranged != nullptr;
        for (std::string_view v : kValueOptions) takes_value = takes_value || v == name;
        if (!takes_value) return fail("unknown option: " + std::string(args[i]));

        auto text = value();
        if (!text) return fail("--" + name + " needs a value");
        const std::string v(*text);

        if (ranged) {
            auto n = parse_integer(v);
            if (!n || *n < ranged->low || *n > ranged->high)
                return fail("--" + name + " takes a whole number from " + std::to_string(ranged->low) + " to " +
                            std::to_string(ranged->high) + ", not \"" + v + "\"");
            out.overrides.*(ranged->field) = ranged->microseconds
                                                 ? delay_us_to_tick_interval(static_cast<std::int32_t>(*n))
                                                 : static_cast<std::int16_t>(*n);
        } else if (name == "window-id") {
            auto id = parse_window_id(v);
            if (!id) return fail("not a window id: \"" + v + "\"");
            out.window_id = *id;
            out.target = DrawTarget::window_id;
        } else if (name == "geometry") {
            out.geometry = v;
        } else if (name == "display") {
            out.display = v;
        } else if (name == "record") {
            if (v.empty()) return fail("--record needs a file name");
            out.record_file = v;
            record_option = true;
        } else if (name == "frames") {
            auto n = parse_integer(v);
            if (!n || *n < 1 || *n > 1000000) return fail("--frames takes a whole number from 1 to 1000000");
            out.frames = static_cast<std::int32_t>(*n);
            frames_option = true;
        } else if (name == "size") {
            if (!parse_size(v, out.width, out.height))
                return fail("--size takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxDrawingSide));
            size_option = true;
        } else if (name == "seed") {
            std::uint64_t s = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s);
            if (v.empty() || ec != std::errc{} || end != v.data() + v.size())
                return fail("--seed takes a whole number from 0 to 18446744073709551615");
            out.seed = s;
        } else if (name == "desktop") {
            out.desktop_file = v;
        } else if (name == "png-frames") {
            out.png_frames = v;
        }
    }

    if (out.run == HackCommandLine::Run::system_switch) {
        if (window_option || root_option || out.target == DrawTarget::window_id || record_option)
            return fail("a switch such as /s or /p cannot be combined with --window, --root, --window-id or --record");
        return out;
    }
    if (record_option || frames_option || size_option) {
        if (!record_option || !frames_option || !size_option)
            return fail("the recorder needs --record FILE, --frames N and --size WxH");
        out.run = HackCommandLine::Run::record;
        return out;
    }
    if (!out.desktop_file.empty() || !out.png_frames.empty())
        return fail("--desktop and --png-frames belong to the recorder (--record)");
    // Where to draw: a window id first, then the root, else a window of its own.
    if (out.target != DrawTarget::window_id) out.target = root_option ? DrawTarget::root : DrawTarget::own_window;
    out.run = HackCommandLine::Run::draw;
    return out;
}

std::string hack_usage(std::string_view program) {
    const std::string p(program);
    return "usage: " + p + " [options]                 bears in a window of their own\n" +
           "       " + p + " --root [options]          in $XSCREENSAVER_WINDOW, else the root window\n" +
           "       " + p + " --window-id ID [options]  in the window ID (0x... or decimal)\n" +
           "       " + p + " /s | /p ID | /a           full-screen saver, still preview in ID, password (none)\n" +
           "       " + p + " --record FILE.gif --frames N --size WxH [--seed S] [--desktop PICTURE]\n" +
           "                 [--png-frames FOLDER] [options]   no display: an animated GIF\n" +
           "\n"
           "options (each overrides the stored setting for this run only):\n"
           "  --count N          bears at once, 1 to 15\n"
           "  --delay US         frame delay in microseconds (20000 = 20 ms)\n"
           "  --falls, --no-falls  bears may trip and fall, or never\n"
           "  --fall-rarity N    one fall in N chances, 2 to 100\n"
           "  --background N     0 black; 1 desktop; 2 desktop with random shadows; 3 shadows on every step\n"
           "  --mouse-mode N     full-screen saver: 0 mouse movement wakes it, 1 only a click or a key\n"
           "  --geometry GEOM    size and place of the window of its own (WxH+X+Y)\n"
           "  --display NAME     the X display\n"
           "  --no-shm           present with plain images, never shared memory\n"
           "  --help             this text\n"
           "One dash or two: -count and --count are the same. The desktop picture is a PNG or a binary PPM.\n";
}

}  // namespace pomu
