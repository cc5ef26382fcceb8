// Opaque ground tiles come from pictures kept scaled to the cell's size: they
// must match the blended path pixel for pixel, and a picture made at the
// address of a dropped one must draw its own pixels, not the kept ones.
#include <gtest/gtest.h>

#include <random>

#include "desk/terrain/art.hpp"

namespace terrain {
namespace {

Image noiseTile(std::mt19937& rng) {
    Image img(75, 75);
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 75; ++x)
            img.set(x, y, {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()), 255});
    return img;
}

TEST(ScaledTile, OpaqueCopyMatchesTheBlendedDrawAtEveryZoomAndClip) {
    std::mt19937 rng(9);
    Image tile = noiseTile(rng);
    for (double cell : {10.0, 14.0, 23.6, 24.0, 48.0, 61.3, 75.0, 93.75})
        for (double sx : {-7.3, 40.0, 95.5})
            for (double sy : {-3.0, 50.2, 99.9}) {
                Image a(100, 100), b(100, 100);
                a.fill({1, 2, 3, 255});
                b.fill({1, 2, 3, 255});
                drawTile(a, tile, sx, sy, cell, true);
                drawTile(b, tile, sx, sy, cell, false);
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 100; ++x)
                        ASSERT_EQ(a.at(x, y), b.at(x, y)) << "cell " << cell << " at " << sx << "," << sy << " pixel "
                                                          << x << "," << y;
            }
}

TEST(ScaledTile, ANewPictureDrawsItsOwnPixels) {
    for (int i = 0; i < 200; ++i) {
        Image tile(75, 75);
        tile.fill({std::uint8_t(i), std::uint8_t(255 - i), 7, 255});
        Image dst(40, 40);
        drawTile(dst, tile, 20, 20, 24, true);
        ASSERT_EQ(dst.at(20, 20), (platform::gfx::Color{std::uint8_t(i), std::uint8_t(255 - i), 7, 255})) << i;
    }
}

}  // namespace
}  // namespace terrain
