// PNG through libpng's simplified interface; PPM by hand.
#include "platform/headless/picture_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "saver/hack_mode.h"

namespace pomu::headless {
namespace {

// No drawing area is larger, so a larger picture is refused before anything
// is allocated for it: a header alone cannot ask for gigabytes.
constexpr long kMaxSide = kMaxDrawingSide;

// Reads a binary PPM from `in`, whose whole size is `file_size` bytes.
Result read_ppm(std::FILE* in, long long file_size, Surface& out) {
    // Blanks and comments between the header's numbers.
    auto skip_blanks = [&] {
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
    auto token = [&](long& v) {
        skip_blanks();
        int c = std::getc(in);
        if (c < '0' || c > '9') return false;
        v = 0;
        for (; c >= '0' && c <= '9'; c = std::getc(in)) {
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
        return Result::failure("the picture is larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide));
    }
    const std::size_t sample = maxval > 255 ? 2 : 1;  // two bytes a sample, the high one first
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3 * sample;
    // The pixels must be in the file before room is made for them.
    const long start = std::ftell(in);
    if (start < 0 || file_size - start < static_cast<long long>(size)) {
        return Result::failure("the PPM is cut short");
    }
    std::vector<unsigned char> bytes(size);
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) {
        return Result::failure("the PPM is cut short");
    }
    out.resize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    const unsigned char* p = bytes.data();
    auto next = [&] {
        long v = *p++;
        if (sample == 2) v = (v << 8) | *p++;
        return static_cast<int>((std::min(v, maxval) * 255 + maxval / 2) / maxval);
    };
    for (std::int32_t y = 0; y < out.height(); ++y)
        for (std::int32_t x = 0; x < out.width(); ++x) {
            const int r = next(), g = next(), b = next();
            out.at(x, y) = rgb(r, g, b);
        }
    return {};
}

Result read_png(std::FILE* in, Surface& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&image, in)) {
        return Result::failure(image.message);
    }
    if (image.width < 1 || image.height < 1 || image.width > kMaxSide || image.height > kMaxSide) {
        png_image_free(&image);
        return Result::failure("the picture is larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide));
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        const std::string why = image.message;
        png_image_free(&image);
        return Result::failure(why);
    }
    out.resize(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    const unsigned char* p = bytes.data();
    for (std::int32_t y = 0; y < out.height(); ++y)
        for (std::int32_t x = 0; x < out.width(); ++x, p += 3) out.at(x, y) = rgb(p[0], p[1], p[2]);
    return {};
}

}  // namespace

Result read_picture(const std::string& path, Surface& out) {
    // Opened once, without waiting: a pipe or a device is refused before
    // anything is read from it, and what is checked is what is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return Result::failure(std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result::failure(S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* in = ::fdopen(fd, "rb");
    if (!in) {
        const std::string why = std::strerror(errno);
        ::close(fd);
        return Result::failure(why);
    }
    unsigned char head[8] = {0};
    const std::size_t n = std::fread(head, 1, sizeof head, in);
    Result read;
    if (n < 2)
        read = Result::failure("the file is empty");
    else if (std::fseek(in, 0, SEEK_SET) != 0)
        read = Result::failure(std::strerror(errno));
    else if (head[0] == 'P' && head[1] == '6')
        read = read_ppm(in, static_cast<long long>(st.st_size), out);
    else if (n < 8 || png_sig_cmp(head, 0, 8) != 0)
        read = Result::failure("neither a PNG nor a binary PPM");
    else
        read = read_png(in, out);
    std::fclose(in);
    return read;
}

Result encode_png(const Surface& picture, std::vector<unsigned char>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    unsigned char* p = bytes.data();
    for (std::int32_t y = 0; y < picture.height(); ++y)
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            const Pixel v = picture.at(x, y);
            *p++ = static_cast<unsigned char>(v >> 16);
            *p++ = static_cast<unsigned char>(v >> 8);
            *p++ = static_cast<unsigned char>(v);
        }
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
