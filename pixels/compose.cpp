// The picture of a background and its stamps, composed a part at a time.
// Portable.
#include "pixels/compose.h"

#include <cstring>

namespace pomu {

Rect stamp_rect(const Stamp& q) {
    switch (q.kind) {
        // A run stamp keeps its width positive and its direction in a flag, while destination_rect
        // reads direction from the sign. Mirrored at x = 100 with w = 10, it covers columns 91 to
        // 100.
        case Stamp::Kind::runs: return destination_rect(q.x, q.y, q.mirrored ? -q.w : q.w, q.h);
        case Stamp::Kind::stretched: return destination_rect(q.x, q.y, q.w, q.h);
        case Stamp::Kind::overlay: return {q.x, q.y, q.w, q.h};
    }
    return {};
}

void put_sprite(const PixelWindow& dst, const Stamp& q, const StampSources& src) {
    if (dst.area.empty()) return;
    switch (q.kind) {
        case Stamp::Kind::runs:
            src.runs.stamp(dst, q.x, q.y, q.w, q.h, q.sheet_x, q.sheet_y, q.mirrored);
            return;
        case Stamp::Kind::stretched:
            // The order matters: srcerase leaves m AND NOT d, then srcinvert XORs the colour sheet
            // into that result.
            stretch_blit(dst, q.x, q.y, q.w, q.h, src.mask, q.sheet_x, q.sheet_y, q.src_w, q.src_h,
                         RasterOp::srcerase);
            stretch_blit(dst, q.x, q.y, q.w, q.h, src.colour, q.sheet_x, q.sheet_y, q.src_w, q.src_h,
                         RasterOp::srcinvert);
            return;
        case Stamp::Kind::overlay: {
            // Clipping to the overlay's own size as well keeps the row and column reads below
            // inside its pixels when w or h exceeds it.
            const Rect r = intersect(intersect(stamp_rect(q), dst.area),
                                     Rect{q.x, q.y, src.overlay.width(), src.overlay.height()});
            for (std::int32_t y = r.y; y < r.y + r.h; ++y) {
                Pixel* d = dst.at(r.x, y);
                const Pixel* o = src.overlay.row(y - q.y) + (r.x - q.x);
                for (std::int32_t j = 0; j < r.w; ++j) d[j] |= o[j];
            }
            return;
        }
    }
}

void put_shadow(const PixelWindow& dst, const Stamp& q, const StampSources& src) {
    if (dst.area.empty()) return;
    switch (q.kind) {
        case Stamp::Kind::runs:
            src.runs.shadow(dst, q.x, q.y, q.w, q.h, q.sheet_x, q.sheet_y, q.mirrored);
            return;
        case Stamp::Kind::stretched:
            // The mask serves both transfers: m XOR (m AND NOT d) equals m AND d, so a 0 mask bit
            // clears the destination and a 1 bit keeps it.
            stretch_blit(dst, q.x, q.y, q.w, q.h, src.mask, q.sheet_x, q.sheet_y, q.src_w, q.src_h,
                         RasterOp::srcerase);
            stretch_blit(dst, q.x, q.y, q.w, q.h, src.mask, q.sheet_x, q.sheet_y, q.src_w, q.src_h,
                         RasterOp::srcinvert);
            return;
        case Stamp::Kind::overlay: return;
    }
}

void compose_picture(const Surface& background, std::span<const Stamp> stamps, const StampSources& src,
                     const Rect& stamp_clip, const PixelWindow& dst) {
    if (dst.area.empty()) return;
    // This must come first: it writes every pixel of the window, and the stamps then combine with
    // what they find there, each over the ones before it.
    copy_into(dst, background);
    // The bears stay inside stamp_clip; an overlay lies over the whole
    // picture.
    const PixelWindow inside = dst.clipped(stamp_clip);
    for (const Stamp& q : stamps) {
        const PixelWindow& into = q.kind == Stamp::Kind::overlay ? dst : inside;
        // Stamps that miss this part are skipped before any sheet is read; for the others the
        // window shrinks to the covered rectangle.
        const Rect r = intersect(stamp_rect(q), into.area);
        if (r.empty()) continue;
        put_sprite(into.clipped(r), q, src);
    }
}

}  // namespace pomu
