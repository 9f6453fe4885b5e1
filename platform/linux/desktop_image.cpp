// The daemon's picture of the desktop through its helper process.
#include "platform/linux/desktop_image.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_presenter.h"

extern char** environ;

namespace pomu::x11 {

std::string find_on_path(const std::string& name, const char* path_variable) {
    if (!path_variable) return {};
    std::string_view rest(path_variable);
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        // An empty or relative entry would name a folder that depends on
        // where the program was started from.
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate(dir);
            if (candidate.back() != '/') candidate += '/';
            candidate += name;
            struct stat st {};
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return {};
}

DesktopImage::DesktopImage(Display* display, Pixmap pixmap, int width, int height, pid_t pid)
    : display_(display), pixmap_(pixmap), width_(width), height_(height), pid_(pid), started_(Clock::now()) {}

std::unique_ptr<DesktopImage> DesktopImage::start(Display* display, Window window, int width, int height, int depth,
                                                  const std::string& program, std::string& why) {
    if (width <= 0 || height <= 0) {
        why = "the window has no size";
        return nullptr;
    }
    Pixmap pixmap = 0;
    {
        ErrorTrap trap(display);
        pixmap = XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                               static_cast<unsigned>(depth));
        // Black where the helper leaves the pixmap as it is.
        GC gc = XCreateGC(display, pixmap, 0, nullptr);
        XSetForeground(display, gc, BlackPixel(display, DefaultScreen(display)));
        XFillRectangle(display, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XFreeGC(display, gc);
        if (trap.failed()) {
            if (pixmap) XFreePixmap(display, pixmap);
            why = "cannot make a pixmap of the window's size";
            return nullptr;
        }
    }
    // The helper opens a connection of its own: the pixmap must exist on the
    // server before it starts.
    XSync(display, False);

    char window_id[32], pixmap_id[32];
    std::snprintf(window_id, sizeof window_id, "0x%lx", static_cast<unsigned long>(window));
    std::snprintf(pixmap_id, sizeof pixmap_id, "0x%lx", static_cast<unsigned long>(pixmap));
    std::string display_name = DisplayString(display);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--display"),
                               display_name.data(), window_id, pixmap_id, nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Signals this program catches are back at their defaults in the child.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        XFreePixmap(display, pixmap);
        why = "cannot start " + program;
        return nullptr;
    }
    return std::unique_ptr<DesktopImage>(new DesktopImage(display, pixmap, width, height, pid));
}

DesktopImage::~DesktopImage() {
    stop();
    ErrorTrap trap(display_);  // the connection's window may be gone already
    XFreePixmap(display_, pixmap_);
}

void DesktopImage::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
}

DesktopImage::State DesktopImage::poll(Clock::time_point now, std::string& why) {
    if (pid_ <= 0) return State::failed;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) {
        if (now - started_ < kTimeLimit) return State::running;
        stop();
        why = "it took longer than " + std::to_string(kTimeLimit.count()) + " seconds";
        return State::failed;
    }
    pid_ = 0;
    if (r < 0) {
        why = "it was lost";
        return State::failed;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return State::done;
    why = WIFSIGNALED(status) ? "it ended by signal " + std::to_string(WTERMSIG(status))
                              : "it ended with status " + std::to_string(WEXITSTATUS(status));
    return State::failed;
}

bool DesktopImage::read(Visual* visual, Surface& picture) {
    picture.resize(width_, height_);
    if (read_pixels(display_, pixmap_, visual, 0, 0, width_, height_, picture)) return true;
    picture.resize(0, 0);
    return false;
}

}  // namespace pomu::x11
