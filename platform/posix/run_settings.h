// The settings of one run: the options given on the command line, answered
// in place of the per-user INI store, which is never written with them. Run
// by a screen-saver daemon the store is not read at all: an option that the
// command line leaves off takes its default. When the run first reads its
// options the settings file is looked over once, and what in it is not used
// as it stands is reported, each line once, with the file and the line.
// Also the settings file's template, written from the option table.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "options/options.h"
#include "platform/posix/command_line.h"
#include "platform/posix/settings_ini.h"

namespace pomu::posix {

class RunSettings {
public:
    explicit RunSettings(const OptionOverrides& overrides, IniSettingsStore store = IniSettingsStore());

    // An option the command line gives is answered with its text; one the
    // settings file holds as a text that is not a number, with the default
    // (the look over the file said so, with the line).
    std::string read(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view default_text) const;
    Result write(std::string_view application, std::string_view section, std::string_view key,
                 std::string_view text) const {
        return store_.write(application, section, key, text);
    }

    // Looks the settings file over, once for the run (later calls do
    // nothing), and reports each line that is not used as it stands: a key
    // that is none of the six (with the one it comes close to), an option
    // again, a value that is not a number or lies outside the dialog's range,
    // a line outside [Option], a line that is none of key=value, [section]
    // or comment. Each report says what is used instead. Nothing when the
    // store is not read.
    void look_over_file() const;

private:
    IniSettingsStore store_;
    std::vector<std::pair<std::string_view, std::string>> overrides_;
    bool read_store_;
    mutable bool looked_over_ = false;
};

// The settings file with every option at its default, each with a comment of
// what it does and the values it takes. Read back, it gives the defaults.
std::string settings_template();

// Writes the template to `file`, making its folder; never over a file that is
// there (nor over a link), and never a part of it. Fails with the reason.
Result write_settings_template(const std::filesystem::path& file);

// What the settings mode (/c) says on Linux, where there is no dialog:
// which settings apply when and where the file is (several lines, ending
// with a line feed).
std::string settings_mode_text(std::string_view ini_path);

}  // namespace pomu::posix
