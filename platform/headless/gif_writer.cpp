// The recorder's animated GIF, written with giflib through an output file.
#include "platform/headless/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pomu::headless {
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
    posix::OutputFile* out = nullptr;
    std::string write_error;  // the system's reason for the first failed write

    static int put_bytes(GifFileType* gif, const GifByteType* bytes, int size) {
        Impl& s = *static_cast<Impl*>(gif->UserData);
        if (!s.write_error.empty()) return 0;
        if (const Result r = s.out->write(bytes, static_cast<std::size_t>(size)); !r) {
            s.write_error = r.reason();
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

Result GifWriter::open(posix::OutputFile& out, std::int32_t width, std::int32_t height,
                       std::span<const Pixel> colours) {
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
        return Result::failure(GifErrorString(err) ? GifErrorString(err) : "cannot start the GIF");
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
        return Result::failure(s.write_error.empty() ? "cannot write the file" : s.write_error);
    }
    s.shown.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    return {};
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

Result GifWriter::close(std::int64_t end_ms) {
    Impl& s = *impl_;
    s.write_pending(end_ms);
    int err = 0;
    const int rc = EGifCloseFile(s.gif, &err);
    s.gif = nullptr;
    if (s.failed || rc == GIF_ERROR) {
        return Result::failure(!s.write_error.empty() ? s.write_error
                : GifErrorString(err) ? GifErrorString(err) : "cannot write the file");
    }
    return {};
}

}  // namespace pomu::headless
