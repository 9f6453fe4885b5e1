// libsystemd loaded at run time, its sd-bus functions looked up by name.
#include "platform/wayland/sd_bus_library.h"

#include "platform/posix/shared_library.h"

namespace pomu::wayland {
namespace {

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
    posix::SharedLibrary library;
    if (Result r = posix::SharedLibrary::open(file, library); !r) return r;
    SdBusFunctions found;
#define POMU_SD_BUS_FIND(name) \
    if (Result r = library.find("sd_bus_" #name, found.name); !r) return r;
    POMU_SD_BUS_FUNCTIONS(POMU_SD_BUS_FIND)
#undef POMU_SD_BUS_FIND
    // Its functions are called until the program ends.
    library.keep();
    functions = found;
    return {};
}

Result load_sd_bus() { return loaded().result; }

const SdBusFunctions& sdbus() { return loaded().functions; }

}  // namespace pomu::wayland
