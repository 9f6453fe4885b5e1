// The settings dialog frmSet: the control table, the toolkit's notification
// rule and the handlers. Portable: no platform header, no clock; the
// platform delivers Timer1's ticks and the user's actions.
#include "options/settings_dialog.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "options/options.h"
#include "seam/platform.h"

namespace pomu {

namespace {

// Keeps the dialog as a constant table of controls plus one small changeable state record per
// control, both indexed by the SetControl value. User actions come in through click and scroll,
// which end in set_value or, for a button, in close_settings; set_value brings the value into its
// legal form, stores it and then runs the handler that updates dependent controls.
// fill_from_options copies the options into the controls, and they go back to m_.options and the
// store only when close_settings gets index 1. The form has to be constructed, filled and then
// opened, in that order. Once loaded_ is false, clicks, scrolling, timer ticks and closing have no
// effect.
constexpr FontSpec kNoFont{};
constexpr FontSpec k975{true, 9.75, false, false};
constexpr FontSpec k12{true, 12, false, false};
constexpr FontSpec k1575{true, 15.75, false, false};
constexpr FontSpec k12Bold{true, 12, true, false};
constexpr FontSpec k1575BoldItalic{true, 15.75, true, true};

constexpr Pixel kBrown = 0x804000;
constexpr Pixel kRedBrown = 0x804040;
constexpr Pixel kGrey = 0xC0C0C0;

constexpr ColourRole kGiven = ColourRole::given;
constexpr ColourRole kDefault = ColourRole::platform_default;
constexpr ColourRole kWindow = ColourRole::system_window;
constexpr ScrollRange kNoRange{};
// The three scroll bars take the range and steps of the option they edit.
constexpr ScrollRange kBearCountScroll = scroll_range(option_spec(&Options::bear_count));
constexpr ScrollRange kSpeedScroll = scroll_range(option_spec(&Options::tick_interval));
constexpr ScrollRange kFallRarityScroll = scroll_range(option_spec(&Options::fall_rarity));

using C = SetControl;
using K = ControlKind;
constexpr std::optional<SetControl> kForm{};

// The form's controls: kind, container, caption, left, top, width, height
// (twips in the container), tab place, font, text and back colours, centred,
// scroll range, design value, visible in the design.
constexpr std::array<ControlSpec, kSetControlCount> kControls{{
    // The bear count.
    {C::Frame2, "Frame2", K::frame, kForm, "くまの数", 120, 120, 3975, 975, 7, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::HScroll1, "HScroll1", K::hscroll, C::Frame2, "", 240, 240, 2805, 270, 9, kNoFont, 0, kDefault, 0, kDefault, false, kBearCountScroll, 1, true},
    {C::Label1, "Label1", K::label, C::Frame2, "15", 3000, 240, 495, 315, 8, k1575, kBrown, kGiven, kGrey, kGiven, true, kNoRange, 0, true},
    {C::Label6, "Label6", K::label, C::Frame2, "ひき", 3480, 360, 375, 255, 12, k975, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Label5, "Label5", K::label, C::Frame2, "おおい", 2880, 600, 735, 255, 11, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Label4, "Label4", K::label, C::Frame2, "すくない", 120, 600, 855, 255, 10, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    // The speed.
    {C::Frame1, "Frame1", K::frame, kForm, "はやさ", 120, 1080, 3975, 975, 3, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::HScroll2, "HScroll2", K::hscroll, C::Frame1, "", 240, 240, 3495, 255, 4, kNoFont, 0, kDefault, 0, kDefault, false, kSpeedScroll, 1, true},
    {C::Label2, "Label2", K::label, C::Frame1, "おそい", 3120, 600, 735, 255, 5, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Label3, "Label3", K::label, C::Frame1, "はやい", 120, 600, 735, 255, 6, k12, kRedBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    // Falls: Check3 lies on Frame4's top edge as its title.
    {C::Check3, "Check3", K::check, kForm, "くまがころぶ", 4440, 120, 1575, 255, 28, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Frame4, "Frame4", K::frame, kForm, "", 4320, 150, 3615, 945, 24, kNoFont, 0, kDefault, 0, kDefault, false, kNoRange, 0, true},
    {C::HScroll3, "HScroll3", K::hscroll, C::Frame4, "", 240, 240, 3135, 255, 25, kNoFont, 0, kDefault, 0, kDefault, false, kFallRarityScroll, 10, true},
    {C::Label12, "Label12", K::label, C::Frame4, "かなりころぶ", 120, 600, 1335, 255, 27, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Label11, "Label11", K::label, C::Frame4, "すこしころぶ", 2160, 600, 1335, 255, 26, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    // Background and shadows: Check2 lies on Frame3's top edge as its title.
    {C::Check2, "Check2", K::check, kForm, "背景を黒くしない", 4440, 1125, 2055, 255, 21, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 1, true},
    {C::Frame3, "Frame3", K::frame, kForm, "", 4320, 1110, 3615, 1215, 17, kNoFont, 0, kDefault, 0, kDefault, false, kNoRange, 0, true},
    {C::Option1, "Option1", K::option, C::Frame3, "影を残さない", 600, 350, 2295, 255, 18, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Option2, "Option2", K::option, C::Frame3, "ﾗﾝﾀﾞﾑに影を残す", 600, 620, 2295, 255, 19, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Option3, "Option3", K::option, C::Frame3, "画面を消していく", 600, 900, 2535, 240, 20, k12, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    // The rest of the form.
    {C::Check1, "Check1", K::check, kForm, "ﾏｳｽ移動でｽｸﾘｰﾝｾｲﾊﾞｰを解除しない", 4440, 2475, 3240, 255, 0, kDefaultDialogFont, kBrown, kGiven, kGrey, kGiven, false, kNoRange, 1, true},
    {C::Label7, "Label7", K::label, kForm, "Plimsey wobbet Ｓａｖｅｒ", 240, 2160, 3735, 375, 13, k1575BoldItalic, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Label8, "Label8", K::label, kForm, "Ｖｅｒ. 1.07", 2880, 2520, 1095, 255, 14, k12Bold, kBrown, kGiven, 0, kDefault, false, kNoRange, 0, true},
    {C::Label9, "Label9", K::label, kForm, "フリーソフトです", 1440, 2880, 2415, 255, 15, kDefaultDialogFont, 0, kDefault, 0, kDefault, false, kNoRange, 0, true},
    {C::Label10, "Label10", K::label, kForm, "ご感想をお待ちしています", 1440, 3120, 2775, 255, 16, kDefaultDialogFont, 0, kDefault, 0, kDefault, false, kNoRange, 0, true},
    // The two pictures share one place; Picture2 lies in front.
    {C::Picture2, "Picture2", K::picture, kForm, "", 240, 2640, 735, 735, 23, kNoFont, 0, kDefault, 0, kWindow, false, kNoRange, 0, true},
    {C::Picture1, "Picture1", K::picture, kForm, "", 240, 2640, 735, 735, 22, kNoFont, 0, kDefault, 0, kWindow, false, kNoRange, 0, true},
    // The button array Command: element 0 and element 1, neither the default
    // nor the cancel button.
    {C::Command0, "Command(0)", K::button, kForm, "CANCEL", 4320, 2880, 1695, 495, 1, k975, 0, kDefault, 0, kDefault, false, kNoRange, 0, true},
    {C::Command1, "Command(1)", K::button, kForm, "Ｏ    Ｋ", 6240, 2880, 1695, 495, 2, k975, 0, kDefault, 0, kDefault, false, kNoRange, 0, true},
}};

// control_spec and frmSet::index turn a SetControl straight into an array position, so a row out
// of place would give one control the data of another. A row left out fails too: the last element
// is then value-initialised with id 0, which is not its position. A new control needs its enum
// name, its row at the same place and a larger kSetControlCount.
constexpr bool table_in_enum_order() {
    for (std::size_t i = 0; i < kControls.size(); ++i)
        if (static_cast<std::size_t>(kControls[i].id) != i) return false;
    return true;
}
static_assert(table_in_enum_order(), "the control table is indexed by SetControl");

}  // namespace

const std::array<ControlSpec, kSetControlCount>& settings_controls() { return kControls; }
// There is no range check: c has to be one of the named controls, whose values run from 0 to 28.
const ControlSpec& control_spec(SetControl c) { return kControls[static_cast<std::size_t>(c)]; }

// An inch has 1440 twips. At 96 pixels per inch the client width of 8070 twips gives 538 pixels,
// and a top of 350 twips gives 23.33, so 23. A half is rounded away from zero.
std::int32_t twips_to_pixels(double twips, double pixels_per_inch) {
    return static_cast<std::int32_t>(std::lround(twips * pixels_per_inch / 1440.0));
}

// Half of the space left over goes on each side: a screen 15360 twips wide and a dialog 8160 wide
// give a left edge of 3600. A dialog larger than the screen gets a negative edge; nothing is
// clamped here.
TwipsPoint centred_position(double screen_width_twips, double screen_height_twips, double outer_width_twips,
                            double outer_height_twips) {
    TwipsPoint p;
    p.left = (screen_width_twips - outer_width_twips) / 2;
    p.top = (screen_height_twips - outer_height_twips) / 2;
    return p;
}

std::string label_number_text(std::int16_t value) {
    // For a negative number std::to_string already puts the minus sign where the blank would
    // stand. Zero takes the blank and reads " 0".
    if (value < 0) return std::to_string(value);
    return " " + std::to_string(value);
}

// Writes state_ directly instead of going through set_value, so no handler runs: Label1 still
// reads "15" while HScroll1 holds 1, until fill_from_options sets the label. The form keeps
// references to m and platform, so both must outlive it.
frmSet::frmSet(Module1& m, Platform& platform) : m_(m), platform_(platform) {
    for (const ControlSpec& spec : kControls) {
        ControlState& s = state_[index(spec.id)];
        s.value = spec.design_value;
        s.visible = spec.design_visible;
        s.caption = std::string(spec.caption);
    }
}

// The order of the tests stands for the stacking order. In the design state both pictures are
// visible and Picture2 is the one reported; with both hidden there is none.
std::optional<SetControl> frmSet::shown_picture() const {
    if (visible(SetControl::Picture2)) return SetControl::Picture2;
    if (visible(SetControl::Picture1)) return SetControl::Picture1;
    return std::nullopt;
}

// The new value is stored before the handler is called, because the handlers take no argument and
// read it back through value(). The enabled state is not looked at, so the program can fill a
// disabled control; click and scroll do that check for the user's actions.
void frmSet::set_value(SetControl c, std::int16_t v) {
    const ControlSpec& spec = control_spec(c);
    ControlState& s = state_[index(c)];
    switch (spec.kind) {
        case ControlKind::hscroll: {
            // Clamped before the comparison, so a request beyond the end where the bar already
            // stands counts as no change: with HScroll1 at 15, asking for 99 raises nothing.
            std::int16_t held = std::clamp(v, spec.range.min, spec.range.max);
            if (held == s.value) return;
            s.value = held;
            if (c == SetControl::HScroll1) hscroll1_Change();
            return;
        }
        case ControlKind::check: {
            // A negative number leaves a check box unchecked, unlike an option button, which any
            // nonzero value selects. A stored mouse mode of 5 becomes 1 here.
            std::int16_t held = v <= 0 ? 0 : 1;
            if (held == s.value) return;
            s.value = held;
            if (c == SetControl::Check3) Check3_Click();
            if (c == SetControl::Check2) Check2_Click();
            return;
        }
        case ControlKind::option: {
            std::int16_t held = v != 0 ? 1 : 0;
            // Option buttons have no handler, so there is no test for an unchanged value.
            // Assigning 0 clears this button alone and may leave its frame with none selected.
            s.value = held;
            // Selecting one option button clears the others in its frame.
            if (held)
                for (const ControlSpec& other : kControls)
                    if (other.kind == ControlKind::option && other.id != c && other.container == spec.container)
                        state_[index(other.id)].value = 0;
            return;
        }
        default:
            return;
    }
}

// The loaded_ test keeps a click that arrives after closing from changing the state or storing a
// second time.
void frmSet::click(SetControl c) {
    if (!loaded_ || !enabled(c)) return;
    switch (control_spec(c).kind) {
        case ControlKind::check: set_value(c, value(c) ? 0 : 1); return;
        // Clicking a selected option button leaves it selected; only choosing another one in the
        // frame clears it.
        case ControlKind::option: set_value(c, 1); return;
        case ControlKind::button: Command_Click(c == SetControl::Command1 ? 1 : 0); return;
        default: return;
    }
}

// Turns the action into a wanted position, clamps it and hands it to set_value, which decides
// whether anything changed. position counts only for thumb_release.
void frmSet::scroll(SetControl c, ScrollAction action, std::int16_t position) {
    const ControlSpec& spec = control_spec(c);
    if (!loaded_ || !enabled(c) || spec.kind != ControlKind::hscroll) return;
    const ScrollRange& r = spec.range;
    std::int32_t now = value(c);
    std::int32_t next = now;
    switch (action) {
        case ScrollAction::line_left: next = now - r.small_change; break;
        case ScrollAction::line_right: next = now + r.small_change; break;
        case ScrollAction::page_left: next = now - r.large_change; break;
        case ScrollAction::page_right: next = now + r.large_change; break;
        case ScrollAction::to_min: next = r.min; break;
        case ScrollAction::to_max: next = r.max; break;
        case ScrollAction::thumb_track: return;  // no notification while the thumb is dragged
        case ScrollAction::thumb_release: next = position; break;
    }
    // The steps are added in 32 bits and clamped before the value is narrowed to 16. On the speed
    // bar a page left from 20 asks for -30 and gives 1; a page right from 180 asks for 230 and
    // gives 200.
    next = std::clamp<std::int32_t>(next, r.min, r.max);
    set_value(c, static_cast<std::int16_t>(next));
}

void frmSet::close_from_system() {
    if (loaded_) close_settings(0);
}

namespace {

// Frames, labels and pictures have a tab place in the table as well, but Tab must pass over them.
bool takes_focus(ControlKind k) {
    return k == ControlKind::check || k == ControlKind::option || k == ControlKind::hscroll ||
           k == ControlKind::button;
}

// std::sort does not keep the order of equal elements, so the tab places in the table have to stay
// distinct, as they are now (0 to 28). Two controls sharing a place would also make next_focus
// step over one of them, since it looks for a strictly higher or lower place.
std::vector<SetControl> by_tab_place(std::vector<SetControl> controls) {
    std::sort(controls.begin(), controls.end(), [](SetControl a, SetControl b) {
        return control_spec(a).tab_index < control_spec(b).tab_index;
    });
    return controls;
}

}  // namespace

// Works in two passes, because whether an option button belongs in the sequence depends on whether
// any of them is selected. With everything enabled and Option2 selected the places are 0, 1, 2, 4,
// 9, 19, 21, 25, 28, from Check1 to Check3.
std::optional<SetControl> frmSet::next_focus(std::optional<SetControl> from, bool backwards) const {
    std::vector<SetControl> all;
    bool any_selected = false;
    for (const ControlSpec& spec : kControls) {
        if (!takes_focus(spec.kind)) continue;
        all.push_back(spec.id);
        // The selection is looked for across the whole form, not frame by frame. This fits as long
        // as all option buttons share Frame3; a second group would need its own flag.
        if (spec.kind == ControlKind::option && value(spec.id)) any_selected = true;
    }
    std::vector<SetControl> seq;
    bool first_option = true;
    for (SetControl c : by_tab_place(all)) {
        if (!enabled(c) || !visible(c)) continue;
        if (control_spec(c).kind == ControlKind::option) {
            // Disabled and hidden buttons were skipped above, so with nothing selected the first
            // usable one by tab place stands for the group.
            bool take = any_selected ? value(c) != 0 : first_option;
            first_option = false;
            if (!take) continue;
        }
        seq.push_back(c);
    }
    if (seq.empty()) return std::nullopt;
    if (!from) return backwards ? seq.back() : seq.front();
    // By tab place, so that a control outside the sequence (a disabled one,
    // an option button that is not selected) still has a next and a last.
    const int place = control_spec(*from).tab_index;
    if (backwards) {
        // Walking down from the highest place, the first one below `from` is the nearest. From
        // HScroll1 at 9 this finds HScroll2 at 4; from Check1 at 0 nothing is lower, so the focus
        // goes round to the last.
        for (auto it = seq.rbegin(); it != seq.rend(); ++it)
            if (control_spec(*it).tab_index < place) return *it;
        return seq.back();
    }
    for (SetControl c : seq)
        if (control_spec(c).tab_index > place) return c;
    return seq.front();
}

std::optional<SetControl> frmSet::next_option(SetControl from, bool backwards) const {
    const ControlSpec& spec = control_spec(from);
    if (spec.kind != ControlKind::option) return std::nullopt;
    std::vector<SetControl> group;
    // `from` joins the group even when it is disabled, so the search below always finds it.
    for (const ControlSpec& s : kControls)
        if (s.kind == ControlKind::option && s.container == spec.container && (s.id == from || enabled(s.id)))
            group.push_back(s.id);
    group = by_tab_place(group);
    auto it = std::find(group.begin(), group.end(), from);
    if (group.size() < 2) return std::nullopt;
    std::size_t i = static_cast<std::size_t>(it - group.begin());
    // Adding the size less one steps back without taking the unsigned index below zero: from
    // Option1 in a group of three, (0 + 2) % 3 is 2, which is Option3. Forward from there, 3 % 3
    // is 0 again.
    i = backwards ? (i + group.size() - 1) % group.size() : (i + 1) % group.size();
    return group[i];
}

void frmSet::hscroll1_Change() {
    state_[index(SetControl::Label1)].caption = label_number_text(value(SetControl::HScroll1));
}

// Disabling the bar keeps its value, so OK stores the fall rarity even while falls are switched
// off.
void frmSet::Check3_Click() { set_enabled(SetControl::HScroll3, value(SetControl::Check3) != 0); }

// Only the enabled state changes. The selected button stays selected, so unchecking and checking
// Check2 again brings back the same choice.
void frmSet::Check2_Click() {
    bool on = value(SetControl::Check2) != 0;
    set_enabled(SetControl::Option1, on);
    set_enabled(SetControl::Option2, on);
    set_enabled(SetControl::Option3, on);
}

// Swaps the two pictures. As both start visible, the first tick only hides Picture1 behind
// Picture2 and the picture seen stays the same; from the second tick on they alternate. If both
// are hidden, nothing happens.
void frmSet::Timer1_Timer() {
    if (!loaded_) return;
    if (visible(SetControl::Picture1)) {
        set_visible(SetControl::Picture1, false);
        set_visible(SetControl::Picture2, true);
    } else if (visible(SetControl::Picture2)) {
        set_visible(SetControl::Picture2, false);
        set_visible(SetControl::Picture1, true);
    }
}

void frmSet::Command_Click(std::int16_t Index) { close_settings(Index); }

// Both buttons and a close from the system end here, and the loaded_ test lets it take effect
// once. Any index but 1 leaves the options and the store untouched.
void frmSet::close_settings(std::int16_t index) {
    if (!loaded_) return;
    if (index == 1) {
        Options& o = m_.options;
        // The values come from the controls, so they are already within the dialog's ranges. An
        // option loaded from outside its range is changed by OK even if the user touched nothing:
        // a tick_interval of 500 was clamped to 200 when the bar was filled, and 200 is stored.
        o.bear_count = value(SetControl::HScroll1);
        o.tick_interval = value(SetControl::HScroll2);
        o.mouse_mode = value(SetControl::Check1);
        o.falls_enabled = value(SetControl::Check3);
        o.fall_rarity = value(SetControl::HScroll3);
        // The first rule that applies; with no option button selected the
        // loaded value stays.
        if (value(SetControl::Check2) == 0)
            o.kage_mode = 0;
        else if (value(SetControl::Option1))
            o.kage_mode = 1;
        else if (value(SetControl::Option2))
            o.kage_mode = 2;
        else if (value(SetControl::Option3))
            o.kage_mode = 3;
        // The options in memory are set before the write and keep their new values when it fails.
        // The dialog closes either way, and store_failed() tells the two outcomes apart.
        store_failed_ = !store_options(o, platform_);
    }
    unload();
}

// Only the flag drops; the object and its state stay in m.settings_dialog, so values and
// store_failed() can still be read after closing.
void frmSet::unload() { loaded_ = false; }

// Expects the controls in their design state, as the constructor leaves them, and assigns through
// set_value so that the ranges and handlers apply as they do for the user.
void frmSet::fill_from_options() {
    const Options& o = m_.options;
    // Label1 from HScroll1's design value, before the count is assigned: a
    // count of 1 raises no change and Label1 already shows it.
    hscroll1_Change();
    set_value(SetControl::Check1, o.mouse_mode);
    set_value(SetControl::HScroll1, o.bear_count);
    set_value(SetControl::HScroll2, o.tick_interval);
    set_value(SetControl::Check3, o.falls_enabled);
    // Check3 starts unchecked and HScroll3 enabled, so assigning 0 above is no change and
    // Check3_Click does not run. Without this line the bar would stay enabled while falls are off.
    set_enabled(SetControl::HScroll3, value(SetControl::Check3) != 0);
    set_value(SetControl::HScroll3, o.fall_rarity);
    // Modes 1 to 3 rely on the design value of Check2, which is checked; no case here checks it.
    switch (o.kage_mode) {
        case 1:
            set_value(SetControl::Option1, 1);
            set_value(SetControl::Option2, 0);
            set_value(SetControl::Option3, 0);
            break;
        case 2:
            set_value(SetControl::Option2, 1);
            set_value(SetControl::Option1, 0);
            set_value(SetControl::Option3, 0);
            break;
        case 3:
            set_value(SetControl::Option3, 1);
            set_value(SetControl::Option1, 0);
            set_value(SetControl::Option2, 0);
            break;
        case 0:
            // Option2 stays selected behind the unchecked Check2, so checking
            // Check2 again offers "random shadows".
            set_value(SetControl::Option3, 0);
            set_value(SetControl::Option1, 0);
            set_value(SetControl::Option2, 1);
            // This is a real change from the design value 1, so Check2_Click runs and disables all
            // three option buttons.
            set_value(SetControl::Check2, 0);
            break;
        default:
            // No option button selected; OK keeps the stored value.
            break;
    }
}

// Until this has run, position() returns 0, 0.
TwipsPoint frmSet::place_on_screen(double screen_width_twips, double screen_height_twips, double outer_width_twips,
                                   double outer_height_twips) {
    position_ = centred_position(screen_width_twips, screen_height_twips, outer_width_twips, outer_height_twips);
    return position_;
}

void show_settings(Module1& m, Platform& platform) {
    // At most once per process.
    if (m.settings_dialog) return;
    // The pointer is set before the platform is called and is not cleared on closing, so a later
    // call returns at the test above even when the dialog has been closed. The controls are filled
    // before the window opens, so it shows the current options from the start.
    m.settings_dialog = std::make_shared<frmSet>(m, platform);
    m.settings_dialog->fill_from_options();
    // The platform creates the window from the table, centres it through
    // place_on_screen and shows it without waiting, with no owner.
    platform.open_settings_dialog(*m.settings_dialog);
}

}  // namespace pomu
