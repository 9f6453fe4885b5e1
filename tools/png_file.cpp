// The PNG writer of the asset tools: libpng's simplified writing interface,
// to memory; the palette layout hands libpng the indices and the colour map.
#include "tools/png_file.h"

#include <png.h>

#include <array>
#include <map>

namespace pomu::tools {

// Both layouts only choose the format, pixel buffer and colour map; the two libpng calls at the
// end are shared. `error` is written on failure only, so a caller tells failure by the empty
// result.
std::vector<std::uint8_t> encode_png(const RgbaImage& image, PngLayout layout, std::string& error) {
    if (image.width <= 0 || image.height <= 0) {
        error = "the picture is empty";
        return {};
    }
    const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // libpng is given a bare pointer and no length, so this check keeps it from reading past the
    // end of `rgba`; 2 x 3 pixels need exactly 24 bytes.
    if (image.rgba.size() != pixels * 4) {
        error = "the picture holds " + std::to_string(image.rgba.size()) + " bytes, not 4 for each of its " +
                std::to_string(pixels) + " pixels";
        return {};
    }

    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    const void* buffer = image.rgba.data();
    std::vector<std::uint8_t> indices;
    std::vector<std::uint8_t> colour_map;
    if (layout == PngLayout::rgba) {
        png.format = PNG_FORMAT_RGBA;
    } else {
        // The distinct colours in the order they first appear, so the same
        // picture always gets the same palette.
        std::map<std::array<std::uint8_t, 4>, std::uint8_t> index_of;
        bool any_alpha = false;
        indices.reserve(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::array<std::uint8_t, 4> colour = {image.rgba[4 * i], image.rgba[4 * i + 1],
                                                        image.rgba[4 * i + 2], image.rgba[4 * i + 3]};
            // The size is taken before the insertion, so new colours get 0, 1, 2 and so on, while
            // a repeated colour keeps its first index. For a 257th colour the cast wraps 256 to 0,
            // but the check below returns before that index is used.
            auto [at, added] = index_of.emplace(colour, static_cast<std::uint8_t>(index_of.size()));
            if (added) {
                if (index_of.size() > 256) {
                    error = "the picture has more than 256 colours";
                    return {};
                }
                colour_map.insert(colour_map.end(), colour.begin(), colour.end());
                any_alpha = any_alpha || colour[3] != 255;
            }
            indices.push_back(at->second);
        }
        png.colormap_entries = static_cast<png_uint_32>(index_of.size());
        if (!any_alpha) {
            // No alpha anywhere: an RGB map, so no transparency chunk is written.
            std::vector<std::uint8_t> rgb;
            // Drops every fourth byte and keeps the entry order, so the indices already stored
            // stay valid: two entries shrink from 8 bytes to 6.
            for (std::size_t i = 0; i < colour_map.size(); i += 4)
                rgb.insert(rgb.end(), colour_map.begin() + static_cast<std::ptrdiff_t>(i),
                           colour_map.begin() + static_cast<std::ptrdiff_t>(i + 3));
            colour_map = std::move(rgb);
        }
        png.format = any_alpha ? PNG_FORMAT_RGBA_COLORMAP : PNG_FORMAT_RGB_COLORMAP;
        buffer = indices.data();
    }

    png_alloc_size_t size = 0;
    const void* map = colour_map.empty() ? nullptr : colour_map.data();
    // With a null buffer libpng only reports the size needed. The row stride of 0 means tightly
    // packed rows, which both buffers have.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, buffer, 0, map)) {
        error = png.message;
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, buffer, 0, map)) {
        error = png.message;
        return {};
    }
    // The second call sets `size` to the bytes really written, so any surplus is cut off.
    out.resize(size);
    return out;
}

}  // namespace pomu::tools
