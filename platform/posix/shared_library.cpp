// Shared libraries through dlopen and dlsym, their failures in the loader's
// own words.
#include "platform/posix/shared_library.h"

#include <dlfcn.h>

namespace pomu::posix {
namespace {

// What the loader said went wrong last (dlerror), or `otherwise`.
std::string loader_error(const char* otherwise) {
    const char* e = dlerror();
    return e && *e ? e : otherwise;
}

}  // namespace

Result SharedLibrary::open(const char* file, SharedLibrary& library) {
    library.close();
    dlerror();
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Result::failure(std::string("cannot load ") + file + ": " + loader_error("the loader said nothing"));
    library.file_ = file;
    library.handle_ = handle;
    return {};
}

Result SharedLibrary::find_symbol(const char* symbol, void*& address) const {
    address = nullptr;
    if (!handle_) return Result::failure(std::string("no library to find ") + symbol + " in");
    dlerror();
    void* found = dlsym(handle_, symbol);
    if (!found)
        return Result::failure(file_ + " has no " + symbol + ": " +
                               loader_error("the loader found nothing by that name"));
    address = found;
    return {};
}

void SharedLibrary::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
    file_.clear();
}

}  // namespace pomu::posix
