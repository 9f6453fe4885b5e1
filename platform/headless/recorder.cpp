// The recorder's host and its run.
#include "platform/headless/recorder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/headless/animation.h"
#include "platform/headless/picture_file.h"
#include "platform/headless/progress.h"
#include "platform/posix/output_file.h"
#include "platform/posix/report.h"
#include "platform/posix/run_settings.h"
#include "platform/posix/signals.h"
#include "saver/hack_mode.h"
#include "scene/scene.h"
#include "seam/host.h"

namespace pomu::headless {

namespace {

// More changed rectangles than this between two frames are kept as their
// bounding box.
constexpr std::size_t kMostChangedRects = 64;

// The host without a display: the settings of the run, a clock that counts
// from the seed, the desktop from a picture file, and the picture the scene
// shows, into which every present is composed. The run takes a frame of it
// whenever the file's clock reaches the next one, with what changed since
// the frame before.
class RecorderHost final : public Host {
public:
    RecorderHost(const HackCommandLine& line, std::uint64_t seed) : settings_(line.overrides), clock_(seed) {}

    Surface desktop;  // what capture_desktop copies from (empty: nothing, the background stays black)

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
    void framebuffer_present(const FrameSource& picture, std::span<const Rect> changed) override {
        if (frame_.width() != picture.width() || frame_.height() != picture.height()) {
            frame_.resize(picture.width(), picture.height());
            whole_next_ = true;
        }
        const Rect whole = bounds(frame_);
        if (whole_next_) {
            if (!whole.empty()) picture.compose(whole, frame_.data(), frame_.width());
            changed_.assign(1, whole);
            whole_next_ = false;
            return;
        }
        for (const Rect& c : changed) {
            const Rect r = intersect(c, whole);
            if (r.empty()) continue;
            picture.compose(r, frame_.row(r.y) + r.x, frame_.width());
            changed_.push_back(r);
        }
        if (changed_.size() > kMostChangedRects) {
            Rect box;
            for (const Rect& r : changed_) box = enclosing(box, r);
            changed_.assign(1, box);
        }
    }

    // The picture shown now, and what changed in it since the last take.
    const Surface& picture() const { return frame_; }
    std::span<const Rect> changed() const { return changed_; }
    void taken() { changed_.clear(); }

private:
    posix::RunSettings settings_;
    std::uint64_t clock_;
    Surface frame_;
    std::vector<Rect> changed_;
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

const char* signal_name(int signal_number) {
    switch (signal_number) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

// The PNG frames written so far, each under a temporary name until the
// whole recording is done, so that a failed or stopped run leaves the
// frames of the run before as they were.
class PngFrames {
public:
    explicit PngFrames(std::string folder) : folder_(std::move(folder)) {}
    bool wanted() const { return !folder_.empty(); }
    const std::string& error() const { return error_; }
    std::size_t count() const { return files_.size(); }

    void write(const Surface& picture) {
        if (!wanted() || !error_.empty()) return;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", index_++);
        posix::OutputFile file;
        Result r = encode_png(picture, bytes_);
        // Only a regular file is replaced: a pipe or a device under a
        // frame's name is refused, never opened (nobody may be reading it).
        if (r) r = file.open((std::filesystem::path(folder_) / name).string(), posix::OutputFile::Streams::refused);
        if (r) r = file.write(bytes_.data(), bytes_.size());
        if (r) r = file.finish();
        if (!r)
            error_ = std::string(name) + ": " + r.reason();
        else
            files_.push_back(std::move(file));
    }
    Result commit() {
        for (posix::OutputFile& f : files_)
            if (const Result r = f.commit(); !r) return r;
        files_.clear();
        return {};
    }
    void discard() { files_.clear(); }

private:
    std::string folder_;
    std::string error_;
    int index_ = 1;
    std::vector<unsigned char> bytes_;
    std::vector<posix::OutputFile> files_;
};

}  // namespace

int run_recorder(const HackCommandLine& line) {
    auto fail = [&](const std::string& what) {
        posix::report(what);
        return 1;
    };
    // What the command line asks for that no recording can be: the run ends
    // as for a command line that cannot be read.
    auto refuse = [&](const std::string& what) {
        posix::report(what);
        return 2;
    };
    const std::string name = line.record_file == "-" ? "standard output" : line.record_file;
    const std::optional<PictureFormat> format = format_for_name(line.record_file);
    if (!format)
        return refuse("cannot record " + name + ": the recorder writes a file whose name ends in " +
                      std::string(kFormatEndings));
    if (line.quality && *format != PictureFormat::webp)
        return refuse("--quality is for a WebP; " + name + " is " + std::string(format_name(*format)) +
                      ", which is always written without loss");

    // Without a seed, each recording is another; the seed it took is told,
    // so that it can be made again.
    const std::uint64_t seed =
        line.seed ? *line.seed
                  : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto m_owner = std::make_unique<Module1>();
    Module1& m = *m_owner;
    m.area.display_scale = line.scale > 0 ? line.scale : 1;  // no display: its dpi is taken as 96
    RecorderHost host(line, seed);
    load_options(m.options, host);
    load_sheets(m.scene);

    // The scene ticks every interval; the file shows a frame every period
    // (period_num / period_den milliseconds): a tick's by default, else
    // 1000 / --rate.
    const std::int64_t interval_ms = hack_interval_ms(m);
    if (line.rate > 0 && line.rate * interval_ms > 1000)
        return refuse("--rate " + std::to_string(line.rate) + " asks for more frames a second than the scene ticks (" +
                      std::to_string(1000 / interval_ms) + ", one every " + std::to_string(interval_ms) +
                      " ms): give a lower --rate, or a shorter --delay");
    if (line.rate > 50 && *format == PictureFormat::gif)
        return refuse("--rate " + std::to_string(line.rate) +
                      " is more than a GIF shows: its delays are in hundredths of a second and viewers slow down "
                      "shorter ones, so give --rate 50 or less, or record a .webp or .png");
    const std::int64_t period_num = line.rate > 0 ? 1000 : interval_ms;
    const std::int64_t period_den = line.rate > 0 ? line.rate : 1;
    const std::int64_t warm_up_ms = static_cast<std::int64_t>(line.warm_up_s) * 1000;
    auto file_time_us = [&](std::int64_t frame) { return frame * period_num * 1000 / period_den; };

    if (!line.desktop_file.empty()) {
        PictureFit fit;
        if (const Result r = read_picture(line.desktop_file, line.width, line.height, host.desktop, &fit); !r)
            return fail("cannot read the desktop picture " + line.desktop_file + ": " + r.reason());
        if (!hack_wants_desktop(m))
            posix::report("the desktop picture " + line.desktop_file +
                          " is not drawn: the background is black (--background 0, or kage mode 0 in the settings)");
        else if (fit.cropped)
            posix::report("the desktop picture " + line.desktop_file + " (" + std::to_string(fit.width) + " x " +
                          std::to_string(fit.height) + ") is scaled to cover " + std::to_string(line.width) + " x " +
                          std::to_string(line.height) + ", with its middle kept and what lies beyond " +
                          (static_cast<std::int64_t>(fit.width) * line.height >
                                   static_cast<std::int64_t>(fit.height) * line.width
                               ? "its left and right"
                               : "its top and bottom") +
                          " left out");
    }
    PngFrames pngs(line.png_frames);
    if (pngs.wanted()) {
        std::error_code ec;
        std::filesystem::create_directories(line.png_frames, ec);
        if (ec) return fail("cannot make the folder " + line.png_frames + ": " + ec.message());
    }
    // The sheets' colours, then the desktop's as far as they go (a picture
    // of many colours is drawn in an even spread of them).
    AnimationSettings settings;
    settings.width = line.width;
    settings.height = line.height;
    settings.frames = line.frames;
    settings.quality = line.quality;
    // The scene puts down only the sheets' pixels, black (a shadow) and
    // the desktop's, so when the desktop's are all counted the list is
    // complete.
    settings.colours = sheet_colours(m.scene);
    settings.colours_complete = true;
    if (hack_wants_desktop(m) && host.desktop.width() > 0) {
        std::map<Pixel, std::int64_t> used;
        for (std::int32_t y = 0; y < host.desktop.height() && used.size() <= 256; ++y)
            for (std::int32_t x = 0; x < host.desktop.width(); ++x)
                if (++used[host.desktop.at(x, y)] == 1 && used.size() > 256) break;
        for (const auto& [p, n] : used) settings.colours.push_back(p);
        settings.colours_complete = used.size() <= 256;
    }

    struct stat before {};
    const bool replaces = line.record_file != "-" && ::stat(line.record_file.c_str(), &before) == 0 &&
                          S_ISREG(before.st_mode);
    posix::OutputFile file;
    std::unique_ptr<AnimationWriter> writer = make_animation_writer(*format);
    Progress progress(STDERR_FILENO);
    std::int32_t frames_done = 0;
    bool began = false;
    // Whatever goes wrong, the temporary files go and the files of the run
    // before stay as they were; a stop signal then ends the program by it,
    // once it has said what became of the recording.
    auto discard_all = [&] {
        file.discard();
        pngs.discard();
    };
    auto end_if_stopped = [&] {
        const int sig = posix::stop_signal();
        if (sig == 0) return;
        const bool had_pngs = pngs.count() > 0;
        discard_all();
        progress.end();
        std::string what = std::string("stopped by ") + signal_name(sig);
        if (!began) {
            what += " before the recording began: nothing was written";
        } else {
            what += " after " + std::to_string(frames_done) + " of " + std::to_string(line.frames) + " frames: ";
            if (file.is_stream()) {
                what += name + " has the recording cut short";
            } else {
                what += "the unfinished " + name + " is removed";
                what += replaces ? " (the one there before is as it was)" : " (there was none before)";
            }
            if (had_pngs) what += "; its PNG frames are removed too (those there before are as they were)";
        }
        posix::report(what);
        posix::end_by_signal(sig);
    };
    end_if_stopped();
    Result opened = file.open(line.record_file);
    began = opened.ok();
    if (opened) opened = writer->open(file, settings);
    if (!opened) {
        end_if_stopped();
        discard_all();
        return fail("cannot write " + name + ": " + opened.reason());
    }

    const auto started = std::chrono::steady_clock::now();
    auto show_progress = [&](bool now_too) {
        if (!progress.shown() || (!now_too && !progress.due())) return;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        progress.update(progress_line(name, frames_done, line.frames, elapsed,
                                      writer->streams() ? std::optional<std::uint64_t>(file.bytes_written())
                                                        : std::nullopt),
                        now_too);
    };
    auto going = [&] { return pngs.error().empty() && !writer->failed() && posix::stop_signal() == 0; };

    // Tick i shows from i * interval_ms; frame k is the picture shown at
    // warm_up_ms + k * period, scene time.
    std::int64_t tick = 0;
    hack_start(m, host, line.width, line.height);  // the first picture
    for (std::int32_t k = 0; k < line.frames && going(); ++k) {
        const std::int64_t at = warm_up_ms * period_den + k * period_num;  // in 1/period_den ms
        while ((tick + 1) * interval_ms * period_den <= at && posix::stop_signal() == 0) {
            ++tick;
            hack_tick(m, host);
            if (k == 0 && progress.due())
                progress.update(warm_up_line(name, tick * interval_ms / 1000, line.warm_up_s));
        }
        if (posix::stop_signal() != 0) break;
        writer->frame(host.picture(), host.changed(), file_time_us(k));
        pngs.write(host.picture());
        host.taken();
        frames_done = k + 1;
        show_progress(false);
    }
    const bool on_stdout = file.is_standard_output();
    Result written = writer->close(file_time_us(line.frames));
    end_if_stopped();
    show_progress(true);
    progress.end();
    if (!pngs.error().empty()) {
        discard_all();
        return fail("cannot write the PNG frames into " + line.png_frames + ": " + pngs.error());
    }
    if (written) written = file.finish();
    if (!written) {
        discard_all();
        return fail("cannot write " + name + ": " + written.reason());
    }
    const std::uint64_t bytes = file.bytes_written();
    {
        posix::HoldStopSignals hold;
        if (const Result r = file.commit(); !r) {
            discard_all();
            return fail("cannot write " + name + ": " + r.reason());
        }
        if (const Result r = pngs.commit(); !r) {
            discard_all();
            return fail("cannot write the PNG frames into " + line.png_frames + ": " + r.reason());
        }
    }
    end_if_stopped();
    // The recording may be on standard output; the summary then goes to stderr.
    std::fprintf(on_stdout ? stderr : stdout, "%s: %s, %d frames of %dx%d, %.2f seconds, %s, seed %llu\n",
                 name.c_str(), std::string(format_name(*format)).c_str(), line.frames, line.width, line.height,
                 static_cast<double>(file_time_us(line.frames)) / 1e6, size_text(bytes).c_str(),
                 static_cast<unsigned long long>(seed));
    return 0;
}

}  // namespace pomu::headless
