// The recorder's host and its run.
#include "platform/headless/recorder.h"

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/headless/gif_writer.h"
#include "platform/headless/picture_file.h"
#include "platform/posix/output_file.h"
#include "platform/posix/report.h"
#include "platform/posix/run_settings.h"
#include "platform/posix/signals.h"
#include "saver/hack_mode.h"
#include "scene/scene.h"
#include "seam/host.h"

namespace pomu::headless {

namespace {

// The host without a display: the settings of the run, a clock that counts
// from the seed, the desktop from a picture file, and the frame the file
// shows, into which every present is composed and then written.
class RecorderHost final : public Host {
public:
    RecorderHost(const HackCommandLine& line, std::uint64_t seed, GifWriter& gif)
        : settings_(line.overrides), clock_(seed), gif_(gif), png_folder_(line.png_frames) {}

    Surface desktop;        // what capture_desktop copies from (empty: nothing, the background stays black)
    std::int64_t now_ms = 0;  // when the picture presented next shows
    std::string png_error;
    std::vector<posix::OutputFile> png_files;  // written, not yet in place

    void report(std::string_view line) override { posix::report(line); }
    std::string read_setting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view default_text) override {
        return settings_.read(application, section, key, default_text);
    }
    // One step a reading: the sequence of re-seeds is the same every run.
    std::uint64_t clock_reading() override { return clock_++; }
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override {
        blit(dst, 0, 0, dst.width(), dst.height(), desktop, src_x, src_y, RasterOp::srccopy);
    }
    void framebuffer_resize(std::int32_t width, std::int32_t height) override {
        frame_.resize(width, height);
        whole_next_ = true;
    }
    // Each present is a frame of the file.
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) override {
        if (frame_.width() != picture.width() || frame_.height() != picture.height()) {
            frame_.resize(picture.width(), picture.height());
            whole_next_ = true;
        }
        const Rect whole = bounds(frame_);
        if (whole_next_) {
            if (!whole.empty()) picture.compose(whole, frame_.data(), frame_.width());
        } else {
            for (const Rect& c : changed) {
                const Rect r = intersect(c, whole);
                if (!r.empty()) picture.compose(r, frame_.row(r.y) + r.x, frame_.width());
            }
        }
        whole_next_ = false;
        gif_.frame(frame_, changed, now_ms);
        if (!png_folder_.empty() && png_error.empty()) {
            // Each picture under a temporary name until the whole recording
            // is done, so that a failed or stopped run leaves the frames of
            // the run before as they were.
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", png_index_++);
            posix::OutputFile file;
            Result r = encode_png(frame_, png_bytes_);
            if (r) r = file.open((std::filesystem::path(png_folder_) / name).string());
            if (r) r = file.write(png_bytes_.data(), png_bytes_.size());
            if (r) r = file.finish();
            if (!r)
                png_error = r.reason();
            else
                png_files.push_back(std::move(file));
        }
    }

private:
    posix::RunSettings settings_;
    std::uint64_t clock_;
    GifWriter& gif_;
    std::string png_folder_;
    int png_index_ = 1;
    std::vector<unsigned char> png_bytes_;
    Surface frame_;  // the picture the file shows after the frames so far
    bool whole_next_ = true;
};

// The sheets' colours, the most used first, then black and white.
std::vector<Pixel> sheet_colours(const Scene& scene) {
    std::map<Pixel, std::int64_t> count;
    for (const Surface* s : {&scene.pat13, &scene.pat0})
        for (std::int32_t y = 0; y < s->height(); ++y)
            for (std::int32_t x = 0; x < s->width(); ++x) ++count[s->at(x, y)];
    count[kBlack] += 1;
    count[kWhite] += 1;
    std::vector<std::pair<Pixel, std::int64_t>> v(count.begin(), count.end());
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<Pixel> out;
    for (const auto& [p, n] : v) out.push_back(p);
    return out;
}

}  // namespace

int run_recorder(const HackCommandLine& line) {
    auto fail = [&](const std::string& what) {
        posix::report(what);
        return 1;
    };
    // Without a seed, each recording is another; the seed it took is told,
    // so that it can be made again.
    const std::uint64_t seed =
        line.seed ? *line.seed
                  : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto m_owner = std::make_unique<Module1>();
    Module1& m = *m_owner;
    m.area.display_scale = line.scale > 0 ? line.scale : 1;  // no display: its dpi is taken as 96
    GifWriter gif;
    RecorderHost host(line, seed, gif);
    if (!line.desktop_file.empty()) {
        if (const Result r = read_picture(line.desktop_file, host.desktop); !r)
            return fail("cannot read the desktop picture " + line.desktop_file + ": " + r.reason());
    }
    if (!line.png_frames.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(line.png_frames, ec);
        if (ec) return fail("cannot make the folder " + line.png_frames + ": " + ec.message());
    }
    load_options(m.options, host);
    load_sheets(m.scene);
    // The sheets' colours, then the desktop's as far as they go (a picture
    // of many colours is drawn in an even spread of them).
    std::vector<Pixel> colours = sheet_colours(m.scene);
    if (hack_wants_desktop(m) && host.desktop.width() > 0) {
        std::map<Pixel, std::int64_t> used;
        for (std::int32_t y = 0; y < std::min(host.desktop.height(), line.height); ++y)
            for (std::int32_t x = 0; x < std::min(host.desktop.width(), line.width); ++x)
                if (++used[host.desktop.at(x, y)] == 1 && used.size() > 256) break;
        for (const auto& [p, n] : used) colours.push_back(p);
    }
    const std::string name = line.record_file == "-" ? "standard output" : line.record_file;
    posix::OutputFile file;
    // Whatever goes wrong, the temporary files go and the files of the run
    // before stay as they were; a stop signal then ends the program by it.
    auto discard_all = [&] {
        file.discard();
        host.png_files.clear();
    };
    auto end_if_stopped = [&] {
        if (posix::stop_signal() == 0) return;
        discard_all();
        posix::end_by_signal(posix::stop_signal());
    };
    end_if_stopped();
    Result opened = file.open(line.record_file);
    if (opened) opened = gif.open(file, line.width, line.height, colours);
    if (!opened) {
        end_if_stopped();
        discard_all();
        return fail("cannot write " + name + ": " + opened.reason());
    }

    const std::int64_t interval_ms = hack_interval_ms(m);
    host.now_ms = 0;
    hack_start(m, host, line.width, line.height);  // the first picture
    for (std::int32_t f = 1; f < line.frames && host.png_error.empty() && !gif.failed() && posix::stop_signal() == 0;
         ++f) {
        host.now_ms = f * interval_ms;
        hack_tick(m, host);
    }
    Result written = gif.close(line.frames * interval_ms);
    end_if_stopped();
    if (!host.png_error.empty()) {
        discard_all();
        return fail("cannot write the PNG frames into " + line.png_frames + ": " + host.png_error);
    }
    const bool on_stdout = file.is_standard_output();
    if (written) written = file.finish();
    if (!written) {
        discard_all();
        return fail("cannot write " + name + ": " + written.reason());
    }
    {
        posix::HoldStopSignals hold;
        if (const Result r = file.commit(); !r) {
            discard_all();
            return fail("cannot write " + name + ": " + r.reason());
        }
        for (posix::OutputFile& png : host.png_files)
            if (const Result r = png.commit(); !r) {
                discard_all();
                return fail("cannot write the PNG frames into " + line.png_frames + ": " + r.reason());
            }
        host.png_files.clear();
    }
    end_if_stopped();
    // The GIF may be on standard output; the summary then goes to stderr.
    std::fprintf(on_stdout ? stderr : stdout, "%s: %d frames of %dx%d, %.2f seconds, seed %llu\n",
                 name.c_str(), line.frames, line.width, line.height,
                 static_cast<double>(line.frames * interval_ms) / 1000.0, static_cast<unsigned long long>(seed));
    return 0;
}

}  // namespace pomu::headless
