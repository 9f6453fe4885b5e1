// The Linux per-user settings store: $XDG_CONFIG_HOME/<application>/settings.ini
// (by default ~/.config/<application>/settings.ini), one INI section per
// section, keys as they stand; section and key names match without regard to
// case. Writes hold a lock on the file's folder for their read-modify-write
// and go to a temporary file that is renamed over the old one, so an
// interrupted write never leaves a torn file and no writer's change is lost.
// A file that is not a regular file, or larger than kMaxFileBytes, or that
// cannot be read, is reported and never replaced. A write changes only the
// value of its key, or adds the key; every other byte of the file stays,
// its byte-order mark and its line ends too.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seam/result.h"

namespace pomu::posix {

// Where the store of `application` lives, from the environment: getenv is
// passed in so that tests can give their own.
std::filesystem::path settings_path(std::string_view application,
                                    const std::function<const char*(const char*)>& getenv_fn);

// Whether two section or key names are the same: without regard to case,
// as Windows' own INI functions match them.
bool same_ini_name(std::string_view a, std::string_view b);

// No settings file of ours comes near this size; a larger one is not read.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

// A line of a settings file as the store reads it.
struct IniLine {
    enum class Kind : std::uint8_t {
        blank,
        comment,  // begins with ';' or '#'
        section,  // "[name]"
        key,      // "key = value"
        other,    // none of these: the store passes over it
    };
    std::size_t number = 0;  // 1 for the first line
    Kind kind = Kind::blank;
    std::string name;        // section: its name; key: the key, without the blanks around it
    std::string value;       // key: the value, without the blanks around it
    std::string text;        // the line as it stands, without its line end
};

class IniSettingsStore {
public:
    // `path_for` gives the file of an application (settings_path with the
    // real environment by default); `report` takes the one line that says a
    // file cannot be read (stderr when none is given).
    explicit IniSettingsStore(std::function<std::filesystem::path(std::string_view)> path_for,
                              std::function<void(std::string_view)> report = {});
    IniSettingsStore();

    std::string read(std::string_view application, std::string_view section, std::string_view key,
                     std::string_view default_text) const;
    Result write(std::string_view application, std::string_view section, std::string_view key,
                      std::string_view text) const;

    // The file of `application`.
    std::filesystem::path path(std::string_view application) const { return path_for_(application); }
    // Its lines, as read() reads them; none when there is no file, or when it
    // cannot be read (which is reported, once, as read() reports it).
    std::optional<std::vector<IniLine>> lines(std::string_view application) const;
    // One line for the user, where the store reports.
    void report(std::string_view line) const { report_(line); }

private:
    std::function<std::filesystem::path(std::string_view)> path_for_;
    std::function<void(std::string_view)> report_;
    // The last refusal reported, shared by the store's copies.
    std::shared_ptr<std::string> last_report_ = std::make_shared<std::string>();
};

}  // namespace pomu::posix
