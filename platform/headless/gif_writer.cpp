// The recorder's animated GIF: the file's blocks, the colour tables and the
// LZW coder, written through an output file.
#include "platform/headless/gif_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pomu::headless {
namespace {

constexpr std::int64_t kShortestFrameUs = 20000;
constexpr int kMaxCodeBits = 12;
constexpr int kMaxCode = (1 << kMaxCodeBits) - 1;  // the table is cleared before this code is given out
// How far ahead the coder looks to choose between a pixel's two indices.
constexpr std::size_t kLookAhead = 16;

void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// The bits a colour table of `entries` (a power of two, 2 to 256) is
// described by.
int table_bits(int entries) {
    int bits = 1;
    while ((1 << bits) < entries) ++bits;
    return bits;
}

int table_size_for(int colours) {
    int size = 2;
    while (size < colours) size *= 2;
    return size;
}

// Codes of growing width, the first bit the lowest, as a GIF packs them.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(int code, int width) {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void flush() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        count_ = 0;
    }

private:
    std::vector<std::uint8_t>& out_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

// The strings seen so far: (code of a string, next index) -> code of the
// longer string, in an open-addressed table twice the largest code count.
class StringTable {
public:
    StringTable() { clear(); }
    void clear() { keys_.fill(kEmpty); }
    int find(int prefix, int index) const {
        const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | static_cast<std::uint32_t>(index);
        for (std::uint32_t h = hash(key);; h = (h + 1) & kMask) {
            if (keys_[h] == key) return codes_[h];
            if (keys_[h] == kEmpty) return -1;
        }
    }
    void add(int prefix, int index, int code) {
        const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | static_cast<std::uint32_t>(index);
        std::uint32_t h = hash(key);
        while (keys_[h] != kEmpty) h = (h + 1) & kMask;
        keys_[h] = key;
        codes_[h] = static_cast<std::int16_t>(code);
    }

private:
    static constexpr std::uint32_t kSize = 8192;
    static constexpr std::uint32_t kMask = kSize - 1;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static std::uint32_t hash(std::uint32_t key) { return (key * 2654435761u) >> (32 - 13); }
    std::array<std::uint32_t, kSize> keys_{};
    std::array<std::int16_t, kSize> codes_{};
};

}  // namespace

std::vector<std::uint8_t> lzw_encode(std::span<const std::uint8_t> first, std::span<const std::uint8_t> second,
                                     int min_code_size) {
    std::vector<std::uint8_t> out;
    if (first.empty()) return out;
    out.reserve(first.size() / 2 + 16);
    CodeWriter codes(out);
    auto table = std::make_unique<StringTable>();
    const int clear = 1 << min_code_size;
    const int end = clear + 1;
    int next = end + 1;
    int width = min_code_size + 1;
    // A code goes out at the width the decoder reads it with: the width
    // grows once the next code to be given out no longer fits.
    auto put = [&](int code) {
        codes.put(code, width);
        if (next >= (1 << width) && width < kMaxCodeBits) ++width;
    };
    // The longer string of `code` and pixel i, if either of its indices
    // makes one seen so far; -1 if neither does.
    auto longer = [&](int code, std::size_t i, int& with_a, int& with_b) {
        with_a = table->find(code, first[i]);
        with_b = first[i] == second[i] ? -1 : table->find(code, second[i]);
        return std::max(with_a, with_b);
    };
    // How many of the pixels from i on (at most kLookAhead) continue the
    // string `code`, taking the newer string where both indices do.
    auto reach_simply = [&](int code, std::size_t i) {
        std::size_t n = 0;
        int a = -1, b = -1;
        for (; i + n < first.size() && n < kLookAhead; ++n) {
            code = longer(code, i + n, a, b);
            if (code < 0) break;
        }
        return n;
    };
    // The same, where both indices continue it, going on with the one that
    // reaches further.
    auto reach = [&](int code, std::size_t i) {
        std::size_t n = 0;
        int a = -1, b = -1;
        for (; i + n < first.size() && n < kLookAhead; ++n) {
            const int c = longer(code, i + n, a, b);
            if (c < 0) break;
            if (a >= 0 && b >= 0) code = reach_simply(b, i + n + 1) > reach_simply(a, i + n + 1) ? b : a;
            else code = c;
        }
        return n;
    };
    put(clear);
    int string = first[0];
    std::uint8_t last = first[0];  // the index the pixel before was given
    for (std::size_t i = 1; i < first.size(); ++i) {
        int with_a = -1, with_b = -1;
        if (longer(string, i, with_a, with_b) >= 0) {
            // Where either index continues the string, the one whose string
            // the pixels after it follow the further.
            if (with_a >= 0 && with_b >= 0)
                string = reach(with_b, i + 1) > reach(with_a, i + 1) ? with_b : with_a;
            else
                string = std::max(with_a, with_b);
            last = string == with_b ? second[i] : first[i];
            continue;
        }
        put(string);
        // A new string starts; a pixel that may be either starts the one
        // that the pixels after it follow the further.
        std::uint8_t index = first[i];
        if (first[i] != second[i]) {
            const std::size_t with_first = reach(first[i], i + 1), with_second = reach(second[i], i + 1);
            if (with_second > with_first || (with_second == with_first && second[i] == last)) index = second[i];
        }
        if (next >= kMaxCode) {
            put(clear);
            table->clear();
            next = end + 1;
            width = min_code_size + 1;
        } else {
            table->add(string, index, next++);
        }
        string = index;
        last = index;
    }
    put(string);
    put(end);
    codes.flush();
    return out;
}

struct GifWriter::Impl {
    posix::OutputFile* out = nullptr;
    bool failed = false;
    std::string write_error;  // the system's reason for the first failed write
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t written = 0;

    // The global colour table: the colours, then the transparent entry
    // ("as the frame before") as its last.
    std::vector<Pixel> palette;
    int map_size = 2;
    int transparent = 1;

    // A small cache from pixel to palette index.
    struct Slot {
        Pixel key = 0xFFFFFFFFu;  // never a pixel: the top byte of a pixel is 0
        std::uint8_t index = 0;
    };
    std::vector<Slot> cache = std::vector<Slot>(1u << 16);
    std::vector<std::uint8_t> shown;  // what a viewer shows after the frames so far, as global indices
    // The picture each of those indices was taken from: a pixel that is the
    // same as there needs no look-up (over a desktop of many colours the
    // look-ups are most of the time).
    std::vector<Pixel> shown_from;
    Rect dirty;                       // changes not yet written

    // The frame waiting for its delay, which the next frame or the close gives.
    bool pending = false;
    bool pending_transparent = false;
    int pending_transparent_index = 0;
    std::int64_t pending_start_us = 0;
    std::vector<std::uint8_t> pending_image;  // its image descriptor, colour table and data

    // Room reused from frame to frame.
    std::vector<std::uint8_t> global_indices, first, second;

    void write(const std::vector<std::uint8_t>& bytes) {
        if (failed || bytes.empty()) return;
        if (const Result r = out->write(bytes.data(), bytes.size()); !r) {
            write_error = r.reason();
            failed = true;
        }
    }

    std::uint8_t index_of(Pixel p) {
        Slot& s = cache[(p * 2654435761u) >> 16];
        if (s.key == p) return s.index;
        int best = 0;
        std::int64_t best_d = INT64_MAX;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const Pixel q = palette[i];
            const std::int64_t dr = static_cast<int>((p >> 16) & 0xFF) - static_cast<int>((q >> 16) & 0xFF);
            const std::int64_t dg = static_cast<int>((p >> 8) & 0xFF) - static_cast<int>((q >> 8) & 0xFF);
            const std::int64_t db = static_cast<int>(p & 0xFF) - static_cast<int>(q & 0xFF);
            const std::int64_t d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < best_d) {
                best_d = d;
                best = static_cast<int>(i);
                if (d == 0) break;
            }
        }
        s.key = p;
        s.index = static_cast<std::uint8_t>(best);
        return s.index;
    }

    void write_pending(std::int64_t end_us) {
        if (!pending || failed) return;
        const std::int64_t delay = clock_steps(end_us, 100) - clock_steps(pending_start_us, 100);
        std::vector<std::uint8_t> b = {0x21, 0xF9, 0x04};
        // Left in place for the next frame to draw over; the transparent
        // index shows what is there.
        b.push_back(static_cast<std::uint8_t>(1 << 2 | (pending_transparent ? 1 : 0)));
        put16(b, static_cast<int>(std::clamp<std::int64_t>(delay, 1, 65535)));
        b.push_back(static_cast<std::uint8_t>(pending_transparent ? pending_transparent_index : 0));
        b.push_back(0);
        write(b);
        write(pending_image);
        pending = false;
    }

    // The image block of the rectangle `r` whose pixels are the global
    // indices `global_indices`, each either changed (`keep` false) or
    // showing already. An unchanged pixel is written as its own colour (a run
    // of black over black packs best so) or as either that or transparent,
    // whichever lengthens the string being matched (over a busy desktop,
    // where runs of transparent pack best); each way is tried with the
    // global table and with a table of only the colours it needs, where that
    // is smaller, and the smallest kept.
    void encode(const Rect& r, const std::vector<std::uint8_t>& keep, bool first_frame) {
        const std::size_t n = global_indices.size();
        first.resize(n);
        second.resize(n);
        bool any_kept = false;
        std::array<bool, 256> changed_colour{}, kept_colour{};
        for (std::size_t i = 0; i < n; ++i) {
            if (keep[i]) {
                any_kept = true;
                kept_colour[global_indices[i]] = true;
            } else {
                changed_colour[global_indices[i]] = true;
            }
        }
        enum class Kept { own_colour, either };
        std::vector<std::uint8_t> best;
        int best_table = 0;  // entries of its own table; 0: the global one
        int best_bits = 0;
        bool best_transparent = false;
        std::vector<Pixel> best_colours;
        for (const Kept way : {Kept::own_colour, Kept::either}) {
            if (way != Kept::own_colour && !any_kept) break;
            const bool transparency = way != Kept::own_colour;
            // With the global table.
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint8_t g = global_indices[i];
                first[i] = second[i] = g;
                if (keep[i] && way == Kept::either) first[i] = static_cast<std::uint8_t>(transparent);
            }
            const int global_bits = std::max(2, table_bits(map_size));
            std::vector<std::uint8_t> codes = lzw_encode(first, second, global_bits);
            if (best.empty() || codes.size() < best.size() + 3u * static_cast<unsigned>(best_table)) {
                best = std::move(codes);
                best_table = 0;
                best_bits = global_bits;
                best_transparent = transparency;
            }
            // With a table of its own colours.
            std::array<int, 256> local;
            local.fill(-1);
            std::vector<Pixel> colours;
            for (int g = 0; g < 256; ++g)
                if (changed_colour[static_cast<std::size_t>(g)] ||
                    (way == Kept::own_colour && kept_colour[static_cast<std::size_t>(g)])) {
                    local[static_cast<std::size_t>(g)] = static_cast<int>(colours.size());
                    colours.push_back(palette[static_cast<std::size_t>(g)]);
                }
            const int count = static_cast<int>(colours.size());
            const int size = table_size_for(count + (transparency ? 1 : 0));
            if (size >= map_size) continue;
            const auto local_transparent = static_cast<std::uint8_t>(size - 1);
            for (std::size_t i = 0; i < n; ++i) {
                const int l = local[global_indices[i]];
                first[i] = second[i] = static_cast<std::uint8_t>(l);
                if (keep[i] && way != Kept::own_colour) {
                    first[i] = local_transparent;
                    second[i] = l >= 0 ? static_cast<std::uint8_t>(l) : local_transparent;
                }
            }
            const int local_bits = std::max(2, table_bits(size));
            codes = lzw_encode(first, second, local_bits);
            if (codes.size() + 3u * static_cast<unsigned>(size) < best.size() + 3u * static_cast<unsigned>(best_table)) {
                best = std::move(codes);
                best_table = size;
                best_bits = local_bits;
                best_transparent = transparency;
                best_colours = colours;
            }
        }
        const int count = static_cast<int>(best_colours.size());
        const std::vector<Pixel>& local_colours = best_colours;
        std::vector<std::uint8_t>& b = pending_image;
        b.clear();
        b.push_back(0x2C);
        put16(b, r.x);
        put16(b, r.y);
        put16(b, r.w);
        put16(b, r.h);
        if (best_table > 0) {
            b.push_back(static_cast<std::uint8_t>(0x80 | (table_bits(best_table) - 1)));
            for (int i = 0; i < best_table; ++i) {
                const Pixel p = i < count ? local_colours[static_cast<std::size_t>(i)] : 0;
                b.push_back(static_cast<std::uint8_t>(p >> 16));
                b.push_back(static_cast<std::uint8_t>(p >> 8));
                b.push_back(static_cast<std::uint8_t>(p));
            }
            pending_transparent_index = best_table - 1;
        } else {
            b.push_back(0);
            pending_transparent_index = transparent;
        }
        b.push_back(static_cast<std::uint8_t>(best_bits));
        for (std::size_t at = 0; at < best.size(); at += 255) {
            const std::size_t len = std::min<std::size_t>(255, best.size() - at);
            b.push_back(static_cast<std::uint8_t>(len));
            b.insert(b.end(), best.begin() + static_cast<std::ptrdiff_t>(at),
                     best.begin() + static_cast<std::ptrdiff_t>(at + len));
        }
        b.push_back(0);
        pending_transparent = best_transparent && !first_frame;
    }
};

GifWriter::GifWriter() : impl_(std::make_unique<Impl>()) {}
GifWriter::~GifWriter() = default;

bool GifWriter::failed() const { return impl_->failed; }
std::int32_t GifWriter::frames_written() const { return impl_->written; }

Result GifWriter::open(posix::OutputFile& out, const AnimationSettings& settings) {
    Impl& s = *impl_;
    s.out = &out;
    s.width = settings.width;
    s.height = settings.height;
    // The colours to keep exactly; when they are too many for the table, the
    // first of them and an even spread (six levels a channel) for the rest.
    // A small table makes small frames.
    std::vector<Pixel> exact;
    for (Pixel c : settings.colours)
        if (std::find(exact.begin(), exact.end(), c) == exact.end()) exact.push_back(c);
    const bool spread = exact.size() > 255;
    if (spread) exact.resize(255 - 216);
    s.palette = exact;
    if (spread)
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b) s.palette.push_back(rgb(r * 51, g * 51, b * 51));
    if (s.palette.empty()) s.palette.push_back(kBlack);
    s.map_size = table_size_for(static_cast<int>(s.palette.size()) + 1);
    s.transparent = s.map_size - 1;

    std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, s.width);
    put16(b, s.height);
    // A global table, of 8 bits a primary, unsorted; background 0, square pixels.
    b.push_back(static_cast<std::uint8_t>(0x80 | 0x70 | (table_bits(s.map_size) - 1)));
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < s.map_size; ++i) {
        const Pixel p = i < static_cast<int>(s.palette.size()) ? s.palette[static_cast<std::size_t>(i)] : 0;
        b.push_back(static_cast<std::uint8_t>(p >> 16));
        b.push_back(static_cast<std::uint8_t>(p >> 8));
        b.push_back(static_cast<std::uint8_t>(p));
    }
    // Loop for ever.
    const std::uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    b.insert(b.end(), std::begin(loop), std::end(loop));
    s.write(b);
    if (s.failed) return Result::failure(s.write_error);
    s.shown.assign(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height), 0);
    s.shown_from.assign(s.shown.size(), 0);
    return {};
}

void GifWriter::frame(const Surface& picture, std::span<const Rect> changed, std::int64_t start_us) {
    Impl& s = *impl_;
    if (s.failed || picture.width() != s.width || picture.height() != s.height) return;
    const Rect whole = bounds(picture);
    const bool first_frame = s.written == 0;
    Rect r = whole;
    if (!first_frame) {
        for (const Rect& c : changed) {
            const Rect part = intersect(c, whole);
            if (part.empty()) continue;
            s.dirty = enclosing(s.dirty, part);
        }
        if (s.dirty.empty() || start_us - s.pending_start_us < kShortestFrameUs) return;
        // The part that really differs from what shows.
        const Rect d = s.dirty;
        std::int32_t x0 = d.x + d.w, y0 = d.y + d.h, x1 = d.x - 1, y1 = d.y - 1;
        for (std::int32_t y = d.y; y < d.y + d.h; ++y) {
            const Pixel* row = picture.row(y);
            const std::uint8_t* shown = s.shown.data() + static_cast<std::ptrdiff_t>(y) * s.width;
            const Pixel* from = s.shown_from.data() + static_cast<std::ptrdiff_t>(y) * s.width;
            for (std::int32_t x = d.x; x < d.x + d.w; ++x)
                if (row[x] != from[x] && s.index_of(row[x]) != shown[x]) {
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        }
        s.dirty = {};
        if (x1 < x0) return;  // nothing a viewer would see: the frame shown lasts longer
        r = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    const std::size_t n = static_cast<std::size_t>(r.w) * static_cast<std::size_t>(r.h);
    s.global_indices.resize(n);
    std::vector<std::uint8_t> keep(n, 0);
    std::size_t i = 0;
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
        const Pixel* row = picture.row(y);
        std::uint8_t* shown = s.shown.data() + static_cast<std::ptrdiff_t>(y) * s.width;
        Pixel* from = s.shown_from.data() + static_cast<std::ptrdiff_t>(y) * s.width;
        for (std::int32_t x = r.x; x < r.x + r.w; ++x, ++i) {
            const std::uint8_t g = !first_frame && row[x] == from[x] ? shown[x] : s.index_of(row[x]);
            s.global_indices[i] = g;
            keep[i] = !first_frame && g == shown[x];
            shown[x] = g;
            from[x] = row[x];
        }
    }
    s.write_pending(start_us);
    s.encode(r, keep, first_frame);
    s.pending = true;
    s.pending_start_us = start_us;
    ++s.written;
}

Result GifWriter::close(std::int64_t end_us) {
    Impl& s = *impl_;
    s.write_pending(end_us);
    s.write({0x3B});
    if (s.failed) return Result::failure(s.write_error.empty() ? "cannot write the file" : s.write_error);
    return {};
}

}  // namespace pomu::headless
