// Main: the start-up guard, the options read in every mode, and the dispatch
// table row by row.
#include <gtest/gtest.h>

#include <memory>

#include "app/main.h"
#include "fake_platform.h"

namespace pomu {
namespace {

using testing::FakePlatform;

// Runs Main against a fake platform and judges it by the mode it returns, what it wrote into
// Module1 and the ordered log of platform calls. A StartRun holds one start: set up the fake's
// windows or stored settings first, then call start(), then inspect. A new one for each argument
// text keeps one start's log out of the next.
struct StartRun {
    std::unique_ptr<Module1> m = std::make_unique<Module1>();
    FakePlatform p;
    Mode mode = Mode::none;
    void start(std::string_view args) {
        p.windows[456] = {0, 0, 152, 112};
        p.desktop.resize(1024, 768);
        // When ProgramEnded leaves Main, the assignment never happens and mode keeps Mode::none;
        // the calls logged and the state written up to then can still be checked.
        try {
            mode = Main(*m, p, args);
        } catch (const testing::ProgramEnded&) {
        }
    }
    bool read_options() const { return !p.calls_starting("read_setting").empty(); }
};

TEST(Main, DispatchTable) {
    struct Case {
        const char* args;
        Mode mode;
        std::int16_t saver_active;
    };
    // The last four rows expect the planted 1234, which is neither kTrue (-1) nor kFalse (0): an
    // unknown switch must leave saver_active untouched.
    const Case cases[] = {
        {"/P 456", Mode::preview, kFalse},   {"/p 456", Mode::preview, kFalse},
        {"/p:456", Mode::preview, kFalse},   {"/S", Mode::saver, kTrue},
        {"/s", Mode::saver, kTrue},          {" /s 0", Mode::saver, kTrue},
        {"/C", Mode::settings, kFalse},      {"/c", Mode::settings, kFalse},
        {"/c:1234", Mode::settings, kFalse}, {"", Mode::settings, kFalse},
        {"    ", Mode::settings, kFalse},    {"/A", Mode::password_change, kFalse},
        {"/a 789", Mode::password_change, kFalse},
        {"/x", Mode::none, 1234},            {"s", Mode::none, 1234},
        {"-s", Mode::none, 1234},            {"/", Mode::none, 1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("args \"") + c.args + "\"");
        StartRun run;
        run.m->area.saver_active = 1234;  // shows whether Main wrote it
        run.start(c.args);
        EXPECT_EQ(run.mode, c.mode);
        EXPECT_EQ(run.m->area.saver_active, c.saver_active);
        EXPECT_TRUE(run.read_options()) << "options are read in every mode";
    }
}

TEST(Main, GuardMakesBothLookupsThenEndsBeforeTheOptionsAreRead) {
    for (const char* caption : {"SAVER Screen", "Plimsay wobbet Saver"}) {
        for (const char* args : {"/s", "/c", "/p 456", "/a 789", "", "/x"}) {
            SCOPED_TRACE(std::string(caption) + " / " + args);
            StartRun run;
            run.p.existing_windows = {caption};
            run.start(args);
            EXPECT_EQ(run.mode, Mode::refused);
            // Comparing the whole log proves two things at once: the second title is looked up
            // even when the first was found, and no read_setting follows.
            EXPECT_EQ(run.p.calls, (std::vector<std::string>{"find_top_level_window SAVER Screen",
                                                             "find_top_level_window Plimsay wobbet Saver"}));
        }
    }
}

TEST(Main, OptionsAreLoadedBeforeTheModeRuns) {
    StartRun run;
    run.p.store[{"pomuSaver", "Option", "number of pomu"}] = "3";
    run.start("/a 789");
    EXPECT_EQ(run.m->options.bear_count, 3);
    ASSERT_FALSE(run.p.calls.empty());
    EXPECT_EQ(run.p.calls.back(), "change_password 789");
    // The last setting read stands directly before the password call, so nothing runs between
    // loading the options and the mode's own work.
    EXPECT_EQ(run.p.calls[run.p.calls.size() - 2], "read_setting pomu kro");
}

TEST(Main, PasswordChangeOnlyWithANonzeroHandle) {
    // With two blanks in front, the handle is read from "a 789", which starts with no digit and
    // gives 0, just as "/a" and "/a 0" do.
    for (const char* args : {"/a", "/a 0", "  /a 789"}) {
        SCOPED_TRACE(args);
        StartRun run;
        run.start(args);
        EXPECT_TRUE(run.p.calls_starting("change_password").empty());
    }
    StartRun run;
    run.start("/A 789");
    EXPECT_EQ(run.p.calls_starting("change_password"), std::vector<std::string>{"change_password 789"});
}

TEST(Main, SettingsProcessesPendingEventsFirst) {
    StartRun run;
    run.start("/c");
    auto events = std::find(run.p.calls.begin(), run.p.calls.end(), "process_pending_events");
    ASSERT_NE(events, run.p.calls.end());
    EXPECT_EQ(*(events - 1), "read_setting pomu kro");
}

TEST(Main, AHandleOutsideThirtyTwoBitsCountsAsZeroWithAWarning) {
    StartRun run;
    run.start("/a 99999999999");
    EXPECT_EQ(run.mode, Mode::password_change);
    // The number does not fit, so the handle becomes 0 and the run takes the same way as "/a 0":
    // the mode is still password_change, but no dialog is asked for.
    EXPECT_TRUE(run.p.calls_starting("change_password").empty());
    ASSERT_EQ(run.p.reports.size(), 1u);
    EXPECT_NE(run.p.reports[0].find("32-bit"), std::string::npos);
}

}  // namespace
}  // namespace pomu
