// The Wayland end-to-end tests' pictures: writes the test wallpaper, whose
// every pixel the tests know and which has detail at every pixel, and checks
// screenshots (binary PPM, as grim writes them) against it and against the
// bears' colours. Run as
//   wayland_picture wallpaper FILE.png W H
//   wayland_picture is-wallpaper SHOT.ppm [X Y W H]   every pixel (of the part) the wallpaper's
//   wayland_picture over-wallpaper SHOT.ppm MIN       bears over the wallpaper, nothing else (and
//                                                     most of the picture the wallpaper)
//   wayland_picture no-wallpaper SHOT.ppm MIN [X Y W H]   bears and no wallpaper pixel (in the part)
//   wayland_picture blocks SHOT.ppm K MIN             bears drawn in K x K blocks
//   wayland_picture finer SHOT.ppm K MIN              bears with detail finer than K x K blocks
//   wayland_picture crossing SHOT.ppm X               a bear across column X
//   wayland_picture square SHOT.ppm X Y SIDE          a white square there, black everywhere else
// MIN is the fewest bear pixels the picture must show. Exit status 0 when
// the picture is so, 1 with a line saying why not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "pixels/surface.h"
#include "scene/scene.h"
#include "state/module1.h"
#include "tools/png_file.h"

namespace {

using pomu::Pixel;

// The wallpaper's pixel at (x, y) of its output: never black, never white,
// never a colour of the bears (red stays below 0x80, green at 0x40 or
// above), and different from its neighbours everywhere, so a picture shown
// at half its resolution cannot pass for it.
Pixel wallpaper(std::int32_t x, std::int32_t y) {
    const std::uint32_t r = static_cast<std::uint32_t>(x * 7 + y * 3) & 0x7F;
    const std::uint32_t g = 0x40 | (static_cast<std::uint32_t>(x ^ y) & 0x3F);
    const std::uint32_t b = static_cast<std::uint32_t>(x * 13 + y * 5 + ((x * y) >> 4)) & 0xFF;
    return (r << 16) | (g << 8) | b;
}
bool could_be_wallpaper(Pixel p) { return ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) >= 0x40 && ((p >> 8) & 0xFF) < 0x80; }

struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<Pixel> pixels;
    Pixel at(std::int32_t x, std::int32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool read_ppm(const std::string& path, Picture& out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> out.width >> out.height >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || out.width <= 0 || out.height <= 0) {
        std::cerr << path << ": not a binary PPM of 8-bit channels\n";
        return false;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) {
        std::cerr << path << ": the picture ends early\n";
        return false;
    }
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = pomu::rgb(bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]);
    return true;
}

// The colours of the bears' colour sheet, and of those the ones that are
// neither black nor white (a bear's fur: what counts as "bear pixels").
struct Palette {
    std::set<Pixel> all;
    std::set<Pixel> fur;
};
Palette sheet_palette() {
    auto m = std::make_unique<pomu::Module1>();
    pomu::load_sheets(m->scene);
    Palette p;
    const pomu::Surface& s = m->scene.pat13;
    for (std::int32_t y = 0; y < s.height(); ++y)
        for (std::int32_t x = 0; x < s.width(); ++x) p.all.insert(s.at(x, y));
    for (Pixel c : p.all)
        if (c != pomu::kBlack && c != pomu::kWhite) p.fur.insert(c);
    return p;
}

bool fail(const std::string& why) {
    std::cout << why << "\n";
    return false;
}

bool write_wallpaper(const std::string& path, std::int32_t w, std::int32_t h) {
    pomu::tools::RgbaImage image{w, h, {}};
    image.rgba.reserve(static_cast<std::size_t>(w) * h * 4);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const Pixel p = wallpaper(x, y);
            image.rgba.push_back(static_cast<std::uint8_t>(p >> 16));
            image.rgba.push_back(static_cast<std::uint8_t>(p >> 8));
            image.rgba.push_back(static_cast<std::uint8_t>(p));
            image.rgba.push_back(255);
        }
    std::string error;
    const auto bytes = pomu::tools::encode_png(image, pomu::tools::PngLayout::rgba, error);
    if (bytes.empty()) return fail("cannot write the wallpaper: " + error);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out.good() || fail("cannot write " + path);
}

std::int64_t count_fur(const Picture& p, const Palette& pal, std::int32_t x0, std::int32_t y0, std::int32_t w,
                       std::int32_t h) {
    std::int64_t n = 0;
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x) n += pal.fur.count(p.at(x, y));
    return n;
}

std::string at_text(std::int32_t x, std::int32_t y, Pixel p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%d, %d) is #%06X", x, y, p);
    return text;
}

bool is_wallpaper(const Picture& p, std::int32_t x0, std::int32_t y0, std::int32_t w, std::int32_t h) {
    std::int64_t wrong = 0;
    std::string first;
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x)
            if (p.at(x, y) != wallpaper(x, y) && wrong++ == 0) first = at_text(x, y, p.at(x, y));
    std::cout << "     (" << wrong << " pixels differ from the wallpaper)\n";
    return wrong == 0 || fail("not the wallpaper: " + first);
}

bool over_wallpaper(const Picture& p, const Palette& pal, std::int64_t min) {
    std::int64_t wall = 0, bear = 0, other = 0;
    std::string first;
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x) {
            const Pixel c = p.at(x, y);
            if (c == wallpaper(x, y))
                ++wall;
            else if (pal.all.count(c))
                bear += pal.fur.count(c);
            else if (other++ == 0)
                first = at_text(x, y, c);
        }
    std::cout << "     (" << wall << " wallpaper pixels, " << bear << " bear pixels, " << other << " others)\n";
    if (other) return fail("a pixel that is neither the wallpaper's nor a bear's: " + first);
    if (bear < min) return fail("too few bear pixels");
    // Black is a bear's colour too: a picture all black but for bears is no
    // wallpaper under them.
    if (wall * 2 < static_cast<std::int64_t>(p.width) * p.height) return fail("too little of the wallpaper shows");
    return true;
}

bool no_wallpaper(const Picture& p, const Palette& pal, std::int64_t min, std::int32_t x0, std::int32_t y0,
                  std::int32_t w, std::int32_t h) {
    std::int64_t wall = 0;
    std::string first;
    for (std::int32_t y = y0; y < y0 + h; ++y)
        for (std::int32_t x = x0; x < x0 + w; ++x)
            if (p.at(x, y) == wallpaper(x, y) && wall++ == 0) first = at_text(x, y, p.at(x, y));
    const std::int64_t bear = count_fur(p, pal, x0, y0, w, h);
    std::cout << "     (" << wall << " wallpaper pixels, " << bear << " bear pixels)\n";
    if (wall) return fail("the wallpaper shows: " + first);
    if (bear < min) return fail("too few bear pixels");
    return true;
}

bool blocks(const Picture& p, const Palette& pal, std::int32_t k, std::int64_t min) {
    std::int64_t broken = 0;
    std::string first;
    for (std::int32_t by = 0; by + k <= p.height; by += k)
        for (std::int32_t bx = 0; bx + k <= p.width; bx += k) {
            const Pixel c = p.at(bx, by);
            for (std::int32_t y = by; y < by + k; ++y)
                for (std::int32_t x = bx; x < bx + k; ++x)
                    if (p.at(x, y) != c && broken++ == 0) first = at_text(x, y, p.at(x, y));
        }
    const std::int64_t bear = count_fur(p, pal, 0, 0, p.width, p.height);
    std::cout << "     (" << bear << " bear pixels, " << broken << " pixels unlike their block)\n";
    if (broken) return fail("not drawn in blocks of " + std::to_string(k) + ": " + first);
    if (bear < min) return fail("too few bear pixels");
    return true;
}

// Bears whose picture has detail finer than k x k blocks: a block of fur
// that is not one colour.
bool finer(const Picture& p, const Palette& pal, std::int32_t k, std::int64_t min) {
    std::int64_t mixed = 0;
    for (std::int32_t by = 0; by + k <= p.height; by += k)
        for (std::int32_t bx = 0; bx + k <= p.width; bx += k) {
            if (!pal.fur.count(p.at(bx, by))) continue;
            bool same = true;
            for (std::int32_t y = by; y < by + k && same; ++y)
                for (std::int32_t x = bx; x < bx + k && same; ++x) same = p.at(x, y) == p.at(bx, by);
            mixed += !same;
        }
    const std::int64_t bear = count_fur(p, pal, 0, 0, p.width, p.height);
    std::cout << "     (" << bear << " bear pixels, " << mixed << " blocks of fur not one colour)\n";
    if (bear < min) return fail("too few bear pixels");
    return mixed > 0 || fail("every block of fur is one colour: drawn coarser than the display's pixels");
}

// A bear across column x: on some row, fur within two pixels left of x and
// within two pixels right of it. Each lane holds one bear, so fur on both
// sides of the seam on one row is one bear.
bool crossing(const Picture& p, const Palette& pal, std::int32_t x) {
    if (x < 2 || x + 2 > p.width) return fail("the column lies outside the picture");
    for (std::int32_t y = 0; y < p.height; ++y) {
        const bool left = pal.fur.count(p.at(x - 1, y)) || pal.fur.count(p.at(x - 2, y));
        const bool right = pal.fur.count(p.at(x, y)) || pal.fur.count(p.at(x + 1, y));
        if (left && right) {
            std::cout << "     (a bear across column " << x << " on row " << y << ")\n";
            return true;
        }
    }
    return fail("no bear across column " + std::to_string(x));
}

// The presenter check's picture: white inside the square, black elsewhere.
bool square(const Picture& p, std::int32_t sx, std::int32_t sy, std::int32_t side) {
    std::int64_t wrong = 0;
    std::string first;
    for (std::int32_t y = 0; y < p.height; ++y)
        for (std::int32_t x = 0; x < p.width; ++x) {
            const bool inside = x >= sx && x < sx + side && y >= sy && y < sy + side;
            if (p.at(x, y) != (inside ? pomu::kWhite : pomu::kBlack) && wrong++ == 0) first = at_text(x, y, p.at(x, y));
        }
    std::cout << "     (" << wrong << " pixels other than the square on black)\n";
    return wrong == 0 || fail("not the square alone: " + first);
}

int usage() {
    std::cerr << "usage: wayland_picture wallpaper FILE.png W H | is-wallpaper SHOT [X Y W H] | over-wallpaper SHOT MIN |\n"
                 "       no-wallpaper SHOT MIN [X Y W H] | blocks SHOT K MIN | finer SHOT K MIN | crossing SHOT X |\n"
                 "       square SHOT X Y SIDE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    if (a.empty()) return usage();
    auto number = [&](std::size_t i) { return static_cast<std::int32_t>(std::atol(a[i].c_str())); };
    if (a[0] == "wallpaper" && a.size() == 4) return write_wallpaper(a[1], number(2), number(3)) ? 0 : 1;
    if (a.size() < 2) return usage();
    Picture shot;
    if (!read_ppm(a[1], shot)) return 1;
    const Palette pal = sheet_palette();
    for (Pixel c : pal.all)
        if (could_be_wallpaper(c)) {
            std::cerr << "the bears' colour " << at_text(0, 0, c) << " could be the wallpaper's\n";
            return 2;
        }
    bool ok = false;
    auto part = [&](std::size_t i, std::int32_t& x, std::int32_t& y, std::int32_t& w, std::int32_t& h) {
        x = number(i), y = number(i + 1), w = number(i + 2), h = number(i + 3);
        if (x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= shot.width && y + h <= shot.height) return true;
        std::cout << "the part lies outside the picture\n";
        return false;
    };
    std::int32_t x = 0, y = 0, w = shot.width, h = shot.height;
    if (a[0] == "is-wallpaper" && (a.size() == 2 || a.size() == 6)) {
        if (a.size() == 6 && !part(2, x, y, w, h)) return 1;
        ok = is_wallpaper(shot, x, y, w, h);
    } else if (a[0] == "over-wallpaper" && a.size() == 3)
        ok = over_wallpaper(shot, pal, number(2));
    else if (a[0] == "no-wallpaper" && a.size() == 3)
        ok = no_wallpaper(shot, pal, number(2), 0, 0, shot.width, shot.height);
    else if (a[0] == "no-wallpaper" && a.size() == 7) {
        if (!part(3, x, y, w, h)) return 1;
        ok = no_wallpaper(shot, pal, number(2), x, y, w, h);
    } else if (a[0] == "blocks" && a.size() == 4)
        ok = blocks(shot, pal, number(2), number(3));
    else if (a[0] == "finer" && a.size() == 4)
        ok = finer(shot, pal, number(2), number(3));
    else if (a[0] == "square" && a.size() == 5)
        ok = square(shot, number(2), number(3), number(4));
    else if (a[0] == "crossing" && a.size() == 3)
        ok = crossing(shot, pal, number(2));
    else
        return usage();
    return ok ? 0 : 1;
}
