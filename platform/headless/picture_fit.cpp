// Fitting a picture to the recording's size, a row at a time.
#include "platform/headless/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace pomu::headless {

// Crops the middle of a picture to the surface's shape and scales it, taking the rows in order.
// The constructor fixes the crop and chooses between two ways: shrinking adds each row into
// running sums that become an output row when the next one starts, while growing stores the
// cropped rows and interpolates them in finish(). Both ways end in out_, which finish() moves
// away, so a fitter serves one picture and finish() is called once, last.
PictureFitter::PictureFitter(std::int32_t src_w, std::int32_t src_h, std::int32_t out_w, std::int32_t out_h)
    : src_w_(src_w), src_h_(src_h), out_w_(out_w), out_h_(out_h) {
    // The largest part of the picture of the surface's shape, in its middle
    // (rounded to whole pixels).
    const std::int64_t sw = src_w, sh = src_h, ow = out_w, oh = out_h;
    // The shapes are compared by cross-multiplying, so no fraction is lost. For 1920 x 1080 onto
    // 1024 x 768, 1474560 > 1105920: the picture is wider, keeps its full height and uses 1440
    // columns from column 240 on.
    if (sw * oh > sh * ow) {
        ch_ = src_h;
        cw_ = static_cast<std::int32_t>(std::clamp<std::int64_t>((2 * sh * ow + oh) / (2 * oh), 1, sw));
    } else {
        cw_ = src_w;
        ch_ = static_cast<std::int32_t>(std::clamp<std::int64_t>((2 * sw * oh + ow) / (2 * ow), 1, sh));
    }
    x0_ = (src_w - cw_) / 2;
    y0_ = (src_h - ch_) / 2;
    out_.resize(out_w, out_h);
    // Both sides must be large enough, so that each output column and row gets at least one pixel
    // and the averages never divide by zero. An equal size goes this way too: an average of one
    // pixel is an exact copy.
    shrink_ = cw_ >= out_w && ch_ >= out_h;
    if (shrink_) {
        column_.resize(static_cast<std::size_t>(cw_));
        per_column_.assign(static_cast<std::size_t>(out_w), 0);
        for (std::int32_t x = 0; x < cw_; ++x) {
            const auto c = static_cast<std::int32_t>(static_cast<std::int64_t>(x) * ow / cw_);
            column_[static_cast<std::size_t>(x)] = c;
            ++per_column_[static_cast<std::size_t>(c)];
        }
        sums_.assign(static_cast<std::size_t>(out_w) * 3, 0);
    } else {
        part_.resize(cw_, ch_);
    }
}

void PictureFitter::flush_row() {
    if (row_ < 0 || rows_in_ == 0) return;
    Pixel* dst = out_.row(row_);
    for (std::int32_t x = 0; x < out_w_; ++x) {
        const std::uint64_t n = static_cast<std::uint64_t>(per_column_[static_cast<std::size_t>(x)]) *
                                static_cast<std::uint64_t>(rows_in_);
        const std::uint64_t* s = &sums_[static_cast<std::size_t>(x) * 3];
        // Half the divisor is added to round to nearest: a sum of 5 over 2 pixels gives 3.
        dst[x] = rgb(static_cast<int>((s[0] + n / 2) / n), static_cast<int>((s[1] + n / 2) / n),
                     static_cast<int>((s[2] + n / 2) / n));
    }
    std::fill(sums_.begin(), sums_.end(), 0);
    rows_in_ = 0;
}

void PictureFitter::add_row(const Pixel* row) {
    // Rows outside the crop are counted too, or the crop would slide down.
    const std::int32_t y = next_y_++ - y0_;
    if (y < 0 || y >= ch_) return;
    const Pixel* used = row + x0_;
    if (!shrink_) {
        std::copy(used, used + cw_, part_.row(y));
        return;
    }
    const auto r = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * out_h_ / ch_);
    // r never falls as y rises, so a change means the output row before is complete. The last one
    // has no successor; finish() flushes it.
    if (r != row_) {
        flush_row();
        row_ = r;
    }
    for (std::int32_t x = 0; x < cw_; ++x) {
        std::uint64_t* s = &sums_[static_cast<std::size_t>(column_[static_cast<std::size_t>(x)]) * 3];
        const Pixel p = used[x];
        s[0] += (p >> 16) & 0xFF;
        s[1] += (p >> 8) & 0xFF;
        s[2] += p & 0xFF;
    }
    ++rows_in_;
}

Surface PictureFitter::finish() {
    if (shrink_) {
        flush_row();
        return std::move(out_);
    }
    // Each pixel of the surface samples the part at its centre, between the
    // four nearest pixels, in 1/256ths.
    struct Tap {
        std::int32_t a, b;  // the nearer pixels
        std::int32_t w;     // the weight of b
    };
    auto taps = [](std::int32_t n_out, std::int32_t n_in) {
        std::vector<Tap> t(static_cast<std::size_t>(n_out));
        for (std::int32_t i = 0; i < n_out; ++i) {
            // Growing 2 pixels to 4 gives -0.25, 0.25, 0.75 and 1.25: the clamp holds the ends at
            // 0 and 1, and the inner two weigh b by 64 and 192.
            const double at = std::clamp((i + 0.5) * n_in / n_out - 0.5, 0.0, static_cast<double>(n_in - 1));
            const auto a = static_cast<std::int32_t>(at);
            t[static_cast<std::size_t>(i)] = {a, std::min(a + 1, n_in - 1),
                                              static_cast<std::int32_t>(std::lround((at - a) * 256))};
        }
        return t;
    };
    const std::vector<Tap> xs = taps(out_w_, cw_), ys = taps(out_h_, ch_);
    for (std::int32_t y = 0; y < out_h_; ++y) {
        const Tap& ty = ys[static_cast<std::size_t>(y)];
        const Pixel* top = part_.row(ty.a);
        const Pixel* bottom = part_.row(ty.b);
        Pixel* dst = out_.row(y);
        for (std::int32_t x = 0; x < out_w_; ++x) {
            const Tap& tx = xs[static_cast<std::size_t>(x)];
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                auto v = [&](const Pixel* r, std::int32_t i) { return static_cast<int>((r[i] >> shift) & 0xFF); };
                const int upper = v(top, tx.a) * (256 - tx.w) + v(top, tx.b) * tx.w;
                const int lower = v(bottom, tx.a) * (256 - tx.w) + v(bottom, tx.b) * tx.w;
                // The two weightings multiply to 65536, so 32768 rounds and the shift divides. The
                // largest sum, 255 * 65536 + 32768, fits an int.
                channel[c] = (upper * (256 - ty.w) + lower * ty.w + 32768) >> 16;
            }
            dst[x] = rgb(channel[0], channel[1], channel[2]);
        }
    }
    part_ = Surface();
    return std::move(out_);
}

}  // namespace pomu::headless
