// The recorder's APNG: signature, IHDR, the palette (PLTE, tRNS) if it has
// one, and acTL; then for each frame an fcTL and its image data (IDAT for the
// first, fdAT after), filtered a row at a time and deflated; IEND.
#include "platform/headless/apng_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace pomu::headless {
namespace {

constexpr std::size_t kLargestChunk = 1 << 20;  // image data in chunks of at most this
constexpr std::uint8_t kPaletteTransparent = 0;  // the palette's first entry: "as the frame before"

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

enum : std::uint8_t { kBlendSource = 0, kBlendOver = 1 };

// The Paeth predictor of the PNG filters.
std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Each row filtered the way whose bytes, read as signed, sum smallest: the
// usual guess at what deflates best for RGBA. Palette indices are no
// samples to predict: their rows go unfiltered.
void filter_rows(const std::vector<std::uint8_t>& raw, std::size_t row_bytes, std::size_t rows, std::size_t pixel_bytes,
                 std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(rows * (row_bytes + 1));
    std::vector<std::uint8_t> zero(row_bytes, 0);
    if (pixel_bytes == 1) {
        for (std::size_t y = 0; y < rows; ++y) {
            out.push_back(0);
            out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(y * row_bytes),
                       raw.begin() + static_cast<std::ptrdiff_t>((y + 1) * row_bytes));
        }
        return;
    }
    std::array<std::vector<std::uint8_t>, 5> tried;
    for (auto& t : tried) t.resize(row_bytes);
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint8_t* cur = raw.data() + y * row_bytes;
        const std::uint8_t* up = y > 0 ? raw.data() + (y - 1) * row_bytes : zero.data();
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const int a = i >= pixel_bytes ? cur[i - pixel_bytes] : 0;
            const int b = up[i];
            const int c = i >= pixel_bytes ? up[i - pixel_bytes] : 0;
            tried[0][i] = cur[i];
            tried[1][i] = static_cast<std::uint8_t>(cur[i] - a);
            tried[2][i] = static_cast<std::uint8_t>(cur[i] - b);
            tried[3][i] = static_cast<std::uint8_t>(cur[i] - ((a + b) >> 1));
            tried[4][i] = static_cast<std::uint8_t>(cur[i] - paeth(a, b, c));
        }
        std::size_t best = 0;
        std::uint64_t best_sum = UINT64_MAX;
        for (std::size_t f = 0; f < tried.size(); ++f) {
            std::uint64_t sum = 0;
            for (std::uint8_t v : tried[f]) sum += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(v)));
            if (sum < best_sum) {
                best_sum = sum;
                best = f;
            }
        }
        out.push_back(static_cast<std::uint8_t>(best));
        out.insert(out.end(), tried[best].begin(), tried[best].end());
    }
}

// `level` 9 for the file; 1 to compare two ways of a frame quickly.
bool deflate_all(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out, int level = 9) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

}  // namespace

struct ApngWriter::Impl {
    posix::OutputFile* out = nullptr;
    bool failed = false;
    std::string error;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t announced = 0;  // the frames acTL states
    std::int32_t written = 0;
    std::uint32_t sequence = 0;  // fcTL and fdAT share one count
    std::vector<Pixel> shown;    // the picture after the frames so far
    Rect dirty;

    // With a palette: each colour's entry (the transparent one is entry 0).
    bool indexed = false;
    std::unordered_map<Pixel, std::uint8_t> entry;
    std::size_t pixel_bytes = 4;

    // The frame waiting for its length, which the next frame or the close gives.
    bool pending = false;
    Rect pending_rect;
    std::uint8_t pending_blend = kBlendSource;
    std::int64_t pending_start_us = 0;
    std::vector<std::uint8_t> pending_data;  // deflated
    std::vector<std::uint8_t> own, clear, filtered, filtered_clear, other_data;

    void fail(const std::string& why) {
        if (failed) return;
        failed = true;
        error = why;
    }
    void chunk(const char* type, const std::vector<std::uint8_t>& data, std::size_t from = 0,
               std::size_t size = std::string::npos, bool numbered = false) {
        if (failed) return;
        if (size == std::string::npos) size = data.size() - from;
        std::vector<std::uint8_t> b;
        b.reserve(size + 16);
        put32(b, static_cast<std::uint32_t>(size + (numbered ? 4 : 0)));
        b.insert(b.end(), type, type + 4);
        if (numbered) put32(b, sequence++);
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(from),
                 data.begin() + static_cast<std::ptrdiff_t>(from + size));
        const uLong crc = crc32(crc32(0, nullptr, 0), b.data() + 4, static_cast<uInt>(b.size() - 4));
        put32(b, static_cast<std::uint32_t>(crc));
        if (const Result r = out->write(b.data(), b.size()); !r) fail(r.reason());
    }

    // The bytes of pixel `v`, opaque.
    std::uint8_t* put_pixel(std::uint8_t* p, Pixel v) {
        if (indexed) {
            const auto it = entry.find(v);
            if (it == entry.end()) {
                fail("a frame has a colour that is not among the recording's colours");
                *p = kPaletteTransparent;
            } else {
                *p = it->second;
            }
            return p + 1;
        }
        p[0] = static_cast<std::uint8_t>(v >> 16);
        p[1] = static_cast<std::uint8_t>(v >> 8);
        p[2] = static_cast<std::uint8_t>(v);
        p[3] = 0xFF;
        return p + 4;
    }

    void write_pending(std::int64_t end_us) {
        if (!pending || failed) return;
        const std::int64_t ms = clock_steps(end_us, 1000) - clock_steps(pending_start_us, 1000);
        std::vector<std::uint8_t> c;
        put32(c, sequence++);
        put32(c, static_cast<std::uint32_t>(pending_rect.w));
        put32(c, static_cast<std::uint32_t>(pending_rect.h));
        put32(c, static_cast<std::uint32_t>(pending_rect.x));
        put32(c, static_cast<std::uint32_t>(pending_rect.y));
        put16(c, static_cast<std::uint32_t>(std::clamp<std::int64_t>(ms, 0, 65535)));
        put16(c, 1000);
        c.push_back(0);  // left in place for the next frame
        c.push_back(pending_blend);
        chunk("fcTL", c);
        const bool first = written == 1;
        for (std::size_t at = 0; at < pending_data.size(); at += kLargestChunk) {
            const std::size_t len = std::min(kLargestChunk, pending_data.size() - at);
            if (first)
                chunk("IDAT", pending_data, at, len);
            else
                chunk("fdAT", pending_data, at, len, true);
        }
        pending = false;
    }
};

ApngWriter::ApngWriter() : impl_(std::make_unique<Impl>()) {}
ApngWriter::~ApngWriter() = default;

bool ApngWriter::failed() const { return impl_->failed; }

Result ApngWriter::open(posix::OutputFile& out, const AnimationSettings& settings) {
    Impl& s = *impl_;
    s.out = &out;
    s.width = settings.width;
    s.height = settings.height;
    s.announced = settings.frames;
    std::vector<Pixel> colours;
    for (Pixel c : settings.colours)
        if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
    s.indexed = settings.colours_complete && colours.size() <= 255;
    s.pixel_bytes = s.indexed ? 1 : 4;
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (const Result r = out.write(signature, sizeof signature); !r) return r;
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, static_cast<std::uint32_t>(s.width));
    put32(ihdr, static_cast<std::uint32_t>(s.height));
    // 8 bits a sample, palette or RGBA; deflate, the usual filters, not interlaced.
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(s.indexed ? 3 : 6), 0, 0, 0});
    s.chunk("IHDR", ihdr);
    if (s.indexed) {
        // Entry 0 transparent, then the colours.
        std::vector<std::uint8_t> plte = {0, 0, 0};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const Pixel p = colours[i];
            plte.push_back(static_cast<std::uint8_t>(p >> 16));
            plte.push_back(static_cast<std::uint8_t>(p >> 8));
            plte.push_back(static_cast<std::uint8_t>(p));
            s.entry[p] = static_cast<std::uint8_t>(i + 1);
        }
        s.chunk("PLTE", plte);
        s.chunk("tRNS", {0});  // the entries after the first are opaque
    }
    std::vector<std::uint8_t> actl;
    put32(actl, static_cast<std::uint32_t>(s.announced));
    put32(actl, 0);  // played for ever
    s.chunk("acTL", actl);
    if (s.failed) return Result::failure(s.error);
    s.shown.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 0);
    return {};
}

void ApngWriter::frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_us) {
    Impl& s = *impl_;
    if (s.failed || picture.width() != s.width || picture.height() != s.height) return;
    if (s.written >= s.announced) {
        s.fail("more frames than the file states");
        return;
    }
    const Rect whole = bounds(picture);
    const bool first = s.written == 0;
    Rect r = whole;
    if (!first) {
        for (const Rect& c : changed) {
            const Rect part = intersect(c, whole);
            if (part.empty()) continue;
            s.dirty = enclosing(s.dirty, part);
        }
        const Rect d = s.dirty;
        std::int32_t x0 = d.x + d.w, y0 = d.y + d.h, x1 = d.x - 1, y1 = d.y - 1;
        for (std::int32_t y = d.y; y < d.y + d.h; ++y) {
            const Pixel* row = picture.row(y);
            const Pixel* shown = s.shown.data() + static_cast<std::ptrdiff_t>(y) * s.width;
            for (std::int32_t x = d.x; x < d.x + d.w; ++x)
                if (row[x] != shown[x]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        }
        s.dirty = {};
        // A frame the same as the one before is one pixel of itself: the
        // file has as many frames as it states.
        r = x1 < x0 ? Rect{0, 0, 1, 1} : Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    // The rectangle's pixels two ways: unchanged ones as their own colour,
    // put in place of what is there (a run of black over black packs best
    // so), or as transparent and drawn over it (over a busy desktop); the
    // smaller is kept.
    const std::size_t row_bytes = static_cast<std::size_t>(r.w) * s.pixel_bytes;
    const std::size_t bytes = row_bytes * static_cast<std::size_t>(r.h);
    s.own.resize(bytes);
    s.clear.resize(bytes);
    bool any_kept = false;
    std::uint8_t* own = s.own.data();
    std::uint8_t* clear = s.clear.data();
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
        const Pixel* row = picture.row(y);
        Pixel* shown = s.shown.data() + static_cast<std::ptrdiff_t>(y) * s.width;
        for (std::int32_t x = r.x; x < r.x + r.w; ++x) {
            const Pixel v = row[x];
            std::uint8_t* next = s.put_pixel(own, v);
            if (!first && v == shown[x]) {
                any_kept = true;
                std::fill(clear, clear + s.pixel_bytes, s.indexed ? kPaletteTransparent : 0);
            } else {
                std::copy(own, next, clear);
            }
            own = next;
            clear += s.pixel_bytes;
            shown[x] = v;
        }
    }
    if (s.failed) return;
    s.write_pending(start_us);
    // Which way packs smaller is judged by a quick deflate of each (it
    // rarely judges otherwise than the thorough one, at a tenth of the time).
    filter_rows(s.own, row_bytes, static_cast<std::size_t>(r.h), s.pixel_bytes, s.filtered);
    s.pending_blend = kBlendSource;
    if (any_kept) {
        filter_rows(s.clear, row_bytes, static_cast<std::size_t>(r.h), s.pixel_bytes, s.filtered_clear);
        if (!deflate_all(s.filtered, s.pending_data, 1) || !deflate_all(s.filtered_clear, s.other_data, 1)) {
            s.fail("cannot deflate a frame");
            return;
        }
        if (s.other_data.size() < s.pending_data.size()) {
            std::swap(s.filtered, s.filtered_clear);
            s.pending_blend = kBlendOver;
        }
    }
    if (!deflate_all(s.filtered, s.pending_data)) {
        s.fail("cannot deflate a frame");
        return;
    }
    s.pending = true;
    s.pending_rect = r;
    s.pending_start_us = start_us;
    ++s.written;
}

Result ApngWriter::close(std::int64_t end_us) {
    Impl& s = *impl_;
    s.write_pending(end_us);
    if (!s.failed && s.written != s.announced)
        s.fail("the file states " + std::to_string(s.announced) + " frames and has " + std::to_string(s.written));
    s.chunk("IEND", {});
    if (s.failed) return Result::failure(s.error);
    return {};
}

}  // namespace pomu::headless
