// The signals that end a run of the program: SIGTERM, SIGINT and SIGHUP, as
// a screen-saver daemon, a terminal and a session send them. One catcher for
// every way of running: a caught signal is kept, wakes a wait on
// stop_signal_fd(), and makes a blocking write under way fail (the handler
// does not restart it), so that the run gives back what it holds, removes
// its temporary files and then ends by the same signal. POSIX only.
#pragma once

#include <signal.h>

namespace pomu::posix {

// What becomes of a stop signal that was ignored when the program started
// (nohup, a shell's background job, which ignores SIGINT): a recording keeps
// it ignored, so that it runs to its end; a run on a display, which has no
// end of its own, catches it all the same.
enum class IgnoredSignals { stay_ignored, caught };

// Catches the stop signals from now on.
void catch_stop_signals(IgnoredSignals ignored);
// The signal caught, or 0.
int stop_signal();
// A descriptor that becomes readable once a stop signal has come, for a run
// loop's poll; -1 before catch_stop_signals.
int stop_signal_fd();
// Ends the process by `signal_number` (its default action), as a daemon
// expects of a program it stopped.
[[noreturn]] void end_by_signal(int signal_number);

// Holds the stop signals back while finished files are put in place, so
// that a signal cannot leave some of them old and some new; a signal that
// came in the meantime is caught when this ends.
class HoldStopSignals {
public:
    HoldStopSignals();
    ~HoldStopSignals();
    HoldStopSignals(const HoldStopSignals&) = delete;
    HoldStopSignals& operator=(const HoldStopSignals&) = delete;

private:
    sigset_t saved_;  // the mask before
};

}  // namespace pomu::posix
