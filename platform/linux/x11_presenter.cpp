// The presenter and the reading of a drawable's pixels.
#include "platform/linux/x11_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/linux/x11_errors.h"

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
    if (!image_) return;
    if (lent_out()) borrower_->take_back();
    borrower_ = nullptr;
    if (shm_ok_) {
        XShmDetach(display_, &shm_);
        XSync(display_, False);
        image_->data = nullptr;
        XDestroyImage(image_);
        shmdt(shm_.shmaddr);
    } else {
        XDestroyImage(image_);  // frees the data too
    }
    image_ = nullptr;
    shm_ok_ = false;
    width_ = height_ = 0;
}

void Presenter::make_image(int width, int height) {
    free_image();
    width_ = width;
    height_ = height;
    if (width <= 0 || height <= 0) return;
    if (shm_wanted_) {
        image_ = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, nullptr, &shm_,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (image_) {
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
        } else {
            shm_wanted_ = false;
        }
    }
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
    fresh_ = true;
    const bool native_order = (image_->byte_order == LSBFirst) == host_is_little_endian();
    const unsigned long colour_bits = visual_->red_mask | visual_->green_mask | visual_->blue_mask;
    alpha_ = depth_ == 32 ? static_cast<std::uint32_t>(~colour_bits & 0xFFFFFFFFul) : 0;
    direct_ = image_->bits_per_pixel == 32 && native_order && visual_->red_mask == 0xFF0000 &&
              visual_->green_mask == 0xFF00 && visual_->blue_mask == 0xFF;
}

void Presenter::convert(const Surface& picture, const Rect& r) {
    if (direct_ && !alpha_) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            char* dst = image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line + r.x * 4;
            std::memcpy(dst, picture.row(y) + r.x, static_cast<std::size_t>(r.w) * 4);
        }
        return;
    }
    if (direct_) {
        for (int y = r.y; y < r.y + r.h; ++y) {
            auto* dst = reinterpret_cast<std::uint32_t*>(image_->data + static_cast<std::ptrdiff_t>(y) * image_->bytes_per_line) + r.x;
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
// put needs only to be sent.
void Presenter::finish_puts() {
    if (in_flight_) {
        XSync(display_, False);
        in_flight_ = false;
    } else {
        XFlush(display_);
    }
}

void Presenter::put(const Rect& r) {
    if (shm_ok_) {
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
    if (!direct_ || alpha_ || image_->bytes_per_line != picture.width() * 4) return;
    picture.move_to(reinterpret_cast<Pixel*>(image_->data));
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
