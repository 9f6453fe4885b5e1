// Form1's framebuffer on X: puts the parts of a picture that changed (or
// that an Expose asks for) on an X drawable. The picture composes each part
// straight into a staging area, packed one part after the other, from which
// the server reads: shared memory where the server offers it, plain images
// where it does not (a remote server refuses the attach; that error is
// trapped). No screen-size copy of the picture is kept: an exposed part is
// composed again from the picture of the last present.
//
// The shared staging area is a ring of a few areas. The puts of a tick go
// out through the connection's XCB side, one request a part, with the
// tick's other requests in one write; the server tells that it has read an
// area (a completion event) only when the ring moves on from it, which at
// 50 ticks a second is every few ticks, and by the time the ring comes back
// round the event is long there.
//
// Where the server's pixels are laid out as ours (32 bits, 0x00RRGGBB in
// this host's byte order) the picture writes into the segment itself; on
// any other visual each part is composed aside and converted.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pixels/surface.h"
#include "seam/host.h"

namespace pomu::x11 {

class Presenter {
public:
    // The ring: kAreas areas, each kMinAreaBytes to begin with. A tick of
    // fifteen bears at scale 1 takes about one (230 kB); one that takes more
    // than two (at scale 2, 900 kB) makes the areas twice as large, up to
    // kMaxAreaBytes, so that the ring holds a few ticks and a tick never
    // waits for its own puts.
    static constexpr int kAreas = 4;
    static constexpr std::size_t kMinAreaBytes = std::size_t{256} << 10;
    static constexpr std::size_t kMaxAreaBytes = std::size_t{512} << 10;

    // `visual` and `depth` are the drawable's. `allow_shm` false never tries
    // shared memory.
    Presenter(Display* display, Drawable drawable, Visual* visual, int depth, bool allow_shm);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // The picture is width x height from now on: the staging area is made
    // for that width, and the next present puts the whole picture.
    void resize(int width, int height);
    // Puts `changed` (clipped to the picture) of `picture`, or all of it
    // after a resize, at the same place of the drawable. Keeps `picture` to
    // repaint from. Returns once the requests are sent; the server reads
    // the staging area before the ring comes back to it.
    void present(const FrameSource& picture, std::span<const Rect> changed);
    // Puts the part `r` of the last picture presented again (an Expose).
    void repaint(const Rect& r);

    // Takes the completion events of this presenter's shared-memory puts;
    // true when `e` was one.
    bool note_event(const XEvent& e);

    bool using_shm() const { return shm_ok_; }
    // The size of one area of the staging ring now.
    std::size_t area_bytes() const { return area_bytes_; }
    // Whether the picture composes straight into the area the server reads.
    bool composes_in_place() const { return direct_; }
    // Completion events asked for so far.
    std::int64_t completions_asked() const { return completions_asked_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void make_staging(int width);
    bool make_shm_staging(std::size_t area_bytes);
    void free_staging();
    // Whether an image of this visual and depth holds 0x00RRGGBB pixels in
    // this host's byte order, 32 bits each.
    bool layout_is_ours() const;
    // Composes the part `r` of `picture` into the staging area and puts it,
    // a band at a time where it is taller than an area holds.
    void put_part(const FrameSource& picture, const Rect& r);
    // Where the next band of `bytes` goes in the staging area; moving on to
    // the next area of the ring waits, where it must, for the server to have
    // read it.
    char* take_staging(std::size_t bytes);
    void convert(const Pixel* src, int w, int h, char* dst);
    // Sends the put held back; it asks for a completion event when an area
    // it closes waits for one.
    void send_pending();
    // Sends the puts of this present.
    void finish_puts();
    // Until area `a` is read: the events already come first, then a round
    // trip.
    void wait_area(int a);
    // The server has read every put sent before `offset`'s (the areas
    // waiting on it are free again).
    void completed(std::uint32_t offset);
    bool is_our_completion(const XEvent& e) const;
    std::size_t line_bytes(int w) const;

    Display* display_;
    Drawable drawable_;
    Visual* visual_;
    int depth_;
    GC gc_ = nullptr;
    bool shm_wanted_;
    bool shm_ok_ = false;
    XImage* image_ = nullptr;  // the header put from: its data, width and height set a put at a time
    XShmSegmentInfo shm_{};
    std::vector<char> plain_;  // the staging area without shared memory
    char* stage_ = nullptr;    // the staging area
    std::size_t area_bytes_ = 0;
    std::size_t wanted_area_bytes_ = kMinAreaBytes;  // the next staging area's
    std::size_t present_bytes_ = 0;                  // taken by the present under way
    int areas_ = 0;            // in the ring (one without shared memory)
    int area_ = 0;             // the area puts go into now
    std::size_t used_ = 0;     // of it
    // Areas the server may not have read yet.
    std::array<bool, kAreas> busy_{};
    // Areas left for a completion the next put sent asks for.
    std::array<bool, kAreas> unasked_{};
    // Completions asked and not yet come: the offset of the put, and the
    // areas read once it has come; in the order asked, which is the order
    // they come in.
    struct Asked {
        std::uint32_t offset = 0;
        std::array<bool, kAreas> areas{};
    };
    std::vector<Asked> asked_;
    std::int64_t completions_asked_ = 0;
    std::vector<Pixel> aside_;  // a part composed aside, for a visual laid out otherwise
    Rect pending_put_;          // a put not sent yet, at pending_put_ on the drawable
    char* pending_data_ = nullptr;
    bool pending_ = false;
    int completion_type_ = -1;
    int width_ = 0;
    int height_ = 0;
    bool fresh_ = false;  // resized and not yet put whole
    const FrameSource* last_ = nullptr;  // the picture of the last present
    bool direct_ = false;    // laid out as ours: the picture composes into the staging area
    std::uint32_t alpha_ = 0;  // bits of a depth-32 visual outside the colours: set, so the picture is opaque
    int red_shift_ = 0, green_shift_ = 0, blue_shift_ = 0;  // else: where each channel's top bit goes
    int red_bits_ = 0, green_bits_ = 0, blue_bits_ = 0;
};

// Pixels of a drawable's part as 0x00RRGGBB: w x h from (x, y), onto `dst`
// at (dst_x, dst_y) (clipped to it); false when the server cannot give them
// (the part lies outside, or the drawable is gone). The visual tells the
// channels of a window. Read a band of rows at a time, so that no copy of
// the whole part is ever held beside dst.
bool read_pixels(Display* display, Drawable drawable, Visual* visual, int x, int y, int w, int h, Surface& dst,
                 int dst_x = 0, int dst_y = 0);

}  // namespace pomu::x11
