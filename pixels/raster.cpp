// The block transfers on software surfaces: plain, stretching and mirrored,
// with the raster operations defined bitwise, and the two fused stamp pairs
// the compositor uses on its hot path. Portable: no platform drawing call.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pixels/surface.h"

namespace pomu {
namespace {

// The columns j (0 <= j < w) of a transfer whose pixels land inside the
// destination's columns [x0, x1) and the source's [0, src_w). Forward:
// destination column dx + j. Mirrored: dx - j. Source column sx + j either
// way.
struct Span {
    std::int32_t first = 0;
    std::int32_t end = 0;  // one past the last
};

Span clip_columns(std::int32_t dx, std::int32_t w, std::int32_t x0, std::int32_t x1, std::int32_t sx,
                  std::int32_t src_w, bool mirrored) {
    Span s;
    if (mirrored) {
        s.first = std::max({0, dx - x1 + 1, -sx});
        s.end = std::min({w, dx - x0 + 1, src_w - sx});
    } else {
        s.first = std::max({0, x0 - dx, -sx});
        s.end = std::min({w, x1 - dx, src_w - sx});
    }
    if (s.end < s.first) s.end = s.first;
    return s;
}

Span clip_columns(std::int32_t dx, std::int32_t w, const Rect& area, std::int32_t sx, std::int32_t src_w,
                  bool mirrored) {
    return clip_columns(dx, w, area.x, area.x + area.w, sx, src_w, mirrored);
}

Span clip_rows(std::int32_t dy, std::int32_t h, const Rect& area, std::int32_t sy, std::int32_t src_h) {
    return clip_columns(dy, h, area.y, area.y + area.h, sy, src_h, false);
}

template <RasterOp Op>
void blit_rows(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, const Surface& src, std::int32_t sx,
               std::int32_t sy, Span cols, Span rows, bool mirrored) {
    const std::int32_t n = cols.end - cols.first;
    for (std::int32_t i = rows.first; i < rows.end; ++i) {
        const Pixel* __restrict s = src.row(sy + i) + sx + cols.first;
        if (!mirrored) {
            Pixel* __restrict d = dst.at(dx + cols.first, dy + i);
            if constexpr (Op == RasterOp::srccopy) {
                std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(Pixel));
            } else {
                for (std::int32_t j = 0; j < n; ++j) d[j] = apply_raster_op(Op, s[j], d[j]);
            }
        } else {
            Pixel* __restrict d = dst.at(dx - cols.first, dy + i);
            for (std::int32_t j = 0; j < n; ++j) d[-j] = apply_raster_op(Op, s[j], d[-j]);
        }
    }
}

template <RasterOp Op>
void blit_one_to_one(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                     const Surface& src, std::int32_t sx, std::int32_t sy, bool mirrored) {
    const Span cols = clip_columns(dx, w, dst.area, sx, src.width(), mirrored);
    const Span rows = clip_rows(dy, h, dst.area, sy, src.height());
    if (cols.first >= cols.end || rows.first >= rows.end) return;
    blit_rows<Op>(dst, dx, dy, src, sx, sy, cols, rows, mirrored);
}

void blit_any(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
              const Surface& src, std::int32_t sx, std::int32_t sy, RasterOp op, bool mirrored) {
    switch (op) {
        case RasterOp::srccopy: return blit_one_to_one<RasterOp::srccopy>(dst, dx, dy, w, h, src, sx, sy, mirrored);
        case RasterOp::srcerase: return blit_one_to_one<RasterOp::srcerase>(dst, dx, dy, w, h, src, sx, sy, mirrored);
        case RasterOp::srcinvert:
            return blit_one_to_one<RasterOp::srcinvert>(dst, dx, dy, w, h, src, sx, sy, mirrored);
    }
}

// A row of a screen-wide surface lies a page or more away from the next,
// where no hardware prefetcher follows, and between two ticks the caches
// and the page translations go cold: a kernel working row after row waits
// for memory once a row. Asking now for the same columns kRowsAhead rows
// further down (where the next band of the same rectangle will be) lets
// those waits overlap.
constexpr std::int32_t kRowsAhead = 16;
constexpr std::int32_t kPixelsPerLine = 64 / static_cast<std::int32_t>(sizeof(Pixel));

// One line, for writing or for reading. The compilers drop a loop of
// nothing but prefetch builtins as empty, so on x86 it is the instruction
// itself (PREFETCHW is a no-op on processors without it).
template <bool Write>
inline void prefetch_line(const Pixel* p) {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    if constexpr (Write)
        asm volatile("prefetchw %0" : : "m"(*p));
    else
        asm volatile("prefetcht0 %0" : : "m"(*p));
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, Write ? 1 : 0);
#else
    (void)p;
#endif
}

// The first kRowsAhead rows of a rectangle, from its top row y: asked for
// all at once before the first is touched, so that their waits (and the
// walks of their page tables) overlap too; prefetch_row_ahead then keeps
// that distance.
template <bool Write>
inline void prefetch_rows_from(const Surface& s, std::int32_t y, std::int32_t x, std::int32_t w) {
    if (w <= 0) return;
    for (std::int32_t r = std::max(y, 0); r < std::min(y + kRowsAhead, s.height()); ++r) {
        const Pixel* p = s.row(r) + x;
        for (std::int32_t i = 0; i < w; i += kPixelsPerLine) prefetch_line<Write>(p + i);
        prefetch_line<Write>(p + w - 1);
    }
}
template <bool Write>
inline void prefetch_rows_from(const PixelWindow& s, std::int32_t y, std::int32_t x, std::int32_t w) {
    if (w <= 0) return;
    for (std::int32_t r = std::max(y, s.area.y); r < std::min(y + kRowsAhead, s.area.y + s.area.h); ++r) {
        const Pixel* p = s.at(x, r);
        for (std::int32_t i = 0; i < w; i += kPixelsPerLine) prefetch_line<Write>(p + i);
        prefetch_line<Write>(p + w - 1);
    }
}

template <bool Write>
inline void prefetch_row_ahead(const PixelWindow& s, std::int32_t y, std::int32_t x, std::int32_t w) {
    const std::int32_t ahead = y + kRowsAhead;
    if (ahead >= s.area.y + s.area.h || w <= 0) return;
    const Pixel* p = s.at(x, ahead);
    for (std::int32_t i = 0; i < w; i += kPixelsPerLine) prefetch_line<Write>(p + i);
    prefetch_line<Write>(p + w - 1);
}
template <bool Write>
inline void prefetch_row_ahead(const Surface& s, std::int32_t y, std::int32_t x, std::int32_t w) {
    const std::int32_t ahead = y + kRowsAhead;
    if (ahead >= s.height() || w <= 0) return;
    const Pixel* p = s.row(ahead) + x;
    for (std::int32_t i = 0; i < w; i += kPixelsPerLine) prefetch_line<Write>(p + i);
    prefetch_line<Write>(p + w - 1);
}

// d[j] = v[n - 1 - j] for j < n. Four pixels a step, the last step
// overlapping the one before, as a short memcpy does.
inline void copy_reversed(Pixel* __restrict d, const Pixel* __restrict v, std::int32_t n) {
#if defined(__SSE2__)
    if (n >= 4) {
        std::int32_t j = 0;
        for (; j + 4 <= n; j += 4) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + n - 4 - j));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_shuffle_epi32(x, 0x1B));
        }
        if (j < n) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 4), _mm_shuffle_epi32(x, 0x1B));
        }
        return;
    }
#endif
    for (std::int32_t j = 0; j < n; ++j) d[j] = v[n - 1 - j];
}

}  // namespace

Rect intersect(const Rect& a, const Rect& b) {
    if (a.empty() || b.empty()) return {};
    const std::int32_t x0 = std::max(a.x, b.x);
    const std::int32_t y0 = std::max(a.y, b.y);
    const std::int32_t x1 = std::min(a.x + a.w, b.x + b.w);
    const std::int32_t y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect destination_rect(std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh) {
    Rect r{dx, dy, std::abs(dw), std::abs(dh)};
    if (dw < 0) r.x = dx + dw + 1;
    if (dh < 0) r.y = dy + dh + 1;
    return r;
}

void blit(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, const Surface& src,
          std::int32_t sx, std::int32_t sy, RasterOp op) {
    if (w <= 0 || h <= 0) return;
    blit_any(window_of(dst), dx, dy, w, h, src, sx, sy, op, false);
}

void stretch_blit(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh,
                  const Surface& src, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                  RasterOp op) {
    stretch_blit(window_of(dst), dx, dy, dw, dh, src, sx, sy, sw, sh, op);
}

void stretch_blit(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh,
                  const Surface& src, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                  RasterOp op) {
    if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0 || dst.area.empty()) return;
    const std::int32_t aw = std::abs(dw);
    const std::int32_t ah = std::abs(dh);
    if (aw == sw && ah == sh && dh > 0) {
        blit_any(dst, dx, dy, sw, sh, src, sx, sy, op, dw < 0);
        return;
    }
    // The general case, nearest pixel: destination step j takes source column
    // sx + j * sw / |dw|, and the same for rows.
    const Rect& a = dst.area;
    for (std::int32_t i = 0; i < ah; ++i) {
        const std::int32_t ty = dh > 0 ? dy + i : dy - i;
        const std::int32_t fy = sy + static_cast<std::int32_t>(static_cast<std::int64_t>(i) * sh / ah);
        if (ty < a.y || ty >= a.y + a.h || fy < 0 || fy >= src.height()) continue;
        const Pixel* s = src.row(fy);
        for (std::int32_t j = 0; j < aw; ++j) {
            const std::int32_t tx = dw > 0 ? dx + j : dx - j;
            const std::int32_t fx = sx + static_cast<std::int32_t>(static_cast<std::int64_t>(j) * sw / aw);
            if (tx < a.x || tx >= a.x + a.w || fx < 0 || fx >= src.width()) continue;
            Pixel* d = dst.at(tx, ty);
            *d = apply_raster_op(op, s[fx], *d);
        }
    }
}

void blit_sprite(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                 const Surface& mask, const Surface& colour, std::int32_t sx, std::int32_t sy, bool mirrored) {
    // Both sheets are read at the same place, so clip to the smaller of them.
    const std::int32_t src_w = std::min(mask.width(), colour.width());
    const std::int32_t src_h = std::min(mask.height(), colour.height());
    const Span cols = clip_columns(dx, w, bounds(dst), sx, src_w, mirrored);
    const Span rows = clip_rows(dy, h, bounds(dst), sy, src_h);
    const std::int32_t n = cols.end - cols.first;
    if (n <= 0 || rows.first >= rows.end) return;
    for (std::int32_t i = rows.first; i < rows.end; ++i) {
        const Pixel* __restrict m = mask.row(sy + i) + sx + cols.first;
        const Pixel* __restrict k = colour.row(sy + i) + sx + cols.first;
        if (mirrored) {
            Pixel* __restrict d = dst.row(dy + i) + dx - cols.first;
            for (std::int32_t j = 0; j < n; ++j) d[-j] = k[j] ^ (m[j] & ~d[-j]);
        } else {
            Pixel* __restrict d = dst.row(dy + i) + dx + cols.first;
            for (std::int32_t j = 0; j < n; ++j) d[j] = k[j] ^ (m[j] & ~d[j]);
        }
    }
}

void blit_shadow(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                 const Surface& mask, std::int32_t sx, std::int32_t sy, bool mirrored) {
    const Span cols = clip_columns(dx, w, bounds(dst), sx, mask.width(), mirrored);
    const Span rows = clip_rows(dy, h, bounds(dst), sy, mask.height());
    const std::int32_t n = cols.end - cols.first;
    if (n <= 0 || rows.first >= rows.end) return;
    for (std::int32_t i = rows.first; i < rows.end; ++i) {
        const Pixel* __restrict m = mask.row(sy + i) + sx + cols.first;
        if (mirrored) {
            Pixel* __restrict d = dst.row(dy + i) + dx - cols.first;
            for (std::int32_t j = 0; j < n; ++j) d[-j] &= m[j];
        } else {
            Pixel* __restrict d = dst.row(dy + i) + dx + cols.first;
            for (std::int32_t j = 0; j < n; ++j) d[j] &= m[j];
        }
    }
}

void blit_sprite_and_shadow(Surface& work, Surface& bkg, std::int32_t dx, std::int32_t dy, std::int32_t w,
                            std::int32_t h, const Surface& mask, const Surface& colour, std::int32_t sx,
                            std::int32_t sy, bool mirrored) {
    blit_sprite(work, dx, dy, w, h, mask, colour, sx, sy, mirrored);
    blit_shadow(bkg, dx, dy, w, h, mask, sx, sy, mirrored);
}

namespace {

// One pair enlarged k times: the sprite pair (k XOR (m AND NOT d)) with a
// colour sheet, the shadow pair (m AND d) without one. Clipping works in
// k-ths of a source pixel, where the source is k times as wide.
template <bool Sprite>
void blit_pair_scaled(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                      const Surface& mask, const Surface* colour, std::int32_t sx_k, std::int32_t sy_k, bool mirrored,
                      std::int32_t k) {
    const std::int32_t src_w = Sprite ? std::min(mask.width(), colour->width()) : mask.width();
    const std::int32_t src_h = Sprite ? std::min(mask.height(), colour->height()) : mask.height();
    const Span cols = clip_columns(dx, w, bounds(dst), sx_k, src_w * k, mirrored);
    const Span rows = clip_rows(dy, h, bounds(dst), sy_k, src_h * k);
    if (cols.first >= cols.end || rows.first >= rows.end) return;
    const std::int32_t step = mirrored ? -1 : 1;
    for (std::int32_t i = rows.first; i < rows.end; ++i) {
        const std::int32_t sy = (sy_k + i) / k;
        const Pixel* m = mask.row(sy);
        const Pixel* c = Sprite ? colour->row(sy) : nullptr;
        Pixel* d = dst.row(dy + i) + dx + step * cols.first;
        // Source column by source column, each k destination columns wide
        // (the first and last may be cut by the clip).
        std::int32_t j = cols.first;
        std::int32_t s = (sx_k + j) / k;
        std::int32_t left_in_block = k - (sx_k + j) % k;
        while (j < cols.end) {
            const std::int32_t n = std::min(left_in_block, cols.end - j);
            const Pixel mp = m[s];
            if constexpr (Sprite) {
                const Pixel kp = c[s];
                for (std::int32_t t = 0; t < n; ++t, d += step) *d = kp ^ (mp & ~*d);
            } else {
                for (std::int32_t t = 0; t < n; ++t, d += step) *d &= mp;
            }
            j += n;
            ++s;
            left_in_block = k;
        }
    }
}

}  // namespace

void blit_sprite_scaled(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                        const Surface& mask, const Surface& colour, std::int32_t sx_k, std::int32_t sy_k,
                        bool mirrored, std::int32_t k) {
    if (k <= 1) return blit_sprite(dst, dx, dy, w, h, mask, colour, sx_k, sy_k, mirrored);
    blit_pair_scaled<true>(dst, dx, dy, w, h, mask, &colour, sx_k, sy_k, mirrored, k);
}

void blit_shadow_scaled(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                        const Surface& mask, std::int32_t sx_k, std::int32_t sy_k, bool mirrored, std::int32_t k) {
    if (k <= 1) return blit_shadow(dst, dx, dy, w, h, mask, sx_k, sy_k, mirrored);
    blit_pair_scaled<false>(dst, dx, dy, w, h, mask, nullptr, sx_k, sy_k, mirrored, k);
}

void copy_rect(Surface& dst, const Surface& src, const Rect& r) {
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
        prefetch_row_ahead<true>(dst, y, r.x, r.w);
        prefetch_row_ahead<false>(src, y, r.x, r.w);
        std::memcpy(dst.row(y) + r.x, src.row(y) + r.x, static_cast<std::size_t>(r.w) * sizeof(Pixel));
    }
}

void fill_rect(Surface& dst, const Rect& r, Pixel p) {
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
        prefetch_row_ahead<true>(dst, y, r.x, r.w);
        if (p == kBlack)
            std::memset(dst.row(y) + r.x, 0, static_cast<std::size_t>(r.w) * sizeof(Pixel));  // the library's widest stores
        else
            std::fill_n(dst.row(y) + r.x, r.w, p);
    }
}

bool all_black(const Surface& s, const Rect& r) {
    for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
        const Pixel* p = s.row(y) + r.x;
        Pixel any = 0;
        for (std::int32_t x = 0; x < r.w; ++x) any |= p[x];
        if (any != kBlack) return false;
    }
    return true;
}

void copy_into(const PixelWindow& dst, const Surface& src) {
    const Rect& a = dst.area;
    if (a.empty()) return;
    const Rect inside = intersect(a, bounds(src));
    const std::size_t row_bytes = static_cast<std::size_t>(a.w) * sizeof(Pixel);
    if (inside.empty() && dst.stride == a.w) {
        // Rows one after the other: black in one fill, which the processor
        // writes a whole cache line at a time without reading it first.
        std::memset(dst.pixels, 0, row_bytes * static_cast<std::size_t>(a.h));
        return;
    }
    for (std::int32_t y = a.y; y < a.y + a.h; ++y) {
        Pixel* d = dst.at(a.x, y);
        if (inside.empty() || y < inside.y || y >= inside.y + inside.h) {
            std::memset(d, 0, row_bytes);
            continue;
        }
        // The source's rows lie a screen apart; the next ones are asked for
        // while this one is copied.
        if (y == inside.y) prefetch_rows_from<false>(src, y, inside.x, inside.w);
        prefetch_row_ahead<false>(src, y, inside.x, inside.w);
        if (inside.x > a.x) std::memset(d, 0, static_cast<std::size_t>(inside.x - a.x) * sizeof(Pixel));
        std::memcpy(d + (inside.x - a.x), src.row(y) + inside.x, static_cast<std::size_t>(inside.w) * sizeof(Pixel));
        const std::int32_t right = (a.x + a.w) - (inside.x + inside.w);
        if (right > 0) std::memset(d + (inside.x + inside.w - a.x), 0, static_cast<std::size_t>(right) * sizeof(Pixel));
    }
}

void SpriteRuns::build(const Surface& mask, const Surface& colour, std::int32_t cell_w, std::int32_t scale) {
    const std::int32_t k = std::max(1, scale);
    // Both sheets are read at the same place, so only their common part counts.
    const std::int32_t sheet_w = std::min(mask.width(), colour.width());
    const std::int32_t sheet_h = std::min(mask.height(), colour.height());
    scale_ = k;
    width_ = sheet_w * k;
    height_ = sheet_h * k;
    cell_w_ = std::max(1, cell_w) * k;
    cells_ = (width_ + cell_w_ - 1) / cell_w_;
    runs_.clear();
    first_.clear();
    values_.clear();
    // How the sprite pair k XOR (m AND NOT d) acts on one pixel.
    enum class Kind { keep, value, mixed };
    auto kind_of = [](Pixel m, Pixel c) {
        if ((m & kColourBits) == 0) return Kind::value;                    // c, whatever d was
        if ((m & kColourBits) == kColourBits && c == m) return Kind::keep;  // d as it was
        return Kind::mixed;
    };
    const std::int32_t cell_src = std::max(1, cell_w);
    rows_ = sheet_h;
    // Cell by cell, each cell's rows top to bottom: a stamp of one frame
    // reads its runs and their values as one stream.
    for (std::int32_t cell = 0; cell < cells_; ++cell) {
        for (std::int32_t y = 0; y < sheet_h; ++y) {
            const Pixel* m = mask.row(y);
            const Pixel* c = colour.row(y);
            first_.push_back(static_cast<std::uint32_t>(runs_.size()));
            const std::int32_t cell_end = std::min(sheet_w, (cell + 1) * cell_src);
            std::int32_t x = cell * cell_src;
            while (x < cell_end) {
                const Kind kind = kind_of(m[x], c[x]);
                std::int32_t end = x + 1;
                while (end < cell_end && kind_of(m[end], c[end]) == kind) ++end;
                if (kind != Kind::keep) {
                    Run r;
                    r.begin = x * k;
                    r.end = end * k;
                    r.at = static_cast<std::uint32_t>(values_.size());
                    r.mixed = kind == Kind::mixed;
                    for (std::int32_t col = x; col < end; ++col)
                        for (std::int32_t t = 0; t < k; ++t) {
                            // With d's top byte 0, m AND NOT d keeps only m's top byte where m's colour bits are 0.
                            if (r.mixed) {
                                values_.push_back(m[col]);
                                values_.push_back(c[col]);
                            } else {
                                values_.push_back(c[col] ^ (m[col] & ~kColourBits));
                            }
                        }
                    runs_.push_back(r);
                }
                x = end;
            }
        }
    }
    first_.push_back(static_cast<std::uint32_t>(runs_.size()));
}

template <bool Sprite, bool Shadow>
void SpriteRuns::put(const PixelWindow* work, const PixelWindow* bkg, std::int32_t dx, std::int32_t dy,
                     std::int32_t w, std::int32_t h, std::int32_t sx, std::int32_t sy, bool mirrored) const {
    // At scale 1 each sheet row is one destination row, known when compiled:
    // no division, and the loops over a row's copies fall away.
    if (scale_ == 1)
        put_rows<Sprite, Shadow, true>(work, bkg, dx, dy, w, h, sx, sy, mirrored);
    else if (scale_ > 1)
        put_rows<Sprite, Shadow, false>(work, bkg, dx, dy, w, h, sx, sy, mirrored);
}

template <bool Sprite, bool Shadow, bool One>
void SpriteRuns::put_rows(const PixelWindow* work, const PixelWindow* bkg, std::int32_t dx, std::int32_t dy,
                          std::int32_t w, std::int32_t h, std::int32_t sx, std::int32_t sy, bool mirrored) const {
    // With both, the two windows have the same area.
    const PixelWindow& target = Sprite ? *work : *bkg;
    const Span cols = clip_columns(dx, w, target.area, sx, width_, mirrored);
    const Span rows = clip_rows(dy, h, target.area, sy, height_);
    if (cols.first >= cols.end || rows.first >= rows.end) return;
    // The sheet columns read, [c0, c1), and the destination columns of this
    // stamp, as a rectangle's row.
    const std::int32_t c0 = sx + cols.first;
    const std::int32_t c1 = sx + cols.end;
    const std::int32_t left = mirrored ? dx - (cols.end - 1) : dx + cols.first;
    const std::int32_t wide = cols.end - cols.first;
    const std::size_t first_cell = static_cast<std::size_t>(c0 / cell_w_);
    const std::size_t last_cell = static_cast<std::size_t>((c1 - 1) / cell_w_);
    const std::size_t rows_per_cell = static_cast<std::size_t>(rows_);
    const std::ptrdiff_t d_stride = Sprite ? work->stride : 0;
    const std::ptrdiff_t b_stride = Shadow ? bkg->stride : 0;
    // At scale k a sheet row lands on k rows of the destination: its runs
    // are walked once and put down on each of them, row by row, so that a
    // mixed pixel still works on what each row held.
    for (std::int32_t i = rows.first; i < rows.end;) {
        const std::size_t row = static_cast<std::size_t>(One ? sy + i : (sy + i) / scale_);
        const std::int32_t reps =
            One ? 1 : std::min(rows.end, (static_cast<std::int32_t>(row) + 1) * scale_ - sy) - i;
        // Pointers to the stamp's leftmost column on the first of them: sheet
        // column c lands on dx + (c - sx), or mirrored on dx - (c - sx).
        Pixel* const d_row = Sprite ? work->at(left, dy + i) : nullptr;
        Pixel* const b_row = Shadow ? bkg->at(left, dy + i) : nullptr;
        if (i == rows.first) {
            if constexpr (Sprite) prefetch_rows_from<true>(*work, dy + i, left, wide);
            if constexpr (Shadow) prefetch_rows_from<true>(*bkg, dy + i, left, wide);
        }
        for (std::int32_t rr = 0; rr < reps; ++rr) {
            if constexpr (Sprite) prefetch_row_ahead<true>(*work, dy + i + rr, left, wide);
            if constexpr (Shadow) prefetch_row_ahead<true>(*bkg, dy + i + rr, left, wide);
        }
        // The row's runs in each cell the stamp reads, left to right.
        for (std::size_t cell = first_cell; cell <= last_cell; ++cell) {
            const std::size_t at = cell * rows_per_cell + row;
            for (std::uint32_t n = first_[at], end = first_[at + 1]; n < end; ++n) {
                const Run& r = runs_[n];
                if (r.begin >= c1) break;
                const std::int32_t a = std::max(r.begin, c0);
                const std::int32_t e = std::min(r.end, c1);
                if (a >= e) continue;
                const std::int32_t len = e - a;
                // Where the run's first destination column lies from `left`:
                // mirrored, the run's last column comes first.
                const std::int32_t to = (mirrored ? dx - (e - 1 - sx) : dx + (a - sx)) - left;
                // The values of sheet columns a .. e - 1. Mirrored they are
                // put down from the last to the first, read backwards from
                // one stream, so the two directions share the cold memory
                // they read.
                const Pixel* __restrict v = values_.data() + r.at;
                if (!r.mixed) {
                    v += a - r.begin;
                    const std::size_t bytes = static_cast<std::size_t>(len) * sizeof(Pixel);
                    for (std::int32_t rr = 0; rr < reps; ++rr) {
                        if (!mirrored) {
                            if constexpr (Sprite) std::memcpy(d_row + rr * d_stride + to, v, bytes);
                        } else if constexpr (Sprite) {
                            copy_reversed(d_row + rr * d_stride + to, v, len);
                        }
                        if constexpr (Shadow) std::memset(b_row + rr * b_stride + to, 0, bytes);
                    }
                } else {
                    v += 2 * (a - r.begin);
                    for (std::int32_t rr = 0; rr < reps; ++rr) {
                        Pixel* const d = Sprite ? d_row + rr * d_stride + to : nullptr;
                        Pixel* const b = Shadow ? b_row + rr * b_stride + to : nullptr;
                        for (std::int32_t j = 0; j < len; ++j) {
                            const std::int32_t q = mirrored ? len - 1 - j : j;  // the value pair of this column
                            if constexpr (Sprite) d[j] = v[2 * q + 1] ^ (v[2 * q] & ~d[j]);
                            if constexpr (Shadow) b[j] &= v[2 * q];
                        }
                    }
                }
            }
        }
        i += reps;
    }
}

void SpriteRuns::stamp(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                       std::int32_t sx, std::int32_t sy, bool mirrored) const {
    const PixelWindow win = window_of(dst);
    put<true, false>(&win, nullptr, dx, dy, w, h, sx, sy, mirrored);
}

void SpriteRuns::stamp(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                       std::int32_t sx, std::int32_t sy, bool mirrored) const {
    put<true, false>(&dst, nullptr, dx, dy, w, h, sx, sy, mirrored);
}

void SpriteRuns::shadow(const PixelWindow& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                        std::int32_t sx, std::int32_t sy, bool mirrored) const {
    put<false, true>(nullptr, &dst, dx, dy, w, h, sx, sy, mirrored);
}

void SpriteRuns::stamp_with_shadow(Surface& work, Surface& bkg, std::int32_t dx, std::int32_t dy, std::int32_t w,
                                   std::int32_t h, std::int32_t sx, std::int32_t sy, bool mirrored) const {
    const PixelWindow a = window_of(work), b = window_of(bkg);
    if (a.area != b.area) {
        // Each clipped to its own surface.
        put<true, false>(&a, nullptr, dx, dy, w, h, sx, sy, mirrored);
        put<false, true>(nullptr, &b, dx, dy, w, h, sx, sy, mirrored);
        return;
    }
    put<true, true>(&a, &b, dx, dy, w, h, sx, sy, mirrored);
}

}  // namespace pomu
