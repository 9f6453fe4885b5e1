// The bookkeeping of a picture redrawn tick by tick over a background: which
// rectangles were drawn into since the background was last put back, what
// the next tick must restore and what it must present. Rectangles only: it
// reads and writes no pixel. Portable.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "pixels/surface.h"

namespace pomu {

// One tick runs: begin_tick, then note for every rectangle drawn into, then
// end_tick. Outside that, note records drawings made between ticks, so that
// the next tick puts the background back there as well.
//
// Between ticks the picture equals the background outside the noted
// rectangles; that is the whole rule. A tick redoes the whole picture when
// nothing is known yet (the first tick), after invalidate_all, when the
// picture or the background's copy region changed since the last tick, or
// when more was noted than the tracker holds. Nothing is allocated once the
// first tick has run.
class ChangeTracker {
public:
    struct Tick {
        // The tick copies all of `copy` and presents all of `picture`.
        bool whole = false;
        // Otherwise: the rectangles, inside `copy` and not overlapping, to
        // copy from the background before drawing (empty for a whole tick).
        std::span<const Rect> restore;
    };

    // Starts a tick of a picture of the size `picture` whose background is
    // copied over `copy`. A picture composed afresh wherever it is shown
    // restores nothing: with `restore` false the tick's restore list stays
    // empty and costs nothing.
    Tick begin_tick(const Rect& copy, const Rect& picture, bool restore = true);
    // A rectangle drawn into, in the picture and, where a shadow lands at the
    // same place, in the background. Kept to the last tick's picture.
    void note(const Rect& drawn);
    // Ends the tick: the rectangles of the picture that changed, not
    // overlapping, a few pixels more where that spares a rectangle; the
    // whole picture for a whole tick.
    std::span<const Rect> end_tick();

    // The rectangles the last end_tick gave.
    std::span<const Rect> changed() const { return changed_; }
    // The next tick redoes the whole picture: call it after writing into the
    // picture or the background from outside the scene's own drawing (a new
    // background, new sheets).
    void invalidate_all() { whole_pending_ = true; }
    // Whether the next tick redoes the whole picture whatever happens until then.
    bool whole_pending() const { return whole_pending_; }

private:
    void reserve();

    std::vector<Rect> covered_last_;  // noted before the last tick began
    std::vector<Rect> covered_now_;   // noted since
    std::vector<Rect> restore_;
    std::vector<Rect> changed_;
    Rect copied_last_;
    Rect presented_last_;
    bool whole_pending_ = true;
    bool whole_tick_ = false;
};

// The union of the rectangles of a and b, clipped to `clip`, as rectangles
// that do not overlap, top to bottom and left to right: a rectangle that
// overlaps no other as it is, each group of overlapping ones as row bands,
// merged where they line up. With `slack` > 0 a group's bands are given as
// the group's bounding box where that adds at most `slack` pixels for each
// rectangle it saves and the box overlaps nothing else given (a cover of
// the union, no longer exact). Uses no more than out.capacity() rectangles;
// past that it gives one bounding rectangle. Allocates nothing when out has
// room for one rectangle.
void cover_disjoint(std::span<const Rect> a, std::span<const Rect> b, const Rect& clip, std::vector<Rect>& out,
                    std::int32_t slack = 0);

}  // namespace pomu
