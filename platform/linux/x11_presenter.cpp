// The presenter and the reading of a drawable's pixels.
#include "platform/linux/x11_presenter.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_flush.h"

namespace pomu::x11 {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Rows of the staging image: room for a tick's bears on a few shelves.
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
    free_image();
    if (gc_) XFreeGC(display_, gc_);
}

void Presenter::free_image() {
    if (!image_ && !frame_map_) return;
    if (lent_out()) borrower_->take_back();
    borrower_ = nullptr;
    if (image_) {
        if (shm_ok_) {
            wait_read();
            XShmDetach(display_, &shm_);
            XSync(display_, False);
            image_->data = nullptr;  // the header may point into the segment: never freed as the image's data
            XDestroyImage(image_);
            shmdt(shm_.shmaddr);
        } else {
            XDestroyImage(image_);  // frees the data too
        }
    }
    if (frame_map_) munmap(frame_map_, frame_map_size_);
    frame_map_ = nullptr;
    frame_map_size_ = 0;
    image_ = nullptr;
    frame_ = nullptr;
    frame_stride_ = 0;
    shm_ok_ = false;
    staged_ = false;
    in_flight_ = false;
    completion_asked_ = false;
    pending_ = false;
    width_ = height_ = 0;
}

bool Presenter::layout_is_ours() const {
    XImage* probe = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (!probe) return false;
    const bool native_order = (probe->byte_order == LSBFirst) == host_is_little_endian();
    const bool ours = probe->bits_per_pixel == 32 && native_order && depth_ != 32 && visual_->red_mask == 0xFF0000 &&
                      visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
    XDestroyImage(probe);
    return ours;
}

bool Presenter::make_shm_image(int width, int height) {
    image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                             static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!image_) {
        shm_wanted_ = false;
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height);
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

void Presenter::make_image(int width, int height) {
    free_image();
    width_ = width;
    height_ = height;
    if (width <= 0 || height <= 0) return;
    if (shm_wanted_ && layout_is_ours()) {
        // The private frame, on huge pages where the system gives them: the
        // mapping is aligned to a huge page so that all of it can be.
        const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(Pixel);
        const std::size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* map = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            auto* base = static_cast<char*>(map);
            const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(base);
            char* aligned = base + ((kHugePage - at % kHugePage) % kHugePage);
            if (aligned > base) munmap(base, static_cast<std::size_t>(aligned - base));
            const std::size_t tail = static_cast<std::size_t>(base + size + kHugePage - (aligned + size));
            if (tail > 0) munmap(aligned + size, tail);
#ifdef MADV_HUGEPAGE
            madvise(aligned, size, MADV_HUGEPAGE);
#endif
            const int rows = std::min(height, kStagingRows);
            if (make_shm_image(width, rows) && image_->bytes_per_line == width * 4) {
                frame_map_ = aligned;
                frame_map_size_ = size;
                frame_ = reinterpret_cast<Pixel*>(aligned);  // zero pages: black
                frame_stride_ = static_cast<std::size_t>(width) * sizeof(Pixel);
                stage_size_ = static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(rows);
                staged_ = true;
            } else {
                munmap(aligned, size);
                if (image_) {  // laid out otherwise after all: a whole image below
                    XShmDetach(display_, &shm_);
                    XSync(display_, False);
                    image_->data = nullptr;
                    XDestroyImage(image_);
                    shmdt(shm_.shmaddr);
                    image_ = nullptr;
                    shm_ok_ = false;
                }
            }
        }
    }
    if (!image_ && shm_wanted_) make_shm_image(width, height);
    if (!image_) {
        image_ = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0, nullptr,
                              static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
        if (!image_) return;
        image_->data = static_cast<char*>(
            std::calloc(static_cast<std::size_t>(image_->bytes_per_line) * static_cast<std::size_t>(height), 1));
        if (!image_->data) {  // no memory for the picture: nothing is shown rather than a crash
            XDestroyImage(image_);
            image_ = nullptr;
            return;
        }
    }
    if (!staged_) {
        frame_ = reinterpret_cast<Pixel*>(image_->data);
        frame_stride_ = static_cast<std::size_t>(image_->bytes_per_line);
    }
    stage_used_ = 0;
    fresh_ = true;
    const bool native_order = (image_->byte_order == LSBFirst) == host_is_little_endian();
    const unsigned long colour_bits = visual_->red_mask | visual_->green_mask | visual_->blue_mask;
    alpha_ = depth_ == 32 ? static_cast<std::uint32_t>(~colour_bits & 0xFFFFFFFFul) : 0;
    direct_ = image_->bits_per_pixel == 32 && native_order && visual_->red_mask == 0xFF0000 &&
              visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
}

char* Presenter::frame_row(int y) const {
    return reinterpret_cast<char*>(frame_) + static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(frame_stride_);
}

void Presenter::convert(const Surface& picture, const Rect& r) {
    if (direct_ && !alpha_) {
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(frame_row(y) + r.x * 4, picture.row(y) + r.x, static_cast<std::size_t>(r.w) * 4);
        return;
    }
    if (direct_) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            auto* dst = reinterpret_cast<std::uint32_t*>(frame_row(y)) + r.x;
            const Pixel* src = picture.row(y) + r.x;
            for (int x = 0; x < r.w; ++x) dst[x] = src[x] | alpha_;
        }
        return;
    }
    for (int y = r.y; y < r.y + r.h; ++y) {
        const Pixel* src = picture.row(y);
        for (int x = r.x; x < r.x + r.w; ++x) {
            const Pixel p = src[x];
            const unsigned long v = alpha_ | place((p >> 16) & 0xFF, red_bits_, red_shift_) |
                                    place((p >> 8) & 0xFF, green_bits_, green_shift_) |
                                    place(p & 0xFF, blue_bits_, blue_shift_);
            XPutPixel(image_, x, y, v);
        }
    }
}

// The server reads a shared image while it handles the put: once it has
// answered a round trip after the last put, the image is free again. A plain
// put needs only to be sent. Staged, the core never draws into the segment,
// so the wait is left to the next write into it: the last put asks for a
// completion event, which by then has usually come with other input.
void Presenter::finish_puts() {
    if (staged_ && in_flight_) {
        send_pending(true);
        send_requests(display_);
        return;
    }
    if (in_flight_) {
        XSync(display_, False);
        in_flight_ = false;
    } else {
        XFlush(display_);
    }
    stage_used_ = 0;
}

void Presenter::send_pending(bool ask_completion) {
    if (!pending_) return;
    XShmPutImage(display_, drawable_, gc_, image_, 0, 0, pending_put_.x, pending_put_.y,
                 static_cast<unsigned>(pending_put_.w), static_cast<unsigned>(pending_put_.h),
                 ask_completion ? True : False);
    pending_ = false;
    if (ask_completion) completion_asked_ = true;
}

bool Presenter::is_our_completion(const XEvent& e) const {
    return shm_ok_ && e.type == completion_type_ &&
           reinterpret_cast<const XShmCompletionEvent&>(e).shmseg == shm_.shmseg;
}

void Presenter::wait_read() {
    if (!in_flight_) return;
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

void Presenter::put_staged(const Rect& r) {
    // Each rectangle is laid out in the staging segment as an image of its
    // own, row after row with no gap, so the tick's pixels fill one run of
    // memory; the image's header is pointed at it for the put. The last put
    // is held back so that the tick's end can ask for a completion on it.
    if (in_flight_ && completion_asked_) wait_read();  // the last tick's puts
    const std::size_t row_bytes = static_cast<std::size_t>(r.w) * 4;
    const int band = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(r.h), stage_size_ / row_bytes));
    for (int y = r.y; y < r.y + r.h;) {
        const int h = std::min(r.y + r.h - y, band);
        const std::size_t bytes = row_bytes * static_cast<std::size_t>(h);
        // A full staging segment is put, and waited for, before it is reused.
        if (stage_used_ + bytes > stage_size_) wait_read();
        send_pending(false);
        char* at = shm_.shmaddr + stage_used_;
        for (int i = 0; i < h; ++i)
            std::memcpy(at + static_cast<std::size_t>(i) * row_bytes, frame_row(y + i) + r.x * 4, row_bytes);
        image_->data = at;
        image_->width = r.w;
        image_->height = h;
        image_->bytes_per_line = r.w * 4;
        pending_put_ = Rect{r.x, y, r.w, h};
        pending_ = true;
        in_flight_ = true;
        stage_used_ += (bytes + 63) / 64 * 64;  // the next one on a cache line of its own
        y += h;
    }
}

void Presenter::put(const Rect& r) {
    if (staged_) {
        put_staged(r);
    } else if (shm_ok_) {
        XShmPutImage(display_, drawable_, gc_, image_, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                     static_cast<unsigned>(r.h), False);
        in_flight_ = true;
    } else {
        // A plain put carries the pixels in the request: the image is free
        // once the call returns.
        XPutImage(display_, drawable_, gc_, image_, r.x, r.y, r.x, r.y, static_cast<unsigned>(r.w),
                  static_cast<unsigned>(r.h));
    }
}

void Presenter::make_framebuffer(Surface& picture, int width, int height) {
    if (lent_out()) borrower_->take_back();
    borrower_ = nullptr;
    picture.resize(width, height);
    if (!image_ || picture.width() != width_ || picture.height() != height_)
        make_image(picture.width(), picture.height());
    fresh_ = true;
    if (!image_ || picture.width() <= 0 || picture.height() <= 0) return;
    if (!direct_ || alpha_ || frame_stride_ != static_cast<std::size_t>(picture.width()) * 4) return;
    picture.move_to(frame_);
    borrower_ = &picture;
}

void Presenter::present(const Surface& picture, std::span<const Rect> changed) {
    const Rect whole = bounds(picture);
    if (!image_ || picture.width() != width_ || picture.height() != height_)
        make_image(picture.width(), picture.height());
    if (!image_) return;
    // A lent picture is the image itself.
    const bool lent = lent_to(picture);
    if (fresh_) {
        if (!lent) convert(picture, whole);
        put(whole);
        fresh_ = false;
    } else {
        for (const Rect& c : changed) {
            const Rect r = intersect(c, whole);
            if (r.empty()) continue;
            if (!lent) convert(picture, r);
            put(r);
        }
    }
    finish_puts();
}

void Presenter::repaint(const Rect& r0) {
    if (!image_) return;
    const Rect r = intersect(r0, Rect{0, 0, width_, height_});
    if (r.empty()) return;
    put(r);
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
