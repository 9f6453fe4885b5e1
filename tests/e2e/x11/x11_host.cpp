// A stand-in for a screen-saver host in the end-to-end tests:
//   x11_host WxH [--fill RRGGBB] [--left RRGGBB] [--screenshot RRGGBB] [--argb 1]
//            [--input-only 1]
// makes a plain window at 0,0 (white, or filled with the given colour, its
// left half with the --left colour when given, so that a picture of it shows
// whether it was put in its place; with
// --argb in a 32-bit visual with alpha, as a compositing host may give; with
// --input-only a window that takes input only and has no pixels),
// optionally with a picture of the "desktop" in the _SCREENSAVER_SCREENSHOT
// property that a host puts there, prints the window's id, then follows
// commands on stdin, one a line, answering each with "ok":
//   resize W H   destroy   quit
//   remap-destroy  (unmaps and maps the window again, then destroys it at once)
//   transparent  (prints "transparent N": pixels of the window whose bits
//                outside the visual's colours are not all set)
//   x11_host --close ID
// asks the window ID to close, as a window manager does (WM_DELETE_WINDOW).
//   x11_host --paint DRAWABLE RRGGBB
// fills a window or pixmap with the colour, as a stand-in for a screen-saver
// daemon's picture helper.
// X errors are printed to stderr.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int on_error(Display* d, XErrorEvent* e) {
    char text[128] = {0};
    XGetErrorText(d, e->error_code, text, sizeof text - 1);
    std::fprintf(stderr, "x11_host: X error: %s\n", text);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: x11_host WxH [--fill RRGGBB] [--screenshot RRGGBB] | --close ID\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    XSetErrorHandler(on_error);
    if (std::strcmp(argv[1], "--close") == 0 && argc >= 3) {
        const Window target = std::strtoul(argv[2], nullptr, 0);
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = target;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, target, False, NoEventMask, &e);
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
    }
    if (std::strcmp(argv[1], "--paint") == 0 && argc >= 4) {
        const Drawable target = std::strtoul(argv[2], nullptr, 0);
        Window r = 0;
        int x = 0, y = 0;
        unsigned pw = 0, ph = 0, border = 0, depth = 0;
        if (!XGetGeometry(d, target, &r, &x, &y, &pw, &ph, &border, &depth)) return 1;
        XGCValues v{};
        v.foreground = static_cast<unsigned long>(std::strtol(argv[3], nullptr, 16));  // a 24-bit TrueColor screen
        GC gc = XCreateGC(d, target, GCForeground, &v);
        XFillRectangle(d, target, gc, 0, 0, pw, ph);
        XFreeGC(d, gc);
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
    }
    unsigned w = 0, h = 0;
    if (std::sscanf(argv[1], "%ux%u", &w, &h) != 2 || !w || !h) return 2;
    long screenshot = -1;
    long fill = 0xFFFFFF;
    long left = -1;
    bool argb = false;
    bool input_only = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--argb") == 0) argb = true;
        if (std::strcmp(argv[i], "--input-only") == 0) input_only = true;
        if (std::strcmp(argv[i], "--screenshot") == 0) screenshot = std::strtol(argv[i + 1], nullptr, 16);
        if (std::strcmp(argv[i], "--fill") == 0) fill = std::strtol(argv[i + 1], nullptr, 16);
        if (std::strcmp(argv[i], "--left") == 0) left = std::strtol(argv[i + 1], nullptr, 16);
    }

    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = static_cast<unsigned long>(fill);  // a 24-bit TrueColor screen
    Window win = 0;
    XVisualInfo vi{};
    if (input_only) {
        win = XCreateWindow(d, root, 0, 0, w, h, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect, &attrs);
    } else if (argb && XMatchVisualInfo(d, screen, 32, TrueColor, &vi)) {
        attrs.background_pixel |= 0xFF000000ul;
        attrs.border_pixel = 0;
        attrs.colormap = XCreateColormap(d, root, vi.visual, AllocNone);
        win = XCreateWindow(d, root, 0, 0, w, h, 0, 32, InputOutput, vi.visual,
                            CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap, &attrs);
    } else if (argb) {
        std::fprintf(stderr, "x11_host: no 32-bit visual\n");
        return 1;
    } else {
        win = XCreateWindow(d, root, 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attrs);
    }
    XStoreName(d, win, "x11_host");
    if (left >= 0 && !input_only) {
        // The two halves as the window's background, which the server paints.
        Pixmap bg = XCreatePixmap(d, win, w, h, static_cast<unsigned>(DefaultDepth(d, screen)));
        XGCValues v{};
        v.foreground = static_cast<unsigned long>(fill);
        GC gc = XCreateGC(d, bg, GCForeground, &v);
        XFillRectangle(d, bg, gc, 0, 0, w, h);
        XSetForeground(d, gc, static_cast<unsigned long>(left));
        XFillRectangle(d, bg, gc, 0, 0, w / 2, h);
        XFreeGC(d, gc);
        XSetWindowBackgroundPixmap(d, win, bg);
        XFreePixmap(d, bg);
    }
    if (screenshot >= 0) {
        const unsigned sw = static_cast<unsigned>(DisplayWidth(d, screen));
        const unsigned sh = static_cast<unsigned>(DisplayHeight(d, screen));
        Pixmap p = XCreatePixmap(d, root, sw, sh, static_cast<unsigned>(DefaultDepth(d, screen)));
        XGCValues v{};
        v.foreground = static_cast<unsigned long>(screenshot);  // a 24-bit TrueColor screen
        GC gc = XCreateGC(d, p, GCForeground, &v);
        XFillRectangle(d, p, gc, 0, 0, sw, sh);
        XFreeGC(d, gc);
        const Atom prop = XInternAtom(d, "_SCREENSAVER_SCREENSHOT", False);
        XChangeProperty(d, win, prop, XA_PIXMAP, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&p), 1);
    }
    XMapWindow(d, win);
    XSync(d, False);
    std::printf("0x%lx\n", static_cast<unsigned long>(win));
    std::fflush(stdout);

    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned nw = 0, nh = 0;
        if (std::sscanf(line, "resize %u %u", &nw, &nh) == 2 && nw && nh) {
            XResizeWindow(d, win, nw, nh);
        } else if (std::strncmp(line, "transparent", 11) == 0) {
            XWindowAttributes a{};
            XGetWindowAttributes(d, win, &a);
            long n = 0;
            if (XImage* img = XGetImage(d, win, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                                        AllPlanes, ZPixmap)) {
                const unsigned long colour = a.visual->red_mask | a.visual->green_mask | a.visual->blue_mask;
                const unsigned long extra = a.depth == 32 ? (~colour & 0xFFFFFFFFul) : 0;
                for (int y = 0; y < a.height; ++y)
                    for (int x = 0; x < a.width; ++x)
                        if ((XGetPixel(img, x, y) & extra) != extra) ++n;
                XDestroyImage(img);
            }
            std::printf("transparent %ld\n", n);
        } else if (std::strncmp(line, "destroy", 7) == 0) {
            XDestroyWindow(d, win);
        } else if (std::strncmp(line, "remap-destroy", 13) == 0) {
            // Shown anew, which asks the windows in it to paint again, and
            // destroyed before they can: their paint reaches a window that
            // is gone.
            XUnmapWindow(d, win);
            XMapWindow(d, win);
            XDestroyWindow(d, win);
        } else if (std::strncmp(line, "quit", 4) == 0) {
            break;
        }
        XSync(d, False);
        std::printf("ok\n");
        std::fflush(stdout);
    }
    XCloseDisplay(d);
    return 0;
}
