// The files the recorder writes, so that nothing is lost: a regular file (or
// the file a symlink names) is written under a temporary name in its own
// folder and put in place only when it is complete and on the disk; until
// then, and on any failure, the file that was there stays as it was. Anything
// else (a pipe, a device, standard output) is written as a stream, and is
// never removed or replaced, or, where only a regular file will do, refused
// without being opened. A write fails once a stop signal has come
// (platform/posix/signals.h). POSIX only; knows nothing of GIF or PNG.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "seam/result.h"

namespace pomu::posix {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // a file not put in place is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;

    // What becomes of a path that names a pipe, a device or a socket (and
    // of "-"): written in place as a stream, or refused without opening it.
    enum class Streams { written_in_place, refused };

    // "-" is standard output. Fails, with the reason, when it cannot be
    // written at all (a folder, no such folder, no permission, a loop of
    // symlinks; with Streams::refused anything but a regular file).
    Result open(const std::string& path, Streams streams = Streams::written_in_place);
    // All of `bytes`; fails with the system's reason (a full disk, a closed
    // pipe, an end asked for by a signal).
    Result write(const void* bytes, std::size_t size);
    // Flushes the file to the disk and closes it; a stream is only flushed.
    Result finish();
    // Puts a finished file in place of the target (nothing to do for a stream).
    Result commit();
    // Removes the temporary file, if any; the target stays as it was.
    void discard();

    bool is_stream() const { return stream_; }
    // The stream is the process's standard output ("-", /dev/stdout).
    bool is_standard_output() const { return on_stdout_; }
    const std::string& path() const { return path_; }
    // Bytes written since open.
    std::uint64_t bytes_written() const { return written_; }

private:
    std::string path_;    // as given
    std::string target_;  // the regular file to replace (a symlink followed)
    std::string temp_;    // the temporary file beside it, while it exists
    int fd_ = -1;
    bool stream_ = false;
    bool on_stdout_ = false;
    bool own_fd_ = false;  // false for standard output
    unsigned mode_ = 0;    // the mode the file is to have
    std::uint64_t written_ = 0;
};

}  // namespace pomu::posix
