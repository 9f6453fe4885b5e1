// A scratch folder for the fuzz targets that read and write files: made
// once at the start, removed with all it holds when the run ends or a check
// fails (a sanitizer's report or a time-out ends the process at once and
// leaves it). It is on a
// memory file system where there is one (the settings store syncs every
// write to the disk, which would cost a real disk milliseconds an input),
// else under $TMPDIR or the system's temporary folder.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace pomu::fuzz {

inline std::filesystem::path g_scratch_folder;  // empty until made

inline void remove_scratch_folder() {
    std::error_code ec;
    if (!g_scratch_folder.empty()) std::filesystem::remove_all(g_scratch_folder, ec);
}

// Makes the folder, "NAME.XXXXXX", and has it removed at exit; aborts when
// it cannot be made.
inline std::filesystem::path make_scratch_folder(const char* name) {
    std::filesystem::path base;
    std::error_code ec;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        base = tmp;
    else if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        base = "/dev/shm";
    else
        base = std::filesystem::temp_directory_path();
    std::string folder = (base / (std::string(name) + ".XXXXXX")).string();
    if (!::mkdtemp(folder.data())) std::abort();
    g_scratch_folder = folder;
    std::atexit(remove_scratch_folder);
    return folder;
}

}  // namespace pomu::fuzz
