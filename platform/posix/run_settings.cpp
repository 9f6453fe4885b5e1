// The run's settings, the look over the settings file, and its template.
#include "platform/posix/run_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "state/report_text.h"

namespace pomu::posix {
namespace {

// The row of a key as the store matches it; null when it is none of the six.
const OptionSpec* option_of_key(std::string_view key) {
    // The match ignores the case of ASCII letters only, as same_ini_name does, so a key is known
    // here exactly when the store would find it.
    for (const OptionSpec& spec : kOptionTable)
        if (same_ini_name(key, spec.key)) return &spec;
    return nullptr;
}

// Only the first key goes without a comma, since out is empty just then: "a", "b", "c".
std::string all_keys() {
    std::string out;
    for (const OptionSpec& spec : kOptionTable) out += (out.empty() ? "\"" : ", \"") + std::string(spec.key) + "\"";
    return out;
}

// The values an option takes, as the template and the reports say them.
std::string range_text(const OptionSpec& spec) {
    // Two neighbouring values are a choice, not a span: 0 and 1 read "0 or 1", while 1 and 9 read
    // "1 to 9".
    const char* between = spec.high - spec.low == 1 ? " or " : " to ";
    return option_to_text(spec.low) + between + option_to_text(spec.high);
}

}  // namespace

// The overrides are turned into key and text pairs once, here. The keys are views, so the
// characters they point to must outlive this object.
RunSettings::RunSettings(const OptionOverrides& overrides, IniSettingsStore store)
    : store_(std::move(store)), overrides_(override_settings(overrides)), read_store_(!overrides.without_store) {}

// The first source that has an answer wins: the command line, then the default if the store is not
// to be read, then the store. Only options get the override and the number check; other sections
// go straight to the store.
std::string RunSettings::read(std::string_view application, std::string_view section, std::string_view key,
                              std::string_view default_text) const {
    const bool options = application == kApplication && section == kSection;
    if (options)
        for (const auto& [k, text] : overrides_)
            if (k == key) return text;
    // This stands before both reads of the store, so a run without the store never opens the file,
    // for options or anything else.
    if (!read_store_) return std::string(default_text);
    if (!options) return store_.read(application, section, key, default_text);
    // Comes before the option is read, so that the report naming the line is out before a default
    // silently takes the place of a bad value. After the first call it returns at once.
    look_over_file();
    std::string text = store_.read(application, section, key, default_text);
    // The look over the file has said that this is no number, with its line;
    // the option takes its default, as the loading would, without a second
    // report.
    if (option_of_key(key) && !option_from_text(text)) return std::string(default_text);
    // A text that passes as a number goes back unchanged; no range is applied here.
    return text;
}

void RunSettings::look_over_file() const {
    if (looked_over_ || !read_store_) return;
    // Set before the file is opened, so a missing or refused file also counts as looked over and
    // is not tried again from here.
    looked_over_ = true;
    const std::optional<std::vector<IniLine>> lines = store_.lines(kApplication);
    // Nothing to look over: the file is missing, which is no fault, or refused, which the store
    // has reported itself.
    if (!lines) return;
    const std::string file = store_.path(kApplication).string();
    // A file of nothing but stray lines is told in a screenful, not a
    // line each.
    constexpr int kMostReports = 20;
    int reports = 0;
    auto say = [&](const IniLine& line, const std::string& what) {
        // The count runs on past the limit, because the closing line needs to know how many
        // reports were held back.
        if (++reports <= kMostReports) store_.report(file + ":" + std::to_string(line.number) + ": " + what);
    };
    auto given = [&](const OptionSpec& spec) {
        for (const auto& [k, text] : overrides_)
            if (k == spec.key) return true;
        return false;
    };

    // Where each option is set: its first line in an [Option] section, the
    // one the store reads.
    std::array<const IniLine*, kOptionTable.size()> set_at{};
    bool in_options = false;
    for (const IniLine& line : *lines) {
        // Each header decides afresh, so a second [Option] section further down counts too, as it
        // does in the store's read.
        if (line.kind == IniLine::Kind::section) in_options = same_ini_name(line.name, kSection);
        if (line.kind != IniLine::Kind::key || !in_options) continue;
        // Only an empty slot is filled, so the first line wins. The pointers go into *lines, which
        // must not be changed while set_at is in use.
        if (const OptionSpec* spec = option_of_key(line.name); spec && !set_at[option_index(*spec)])
            set_at[option_index(*spec)] = &line;
    }
    // What an option is where the line meant for it is ignored.
    auto what_it_is = [&](const OptionSpec& spec) {
        const std::string key = "\"" + std::string(spec.key) + "\"";
        // The order of these answers follows read(): the command line beats the file, and the file
        // beats the default.
        if (given(spec)) return key + " is given on the command line";
        if (const IniLine* at = set_at[option_index(spec)]) return key + " is set on line " + std::to_string(at->number);
        return key + " stays at its default " + option_to_text(spec.default_value);
    };

    bool any_section = false;
    // The first pass left this at the state of the file's last section, so it has to start again
    // from false.
    in_options = false;
    for (const IniLine& line : *lines) {
        switch (line.kind) {
            case IniLine::Kind::blank:
            case IniLine::Kind::comment: break;
            case IniLine::Kind::section:
                any_section = true;
                in_options = same_ini_name(line.name, kSection);
                if (!in_options)
                    say(line, "the section [" + report_excerpt(line.name) +
                                  "] is not read, only [Option] is; its lines are ignored");
                break;
            case IniLine::Kind::other:
                // A stray line in a foreign section gets no report of its own, as the report on
                // that section's header covers its lines.
                if (in_options || !any_section)
                    say(line, "\"" + report_excerpt(line.text) +
                                  "\" is neither key=value, a [section] nor a comment; it is ignored");
                break;
            case IniLine::Kind::key: {
                if (!any_section) {
                    say(line, report_quoted(line.name) + " stands before the [Option] section, so it is ignored");
                    break;
                }
                if (!in_options) break;
                const OptionSpec* spec = option_of_key(line.name);
                if (!spec) {
                    // A near miss is answered with the key it resembles and a corrected line to
                    // copy; only a key that resembles none gets the whole list.
                    if (const OptionSpec* meant = option_meant_by(line.name))
                        say(line, "unknown key " + report_quoted(line.name) + ", ignored: did you mean \"" +
                                      std::string(meant->key) + "\" (" + std::string(meant->key) + "=" +
                                      report_excerpt(line.value) + ")? " + what_it_is(*meant));
                    else
                        say(line, "unknown key " + report_quoted(line.name) + ", ignored; the keys are " + all_keys());
                    break;
                }
                if (set_at[option_index(*spec)] != &line) {
                    say(line, "\"" + std::string(spec->key) + "\" is set again, ignored; line " +
                                  std::to_string(set_at[option_index(*spec)]->number) + " is used");
                    break;
                }
                if (given(*spec)) break;  // the command line's value is used, whatever the file says
                const OptionReading reading = read_option(*spec, line.value);
                if (reading.problem == OptionReading::Problem::none) break;
                std::string what = "\"" + std::string(spec->key) + "\" " + reading.why;
                const std::string_view v = line.value;
                // The length check keeps a lone quote from counting as both opening and closing
                // one. For "5" in quotes the inner text 5 is a number, so the hint is added; for
                // "abc" it is not.
                if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front() &&
                    option_from_text(v.substr(1, v.size() - 2)))
                    what += " (write it without the quotes)";
                say(line, what);
                break;
            }
        }
    }
    // With 25 findings, 20 have been reported one by one and this line speaks of the other 5.
    if (reports > kMostReports)
        store_.report(file + ": " + std::to_string(reports - kMostReports) +
                      " more lines are not used as they stand; they are not listed");
}

// Keys, ranges, defaults and flags all come from kOptionTable, so a changed option changes the
// template with it. Only the opening text is fixed, and each of its lines needs the leading ';' to
// stay a comment.
std::string settings_template() {
    std::string out =
        "; The settings of pomuSaver, read by pomusaver in a window of its own, with /s or /p,\n"
        "; and by its recorder. Run by XScreenSaver, it takes XScreenSaver's settings instead;\n"
        "; options given on the command line take the place of these for one run.\n"
        ";\n"
        "; Each line below is key=value, the key written as it stands, without quotes. A line\n"
        "; that begins with ';' is a comment. Every option is at its default here.\n"
        "\n[" +
        std::string(kSection) + "]\n";
    for (const OptionSpec& spec : kOptionTable) {
        out += "\n; " + std::string(spec.meaning) + ".\n; " + range_text(spec);
        // The member pointer picks out the one option whose larger values are accepted but cut
        // down to a maximum.
        if (spec.field == &Options::bear_count)
            out += " (more than " + option_to_text(kMaxBearCount) + " are used as " + option_to_text(kMaxBearCount) + ")";
        out += "; default " + option_to_text(spec.default_value) + ".";
        std::string flags;
        for (const OptionFlag& flag : spec.flags) {
            // A flag entry without a name is an unused place in the row.
            if (flag.name.empty()) continue;
            flags += (flags.empty() ? "" : ", ") + std::string("--") + std::string(flag.name);
            if (!flag.value_name.empty()) flags += " " + std::string(flag.value_name);
            if (flag.value == FlagValue::microseconds) flags += " (microseconds)";
        }
        // An option without flags gets no such sentence.
        if (!flags.empty()) out += " For one run: " + flags + ".";
        out += "\n" + std::string(spec.key) + "=" + option_to_text(spec.default_value) + "\n";
    }
    return out;
}

Result write_settings_template(const std::filesystem::path& file) {
    std::error_code ec;
    // A folder that exists already is no error; only ec tells of a failure.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return Result::failure("cannot create " + file.parent_path().string() + ": " + ec.message());
    const std::string text = settings_template();
    // Written whole under a name of its own, then given the file's name by a
    // hard link, which fails where anything has that name already: the file
    // appears complete or not at all, and nothing there is replaced.
    std::string temp = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    // mkostemp overwrites the six X in temp with the name it chose, so temp names the real file
    // from here on. It lies in the target's own folder because a hard link cannot cross file
    // systems.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Result::failure("cannot create a file beside " + file.string() + ": " + std::strerror(errno));
    // The error number is handed in, since unlink may change errno before the message is made.
    auto fail = [&](const std::string& what, int error) {
        ::unlink(temp.c_str());
        return Result::failure(what + ": " + std::strerror(error));
    };
    // A write may take only part of the text; done moves on by what was taken, and an interrupted
    // call is simply repeated.
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return fail("cannot write " + temp, e);
        }
        done += static_cast<std::size_t>(n);
    }
    // The text must be on the disk before the file gets its final name. close runs even when fsync
    // failed, so the descriptor is not leaked, and the earlier error is the one reported.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced || closed) return fail("cannot write " + temp, synced ? synced : closed);
    // Unlike rename, link never replaces: a file, a folder or even a dangling symlink of that name
    // gives EEXIST.
    if (::link(temp.c_str(), file.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        if (e == EEXIST)
            return Result::failure(file.string() + " is there already; it is left as it is (move it away to write a new one)");
        return Result::failure("cannot write " + file.string() + ": " + std::strerror(e));
    }
    ::unlink(temp.c_str());
    // Removing the temporary name leaves the data in place under the linked one.
    return {};
}

std::string settings_mode_text(std::string_view ini_path) {
    // The sources text is put in as it comes, so it has to end with its own line feed.
    return "there is no settings dialog on Linux (pomusaver --help lists the options).\n" +
           settings_sources_text(ini_path) +
           "pomusaver --write-settings writes that file, where there is none yet, with every option at its\n"
           "default and what it does.\n";
}

}  // namespace pomu::posix
