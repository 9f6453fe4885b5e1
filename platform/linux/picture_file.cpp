// PNG through libpng's simplified interface; PPM by hand.
#include "platform/linux/picture_file.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "saver/hack_mode.h"

namespace pomu::linux_files {
namespace {

// No drawing area is larger, so a larger picture is refused before anything
// is allocated for it: a header alone cannot ask for gigabytes.
constexpr long kMaxSide = kMaxDrawingSide;

// Reads the header as text, then the samples as raw bytes. The surface is resized only after the
// checks and the whole read have succeeded, so a refused file leaves it as it was.
bool read_ppm(const std::string& path, Surface& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    // Skips blanks and whole comment lines before a number, so "P6", "# note", "640 480", "255" on
    // four lines gives 640, 480 and 255.
    auto token = [&](long& v) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        return static_cast<bool>(in >> v);
    };
    long w = 0, h = 0, maxval = 0;
    // The tests run left to right and stop at the first failure, so the numbers are read in header
    // order. The upper limit on maxval is what fits the two bytes of a sample.
    if (magic != "P6" || !token(w) || !token(h) || !token(maxval) || w < 1 || h < 1 || maxval < 1 ||
        maxval > 65535) {
        error = "not a binary PPM";
        return false;
    }
    if (w > kMaxSide || h > kMaxSide) {
        error = "the picture is larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide);
        return false;
    }
    in.get();  // the one blank after the header
    const std::size_t sample = maxval > 255 ? 2 : 1;  // two bytes a sample, the high one first
    // For example, 640 x 480 takes 921600 bytes with maxval 255 and 1843200 with maxval 65535. The
    // side limit above comes first and bounds this product.
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3 * sample;
    // The pixels must be in the file before room is made for them.
    const std::streampos start = in.tellg();
    in.seekg(0, std::ios::end);
    const std::streamoff left = in.tellg() - start;
    in.seekg(start);
    if (left < static_cast<std::streamoff>(size)) {
        error = "the PPM is cut short";
        return false;
    }
    std::vector<unsigned char> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        error = "the PPM is cut short";
        return false;
    }
    out.resize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    const unsigned char* p = bytes.data();
    // Takes one sample and scales it to 0..255, rounded to nearest: with maxval 100, a sample of
    // 50 gives (12750 + 50) / 100 = 128. A sample above maxval counts as maxval, so the result
    // never passes 255.
    auto next = [&] {
        long v = *p++;
        if (sample == 2) v = (v << 8) | *p++;
        return static_cast<int>((std::min(v, maxval) * 255 + maxval / 2) / maxval);
    };
    for (std::int32_t y = 0; y < out.height(); ++y)
        for (std::int32_t x = 0; x < out.width(); ++x) {
            // Separate declarators are evaluated in order; three next() calls as arguments of rgb
            // could run in any order and swap the channels.
            const int r = next(), g = next(), b = next();
            out.at(x, y) = rgb(r, g, b);
        }
    return true;
}

}  // namespace

// Chooses the reader by the first bytes, not by the file's name. Each reader then opens the path
// again from the start.
bool read_picture(const std::string& path, Surface& out, std::string& error) {
    // Zeroed, so that a file shorter than the signature compares against zeros and not against
    // leftover memory.
    unsigned char head[8] = {0};
    {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) {
            error = std::strerror(errno);
            return false;
        }
        const std::size_t n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
        if (n < 2) {
            error = "the file is empty";
            return false;
        }
    }
    if (head[0] == 'P' && head[1] == '6') return read_ppm(path, out, error);
    if (png_sig_cmp(head, 0, 8) != 0) {
        error = "neither a PNG nor a binary PPM";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return false;
    }
    if (image.width < 1 || image.height < 1 || image.width > kMaxSide || image.height > kMaxSide) {
        // A successful begin holds libpng's reading state until the finish, so giving up in
        // between has to free it.
        png_image_free(&image);
        error = "the picture is larger than " + std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide);
        return false;
    }
    // Asks libpng to convert whatever the file holds to three 8-bit samples a pixel. It is set
    // before PNG_IMAGE_SIZE, which computes from it.
    image.format = PNG_FORMAT_RGB;
    // The vector starts at zero, and that matters: with no background given, libpng composes
    // transparent pixels onto what the buffer holds, here black.
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    out.resize(static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height));
    const unsigned char* p = bytes.data();
    for (std::int32_t y = 0; y < out.height(); ++y)
        for (std::int32_t x = 0; x < out.width(); ++x, p += 3) out.at(x, y) = rgb(p[0], p[1], p[2]);
    return true;
}

// Packs the surface into RGB bytes and lets libpng write them directly under the given path.
bool write_png(const std::string& path, const Surface& picture, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    unsigned char* p = bytes.data();
    for (std::int32_t y = 0; y < picture.height(); ++y)
        for (std::int32_t x = 0; x < picture.width(); ++x) {
            // Red is in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x123456 becomes the
            // bytes 0x12, 0x34, 0x56, and higher bits are dropped.
            const Pixel v = picture.at(x, y);
            *p++ = static_cast<unsigned char>(v >> 16);
            *p++ = static_cast<unsigned char>(v >> 8);
            *p++ = static_cast<unsigned char>(v);
        }
    // A row stride of 0 means rows packed without padding, top row first, as the loop laid them
    // out.
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        error = image.message;
        return false;
    }
    return true;
}

}  // namespace pomu::linux_files
