// Fuzzes the recorder's picture reader on a file of the input's bytes (a
// PNG or a binary PPM, told by its first bytes), written to a scratch folder
// that the harness makes at its start and removes at its end. Whatever the
// bytes, the reader gives a picture of a size a drawing area may have, or
// the reason it cannot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/scratch_folder.h"
#include "pixels/surface.h"
#include "platform/headless/picture_file.h"
#include "saver/hack_mode.h"

namespace {

std::filesystem::path g_file;

// A failed check leaves no scratch folder behind either.
void require(bool ok) {
    if (ok) return;
    pomu::fuzz::remove_scratch_folder();
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_file = pomu::fuzz::make_scratch_folder("pomu-fuzz-picture") / "picture";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        require(static_cast<bool>(out));
    }
    pomu::Surface picture;
    const pomu::Result read = pomu::headless::read_picture(g_file.string(), picture);
    if (read) {
        require(picture.width() >= 1 && picture.width() <= pomu::kMaxDrawingSide);
        require(picture.height() >= 1 && picture.height() <= pomu::kMaxDrawingSide);
    }
    return 0;
}
