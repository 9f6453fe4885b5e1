// libwebp's encoder and libwebpmux's animation encoder, loaded when the
// recorder first writes a WebP rather than with the program, so that every
// other run (on a display, or recording a GIF or an APNG) never maps them.
// The functions the WebP writer calls are looked up once into one table;
// libwebp's headers give each pointer the type of its function, so a
// signature cannot drift from the library's. Linux only.
#pragma once

#include <webp/encode.h>
#include <webp/mux.h>

#include "seam/result.h"

namespace pomu::headless {

// The shared libraries the WebP writer's functions come from: libwebpmux
// builds on libwebp.
inline constexpr const char* kWebpLibraryFile = "libwebp.so.7";
inline constexpr const char* kWebpMuxLibraryFile = "libwebpmux.so.3";

// The functions the WebP writer calls, as F(name) for WebPname: libwebp's
// (the Internal ones are what the headers' inline Init functions call,
// with the headers' version)...
#define POMU_WEBP_FUNCTIONS(F) \
    F(ConfigInitInternal)      \
    F(Free)                    \
    F(PictureAlloc)            \
    F(PictureFree)             \
    F(PictureInitInternal)     \
    F(ValidateConfig)
// ...and libwebpmux's.
#define POMU_WEBP_MUX_FUNCTIONS(F)     \
    F(AnimEncoderAdd)                  \
    F(AnimEncoderAssemble)             \
    F(AnimEncoderDelete)               \
    F(AnimEncoderGetError)             \
    F(AnimEncoderNewInternal)          \
    F(AnimEncoderOptionsInitInternal)

// The WebP functions of one loaded libwebp and libwebpmux: `PictureAlloc`
// is WebPPictureAlloc, and so on. All null until loaded.
struct WebpFunctions {
#define POMU_WEBP_POINTER(name) decltype(&::WebP##name) name = nullptr;
    POMU_WEBP_FUNCTIONS(POMU_WEBP_POINTER)
    POMU_WEBP_MUX_FUNCTIONS(POMU_WEBP_POINTER)
#undef POMU_WEBP_POINTER

    // Opens the shared libraries `webp_file` and `mux_file` and looks every
    // function up in its library; they stay loaded for good once they have
    // them all. Fails, with the loader's reason naming the library, when one
    // cannot be opened or lacks a function; `functions` is then all null.
    static Result load(const char* webp_file, const char* mux_file, WebpFunctions& functions);
};

// Loads libwebp and libwebpmux (kWebpLibraryFile, kWebpMuxLibraryFile) at
// the first call and keeps them; later calls give the first one's outcome.
Result load_webp();

// The functions of the libraries load_webp loads (loading them at the
// first call); each is null when that failed. Whoever holds an encoder or a
// picture of theirs has them.
const WebpFunctions& webp();

}  // namespace pomu::headless
