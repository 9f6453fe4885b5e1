// The settings of one run: the options given on the command line, answered
// in place of the per-user INI store, which is never written with them. Run
// by a screen-saver daemon the store is not read at all: an option that the
// command line leaves off takes its default.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/settings_ini.h"
#include "options/options.h"
#include "platform/posix/command_line.h"

namespace pomu::posix {

class RunSettings {
public:
    explicit RunSettings(const OptionOverrides& overrides, IniSettingsStore store = IniSettingsStore())
        : store_(std::move(store)), overrides_(override_settings(overrides)), read_store_(!overrides.without_store) {}

    std::string read(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view default_text) const {
        if (application == kApplication && section == kSection)
            for (const auto& [k, text] : overrides_)
                if (k == key) return text;
        if (!read_store_) return std::string(default_text);
        return store_.read(application, section, key, default_text);
    }
    Result write(std::string_view application, std::string_view section, std::string_view key,
                      std::string_view text) const {
        return store_.write(application, section, key, text);
    }

private:
    IniSettingsStore store_;
    std::vector<std::pair<std::string_view, std::string>> overrides_;
    bool read_store_;
};

}  // namespace pomu::posix
