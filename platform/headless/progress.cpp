// The progress line: made from the counts, drawn over itself with a carriage
// return and blanks where the line before was longer.
#include "platform/headless/progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace pomu::headless {
namespace {

// Makes the texts of the progress line and draws them on a terminal at a limited pace. The text
// functions keep no state; Progress remembers the length and time of the last drawing, which
// update() uses to blank out leftovers and to skip redraws that come too soon. end() closes the
// line and forgets that one was drawn, so a later update() draws at once, without padding.
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::string time_text(double seconds) {
    // Rounded up before the units are chosen, so 59.2 seconds reads 1:00 and not 60 s.
    const auto s = static_cast<std::int64_t>(std::ceil(seconds));
    char buffer[32];
    if (s < 60)
        std::snprintf(buffer, sizeof buffer, "%lld s", static_cast<long long>(s));
    else if (s < 3600)
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    else
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return buffer;
}

}  // namespace

std::string size_text(std::uint64_t bytes) {
    char buffer[32];
    if (bytes < 1024 * 1024)
        std::snprintf(buffer, sizeof buffer, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
    else
        std::snprintf(buffer, sizeof buffer, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buffer;
}

std::string progress_line(std::string_view name, std::int64_t done, std::int64_t total, double elapsed_s,
                          std::optional<std::uint64_t> bytes) {
    std::string out = std::string(name) + ": frame " + std::to_string(done) + " of " + std::to_string(total);
    // Whole division rounds down, so 199 of 200 is 99% and 100% waits for the last frame; a total
    // of 0 counts as complete.
    out += " (" + std::to_string(total > 0 ? done * 100 / total : 100) + "%)";
    // The time left at the pace so far, once there is a pace to go by.
    if (done >= total)
        out += ", done";
    else if (done > 0 && elapsed_s >= 0.5)
        out += ", " + time_text(elapsed_s / static_cast<double>(done) * static_cast<double>(total - done)) + " left";
    if (bytes) out += ", " + size_text(*bytes) + (done >= total ? "" : " so far");
    return out;
}

std::string warm_up_line(std::string_view name, std::int64_t done_s, std::int64_t total_s) {
    return std::string(name) + ": warming up, " + std::to_string(done_s) + " of " + std::to_string(total_s) +
           " seconds of the scene";
}

// A descriptor of -1 turns drawing off: due(), update() and end() each test for it.
Progress::Progress(int fd) : fd_(::isatty(fd) == 1 ? fd : -1) {}

bool Progress::due() const {
    // The first line is due at once, as there is no earlier drawing to wait on.
    return fd_ >= 0 && (!any_ || std::chrono::steady_clock::now() - last_ >= kRedrawEvery);
}

void Progress::update(const std::string& line, bool now_too) {
    if (fd_ < 0 || (!now_too && !due())) return;
    std::string text = "\r" + line;
    // After a line of 40 bytes, one of 35 gets 5 blanks; drawn_ then becomes 35, since blanks need
    // no covering.
    if (line.size() < drawn_) text.append(drawn_ - line.size(), ' ');
    drawn_ = line.size();
    [[maybe_unused]] const ssize_t n = ::write(fd_, text.data(), text.size());
    last_ = std::chrono::steady_clock::now();
    any_ = true;
}

void Progress::end() {
    if (fd_ < 0 || !any_) return;
    [[maybe_unused]] const ssize_t n = ::write(fd_, "\n", 1);
    any_ = false;
    drawn_ = 0;
}

}  // namespace pomu::headless
