// libsystemd through dlopen, its sd-bus functions through dlsym.
#include "platform/wayland/sd_bus_library.h"

#include <dlfcn.h>

#include <string>

namespace pomu::wayland {
namespace {

// What the loader said went wrong last (dlerror), or `otherwise`.
std::string loader_error(const char* otherwise) {
    const char* e = dlerror();
    return e && *e ? e : otherwise;
}

// Looks `symbol` up in `handle` into `pointer`; fails with the loader's
// reason when it is not there.
template <typename Pointer>
Result look_up(void* handle, const char* symbol, Pointer& pointer) {
    dlerror();
    void* found = dlsym(handle, symbol);
    if (!found) return Result::failure(loader_error("the loader found nothing by that name"));
    pointer = reinterpret_cast<Pointer>(found);
    return {};
}

// The outcome of loading libsystemd once, for the whole run.
struct Loaded {
    SdBusFunctions functions;
    Result result;
};

const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        l.result = SdBusFunctions::load(kSdBusLibraryFile, l.functions);
        return l;
    }();
    return once;
}

}  // namespace

Result SdBusFunctions::load(const char* file, SdBusFunctions& functions) {
    functions = {};
    dlerror();
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Result::failure(std::string("cannot load ") + file + ": " + loader_error("the loader said nothing"));
    SdBusFunctions found;
#define POMU_SD_BUS_LOOK_UP(name)                                                                                 \
    if (Result r = look_up(handle, "sd_bus_" #name, found.name); !r) {                                           \
        dlclose(handle);                                                                                          \
        return Result::failure(std::string(file) + " has no sd_bus_" #name ": " + r.reason());                   \
    }
    POMU_SD_BUS_FUNCTIONS(POMU_SD_BUS_LOOK_UP)
#undef POMU_SD_BUS_LOOK_UP
    // Kept open: the functions are called until the program ends.
    functions = found;
    return {};
}

Result load_sd_bus() { return loaded().result; }

const SdBusFunctions& sdbus() { return loaded().functions; }

}  // namespace pomu::wayland
