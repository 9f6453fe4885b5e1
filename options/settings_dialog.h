// The settings dialog frmSet: its control table (as data), the state of every
// control, the toolkit's notification rule and the dialog's handlers.
// Portable: the platform creates the controls from the table, feeds the
// user's actions in and shows the state back; it holds no rule of its own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "options/options.h"
#include "pixels/surface.h"
#include "state/module1.h"

namespace pomu {

// Every control of frmSet, in the order of the control table. The value is
// also the control's identifier on platforms that number their controls
// (the platform adds kSettingsControlIdBase).
enum class SetControl : std::uint8_t {
    Frame2, HScroll1, Label1, Label6, Label5, Label4,
    Frame1, HScroll2, Label2, Label3,
    Check3, Frame4, HScroll3, Label12, Label11,
    Check2, Frame3, Option1, Option2, Option3,
    Check1, Label7, Label8, Label9, Label10, Picture2, Picture1,
    Command0, Command1,
};
inline constexpr std::size_t kSetControlCount = 29;
inline constexpr int kSettingsControlIdBase = 1000;

enum class ControlKind : std::uint8_t { frame, hscroll, label, check, option, button, picture };

// A font: "ＭＳ Ｐゴシック" with the Shift-JIS character set at size_pt, or
// the dialog's default font when `named` is false.
struct FontSpec {
    bool named = false;
    double size_pt = 0;
    bool bold = false;
    bool italic = false;
};
inline constexpr std::string_view kDialogFontFace = "ＭＳ Ｐゴシック";
inline constexpr int kShiftJisCharset = 128;
// The dialog's default font, for the controls that name none.
inline constexpr FontSpec kDefaultDialogFont{true, 9, false, false};

enum class ColourRole : std::uint8_t {
    platform_default,  // none given: the form's light grey behind, the system's button text
    given,             // the colour in the table
    system_window,     // the system's window colour (picture boxes' background)
};

// One row of the control table: positions and sizes in twips, relative to
// the container (the form or a frame).
struct ControlSpec {
    SetControl id;
    std::string_view name;
    ControlKind kind;
    std::optional<SetControl> container;  // the frame that holds it; none: the form
    std::string_view caption;             // UTF-8
    std::int32_t left, top, width, height;
    std::int16_t tab_index;
    FontSpec font;
    Pixel text_colour;  // used when text_role is given
    ColourRole text_role;
    Pixel back_colour;  // used when back_role is given
    ColourRole back_role;
    bool centred;       // labels: centred text
    ScrollRange range;  // scroll bars: the range and steps of the option they edit
    // Design state: scroll value or check state (0/1), option selected (1/0),
    // and whether a picture box is visible.
    std::int16_t design_value;
    bool design_visible;
};

// The form itself.
inline constexpr std::int32_t kSettingsClientWidthTwips = 8070;
inline constexpr std::int32_t kSettingsClientHeightTwips = 3435;
inline constexpr Pixel kSettingsBackColour = 0xC0C0C0;
inline constexpr std::int32_t kTimer1IntervalMs = 500;

const std::array<ControlSpec, kSetControlCount>& settings_controls();
const ControlSpec& control_spec(SetControl c);

// Controls that lie in front of a control they overlap, in the order the
// platform raises them: the two check boxes over the top edges of the frames
// they title, and Picture2 over Picture1, so that Picture2 is seen first.
struct InFront {
    SetControl front;
    SetControl behind;
};
inline constexpr std::array<InFront, 3> kInFront{{
    {SetControl::Check3, SetControl::Frame4},
    {SetControl::Check2, SetControl::Frame3},
    {SetControl::Picture2, SetControl::Picture1},
}};

// Twips at a display's pixels per inch, rounded to the nearest pixel.
std::int32_t twips_to_pixels(double twips, double pixels_per_inch);

// Where the dialog goes: centred on the screen, the left edge first, then
// the top edge, as fractional twips (not rounded here).
struct TwipsPoint {
    double left = 0;
    double top = 0;
};
TwipsPoint centred_position(double screen_width_twips, double screen_height_twips, double outer_width_twips,
                            double outer_height_twips);

// Label1's text: the digits with one blank in front, the place of the sign
// (10 reads " 10", -3 reads "-3").
std::string label_number_text(std::int16_t value);

// What an action on a scroll bar asks for: the toolkit turns it into a new
// value, clamped to the range, and raises the change notification when the
// value changed. Dragging the thumb raises nothing until it is released.
enum class ScrollAction : std::uint8_t {
    line_left, line_right,  // an arrow or an arrow key: small change
    page_left, page_right,  // a click into the track: large change
    to_min, to_max,         // Home, End
    thumb_track,            // the thumb being dragged: no change yet
    thumb_release,          // the thumb let go at `position`
};

class frmSet {
public:
    // Loads the form hidden, with every control in its design state; Timer1
    // runs from here on (the platform delivers its ticks).
    frmSet(Module1& m, Platform& platform);

    // --- state the platform shows -------------------------------------------------
    std::int16_t value(SetControl c) const { return state_[index(c)].value; }
    bool enabled(SetControl c) const { return state_[index(c)].enabled; }
    bool visible(SetControl c) const { return state_[index(c)].visible; }
    const std::string& caption(SetControl c) const { return state_[index(c)].caption; }
    // The picture seen: Picture2 lies in front of Picture1.
    std::optional<SetControl> shown_picture() const;
    // Where show_settings centred the dialog (twips), once placed.
    TwipsPoint position() const { return position_; }
    bool loaded() const { return loaded_; }
    // OK was pressed and a write to the store failed (the store reported it).
    bool store_failed() const { return store_failed_; }

    // --- the toolkit's assignments, by the program or by the user ------------------
    // Scroll bars take the nearest value in their range; check boxes 0 or 1;
    // an option button selected (nonzero) clears the others in its frame. A
    // scroll bar or check box raises its notification at once, inside the
    // assignment, and only when the value actually changed.
    void set_value(SetControl c, std::int16_t v);
    void set_enabled(SetControl c, bool on) { state_[index(c)].enabled = on; }
    void set_visible(SetControl c, bool on) { state_[index(c)].visible = on; }

    // --- the user's actions (ignored on disabled controls) ---------------------------
    // A check box toggles, an option button is selected, a button is pressed.
    void click(SetControl c);
    void scroll(SetControl c, ScrollAction action, std::int16_t position = 0);
    // Escape, Alt+F4 or a close from the system: like CANCEL.
    void close_from_system();

    // --- keyboard focus ------------------------------------------------------------
    // The control Tab (or Shift+Tab) moves the focus to from `from` (none: the
    // form itself), by tab place: enabled, visible controls that take the
    // focus, and of the option buttons only the selected one (the first by
    // tab place when none is). None when no control can take it. From the
    // form itself this is also the control that has the focus at open.
    std::optional<SetControl> next_focus(std::optional<SetControl> from, bool backwards) const;
    // An arrow key on an option button: the next enabled one in its frame,
    // round the end; the platform focuses it and clicks it.
    std::optional<SetControl> next_option(SetControl from, bool backwards) const;

    // --- handlers ---------------------------------------------------------------
    void hscroll1_Change();
    void Check3_Click();
    void Check2_Click();
    void Timer1_Timer();
    void Command_Click(std::int16_t Index);
    void close_settings(std::int16_t index);

    // The part of show_settings that puts the options into the controls.
    void fill_from_options();
    // The dialog's placement, done by the platform once it knows its outer size:
    // centres the dialog and keeps the position (twips).
    TwipsPoint place_on_screen(double screen_width_twips, double screen_height_twips, double outer_width_twips,
                               double outer_height_twips);

private:
    struct ControlState {
        std::int16_t value = 0;
        bool enabled = true;
        bool visible = true;
        std::string caption;
    };
    static std::size_t index(SetControl c) { return static_cast<std::size_t>(c); }
    void unload();

    Module1& m_;
    Platform& platform_;
    std::array<ControlState, kSetControlCount> state_{};
    TwipsPoint position_{};
    bool loaded_ = true;
    bool store_failed_ = false;
};

// Opens the dialog (modeless) and returns while it stays open. The model
// lives in m.settings_dialog.
void show_settings(Module1& m, Platform& platform);

}  // namespace pomu
