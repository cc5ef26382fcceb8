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
    // Mist in patches, single pixels, along the edges, in whole rows and nowhere in some rows.
    Image src(31, 19);
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 31; ++x) {
            // Rows 13 to 16 misty all along: long runs, cut by the edges of dst.
            const bool on = (x < 3 && y > 4) || (x > 12 && x < 16 && y < 9) || (x == 30) ||
                            ((x * 5 + y * 3) % 23 == 0) || (y >= 13 && y <= 16);
            src.row(y)[x] = on && y != 11 ? fog::block(float((x * 37 + y * 11) % 100) / 100, 0.9f) : 0u;
        }
    src.row(11)[20] = fog::block(1, 1);
    for (auto [ox, oy] : {std::pair{0, 0}, std::pair{-13, 7}, std::pair{41, -22}, std::pair{-2, -3}, std::pair{7, 1}}) {
        auto under = [] {
            Image img(170, 110);
            for (int y = 0; y < 110; ++y)
                for (int x = 0; x < 170; ++x) img.row(y)[x] = 0xff000000u | std::uint32_t(x * 0x010305 + y * 0x0207);
            return img;
        };
        Image b = under();
        fogEnlargeRef(b, src, ox, oy);
        for (auto build : {fog::loops::avx512, fog::loops::avx2, fog::loops::any}) {
            if (!fog::hasLoops(build)) continue;
            Image c = under();
            fog::useLoops(build);
            fog::drawScaled(c, src, ox, oy);
            fog::useLoops(fog::loops::avx512);
            for (int y = 0; y < 110; ++y)
                for (int x = 0; x < 170; ++x)
                    ASSERT_EQ(c.row(y)[x], b.row(y)[x]) << int(build) << " " << ox << "," << oy << ": " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// The fog picture eight blocks at a time (either build) against one at a
// time, over flat and isometric views at odd zooms, far from the origin, late
// in a long session, with a grid of every blur level; each view painted again
// as the mist drifts on, with the blocks' grid values kept from its first
// picture, by painters that painted the other views before.
TEST(FogBlocks, EightAtATimeAreBitForBitOneAtATime) {
    const int gw = 37, gh = 29, bw = 163, bh = 101;
    std::vector<float> grid(std::size_t(gw) * gh);
    for (int y = 0; y < gh; ++y)
        for (int x = 0; x < gw; ++x) grid[std::size_t(y) * gw + x] = float((x * 7 + y * 13) % 41) / 40;
    struct view {
        bool iso;
        double cell, cx, cy, t;
    };
    const view views[] = {{false, 48, 50, 50, 0}, {false, 14, -3.25, 7.5, 12.6}, {true, 24, 50.5, 49.75, 3.5},
                          {true, 14 * 1.15 * 1.15, -1000.3, 2000.7, 760.2}, {false, 9.7, 123456.5, -98765.25, 1e6},
                          {true, 48 / 1.15, 0.125, 0.875, 0.0035},
                          // The finest octave leaves the 32-bit range inside the row: the
                          // isometric rows there go one by one.
                          {false, 48, 465116272, -465116272, 0}, {true, 14, -1.5e9, 1.2e3, 4e8}};
    fog::blockPainter wide, any;
    int misty = 0;
    for (const auto& v : views) {
        fog::blockSampler s;
        s.iso = v.iso, s.cell = v.cell, s.cx = v.cx, s.cy = v.cy;
        s.mx = 403.5, s.my = 251;
        s.grid = grid.data(), s.gw = gw, s.gh = gh;
        s.gx0 = std::int64_t(v.cx) - 15, s.gy0 = std::int64_t(v.cy) - 12;
        for (double drift : {0.0, 0.021, 7.5}) {
            s.t = v.t + drift;
            Image a(bw, bh), c(bw, bh);
            wide.paint(a, 0, 1, s, drift != 0);
            fog::useLoops(fog::loops::any);
            any.paint(c, 0, 1, s, drift != 0);
            fog::useLoops(fog::loops::avx512);
            std::vector<std::uint32_t> b(bw);
            for (int j = 0; j < bh; ++j) {
                fog::blockRowOneByOne(b.data(), 0, bw, j, 0, 1, s);
                const std::vector<std::uint32_t> ra(a.row(j), a.row(j) + bw), rc(c.row(j), c.row(j) + bw);
                ASSERT_EQ(ra, b) << v.cell << " " << v.iso << " drift " << drift << " row " << j;
                ASSERT_EQ(rc, b) << v.cell << " " << v.iso << " drift " << drift << " row " << j << ", any processor's build";
                for (auto p : b) misty += p != 0;
            }
        }
    }
    EXPECT_GT(misty, 10000);
}

}  // namespace
}  // namespace desk
