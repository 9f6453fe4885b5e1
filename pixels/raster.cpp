// The block transfers on software surfaces: plain, stretching and mirrored,
// with the raster operations defined bitwise, and the two fused stamp pairs
// the compositor uses on its hot path. Portable: no platform drawing call.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pixels/surface.h"

namespace pomu {
namespace {

// The columns j (0 <= j < w) of a transfer whose pixels land inside both
// surfaces. Forward: destination column dx + j. Mirrored: dx - j. Source
// column sx + j either way.
struct Span {
    std::int32_t first = 0;
    std::int32_t end = 0;  // one past the last
};

Span clip_columns(std::int32_t dx, std::int32_t w, std::int32_t dst_w, std::int32_t sx, std::int32_t src_w,
                  bool mirrored) {
    Span s;
    if (mirrored) {
        s.first = std::max({0, dx - dst_w + 1, -sx});
        s.end = std::min({w, dx + 1, src_w - sx});
    } else {
        s.first = std::max({0, -dx, -sx});
        s.end = std::min({w, dst_w - dx, src_w - sx});
    }
    if (s.end < s.first) s.end = s.first;
    return s;
}

Span clip_rows(std::int32_t dy, std::int32_t h, std::int32_t dst_h, std::int32_t sy, std::int32_t src_h) {
    return clip_columns(dy, h, dst_h, sy, src_h, false);
}

template <RasterOp Op>
void blit_rows(Surface& dst, std::int32_t dx, std::int32_t dy, const Surface& src, std::int32_t sx,
               std::int32_t sy, Span cols, Span rows) {
    const std::int32_t n = cols.end - cols.first;
    for (std::int32_t i = rows.first; i < rows.end; ++i) {
        Pixel* __restrict d = dst.row(dy + i) + dx + cols.first;
        const Pixel* __restrict s = src.row(sy + i) + sx + cols.first;
        if constexpr (Op == RasterOp::srccopy) {
            std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(Pixel));
        } else {
            for (std::int32_t j = 0; j < n; ++j) d[j] = apply_raster_op(Op, s[j], d[j]);
        }
    }
}

template <RasterOp Op>
void blit_rows_mirrored(Surface& dst, std::int32_t dx, std::int32_t dy, const Surface& src, std::int32_t sx,
                        std::int32_t sy, Span cols, Span rows) {
    const std::int32_t n = cols.end - cols.first;
    for (std::int32_t i = rows.first; i < rows.end; ++i) {
        Pixel* __restrict d = dst.row(dy + i) + dx - cols.first;
        const Pixel* __restrict s = src.row(sy + i) + sx + cols.first;
        for (std::int32_t j = 0; j < n; ++j) d[-j] = apply_raster_op(Op, s[j], d[-j]);
    }
}

template <RasterOp Op>
void blit_one_to_one(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                     const Surface& src, std::int32_t sx, std::int32_t sy, bool mirrored) {
    const Span cols = clip_columns(dx, w, dst.width(), sx, src.width(), mirrored);
    const Span rows = clip_rows(dy, h, dst.height(), sy, src.height());
    if (cols.first >= cols.end || rows.first >= rows.end) return;
    if (mirrored)
        blit_rows_mirrored<Op>(dst, dx, dy, src, sx, sy, cols, rows);
    else
        blit_rows<Op>(dst, dx, dy, src, sx, sy, cols, rows);
}

void blit_any(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h, const Surface& src,
              std::int32_t sx, std::int32_t sy, RasterOp op, bool mirrored) {
    switch (op) {
        case RasterOp::srccopy: return blit_one_to_one<RasterOp::srccopy>(dst, dx, dy, w, h, src, sx, sy, mirrored);
        case RasterOp::srcerase: return blit_one_to_one<RasterOp::srcerase>(dst, dx, dy, w, h, src, sx, sy, mirrored);
        case RasterOp::srcinvert:
            return blit_one_to_one<RasterOp::srcinvert>(dst, dx, dy, w, h, src, sx, sy, mirrored);
    }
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
    blit_any(dst, dx, dy, w, h, src, sx, sy, op, false);
}

void stretch_blit(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t dw, std::int32_t dh,
                  const Surface& src, std::int32_t sx, std::int32_t sy, std::int32_t sw, std::int32_t sh,
                  RasterOp op) {
    if (dw == 0 || dh == 0 || sw <= 0 || sh <= 0) return;
    const std::int32_t aw = std::abs(dw);
    const std::int32_t ah = std::abs(dh);
    if (aw == sw && ah == sh && dh > 0) {
        blit_any(dst, dx, dy, sw, sh, src, sx, sy, op, dw < 0);
        return;
    }
    // The general case, nearest pixel: destination step j takes source column
    // sx + j * sw / |dw|, and the same for rows.
    for (std::int32_t i = 0; i < ah; ++i) {
        const std::int32_t ty = dh > 0 ? dy + i : dy - i;
        const std::int32_t fy = sy + static_cast<std::int32_t>(static_cast<std::int64_t>(i) * sh / ah);
        if (ty < 0 || ty >= dst.height() || fy < 0 || fy >= src.height()) continue;
        Pixel* d = dst.row(ty);
        const Pixel* s = src.row(fy);
        for (std::int32_t j = 0; j < aw; ++j) {
            const std::int32_t tx = dw > 0 ? dx + j : dx - j;
            const std::int32_t fx = sx + static_cast<std::int32_t>(static_cast<std::int64_t>(j) * sw / aw);
            if (tx < 0 || tx >= dst.width() || fx < 0 || fx >= src.width()) continue;
            d[tx] = apply_raster_op(op, s[fx], d[tx]);
        }
    }
}

void blit_sprite(Surface& dst, std::int32_t dx, std::int32_t dy, std::int32_t w, std::int32_t h,
                 const Surface& mask, const Surface& colour, std::int32_t sx, std::int32_t sy, bool mirrored) {
    // Both sheets are read at the same place, so clip to the smaller of them.
    const std::int32_t src_w = std::min(mask.width(), colour.width());
    const std::int32_t src_h = std::min(mask.height(), colour.height());
    const Span cols = clip_columns(dx, w, dst.width(), sx, src_w, mirrored);
    const Span rows = clip_rows(dy, h, dst.height(), sy, src_h);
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
    const Span cols = clip_columns(dx, w, dst.width(), sx, mask.width(), mirrored);
    const Span rows = clip_rows(dy, h, dst.height(), sy, mask.height());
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
    if (work.width() != bkg.width() || work.height() != bkg.height() || mask.width() != colour.width() ||
        mask.height() != colour.height()) {
        blit_sprite(work, dx, dy, w, h, mask, colour, sx, sy, mirrored);
        blit_shadow(bkg, dx, dy, w, h, mask, sx, sy, mirrored);
        return;
    }
    const Span cols = clip_columns(dx, w, work.width(), sx, mask.width(), mirrored);
    const Span rows = clip_rows(dy, h, work.height(), sy, mask.height());
    const std::int32_t n = cols.end - cols.first;
    if (n <= 0 || rows.first >= rows.end) return;
    for (std::int32_t i = rows.first; i < rows.end; ++i) {
        const Pixel* __restrict m = mask.row(sy + i) + sx + cols.first;
        const Pixel* __restrict k = colour.row(sy + i) + sx + cols.first;
        if (mirrored) {
            Pixel* __restrict d = work.row(dy + i) + dx - cols.first;
            Pixel* __restrict b = bkg.row(dy + i) + dx - cols.first;
            for (std::int32_t j = 0; j < n; ++j) {
                d[-j] = k[j] ^ (m[j] & ~d[-j]);
                b[-j] &= m[j];
            }
        } else {
            Pixel* __restrict d = work.row(dy + i) + dx + cols.first;
            Pixel* __restrict b = bkg.row(dy + i) + dx + cols.first;
            for (std::int32_t j = 0; j < n; ++j) {
                d[j] = k[j] ^ (m[j] & ~d[j]);
                b[j] &= m[j];
            }
        }
    }
}

void copy_rect(Surface& dst, const Surface& src, const Rect& r) {
    for (std::int32_t y = r.y; y < r.y + r.h; ++y)
        std::memcpy(dst.row(y) + r.x, src.row(y) + r.x, static_cast<std::size_t>(r.w) * sizeof(Pixel));
}

}  // namespace pomu
