// The files installed with the Linux program held against its one table of
// options: the manual page and the usage describe every row, and every
// argument of XScreenSaver's settings description is one the program takes,
// with the program's own defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_line_test_support.h"
#include "fake_platform.h"
#include "platform/posix/command_line.h"
#include "platform/posix/run_settings.h"
#include "saver/hack_mode.h"
#include "state/module1.h"

namespace pomu {
namespace {

using testing::FakePlatform;
using LineRun = HackCommandLine::Run;

using testing::parse;
using testing::split;


TEST(HackCommandLine, EveryArgOfTheSettingsDescriptionIsAccepted) {
    std::ifstream in(std::string(POMU_SOURCE_DIR) + "/platform/linux/pomusaver.xml");
    ASSERT_TRUE(in) << "platform/linux/pomusaver.xml";
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each arg, arg-set and arg-unset; a slider's % takes its low, high and
    // default values.
    const std::regex attr(R"re(\b(arg|arg-set|arg-unset)="([^"]*)")re");
    const std::regex number(R"re(<number\b[^>]*>)re");
    int seen = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), attr), end; it != end; ++it) {
        const std::string arg = (*it)[2];
        std::vector<std::string> values{""};
        if (arg.find('%') != std::string::npos) {
            // The element this arg belongs to.
            const std::size_t open = xml.rfind('<', static_cast<std::size_t>(it->position()));
            const std::string element = xml.substr(open, xml.find('>', open) - open);
            values.clear();
            for (const char* name : {"low", "high", "default"}) {
                std::smatch v;
                const std::regex value(std::string("\\b") + name + R"re(="([^"]*)")re");
                ASSERT_TRUE(std::regex_search(element, v, value)) << element;
                values.push_back(v[1]);
            }
        }
        for (const std::string& v : values) {
            std::string words = arg;
            if (const auto pct = words.find('%'); pct != std::string::npos) words.replace(pct, 1, v);
            SCOPED_TRACE(words);
            const HackCommandLine line = parse(split(words));
            EXPECT_EQ(line.run, LineRun::draw) << line.error;
            ++seen;
        }
    }
    EXPECT_GT(seen, 5);
}

std::string read_source_file(const std::string& path) {
    std::ifstream in(std::string(POMU_SOURCE_DIR) + "/" + path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether `text` names the option "-NAME" or "--NAME" as a word of its own.
bool names_option(const std::string& text, std::string_view name) {
    const std::regex word("(^|[^-a-z])--?" + std::string(name) + "($|[^-a-z=])");
    return std::regex_search(text, word);
}

// Every row of the table has its own entry in the manual page and a line in
// the usage, and every option the manual page describes is a row (a page
// that promises a flag the program refuses is as wrong as one that leaves a
// flag out).
TEST(HackCommandLine, TheUsageAndTheManualPageDescribeTheTable) {
    std::string page = read_source_file("platform/linux/pomusaver.6x");
    ASSERT_FALSE(page.empty()) << "platform/linux/pomusaver.6x";
    // roff writes a dash as \-.
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    // An entry's head: ".B --name VALUE" or ".B --help, -h".
    std::set<std::string> described;
    const std::regex head(R"(\n\.B (-[^\n]*))");
    const std::regex name(R"(--?([a-z][-a-z0-9]*))");
    for (std::sregex_iterator it(page.begin(), page.end(), head), end; it != end; ++it) {
        const std::string line = (*it)[1].str();
        for (std::sregex_iterator n(line.begin(), line.end(), name); n != end; ++n) {
            if (n->position() > 0 && line[n->position() - 1] != ' ' && line[n->position() - 1] != ',') continue;
            described.insert((*n)[1].str());
            if (line.find(',') == std::string::npos) break;  // the rest names the value
        }
    }
    const std::string usage = hack_usage("pomusaver", "settings.ini");
    for (const OptionRow& row : option_rows()) {
        SCOPED_TRACE(std::string(row.name));
        EXPECT_TRUE(described.count(std::string(row.name))) << "the manual page has no entry for it";
        EXPECT_TRUE(names_option(usage, row.name)) << "the usage leaves it out";
    }
    for (const std::string& d : described) EXPECT_NE(find_option_row(d), nullptr) << "the manual page describes --" << d;
    // The settings file is named in both.
    EXPECT_NE(page.find("pomuSaver/settings.ini"), std::string::npos);
    EXPECT_NE(usage.find("settings.ini"), std::string::npos);
}

// The entry of the manual page that describes --name: from its ".B" line to
// the next entry.
std::string manual_entry(const std::string& page, std::string_view name) {
    const std::regex head("\n\\.B --" + std::string(name) + "[ ,\n]");
    std::smatch m;
    if (!std::regex_search(page, m, head)) return {};
    const std::size_t from = static_cast<std::size_t>(m.position(0)) + 1;
    const std::size_t to = page.find("\n.TP", from);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// The manual page is written by hand, so what it says of each option must
// follow the table: the range of a flag's value and its default (in the
// flag's own unit, microseconds for the delay), the fixed flag that gives
// the default says so, and the settings file's keys are the table's.
TEST(HackCommandLine, TheManualPageGivesTheTablesRangesDefaultsAndKeys) {
    std::string page = read_source_file("platform/linux/pomusaver.6x");
    ASSERT_FALSE(page.empty());
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    for (const OptionSpec& spec : kOptionTable) {
        SCOPED_TRACE(std::string(spec.key));
        EXPECT_NE(page.find("\"" + std::string(spec.key) + "\""), std::string::npos) << "the key is not named";
        for (const OptionFlag& flag : spec.flags) {
            if (flag.name.empty()) continue;
            SCOPED_TRACE("--" + std::string(flag.name));
            const std::string entry = manual_entry(page, flag.name);
            ASSERT_FALSE(entry.empty()) << "no entry";
            const OptionRow* row = find_option_row(flag.name);
            ASSERT_NE(row, nullptr);
            if (flag.value == FlagValue::fixed) {
                EXPECT_EQ(entry.find("This is the default.") != std::string::npos, flag.fixed == spec.default_value)
                    << entry;
                continue;
            }
            const std::int64_t unit = flag.value == FlagValue::microseconds ? 1000 : 1;
            if (row->high - row->low > 1) {
                EXPECT_NE(entry.find(std::to_string(row->low) + " to " + std::to_string(row->high)), std::string::npos)
                    << entry;
            }
            EXPECT_NE(entry.find("Default " + std::to_string(spec.default_value * unit)), std::string::npos) << entry;
        }
    }
}

// A slider of the settings panel spans the range the dialog allows (the
// delay's in microseconds), so XScreenSaver offers what the Windows dialog
// offers.
TEST(HackCommandLine, TheSettingsDescriptionsSlidersSpanTheDialogsRanges) {
    const std::string xml = read_source_file("platform/linux/pomusaver.xml");
    ASSERT_FALSE(xml.empty());
    auto attribute = [](const std::string& element, const char* name) {
        std::smatch v;
        const std::regex value(std::string("\\b") + name + R"re(="([^"]*)")re");
        return std::regex_search(element, v, value) ? v[1].str() : std::string();
    };
    const std::regex element(R"re(<number\b[^>]*>)re");
    int sliders = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it) {
        const std::string e = (*it)[0];
        SCOPED_TRACE(e);
        const std::vector<std::string> words = split(attribute(e, "arg"));
        ASSERT_EQ(words.size(), 2u);
        const OptionRow* row = find_option_row(words[0].substr(words[0].find_first_not_of('-')));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->option, nullptr) << "a slider of something that is not one of the six options";
        const std::int64_t unit = row->flag->value == FlagValue::microseconds ? 1000 : 1;
        EXPECT_EQ(attribute(e, "low"), std::to_string(row->option->low * unit));
        EXPECT_EQ(attribute(e, "high"), std::to_string(row->option->high * unit));
        ++sliders;
    }
    EXPECT_EQ(sliders, 3);
}

// The README's table of the options is the table's: each key as it is
// written in the file (no quotes), its default and its range, in order.
TEST(HackCommandLine, TheReadmesTableOfOptionsIsTheTable) {
    const std::string readme = read_source_file("README.md");
    const std::size_t head = readme.find("| Key | Default | Range | What it does |");
    ASSERT_NE(head, std::string::npos);
    std::istringstream rows(readme.substr(head));
    std::string row;
    std::getline(rows, row);  // the head
    std::getline(rows, row);  // the rule under it
    for (const OptionSpec& spec : kOptionTable) {
        SCOPED_TRACE(std::string(spec.key));
        ASSERT_TRUE(std::getline(rows, row));
        const std::string range = option_to_text(spec.low) + (spec.high - spec.low == 1 ? " or " : " to ") +
                                  option_to_text(spec.high);
        EXPECT_EQ(row.rfind("| " + std::string(spec.key) + " | " + option_to_text(spec.default_value) + " | " +
                                range + " | ",
                            0),
                  0u)
            << row;
    }
}

// What bash offers after `words` (the last one the word being completed)
// with the completion the build writes, in the folder `cwd`.
std::vector<std::string> completions(const std::string& words, const std::string& cwd) {
    const std::filesystem::path script = std::filesystem::path(POMU_BINARY_DIR) / "completion_test.bash";
    std::ofstream(script) << bash_completion("pomusaver");
    std::string line = words;
    const bool fresh_word = !line.empty() && line.back() == ' ';
    std::string command = "cd '" + cwd + "' && bash -c '. " + script.string() + "; COMP_WORDS=(" + line +
                          (fresh_word ? "\"\"" : "") + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _pomusaver; " +
                          "printf \"%s\\n\" \"${COMPREPLY[@]}\"'";
    std::vector<std::string> out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::string text;
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
        ::pclose(p);
        std::istringstream in(text);
        for (std::string w; std::getline(in, w);)
            if (!w.empty()) out.push_back(w);
    }
    return out;
}

// The completion is written from the table: every flag the usage lists is
// offered, the system's switches as the first word, and after a flag what
// its value may be.
TEST(HackCommandLine, TheBashCompletionOffersTheTable) {
    const std::filesystem::path dir = std::filesystem::path(POMU_BINARY_DIR) / "completion_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "frames");
    std::ofstream(dir / "bears.gif") << "";
    for (const OptionRow& row : option_rows()) {
        if (row.help.empty()) continue;
        SCOPED_TRACE(std::string(row.name));
        const std::vector<std::string> got = completions("pomusaver --fps --" + std::string(row.name), dir.string());
        EXPECT_NE(std::find(got.begin(), got.end(), "--" + std::string(row.name)), got.end());
    }
    using Words = std::vector<std::string>;
    struct Case {
        const char* words;
        Words offered;
    };
    const Case cases[] = {
        {"pomusaver --cou", {"--count"}},
        {"pomusaver --fps --no-", {"--no-shm", "--no-falls"}},
        {"pomusaver /", {"/s", "/p", "/c", "/a"}},
        {"pomusaver --fps /", {}},
        {"pomusaver --background ", {"0", "1", "2", "3"}},
        {"pomusaver --count 1", {"1", "10", "11", "12", "13", "14", "15"}},
        {"pomusaver --mouse-mode ", {"0", "1"}},
        {"pomusaver --delay ", {}},
        {"pomusaver --record be", {"bears.gif"}},
        {"pomusaver --record out.gif --png-frames fr", {"frames"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        Words got = completions(c.words, dir.string());
        Words want = c.offered;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    std::filesystem::remove_all(dir);
}

// What the settings panel leaves off takes the built-in default, so the
// panel's defaults must be those defaults: a slider at its default, the
// choice without an argument, a box left clear all mean the built-in value.
TEST(HackCommandLine, TheSettingsDescriptionsDefaultsAreTheBuiltInOnes) {
    const std::string xml = read_source_file("platform/linux/pomusaver.xml");
    ASSERT_FALSE(xml.empty());
    auto default_text = [](std::string_view key) {
        for (const OptionSpec& o : kOptionTable)
            if (o.key == key) return option_to_text(o.default_value);
        return std::string("?");
    };
    auto attribute = [](const std::string& element, const char* name) {
        std::smatch v;
        const std::regex value(std::string("\\b") + name + R"re(="([^"]*)")re");
        return std::regex_search(element, v, value) ? v[1].str() : std::string();
    };
    auto overrides_of = [](std::string words) {
        const HackCommandLine line = parse(split(words));
        EXPECT_EQ(line.run, LineRun::draw) << words << ": " << line.error;
        return override_settings(line.overrides);
    };
    const std::regex element(R"re(<(number|option|boolean)\b[^>]*>)re");
    int sliders = 0, defaults_chosen = 0;
    for (std::sregex_iterator it(xml.begin(), xml.end(), element), end; it != end; ++it) {
        const std::string e = (*it)[0];
        SCOPED_TRACE(e);
        if ((*it)[1] == "number") {
            std::string arg = attribute(e, "arg");
            arg.replace(arg.find('%'), 1, attribute(e, "default"));
            for (const auto& [key, text] : overrides_of(arg)) EXPECT_EQ(text, default_text(key)) << key;
            ++sliders;
        } else {
            const std::string set = attribute(e, "arg-set");
            if (set.empty()) ++defaults_chosen;
            // A box or a choice that sets an option sets it to something
            // other than its default.
            for (const auto& [key, text] : overrides_of(set)) EXPECT_NE(text, default_text(key)) << key;
        }
    }
    EXPECT_EQ(sliders, 3);
    EXPECT_EQ(defaults_chosen, 1);  // the background's default choice
}

}  // namespace
}  // namespace pomu
