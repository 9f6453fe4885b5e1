// The end-to-end tests' idle watcher: the watcher of `pomusaver --after`,
// run with a stand-in for the saver, so that what it starts, when, and what
// it ends can be followed whatever the saver would show.
//   idle_starter SECONDS PROGRAM [ARG...]
// PROGRAM is an absolute path. Ends as `pomusaver --after` does.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/report.h"
#include "platform/posix/signals.h"
#include "platform/wayland/start_on_idle.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: idle_starter SECONDS PROGRAM [ARG...]\n");
        return 2;
    }
    pomu::posix::catch_stop_signals(pomu::posix::IgnoredSignals::caught);
    const std::vector<std::string> saver(argv + 2, argv + argc);
    const pomu::Result r = pomu::wayland::run_start_on_idle(static_cast<std::uint32_t>(std::atoi(argv[1])), saver);
    if (!r) pomu::posix::report(r.reason());
    if (const int sig = pomu::posix::stop_signal()) pomu::posix::end_by_signal(sig);
    return r ? 0 : 1;
}
