// libsystemd's sd-bus, loaded when the session bus is first wanted rather
// than with the program, so that a run without one (every run on X11)
// never maps libsystemd and what it brings (libgcrypt, liblzma, libzstd,
// liblz4, libcap). The functions the program calls are looked up once into
// one table; <systemd/sd-bus.h> gives each pointer the type of its
// function, so a signature cannot drift from the library's. Linux only.
#pragma once

#include <systemd/sd-bus.h>

#include "seam/result.h"

namespace pomu::wayland {

// The shared library the session bus comes from.
inline constexpr const char* kSdBusLibraryFile = "libsystemd.so.0";

// Every sd-bus function the program calls, as F(name) for sd_bus_name.
#define POMU_SD_BUS_FUNCTIONS(F)                                                                                   \
    F(add_match)                                                                                                   \
    F(call)                                                                                                        \
    F(call_method)                                                                                                 \
    F(error_free)                                                                                                  \
    F(error_has_name)                                                                                              \
    F(error_is_set)                                                                                                \
    F(flush_close_unref)                                                                                           \
    F(get_events)                                                                                                  \
    F(get_fd)                                                                                                      \
    F(get_timeout)                                                                                                 \
    F(is_open)                                                                                                     \
    F(message_append)                                                                                              \
    F(message_enter_container)                                                                                     \
    F(message_exit_container)                                                                                      \
    F(message_get_sender)                                                                                          \
    F(message_get_signature)                                                                                       \
    F(message_has_signature)                                                                                       \
    F(message_new_method_call)                                                                                     \
    F(message_read)                                                                                                \
    F(message_skip)                                                                                                \
    F(message_unref)                                                                                               \
    F(open_user)                                                                                                   \
    F(process)                                                                                                     \
    F(slot_unref)

// The sd-bus functions of one loaded libsystemd: `message_read` is
// sd_bus_message_read, and so on. All null until loaded.
struct SdBusFunctions {
#define POMU_SD_BUS_POINTER(name) decltype(&::sd_bus_##name) name = nullptr;
    POMU_SD_BUS_FUNCTIONS(POMU_SD_BUS_POINTER)
#undef POMU_SD_BUS_POINTER

    // Opens the shared library `file` and looks every function up in it;
    // the library stays loaded for good once it has them all. Fails, with
    // the loader's reason naming the library, when it cannot be opened or
    // lacks one; `functions` is then all null.
    static Result load(const char* file, SdBusFunctions& functions);
};

// Loads libsystemd (kSdBusLibraryFile) at the first call and keeps it;
// later calls give the first one's outcome.
Result load_sd_bus();

// The functions of the libsystemd load_sd_bus loads (loading it at the
// first call); each is null when that failed. Whoever holds a bus or a
// message has them.
const SdBusFunctions& sdbus();

}  // namespace pomu::wayland
