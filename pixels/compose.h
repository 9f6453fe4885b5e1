// A picture made of a background and the stamps put down over it, composed
// a rectangle at a time wherever its pixels are wanted: into a host's own
// memory, a staging area a display server reads, a file's frame. Nothing
// screen-size is walked to make a part of it. Portable: pixels only.
#pragma once

#include <cstdint>
#include <span>

#include "pixels/surface.h"

namespace pomu {

// One picture put down over the background, in the picture's pixels.
struct Stamp {
    enum class Kind : std::uint8_t {
        // The sprite pair from the prepared runs (SpriteRuns): column
        // sheet_x of the enlarged sheets lands on column x (mirrored: the
        // picture extends left of it), row sheet_y on row y, w x h of it.
        runs,
        // The sprite pair as two stretching transfers: the sheets' src_w x
        // src_h at (sheet_x, sheet_y) onto w x h at (x, y); a negative w
        // mirrors about column x, as stretch_blit has it.
        stretched,
        // The overlay picture's w x h from its (0, 0) over (x, y) with OR:
        // its white pixels (a text's letters) show white, where it is black
        // the picture shows.
        overlay,
    };
    Kind kind = Kind::runs;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::int32_t sheet_x = 0;
    std::int32_t sheet_y = 0;
    std::int32_t src_w = 0;  // stretched only
    std::int32_t src_h = 0;
    bool mirrored = false;  // runs only
    bool shadow = false;    // the shadow pair goes into the background at the same place
};

// What the stamps are made from: the sheets, their prepared runs, and the
// overlay picture.
struct StampSources {
    const SpriteRuns& runs;
    const Surface& mask;
    const Surface& colour;
    const Surface& overlay;
};

// The rectangle a stamp covers, before clipping.
Rect stamp_rect(const Stamp& q);

// The stamp's sprite pair (its picture, for an overlay) into `dst`, clipped
// to the window.
void put_sprite(const PixelWindow& dst, const Stamp& q, const StampSources& src);
// The stamp's shadow pair into `dst`, clipped to the window: black inside
// the silhouette, the rest as it was. An overlay has no shadow.
void put_shadow(const PixelWindow& dst, const Stamp& q, const StampSources& src);

// The picture's pixels of dst.area: `background` there (black where it has
// none), then each stamp's sprite pair in order, kept to `stamp_clip` (an
// overlay only to the picture).
//
// A stamp's shadow may already be in the background: the sprite pair gives
// k XOR (m AND NOT d), which on every bit where the mask m is 0 is k's bit
// whatever d held, and on every bit where m is 1 the shadow (m AND d) left
// d as it was. Whatever lies between the shadow and the sprite of the same
// stamp works bit by bit as well, so a picture composed over the shadowed
// background is the picture of the background before the shadows.
void compose_picture(const Surface& background, std::span<const Stamp> stamps, const StampSources& src,
                     const Rect& stamp_clip, const PixelWindow& dst);

}  // namespace pomu
