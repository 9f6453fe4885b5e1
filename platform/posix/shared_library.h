// Shared libraries loaded while the program runs (dlopen) rather than with
// it, for what only some runs use: a run that never asks for one never maps
// it nor what it brings. POSIX only.
#pragma once

#include <string>

#include "seam/result.h"

namespace pomu::posix {

// One shared library, opened with its symbols kept to itself (RTLD_LOCAL)
// and every one bound at once (RTLD_NOW). It is given back when this goes,
// unless kept: the functions found in a kept one are called from anywhere,
// for as long as the program runs.
class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary() { close(); }
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Opens the library `file` (a name the loader looks for, as
    // "libfoo.so.1"). Fails with the loader's reason: "cannot load FILE:
    // ...".
    static Result open(const char* file, SharedLibrary& library);

    // The function `symbol` of the library, into `pointer`, whose type is
    // the function's own. Fails with the loader's reason: "FILE has no
    // SYMBOL: ...".
    template <typename Function>
    Result find(const char* symbol, Function*& pointer) const {
        void* address = nullptr;
        if (Result r = find_symbol(symbol, address); !r) return r;
        pointer = reinterpret_cast<Function*>(address);
        return {};
    }

    // The library stays loaded until the program ends, and this holds it no
    // longer: what was found in it may be called from anywhere.
    void keep() {
        handle_ = nullptr;
        file_.clear();
    }

    // Gives the library back, for one whose functions are not wanted after
    // all; nothing found in it may be called after.
    void close();

private:
    Result find_symbol(const char* symbol, void*& address) const;
    std::string file_;
    void* handle_ = nullptr;
};

}  // namespace pomu::posix
