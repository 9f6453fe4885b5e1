// The end-to-end tests' check of the desktop picture: takes it as the saver
// does and holds each output's picture against the picture the test gave
// the compositor as that output's wallpaper, pixel for pixel.
//   desktop_picture_check [--out FOLDER] X,Y,W,H=PICTURE ...
// Each argument is one output the picture must hold: its logical rectangle
// and its physical pixels (a PNG or binary PPM). Prints one line an output
// and ends with 0 when every output matches and there are no others; on a
// mismatch both pictures are written into FOLDER as PNG.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/picture_file.h"
#include "platform/wayland/desktop_picture.h"

namespace {

struct Expected {
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    std::string file;
};

bool parse(const std::string& arg, Expected& e) {
    const auto eq = arg.find('=');
    if (eq == std::string::npos) return false;
    e.file = arg.substr(eq + 1);
    return std::sscanf(arg.substr(0, eq).c_str(), "%d,%d,%d,%d", &e.x, &e.y, &e.w, &e.h) == 4;
}

void write_png(const std::string& path, const pomu::Surface& s) {
    std::vector<unsigned char> png;
    if (!pomu::headless::encode_png(s, png)) return;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    std::vector<Expected> expected;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) {
            out = argv[++i];
            continue;
        }
        Expected e;
        if (!parse(a, e)) {
            std::fprintf(stderr, "usage: desktop_picture_check [--out FOLDER] X,Y,W,H=PICTURE ...\n");
            return 2;
        }
        expected.push_back(e);
    }
    std::vector<pomu::wayland::OutputPicture> pictures;
    if (pomu::Result r = pomu::wayland::take_desktop_picture(pictures); !r) {
        std::printf("no picture: %s\n", r.reason().c_str());
        return 1;
    }
    bool all = pictures.size() == expected.size();
    if (!all) std::printf("%zu outputs in the picture, %zu expected\n", pictures.size(), expected.size());
    for (const Expected& e : expected) {
        const pomu::wayland::OutputPicture* got = nullptr;
        for (const auto& p : pictures)
            if (p.x == e.x && p.y == e.y) got = &p;
        if (!got) {
            std::printf("no output at %d,%d\n", e.x, e.y);
            all = false;
            continue;
        }
        pomu::Surface want;
        if (pomu::Result r = pomu::headless::read_picture(e.file, want); !r) {
            std::printf("%s: %s\n", e.file.c_str(), r.reason().c_str());
            return 2;
        }
        std::printf("output at %d,%d: logical %dx%d, %dx%d pixels", got->x, got->y, got->width, got->height,
                    got->pixels.width(), got->pixels.height());
        if (got->width != e.w || got->height != e.h) {
            std::printf(", but %dx%d logical expected\n", e.w, e.h);
            all = false;
            continue;
        }
        if (got->pixels.width() != want.width() || got->pixels.height() != want.height()) {
            std::printf(", but the wallpaper has %dx%d\n", want.width(), want.height());
            all = false;
            continue;
        }
        long differ = 0;
        int fx = -1, fy = -1;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                if (got->pixels.at(x, y) != want.at(x, y)) {
                    if (differ++ == 0) fx = x, fy = y;
                }
        if (differ == 0) {
            std::printf(", the wallpaper exactly\n");
            continue;
        }
        std::printf(", %ld pixels differ from the wallpaper, the first at %d,%d (%06X, not %06X)\n", differ, fx, fy,
                    got->pixels.at(fx, fy), want.at(fx, fy));
        all = false;
        if (!out.empty()) {
            const std::string stem = out + "/output-" + std::to_string(e.x) + "-" + std::to_string(e.y);
            write_png(stem + "-taken.png", got->pixels);
            write_png(stem + "-wallpaper.png", want);
        }
    }
    return all ? 0 : 1;
}
