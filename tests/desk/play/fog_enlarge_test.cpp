// The fog's enlargement skips the stretches with no mist in reach; what it
// does draw must be what enlarging and blending every pixel gives, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "desk/play/fog.hpp"

namespace desk {
namespace {

using fog::Image;

std::uint32_t fogLerpRef(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8)
        out |= ((((a >> sh) & 0xff) * (256 - w) + ((b >> sh) & 0xff) * w) >> 8) << sh;
    return out;
}

std::uint32_t fogOverRef(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t inv = 255 - (s >> 24);
    std::uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const std::uint32_t t = ((d >> sh) & 0xff) * inv + 128;
        out |= (((s >> sh) & 0xff) + ((t + (t >> 8)) >> 8)) << sh;
    }
    return out;
}

// Every output pixel on its own: the source rows mixed, then the columns,
// each at its fifth of a pixel, the edge pixel repeated past the edges.
void fogEnlargeRef(Image& dst, const Image& src, int ox, int oy) {
    static constexpr int off[5] = {-1, -1, 0, 0, 0};
    static constexpr std::uint32_t w[5] = {154, 205, 0, 51, 102};
    const int sw = src.width(), sh = src.height();
    for (int y = std::max(0, oy); y < std::min(dst.height(), oy + sh * 5); ++y) {
        const int j = (y - oy) / 5, k = (y - oy) % 5;
        const std::uint32_t* a = src.row(std::clamp(j + off[k], 0, sh - 1));
        const std::uint32_t* b = src.row(std::clamp(j + off[k] + 1, 0, sh - 1));
        auto mid = [&](int i) {
            i = std::clamp(i, 0, sw - 1);
            return fogLerpRef(a[i], b[i], w[k]);
        };
        for (int x = std::max(0, ox); x < std::min(dst.width(), ox + sw * 5); ++x) {
            const int i = (x - ox) / 5, q = (x - ox) % 5;
            const std::uint32_t p = q < 2 ? fogLerpRef(mid(i - 1), mid(i), w[q]) : fogLerpRef(mid(i), mid(i + 1), w[q]);
            dst.row(y)[x] = fogOverRef(p, dst.row(y)[x]);
        }
    }
}

TEST(FogEnlarge, SparseMistMatchesEveryPixelEnlarged) {
    // Mist in patches, single pixels, along the edges and nowhere in some rows.
    Image src(31, 19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 31; ++x) {
            const bool on = (x < 3 && y > 4) || (x > 12 && x < 16 && y < 9) || (x == 30) || ((x * 5 + y * 3) % 23 == 0);
            src.row(y)[x] = on && y != 11 ? fog::block(float((x * 37 + y * 11) % 100) / 100, 0.9f) : 0u;
        }
    src.row(11)[20] = fog::block(1, 1);
    for (auto [ox, oy] : {std::pair{0, 0}, std::pair{-13, 7}, std::pair{41, -22}, std::pair{-2, -3}, std::pair{7, 1}}) {
        Image a(170, 110), b(170, 110);
        for (int y = 0; y < 110; ++y)
            for (int x = 0; x < 170; ++x) a.row(y)[x] = b.row(y)[x] = 0xff000000u | std::uint32_t(x * 0x010305 + y * 0x0207);
        fog::drawScaled(a, src, ox, oy);
        fogEnlargeRef(b, src, ox, oy);
        for (int y = 0; y < 110; ++y)
            for (int x = 0; x < 170; ++x) ASSERT_EQ(a.row(y)[x], b.row(y)[x]) << ox << "," << oy << ": " << x << "," << y;
    }
}

}  // namespace
}  // namespace desk
