// The change tracker of an incremental picture and the rectangle cover it
// relies on. Portable: rectangles only.
#include "pixels/change_tracker.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pomu {
namespace {

// Room reserved once, so that no tick allocates.
constexpr std::size_t kCoveredRoom = 64;   // drawings between two restores
constexpr std::size_t kChangedRoom = 512;  // rectangles restored or handed to the presenter

}  // namespace

void ChangeTracker::reserve() {
    if (covered_last_.capacity() < kCoveredRoom) covered_last_.reserve(kCoveredRoom);
    if (covered_now_.capacity() < kCoveredRoom) covered_now_.reserve(kCoveredRoom);
    if (restore_.capacity() < kChangedRoom) restore_.reserve(kChangedRoom);
    if (changed_.capacity() < kChangedRoom) changed_.reserve(kChangedRoom);
}

ChangeTracker::Tick ChangeTracker::begin_tick(const Rect& copy, const Rect& picture) {
    reserve();
    whole_tick_ = whole_pending_ || copy != copied_last_ || picture != presented_last_;
    whole_pending_ = false;
    copied_last_ = copy;
    presented_last_ = picture;
    // What was drawn before this tick is what it must restore; outside it
    // the picture already equals the background (shadows land only where a
    // bear was drawn).
    covered_last_.swap(covered_now_);
    covered_now_.clear();
    restore_.clear();
    if (!whole_tick_) cover_disjoint(covered_last_, {}, copy, restore_);
    return {whole_tick_, restore_};
}

void ChangeTracker::note(const Rect& drawn) {
    const Rect c = intersect(drawn, presented_last_);
    if (c.empty()) return;
    if (covered_now_.size() < kCoveredRoom) {
        if (covered_now_.capacity() < kCoveredRoom) covered_now_.reserve(kCoveredRoom);
        covered_now_.push_back(c);
    } else {
        whole_pending_ = true;  // no room left: the next tick redoes the whole picture
    }
}

std::span<const Rect> ChangeTracker::end_tick() {
    // Where something was last tick and where something is now; all of it
    // when this tick was whole, or when a drawing found no room.
    if (whole_tick_ || whole_pending_) {
        changed_.clear();
        if (!presented_last_.empty()) changed_.push_back(presented_last_);
    } else {
        cover_disjoint(covered_last_, covered_now_, presented_last_, changed_);
    }
    whole_tick_ = false;
    return changed_;
}

void cover_disjoint(std::span<const Rect> a, std::span<const Rect> b, const Rect& clip, std::vector<Rect>& out) {
    out.clear();
    constexpr std::size_t kMaxIn = 128;
    std::array<Rect, kMaxIn> in;
    std::size_t n = 0;
    bool too_many = false;
    std::int32_t bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;  // bounding box of everything
    auto add = [&](const Rect& r) {
        const Rect c = intersect(r, clip);
        if (c.empty()) return;
        if (n == 0 && !too_many) {
            bx0 = c.x, by0 = c.y, bx1 = c.x + c.w, by1 = c.y + c.h;
        } else {
            bx0 = std::min(bx0, c.x), by0 = std::min(by0, c.y);
            bx1 = std::max(bx1, c.x + c.w), by1 = std::max(by1, c.y + c.h);
        }
        if (n < kMaxIn)
            in[n++] = c;
        else
            too_many = true;
    };
    for (const Rect& r : a) add(r);
    for (const Rect& r : b) add(r);
    if (n == 0) return;
    const Rect box{bx0, by0, bx1 - bx0, by1 - by0};
    if (too_many || out.capacity() < 2) {
        out.push_back(box);
        return;
    }

    // Row edges: between two neighbouring edges every rectangle either covers
    // the whole band or none of it.
    std::array<std::int32_t, 2 * kMaxIn> ys;
    std::size_t ny = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ys[ny++] = in[i].y;
        ys[ny++] = in[i].y + in[i].h;
    }
    std::sort(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ny));
    ny = static_cast<std::size_t>(std::unique(ys.begin(), ys.begin() + static_cast<std::ptrdiff_t>(ny)) -
                                  ys.begin());

    struct Interval {
        std::int32_t x0, x1;
    };
    std::array<Interval, kMaxIn> cur, prev;
    std::size_t ncur = 0, nprev = 0;
    std::size_t prev_first = 0;  // the previous band's rectangles in out, when it was not empty
    for (std::size_t k = 0; k + 1 < ny; ++k) {
        const std::int32_t y0 = ys[k], y1 = ys[k + 1];
        ncur = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (in[i].y <= y0 && in[i].y + in[i].h >= y1) {
                // Insert in order of the left edge.
                Interval iv{in[i].x, in[i].x + in[i].w};
                std::size_t j = ncur++;
                while (j > 0 && cur[j - 1].x0 > iv.x0) {
                    cur[j] = cur[j - 1];
                    --j;
                }
                cur[j] = iv;
            }
        }
        // Merge overlapping and touching intervals.
        std::size_t merged = 0;
        for (std::size_t j = 0; j < ncur; ++j) {
            if (merged > 0 && cur[j].x0 <= cur[merged - 1].x1)
                cur[merged - 1].x1 = std::max(cur[merged - 1].x1, cur[j].x1);
            else
                cur[merged++] = cur[j];
        }
        ncur = merged;

        const bool same = ncur == nprev && ncur > 0 &&
                          std::equal(cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(ncur), prev.begin(),
                                     [](const Interval& p, const Interval& q) { return p.x0 == q.x0 && p.x1 == q.x1; });
        if (same) {
            for (std::size_t j = prev_first; j < out.size(); ++j) out[j].h += y1 - y0;
        } else {
            if (out.size() + ncur > out.capacity()) {
                out.clear();
                out.push_back(box);
                return;
            }
            prev_first = out.size();
            for (std::size_t j = 0; j < ncur; ++j) out.push_back({cur[j].x0, y0, cur[j].x1 - cur[j].x0, y1 - y0});
        }
        std::copy(cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(ncur), prev.begin());
        nprev = ncur;
    }
}

}  // namespace pomu
