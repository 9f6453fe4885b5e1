// The Wayland presenter against a real compositor: a white square moves over
// black on a window shown through the program's own shared-memory
// surface, and the test's screenshots must show that square and nothing
// else, however the compositor passed the buffers back and forth (a buffer
// that missed a frame is repaired before it is shown again). Commands on
// standard input, one a line, each answered on standard output:
//   move N     moves the square N times, one move each 20 ms, drawing as
//              the compositor's frames allow; answers "moved COMMITS"
//              (the commits made meanwhile)
//   shown      waits until the last picture is drawn and the compositor
//              has shown it; answers "shown X Y SIDE"
//   quit
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/wayland/display.h"
#include "platform/wayland/view.h"
#include "seam/host.h"

namespace {

using namespace pomu;
using namespace pomu::wayland;

constexpr std::int32_t kSide = 30;
constexpr int kMoveMs = 20;

int fail(const std::string& why) {
    std::cerr << "wayland_presenter_check: " << why << "\n";
    return 1;
}

}  // namespace

int main() {
    std::unique_ptr<Display> display;
    if (Result r = Display::open(display); !r) return fail(r.reason());
    WindowView view(*display, nullptr, false, 640, 480);
    bool resized = true;
    view.changed = [&] { resized = true; };
    while (!view.configured())
        if (wl_display_dispatch(display->display()) < 0) return fail("the connection broke");
    std::int32_t w = 0, h = 0;
    Surface picture;
    SurfaceFrame frame(picture);
    ShmSurface& shm = view.shm();

    std::int32_t step = 0;
    Rect square{0, 0, kSide, kSide};
    auto place_square = [&] {
        // Steps over the picture row by row, never onto the last place.
        const std::int32_t across = std::max(1, (w - kSide) / (kSide + 7));
        const std::int32_t down = std::max(1, (h - kSide) / (kSide + 5));
        const std::int32_t i = step % (across * down);
        const Rect old = square;
        square = {(i % across) * (kSide + 7), (i / across) * (kSide + 5), kSide, kSide};
        fill_rect(picture, old, kBlack);
        fill_rect(picture, square, kWhite);
        const Rect changed[2] = {old, square};
        shm.picture_changed(changed);
        ++step;
    };
    // The picture takes the window's size: all black, the square at its
    // first place.
    auto follow_size = [&] {
        if (!resized) return;
        resized = false;
        w = view.logical_w();
        h = view.logical_h();
        picture.resize(w, h);
        view.place({0, 0, w, h}, 1.0);
        shm.set_part({0, 0, w, h}, w, h);
        step = 0;
        square = {0, 0, kSide, kSide};
        place_square();
    };
    follow_size();
    auto draw = [&] {
        if (Result r = shm.draw(frame, [&] { view.before_commit(); }); !r) {
            std::cerr << r.reason() << "\n";
            std::exit(1);
        }
    };

    int moves_left = 0;
    std::uint64_t commits_before = 0;
    bool answer_shown = false;
    auto next_move = std::chrono::steady_clock::now();
    std::string input;
    for (;;) {
        wl_display_dispatch_pending(display->display());
        follow_size();
        draw();
        if (moves_left > 0 && std::chrono::steady_clock::now() >= next_move) {
            place_square();
            draw();
            next_move += std::chrono::milliseconds(kMoveMs);
            if (--moves_left == 0) std::cout << "moved " << shm.commits() - commits_before << std::endl;
            continue;
        }
        if (answer_shown && moves_left == 0 && !shm.wants_draw() && !shm.frame_pending()) {
            std::cout << "shown " << square.x << " " << square.y << " " << kSide << std::endl;
            answer_shown = false;
        }
        while (wl_display_prepare_read(display->display()) != 0) wl_display_dispatch_pending(display->display());
        wl_display_flush(display->display());
        pollfd fds[2] = {{wl_display_get_fd(display->display()), POLLIN, 0}, {0, POLLIN, 0}};
        const int r = poll(fds, 2, moves_left > 0 ? kMoveMs : 1000);
        if (r > 0 && (fds[0].revents & POLLIN)) {
            if (wl_display_read_events(display->display()) < 0) return fail("the connection broke");
        } else {
            wl_display_cancel_read(display->display());
        }
        if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP))) {
            char buf[256];
            const ssize_t n = read(0, buf, sizeof buf);
            if (n <= 0) return 0;
            input.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = input.find('\n')) != std::string::npos; input.erase(0, nl + 1)) {
                std::istringstream line(input.substr(0, nl));
                std::string cmd;
                line >> cmd;
                if (cmd == "move") {
                    line >> moves_left;
                    commits_before = shm.commits();
                    next_move = std::chrono::steady_clock::now();
                } else if (cmd == "shown") {
                    answer_shown = true;
                } else if (cmd == "quit") {
                    return 0;
                }
            }
        }
    }
}
