// Form1's framebuffer on X: the frame a picture of the portable core
// (0x00RRGGBB surfaces) is drawn into, or copied into, and put on an X
// drawable one changed rectangle at a time; through shared memory where the
// server offers it and through plain images where it does not (a remote
// server refuses the attach; that error is trapped). The frame is kept, so
// an exposed part is repainted without the core.
//
// Where the server's pixels are laid out as ours and shared memory works,
// the frame is private memory on huge pages and the shared image is only a
// small staging area: each changed rectangle is copied into it, packed one
// after the other, and put from there. A tick's drawing then walks a few TLB entries
// instead of a page a row, and the staging rows the server reads are the
// same few every tick, still in the caches.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <span>

#include "pixels/surface.h"

namespace pomu::x11 {

class Presenter {
public:
    // `visual` and `depth` are the drawable's. `allow_shm` false never tries
    // shared memory.
    Presenter(Display* display, Drawable drawable, Visual* visual, int depth, bool allow_shm);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Gives `picture` width x height black pixels and makes the image of
    // that size. Where the image's pixels are laid out as ours the picture
    // moves into it and is drawn there from then on, so a present copies
    // nothing; else it keeps its own storage. The next present puts the
    // whole picture. The image is given back to the picture (its own
    // storage, with its pixels) before it is freed or remade.
    void make_framebuffer(Surface& picture, int width, int height);
    // Copies `changed` (inside `picture`) into the image where the picture
    // is not drawn there itself, and puts those rectangles on the drawable
    // at the same place. A picture of another size than the image remakes
    // the image and puts all of it. Returns once the server has read the
    // image, so the picture may be drawn into again at once.
    void present(const Surface& picture, std::span<const Rect> changed);
    // Puts the kept image's part `r` again (an Expose); returns once read.
    void repaint(const Rect& r);
    // Whether `picture` is drawn straight into the image.
    bool lent_to(const Surface& picture) const { return frame_ && picture.data() == frame_; }

    // Takes the completion events of this presenter's shared-memory puts;
    // true when `e` was one.
    bool note_event(const XEvent& e);

    bool using_shm() const { return shm_ok_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    void make_image(int width, int height);
    bool make_shm_image(int width, int height);
    void free_image();
    // Whether an image of this visual and depth holds 0x00RRGGBB pixels in
    // this host's byte order, 32 bits each.
    bool layout_is_ours() const;
    // Copies the frame's part `r` into the staging image and puts it from
    // there, a band at a time where it is taller than the staging image.
    void put_staged(const Rect& r);
    void convert(const Surface& picture, const Rect& r);
    char* frame_row(int y) const;
    void put(const Rect& r);
    // Sends the puts and returns once the server has read the image (staged:
    // once they are sent; wait_read waits before the segment is written again).
    void finish_puts();
    void wait_read();
    bool is_our_completion(const XEvent& e) const;
    void send_pending(bool ask_completion);
    // Whether the image is lent to a picture that still draws into it.
    bool lent_out() const { return borrower_ && lent_to(*borrower_); }

    Display* display_;
    Drawable drawable_;
    Visual* visual_;
    int depth_;
    GC gc_ = nullptr;
    bool shm_wanted_;
    bool shm_ok_ = false;
    bool in_flight_ = false;  // a shared-memory put the server may not have read yet
    XImage* image_ = nullptr;  // the whole frame, or, staged, the staging area
    XShmSegmentInfo shm_{};
    Pixel* frame_ = nullptr;  // the kept frame: the image's pixels, or the private frame when staged
    std::size_t frame_stride_ = 0;  // bytes from one row of the frame to the next
    bool staged_ = false;  // the frame is private and puts go through the staging image
    void* frame_map_ = nullptr;  // the private frame's mapping
    std::size_t frame_map_size_ = 0;
    std::size_t stage_size_ = 0;  // bytes of the staging segment
    std::size_t stage_used_ = 0;  // of them taken by this tick's puts
    Rect pending_put_;  // a staged put not sent yet, at pending_put_ on the drawable
    bool pending_ = false;
    bool completion_asked_ = false;  // the last put sent asked for a completion event
    int completion_type_ = -1;
    int width_ = 0;
    int height_ = 0;
    bool fresh_ = false;  // made and not yet put as a whole
    Surface* borrower_ = nullptr;  // the picture the image was lent to
    bool direct_ = false;  // the image's pixels are laid out as ours: rows are copied as they are
    std::uint32_t alpha_ = 0;  // bits of a depth-32 visual outside the colours: set, so the picture is opaque
    int red_shift_ = 0, green_shift_ = 0, blue_shift_ = 0;  // else: where each channel's top bit goes
    int red_bits_ = 0, green_bits_ = 0, blue_bits_ = 0;
};

// Pixels of a drawable's part as 0x00RRGGBB: w x h from (x, y), onto `dst`
// at (0, 0); false when the server cannot give them (the part lies outside,
// or the drawable is gone). The visual tells the channels of a window.
bool read_pixels(Display* display, Drawable drawable, Visual* visual, int x, int y, int w, int h, Surface& dst);

}  // namespace pomu::x11
