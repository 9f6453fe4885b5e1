// The Linux program on a Wayland compositor.
#include "platform/wayland/program.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/posix/report.h"
#include "platform/posix/saver_lock.h"
#include "platform/wayland/display.h"
#include "platform/wayland/host.h"
#include "platform/wayland/runs.h"
#include "platform/wayland/seat.h"
#include "state/module1.h"

namespace pomu::wayland {
namespace {

// How long --stop waits for the saver to go.
constexpr int kStopWaitMs = 5000;

const char* display_name() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name && *name ? name : "wayland-0";
}

Result lock_path(std::filesystem::path& path) {
    return posix::saver_lock_path(std::getenv("XDG_RUNTIME_DIR"), display_name(), path);
}

// A descriptor of process `pid` that stays with that process (a number
// may be reused once it ends); -1 where the kernel has none to give.
int open_process(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool signal_process(int pidfd, pid_t pid, int sig) {
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0) return syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0) == 0;
#endif
    (void)pidfd;
    return kill(pid, sig) == 0;
}

}  // namespace

int run_program(const HackCommandLine& line) {
    const bool saver = line.run == HackCommandLine::Run::system_switch;
    // The mark of a running saver comes first: a second start ends before
    // it touches the compositor.
    posix::SaverLock lock;
    if (saver) {
        std::filesystem::path path;
        bool taken = false;
        Result r = lock_path(path);
        if (r) r = lock.take(path, taken);
        if (!r) {
            posix::report("cannot tell whether a saver runs already: " + r.reason());
            return 1;
        }
        if (!taken) return 0;
    }

    std::unique_ptr<Display> display;
    if (Result r = Display::open(display); !r) {
        posix::report(r.reason());
        return 1;
    }
    int status = 0;
    {
        auto m = std::make_unique<Module1>();
        if (line.show_fps) {
            using Period = std::chrono::steady_clock::period;
            m->frame_rate.shown = true;
            m->frame_rate.clock_per_second = static_cast<std::uint64_t>(Period::den / Period::num);
        }
        WaylandHost host(line.overrides);
        Seat seat(display->seat(), display->shm(), display->compositor(),
                  saver ? PointerLook::hidden : PointerLook::arrow);
        status = saver ? run_saver(*display, seat, host, *m, line.scale)
                       : run_own_window(*display, seat, host, *m, line.scale, line.geometry, line.fullscreen);
    }
    // The surfaces are gone; the compositor hears of it before the lock goes.
    display->roundtrip().ok();
    display.reset();
    return status;
}

int stop_saver() {
    std::filesystem::path path;
    pid_t holder = 0;
    Result r = lock_path(path);
    if (r) r = posix::saver_lock_holder(path, holder);
    if (!r) {
        posix::report("cannot find the running saver: " + r.reason());
        return 1;
    }
    if (holder == 0) return 0;  // none runs

    // The descriptor holds on to the process itself; the holder is asked
    // again once it is open, so the signal cannot reach another process
    // that took the number meanwhile.
    const int pidfd = open_process(holder);
    pid_t again = 0;
    if (!posix::saver_lock_holder(path, again) || again != holder) {
        if (pidfd >= 0) close(pidfd);
        return 0;  // it ended meanwhile
    }
    if (!signal_process(pidfd, holder, SIGTERM)) {
        const std::string why = std::strerror(errno);
        if (pidfd >= 0) close(pidfd);
        posix::report("cannot end the saver (process " + std::to_string(holder) + "): " + why);
        return 1;
    }
    bool ended = false;
    if (pidfd >= 0) {
        // Readable once the process has ended.
        pollfd p{pidfd, POLLIN, 0};
        int rc = 0;
        do rc = poll(&p, 1, kStopWaitMs);
        while (rc < 0 && errno == EINTR);
        ended = rc > 0;
        close(pidfd);
    } else {
        for (int waited = 0; waited < kStopWaitMs && !ended; waited += 20) {
            pid_t now = 0;
            ended = posix::saver_lock_holder(path, now).ok() && now != holder;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!ended) {
        posix::report("the saver (process " + std::to_string(holder) + ") did not end within " +
                      std::to_string(kStopWaitMs / 1000) + " seconds");
        return 1;
    }
    return 0;
}

}  // namespace pomu::wayland
