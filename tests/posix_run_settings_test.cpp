// The run's settings on a real settings file: what the look over the file
// reports, line by line, and what the options then are; the template, read
// back as the defaults, and never written over a file that is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command_line_test_support.h"
#include "fake_platform.h"
#include "options/options.h"
#include "platform/posix/run_settings.h"

namespace pomu::posix {
namespace {

namespace fs = std::filesystem;

// Gives each test a settings folder of its own and the whole way from file to options: put()
// writes the file, load() parses a command line, reads the file through a RunSettings over
// store(), and fills an Options. What the look over the file says is collected in reports, which a
// test compares with what it expects.
class RunSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name together keep tests that run at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("pomu-run-settings-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed may have left a folder of the same name, as process ids come round
        // again.
        fs::remove_all(dir);
        fs::create_directories(file().parent_path());
    }
    void TearDown() override { fs::remove_all(dir); }

    // The folder name has to equal the app name the options are read under, because store() builds
    // its path from that name; with another one the store would look for a file that put() never
    // wrote.
    fs::path file() const { return dir / "pomuSaver" / "settings.ini"; }
    // Both callbacks capture by value, the folder as a copy and the report list as a shared
    // pointer, so the store depends on no local of this function and its lines still land in the
    // list the test reads.
    IniSettingsStore store() const {
        return IniSettingsStore([d = dir](std::string_view app) { return d / std::string(app) / "settings.ini"; },
                                [r = reports](std::string_view line) { r->emplace_back(line); });
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // load begins. An earlier file is replaced whole.
    void put(const std::string& text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string contents() const {
        std::ifstream in(file(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The options a run with this command line loads; its host's own
    // reports (from load_options) go to `host_reports`.
    Options load(const std::string& args, std::vector<std::string>* host_reports = nullptr) const {
        HackCommandLine line = pomu::testing::parse(pomu::testing::split(args));
        // The fatal ASSERT form works only in functions that return void, hence EXPECT here.
        EXPECT_NE(line.run, HackCommandLine::Run::error) << line.error;
        // Has to be set before RunSettings is built from the overrides. It is what makes the
        // --root row keep 10 bears although its file says 99.
        line.overrides.without_store = settings_from_command_line_only(line, nullptr);  // as the entry sets it
        RunSettings settings(line.overrides, store());
        // Sends the reads of load_options to the RunSettings under test. A local class cannot use
        // the function's local variables, so the settings come in through a pointer, set before
        // the first load.
        struct OnRunSettings : pomu::testing::FakePlatform {
            const RunSettings* settings = nullptr;
            std::string read_setting(std::string_view a, std::string_view s, std::string_view k,
                                     std::string_view d) override {
                return settings->read(a, s, k, d);
            }
        } host;
        host.settings = &settings;
        Options o;
        load_options(o, host);
        load_options(o, host);  // a second load reports nothing again
        if (host_reports) *host_reports = host.reports;
        return o;
    }

    fs::path dir;
    // Held by pointer so that the const members store() and load() can still add to it.
    std::shared_ptr<std::vector<std::string>> reports = std::make_shared<std::vector<std::string>>();
};

// Each row: a settings file, the run's command line, what is reported (one
// entry a report line, each the parts it must hold, the first being where),
// and the options the run then has (bear_count, tick_interval, kage_mode,
// fall_rarity).
TEST_F(RunSettingsTest, TheFileSaysWhatItIgnoresLineByLineAndWhatIsUsedInstead) {
    struct Case {
        const char* name;
        std::string text;
        const char* args;
        // The first part of an entry must follow the file's path directly, as in ":2: "; the
        // others may stand anywhere in the line.
        std::vector<std::vector<std::string>> said;
        std::array<std::int16_t, 4> options;
    };
    // Only too many bears are brought into range: 99 becomes 15, while 0 bears and a speed of 500
    // are reported and kept. Of a key set twice the first counts, so kage mode 2 then 3 gives 2.
    const Case cases[] = {
        {"nothing amiss", "; mine\n[Option]\nnumber of pomu=3\nKAGE MODE = 2\n", "", {}, {3, 20, 2, 50}},
        {"a key in quotes, as the README's table shows them", "[Option]\n\"number of pomu\"=3\n", "",
         {{":2: ", "unknown key '\"number of pomu\"', ignored", "did you mean \"number of pomu\" (number of pomu=3)?",
           "\"number of pomu\" stays at its default 10"}},
         {10, 20, 1, 50}},
        {"underscores for the blanks", "[Option]\nnumber_of_pomu=3\nnumber of pomu=4\n", "",
         {{":2: ", "unknown key \"number_of_pomu\"", "did you mean \"number of pomu\"", "is set on line 3"}},
         {4, 20, 1, 50}},
        {"a letter amiss", "[Option]\npomu sped=30\n", "", {{":2: ", "did you mean \"pomu speed\""}}, {10, 20, 1, 50}},
        {"a key that comes close to none", "[Option]\nspeed=30\n", "",
         {{":2: ", "unknown key \"speed\", ignored; the keys are \"number of pomu\", \"mouse mode\""}},
         {10, 20, 1, 50}},
        {"too many bears", "[Option]\nnumber of pomu=99\n", "",
         {{":2: ", "\"number of pomu\" is 99, outside the dialog's range 1 to 15; 15 bears are used"}},
         {15, 20, 1, 50}},
        {"no bears", "[Option]\nnumber of pomu=0\n", "",
         {{":2: ", "\"number of pomu\" is 0, outside the dialog's range 1 to 15; used as it stands"}},
         {0, 20, 1, 50}},
        {"a speed the dialog does not offer", "[Option]\n\npomu speed = 500\n", "",
         {{":3: ", "\"pomu speed\" is 500, outside the dialog's range 1 to 200; used as it stands"}},
         {10, 500, 1, 50}},
        {"not a number", "[Option]\npomu kro=often\n", "",
         {{":2: ", "\"pomu kro\" holds \"often\", which is not a whole number", "using its default 50"}},
         {10, 20, 1, 50}},
        {"a number in quotes", "[Option]\npomu kro=\"70\"\n", "",
         {{":2: ", "holds '\"70\"'", "(write it without the quotes)"}}, {10, 20, 1, 50}},
        {"an option set twice", "[Option]\nkage mode=2\nkage mode=3\n", "",
         {{":3: ", "\"kage mode\" is set again, ignored; line 2 is used"}}, {10, 20, 2, 50}},
        {"before the section, another section, a stray line",
         "number of pomu=3\n[Option]\njunk\n[Other]\nnumber of pomu=4\nmore junk\n", "",
         {{":1: ", "\"number of pomu\" stands before the [Option] section, so it is ignored"},
          {":3: ", "\"junk\" is neither key=value, a [section] nor a comment"},
          {":4: ", "the section [Other] is not read"}},
         {10, 20, 1, 50}},
        {"the command line gives the option: its value in the file plays no part",
         "[Option]\nnumber of pomu=99\nnumber_of_pomu=3\n", "--count 4",
         {{":3: ", "did you mean \"number of pomu\"", "\"number of pomu\" is given on the command line"}},
         {4, 20, 1, 50}},
        {"run by the daemon, the file is not read", "[Option]\nnumber of pomu=99\nfrobs=1\n", "--root", {},
         {10, 20, 1, 50}},
        {"a file of stray lines is told in a screenful",
         "[Option]\n" + [] {
             std::string junk;
             for (int i = 0; i < 25; ++i) junk += "stray line\n";
             return junk;
         }(),
         "",
         [] {
             std::vector<std::vector<std::string>> said;
             for (int i = 0; i < 20; ++i) said.push_back({":" + std::to_string(i + 2) + ": ", "\"stray line\""});
             said.push_back({": ", "5 more lines are not used as they stand; they are not listed"});
             return said;
         }(),
         {10, 20, 1, 50}},
        {"Windows line ends and a byte-order mark", "\xEF\xBB\xBF[Option]\r\nnumber of pomu=99\r\n", "",
         {{":2: ", "is 99"}}, {15, 20, 1, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.text);
        // The list is shared by all rows, so the last row's lines must go first.
        reports->clear();
        std::vector<std::string> host_reports;
        const Options o = load(c.args, &host_reports);
        EXPECT_TRUE(host_reports.empty()) << "reported again without its line: " << host_reports.front();
        // Fatal, because the loop below indexes reports by the expected count. As load() loads
        // twice, a line reported on both loads would show up here.
        ASSERT_EQ(reports->size(), c.said.size()) << (reports->empty() ? "" : reports->front());
        for (std::size_t i = 0; i < c.said.size(); ++i) {
            const std::string& line = (*reports)[i];
            // Searching backwards from position 0 can match only at the start, so this is a test
            // for a prefix.
            EXPECT_EQ(line.rfind(file().string() + c.said[i][0], 0), 0u) << line;
            for (const std::string& part : c.said[i]) EXPECT_NE(line.find(part), std::string::npos) << part << "\n" << line;
        }
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::array<std::int16_t, 4>{o.bear_count, o.tick_interval, o.kage_mode, o.fall_rarity}), c.options);
        EXPECT_EQ(contents(), c.text) << "the file is only read";
    }
}

TEST_F(RunSettingsTest, TheTemplateReadsBackAsTheDefaultsAndIsNeverWrittenOverAFile) {
    // SetUp made this folder; it is removed so that the write has to make it.
    fs::remove_all(file().parent_path());
    ASSERT_TRUE(write_settings_template(file()).ok()) << "the folder is made";
    const std::string written = contents();
    EXPECT_EQ(written, settings_template());
    for (const OptionSpec& spec : kOptionTable) {
        SCOPED_TRACE(std::string(spec.key));
        // The line breaks on both sides demand a whole line of key=default, so a setting that is
        // commented out does not pass.
        EXPECT_NE(written.find("\n" + std::string(spec.key) + "=" + option_to_text(spec.default_value) + "\n"),
                  std::string::npos);
        EXPECT_NE(written.find(std::string(spec.meaning)), std::string::npos) << "what it does";
    }
    // Defaults alone would also come from a file without settings, so this counts only together
    // with the check of the text above. The empty report list shows that the look over the file
    // finds nothing amiss in the template.
    const Options o = load("");
    for (const OptionSpec& spec : kOptionTable) EXPECT_EQ(o.*spec.field, spec.default_value) << spec.key;
    EXPECT_TRUE(reports->empty()) << reports->front();

    // Over a file, or a link to one that is not there, nothing is written.
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a file of the user's", [&] { put("[Option]\nkage mode=3\n"); }},
        {"an empty file", [&] { put(""); }},
        {"a link to nowhere", [&] { fs::create_symlink("elsewhere.ini", file()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(file().parent_path());
        fs::create_directories(file().parent_path());
        c.make();
        // A link to nowhere cannot be read, so there is no content to compare; the link branch
        // below checks its target instead.
        const std::string before = fs::is_symlink(file()) ? "" : contents();
        const Result r = write_settings_template(file());
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.reason().find(file().string() + " is there already; it is left as it is"), std::string::npos)
            << r.reason();
        if (fs::is_symlink(file())) {
            // The link is relative, so writing through it would have created the target in this
            // very folder.
            EXPECT_FALSE(fs::exists(file().parent_path() / "elsewhere.ini"));
        } else {
            EXPECT_EQ(contents(), before);
        }
        // The one entry is the row's own file or link; a link counts even though its target does
        // not exist.
        EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator{}), 1)
            << "a temporary file was left";
    }
}

}  // namespace
}  // namespace pomu::posix
