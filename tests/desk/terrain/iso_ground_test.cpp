// The isometric ground is drawn from pictures sampled once per scale and
// origin fractions; every pixel must be the one the plain per-pixel
// sampling of the picture gives, wherever the cell lies and whatever the zoom.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "desk/terrain/art.hpp"
#include "desk/terrain/iso_tiles.hpp"

namespace terrain {
namespace {

// A ground picture with a different value at every diamond pixel, clear outside.
Image isoPicture(std::uint32_t salt) {
    Image img(IsoW, IsoH);
    for (int y = 0; y < IsoH; ++y)
        for (int x = 0; x < IsoW; ++x)
            img.row(y)[x] = IsoInside(x, y) ? (0xff000000u | (salt << 16) | std::uint32_t(y << 8) | std::uint32_t(x)) : 0;
    return img;
}

// The diamond's pixels, nearest source pixel, clamped into the diamond's row.
void isoGroundByPixel(Image& dst, const Image& img, double sx, double sy, double tw) {
    const double k = tw / IsoW * 1.02;
    const double ox = sx - IsoW / 2 * k, oy = sy - IsoH / 2 * k;
    const int XB = std::max(0, int(std::floor(ox))), XE = std::min(dst.width(), int(std::ceil(ox + IsoW * k)));
    const int Y0 = std::max(0, int(std::floor(oy))), Y1 = std::min(dst.height(), int(std::ceil(oy + IsoH * k)));
    for (int Y = Y0; Y < Y1; ++Y) {
        const int r = int(std::floor((Y + 0.5 - oy) / k));
        if (r < 0 || r >= IsoH) continue;
        int a = IsoW, b = -1;
        for (int x = 0; x < IsoW; ++x)
            if (IsoInside(x, r)) a = std::min(a, x), b = x;
        if (a > b) continue;
        const int X0 = std::max(XB, int(std::ceil(ox + a * k - 0.5)));
        const int X1 = std::min(XE - 1, int(std::ceil(ox + (b + 1) * k - 0.5)) - 1);
        for (int X = X0; X <= X1; ++X)
            dst.row(Y)[X] = img.row(r)[std::clamp(int(std::floor((X + 0.5 - ox) / k)), a, b)];
    }
}

TEST(IsoGroundDraw, EveryPixelAsPerPixelSamplingGivesIt) {
    const Image pic = isoPicture(5);
    // Whole, half and odd zooms; cells inside, across every edge and beyond the canvas.
    for (double tw : {21.0, 36.0, 72.0, 1.5 * 14 * 1.15, 1.5 * 14 / 1.15 / 1.15, 1.5 * 9.3, 160.0})
        for (double sx : {-30.0, -3.25, 0.5, 40.0, 61.7, 98.999, 130.0, 170.0})
            for (double sy : {-20.0, -1.75, 0.0, 33.3, 50.5, 79.125, 120.0}) {
                Image a(140, 100), b(140, 100);
                a.fill({1, 2, 3, 255});
                b.fill({1, 2, 3, 255});
                // Twice, then from the cell's slot: later draws read what the first one kept.
                isoGroundSlot slot;
                for (int i = 0; i < 2; ++i) drawIsoGround(a, pic, sx, sy, tw);
                for (int i = 0; i < 2; ++i) drawIsoGround(a, pic, sx, sy, tw, &slot);
                isoGroundByPixel(b, pic, sx, sy, tw);
                for (int y = 0; y < 100; ++y)
                    for (int x = 0; x < 140; ++x)
                        ASSERT_EQ(a.row(y)[x], b.row(y)[x]) << tw << " at " << sx << "," << sy << ": " << x << "," << y;
            }
}

TEST(IsoGroundDraw, ANewPictureIsNeverTakenForAGoneOne) {
    // Pictures made and dropped one after another in one cell's slot; each draw shows its own.
    isoGroundSlot slot;
    for (std::uint32_t salt = 1; salt <= 20; ++salt) {
        Image dst(60, 40);
        {
            const Image pic = isoPicture(salt);
            drawIsoGround(dst, pic, 30.5, 20.25, 40, &slot);
        }
        EXPECT_EQ((dst.row(20)[30] >> 16) & 0xff, salt);
    }
}

}  // namespace
}  // namespace terrain
