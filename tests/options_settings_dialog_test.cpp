// The settings dialog's model: what it shows for a given store, what OK and
// CANCEL write, the scroll steps, the picture sequence and the placing rule.
// Each case starts the program with "/c" on the recording fake, whose store
// holds exactly the texts under test.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/main.h"
#include "fake_platform.h"
#include "options/settings_dialog.h"

namespace pomu {
namespace {

using testing::FakePlatform;
using C = SetControl;
using Store = std::vector<std::pair<std::string, std::string>>;

// The program as it stands with its settings dialog open. The members are destroyed in reverse
// order, so the module and the dialog it owns go before the platform the dialog writes to. The
// dialog pointer owns nothing: it borrows what m.settings_dialog holds.
struct Opened {
    FakePlatform platform;
    Module1 m;
    frmSet* dialog = nullptr;
};

// Starts the program on a fresh fake and returns it with the dialog open, so the caller plays the
// user. Everything lives on the heap behind one pointer, so the addresses of the platform, module
// and dialog stay the same when the result is handed back.
std::unique_ptr<Opened> open_with(const Store& store) {
    auto o = std::make_unique<Opened>();
    // The store has to be filled before Main runs, because the dialog takes its values from it
    // while opening. A key left out of the list is absent from the store, which is how a case asks
    // for that option's default.
    for (const auto& [key, text] : store) o->platform.store[{"pomuSaver", "Option", key}] = text;
    // Main comes back with the dialog still loaded; no loop here waits for the user, so the tests
    // can click and scroll afterwards.
    EXPECT_EQ(Main(o->m, o->platform, "/c"), Mode::settings);
    o->dialog = o->m.settings_dialog.get();
    EXPECT_NE(o->dialog, nullptr);
    // The dialog handed to the platform must be the very one the module owns, or the tests would
    // be driving a different object from the one shown.
    EXPECT_EQ(o->platform.dialog, o->dialog);
    return o;
}

// The recorded calls that store a setting. The tests compare the list as a vector, so a write that
// is missing, repeated or out of order fails just like a wrong value.
std::vector<std::string> writes(const FakePlatform& p) { return p.calls_starting("write_setting"); }

// The log of one complete OK, in the order the keys must be written. The arguments follow that
// same order, so six_writes("10", "0", "20", "0", "1", "50") means 10 bears, mouse mode 0, speed
// 20, falls off, kage mode 1 and rarity 50.
std::vector<std::string> six_writes(const std::string& count, const std::string& mouse, const std::string& speed,
                                    const std::string& djf, const std::string& kage, const std::string& kro) {
    // Each text must match the fake's log exactly, key and value joined by "=" with no blanks
    // round it.
    return {"write_setting number of pomu=" + count, "write_setting mouse mode=" + mouse,
            "write_setting pomu speed=" + speed,     "write_setting pomu djf=" + djf,
            "write_setting kage mode=" + kage,       "write_setting pomu kro=" + kro};
}

// What the dialog shows once it is open.
struct Shown {
    // Holds the number with its leading blank, as in " 10", so the expected texts carry that blank
    // too.
    std::string label1;
    std::int16_t hscroll1, hscroll2, hscroll3;
    // Follows Check3: the rarity bar takes input just while falls are switched on, but it shows
    // its value either way.
    bool hscroll3_enabled;
    std::int16_t check1, check2, check3;
    // Independent of options_enabled: a stored kage mode of 0 gives a selected Option2 with all
    // three buttons disabled, while 7 gives no selection with all three enabled.
    int selected_option;  // 1..3, 0: none
    bool options_enabled;
};

// Reads the controls back into one value to compare. It also checks what the struct cannot
// express: that no two option buttons are selected together and that the three are enabled or
// disabled as a group.
Shown shown(const frmSet& d) {
    // The first selected button wins here, so two selected at once would be hidden by this line;
    // the sum checked next is what catches that.
    int selected = d.value(C::Option1) ? 1 : d.value(C::Option2) ? 2 : d.value(C::Option3) ? 3 : 0;
    EXPECT_LE(d.value(C::Option1) + d.value(C::Option2) + d.value(C::Option3), 1) << "one option at most";
    // Option1 stands for the whole group, which holds because the other two are compared with it.
    bool on = d.enabled(C::Option1);
    EXPECT_EQ(d.enabled(C::Option2), on);
    EXPECT_EQ(d.enabled(C::Option3), on);
    return {d.caption(C::Label1), d.value(C::HScroll1), d.value(C::HScroll2), d.value(C::HScroll3),
            d.enabled(C::HScroll3), d.value(C::Check1), d.value(C::Check2), d.value(C::Check3),
            selected, on};
}

// One stored state and the controls it must produce. The name appears in the trace of a failing
// check.
struct ShowCase {
    const char* name;
    Store store;
    Shown expected;
};

// Loading turns stored texts into control states. A text outside a bar's range is brought to its
// nearer end: 0 bears shows 1, speed 500 shows 200 and odds of 1 show 2. The kage mode is not
// clamped like that: 7 or -1 simply selects no option button.
TEST(ShowSettings, ControlsShowTheStoredOptions) {
    // The expected values are positional, in the order of Shown's fields: label, the three bars,
    // whether HScroll3 is enabled, the three check boxes, the selected option and whether the
    // options are enabled.
    const ShowCase cases[] = {
        {"empty store: the defaults", {}, {" 10", 10, 20, 50, false, 0, 1, 0, 1, true}},
        {"bear_count 1 (no change raised, Label1 from HScroll1's design value)",
         {{"number of pomu", "1"}}, {" 1", 1, 20, 50, false, 0, 1, 0, 1, true}},
        {"bear_count 15", {{"number of pomu", "15"}}, {" 15", 15, 20, 50, false, 0, 1, 0, 1, true}},
        {"kage_mode 0: Check2 unchecked over a selected, disabled Option2",
         {{"kage mode", "0"}}, {" 10", 10, 20, 50, false, 0, 0, 0, 2, false}},
        {"kage_mode 1", {{"kage mode", "1"}}, {" 10", 10, 20, 50, false, 0, 1, 0, 1, true}},
        {"kage_mode 2", {{"kage mode", "2"}}, {" 10", 10, 20, 50, false, 0, 1, 0, 2, true}},
        {"kage_mode 3", {{"kage mode", "3"}}, {" 10", 10, 20, 50, false, 0, 1, 0, 3, true}},
        {"kage_mode 7: no option selected", {{"kage mode", "7"}}, {" 10", 10, 20, 50, false, 0, 1, 0, 0, true}},
        {"kage_mode -1: no option selected", {{"kage mode", "-1"}}, {" 10", 10, 20, 50, false, 0, 1, 0, 0, true}},
        {"falls_enabled 0 with fall_rarity 70: HScroll3 disabled at 70",
         {{"pomu djf", "0"}, {"pomu kro", "70"}}, {" 10", 10, 20, 70, false, 0, 1, 0, 1, true}},
        {"falls_enabled 1: HScroll3 enabled", {{"pomu djf", "1"}}, {" 10", 10, 20, 50, true, 0, 1, 1, 1, true}},
        {"mouse_mode 1 and tick_interval 200", {{"mouse mode", "1"}, {"pomu speed", "200"}},
         {" 10", 10, 200, 50, false, 1, 1, 0, 1, true}},
        {"the whole store 15,1,200,1,0,70",
         {{"number of pomu", "15"}, {"mouse mode", "1"}, {"pomu speed", "200"}, {"pomu djf", "1"},
          {"kage mode", "0"}, {"pomu kro", "70"}},
         {" 15", 15, 200, 70, true, 1, 0, 1, 2, false}},
        // Values no dialog stores show as the nearest value the control holds.
        {"out of range: 0 bears, speed 500, odds 1, mouse_mode 2, falls -4",
         {{"number of pomu", "0"}, {"pomu speed", "500"}, {"pomu kro", "1"}, {"mouse mode", "2"}, {"pomu djf", "-4"}},
         {" 1", 1, 200, 2, false, 1, 1, 0, 1, true}},
        {"out of range: negative count and speed", {{"number of pomu", "-5"}, {"pomu speed", "-1"}},
         {" 1", 1, 1, 50, false, 0, 1, 0, 1, true}},
    };
    // Every case opens its own dialog on its own store, so nothing carries over from one to the
    // next.
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = open_with(c.store);
        Shown s = shown(*o->dialog);
        const Shown& e = c.expected;
        EXPECT_EQ(s.label1, e.label1);
        EXPECT_EQ(s.hscroll1, e.hscroll1);
        EXPECT_EQ(s.hscroll2, e.hscroll2);
        EXPECT_EQ(s.hscroll3, e.hscroll3);
        EXPECT_EQ(s.hscroll3_enabled, e.hscroll3_enabled);
        EXPECT_EQ(s.check1, e.check1);
        EXPECT_EQ(s.check2, e.check2);
        EXPECT_EQ(s.check3, e.check3);
        EXPECT_EQ(s.selected_option, e.selected_option);
        EXPECT_EQ(s.options_enabled, e.options_enabled);
        // Opening writes nothing and reports nothing.
        EXPECT_TRUE(writes(o->platform).empty());
        // Odd or out-of-range texts must load quietly, so even the cases with such values expect
        // no report.
        EXPECT_TRUE(o->platform.reports.empty());
        EXPECT_TRUE(o->dialog->loaded());
    }
}

// A stored state, what the user does to the dialog, and the full log of writes after OK. The edit
// may hold checks of its own for states in between.
struct EditCase {
    const char* name;
    Store store;
    std::function<void(frmSet&)> edit;
    std::vector<std::string> written;  // after the edits and OK
};

// OK writes all six settings even when nothing was edited, and takes them from the controls rather
// than from the loaded texts. A speed stored as 500 therefore goes back as 200. The exception is a
// kage mode that selects no button: 7 is written again as 7 until the user picks an option.
TEST(CloseSettings, OkStoresWhatTheControlsShow) {
    const EditCase cases[] = {
        {"OK without edits on an empty store writes all six defaults", {}, [](frmSet&) {},
         six_writes("10", "0", "20", "0", "1", "50")},
        {"OK without edits writes the loaded values again",
         {{"number of pomu", "15"}, {"mouse mode", "1"}, {"pomu speed", "200"}, {"pomu djf", "1"},
          {"kage mode", "3"}, {"pomu kro", "70"}},
         [](frmSet&) {}, six_writes("15", "1", "200", "1", "3", "70")},
        {"kage_mode 0 stores 0", {{"kage mode", "0"}}, [](frmSet&) {}, six_writes("10", "0", "20", "0", "0", "50")},
        {"kage_mode 0, Check2 checked again: Option2 is selected, stores 2", {{"kage mode", "0"}},
         [](frmSet& d) {
             // Mode 0 was loaded with Option2 selected beneath the disabled group, so checking the
             // box again brings that choice to life and OK stores 2 instead of 0.
             d.click(C::Check2);
             EXPECT_TRUE(d.enabled(C::Option1));
             EXPECT_TRUE(d.enabled(C::Option2));
             EXPECT_TRUE(d.enabled(C::Option3));
             EXPECT_EQ(d.value(C::Option2), 1);
         },
         six_writes("10", "0", "20", "0", "2", "50")},
        {"Check2 unchecked over a selected Option3 stores 0", {{"kage mode", "3"}},
         [](frmSet& d) {
             // Unchecking disables the group but keeps the selection. The cleared Check2 decides
             // what is stored, so the result is 0 although Option3 still reads 1.
             d.click(C::Check2);
             EXPECT_EQ(d.value(C::Option3), 1);
             EXPECT_FALSE(d.enabled(C::Option3));
         },
         six_writes("10", "0", "20", "0", "0", "50")},
        {"kage_mode 7 is stored again when nothing is selected", {{"kage mode", "7"}}, [](frmSet&) {},
         six_writes("10", "0", "20", "0", "7", "50")},
        {"kage_mode 7, Option1 selected by the user: stores 1", {{"kage mode", "7"}},
         [](frmSet& d) { d.click(C::Option1); }, six_writes("10", "0", "20", "0", "1", "50")},
        {"selecting Option3 clears Option1", {},
         [](frmSet& d) {
             // Option1 is selected on an empty store, so this click has a neighbour to clear.
             d.click(C::Option3);
             EXPECT_EQ(d.value(C::Option1), 0);
         },
         six_writes("10", "0", "20", "0", "3", "50")},
        {"disabled option buttons ignore clicks", {{"kage mode", "0"}},
         [](frmSet& d) { d.click(C::Option3); }, six_writes("10", "0", "20", "0", "0", "50")},
        {"falls_enabled 0 with fall_rarity 70 stores both unchanged", {{"pomu djf", "0"}, {"pomu kro", "70"}},
         [](frmSet&) {}, six_writes("10", "0", "20", "0", "1", "70")},
        {"Check3 checked enables HScroll3; unchecked keeps its value", {{"pomu kro", "70"}},
         [](frmSet& d) {
             // The bar has to be enabled first or the scroll would be ignored. One arrow step
             // takes 70 to 75, and the second click on Check3 disables the bar without putting 70
             // back.
             d.click(C::Check3);
             EXPECT_TRUE(d.enabled(C::HScroll3));
             d.scroll(C::HScroll3, ScrollAction::line_right);
             d.click(C::Check3);
             EXPECT_FALSE(d.enabled(C::HScroll3));
             EXPECT_EQ(d.value(C::HScroll3), 75);
         },
         six_writes("10", "0", "20", "0", "1", "75")},
        {"HScroll3 disabled ignores the user", {{"pomu kro", "70"}},
         [](frmSet& d) { d.scroll(C::HScroll3, ScrollAction::line_right); },
         six_writes("10", "0", "20", "0", "1", "70")},
        {"HScroll3: an arrow moves 5, a track click 2", {{"pomu djf", "1"}},
         [](frmSet& d) {
             // The bar starts at the default 50: an arrow adds 5 to give 55, then a track click
             // takes off 2 to leave 53. The track step is the smaller one here, unlike HScroll2's.
             d.scroll(C::HScroll3, ScrollAction::line_right);
             EXPECT_EQ(d.value(C::HScroll3), 55);
             d.scroll(C::HScroll3, ScrollAction::page_left);
             EXPECT_EQ(d.value(C::HScroll3), 53);
         },
         six_writes("10", "0", "20", "1", "1", "53")},
        {"HScroll2: an arrow moves 10, a track click 50, the ends hold", {},
         [](frmSet& d) {
             // From the default 20 an arrow gives 30, and three track clicks of 50 give 180. A
             // fourth would reach 230 and is held at 200, the upper end.
             d.scroll(C::HScroll2, ScrollAction::line_right);
             EXPECT_EQ(d.value(C::HScroll2), 30);
             d.scroll(C::HScroll2, ScrollAction::page_right);
             d.scroll(C::HScroll2, ScrollAction::page_right);
             d.scroll(C::HScroll2, ScrollAction::page_right);
             EXPECT_EQ(d.value(C::HScroll2), 180);
             d.scroll(C::HScroll2, ScrollAction::page_right);
             EXPECT_EQ(d.value(C::HScroll2), 200);
             d.scroll(C::HScroll2, ScrollAction::to_min);
         },
         six_writes("10", "0", "1", "0", "1", "50")},
        {"HScroll1 moves by one and Label1 follows; its ends are 1 and 15", {{"number of pomu", "15"}},
         [](frmSet& d) {
             // The bar already stands at its upper end, so this step must leave both value and
             // label at 15. The arrow and the track click then each take off one, giving 14 and
             // 13.
             d.scroll(C::HScroll1, ScrollAction::line_right);
             EXPECT_EQ(d.caption(C::Label1), " 15");
             d.scroll(C::HScroll1, ScrollAction::line_left);
             EXPECT_EQ(d.caption(C::Label1), " 14");
             d.scroll(C::HScroll1, ScrollAction::page_left);
             EXPECT_EQ(d.caption(C::Label1), " 13");
             d.scroll(C::HScroll1, ScrollAction::to_min);
             EXPECT_EQ(d.caption(C::Label1), " 1");
             // One more step below the minimum must not reach 0.
             d.scroll(C::HScroll1, ScrollAction::line_left);
             EXPECT_EQ(d.value(C::HScroll1), 1);
         },
         six_writes("1", "0", "20", "0", "1", "50")},
        {"dragging the thumb changes nothing until it is let go", {},
         [](frmSet& d) {
             // While the thumb is held, neither the value nor the label may move. The release
             // carries the position again, and that is the one taken over.
             d.scroll(C::HScroll1, ScrollAction::thumb_track, 3);
             EXPECT_EQ(d.caption(C::Label1), " 10");
             EXPECT_EQ(d.value(C::HScroll1), 10);
             d.scroll(C::HScroll1, ScrollAction::thumb_release, 3);
             EXPECT_EQ(d.caption(C::Label1), " 3");
         },
         six_writes("3", "0", "20", "0", "1", "50")},
        {"Check1 toggles mouse_mode", {}, [](frmSet& d) { d.click(C::Check1); },
         six_writes("10", "1", "20", "0", "1", "50")},
        {"out-of-range values are stored as the controls show them",
         {{"number of pomu", "0"}, {"pomu speed", "500"}, {"pomu kro", "1"}, {"mouse mode", "2"}},
         [](frmSet&) {}, six_writes("1", "1", "200", "0", "1", "2")},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = open_with(c.store);
        // The edits go through the same click and scroll calls that the later OK uses, so ignored
        // input on a disabled control is tested as well.
        c.edit(*o->dialog);
        // Command1 is the OK button; pressing it stores the settings and unloads the dialog.
        o->dialog->click(C::Command1);
        EXPECT_EQ(writes(o->platform), c.written);
        // The dialog object can still be asked after it closes, because the module keeps it; only
        // its loaded state has changed.
        EXPECT_FALSE(o->dialog->loaded());
        EXPECT_FALSE(o->dialog->store_failed());
    }
}

// Each way out other than OK must drop the edits, both from the store and from the options the
// program holds in memory.
TEST(CloseSettings, CancelAndSystemCloseWriteNothing) {
    // No stored value here is a default, so a setting wrongly reset to its default would show up
    // in the comparison.
    const Store full{{"number of pomu", "15"}, {"mouse mode", "1"}, {"pomu speed", "200"},
                     {"pomu djf", "1"},        {"kage mode", "0"},  {"pomu kro", "70"}};
    const struct {
        const char* name;
        std::function<void(frmSet&)> close;
    } cases[] = {
        {"CANCEL", [](frmSet& d) { d.click(C::Command0); }},
        {"Command_Click with index 0", [](frmSet& d) { d.Command_Click(0); }},
        {"a close from the system (Escape, Alt+F4, shutdown)", [](frmSet& d) { d.close_from_system(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = open_with(full);
        // A copy taken before the edits, so the later comparison covers the whole store and not
        // just the logged writes.
        auto before = o->platform.store;
        frmSet& d = *o->dialog;
        // Each of these edits would change what OK writes: kage mode 0 would become 2, mouse mode
        // 0, the count 1 and the rarity its maximum. HScroll3 accepts its scroll because the store
        // has falls switched on.
        d.click(C::Check2);
        d.click(C::Check1);
        d.scroll(C::HScroll1, ScrollAction::to_min);
        d.scroll(C::HScroll3, ScrollAction::to_max);
        c.close(d);
        EXPECT_FALSE(d.loaded());
        EXPECT_TRUE(writes(o->platform).empty());
        EXPECT_EQ(o->platform.store, before);
        // The count was scrolled to 1 and Check2 was checked, yet the options must still hold the
        // loaded 15 and 0.
        EXPECT_EQ(o->m.options.bear_count, 15) << "nothing is assigned either";
        EXPECT_EQ(o->m.options.kage_mode, 0);
        // Once unloaded, a late click does nothing.
        d.click(C::Command1);
        EXPECT_TRUE(writes(o->platform).empty());
    }
}

// A write that fails must not trap the user in the dialog: it closes as after a good OK, and
// store_failed together with one report tells the difference.
TEST(CloseSettings, FailingWriteIsReportedAndTheDialogStillCloses) {
    auto o = open_with({});
    // The speed is the third key written, so there are successful writes before the failure and
    // unwritten keys after it.
    o->platform.fail_write_key = "pomu speed";
    o->dialog->click(C::Command1);
    EXPECT_TRUE(o->dialog->store_failed());
    EXPECT_FALSE(o->dialog->loaded());
    ASSERT_EQ(o->platform.reports.size(), 1u);
    EXPECT_NE(o->platform.reports[0].find("pomu speed"), std::string::npos);
    // The log includes the failing attempt: count, mouse mode and speed make three, and the
    // remaining three keys are not tried.
    EXPECT_EQ(writes(o->platform).size(), 3u) << "the writes stop at the failing one";
}

// Pending events are handled before the window opens, and asking for the settings again while the
// dialog is open must not open a second one.
TEST(ShowSettings, OpensOnceAfterThePendingEvents) {
    auto o = open_with({});
    // The log is copied because the second show_settings call may add to the original; the
    // iterators point into the copy.
    auto calls = o->platform.calls;
    auto pending = std::find(calls.begin(), calls.end(), "process_pending_events");
    auto opened = std::find(calls.begin(), calls.end(), "open_settings_dialog");
    ASSERT_NE(opened, calls.end());
    // Should the event call be absent, find returns the end of the log, which is not before the
    // opening, so this one check covers both absence and wrong order.
    EXPECT_LT(pending, opened);
    show_settings(o->m, o->platform);
    EXPECT_EQ(o->platform.calls_starting("open_settings_dialog").size(), 1u);
}

// The option buttons count as one stop: Tab lands on the selected one, or on the first when none
// is selected, and then leaves the group. Disabled controls, frames and labels are skipped, and
// the walk goes round at both ends.
TEST(KeyboardFocus, TabWalksTheTabOrderSkippingWhatCannotTakeTheFocus) {
    const std::optional<C> none{};
    // In the from column, none means that no control has the focus yet, so the walk starts at the
    // first or last place depending on the direction.
    const struct {
        const char* name;
        Store store;
        std::optional<C> from;
        bool backwards;
        std::optional<C> expected;
    } cases[] = {
        {"the form itself: the first place, Check1", {}, none, false, C::Check1},
        {"Check1 -> CANCEL", {}, C::Check1, false, C::Command0},
        {"CANCEL -> OK", {}, C::Command0, false, C::Command1},
        {"OK -> HScroll2 (frames and labels take no focus)", {}, C::Command1, false, C::HScroll2},
        {"HScroll2 -> HScroll1", {}, C::HScroll2, false, C::HScroll1},
        {"HScroll1 -> the selected Option1", {}, C::HScroll1, false, C::Option1},
        {"Option1 -> Check2 (the other option buttons are passed over)", {}, C::Option1, false, C::Check2},
        {"Check2 -> Check3 while HScroll3 is disabled", {}, C::Check2, false, C::Check3},
        {"Check2 -> HScroll3 while it is enabled", {{"pomu djf", "1"}}, C::Check2, false, C::HScroll3},
        {"Check3, the last place, -> round to Check1", {}, C::Check3, false, C::Check1},
        {"HScroll1 -> the selected Option3", {{"kage mode", "3"}}, C::HScroll1, false, C::Option3},
        {"no option selected: the first one takes its turn", {{"kage mode", "7"}}, C::HScroll1, false, C::Option1},
        {"kage_mode 0: the disabled option buttons are passed over", {{"kage mode", "0"}}, C::HScroll1, false,
         C::Check2},
        {"backwards: Check1 -> Check3", {}, C::Check1, true, C::Check3},
        {"backwards: Check2 -> Option1", {}, C::Check2, true, C::Option1},
        {"backwards from the form: the last place", {}, none, true, C::Check3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = open_with(c.store);
        // The starting control is passed in, so each case tests a single step and needs no walk up
        // to it.
        EXPECT_EQ(o->dialog->next_focus(c.from, c.backwards), c.expected);
    }
}

// Arrows stay inside the group that Tab treats as one stop, going round from Option3 to Option1
// and back the other way.
TEST(KeyboardFocus, ArrowsMoveRoundTheOptionButtonsOfAFrame) {
    auto o = open_with({});
    frmSet& d = *o->dialog;
    EXPECT_EQ(d.next_option(C::Option1, false), C::Option2);
    EXPECT_EQ(d.next_option(C::Option3, false), C::Option1);
    EXPECT_EQ(d.next_option(C::Option1, true), C::Option3);
    EXPECT_EQ(d.next_option(C::Check1, false), std::nullopt) << "only option buttons";
    d.click(C::Check2);  // disables the three
    // With the whole group disabled there is no button to move to, so the answer is empty and not
    // the starting button.
    EXPECT_EQ(d.next_option(C::Option1, false), std::nullopt);
}

// The first tick only hides Picture1, which lay behind, so the picture seen stays the same and the
// first visible change comes with the second tick, at 1000 ms. From then on each tick swaps the
// two.
TEST(Timer1, Picture2ForTheFirstSecondThenTheyAlternate) {
    auto o = open_with({});
    frmSet& d = *o->dialog;
    // At load both are visible and Picture2 lies in front.
    EXPECT_TRUE(d.visible(C::Picture1));
    EXPECT_TRUE(d.visible(C::Picture2));
    // Seen at 0, 500, 1000, ... ms: one tick every 500 ms.
    const C seen[] = {C::Picture2, C::Picture2, C::Picture1, C::Picture2, C::Picture1, C::Picture2};
    // The checks come before the tick, so round 0 sees the dialog as loaded and round n sees it
    // after n ticks.
    for (std::size_t tick = 0; tick < std::size(seen); ++tick) {
        SCOPED_TRACE("after " + std::to_string(tick * kTimer1IntervalMs) + " ms");
        ASSERT_TRUE(d.shown_picture().has_value());
        EXPECT_EQ(*d.shown_picture(), seen[tick]);
        // Round 0 is left out because both pictures are still visible before the first tick.
        if (tick > 0) {
            EXPECT_NE(d.visible(C::Picture1), d.visible(C::Picture2)) << "exactly one is visible";
        }
        d.Timer1_Timer();
    }
}

// The place is half of what is left over: (15360 - 8160) / 2 = 3600 and (11520 - 3900) / 2 = 3810.
// An odd remainder keeps its .5, and an oversized dialog gives a negative place, (6000 - 8160) / 2
// = -1080, which is not clamped to 0.
TEST(Placing, CentredInTwipsWithoutRounding) {
    const struct {
        const char* name;
        double sw, sh, ow, oh, left, top;
    } cases[] = {
        {"1024 x 768 at 15 twips a pixel", 15360, 11520, 8160, 3900, 3600, 3810},
        {"halves stay", 15361, 11521, 8160, 3900, 3600.5, 3810.5},
        {"a dialog larger than the screen goes above and left of it", 6000, 3000, 8160, 3900, -1080, -450},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwipsPoint p = centred_position(c.sw, c.sh, c.ow, c.oh);
        EXPECT_DOUBLE_EQ(p.left, c.left);
        EXPECT_DOUBLE_EQ(p.top, c.top);
    }
}

// A twip is 1/1440 of an inch, so pixels are twips times dpi over 1440: 735 twips at 96 dpi make
// 49. The result is a whole number, so the sizes are checked at several densities where the
// division may leave a fraction.
TEST(Placing, TwipsToPixelsAtCommonDpi) {
    const struct {
        double twips, dpi;
        std::int32_t pixels;
    } cases[] = {
        {kSettingsClientWidthTwips, 96, 538},  {kSettingsClientHeightTwips, 96, 229},
        {kSettingsClientWidthTwips, 120, 673}, {kSettingsClientHeightTwips, 120, 286},
        {kSettingsClientWidthTwips, 144, 807}, {kSettingsClientHeightTwips, 144, 344},
        {735, 96, 49},
    };
    for (const auto& c : cases)
        EXPECT_EQ(twips_to_pixels(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi << " dpi";
}

// A number that is not negative gets a blank where the minus would stand, which is why Label1
// reads " 10" and not "10".
TEST(LabelText, BlankInThePlaceOfTheSign) {
    EXPECT_EQ(label_number_text(10), " 10");
    EXPECT_EQ(label_number_text(1), " 1");
    EXPECT_EQ(label_number_text(-3), "-3");
}

// The tab order and the nesting are plain data in the control table, so a row added or renumbered
// by hand is checked here rather than by the compiler.
TEST(ControlTable, TabPlacesAreEachUsedOnceAndContainersAreFrames) {
    std::set<int> places;
    for (const ControlSpec& spec : settings_controls()) {
        SCOPED_TRACE(std::string(spec.name));
        // The insert reports false for a number already in the set, which catches two controls
        // claiming one place.
        EXPECT_TRUE(places.insert(spec.tab_index).second) << "tab place used twice";
        if (spec.container) {
            EXPECT_EQ(control_spec(*spec.container).kind, ControlKind::frame);
        }
        if (spec.kind == ControlKind::hscroll) {
            // A bar's design value is what it holds before any setting is loaded, so it must
            // already lie inside the bar's own range.
            EXPECT_LE(spec.range.min, spec.design_value);
            EXPECT_LE(spec.design_value, spec.range.max);
        }
    }
    // The set is sorted, so its first and last entries are the lowest and highest places. Together
    // with the check for repeats this leaves no gap, provided the table has one row for each
    // control.
    EXPECT_EQ(*places.begin(), 0);
    EXPECT_EQ(*places.rbegin(), static_cast<int>(kSetControlCount) - 1);
    EXPECT_EQ(control_spec(C::Check1).tab_index, 0) << "Check1 has the focus at open";
}

// Each control raised to the front overlaps the one it lies in front of, in
// the form's twips; Picture2 shares Picture1's place exactly.
TEST(ControlTable, WhatLiesInFrontOverlapsWhatItCovers) {
    // A control's place is relative to its container, so the container's offset is added to make
    // rectangles comparable. One level is added: a frame inside another frame would need its outer
    // offset as well.
    auto on_form = [](SetControl c) {
        const ControlSpec& s = control_spec(c);
        Rect r{s.left, s.top, s.width, s.height};
        if (s.container) {
            r.x += control_spec(*s.container).left;
            r.y += control_spec(*s.container).top;
        }
        return r;
    };
    for (const InFront& layer : kInFront) {
        SCOPED_TRACE(std::string(control_spec(layer.front).name) + " over " +
                     std::string(control_spec(layer.behind).name));
        // A layer whose two controls do not touch would have no effect, which points to a wrong
        // pair or a moved control.
        EXPECT_FALSE(intersect(on_form(layer.front), on_form(layer.behind)).empty());
        // Stacking order works among controls with the same parent, so a pair split between two
        // containers could not be ordered by raising one of them.
        EXPECT_EQ(control_spec(layer.front).container, control_spec(layer.behind).container);
    }
    EXPECT_EQ(on_form(C::Picture2), on_form(C::Picture1));
}

}  // namespace
}  // namespace pomu
