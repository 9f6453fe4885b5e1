// One surface's share of the framebuffer on wl_shm buffers: the surface shows
// a part of the picture (its output's part of the picture across every
// output, or the whole of a window's), on buffers of that part's size, two
// of them or as many as the compositor holds at once. Each commit sends the
// compositor only the rectangles that changed since the last commit (the
// whole surface on the first frame and after a resize); a buffer that comes
// back is first repaired with what changed while the others were shown,
// composed from the picture. Drawing waits for the surface's frame
// callback, so nothing is drawn while the compositor does not show the
// surface (hidden, or the session locked); what changes meanwhile is
// gathered and drawn once the next frame is due. libwayland-client only.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "pixels/surface.h"
#include "seam/host.h"
#include "seam/result.h"

namespace pomu::wayland {

// The rectangles of a part still to draw, in picture pixels, kept as a
// small cover that does not overlap (one bounding rectangle once it would
// need more than it holds).
class Region {
public:
    Region();
    void add(std::span<const Rect> rects, const Rect& clip);
    void add(const Rect& r, const Rect& clip) { add(std::span<const Rect>(&r, 1), clip); }
    void clear() { rects_.clear(); }
    bool empty() const { return rects_.empty(); }
    std::span<const Rect> rects() const { return rects_; }

private:
    std::vector<Rect> rects_;
    std::vector<Rect> scratch_;
};

class ShmSurface {
public:
    // The most buffers a surface has at once: the compositor holding all of
    // them makes the drawing wait for one to come back.
    static constexpr int kMaxBuffers = 4;

    ShmSurface(wl_shm* shm, wl_surface* surface);
    ~ShmSurface();
    ShmSurface(const ShmSurface&) = delete;
    ShmSurface& operator=(const ShmSurface&) = delete;

    // The surface shows `part` of a picture of picture_w x picture_h pixels
    // from now on; its buffers are part's size. A change makes new buffers
    // (those the compositor still holds go when it gives them back) and the
    // next draw sends the whole surface.
    void set_part(const Rect& part, std::int32_t picture_w, std::int32_t picture_h);
    const Rect& part() const { return part_; }

    // The picture changed in `changed` (picture pixels; only what falls in
    // the part counts).
    void picture_changed(std::span<const Rect> changed);
    // The picture is new as a whole (a resize, a part drawn from scratch).
    void picture_replaced();

    // Whether there is something to draw and a frame is due: no frame
    // callback outstanding.
    bool wants_draw() const;
    // Draws what changed from `picture` into a free buffer and commits it
    // with the changed rectangles as damage and a frame callback;
    // `before_commit` sets state that goes with the commit (the viewport).
    // Does nothing when no buffer is free: the draw waits for one to come
    // back (the run tries again after each batch of events).
    Result draw(const FrameSource& picture, const std::function<void()>& before_commit);

    // Whether the compositor has not yet said it is time for the next
    // frame since the last commit.
    bool frame_pending() const { return frame_ != nullptr; }
    // Whether the first picture has been committed since the last
    // set_part.
    bool shown() const { return shown_; }
    // Commits drawn so far (for the tests' and the measurements' counts).
    std::uint64_t commits() const { return commits_; }

private:
    struct Buffer;
    Buffer* free_buffer(Result& error);
    static void on_release(void* data, wl_buffer* buffer);
    static void on_frame(void* data, wl_callback* callback, std::uint32_t time);
    void drop_buffers();

    wl_shm* shm_;
    wl_surface* surface_;
    Rect part_{};
    Rect clip_{};  // the part within the picture
    std::vector<std::unique_ptr<Buffer>> buffers_;
    std::vector<std::unique_ptr<Buffer>> retired_;  // of an older size, still held by the compositor
    Region pending_;            // changed since the last commit: the next commit's damage
    wl_callback* frame_ = nullptr;
    bool shown_ = false;
    std::uint64_t commits_ = 0;
};

}  // namespace pomu::wayland
