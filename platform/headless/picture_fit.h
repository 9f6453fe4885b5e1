// A picture of any size fitted to the recording's: given a row at a time,
// top to bottom, so that only its rows in hand and the result are ever held.
// Plain pixels; knows nothing of files.
#pragma once

#include <cstdint>
#include <vector>

#include "pixels/surface.h"

namespace pomu::headless {

// Scales a picture to cover an out_w x out_h surface with its aspect kept:
// where its shape differs, the middle part of that shape is used and the
// rest beyond two opposite sides left out. A part larger than the surface is
// shrunk by averaging the pixels that fall into each one of the surface
// (area average); a smaller one is grown by bilinear interpolation between
// the four nearest pixels; one of the same size is copied exactly.
class PictureFitter {
public:
    PictureFitter(std::int32_t src_w, std::int32_t src_h, std::int32_t out_w, std::int32_t out_h);
    // The next row of the picture, src_w pixels.
    void add_row(const Pixel* row);
    // The fitted picture, once every row is given.
    Surface finish();
    // Whether parts of the picture are left out (its shape differs).
    bool cropped() const { return cw_ != src_w_ || ch_ != src_h_; }

private:
    void flush_row();

    std::int32_t src_w_, src_h_, out_w_, out_h_;
    std::int32_t x0_ = 0, y0_ = 0, cw_ = 0, ch_ = 0;  // the part of the picture that is used
    bool shrink_ = false;    // area average; else the part is kept and grown at the end
    std::int32_t next_y_ = 0;  // the picture's row that comes next
    Surface out_;
    Surface part_;           // growing: the part used
    // Shrinking: sums for the output row under way.
    std::vector<std::int32_t> column_;      // the output column of each used column of the picture
    std::vector<std::int32_t> per_column_;  // how many of the picture's columns fall into each output column
    std::vector<std::uint64_t> sums_;       // r, g, b a column
    std::int32_t row_ = -1;                 // the output row the sums are for
    std::int32_t rows_in_ = 0;              // the picture's rows added into them
};

}  // namespace pomu::headless
