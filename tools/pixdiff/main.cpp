// pixdiff A.png B.png: how many pixels of two pictures of one size differ,
// the largest difference of any channel, the box holding every difference and
// how many pixels differ by more than one step (more than rounding).
// Exit status: 0 when the pictures are the same, 1 when they differ, 2 when
// one cannot be read or their sizes differ.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gfx/image.hpp"

namespace gfx = platform::gfx;

namespace {

bool load(const char* path, gfx::Image& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        std::fprintf(stderr, "pixdiff: cannot open %s\n", path);
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto img = gfx::decodeImage(bytes, path, 1 << 14);
    if (!img) {
        std::fprintf(stderr, "pixdiff: %s: %s\n", path, img.error().text().c_str());
        return false;
    }
    out = *img;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pixdiff A.png B.png\n");
        return 2;
    }
    gfx::Image a, b;
    if (!load(argv[1], a) || !load(argv[2], b)) return 2;
    if (a.width() != b.width() || a.height() != b.height()) {
        std::fprintf(stderr, "pixdiff: sizes differ: %dx%d and %dx%d\n", a.width(), a.height(), b.width(),
                     b.height());
        return 2;
    }
    long differ = 0, overOne = 0;
    int maxDiff = 0, x0 = a.width(), y0 = a.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            gfx::Color p = a.at(x, y), q = b.at(x, y);
            int d = std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            if (!d) continue;
            ++differ;
            overOne += d > 1;
            maxDiff = std::max(maxDiff, d);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    std::printf("%ld of %ld pixels differ; max channel difference %d; over one step %ld", differ,
                long(a.width()) * a.height(), maxDiff, overOne);
    if (differ) std::printf("; within x %d..%d, y %d..%d", x0, x1, y0, y1);
    std::printf("\n");
    return differ ? 1 : 0;
}
