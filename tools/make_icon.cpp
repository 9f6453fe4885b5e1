// Writes the program's icon as a Windows icon file (assets/pomusaver.ico,
// which the Windows resource script embeds in the program file):
//   make_icon <output.ico>
// 16, 32, 48 and 256 pixels, made from the built-in pictures and the face
// drawn at 256 pixels (assets/window_icon_256*.xpm), so the file always
// matches the art.
#include <cstdio>
#include <fstream>

#include "tools/icon_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon <output.ico>\n");
        return 2;
    }
    const auto bytes = pomu::tools::encode_icon(pomu::tools::window_icon_images());
    if (bytes.empty()) {
        std::fprintf(stderr, "make_icon: the icon pictures do not fit an icon file\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
