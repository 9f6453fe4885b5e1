// The settings of one run: the per-user INI store, with the options given on
// the command line answered in its place. Those are never written.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/settings_ini.h"
#include "saver/hack_mode.h"

namespace pomu::linux_store {

class RunSettings {
public:
    explicit RunSettings(const OptionOverrides& overrides, IniSettingsStore store = IniSettingsStore())
        : store_(std::move(store)), overrides_(override_settings(overrides)) {}

    std::string read(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view default_text) const {
        if (application == kApplication && section == kSection)
            for (const auto& [k, text] : overrides_)
                if (k == key) return text;
        return store_.read(application, section, key, default_text);
    }
    WriteResult write(std::string_view application, std::string_view section, std::string_view key,
                      std::string_view text) const {
        return store_.write(application, section, key, text);
    }

private:
    IniSettingsStore store_;
    std::vector<std::pair<std::string_view, std::string>> overrides_;
};

}  // namespace pomu::linux_store
