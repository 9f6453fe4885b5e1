// The Linux per-user settings store: $XDG_CONFIG_HOME/<application>/settings.ini
// (by default ~/.config/<application>/settings.ini), one INI section per
// section, keys as they stand. Writes go to a temporary file that is renamed
// over the old one, so an interrupted write never leaves a torn file.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "seam/platform.h"

namespace pomu::linux_store {

// Where the store of `application` lives, from the environment: getenv is
// passed in so that tests can give their own.
std::filesystem::path settings_path(std::string_view application,
                                    const std::function<const char*(const char*)>& getenv_fn);

class IniSettingsStore {
public:
    // `path_for` gives the file of an application (settings_path with the
    // real environment by default).
    explicit IniSettingsStore(std::function<std::filesystem::path(std::string_view)> path_for);
    IniSettingsStore();

    std::string read(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view default_text) const;
    WriteResult write(std::string_view application, std::string_view section, std::string_view key,
                      std::string_view text) const;

private:
    std::function<std::filesystem::path(std::string_view)> path_for_;
};

}  // namespace pomu::linux_store
