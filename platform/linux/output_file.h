// The files the recorder writes, so that nothing is lost: a regular file (or
// the file a symlink names) is written under a temporary name in its own
// folder and put in place only when it is complete and on the disk; until
// then, and on any failure, the file that was there stays as it was. Anything
// else (a pipe, a device, standard output) is written as a stream, and is
// never removed or replaced. Also the signals that end a recording. POSIX
// only; knows nothing of GIF or PNG.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

namespace pomu::linux_files {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // a file not put in place is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;

    // "-" is standard output. False, with the reason, when it cannot be
    // written at all (a folder, no such folder, no permission).
    bool open(const std::string& path, std::string& error);
    // All of `bytes`; false with the system's reason (a full disk, a closed
    // pipe, an end asked for by a signal).
    bool write(const void* bytes, std::size_t size, std::string& error);
    // Flushes the file to the disk and closes it; a stream is only flushed.
    bool finish(std::string& error);
    // Puts a finished file in place of the target (nothing to do for a stream).
    bool commit(std::string& error);
    // Removes the temporary file, if any; the target stays as it was.
    void discard();

    bool is_stream() const { return stream_; }
    // The stream is the process's standard output ("-", /dev/stdout).
    bool is_standard_output() const { return on_stdout_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;    // as given
    std::string target_;  // the regular file to replace (a symlink followed)
    std::string temp_;    // the temporary file beside it, while it exists
    int fd_ = -1;
    bool stream_ = false;
    bool on_stdout_ = false;
    bool own_fd_ = false;  // false for standard output
    unsigned mode_ = 0;    // the mode the file is to have
};

// SIGTERM, SIGINT and SIGHUP end a recording: once caught, the running
// writes fail, the recorder removes its temporary files and then ends by the
// same signal. A signal that was ignored when the program started (nohup, a
// shell's background job) stays ignored.
void catch_stop_signals();
// The signal caught, or 0.
int stop_signal();
// Ends the process by the signal caught (its default action).
[[noreturn]] void end_by_signal(int signal_number);

// Holds the stop signals back while the finished files are put in place, so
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

}  // namespace pomu::linux_files
