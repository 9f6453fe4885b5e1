// One surface's share of the framebuffer on wl_shm buffers.
#include "platform/wayland/shm_surface.h"

#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "pixels/change_tracker.h"

namespace pomu::wayland {
namespace {

// A region holds this many rectangles before it becomes one bounding
// rectangle: a tick of fifteen bears changes a few dozen.
constexpr std::size_t kRegionRects = 64;

#ifdef POMU_WAYLAND_WHOLE_DAMAGE
// With whole damage on, each change counts as a new picture: picture_changed marks everything and
// draw damages the full surface.
constexpr bool kWholeDamage = true;
#else
constexpr bool kWholeDamage = false;
#endif

}  // namespace

// Both lists get their room up front, since add swaps them and either one may be the next to be
// filled.
Region::Region() {
    rects_.reserve(kRegionRects);
    scratch_.reserve(kRegionRects);
}

// The new cover is built in scratch_ while rects_ is still being read, then the two change places.
void Region::add(std::span<const Rect> rects, const Rect& clip) {
    if (rects.empty() || clip.empty()) return;
    cover_disjoint(rects_, rects, clip, scratch_);
    rects_.swap(scratch_);
}

// Heap-allocated and never moved, as its address is the data of its release listener. It sits in
// buffers_ while in use, and in retired_ if it was dropped while the compositor held it.
struct ShmSurface::Buffer {
    ShmSurface* owner = nullptr;
    wl_buffer* buffer = nullptr;
    Pixel* pixels = nullptr;
    std::size_t bytes = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool busy = false;  // the compositor holds it
    bool retired = false;
    Region missed;      // what changed since it was last drawn

    ~Buffer() {
        if (buffer) wl_buffer_destroy(buffer);
        if (pixels) munmap(pixels, bytes);
    }
};

ShmSurface::ShmSurface(wl_shm* shm, wl_surface* surface) : shm_(shm), surface_(surface) {}

ShmSurface::~ShmSurface() {
    // A callback still under way holds a pointer to this object, so it is cancelled.
    if (frame_) wl_callback_destroy(frame_);
    buffers_.clear();
    retired_.clear();
}

void ShmSurface::drop_buffers() {
    for (auto& b : buffers_) {
        if (b->busy) {
            // The compositor may still show it: it goes when it comes back.
            b->retired = true;
            retired_.push_back(std::move(b));
        }
    }
    // Destroys the free buffers; the entries of the busy ones are already empty after the move.
    buffers_.clear();
}

// The part is this surface's rectangle within the whole picture. The clip is what of it lies
// inside: a part at x 1900, 100 wide, in a picture 1920 wide leaves 20 columns. A move alone keeps
// the buffers, but all they hold is out of date.
void ShmSurface::set_part(const Rect& part, std::int32_t picture_w, std::int32_t picture_h) {
    const bool same_size = part.w == part_.w && part.h == part_.h;
    part_ = part;
    clip_ = intersect(part, Rect{0, 0, picture_w, picture_h});
    if (!same_size) {
        drop_buffers();
        shown_ = false;
    }
    picture_replaced();
}

void ShmSurface::picture_changed(std::span<const Rect> changed) {
    if (kWholeDamage) {
        picture_replaced();
        return;
    }
    // Two accounts are kept: pending_ is what the surface on screen lacks, missed what each buffer
    // lacks. If X was drawn into buffer A and Y changes next, pending_ holds Y alone, but B misses
    // both X and Y.
    pending_.add(changed, clip_);
    for (auto& b : buffers_) b->missed.add(changed, clip_);
}

void ShmSurface::picture_replaced() {
    pending_.clear();
    pending_.add(clip_, clip_);
    for (auto& b : buffers_) {
        b->missed.clear();
        b->missed.add(clip_, clip_);
    }
}

// A frame callback still outstanding holds back the next draw, so there is at most one commit for
// each frame the compositor asks for.
bool ShmSurface::wants_draw() const { return !frame_ && !pending_.empty() && part_.w > 0 && part_.h > 0; }

// Null without an error means that all allowed buffers are busy. draw then reports success and
// leaves pending_ as it was, so the change is drawn on a later try.
ShmSurface::Buffer* ShmSurface::free_buffer(Result& error) {
    for (auto& b : buffers_)
        if (!b->busy) return b.get();
    if (buffers_.size() >= kMaxBuffers) return nullptr;

    auto b = std::make_unique<Buffer>();
    b->owner = this;
    b->width = part_.w;
    b->height = part_.h;
    // Four bytes a pixel: 1920 by 1080 gives a stride of 7680 and 8294400 bytes.
    const std::int32_t stride = part_.w * 4;
    b->bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(part_.h);
    const int fd = memfd_create("pomusaver-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        error = Result::failure(std::string("cannot make a buffer to draw in: ") + std::strerror(errno));
        return nullptr;
    }
    if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
        error = Result::failure(std::string("cannot make a buffer to draw in: ") + std::strerror(errno));
        close(fd);
        return nullptr;
    }
    // The compositor maps it too: it may not be made smaller under it.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    // Shared, so that the compositor sees what is drawn through its own mapping.
    void* mem = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        error = Result::failure(std::string("cannot map a buffer to draw in: ") + std::strerror(errno));
        close(fd);
        return nullptr;
    }
    b->pixels = static_cast<Pixel*>(mem);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(b->bytes));
    b->buffer = wl_shm_pool_create_buffer(pool, 0, part_.w, part_.h, stride, WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive, so the pool object and the descriptor can both go
    // now.
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener kListener = {on_release};
    wl_buffer_add_listener(b->buffer, &kListener, b.get());
    // A new buffer is black: everything of the picture is missing in it.
    b->missed.add(clip_, clip_);
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

Result ShmSurface::draw(const FrameSource& picture, const std::function<void()>& before_commit) {
    if (!wants_draw()) return {};
    Result error;
    Buffer* b = free_buffer(error);
    if (!b) return error;
    const std::int32_t w = b->width;
    for (const Rect& r : b->missed.rects()) {
        // Picture coordinates become an offset in the buffer: with the part at (1920, 0) and 1280
        // wide, a rectangle at (1930, 2) starts at 2 * 1280 + 10 = 2570.
        Pixel* dst = b->pixels + static_cast<std::ptrdiff_t>(r.y - part_.y) * w + (r.x - part_.x);
        picture.compose(r, dst, w);
    }
    b->missed.clear();

    wl_surface_attach(surface_, b->buffer, 0, 0);
    if (!shown_ || kWholeDamage) {
        // The first commit after a change of size has no earlier content to build on, so the whole
        // surface is damaged.
        wl_surface_damage_buffer(surface_, 0, 0, INT32_MAX, INT32_MAX);
    } else {
        for (const Rect& r : pending_.rects())
            wl_surface_damage_buffer(surface_, r.x - part_.x, r.y - part_.y, r.w, r.h);
    }
    pending_.clear();
    static const wl_callback_listener kFrame = {on_frame};
    // The request belongs to the next commit, so it has to come before it. Setting frame_ also
    // makes wants_draw false until on_frame.
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &kFrame, this);
    // Whatever the caller sets on the surface here takes effect together with the new content.
    if (before_commit) before_commit();
    wl_surface_commit(surface_);
    // From the commit until on_release the compositor may read the pixels, so free_buffer passes
    // this buffer over.
    b->busy = true;
    shown_ = true;
    ++commits_;
    return {};
}

void ShmSurface::on_release(void* data, wl_buffer*) {
    auto* b = static_cast<Buffer*>(data);
    ShmSurface* s = b->owner;
    b->busy = false;
    if (b->retired) {
        auto it = std::find_if(s->retired_.begin(), s->retired_.end(), [&](const auto& p) { return p.get() == b; });
        // Erasing destroys the buffer, so b must not be used after this.
        if (it != s->retired_.end()) s->retired_.erase(it);
    }
}

// A frame callback fires once. Clearing frame_ lets wants_draw say yes again.
void ShmSurface::on_frame(void* data, wl_callback* callback, std::uint32_t) {
    auto* s = static_cast<ShmSurface*>(data);
    wl_callback_destroy(callback);
    s->frame_ = nullptr;
}

}  // namespace pomu::wayland
