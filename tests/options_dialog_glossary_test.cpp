// The English glossary of the settings dialog's Japanese labels, kept twice
// for people (README.md, near the dialog's picture, and the INSTALL.txt of
// the Windows download): each lists every caption the dialog shows, exactly
// as it shows it, once, with its meaning, and nothing else, so neither can
// drift from the control table.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/main.h"
#include "options/settings_dialog.h"

namespace pomu {
namespace {

struct Row {
    std::string caption;
    std::string meaning;
};

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// README.md: the rows of the Markdown table headed "| Caption | In English |",
// the caption in double quotes in the first cell, its meaning in the second.
std::vector<Row> readme_rows(const std::vector<std::string>& lines) {
    std::vector<Row> rows;
    auto it = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.starts_with("| Caption | In English |"); });
    if (it == lines.end() || ++it == lines.end()) return rows;  // and past the line under the header
    for (++it; it != lines.end() && it->starts_with("|"); ++it) {
        std::vector<std::string> cells;
        std::stringstream line(it->substr(1));
        for (std::string cell; std::getline(line, cell, '|');) cells.push_back(trimmed(cell));
        Row row;
        if (cells.size() >= 2 && cells[0].size() >= 2 && cells[0].front() == '"' && cells[0].back() == '"')
            row.caption = cells[0].substr(1, cells[0].size() - 2);
        else
            row.caption = "(not quoted) " + (cells.empty() ? std::string() : cells[0]);
        if (cells.size() >= 2) row.meaning = cells[1];
        rows.push_back(row);
    }
    return rows;
}

// INSTALL.txt: under the heading "The settings dialog", the indented lines
// of the table, each its meaning, a gap of two blanks or more, and the
// caption to the end of the line (a caption may hold blanks of its own).
std::vector<Row> install_rows(const std::vector<std::string>& lines) {
    std::vector<Row> rows;
    auto it = std::find(lines.begin(), lines.end(), "The settings dialog");
    if (it == lines.end()) return rows;
    it = std::find_if(it, lines.end(), [](const std::string& l) { return l.starts_with("  "); });
    for (; it != lines.end() && it->starts_with("  "); ++it) {
        const std::string text = trimmed(*it);
        const auto gap = text.find("  ");
        if (gap == std::string::npos) {
            rows.push_back({"(no caption) " + text, ""});
            continue;
        }
        rows.push_back({trimmed(text.substr(gap)), text.substr(0, gap)});
    }
    return rows;
}

// Every caption the dialog shows: its title and the captions of its
// controls, but Label1's, which the dialog replaces with the bear count.
std::vector<std::string> shown_captions() {
    std::vector<std::string> captions = {std::string(kSettingsCaption)};
    for (const ControlSpec& spec : settings_controls())
        if (!spec.caption.empty() && spec.id != SetControl::Label1) captions.emplace_back(spec.caption);
    std::sort(captions.begin(), captions.end());
    return captions;
}

TEST(SettingsDialogGlossary, ReadmeAndInstallTextListEveryCaptionOnce) {
    const std::string root = POMU_SOURCE_DIR;
    struct Case {
        const char* file;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"README.md", readme_rows(lines_of(root + "/README.md"))},
        {"platform/win32/INSTALL.txt.in", install_rows(lines_of(root + "/platform/win32/INSTALL.txt.in"))},
    };
    const std::vector<std::string> want = shown_captions();
    ASSERT_GE(want.size(), 20u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> got;
        for (const Row& row : c.rows) {
            got.push_back(row.caption);
            EXPECT_FALSE(row.meaning.empty()) << "no English for \"" << row.caption << "\"";
        }
        std::sort(got.begin(), got.end());
        std::vector<std::string> missing, extra;
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
        for (const std::string& m : missing) ADD_FAILURE() << "the table lacks \"" << m << "\"";
        for (const std::string& e : extra) ADD_FAILURE() << "the dialog shows no caption \"" << e << "\"";
        EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "a caption listed twice";
    }
}

}  // namespace
}  // namespace pomu
