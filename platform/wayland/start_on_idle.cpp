// The watcher that starts the saver on idle: one poll over the session's
// idle watch, the stop signals and the saver it runs.
#include "platform/wayland/start_on_idle.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/posix/helper_process.h"
#include "platform/posix/report.h"
#include "platform/posix/signals.h"
#include "platform/wayland/idle_watch.h"

namespace pomu::wayland {
namespace {

using Clock = posix::HelperProcess::Clock;

// A saver asked to end gets this long to give back what it holds before it
// is killed.
constexpr auto kStopGrace = std::chrono::seconds(3);

// The saver this watcher runs, with a descriptor that becomes readable when
// it ends.
class Saver {
public:
    Result start(const std::vector<std::string>& argv) {
        return posix::HelperProcess::start(argv, Clock::duration::max(), process_);
    }
    ~Saver() { end(); }

    bool running() const { return process_ != nullptr; }
    int fd() const { return process_ ? process_->ended_fd() : -1; }

    // Reaps it if it has ended by now, and says why where it failed.
    void reap_if_ended() {
        if (!process_) return;
        const auto state = process_->poll(Clock::now());
        if (state == posix::HelperProcess::State::running) return;
        if (state == posix::HelperProcess::State::failed) posix::report("the saver ended: " + process_->why());
        forget();
    }

    // Asks it to end (SIGTERM), waits the grace for it, then kills what is
    // left of its process group.
    void end() {
        if (!process_) return;
        process_->signal(SIGTERM);
        const auto until = Clock::now() + kStopGrace;
        while (process_->poll(Clock::now()) == posix::HelperProcess::State::running && Clock::now() < until) {
            pollfd p{process_->ended_fd(), POLLIN, 0};
            poll(&p, 1, 100);
        }
        process_->stop();
        forget();
    }

private:
    void forget() { process_.reset(); }

    std::unique_ptr<posix::HelperProcess> process_;
};

}  // namespace

Result run_start_on_idle(std::uint32_t seconds, const std::vector<std::string>& saver_argv) {
    std::unique_ptr<IdleWatch> watch;
    if (Result r = IdleWatch::open(seconds * 1000u, watch); !r) return r;
    posix::report("starts the saver after " + std::to_string(seconds) + " seconds without input (" +
                  watch->source() + ")");
    Saver saver;
    bool locked = false;
    std::vector<pollfd> fds;
    std::vector<SessionEvent> events;
    Result outcome;
    while (posix::stop_signal() == 0) {
        fds.clear();
        int timeout_ms = -1;
        if (posix::stop_signal_fd() >= 0) fds.push_back({posix::stop_signal_fd(), POLLIN, 0});
        const std::size_t first = fds.size();
        watch->prepare(fds, timeout_ms);
        const std::size_t saver_at = fds.size();
        if (saver.running()) fds.push_back({saver.fd(), POLLIN, 0});
        const int n = poll(fds.data(), fds.size(), timeout_ms);
        if (n < 0 && errno != EINTR) outcome = Result::failure(std::string("poll: ") + std::strerror(errno));
        events.clear();
        // Every prepare has its dispatch, a stop or a failed poll too.
        if (Result r = watch->dispatch(fds.data() + first, events); !r && outcome) outcome = r;
        if (!outcome) break;
        // A saver that has ended is reaped before the events are read, so
        // that an idle period heard at the same time may start the next.
        if (saver.running() && saver_at < fds.size() && fds[saver_at].revents) saver.reap_if_ended();
        for (SessionEvent e : events) {
            switch (e) {
                case SessionEvent::idle:
                    if (saver.running() || locked) break;
                    if (Result r = saver.start(saver_argv); !r) posix::report("cannot start the saver: " + r.reason());
                    break;
                case SessionEvent::locked:
                    locked = true;
                    saver.end();
                    break;
                case SessionEvent::unlocked: locked = false; break;
            }
        }
    }
    saver.end();
    return outcome;
}

}  // namespace pomu::wayland
