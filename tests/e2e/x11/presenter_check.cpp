// Checks the X presenter against the server it presents to, on the
// display in $DISPLAY:
//   presenter_check shm|plain
// A picture is presented whole and by changed rectangles, composed into the
// presenter's staging area (straight into it where the screen's pixels are
// laid out as ours), with no wait of the caller's own between a present and
// the next drawing; after each step the pixmap must hold exactly the
// picture. Then a framebuffer of another size, a picture taller than the
// staging ring, ticks going round the ring, the completion events (asked
// only as the ring moves on), and a repaint, which must compose afresh from
// the picture (the presenter keeps no copy of its own). Prints one line a
// check and exits 1 when any failed.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/x11/errors.h"
#include "platform/x11/presenter.h"
#include "pixels/surface.h"
#include "seam/host.h"

namespace {

using namespace pomu;

int g_failed = 0;

void check(const char* what, bool ok) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok) ++g_failed;
}

// What the server keeps of a colour on this visual: the top bits of each
// channel, as read back.
Pixel kept(Pixel p, const Visual* v) {
    auto bits = [](unsigned long m) {
        int n = 0;
        for (; m; m &= m - 1) ++n;
        return n;
    };
    auto keep = [](unsigned c, int n) { return n >= 8 ? c : c & (0xFFu << (8 - n)) & 0xFFu; };
    return rgb(static_cast<int>(keep((p >> 16) & 0xFF, bits(v->red_mask))),
               static_cast<int>(keep((p >> 8) & 0xFF, bits(v->green_mask))),
               static_cast<int>(keep(p & 0xFF, bits(v->blue_mask))));
}

// Whether the pixmap holds the picture (as far as the visual keeps it).
bool shows(Display* d, Pixmap pixmap, Visual* v, const Surface& picture) {
    XSync(d, False);
    Surface got(picture.width(), picture.height());
    if (!x11::read_pixels(d, pixmap, v, 0, 0, picture.width(), picture.height(), got)) return false;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((got.at(x, y) & 0xF0F0F0) != (kept(picture.at(x, y), v) & 0xF0F0F0)) {
                std::printf("  first difference at (%d, %d): 0x%06x shown, 0x%06x drawn\n", x, y, got.at(x, y),
                            picture.at(x, y));
                return false;
            }
    return true;
}

void paint(Surface& s, const Rect& r, Pixel seed) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            s.at(x, y) = (seed * 2654435761u + static_cast<Pixel>(x * 131 + y * 7919)) & kColourBits;
}

}  // namespace

int main(int argc, char** argv) {
    const bool shm = argc > 1 && std::strcmp(argv[1], "shm") == 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "presenter_check: no display\n");
        return 2;
    }
    x11::install_error_handlers();
    const int screen = DefaultScreen(d);
    Visual* v = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    const bool ours = depth == 24 && v->red_mask == 0xFF0000 && v->green_mask == 0xFF00 && v->blue_mask == 0xFF;
    const Pixmap pixmap = XCreatePixmap(d, RootWindow(d, screen), 400, 300, static_cast<unsigned>(depth));

    auto presenter = std::make_unique<x11::Presenter>(d, pixmap, v, depth, shm);
    Surface picture(320, 200);
    const SurfaceFrame frame(picture);
    presenter->resize(320, 200);
    check(ours ? "the picture composes straight into the staging area on this visual"
               : "the picture is composed aside and converted on this visual",
          presenter->composes_in_place() == ours);
    paint(picture, bounds(picture), 1);
    presenter->present(frame, {});
    check("a first picture is put whole", shows(d, pixmap, v, picture));
    check(shm ? "through shared memory" : "through plain images", presenter->using_shm() == shm);

    // Ticks: draw a few rectangles right after the last present, present
    // just those.
    bool each = true;
    for (Pixel tick = 2; tick < 12; ++tick) {
        const Rect a{static_cast<int>(tick * 23 % 250), static_cast<int>(tick * 17 % 150), 60, 40};
        const Rect b{static_cast<int>(tick * 41 % 280), static_cast<int>(tick * 29 % 180), 35, 20};
        paint(picture, a, tick);
        paint(picture, b, tick + 100);
        const Rect changed[] = {a, b, {300, 190, 50, 50}};  // the last one partly outside
        presenter->present(frame, changed);
        each = shows(d, pixmap, v, picture) && each;
    }
    check("ten ticks of changed rectangles show exactly what was drawn", each);

    // An Expose: the part is composed afresh from the picture of the last
    // present. The picture changed since without a present, so what shows
    // is the new picture's part, not a copy kept from before.
    {
        GC gc = XCreateGC(d, pixmap, 0, nullptr);
        XFillRectangle(d, pixmap, gc, 40, 30, 100, 80);  // the exposed part, spoilt
        XFreeGC(d, gc);
        paint(picture, {40, 30, 100, 80}, 33);
        presenter->repaint({40, 30, 100, 80});
        check("a repaint composes the part again from the picture", shows(d, pixmap, v, picture));
    }

    // A framebuffer of another size: the first present after it puts the
    // whole picture even where the caller names nothing.
    Surface smaller(200, 120);
    const SurfaceFrame small_frame(smaller);
    presenter->resize(200, 120);
    paint(smaller, bounds(smaller), 50);
    presenter->present(small_frame, {});
    check("the new framebuffer is put whole", shows(d, pixmap, v, smaller));
    paint(smaller, {10, 10, 30, 30}, 60);
    const Rect changed[] = {{10, 10, 30, 30}};
    presenter->present(small_frame, changed);
    check("drawn into after the new size", shows(d, pixmap, v, smaller));

    // A present of a picture of another size than the last resize remakes
    // the framebuffer by itself and puts all of it.
    {
        Surface own(160, 90);
        paint(own, bounds(own), 80);
        x11::Presenter other(d, pixmap, v, depth, shm);
        other.present(SurfaceFrame(own), {});
        check("a picture presented without a resize is put whole", shows(d, pixmap, v, own));
    }

    // A tall, narrow picture: more rows than one area of the staging ring
    // holds, and more than the whole ring, so a whole put goes in bands
    // round the ring, and a tick whose rectangles add up to more than the
    // ring holds waits for the server's read before reusing an area.
    {
        const int ring_rows = static_cast<int>(x11::Presenter::kAreas * x11::Presenter::kMaxAreaBytes / (64 * 4));
        const int height = ring_rows + ring_rows / 4;
        const Pixmap tall = XCreatePixmap(d, RootWindow(d, screen), 64, static_cast<unsigned>(height),
                                          static_cast<unsigned>(depth));
        x11::Presenter narrow(d, tall, v, depth, shm);
        Surface pic(64, height);
        const SurfaceFrame pic_frame(pic);
        narrow.resize(64, height);
        paint(pic, bounds(pic), 7);
        narrow.present(pic_frame, {});
        check("a picture taller than the staging ring is put whole", shows(d, tall, v, pic));
        std::vector<Rect> many;
        for (int y = 0; y + 90 <= height; y += 100) many.push_back({0, y, 64, 90});
        for (const Rect& r : many) paint(pic, r, 8);
        narrow.present(pic_frame, many);
        check("a tick of more pixels than the staging ring holds", shows(d, tall, v, pic));
        if (shm) {
            const std::size_t first = narrow.area_bytes();
            narrow.present(pic_frame, many);
            check("ticks of more than two areas make the ring's areas larger, up to their largest",
                  first == x11::Presenter::kMinAreaBytes && narrow.area_bytes() == x11::Presenter::kMaxAreaBytes &&
                      shows(d, tall, v, pic));
        }

        // Small ticks, one after the other without waiting: each shows what
        // was drawn, and a completion event is asked for only when the ring
        // moves on from an area, not every tick.
        XSync(d, False);
        while (XPending(d)) {  // what the other presenters left (they wait at their next present)
            XEvent e;
            XNextEvent(d, &e);
            narrow.note_event(e);
        }
        const std::int64_t asked_before = narrow.completions_asked();
        bool small_each = true;
        constexpr int kTicks = 40;
        for (int t = 0; t < kTicks; ++t) {
            const Rect r{t % 20, (t * 97) % (height - 40), 40, 40};
            paint(pic, r, static_cast<Pixel>(20 + t));
            narrow.present(pic_frame, std::span<const Rect>(&r, 1));
            small_each = shows(d, tall, v, pic) && small_each;
        }
        check("forty small ticks each show what was drawn", small_each);
        // 40 x 40 pixels of 4 bytes a tick: an area holds dozens of them.
        const std::int64_t asked = narrow.completions_asked() - asked_before;
        check(shm ? "small ticks ask for a completion only as the ring moves on" : "no completion asked for",
              shm ? asked <= 1 : asked == 0);
        // The completion of a shared put comes as an event, which the
        // presenter takes; any other event is left to the caller.
        XSync(d, False);
        int taken = 0, others = 0;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (narrow.note_event(e))
                ++taken;
            else
                ++others;
        }
        check("every completion event asked for is taken, nothing else", taken == asked && others == 0);
        // Ticks that go round the ring several times: before an area is
        // written again the server has read it, whether its completion
        // event was taken by the caller or not.
        bool rounds = true;
        const int band_rows = ring_rows / 6;
        for (int t = 0; t < 16; ++t) {
            const Rect r{0, (t * band_rows) % (height - band_rows), 64, band_rows};
            paint(pic, r, static_cast<Pixel>(200 + t));
            narrow.present(pic_frame, std::span<const Rect>(&r, 1));
            if (t % 3 == 0) {
                while (XPending(d)) {
                    XEvent e;
                    XNextEvent(d, &e);
                    narrow.note_event(e);
                }
            }
        }
        rounds = shows(d, tall, v, pic);
        check("ticks going round the ring several times show what was drawn", rounds);
        paint(pic, {20, 500, 30, 30}, 10);
        const Rect after[] = {{20, 500, 30, 30}};
        narrow.present(pic_frame, after);
        check("drawn after the completions were taken", shows(d, tall, v, pic));
        XFreePixmap(d, tall);
    }
    presenter.reset();

    check("no X error", x11::reported_error_count() == 0);
    XFreePixmap(d, pixmap);
    XCloseDisplay(d);
    return g_failed ? 1 : 0;
}
