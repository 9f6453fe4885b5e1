// libwebp and libwebpmux loaded at run time, their functions looked up by
// name.
#include "platform/headless/webp_library.h"

#include "platform/posix/shared_library.h"

namespace pomu::headless {
namespace {

// The outcome of loading the libraries once, for the whole run.
struct Loaded {
    WebpFunctions functions;
    Result result;
};

const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        l.result = WebpFunctions::load(kWebpLibraryFile, kWebpMuxLibraryFile, l.functions);
        return l;
    }();
    return once;
}

}  // namespace

Result WebpFunctions::load(const char* webp_file, const char* mux_file, WebpFunctions& functions) {
    functions = {};
    posix::SharedLibrary libwebp, libwebpmux;
    if (Result r = posix::SharedLibrary::open(webp_file, libwebp); !r) return r;
    if (Result r = posix::SharedLibrary::open(mux_file, libwebpmux); !r) return r;
    WebpFunctions found;
#define POMU_WEBP_FIND(library, name) \
    if (Result r = library.find("WebP" #name, found.name); !r) return r;
#define POMU_WEBP_FIND_IN_WEBP(name) POMU_WEBP_FIND(libwebp, name)
#define POMU_WEBP_FIND_IN_MUX(name) POMU_WEBP_FIND(libwebpmux, name)
    POMU_WEBP_FUNCTIONS(POMU_WEBP_FIND_IN_WEBP)
    POMU_WEBP_MUX_FUNCTIONS(POMU_WEBP_FIND_IN_MUX)
#undef POMU_WEBP_FIND_IN_MUX
#undef POMU_WEBP_FIND_IN_WEBP
#undef POMU_WEBP_FIND
    // Their functions are called until the program ends.
    libwebp.keep();
    libwebpmux.keep();
    functions = found;
    return {};
}

Result load_webp() { return loaded().result; }

const WebpFunctions& webp() { return loaded().functions; }

}  // namespace pomu::headless
