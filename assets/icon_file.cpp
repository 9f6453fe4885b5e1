// The icon file writer: the directory, then each image; a bitmap image is its
// header, palette, colour bits and mask bits, rows bottom-up as Windows stores
// them; a PNG image is a whole PNG file, its pixels compressed by a small
// deflate coder of its own (fixed codes), so nothing outside is needed and
// the same pictures always give the same bytes.
#include "assets/icon_file.h"

#include <algorithm>
#include <array>

namespace pomu::assets {
namespace {

// Builds Windows icon files in memory from palette pictures. icon_image scales a square picture to
// an entry's size, bitmap_image or encode_png turns the result into image bytes, and encode_icon
// puts the directory in front of them. PNG rows pass through zlib_stream, whose deflate coder
// sends its bits through BitWriter. Failure travels as an empty byte vector: an encoder that
// cannot handle its picture returns one, and encode_icon then gives up the whole file.
constexpr std::array<Pixel, 16> kIconPalette = {
    rgb(0, 0, 0),       rgb(128, 0, 0),   rgb(0, 128, 0),   rgb(128, 128, 0),
    rgb(0, 0, 128),     rgb(128, 0, 128), rgb(0, 128, 128), rgb(192, 192, 192),
    rgb(128, 128, 128), rgb(255, 0, 0),   rgb(0, 255, 0),   rgb(255, 255, 0),
    rgb(0, 0, 255),     rgb(255, 0, 255), rgb(0, 255, 255), rgb(255, 255, 255),
};

constexpr std::int32_t kLargestIcon = 256;  // a directory entry says 0 for 256

using Bytes = std::vector<std::uint8_t>;

// Low byte first, as icon and bitmap fields need: 0x1234 goes out as 34 12.
void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// PNG fields and the zlib checksum are stored high byte first, unlike the icon and bitmap fields.
void put32_big_endian(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

// --- the 4-bit bitmap ------------------------------------------------------------

// The image data of a bitmap entry: header, palette, colour bits, mask bits.
Bytes bitmap_image(const Picture& picture) {
    const std::int32_t w = picture.width;
    const std::int32_t h = picture.height;
    // A width that is a multiple of 8 fills whole mask bytes and whole colour bytes, so only the
    // padding to four bytes is left to add.
    if (w != h || w <= 0 || w > kLargestIcon || w % 8 != 0) return {};

    // Colour index and mask bit of every pixel first, so a colour outside the
    // sixteen fails before anything is written.
    std::vector<std::uint8_t> colour(static_cast<std::size_t>(w * h));
    std::vector<bool> clear(static_cast<std::size_t>(w * h));
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const auto at = static_cast<std::size_t>(y * w + x);
            if (picture.transparent_at(x, y)) {
                clear[at] = true;
                // Index 0 is black. Windows combines the colour with the screen by XOR where the
                // mask bit is set, so black leaves the background unchanged.
                colour[at] = 0;
                continue;
            }
            int found = -1;
            for (int i = 0; i < 16 && found < 0; ++i)
                if (kIconPalette[static_cast<std::size_t>(i)] == picture.pixel_at(x, y)) found = i;
            if (found < 0) return {};
            colour[at] = static_cast<std::uint8_t>(found);
        }
    }

    // Bitmap rows are padded to a multiple of four bytes. At width 16 a colour row takes 8 bytes
    // and a mask row 2, padded to 4; at width 48 they take 24 and 6, padded to 8.
    const std::uint32_t colour_row = static_cast<std::uint32_t>((w / 2 + 3) / 4 * 4);
    const std::uint32_t mask_row = static_cast<std::uint32_t>((w / 8 + 3) / 4 * 4);
    const std::uint32_t bits = (colour_row + mask_row) * static_cast<std::uint32_t>(h);

    Bytes out;
    out.reserve(40 + 16 * 4 + bits);
    // Bitmap header; the height counts the colour and the mask bitmaps.
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(w));
    put32(out, static_cast<std::uint32_t>(2 * h));
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);  // uncompressed
    put32(out, bits);
    put32(out, 0);
    put32(out, 0);
    put32(out, 16);
    put32(out, 0);
    // A Pixel holds red in bits 16 to 23 and blue in the lowest byte; bitmap palette entries want
    // blue, green, red and a zero byte.
    for (Pixel p : kIconPalette) {
        out.push_back(static_cast<std::uint8_t>(p & 0xFF));
        out.push_back(static_cast<std::uint8_t>((p >> 8) & 0xFF));
        out.push_back(static_cast<std::uint8_t>((p >> 16) & 0xFF));
        out.push_back(0);
    }
    for (std::int32_t y = h - 1; y >= 0; --y) {
        Bytes row(colour_row, 0);
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint8_t c = colour[static_cast<std::size_t>(y * w + x)];
            // Two pixels share a byte, the left one in the high four bits. The row starts as
            // zeros, so OR is enough to merge them.
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>(x % 2 == 0 ? c << 4 : c);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    for (std::int32_t y = h - 1; y >= 0; --y) {
        Bytes row(mask_row, 0);
        // The leftmost pixel is the top bit: x = 10 sets 0x20 in byte 1.
        for (std::int32_t x = 0; x < w; ++x)
            if (clear[static_cast<std::size_t>(y * w + x)])
                row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// --- deflate with the fixed codes, in a zlib stream ------------------------------

// Bits go out least significant first; Huffman codes most significant first.
class BitWriter {
public:
    explicit BitWriter(Bytes& out) : out_(out) {}
    // Fewer than 8 bits wait between calls, so a call may add up to 24 before the 32-bit buffer
    // overflows; the largest count used here is 13. `value` must have no bits above `count`, or
    // they would spoil the bits that follow.
    void put(std::uint32_t value, int count) {
        bits_ |= value << count_;
        count_ += count;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // Turns the code round so that put, which sends the lowest bit first, sends its top bit first:
    // the 3-bit code 110 is passed on as 011.
    void put_code(std::uint32_t code, int count) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < count; ++i) reversed = (reversed << 1) | ((code >> i) & 1);
        put(reversed, count);
    }
    // Fills the last byte up with zero bits. Call it only after the last bits, since a later put
    // would start on a new byte and break the bit stream.
    void flush() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        count_ = 0;
    }

private:
    Bytes& out_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

// The fixed literal/length code of symbol `v` (0..287).
void put_symbol(BitWriter& w, unsigned v) {
    // Code lengths depend on the range: literal 65 becomes 0x71 in 8 bits, literal 200 becomes
    // 0x1C8 in 9, and symbol 256, the end of block, becomes seven zero bits.
    if (v < 144) {
        w.put_code(0x30 + v, 8);
    } else if (v < 256) {
        w.put_code(0x190 + (v - 144), 9);
    } else if (v < 280) {
        w.put_code(v - 256, 7);
    } else {
        w.put_code(0xC0 + (v - 280), 8);
    }
}

// Base values and extra bits of the length symbols 257..285 and of the
// distance symbols 0..29.
constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                       15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr std::size_t kWindow = 32768;
constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr int kMaxChain = 128;  // candidates tried per position

void put_match(BitWriter& w, std::size_t length, std::size_t distance) {
    // Searches down for the largest base not above the length. Length 20 takes base 19, symbol
    // 269, and puts the remaining 1 in two extra bits. A length below 3 or a distance of 0 would
    // run the index past the start of its table.
    std::size_t i = kLengthBase.size() - 1;
    while (kLengthBase[i] > length) --i;
    put_symbol(w, static_cast<unsigned>(257 + i));
    w.put(static_cast<std::uint32_t>(length - kLengthBase[i]), kLengthExtra[i]);
    std::size_t d = kDistanceBase.size() - 1;
    while (kDistanceBase[d] > distance) --d;
    // The distance symbol is a Huffman code and goes through put_code, while extra bits are plain
    // numbers and go through put. Distance 100 gives symbol 13, base 97, and 3 in five extra bits.
    w.put_code(static_cast<std::uint32_t>(d), 5);
    w.put(static_cast<std::uint32_t>(distance - kDistanceBase[d]), kDistanceExtra[d]);
}

// One final block with the fixed codes; matches found greedily through hash
// chains of three-byte prefixes.
void deflate_fixed(std::span<const std::uint8_t> data, Bytes& out) {
    BitWriter w(out);
    w.put(1, 1);  // the final block
    w.put(1, 2);  // fixed codes
    constexpr std::size_t kHashSize = 1 << 15;
    std::vector<std::size_t> head(kHashSize, 0);  // position + 1 of the newest, 0 for none
    // A ring with one slot for each position in the window; a slot holds the next older position
    // with the same hash, also stored plus 1.
    std::vector<std::size_t> prev(kWindow, 0);
    const std::size_t n = data.size();
    auto hash = [&](std::size_t at) {
        // Reads three bytes from `at`, so callers must first check that `at + kMinMatch` does not
        // pass the end.
        return ((static_cast<std::size_t>(data[at]) << 10) ^ (static_cast<std::size_t>(data[at + 1]) << 5) ^
                data[at + 2]) & (kHashSize - 1);
    };
    auto insert = [&](std::size_t at) {
        if (at + kMinMatch > n) return;
        const std::size_t h = hash(at);
        // The old head must be saved as the link before the next line replaces it, or the chain of
        // older positions would be lost.
        prev[at % kWindow] = head[h];
        head[h] = at + 1;
    };
    std::size_t i = 0;
    while (i < n) {
        std::size_t best_length = 0, best_distance = 0;
        if (i + kMinMatch <= n) {
            const std::size_t longest = std::min(kMaxMatch, n - i);
            std::size_t candidate = head[hash(i)];
            for (int tries = 0; candidate != 0 && tries < kMaxChain; ++tries) {
                const std::size_t from = candidate - 1;
                // Chains run from newer to older positions, so every later candidate would be
                // farther still. Within this distance the prev slot of `from` is still its own,
                // because position i, the first that could reuse it, is inserted only after the
                // search.
                if (i - from > kWindow) break;
                // Different prefixes can share a hash, so the bytes themselves are compared. The
                // match may run on past i into bytes it produces itself, which deflate allows:
                // `aaaaa` becomes one literal and a match of length 4 at distance 1.
                std::size_t length = 0;
                while (length < longest && data[from + length] == data[i + length]) ++length;
                // Only a longer match replaces the best, so among equal lengths the nearest wins,
                // which never needs more extra distance bits.
                if (length > best_length) {
                    best_length = length;
                    best_distance = i - from;
                    if (length == longest) break;
                }
                candidate = prev[from % kWindow];
            }
        }
        if (best_length >= kMinMatch) {
            put_match(w, best_length, best_distance);
            // The positions inside the match are entered too, so that later matches can begin at
            // any of them.
            for (std::size_t k = 0; k < best_length; ++k) insert(i + k);
            i += best_length;
        } else {
            put_symbol(w, data[i]);
            insert(i);
            ++i;
        }
    }
    put_symbol(w, 256);  // end of block
    w.flush();
}

std::uint32_t adler32(std::span<const std::uint8_t> data) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half of the
        // result. Empty data gives 1.
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

Bytes zlib_stream(std::span<const std::uint8_t> data) {
    Bytes out = {0x78, 0x01};  // deflate, 32 KB window, no dictionary
    deflate_fixed(data, out);
    // The checksum covers the uncompressed data, not the deflate output.
    put32_big_endian(out, adler32(data));
    return out;
}

// --- PNG -----------------------------------------------------------------------------

std::uint32_t crc32(std::span<const std::uint8_t> data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t byte : data) {
        crc ^= byte;
        // `0u - (crc & 1)` is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// The length field counts the data alone, while the checksum covers the type and the data. `type`
// is a four-letter literal whose closing zero is not written.
void put_chunk(Bytes& out, const char (&type)[5], const Bytes& data) {
    put32_big_endian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32_big_endian(out, crc32(std::span(out).subspan(start)));
}

}  // namespace

std::span<const Pixel, 16> icon_palette() { return kIconPalette; }

// The returned Picture only views the pixel indices, so it must not outlive this IconImage.
Picture IconImage::picture() const {
    Picture p;
    p.name = name;
    p.width = size;
    p.height = size;
    p.palette = palette;
    p.indices = indices;
    p.transparent_index = transparent_index;
    return p;
}

// Scales by picking source pixels, without blending, so no colour outside the palette arises. It
// takes whole-number enlargements and the ratio 3 to 2; otherwise it returns before the size and
// indices are set.
IconImage icon_image(const Picture& picture, std::int32_t size, IconFormat format) {
    IconImage out;
    out.name = picture.name;
    out.palette = picture.palette;
    out.transparent_index = picture.transparent_index;
    out.format = format;
    const std::int32_t w = picture.width;
    if (w <= 0 || picture.height != w || size <= 0) return out;

    // Which source column (and row) each of the `size` pixels shows.
    std::vector<std::int32_t> source(static_cast<std::size_t>(size));
    // From 32 to 256 the factor is 8, so target columns 0 to 7 show source column 0.
    if (size % w == 0) {
        for (std::int32_t d = 0; d < size; ++d) source[static_cast<std::size_t>(d)] = d / (size / w);
    } else if (w % 2 == 0 && size * 2 == w * 3) {
        // Each pair of source columns fills three target columns. From 32 to 48, targets 0, 1, 2
        // show 0, 0, 1 and targets 24, 25, 26 show 16, 17, 17, so a picture with mirror symmetry
        // keeps it.
        const std::int32_t pairs = w / 2;
        for (std::int32_t d = 0; d < size; ++d) {
            const std::int32_t pair = d / 3, third = d % 3;
            const bool left_half = pair < pairs / 2;
            // Left half: outer, outer, inner; right half: inner, outer, outer.
            const std::int32_t second = left_half ? (third == 2 ? 1 : 0) : (third == 0 ? 0 : 1);
            source[static_cast<std::size_t>(d)] = 2 * pair + second;
        }
    } else {
        return out;
    }
    out.size = size;
    out.indices.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (std::int32_t y = 0; y < size; ++y)
        for (std::int32_t x = 0; x < size; ++x)
            out.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
                picture.index_at(source[static_cast<std::size_t>(x)], source[static_cast<std::size_t>(y)]);
    return out;
}

std::vector<IconImage> window_icon_images() {
    std::vector<IconImage> images;
    images.push_back(icon_image(window_icon_16(), 16, IconFormat::bitmap_4bit));
    images.push_back(icon_image(window_icon(), 32, IconFormat::bitmap_4bit));
    // 48 is 32 times 3 / 2, so this entry takes the pair mapping in icon_image; the 32 and 256
    // entries take the whole-number one.
    images.push_back(icon_image(window_icon(), 48, IconFormat::bitmap_4bit));
    images.push_back(icon_image(window_icon(), 256, IconFormat::png));
    return images;
}

std::vector<std::uint8_t> encode_png(const Picture& picture) {
    const std::int32_t w = picture.width;
    const std::int32_t h = picture.height;
    // A pixel is stored as one byte, so a palette of more than 256 colours could not be addressed.
    if (w <= 0 || h <= 0 || picture.palette.empty() || picture.palette.size() > 256) return {};

    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    put32_big_endian(header, static_cast<std::uint32_t>(w));
    put32_big_endian(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette indices, no interlace
    put_chunk(out, "IHDR", header);

    Bytes palette;
    // PNG wants red, green, blue, the reverse of the bitmap palette's order.
    for (Pixel p : picture.palette) {
        palette.push_back(static_cast<std::uint8_t>((p >> 16) & 0xFF));
        palette.push_back(static_cast<std::uint8_t>((p >> 8) & 0xFF));
        palette.push_back(static_cast<std::uint8_t>(p & 0xFF));
    }
    put_chunk(out, "PLTE", palette);
    const int clear = picture.transparent_index;
    // An index of -1 or one beyond the palette writes no tRNS chunk, so the whole picture is
    // opaque.
    if (clear >= 0 && static_cast<std::size_t>(clear) < picture.palette.size()) {
        // Alpha of the entries up to the transparent one; later ones are opaque.
        Bytes alpha(static_cast<std::size_t>(clear) + 1, 0xFF);
        alpha[static_cast<std::size_t>(clear)] = 0;
        put_chunk(out, "tRNS", alpha);
    }

    // Every row with filter 0; the coder finds the repeats of an enlargement.
    Bytes rows;
    rows.reserve(static_cast<std::size_t>(h) * (static_cast<std::size_t>(w) + 1));
    for (std::int32_t y = 0; y < h; ++y) {
        // PNG puts a filter type byte before each row; 0 means the indices follow unchanged. A 256
        // x 256 picture thus gives 65,792 bytes to compress.
        rows.push_back(0);
        for (std::int32_t x = 0; x < w; ++x) rows.push_back(picture.index_at(x, y));
    }
    put_chunk(out, "IDAT", zlib_stream(rows));
    put_chunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> encode_icon(std::span<const IconImage> images) {
    // The directory stores the number of images in 16 bits.
    if (images.empty() || images.size() > 0xFFFF) return {};
    std::vector<Bytes> data;
    for (const IconImage& image : images) {
        if (image.size <= 0 || image.size > kLargestIcon) return {};
        data.push_back(image.format == IconFormat::png ? encode_png(image.picture())
                                                       : bitmap_image(image.picture()));
        // One image that cannot be encoded makes the whole result empty. All images are encoded
        // before the directory is written, since its entries need their byte counts.
        if (data.back().empty()) return {};
    }

    Bytes out;
    // Icon directory: reserved, type 1 (icon), the number of images.
    put16(out, 0);
    put16(out, 1);
    put16(out, static_cast<unsigned>(images.size()));
    // Then an entry a image: size (0 for 256), colours (16 for the 4-bit
    // bitmaps, 0 otherwise), reserved, 1 plane, bits a pixel (a PNG is
    // shown as 32-bit colour with alpha), bytes, offset.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const bool png = images[i].format == IconFormat::png;
        const auto side = static_cast<std::uint8_t>(images[i].size == kLargestIcon ? 0 : images[i].size);
        out.push_back(side);
        out.push_back(side);
        out.push_back(png ? 0 : 16);
        out.push_back(0);
        put16(out, 1);
        put16(out, png ? 32 : 4);
        put32(out, static_cast<std::uint32_t>(data[i].size()));
        put32(out, offset);
        // Each image begins where the one before it ends, so the bytes must be appended in the
        // order of the entries, with nothing between them.
        offset += static_cast<std::uint32_t>(data[i].size());
    }
    for (const Bytes& d : data) out.insert(out.end(), d.begin(), d.end());
    return out;
}

std::vector<std::uint8_t> encode_icon(const Picture& picture) {
    if (picture.width != picture.height) return {};
    // Asking for the picture's own width makes the scale factor 1, so the pixels are carried over
    // unchanged.
    const IconImage one = icon_image(picture, picture.width, IconFormat::bitmap_4bit);
    return encode_icon(std::span(&one, 1));
}

}  // namespace pomu::assets
