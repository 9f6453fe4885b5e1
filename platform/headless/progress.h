// The recorder's progress line on a terminal: frames done, the time left and
// the file's size so far, redrawn in place a few times a second and ended
// with a line feed. Nothing of it when standard error is not a terminal.
// Knows nothing of the formats or the scene.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace pomu::headless {

// The line for `done` of `total` frames after `elapsed_s` seconds, with the
// file's size so far when it is known (a WebP's comes only at its end).
std::string progress_line(std::string_view name, std::int64_t done, std::int64_t total, double elapsed_s,
                          std::optional<std::uint64_t> bytes);
// The line while the scene warms up: `done_s` of `total_s` seconds of scene.
std::string warm_up_line(std::string_view name, std::int64_t done_s, std::int64_t total_s);
// "2.5 KiB", "12.3 MiB".
std::string size_text(std::uint64_t bytes);

class Progress {
public:
    // Shown only when `fd` is a terminal.
    explicit Progress(int fd);
    bool shown() const { return fd_ >= 0; }
    // Redraws the line, at most every quarter of a second unless `now_too`.
    void update(const std::string& line, bool now_too = false);
    // Ends the line on the terminal, if one was drawn.
    void end();
    // Whether it is time to redraw (so that a line is only made when drawn).
    bool due() const;

private:
    int fd_ = -1;
    std::size_t drawn_ = 0;  // the length of the line drawn last
    std::chrono::steady_clock::time_point last_{};
    bool any_ = false;
};

}  // namespace pomu::headless
