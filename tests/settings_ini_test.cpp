// The Linux INI settings store, on files in a fresh temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "options/options.h"
#include "platform/linux/settings_ini.h"

namespace pomu::linux_store {
namespace {

namespace fs = std::filesystem;

// Runs the INI store on real files, in a folder that SetUp makes for the test and TearDown
// deletes. A test lays down text with put or lets the store's own write create the file, then
// checks it through read or against the raw text from contents. store() builds a new object at
// each call, so nothing passes from a write to a later read inside the object itself. The path
// test needs no folder: it gives settings_path a lookup over a map in place of the process
// environment.
class IniStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pomu-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder's name can recur from run to run, so what an interrupted run left there has
        // to go first.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    IniSettingsStore store() const {
        // The lambda holds its own copy of dir, and for pomuSaver it yields the same path as
        // file().
        return IniSettingsStore([d = dir](std::string_view app) { return d / std::string(app) / "settings.ini"; });
    }
    fs::path file() const { return dir / "pomuSaver" / "settings.ini"; }
    // A file that cannot be opened reads as an empty string.
    std::string contents() const {
        std::ifstream in(file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void put(const std::string& text) const {
        fs::create_directories(file().parent_path());
        // The unnamed stream is closed at the end of the statement, so the text is on file before
        // a store reads it; earlier content is replaced.
        std::ofstream(file()) << text;
    }
    fs::path dir;
};

TEST(SettingsPath, FollowsTheXdgRules) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        const char* path;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}, "/cfg/pomuSaver/settings.ini"},
        {"unset: ~/.config", {{"HOME", "/home/u"}}, "/home/u/.config/pomuSaver/settings.ini"},
        {"relative XDG is ignored", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
         "/home/u/.config/pomuSaver/settings.ini"},
        {"empty XDG is ignored", {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
         "/home/u/.config/pomuSaver/settings.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An unset variable gives nullptr, a set but empty one gives "", so the two cases reach
        // settings_path differently.
        auto env = [&](const char* n) -> const char* {
            auto it = c.env.find(n);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(settings_path("pomuSaver", env), fs::path(c.path));
    }
}

TEST_F(IniStoreTest, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "1");
    put("[Other]\nkage mode=3\n");
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "1");
    put("[Option]\nmouse mode=1\n");
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "1");
    // The default here is 0, so the 1 can only have come from the file.
    EXPECT_EQ(store().read("pomuSaver", "Option", "mouse mode", "0"), "1");
}

TEST_F(IniStoreTest, WritesCreateTheFolderAndKeepKeysAsTheyStand) {
    ASSERT_TRUE(store().write("pomuSaver", "Option", "number of pomu", "15").ok);
    ASSERT_TRUE(store().write("pomuSaver", "Option", "pomu kro", "70").ok);
    ASSERT_TRUE(store().write("pomuSaver", "Option", "number of pomu", "3").ok);
    // The second write of the same key changes its line in place: 3 replaces 15, still ahead of
    // pomu kro, with no duplicate line.
    EXPECT_EQ(contents(), "[Option]\nnumber of pomu=3\npomu kro=70\n");
    EXPECT_EQ(store().read("pomuSaver", "Option", "number of pomu", "10"), "3");
}

TEST_F(IniStoreTest, OtherSectionsCommentsAndHandEditsSurviveAWrite) {
    put("; kept\n[Other]\nx = 1\n\n[Option]\n  kage mode = 2  \n\n[Later]\ny=2\n");
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "2");
    ASSERT_TRUE(store().write("pomuSaver", "Option", "mouse mode", "1").ok);
    // The new key goes right after the section's last entry, before the blank line that precedes
    // [Later], and the hand-spaced line keeps its blanks although read trimmed them.
    EXPECT_EQ(contents(), "; kept\n[Other]\nx = 1\n\n[Option]\n  kage mode = 2  \nmouse mode=1\n\n[Later]\ny=2\n");
}

TEST_F(IniStoreTest, AWriteLeavesNoTemporaryFileBehind) {
    ASSERT_TRUE(store().write("pomuSaver", "Option", "pomu djf", "1").ok);
    int files = 0;
    for (const auto& e : fs::directory_iterator(file().parent_path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(IniStoreTest, AFailingWriteGivesTheSystemsReasonAndKeepsTheOldFile) {
    // The application folder's place is taken by a plain file, so nothing
    // can be created there (this holds for root too).
    std::ofstream(dir / "pomuSaver") << "not a folder";
    WriteResult r = store().write("pomuSaver", "Option", "kage mode", "3");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.reason.empty());
    EXPECT_EQ(store().read("pomuSaver", "Option", "kage mode", "1"), "1");
}

TEST_F(IniStoreTest, RoundTripOfEveryOption) {
    Options o{15, 1, 200, 1, 0, 70};
    for (const OptionSpec& spec : kOptionTable)
        ASSERT_TRUE(store().write(kApplication, kSection, spec.key, option_to_text(o.*spec.field)).ok);
    // Reading starts once all options are written, so a write that damaged another key's line
    // shows up here.
    for (const OptionSpec& spec : kOptionTable)
        EXPECT_EQ(option_from_text(store().read(kApplication, kSection, spec.key, "x")), o.*spec.field) << spec.key;
}

}  // namespace
}  // namespace pomu::linux_store
