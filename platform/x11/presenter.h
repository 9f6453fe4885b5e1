// Form1's framebuffer on X: puts the parts of a picture that changed (or
// that an Expose asks for) on an X drawable. The picture composes each part
// straight into a small staging area, packed one part after the other, from
// which the server reads: shared memory where the server offers it, plain
// images where it does not (a remote server refuses the attach; that error
// is trapped). No screen-size copy of the picture is kept: an exposed part is
// composed again from the picture of the last present.
//
// Where the server's pixels are laid out as ours (32 bits, 0x00RRGGBB in
// this host's byte order) the picture writes into the segment itself; on
// any other visual each part is composed aside and converted.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <span>
#include <vector>

#include "pixels/surface.h"
#include "seam/host.h"

namespace pomu::x11 {

class Presenter {
public:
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
    // repaint from. Returns once the server has what it needs or will read
    // it before the staging area is written again.
    void present(const FrameSource& picture, std::span<const Rect> changed);
    // Puts the part `r` of the last picture presented again (an Expose).
    void repaint(const Rect& r);

    // Takes the completion events of this presenter's shared-memory puts;
    // true when `e` was one.
    bool note_event(const XEvent& e);

    bool using_shm() const { return shm_ok_; }
    // Whether the picture composes straight into the area the server reads.
    bool composes_in_place() const { return direct_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void make_staging(int width);
    bool make_shm_staging(int width, int rows);
    void free_staging();
    // Whether an image of this visual and depth holds 0x00RRGGBB pixels in
    // this host's byte order, 32 bits each.
    bool layout_is_ours() const;
    // Composes the part `r` of `picture` into the staging area and puts it,
    // a band at a time where it is taller than the area holds.
    void put_part(const FrameSource& picture, const Rect& r);
    // Where the next band of `bytes` goes in the staging area, waiting for
    // the server's read first when the area is full.
    char* take_staging(std::size_t bytes);
    void convert(const Pixel* src, int w, int h, char* dst);
    void send_pending(bool ask_completion);
    // Sends the puts of this present: the last asks for a completion event.
    void finish_puts();
    void wait_read();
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
    std::size_t stage_size_ = 0;
    std::size_t stage_used_ = 0;  // taken by puts the server may not have read yet
    std::vector<Pixel> aside_;  // a part composed aside, for a visual laid out otherwise
    bool in_flight_ = false;    // a shared-memory put the server may not have read yet
    Rect pending_put_;          // a put not sent yet, at pending_put_ on the drawable
    char* pending_data_ = nullptr;
    bool pending_ = false;
    bool completion_asked_ = false;  // the last put sent asked for a completion event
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
// at (0, 0); false when the server cannot give them (the part lies outside,
// or the drawable is gone). The visual tells the channels of a window.
bool read_pixels(Display* display, Drawable drawable, Visual* visual, int x, int y, int w, int h, Surface& dst);

}  // namespace pomu::x11
