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
// Pixels a presented rectangle may grow by to spare the display one put: a
// put of its own costs the server about what copying some hundreds of
// pixels more does. The restore stays exact: there every pixel is a write.
constexpr std::int32_t kPutSlack = 256;

// The union of the rectangles in[members[0..m)] as row bands, merged where
// they line up, appended to out; false when out has no room for them.
bool cover_group(const Rect* in, const std::size_t* members, std::size_t m, std::vector<Rect>& out) {
    constexpr std::size_t kMaxIn = 128;
    // Row edges: between two neighbouring edges every rectangle either covers
    // the whole band or none of it.
    std::array<std::int32_t, 2 * kMaxIn> ys;
    std::size_t ny = 0;
    for (std::size_t k = 0; k < m; ++k) {
        const Rect& r = in[members[k]];
        ys[ny++] = r.y;
        ys[ny++] = r.y + r.h;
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
        for (std::size_t t = 0; t < m; ++t) {
            const Rect& r = in[members[t]];
            if (r.y <= y0 && r.y + r.h >= y1) {
                // Insert in order of the left edge.
                Interval iv{r.x, r.x + r.w};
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
            if (out.size() + ncur > out.capacity()) return false;
            prev_first = out.size();
            for (std::size_t j = 0; j < ncur; ++j) out.push_back({cur[j].x0, y0, cur[j].x1 - cur[j].x0, y1 - y0});
        }
        std::copy(cur.begin(), cur.begin() + static_cast<std::ptrdiff_t>(ncur), prev.begin());
        nprev = ncur;
    }
    return true;
}

}  // namespace

void ChangeTracker::reserve() {
    if (covered_last_.capacity() < kCoveredRoom) covered_last_.reserve(kCoveredRoom);
    if (covered_now_.capacity() < kCoveredRoom) covered_now_.reserve(kCoveredRoom);
    if (restore_.capacity() < kChangedRoom) restore_.reserve(kChangedRoom);
    if (changed_.capacity() < kChangedRoom) changed_.reserve(kChangedRoom);
}

ChangeTracker::Tick ChangeTracker::begin_tick(const Rect& copy, const Rect& picture, bool restore) {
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
    if (!whole_tick_ && restore) cover_disjoint(covered_last_, {}, copy, restore_);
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
        cover_disjoint(covered_last_, covered_now_, presented_last_, changed_, kPutSlack);
    }
    whole_tick_ = false;
    return changed_;
}

void cover_disjoint(std::span<const Rect> a, std::span<const Rect> b, const Rect& clip, std::vector<Rect>& out,
                    std::int32_t slack) {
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

    // Rectangles that overlap, directly or through others, form a group;
    // rectangles of different groups share no pixel, so each group is
    // covered on its own, and a rectangle that overlaps no other is its own
    // cover. Bears in neighbouring lanes then stay one rectangle each
    // instead of being cut into the row bands of each other's edges.
    std::array<std::uint8_t, kMaxIn> group;  // the group's first member, by index
    for (std::size_t i = 0; i < n; ++i) group[i] = static_cast<std::uint8_t>(i);
    auto root = [&](std::size_t i) {
        while (group[i] != i) i = group[i] = group[group[i]];
        return i;
    };
    auto overlap = [](const Rect& p, const Rect& q) {
        return p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h;
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (overlap(in[i], in[j])) {
                const std::size_t ri = root(i), rj = root(j);
                if (ri != rj) group[std::max(ri, rj)] = static_cast<std::uint8_t>(std::min(ri, rj));
            }

    // Each group's bounding box: no rectangle a group is covered with lies
    // outside it.
    std::array<Rect, kMaxIn> group_box;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t g = root(i);
        if (g == i) {
            group_box[g] = in[i];
            continue;
        }
        group_box[g] = enclosing(group_box[g], in[i]);
    }

    std::array<std::size_t, kMaxIn> members;
    for (std::size_t g = 0; g < n; ++g) {
        if (root(g) != g) continue;
        std::size_t m = 0;
        for (std::size_t i = g; i < n; ++i)
            if (root(i) == g) members[m++] = i;
        if (m == 1) {
            if (out.size() + 1 > out.capacity()) {
                out.clear();
                out.push_back(box);
                return;
            }
            out.push_back(in[g]);
            continue;
        }
        const std::size_t first = out.size();
        if (!cover_group(in.data(), members.data(), m, out)) {
            out.clear();
            out.push_back(box);
            return;
        }
        // The bands given as the group's bounding box, where that adds at
        // most `slack` pixels for each rectangle it saves and the box meets
        // neither what is already given nor any group still to come.
        const std::size_t made = out.size() - first;
        if (slack <= 0 || made < 2) continue;
        const Rect gb = group_box[g];
        std::int64_t area = 0;
        for (std::size_t k = first; k < out.size(); ++k) area += static_cast<std::int64_t>(out[k].w) * out[k].h;
        const std::int64_t extra = static_cast<std::int64_t>(gb.w) * gb.h - area;
        if (extra > static_cast<std::int64_t>(slack) * static_cast<std::int64_t>(made - 1)) continue;
        bool meets = false;
        for (std::size_t k = 0; k < first && !meets; ++k) meets = overlap(gb, out[k]);
        for (std::size_t h = g + 1; h < n && !meets; ++h) meets = root(h) == h && overlap(gb, group_box[h]);
        if (meets) continue;
        out.resize(first);
        out.push_back(gb);
    }
    // Top to bottom, then left to right, as the rows of the picture lie in
    // memory: a presenter walking the list walks each row's pages once.
    std::sort(out.begin(), out.end(),
              [](const Rect& p, const Rect& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
}

}  // namespace pomu
