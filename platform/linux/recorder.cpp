// The recorder's platform, its GIF writer and its run.
#include "platform/linux/recorder.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/linux/output_file.h"
#include "platform/linux/picture_file.h"
#include "platform/linux/run_settings.h"
#include "seam/platform.h"
#include "scene/scene.h"

namespace pomu::recorder {
namespace {

constexpr std::int64_t kShortestFrameMs = 20;

// Time on the GIF's clock, in hundredths of a second, ties to even, so that
// frame delays add up to the run's time.
int centiseconds(std::int64_t ms) { return static_cast<int>(std::nearbyint(static_cast<double>(ms) / 10.0)); }

}  // namespace

struct GifWriter::Impl {
    GifFileType* gif = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::array<Pixel, 255> palette{};
    int palette_size = 0;
    int map_size = 256;      // the GIF's colour table: a power of two above palette_size
    int transparent = 255;   // its last entry: "as the frame before"
    // A small cache from pixel to palette index.
    struct Slot {
        Pixel key = 0xFFFFFFFFu;  // never a pixel: the top byte of a pixel is 0
        std::uint8_t index = 0;
    };
    std::vector<Slot> cache = std::vector<Slot>(1u << 16);
    std::vector<std::uint8_t> shown;  // what a viewer shows after the frames so far
    // The frame waiting for its delay, which the next frame or the close gives.
    bool pending = false;
    Rect pending_rect;
    std::vector<std::uint8_t> pending_pixels;
    bool pending_first = true;
    std::int64_t pending_start = 0;
    Rect dirty;  // changes not yet written
    bool failed = false;
    linux_files::OutputFile* out = nullptr;
    std::string write_error;  // the system's reason for the first failed write

    static int put_bytes(GifFileType* gif, const GifByteType* bytes, int size) {
        Impl& s = *static_cast<Impl*>(gif->UserData);
        if (!s.write_error.empty()) return 0;
        if (!s.out->write(bytes, static_cast<std::size_t>(size), s.write_error)) {
            if (s.write_error.empty()) s.write_error = "cannot write the file";
            s.failed = true;
            return 0;
        }
        return size;
    }

    std::uint8_t index_of(Pixel p) {
        Slot& s = cache[(p * 2654435761u) >> 16];
        if (s.key == p) return s.index;
        int best = 0;
        std::int64_t best_d = INT64_MAX;
        for (int i = 0; i < palette_size; ++i) {
            const Pixel q = palette[static_cast<std::size_t>(i)];
            const std::int64_t dr = static_cast<int>((p >> 16) & 0xFF) - static_cast<int>((q >> 16) & 0xFF);
            const std::int64_t dg = static_cast<int>((p >> 8) & 0xFF) - static_cast<int>((q >> 8) & 0xFF);
            const std::int64_t db = static_cast<int>(p & 0xFF) - static_cast<int>(q & 0xFF);
            const std::int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < best_d) {
                best_d = d;
                best = i;
                if (d == 0) break;
            }
        }
        s.key = p;
        s.index = static_cast<std::uint8_t>(best);
        return s.index;
    }

    void write_pending(std::int64_t end_ms) {
        if (!pending || failed) return;
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = std::max(1, centiseconds(end_ms) - centiseconds(pending_start));
        gcb.TransparentColor = pending_first ? NO_TRANSPARENT_COLOR : transparent;
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        const Rect& r = pending_rect;
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_ERROR ||
            EGifPutImageDesc(gif, r.x, r.y, r.w, r.h, false, nullptr) == GIF_ERROR) {
            failed = true;
            return;
        }
        for (std::int32_t y = 0; y < r.h; ++y)
            if (EGifPutLine(gif, pending_pixels.data() + static_cast<std::ptrdiff_t>(y) * r.w, r.w) == GIF_ERROR) {
                failed = true;
                return;
            }
        pending = false;
        pending_first = false;
    }
};

GifWriter::GifWriter() : impl_(std::make_unique<Impl>()) {}
GifWriter::~GifWriter() {
    if (impl_->gif) {
        int err = 0;
        EGifCloseFile(impl_->gif, &err);
    }
}

bool GifWriter::open(linux_files::OutputFile& out, std::int32_t width, std::int32_t height,
                     std::span<const Pixel> colours, std::string& error) {
    Impl& s = *impl_;
    s.width = width;
    s.height = height;
    // The colours to keep exactly; when they are too many for the table, the
    // first of them and an even spread (six levels a channel) for the rest.
    // A small table makes small frames.
    std::vector<Pixel> exact;
    for (Pixel c : colours)
        if (std::find(exact.begin(), exact.end(), c) == exact.end()) exact.push_back(c);
    const bool spread = exact.size() > 255;
    if (spread) exact.resize(255 - 216);
    for (Pixel c : exact) s.palette[static_cast<std::size_t>(s.palette_size++)] = c;
    if (spread)
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    s.palette[static_cast<std::size_t>(s.palette_size++)] = rgb(r * 51, g * 51, b * 51);
    s.map_size = 2;
    while (s.map_size < s.palette_size + 1) s.map_size *= 2;
    s.transparent = s.map_size - 1;

    // Through the output file: its own reasons for a failed write, and no
    // file handle of giflib's that would write straight into the target.
    s.out = &out;
    int err = 0;
    s.gif = EGifOpen(&s, &Impl::put_bytes, &err);
    if (!s.gif) {
        error = GifErrorString(err) ? GifErrorString(err) : "cannot start the GIF";
        return false;
    }
    EGifSetGifVersion(s.gif, true);
    std::array<GifColorType, 256> map{};
    for (int i = 0; i < s.palette_size; ++i) {
        const Pixel p = s.palette[static_cast<std::size_t>(i)];
        map[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(p >> 16), static_cast<GifByteType>(p >> 8),
                                            static_cast<GifByteType>(p)};
    }
    int bits = 1;
    while ((1 << bits) < s.map_size) ++bits;
    ColorMapObject* cmap = GifMakeMapObject(s.map_size, map.data());
    const bool ok = cmap && EGifPutScreenDesc(s.gif, width, height, bits, 0, cmap) != GIF_ERROR;
    if (cmap) GifFreeMapObject(cmap);
    // Loop for ever.
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    if (!ok || EGifPutExtensionLeader(s.gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(s.gif, sizeof kNetscape, kNetscape) == GIF_ERROR ||
        EGifPutExtensionBlock(s.gif, sizeof kLoop, kLoop) == GIF_ERROR ||
        EGifPutExtensionTrailer(s.gif) == GIF_ERROR) {
        error = s.write_error.empty() ? "cannot write the file" : s.write_error;
        return false;
    }
    s.shown.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return true;
}

bool GifWriter::failed() const { return impl_->failed; }

void GifWriter::frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_ms) {
    Impl& s = *impl_;
    if (s.failed || picture.width() != s.width || picture.height() != s.height) return;
    const Rect whole = bounds(picture);
    if (!s.pending && s.pending_first) {
        // The first frame: the whole picture.
        s.pending_rect = whole;
        s.pending_pixels.resize(s.shown.size());
        for (std::int32_t y = 0; y < s.height; ++y)
            for (std::int32_t x = 0; x < s.width; ++x)
                s.pending_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)] =
                    s.index_of(picture.at(x, y));
        s.shown = s.pending_pixels;
        s.pending = true;
        s.pending_start = start_ms;
        ++written_;
        return;
    }
    for (const Rect& c : changed) {
        const Rect r = intersect(c, whole);
        if (r.empty()) continue;
        if (s.dirty.empty()) {
            s.dirty = r;
        } else {
            const std::int32_t x0 = std::min(s.dirty.x, r.x), y0 = std::min(s.dirty.y, r.y);
            const std::int32_t x1 = std::max(s.dirty.x + s.dirty.w, r.x + r.w);
            const std::int32_t y1 = std::max(s.dirty.y + s.dirty.h, r.y + r.h);
            s.dirty = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    if (s.dirty.empty() || start_ms - s.pending_start < kShortestFrameMs) return;

    // The part that really differs from what shows.
    const Rect d = s.dirty;
    std::int32_t x0 = d.x + d.w, y0 = d.y + d.h, x1 = d.x - 1, y1 = d.y - 1;
    for (std::int32_t y = d.y; y < d.y + d.h; ++y) {
        const Pixel* row = picture.row(y);
        const std::uint8_t* shown = s.shown.data() + static_cast<std::ptrdiff_t>(y) * s.width;
        for (std::int32_t x = d.x; x < d.x + d.w; ++x)
            if (s.index_of(row[x]) != shown[x]) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    }
    s.dirty = {};
    if (x1 < x0) return;  // nothing a viewer would see: the frame shown lasts longer

    s.write_pending(start_ms);
    const Rect r{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    s.pending_rect = r;
    s.pending_pixels.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h));
    std::uint8_t* out = s.pending_pixels.data();
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
        const Pixel* row = picture.row(y);
        std::uint8_t* shown = s.shown.data() + static_cast<std::ptrdiff_t>(y) * s.width;
        for (std::int32_t x = r.x; x < r.x + r.w; ++x) {
            const std::uint8_t i = s.index_of(row[x]);
            *out++ = i == shown[x] ? static_cast<std::uint8_t>(s.transparent) : i;
            shown[x] = i;
        }
    }
    s.pending = true;
    s.pending_start = start_ms;
    ++written_;
}

bool GifWriter::close(std::int64_t end_ms, std::string& error) {
    Impl& s = *impl_;
    s.write_pending(end_ms);
    int err = 0;
    const int rc = EGifCloseFile(s.gif, &err);
    s.gif = nullptr;
    if (s.failed || rc == GIF_ERROR) {
        error = !s.write_error.empty() ? s.write_error
                : GifErrorString(err) ? GifErrorString(err) : "cannot write the file";
        return false;
    }
    return true;
}

namespace {

// The seam without a display: the settings of the run, a clock that counts
// from the seed, the desktop from a picture file, and every picture handed
// to the writer.
class RecorderPlatform final : public Platform {
public:
    RecorderPlatform(const HackCommandLine& line, std::uint64_t seed, GifWriter& gif)
        : settings_(line.overrides), clock_(seed), gif_(gif), png_folder_(line.png_frames) {}

    Surface desktop;        // what capture_desktop copies from (empty: nothing, the background stays black)
    std::int64_t now_ms = 0;  // when the picture presented next shows
    std::string png_error;
    std::vector<linux_files::OutputFile> png_files;  // written, not yet in place

    bool find_top_level_window(std::string_view) override { return false; }
    void process_pending_events() override {}
    void report(std::string_view line) override {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    }
    void change_password(std::int32_t) override {}
    std::string read_setting(std::string_view application, std::string_view section, std::string_view key,
                             std::string_view default_text) override {
        return settings_.read(application, section, key, default_text);
    }
    WriteResult write_setting(std::string_view, std::string_view, std::string_view, std::string_view) override {
        return {false, "the recorder writes no settings"};
    }
    // One step a reading: the sequence of re-seeds is the same every run.
    std::uint64_t clock_reading() override { return clock_++; }
    // A recording has no time of its own to wait for.
    void wait_ms(std::int32_t) override {}
    ScreenMetrics screen_metrics() override { return {}; }
    std::vector<Rect32> monitor_rects() override { return {}; }
    // The scale is the one --scale gave.
    double primary_monitor_dpi() override { return 0; }
    void clip_cursor(const Rect32*) override {}
    void set_cursor_pos(std::int32_t, std::int32_t) override {}
    void get_caret_pos(Point32& p) override { p = {0, 0}; }
    void get_cursor_pos(Point32& p) override { p = {0, 0}; }
    void form1_load() override {}
    void form1_move(double, double, double, double) override {}
    void form1_show() override {}
    void form1_hide() override {}
    void form1_focus_picfocus() override {}
    void form1_set_pointer(Form1Pointer) override {}
    void form1_set_timer_interval(std::int32_t) override {}
    void form1_set_topmost() override {}
    void form1_take_foreground() override {}
    // The picture keeps its own pixels; each update is a frame of the file.
    void form1_create_framebuffer(Surface& picture, std::int32_t width, std::int32_t height) override {
        picture.resize(width, height);
    }
    void form1_update_framebuffer(const Surface& picture, std::span<const Rect> changed) override {
        gif_.frame(picture, changed, now_ms);
        if (!png_folder_.empty() && png_error.empty()) {
            // Each picture under a temporary name until the whole recording
            // is done, so that a failed or stopped run leaves the frames of
            // the run before as they were.
            char name[32];
            std::snprintf(name, sizeof name, "frame_%06d.png", png_index_++);
            std::string error;
            linux_files::OutputFile file;
            if (!linux_files::encode_png(picture, png_bytes_, error) ||
                !file.open((std::filesystem::path(png_folder_) / name).string(), error) ||
                !file.write(png_bytes_.data(), png_bytes_.size(), error) || !file.finish(error))
                png_error = error.empty() ? "cannot write" : error;
            else
                png_files.push_back(std::move(file));
        }
    }
    void form1_add_child_style() override {}
    void form1_set_parent(std::int32_t) override {}
    void capture_desktop(Surface& dst, std::int32_t src_x, std::int32_t src_y) override {
        blit(dst, 0, 0, dst.width(), dst.height(), desktop, src_x, src_y, RasterOp::srccopy);
    }
    bool get_window_rect(std::int32_t, Rect32&) override { return false; }
    std::int32_t verify_password() override { return 0; }
    [[noreturn]] void end_program() override { std::exit(0); }
    void open_settings_dialog(frmSet&) override {}

private:
    linux_store::RunSettings settings_;
    std::uint64_t clock_;
    GifWriter& gif_;
    std::string png_folder_;
    int png_index_ = 1;
    std::vector<unsigned char> png_bytes_;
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
        std::fprintf(stderr, "pomusaver: %s\n", what.c_str());
        return 1;
    };
    linux_files::catch_stop_signals();
    // Without a seed, each recording is another; the seed it took is told,
    // so that it can be made again.
    const std::uint64_t seed =
        line.seed ? *line.seed
                  : static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    auto m_owner = std::make_unique<Module1>();
    Module1& m = *m_owner;
    m.area.display_scale = line.scale > 0 ? line.scale : 1;  // no display: its dpi is taken as 96
    GifWriter gif;
    RecorderPlatform platform(line, seed, gif);
    if (!line.desktop_file.empty()) {
        std::string error;
        if (!linux_files::read_picture(line.desktop_file, platform.desktop, error))
            return fail("cannot read the desktop picture " + line.desktop_file + ": " + error);
    }
    if (!line.png_frames.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(line.png_frames, ec);
        if (ec) return fail("cannot make the folder " + line.png_frames + ": " + ec.message());
    }
    load_options(m.options, platform);
    load_sheets(m.scene);
    std::string error;
    // The sheets' colours, then the desktop's as far as they go (a picture
    // of many colours is drawn in an even spread of them).
    std::vector<Pixel> colours = sheet_colours(m.scene);
    if (m.options.kage_mode >= 1 && m.options.kage_mode <= 3 && platform.desktop.width() > 0) {
        std::map<Pixel, std::int64_t> used;
        for (std::int32_t y = 0; y < std::min(platform.desktop.height(), line.height); ++y)
            for (std::int32_t x = 0; x < std::min(platform.desktop.width(), line.width); ++x)
                if (++used[platform.desktop.at(x, y)] == 1 && used.size() > 256) break;
        for (const auto& [p, n] : used) colours.push_back(p);
    }
    const std::string name = line.record_file == "-" ? "standard output" : line.record_file;
    linux_files::OutputFile file;
    if (linux_files::stop_signal() != 0) linux_files::end_by_signal(linux_files::stop_signal());
    if (!file.open(line.record_file, error) || !gif.open(file, line.width, line.height, colours, error)) {
        if (linux_files::stop_signal() != 0) linux_files::end_by_signal(linux_files::stop_signal());
        return fail("cannot write " + name + ": " + error);
    }

    const std::int64_t interval_ms = std::max<std::int16_t>(1, m.options.tick_interval);
    platform.now_ms = 0;
    hack_start(m, platform, line.width, line.height);  // the first picture
    for (std::int32_t f = 1; f < line.frames && platform.png_error.empty() && !gif.failed() &&
                             linux_files::stop_signal() == 0;
         ++f) {
        platform.now_ms = f * interval_ms;
        hack_tick(m, platform);
    }
    // Whatever goes wrong, the temporary files go and the files of the run
    // before stay as they were.
    auto discard_all = [&] {
        file.discard();
        platform.png_files.clear();
    };
    const bool closed = gif.close(line.frames * interval_ms, error);
    if (linux_files::stop_signal() != 0) {
        discard_all();
        linux_files::end_by_signal(linux_files::stop_signal());
    }
    if (!platform.png_error.empty()) {
        discard_all();
        return fail("cannot write the PNG frames into " + line.png_frames + ": " + platform.png_error);
    }
    const bool on_stdout = file.is_standard_output();
    if (!closed || !file.finish(error)) {
        discard_all();
        return fail("cannot write " + name + ": " + error);
    }
    {
        linux_files::HoldStopSignals hold;
        if (!file.commit(error)) {
            discard_all();
            return fail("cannot write " + name + ": " + error);
        }
        for (linux_files::OutputFile& png : platform.png_files)
            if (!png.commit(error)) {
                discard_all();
                return fail("cannot write the PNG frames into " + line.png_frames + ": " + error);
            }
        platform.png_files.clear();
    }
    if (linux_files::stop_signal() != 0) linux_files::end_by_signal(linux_files::stop_signal());
    // The GIF may be on standard output; the summary then goes to stderr.
    std::fprintf(on_stdout ? stderr : stdout, "%s: %d frames of %dx%d, %.2f seconds, seed %llu\n",
                 name.c_str(), line.frames, line.width, line.height,
                 static_cast<double>(line.frames * interval_ms) / 1000.0, static_cast<unsigned long long>(seed));
    return 0;
}

}  // namespace pomu::recorder
