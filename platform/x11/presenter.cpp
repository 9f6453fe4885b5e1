// The presenter and the reading of a drawable's pixels.
#include "platform/x11/presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/errors.h"
#include "platform/x11/flush.h"

namespace pomu::x11 {
namespace {

// Rows of the staging area: room for a tick's bears on a few shelves.
constexpr int kStagingRows = 384;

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
            wait_read();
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
    stage_size_ = stage_used_ = 0;
    shm_ok_ = false;
    in_flight_ = false;
    completion_asked_ = false;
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

bool Presenter::make_shm_staging(int width, int rows) {
    image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                             static_cast<unsigned>(width), static_cast<unsigned>(rows));
    if (!image_) {
        shm_wanted_ = false;
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(rows);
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
            stage_size_ = size;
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
    const int rows = kStagingRows;
    if (!(shm_wanted_ && make_shm_staging(width, rows))) {
        image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                              static_cast<unsigned>(width), static_cast<unsigned>(rows), 32, 0);
        if (!image_) return;
        stage_size_ = static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(rows);
        plain_.assign(stage_size_, 0);
        stage_ = plain_.data();
    }
    const bool native_order = (image_->byte_order == LSBFirst) == host_is_little_endian();
    const unsigned long colour_bits = visual_->red_mask | visual_->green_mask | visual_->blue_mask;
    alpha_ = depth_ == 32 ? static_cast<std::uint32_t>(~colour_bits & 0xFFFFFFFFul) : 0;
    direct_ = image_->bits_per_pixel == 32 && native_order && visual_->red_mask == 0xFF0000 &&
              visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
}

void Presenter::resize(int width, int height) {
    const bool new_width = width != width_;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    if (new_width || !image_) make_staging(width_);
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

// The server reads a shared image while it handles the put: the staging
// area is free again once a completion event (or the answer to a round trip
// after the last put) has come. The wait is left to the next write into the
// area: the present's last put asks for a completion event, which by then
// has usually come with other input. A plain put carries its pixels in the
// request: the area is free once the call returns.
void Presenter::finish_puts() {
    if (shm_ok_) {
        send_pending(true);
        send_requests(display_);
        return;
    }
    send_pending(false);
    send_requests(display_);
    stage_used_ = 0;
}

void Presenter::send_pending(bool ask_completion) {
    if (!pending_) return;
    image_->data = pending_data_;
    image_->width = pending_put_.w;
    image_->height = pending_put_.h;
    image_->bytes_per_line = static_cast<int>(line_bytes(pending_put_.w));
    if (shm_ok_) {
        XShmPutImage(display_, drawable_, gc_, image_, 0, 0, pending_put_.x, pending_put_.y,
                     static_cast<unsigned>(pending_put_.w), static_cast<unsigned>(pending_put_.h),
                     ask_completion ? True : False);
        in_flight_ = true;
        if (ask_completion) completion_asked_ = true;
    } else {
        XPutImage(display_, drawable_, gc_, image_, 0, 0, pending_put_.x, pending_put_.y,
                  static_cast<unsigned>(pending_put_.w), static_cast<unsigned>(pending_put_.h));
    }
    pending_ = false;
}

bool Presenter::is_our_completion(const XEvent& e) const {
    return shm_ok_ && e.type == completion_type_ &&
           reinterpret_cast<const XShmCompletionEvent&>(e).shmseg == shm_.shmseg;
}

void Presenter::wait_read() {
    if (!in_flight_) {
        stage_used_ = 0;
        return;
    }
    send_pending(false);
    XEvent e;
    auto ours = [](Display*, XEvent* ev, XPointer self) -> Bool {
        return reinterpret_cast<const Presenter*>(self)->is_our_completion(*ev) ? True : False;
    };
    const XPointer self = reinterpret_cast<XPointer>(this);
    if (!completion_asked_ || !XCheckIfEvent(display_, &e, ours, self)) {
        // The server handles requests in order: its answer to the round trip
        // comes after it has read every put, and after the completion event.
        XSync(display_, False);
        if (completion_asked_) XCheckIfEvent(display_, &e, ours, self);
    }
    in_flight_ = false;
    completion_asked_ = false;
    stage_used_ = 0;
}

bool Presenter::note_event(const XEvent& e) {
    if (!is_our_completion(e)) return false;
    if (completion_asked_ && !pending_) {
        in_flight_ = false;
        completion_asked_ = false;
        stage_used_ = 0;
    }
    return true;
}

char* Presenter::take_staging(std::size_t bytes) {
    // The last present's puts are read before the area is written again.
    if (in_flight_ && completion_asked_) wait_read();
    if (stage_used_ + bytes > stage_size_) {
        // A full area is put, and waited for, before it is reused.
        send_pending(false);
        if (shm_ok_)
            wait_read();
        else
            stage_used_ = 0;
    } else {
        send_pending(false);
    }
    char* at = stage_ + stage_used_;
    stage_used_ += (bytes + 63) / 64 * 64;  // the next one on a cache line of its own
    return at;
}

void Presenter::put_part(const FrameSource& picture, const Rect& r) {
    // Each part is laid out in the staging area as an image of its own, row
    // after row with no gap, so a present's pixels fill one run of memory;
    // the image's header is pointed at it for the put. The last put is held
    // back so that the present's end can ask for a completion on it.
    const std::size_t row_bytes = line_bytes(r.w);
    const int band = static_cast<int>(std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(r.h), stage_size_ / row_bytes)));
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
    last_ = &picture;
    if (!image_ || width_ <= 0 || height_ <= 0) return;
    const Rect whole{0, 0, width_, height_};
    if (fresh_) {
        put_part(picture, whole);
        fresh_ = false;
    } else {
        for (const Rect& c : changed) {
            const Rect r = intersect(c, whole);
            if (!r.empty()) put_part(picture, r);
        }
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

bool read_pixels(Display* display, Drawable drawable, Visual* visual, int x, int y, int w, int h, Surface& dst) {
    if (w <= 0 || h <= 0) return false;
    XImage* img = nullptr;
    {
        ErrorTrap trap(display);
        img = XGetImage(display, drawable, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                        ZPixmap);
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
    const int cw = std::min(w, dst.width());
    const int ch = std::min(h, dst.height());
    for (int row = 0; row < ch; ++row) {
        Pixel* out = dst.row(row);
        if (img->bits_per_pixel == 32 && native_order && rm == 0xFF0000 && gm == 0xFF00 && bm == 0xFF) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(img->data + static_cast<std::ptrdiff_t>(row) * img->bytes_per_line);
            for (int col = 0; col < cw; ++col) out[col] = in[col] & kColourBits;
        } else {
            for (int col = 0; col < cw; ++col) {
                const unsigned long p = XGetPixel(img, col, row);
                out[col] = rgb(static_cast<int>(take(p, rm)), static_cast<int>(take(p, gm)), static_cast<int>(take(p, bm)));
            }
        }
    }
    XDestroyImage(img);
    return true;
}

}  // namespace pomu::x11
