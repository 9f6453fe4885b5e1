// A stand-in client for measuring what shared-memory puts cost the X server:
// every 20 ms it puts COUNT rectangles of W x H pixels onto the root window,
// the last asking for a completion event, as the saver's presenter does; it
// ends after SECONDS. LAYOUT "packed" lays each rectangle's rows one after
// the other in the segment, as the presenter's staging does; "screen" puts
// them from a screen-size image, where each row lies a screen row from the
// next; "written" is "packed" with every byte of a rectangle written anew
// before its put, as a client that composes the picture there does, so the
// server reads lines the client's core has just written; "ring" is "written"
// from one of two places a tick after the other, as a ring of staging areas
// holding two ticks has it; "lanes" is "ring" with the rectangles spread
// down the whole height of the screen, one lane each, as the bears walk.
// "replay" puts, tick after tick, the rectangles of a list that
// bench/put_list.cpp wrote (the saver's own puts), each written anew and
// packed one after the other in a ring, so the server gets the same
// requests as from the saver, without the scene. Not a test: the
// scripts beside it read the server's CPU time.
//   put_cost COUNT W H SECONDS LAYOUT
//   put_cost replay LIST SECONDS
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Put {
    int x, y, w, h;
};

// The list's ticks: a line "x y w h" a put, "-" after each tick.
std::vector<std::vector<Put>> read_list(const char* path) {
    std::vector<std::vector<Put>> ticks(1);
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line == "-") {
            ticks.emplace_back();
            continue;
        }
        Put p{};
        if (std::istringstream(line) >> p.x >> p.y >> p.w >> p.h && p.w > 0 && p.h > 0) ticks.back().push_back(p);
    }
    ticks.pop_back();
    return ticks;
}

// A shared segment of `size` bytes, attached by the server, with an image
// header of w x h pixels over it; nullptr where that fails.
XImage* attach_segment(Display* d, XShmSegmentInfo& shm, int w, int h, std::size_t size) {
    const int screen = DefaultScreen(d);
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)),
                                    ZPixmap, nullptr, &shm, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (!image) return nullptr;
    if (size == 0) size = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(h);
    shm.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shm.shmid < 0) return nullptr;
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    const bool attached = XShmAttach(d, &shm);
    XSync(d, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);
    if (!attached) return nullptr;
    std::memset(shm.shmaddr, 0x55, size);
    return image;
}

// The end of a tick: the requests sent, 20 ms asleep, the events read.
void end_tick(Display* d) {
    XFlush(d);
    timespec pause{0, 20'000'000};
    nanosleep(&pause, nullptr);
    while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
    }
}

// Every 20 ms one tick of the list, over and over, for SECONDS.
int replay(Display* d, const char* path, int seconds) {
    const auto ticks = read_list(path);
    if (ticks.empty() || seconds < 1) return 2;
    const Window root = RootWindow(d, DefaultScreen(d));
    XShmSegmentInfo shm{};
    const std::size_t size = std::size_t{4} << 20;
    XImage* image = attach_segment(d, shm, 1, 1, size);
    if (!image) return 1;
    GC gc = XCreateGC(d, root, 0, nullptr);
    std::size_t at = 0;
    for (int frame = 0; frame < seconds * 50; ++frame) {
        const auto& tick = ticks[static_cast<std::size_t>(frame) % ticks.size()];
        for (std::size_t k = 0; k < tick.size(); ++k) {
            const Put& p = tick[k];
            const std::size_t bytes = static_cast<std::size_t>(p.w) * static_cast<std::size_t>(p.h) * 4;
            if (bytes > size) return 2;
            if (at + bytes > size) at = 0;
            std::memset(shm.shmaddr + at, frame & 0xFF, bytes);
            image->data = shm.shmaddr + at;
            image->width = p.w;
            image->height = p.h;
            image->bytes_per_line = p.w * 4;
            XShmPutImage(d, root, gc, image, 0, 0, p.x, p.y, static_cast<unsigned>(p.w), static_cast<unsigned>(p.h),
                         k + 1 == tick.size() ? True : False);
            at += (bytes + 63) / 64 * 64;
        }
        end_tick(d);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "replay") == 0) {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return 2;
        const int status = replay(d, argv[2], std::atoi(argv[3]));
        XCloseDisplay(d);
        return status;
    }
    if (argc != 6) {
        std::fprintf(stderr,
                     "usage: put_cost COUNT W H SECONDS packed|written|ring|lanes|screen\n"
                     "       put_cost replay LIST SECONDS\n");
        return 2;
    }
    const int count = std::atoi(argv[1]), w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    const int seconds = std::atoi(argv[4]);
    const bool lanes = std::strcmp(argv[5], "lanes") == 0;
    const bool ring = lanes || std::strcmp(argv[5], "ring") == 0;
    const bool written = ring || std::strcmp(argv[5], "written") == 0;
    const bool packed = written || std::strcmp(argv[5], "packed") == 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d || count < 1 || w < 1 || h < 1 || seconds < 1) return 2;
    const int screen = DefaultScreen(d);
    const int sw = DisplayWidth(d, screen), sh = DisplayHeight(d, screen);
    if (w > sw || h > sh) return 2;
    const Window root = RootWindow(d, screen);
    XShmSegmentInfo shm{};
    XImage* image = attach_segment(d, shm, sw, sh, 0);
    if (!image) return 1;
    const std::size_t size = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(sh);
    GC gc = XCreateGC(d, root, 0, nullptr);
    for (int frame = 0; frame < seconds * 50; ++frame) {
        for (int k = 0; k < count; ++k) {
            // Spread over the screen and moving, as bears in their lanes.
            const int x = (k * 137 + frame * 7) % (sw - w + 1);
            const int y = lanes ? k * (sh - h) / count : (k * 71) % (sh - h + 1);
            const Bool last = k == count - 1 ? True : False;
            if (!packed) {
                XShmPutImage(d, root, gc, image, x, y, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), last);
                continue;
            }
            // Rectangle k's rows from byte k * w * h * 4 on, rounded up to a
            // cache line, as an image of its own size.
            const std::size_t tick_bytes = (static_cast<std::size_t>(count) * w * h * 4 + 63) / 64 * 64;
            const std::size_t at =
                ((ring && frame % 2 ? tick_bytes : 0) + (static_cast<std::size_t>(k) * w * h * 4 + 63) / 64 * 64) % size;
            if (at + static_cast<std::size_t>(w) * h * 4 > size) return 2;
            if (written) std::memset(shm.shmaddr + at, frame & 0xFF, static_cast<std::size_t>(w) * h * 4);
            image->data = shm.shmaddr + at;
            image->width = w;
            image->height = h;
            image->bytes_per_line = w * 4;
            XShmPutImage(d, root, gc, image, 0, 0, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), last);
        }
        end_tick(d);
    }
    XCloseDisplay(d);
    return 0;
}
