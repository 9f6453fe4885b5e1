// PNG through libpng, a row at a time; PPM by hand; both into the fitter.
#include "platform/headless/picture_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/headless/picture_fit.h"

#include "saver/hack_mode.h"

namespace pomu::headless {
namespace {

// No drawing area is larger, so a larger picture is refused before anything
// is allocated for it: a header alone cannot ask for gigabytes.
constexpr long kMaxSide = kMaxDrawingSide;

std::string too_large(long w, long h) {
    return "it is " + std::to_string(w) + " x " + std::to_string(h) + ", larger than the " + std::to_string(kMaxSide) +
           " x " + std::to_string(kMaxSide) + " a picture may be";
}

// Reads a binary PPM from `in`, whose whole size is `file_size` bytes, into
// the fitter a row at a time.
Result read_ppm(std::FILE* in, long long file_size, std::int32_t width, std::int32_t height, Surface& out,
                PictureFit& fit) {
    // Blanks and comments between the header's numbers.
    auto skip_blanks = [&] {
        // One character of lookahead drives the loop. A # comment stops at its newline, which the
        // next turn skips as a blank, so several comment lines in a row pass too; end of file
        // matches neither test and ends the loop.
        int c = std::getc(in);
        for (;;) {
            if (c == '#') {
                while (c != EOF && c != '\n') c = std::getc(in);
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                c = std::getc(in);
            } else {
                break;
            }
        }
        if (c != EOF) std::ungetc(c, in);
    };
    // Reads one unsigned decimal number into v and fails if no digit stands there. A # straight
    // after the digits is pushed back, so the next call's skip_blanks sees the comment.
    auto token = [&](long& v) {
        skip_blanks();
        int c = std::getc(in);
        if (c < '0' || c > '9') return false;
        v = 0;
        for (; c >= '0' && c <= '9'; c = std::getc(in)) {
            // Tested before the multiplication, so v never passes 10,000,009 and cannot overflow
            // even a 32-bit long.
            if (v > 1000000) return false;
            v = v * 10 + (c - '0');
        }
        // The one blank after the last number goes with it.
        if (c != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r') std::ungetc(c, in);
        return true;
    };
    long w = 0, h = 0, maxval = 0;
    const bool magic = std::getc(in) == 'P' && std::getc(in) == '6';
    if (!magic || !token(w) || !token(h) || !token(maxval) || w < 1 || h < 1 || maxval < 1 || maxval > 65535) {
        return Result::failure("not a binary PPM");
    }
    if (w > kMaxSide || h > kMaxSide) {
        return Result::failure(too_large(w, h));
    }
    const std::size_t sample = maxval > 255 ? 2 : 1;  // two bytes a sample, the high one first
    const std::size_t row_bytes = static_cast<std::size_t>(w) * 3 * sample;
    // The pixels must be in the file before any room is made for them.
    const long start = std::ftell(in);
    // Counts from the first pixel byte. A 4 x 2 picture with one-byte samples has rows of 12 bytes
    // and needs 24 after the header; bytes beyond that are ignored.
    if (start < 0 || file_size - start < static_cast<long long>(row_bytes) * h) {
        return Result::failure("the PPM is cut short");
    }
    fit.width = static_cast<std::int32_t>(w);
    fit.height = static_cast<std::int32_t>(h);
    // A width of 0 asks for the picture's own size, whatever height says.
    if (width == 0) {
        width = fit.width;
        height = fit.height;
    }
    PictureFitter fitter(fit.width, fit.height, width, height);
    std::vector<unsigned char> bytes(row_bytes);
    std::vector<Pixel> row(static_cast<std::size_t>(w));
    for (long y = 0; y < h; ++y) {
        // Still needed after the size check, since a read can fail or the file can shrink
        // meanwhile. out has not been touched yet.
        if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) {
            return Result::failure("the PPM is cut short");
        }
        const unsigned char* p = bytes.data();
        // Scales a sample to 0..255, rounding to nearest. With maxval 1023 the bytes 2 and 0 make
        // 512, and (512 * 255 + 511) / 1023 gives 128. The min keeps a sample above maxval from
        // going past 255.
        auto next = [&] {
            long v = *p++;
            if (sample == 2) v = (v << 8) | *p++;
            return static_cast<int>((std::min(v, maxval) * 255 + maxval / 2) / maxval);
        };
        for (Pixel& px : row) {
            // Separate declarations fix the order of the three reads; as arguments of rgb() they
            // could be evaluated in any order and swap the colours.
            const int r = next(), g = next(), b = next();
            px = rgb(r, g, b);
        }
        fitter.add_row(row.data());
    }
    fit.cropped = fitter.cropped();
    out = fitter.finish();
    return {};
}

// One read of a PNG through libpng, whose errors jump back out of its own
// frames to png_rows: everything the read changes lives here, not in
// png_rows's own variables.
struct PngRead {
    std::FILE* in = nullptr;
    std::int32_t width = 0;  // the recording's size
    std::int32_t height = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::string error;
    PictureFit fit;
    // Empty until the header has been read, because the fitter needs the picture's size to be
    // built.
    std::optional<PictureFitter> fitter;
    std::vector<unsigned char> bytes;       // one row, or the whole picture when interlaced
    // Pointers into bytes, one a row, used for interlaced pictures; resizing bytes would leave
    // them dangling.
    std::vector<png_bytep> rows;
    std::vector<Pixel> row;

    // Runs on each way out of read_png, also after a libpng error, as the jump lands in png_rows
    // and does not cross the frame that owns this object. The FILE is left to read_picture to
    // close.
    ~PngRead() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

// libpng requires that this does not return. The message is copied first, then control goes to the
// setjmp in png_rows.
void on_png_error(png_structp png, png_const_charp message) {
    static_cast<PngRead*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

// RGB or RGBA bytes as pixels; a transparent part lies over black.
void to_pixels(const unsigned char* p, int channels, std::vector<Pixel>& row) {
    // The length of row decides how much is read, so p must hold row.size() * channels bytes.
    // Adding 127 rounds the blend: 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
    for (Pixel& px : row) {
        if (channels == 4) {
            const int a = p[3];
            px = rgb((p[0] * a + 127) / 255, (p[1] * a + 127) / 255, (p[2] * a + 127) / 255);
        } else {
            px = rgb(p[0], p[1], p[2]);
        }
        p += channels;
    }
}

// Reads the picture row by row into r.fitter. On false, the reason is in r.error and the fitter
// may be missing or part filled.
bool png_rows(PngRead& r) {
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, on_png_error, on_png_warning);
    if (!r.png) {
        r.error = "out of memory";
        return false;
    }
    r.info = png_create_info_struct(r.png);
    if (!r.info) {
        r.error = "out of memory";
        return false;
    }
    // A libpng error in any call below comes back here. The locals that live across those calls
    // are plain numbers, so the jump skips no destructor.
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, r.in);
    png_read_info(r.png, r.info);
    const png_uint_32 w = png_get_image_width(r.png, r.info);
    const png_uint_32 h = png_get_image_height(r.png, r.info);
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
        r.error = too_large(static_cast<long>(w), static_cast<long>(h));
        return false;
    }
    const bool interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    // Widened before multiplying, since the product of two 32-bit sizes could wrap and slip under
    // the limit.
    if (interlaced && static_cast<std::int64_t>(w) * h > kMaxInterlacedPixels) {
        r.error = "it is an interlaced PNG of " + std::to_string(w) + " x " + std::to_string(h) +
                  ", and an interlaced one is unpacked whole, so it may have at most " +
                  std::to_string(kMaxInterlacedPixels) + " pixels (4096 x 4096): save it without interlacing";
        return false;
    }
    // Whatever it holds, as 8-bit RGB with or without alpha.
    png_set_expand(r.png);
    png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    const int passes = png_set_interlace_handling(r.png);
    // Must follow the conversions above: only then do the channel count and row size describe
    // converted rows. A 16-bit RGBA pixel takes 8 bytes in the file but 4 here.
    png_read_update_info(r.png, r.info);
    const int channels = png_get_channels(r.png, r.info);
    const std::size_t row_bytes = png_get_rowbytes(r.png, r.info);
    // to_pixels steps by channels from pixel to pixel, so the rows must be packed exactly so.
    if ((channels != 3 && channels != 4) || row_bytes != static_cast<std::size_t>(w) * channels) {
        r.error = "an unexpected pixel layout";
        return false;
    }
    r.fit.width = static_cast<std::int32_t>(w);
    r.fit.height = static_cast<std::int32_t>(h);
    if (r.width == 0) {
        r.width = r.fit.width;
        r.height = r.fit.height;
    }
    r.fitter.emplace(r.fit.width, r.fit.height, r.width, r.height);
    r.row.resize(w);
    // Interlaced passes keep filling in the same rows, so none is complete before the last pass;
    // the picture is unpacked whole and only then handed on from the top down.
    if (passes > 1) {
        r.bytes.resize(row_bytes * h);
        r.rows.resize(h);
        for (png_uint_32 y = 0; y < h; ++y) r.rows[y] = r.bytes.data() + row_bytes * y;
        png_read_image(r.png, r.rows.data());
        for (png_uint_32 y = 0; y < h; ++y) {
            to_pixels(r.rows[y], channels, r.row);
            r.fitter->add_row(r.row.data());
        }
    } else {
        r.bytes.resize(row_bytes);
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(r.png, r.bytes.data(), nullptr);
            to_pixels(r.bytes.data(), channels, r.row);
            r.fitter->add_row(r.row.data());
        }
    }
    // Reads on to the end of the file's chunks; an error there still fails the picture, though its
    // rows are all in the fitter.
    png_read_end(r.png, nullptr);
    return true;
}

Result read_png(std::FILE* in, std::int32_t width, std::int32_t height, Surface& out, PictureFit& fit) {
    PngRead r;
    r.in = in;
    r.width = width;
    r.height = height;
    if (!png_rows(r)) return Result::failure(r.error.empty() ? "it cannot be read" : r.error);
    fit = r.fit;
    fit.cropped = r.fitter->cropped();
    out = r.fitter->finish();
    return {};
}

}  // namespace

// Chooses the reader by the file's first bytes, not its name. fit may be null, and is left alone
// when the file cannot be opened or is not a regular one.
Result read_picture(const std::string& path, std::int32_t width, std::int32_t height, Surface& out,
                    PictureFit* fit) {
    PictureFit seen;
    // Opened once, without waiting: a pipe or a device is refused before
    // anything is read from it, and what is checked is what is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Result::failure(std::strerror(errno));
    }
    // Zeroed so that the mode can be tested below even when fstat fails; it then counts as not a
    // regular file.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result::failure(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the stream owns fd and fclose closes both; only when fdopen fails is fd still ours
    // to close.
    std::FILE* in = ::fdopen(fd, "rb");
    if (!in) {
        // Copied before close, which may change errno.
        const std::string why = std::strerror(errno);
        ::close(fd);
        return Result::failure(why);
    }
    unsigned char head[8] = {0};
    // Two bytes are enough to tell a PPM, but a PNG signature needs all eight, hence the count is
    // kept. Both readers expect to start at the first byte, so the stream is rewound before either
    // runs.
    const std::size_t n = std::fread(head, 1, sizeof head, in);
    Result read;
    if (n < 2)
        read = Result::failure("the file is empty");
    else if (std::fseek(in, 0, SEEK_SET) != 0)
        read = Result::failure(std::strerror(errno));
    else if (head[0] == 'P' && head[1] == '6')
        read = read_ppm(in, static_cast<long long>(st.st_size), width, height, out, seen);
    else if (n < 8 || png_sig_cmp(head, 0, 8) != 0)
        read = Result::failure("neither a PNG nor a binary PPM");
    else
        read = read_png(in, width, height, out, seen);
    std::fclose(in);
    seen.scaled = width != 0 && (seen.width != width || seen.height != height);
    if (fit) *fit = seen;
    return read;
}

Result read_picture(const std::string& path, Surface& out) { return read_picture(path, 0, 0, out); }

Result encode_png(const Surface& picture, std::vector<unsigned char>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE works from the width, height and format set above. Rows are packed without
    // padding, which is what the row stride of 0 below stands for.
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    unsigned char* p = bytes.data();
    for (std::int32_t y = 0; y < picture.height(); ++y)
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            const Pixel v = picture.at(x, y);
            *p++ = static_cast<unsigned char>(v >> 16);
            *p++ = static_cast<unsigned char>(v >> 8);
            *p++ = static_cast<unsigned char>(v);
        }
    // With no buffer given, the first call only works out the size needed; the second writes the
    // PNG and sets size to the bytes used, to which the vector is then cut.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, bytes.data(), 0, nullptr)) {
        return Result::failure(image.message);
    }
    png.resize(size);
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, bytes.data(), 0, nullptr)) {
        return Result::failure(image.message);
    }
    png.resize(size);
    return {};
}

}  // namespace pomu::headless
