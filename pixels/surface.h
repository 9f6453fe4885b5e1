// Software surfaces: 32-bit pixels in one layout for every platform, and the
// rectangle type the compositor and the presenters share. Portable: no
// platform header, no clock, no file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "pixels/large_buffer.h"

namespace pomu {

// A pixel is 0x00RRGGBB. White is 0x00FFFFFF (every colour bit set), black 0.
// The top byte is always 0; the raster operations keep it so. In memory this
// is B, G, R, 0 on a little-endian machine: the byte order of a 32-bit
// Windows DIB and of a 24-bit TrueColor XImage, so presenters copy rows as
// they are.
using Pixel = std::uint32_t;
inline constexpr Pixel kColourBits = 0x00FFFFFFu;
inline constexpr Pixel kWhite = 0x00FFFFFFu;
inline constexpr Pixel kBlack = 0x00000000u;

constexpr Pixel rgb(int r, int g, int b) {
    return (static_cast<Pixel>(r & 0xFF) << 16) | (static_cast<Pixel>(g & 0xFF) << 8) |
           static_cast<Pixel>(b & 0xFF);
}

// A rectangle of pixels: top-left corner and size. Empty when w or h <= 0.
struct Rect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A read-only view of pixels laid out row by row (stride in pixels).
struct PixelView {
    const Pixel* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    const Pixel* row(std::int32_t y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
};

// The pixels of a surface, in memory fit for a screen-size buffer.
using PixelBuffer = std::vector<Pixel, LargeBufferAllocator<Pixel>>;

// A surface. Resizing fills it with black, as a picture box's persistent
// bitmap does when it is given a new size. It owns its pixels.
class Surface {
public:
    Surface() = default;
    Surface(std::int32_t width, std::int32_t height) { resize(width, height); }

    // A surface made much smaller (or empty) gives its memory back: a
    // screen-size buffer that is no longer needed costs nothing.
    void resize(std::int32_t width, std::int32_t height) {
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        if (pixels_.capacity() / 2 > size())
            PixelBuffer(size(), kBlack).swap(pixels_);
        else
            pixels_.assign(size(), kBlack);
    }
    void fill(Pixel p) { std::fill(pixels_.begin(), pixels_.end(), p); }
    void swap(Surface& o) noexcept {
        std::swap(width_, o.width_);
        std::swap(height_, o.height_);
        pixels_.swap(o.pixels_);
    }

    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    Pixel* row(std::int32_t y) { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
    const Pixel* row(std::int32_t y) const { return pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_; }
    Pixel& at(std::int32_t x, std::int32_t y) { return row(y)[x]; }
    Pixel at(std::int32_t x, std::int32_t y) const { return row(y)[x]; }
    Pixel* data() { return pixels_.data(); }
    const Pixel* data() const { return pixels_.data(); }
    PixelView view() const { return {pixels_.data(), width_, height_, width_}; }
    friend bool operator==(const Surface& a, const Surface& b) {
        return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
    }

private:
    std::size_t size() const { return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_); }

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    PixelBuffer pixels_;
};

// --- block transfers ---------------------------------------------------------
// The raster operations of the block transfers, with their codes. They act on
// every bit of the pixel value independently; s is the source pixel, d the
// destination pixel before the transfer.
enum class RasterOp : std::uint32_t {
    srccopy = 0x00CC0020u,    // d = s
    srcerase = 0x00440328u,   // d = s AND (NOT d)
    srcinvert = 0x00660046u,  // d = s XOR d
};

constexpr Pixel apply_raster_op(RasterOp op, Pixel s, Pixel d) {
    switch (op) {
        case RasterOp::srccopy: return s;
        case RasterOp::srcerase: return s & ~d;
        case RasterOp::srcinvert: return s ^ d;
    }
    return d;
}

// The overlap of two rectangles (empty, with w = h = 0, when they do not meet).
Rect intersect(const Rect& a, const Rect& b);
// The smallest rectangle holding both; an empty one holds nothing, so the
// other is the answer.
inline Rect enclosing(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const std::int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const std::int32_t x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
// The whole of a surface as a rectangle.
inline Rect bounds(const Surface& s) { return {0, 0, s.width(), s.height()}; }

// A writable part of a picture that need not be a surface: the picture's
// pixels of `area` (in the picture's own coordinates) at `pixels`, row after
// row `stride` pixels apart, such as the rectangle a host asks a picture to
// compose into its own memory. The transfers that take one write only
// inside `area`.
struct PixelWindow {
    Pixel* pixels = nullptr;  // the pixel at area's top-left corner
    std::ptrdiff_t stride = 0;
    Rect area;
    // The pixel (x, y) of the picture, which lies inside area.
    Pixel* at(std::int32_t x, std::int32_t y) const {
        return pixels + static_cast<std::ptrdiff_t>(y - area.y) * stride + (x - area.x);
    }
    // The same pixels, written only inside `clip` (and area).
    PixelWindow clipped(const Rect& clip) const {
        const Rect r = intersect(area, clip);
        return r.empty() ? PixelWindow{} : PixelWindow{at(r.x, r.y), stride, r};
    }
};
// The whole of a surface as a window.
inline PixelWindow window_of(Surface& s) { return {s.data(), s.width(), bounds(s)}; }

// A block transfer without stretching: w x h pixels from (sx, sy) of src onto
// (dx, dy) of dst. Pixels that fall outside either surface are skipped.
void blit(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
          const Surface& src, std::int32_t sx, std::int32_t sy, RasterOp op);

// A stretching block transfer: the source rectangle sw x sh at (sx, sy) onto
// the destination rectangle dw x dh at (dx, dy), nearest pixel. A negative
// destination width mirrors the picture about column dx: source column 0
// lands on column dx and the picture extends to the left of it, covering
// columns dx - |dw| + 1 to dx (so a mirrored 85-wide picture at x covers
// x - 84 to x, the same 85 columns a bear's anchor ends). A negative height
// mirrors about row dy the same way. Clipped to both surfaces.
void stretch_blit(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh,
                  const Surface& src, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                  RasterOp op);
// The same into a window: clipped to its area and to the source.
void stretch_blit(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh,
                  const Surface& src, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                  RasterOp op);

// The rectangle a stretch_blit with these destination arguments covers,
// before clipping.
Rect destination_rect(std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh);

// The sprite pair in one pass: the mask cell with srcerase, then the colour
// cell with srcinvert, over the same w x h rectangle; each pixel becomes
// k XOR (m AND NOT d). `mirrored` places the cell as a stretch_blit with the
// width negated does (source column 0 on column dx, extending left).
void blit_sprite(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                 const Surface& mask, const Surface& colour, std::int32_t sx, std::int32_t sy,
                 bool mirrored);

// The shadow pair in one pass: the mask cell with srcerase, then with
// srcinvert; each pixel becomes m AND d (black inside the silhouette).
void blit_shadow(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                 const Surface& mask, std::int32_t sx, std::int32_t sy, bool mirrored);

// The sprite pair into `work` and the shadow pair into `bkg` at the same
// place, in one pass; the two surfaces must have the same size. Gives
// exactly blit_sprite on work followed by blit_shadow on bkg.
void blit_sprite_and_shadow(Surface& work, Surface& bkg, std::int32_t dx, std::int32_t dy, std::int32_t w,
                            std::int32_t h, const Surface& mask, const Surface& colour, std::int32_t sx,
                            std::int32_t sy, bool mirrored);

// The sprite pair and the shadow pair enlarged: every source pixel becomes
// a block of k x k destination pixels, nearest pixel, no smoothing. The
// destination rectangle is w x h pixels at (dx, dy) (mirrored: source
// column 0 on column dx, extending left); its pixel (j, i) reads source
// pixel ((sx_k + j) / k, (sy_k + i) / k), so sx_k and sy_k are the source
// position in k-ths of a pixel and a band may start inside a block. Clipped
// to both surfaces. With k = 1 they are blit_sprite and blit_shadow.
void blit_sprite_scaled(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                        const Surface& mask, const Surface& colour, std::int32_t sx_k, std::int32_t sy_k,
                        bool mirrored, std::int32_t k);
void blit_shadow_scaled(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                        const Surface& mask, std::int32_t sx_k, std::int32_t sy_k, bool mirrored, std::int32_t k);

// Copies the rectangle r (already inside both surfaces) from src to the same
// place of dst.
void copy_rect(Surface& dst, const Surface& src, const Rect& r);

// Fills the rectangle r (already inside the surface) with one pixel value.
void fill_rect(Surface& dst, const Rect& r, Pixel p);

// Whether every pixel of r (already inside the surface) is black.
bool all_black(const Surface& s, const Rect& r);

// The window's pixels from the same place of src; where src has none
// (outside it, or src empty), black.
void copy_into(const PixelWindow& dst, const Surface& src);

// The sprite pair of a mask and a colour sheet, prepared for stamping: each
// row of each cell as runs of the columns the pair changes, in sheet column
// order, a run never crossing a cell's edge. Where the mask is black the pair
// gives one value whatever lay below, so such a run keeps only that value;
// where both sheets are white the pair leaves the pixel alone, so no run
// covers it; any other pixel (never in sheets that obey the pairing rule)
// lies in a mixed run that keeps the mask and colour pixels side by side.
// A mirrored stamp reads a run's values from the back, so both directions
// read one copy of them. A stamp thus reads one stream of the pixels it puts
// down and nothing of the surround.
//
// Prepared at scale k, the runs are those of the sheets enlarged k times,
// each sheet pixel a block of k x k: a run's values are written out k times
// as wide, and each sheet row stands for k rows. A stamp at scale k is then
// as cheap a pixel as one at scale 1.
class SpriteRuns {
public:
    // Prepares the pair at scale `scale` (at least 1); the two sheets must
    // have the same size. Allocates only when the sheets need more room
    // than the last ones did.
    void build(const Surface& mask, const Surface& colour, std::int32_t cell_w, std::int32_t scale = 1);

    // Exactly blit_sprite_scaled(dst, dx, dy, w, h, mask, colour, sx, sy,
    // mirrored, scale) with the sheets it was built from (every pixel's top
    // byte being 0, as the surfaces keep it); sx and sy are columns and rows
    // of the enlarged sheets. At scale 1 that is blit_sprite.
    void stamp(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, std::int32_t sx,
               std::int32_t sy, bool mirrored) const;
    void stamp(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
               std::int32_t sx, std::int32_t sy, bool mirrored) const;
    // The shadow pair alone, exactly blit_shadow_scaled with those sheets.
    void shadow(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                std::int32_t sx, std::int32_t sy, bool mirrored) const;
    // Exactly blit_sprite_and_shadow(work, bkg, ...) with those sheets: the
    // sprite into work, the silhouette black into bkg, each clipped to its
    // own surface.
    void stamp_with_shadow(Surface& work, Surface& bkg, std::int32_t dx, std::int32_t dy, std::int32_t w,
                           std::int32_t h, std::int32_t sx, std::int32_t sy, bool mirrored) const;

    // The enlarged sheets' size, and the scale they were prepared at (0
    // before the first build).
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }
    std::int32_t scale() const { return scale_; }

private:
    struct Run {
        std::int32_t begin = 0;  // first column of the enlarged sheet
        std::int32_t end = 0;    // one past the last
        std::uint32_t at = 0;    // where its values start in values_
        bool mixed = false;      // values are mask, colour pairs
    };
    template <bool Sprite, bool Shadow>
    void put(const PixelWindow* work, const PixelWindow* bkg, std::int32_t dx, std::int32_t dy, std::int32_t w,
             std::int32_t h, std::int32_t sx, std::int32_t sy, bool mirrored) const;
    // put at scale 1 (One) or at any scale.
    template <bool Sprite, bool Shadow, bool One>
    void put_rows(const PixelWindow* work, const PixelWindow* bkg, std::int32_t dx, std::int32_t dy, std::int32_t w,
                  std::int32_t h, std::int32_t sx, std::int32_t sy, bool mirrored) const;

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t scale_ = 0;
    std::int32_t cell_w_ = 1;  // enlarged
    std::int32_t cells_ = 0;
    std::int32_t rows_ = 0;  // of the sheets, not enlarged
    std::vector<Run> runs_;
    // The first run of each sheet row of each cell: index cell * rows_ +
    // row, and one more entry, the end of the last cell's last row. A
    // cell's runs, and their values, lie one after the other.
    std::vector<std::uint32_t> first_;
    std::vector<Pixel> values_;  // each run's values, left to right
};

}  // namespace pomu
