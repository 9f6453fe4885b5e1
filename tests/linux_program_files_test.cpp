// The files installed with the Linux program held against its one table of
// options: the manual page and the usage describe every row, and every
// argument of XScreenSaver's settings description is one the program takes,
// with the program's own defaults.
#include <gtest/gtest.h>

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
    const std::regex name(R"(--?([a-z][-a-z]*))");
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
