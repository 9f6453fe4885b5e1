// A stand-in for a screen-saver host in the end-to-end tests: it makes a
// plain window (mapped at 0,0), optionally with a picture of the "desktop"
// in the _SCREENSAVER_SCREENSHOT property that a host puts there, prints the
// window's id, then follows commands on stdin, one a line:
//   resize W H   destroy   quit
// and answers each with "ok". X errors are printed to stderr.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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
        std::fprintf(stderr, "usage: x11_host WxH [--screenshot RRGGBB]\n");
        return 2;
    }
    unsigned w = 0, h = 0;
    if (std::sscanf(argv[1], "%ux%u", &w, &h) != 2 || !w || !h) return 2;
    long screenshot = -1;
    if (argc >= 4 && std::strcmp(argv[2], "--screenshot") == 0) screenshot = std::strtol(argv[3], nullptr, 16);

    Display* d = XOpenDisplay(nullptr);
    if (!d) return 1;
    XSetErrorHandler(on_error);
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    XSetWindowAttributes attrs{};
    attrs.override_redirect = True;
    attrs.background_pixel = WhitePixel(d, screen);
    const Window win = XCreateWindow(d, root, 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                                     CWOverrideRedirect | CWBackPixel, &attrs);
    XStoreName(d, win, "x11_host");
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
        } else if (std::strncmp(line, "destroy", 7) == 0) {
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
