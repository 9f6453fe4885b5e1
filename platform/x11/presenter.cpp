// The presenter and the reading of a drawable's pixels.
#include "platform/x11/presenter.h"

#include <X11/Xlib-xcb.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/errors.h"
#include "platform/x11/flush.h"

namespace pomu::x11 {
namespace {

int top_bit(unsigned long mask) {
    int bit = -1;
    for (int i = 0; i < 64; ++i)
        if (mask & (1ul << i)) bit = i;
    return bit;
}
int bit_count(unsigned long mask) {
    int n = 0;
    for (; mask; mask &= mask - 1) ++n;
    return n;
}

bool host_is_little_endian() {
    const std::uint16_t one = 1;
    unsigned char b = 0;
    std::memcpy(&b, &one, 1);
    return b == 1;
}

// A channel of `bits` bits from the top of an 8-bit value, placed with its
// top bit at `shift`.
unsigned long place(unsigned v8, int bits, int top) {
    if (bits <= 0) return 0;
    const unsigned long v = bits >= 8 ? static_cast<unsigned long>(v8) << (bits - 8) : v8 >> (8 - bits);
    const int low = top - bits + 1;
    return low >= 0 ? v << low : v >> -low;
}
unsigned take(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const int bits = bit_count(mask);
    const int low = top_bit(mask) - bits + 1;
    const unsigned long v = (pixel & mask) >> low;
    return bits >= 8 ? static_cast<unsigned>(v >> (bits - 8)) : static_cast<unsigned>((v << (8 - bits)) | (v >> std::max(0, 2 * bits - 8)));
}

}  // namespace

Presenter::Presenter(Display* display, Drawable drawable, Visual* visual, int depth, bool allow_shm)
    : display_(display), drawable_(drawable), visual_(visual), depth_(depth), shm_wanted_(allow_shm) {
    gc_ = XCreateGC(display_, drawable_, 0, nullptr);
    if (shm_wanted_) shm_wanted_ = XShmQueryExtension(display_) == True;
    if (shm_wanted_) completion_type_ = XShmGetEventBase(display_) + ShmCompletion;
    red_shift_ = top_bit(visual_->red_mask);
    green_shift_ = top_bit(visual_->green_mask);
    blue_shift_ = top_bit(visual_->blue_mask);
    red_bits_ = bit_count(visual_->red_mask);
    green_bits_ = bit_count(visual_->green_mask);
    blue_bits_ = bit_count(visual_->blue_mask);
}

Presenter::~Presenter() {
    free_staging();
    if (gc_) XFreeGC(display_, gc_);
}

void Presenter::free_staging() {
    if (image_) {
        if (shm_ok_) {
            // The server may still read the segment: every put sent is
            // answered before it goes.
            send_pending();
            XShmDetach(display_, &shm_);
            XSync(display_, False);
            shmdt(shm_.shmaddr);
        }
        image_->data = nullptr;  // the staging area is not the image's to free
        XDestroyImage(image_);
    }
    image_ = nullptr;
    plain_.clear();
    plain_.shrink_to_fit();
    stage_ = nullptr;
    area_bytes_ = 0;
    areas_ = 0;
    area_ = 0;
    used_ = 0;
    busy_ = {};
    unasked_ = {};
    asked_.clear();
    shm_ok_ = false;
    pending_ = false;
}

bool Presenter::layout_is_ours() const {
    XImage* probe = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (!probe) return false;
    const bool native_order = (probe->byte_order == LSBFirst) == host_is_little_endian();
    const bool ours = probe->bits_per_pixel == 32 && native_order && visual_->red_mask == 0xFF0000 &&
                      visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
    XDestroyImage(probe);
    return ours;
}

bool Presenter::make_shm_staging(std::size_t area_bytes) {
    // The header only describes the format; each put sets its own size.
    image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_, 1, 1);
    if (!image_) {
        shm_wanted_ = false;
        return false;
    }
    const std::size_t size = area_bytes * kAreas;
    shm_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    void* addr = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (addr != reinterpret_cast<void*>(-1)) {
        shm_.shmaddr = image_->data = static_cast<char*>(addr);
        shm_.readOnly = False;
        bool attached = false;
        {
            ErrorTrap trap(display_);
            attached = XShmAttach(display_, &shm_) && !trap.failed();
        }
        // The segment goes away once both sides have let go of it.
        shmctl(shm_.shmid, IPC_RMID, nullptr);
        if (attached) {
            shm_ok_ = true;
            stage_ = shm_.shmaddr;
            area_bytes_ = area_bytes;
            areas_ = kAreas;
        } else {
            shmdt(addr);
            shm_wanted_ = false;  // a server that refused once refuses again
        }
    } else {
        if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);
        shm_wanted_ = false;
    }
    if (!shm_ok_) {
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
    }
    return shm_ok_;
}

void Presenter::make_staging(int width) {
    free_staging();
    if (width <= 0) return;
    if (!(shm_wanted_ && make_shm_staging(wanted_area_bytes_))) {
        // A plain put carries its pixels in the request: one area, free
        // again as soon as the call returns.
        image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr, 1, 1, 32, 0);
        if (!image_) return;
        area_bytes_ = kMinAreaBytes;
        areas_ = 1;
        plain_.assign(area_bytes_, 0);
        stage_ = plain_.data();
    }
    const bool native_order = (image_->byte_order == LSBFirst) == host_is_little_endian();
    const unsigned long colour_bits = visual_->red_mask | visual_->green_mask | visual_->blue_mask;
    alpha_ = depth_ == 32 ? static_cast<std::uint32_t>(~colour_bits & 0xFFFFFFFFul) : 0;
    direct_ = image_->bits_per_pixel == 32 && native_order && visual_->red_mask == 0xFF0000 &&
              visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
}

void Presenter::resize(int width, int height) {
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    // The ring's areas hold rows of any width the scene is drawn at.
    if (!image_) make_staging(width_);
    fresh_ = true;
    last_ = nullptr;
}

std::size_t Presenter::line_bytes(int w) const {
    const int pad = image_->bitmap_pad > 0 ? image_->bitmap_pad : 32;
    return static_cast<std::size_t>((w * image_->bits_per_pixel + pad - 1) / pad) * static_cast<std::size_t>(pad / 8);
}

void Presenter::convert(const Pixel* src, int w, int h, char* dst) {
    // A header over the band, in the staging area's format, to write the
    // server's pixel values with.
    image_->data = dst;
    image_->width = w;
    image_->height = h;
    image_->bytes_per_line = static_cast<int>(line_bytes(w));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = src[static_cast<std::ptrdiff_t>(y) * w + x];
            const unsigned long v = alpha_ | place((p >> 16) & 0xFF, red_bits_, red_shift_) |
                                    place((p >> 8) & 0xFF, green_bits_, green_shift_) |
                                    place(p & 0xFF, blue_bits_, blue_shift_);
            XPutPixel(image_, x, y, v);
        }
}

void Presenter::send_pending() {
    if (!pending_) return;
    pending_ = false;
    const Rect& r = pending_put_;
    if (!shm_ok_) {
        image_->data = pending_data_;
        image_->width = r.w;
        image_->height = r.h;
        image_->bytes_per_line = static_cast<int>(line_bytes(r.w));
        XPutImage(display_, drawable_, gc_, image_, 0, 0, r.x, r.y, static_cast<unsigned>(r.w),
                  static_cast<unsigned>(r.h));
        return;
    }
    // An area the ring moved on from waits for this put's completion: the
    // server handles requests in order, so once it has read this one it has
    // read every one before.
    const bool ask = std::find(unasked_.begin(), unasked_.end(), true) != unasked_.end();
    const auto offset = static_cast<std::uint32_t>(pending_data_ - stage_);
    xcb_shm_put_image(XGetXCBConnection(display_), static_cast<xcb_drawable_t>(drawable_),
                      static_cast<xcb_gcontext_t>(XGContextFromGC(gc_)), static_cast<std::uint16_t>(r.w),
                      static_cast<std::uint16_t>(r.h), 0, 0, static_cast<std::uint16_t>(r.w),
                      static_cast<std::uint16_t>(r.h), static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                      static_cast<std::uint8_t>(depth_), XCB_IMAGE_FORMAT_Z_PIXMAP, ask ? 1 : 0,
                      static_cast<xcb_shm_seg_t>(shm_.shmseg), offset);
    if (ask) {
        asked_.push_back({offset, unasked_});
        unasked_ = {};
        ++completions_asked_;
    }
}

// A plain put has its pixels in the request: the area is free once the call
// returns. A shared one is read when the server handles it; the ring moves
// on and comes back to the area only ticks later.
void Presenter::finish_puts() {
    send_pending();
    send_requests(display_);
    if (!shm_ok_) used_ = 0;
}

bool Presenter::is_our_completion(const XEvent& e) const {
    return shm_ok_ && e.type == completion_type_ &&
           reinterpret_cast<const XShmCompletionEvent&>(e).shmseg == shm_.shmseg;
}

void Presenter::completed(std::uint32_t offset) {
    const auto it = std::find_if(asked_.begin(), asked_.end(), [&](const Asked& a) { return a.offset == offset; });
    if (it == asked_.end()) return;  // of a segment or a ring round gone by
    for (auto a = asked_.begin(); a != it + 1; ++a)
        for (int i = 0; i < kAreas; ++i)
            if (a->areas[static_cast<std::size_t>(i)]) busy_[static_cast<std::size_t>(i)] = false;
    asked_.erase(asked_.begin(), it + 1);
}

bool Presenter::note_event(const XEvent& e) {
    if (!is_our_completion(e)) return false;
    completed(static_cast<std::uint32_t>(reinterpret_cast<const XShmCompletionEvent&>(e).offset));
    return true;
}

void Presenter::wait_area(int a) {
    const auto i = static_cast<std::size_t>(a);
    if (!busy_[i]) return;
    send_requests(display_);
    XEvent e;
    auto ours = [](Display*, XEvent* ev, XPointer self) -> Bool {
        return reinterpret_cast<const Presenter*>(self)->is_our_completion(*ev) ? True : False;
    };
    const XPointer self = reinterpret_cast<XPointer>(this);
    while (busy_[i] && XCheckIfEvent(display_, &e, ours, self)) note_event(e);
    if (!busy_[i]) return;
    // The server handles requests in order: its answer to the round trip
    // comes after it has read every put sent (nothing is held back while
    // the ring moves on), and after their completion events, which are
    // taken now.
    XSync(display_, False);
    while (XCheckIfEvent(display_, &e, ours, self)) note_event(e);
    busy_ = {};
    unasked_ = {};
    asked_.clear();
}

char* Presenter::take_staging(std::size_t bytes) {
    const auto a = static_cast<std::size_t>(area_);
    if (used_ + bytes > area_bytes_ && used_ > 0) {
        if (shm_ok_) {
            // On to the next area: this one waits for the completion of the
            // next put sent, which may be the one held back now.
            unasked_[a] = true;
            send_pending();
            area_ = (area_ + 1) % areas_;
            wait_area(area_);
        } else {
            send_pending();
        }
        used_ = 0;
    } else {
        send_pending();
    }
    char* at = stage_ + static_cast<std::size_t>(area_) * area_bytes_ + used_;
    busy_[static_cast<std::size_t>(area_)] = shm_ok_;
    const std::size_t taken = (bytes + 63) / 64 * 64;  // the next one on a cache line of its own
    used_ += taken;
    present_bytes_ += taken;
    return at;
}

void Presenter::put_part(const FrameSource& picture, const Rect& r) {
    // Each part is laid out in the staging area as an image of its own, row
    // after row with no gap, so a present's pixels fill one run of memory;
    // the image's header is pointed at it for the put. The last put is held
    // back so that the present's end, or the ring's moving on, can ask for a
    // completion on it.
    const std::size_t row_bytes = line_bytes(r.w);
    const int band = static_cast<int>(
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(r.h), area_bytes_ / row_bytes)));
    for (int y = r.y; y < r.y + r.h;) {
        const int h = std::min(r.y + r.h - y, band);
        char* at = take_staging(row_bytes * static_cast<std::size_t>(h));
        const Rect part{r.x, y, r.w, h};
        if (direct_) {
            auto* px = reinterpret_cast<Pixel*>(at);
            picture.compose(part, px, r.w);
            if (alpha_)
                for (std::size_t i = 0, n = static_cast<std::size_t>(r.w) * static_cast<std::size_t>(h); i < n; ++i)
                    px[i] |= alpha_;
        } else {
            aside_.resize(static_cast<std::size_t>(r.w) * static_cast<std::size_t>(h));
            picture.compose(part, aside_.data(), r.w);
            convert(aside_.data(), r.w, h, at);
        }
        pending_put_ = part;
        pending_data_ = at;
        pending_ = true;
        y += h;
    }
}

void Presenter::present(const FrameSource& picture, std::span<const Rect> changed) {
    if (picture.width() != width_ || picture.height() != height_) resize(picture.width(), picture.height());
    // Ticks that take more than two areas of the ring make it larger, once
    // the ring is put down between two presents.
    if (shm_ok_ && wanted_area_bytes_ > area_bytes_) make_staging(width_);
    last_ = &picture;
    if (!image_ || width_ <= 0 || height_ <= 0) return;
    present_bytes_ = 0;
    const Rect whole{0, 0, width_, height_};
    if (fresh_) {
        put_part(picture, whole);
        fresh_ = false;
    } else {
        for (const Rect& c : changed) {
            const Rect r = intersect(c, whole);
            if (!r.empty()) put_part(picture, r);
        }
        if (present_bytes_ > 2 * area_bytes_) wanted_area_bytes_ = std::min(2 * area_bytes_, kMaxAreaBytes);
    }
    finish_puts();
}

void Presenter::repaint(const Rect& r0) {
    if (!image_ || !last_) return;
    const Rect r = intersect(r0, Rect{0, 0, width_, height_});
    if (r.empty()) return;
    put_part(*last_, r);
    finish_puts();
}

bool read_pixels(Display* display, Drawable drawable, Visual* visual, int x, int y, int w, int h, Surface& dst,
                 int dst_x, int dst_y) {
    if (w <= 0 || h <= 0) return false;
    // The rows that land on dst.
    const int cw = std::min(w, dst.width() - dst_x);
    const int ch = std::min(h, dst.height() - dst_y);
    if (dst_x < 0 || dst_y < 0) return false;
    constexpr int kBandRows = 64;
    for (int band = 0; band < std::max(ch, 1); band += kBandRows) {
        const int rows = std::max(1, std::min(kBandRows, ch - band));
        XImage* img = nullptr;
        {
            ErrorTrap trap(display);
            img = XGetImage(display, drawable, x, y + band, static_cast<unsigned>(w), static_cast<unsigned>(rows),
                            AllPlanes, ZPixmap);
            if (trap.failed() && img) {
                XDestroyImage(img);
                img = nullptr;
            }
        }
        if (!img) return false;
        const unsigned long rm = visual ? visual->red_mask : img->red_mask;
        const unsigned long gm = visual ? visual->green_mask : img->green_mask;
        const unsigned long bm = visual ? visual->blue_mask : img->blue_mask;
        const bool native_order = (img->byte_order == LSBFirst) == host_is_little_endian();
        for (int row = 0; row < rows && band + row < ch; ++row) {
            Pixel* out = dst.row(dst_y + band + row) + dst_x;
            if (img->bits_per_pixel == 32 && native_order && rm == 0xFF0000 && gm == 0xFF00 && bm == 0xFF) {
                const auto* in = reinterpret_cast<const std::uint32_t*>(img->data +
                                                                        static_cast<std::ptrdiff_t>(row) * img->bytes_per_line);
                for (int col = 0; col < cw; ++col) out[col] = in[col] & kColourBits;
            } else {
                for (int col = 0; col < cw; ++col) {
                    const unsigned long p = XGetPixel(img, col, row);
                    out[col] = rgb(static_cast<int>(take(p, rm)), static_cast<int>(take(p, gm)),
                                   static_cast<int>(take(p, bm)));
                }
            }
        }
        XDestroyImage(img);
    }
    return true;
}

}  // namespace pomu::x11
