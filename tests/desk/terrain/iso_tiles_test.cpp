#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "desk/terrain/art.hpp"
#include "desk/terrain/iso_tiles.hpp"
#include "common/picture_digest.hpp"

namespace terrain {
namespace {

using qvtest::digest;

TEST(IsoTile, TheDiamondItsExtremesAndItsPixels) {
    int count = 0;
    std::set<std::pair<int, int>> left, right, top, bottom;
    int minX = IsoW, maxX = -1, minY = IsoH, maxY = -1;
    for (int y = 0; y < IsoH; ++y)
        for (int x = 0; x < IsoW; ++x)
            if (IsoInside(x, y)) {
                ++count;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_EQ(count, 3136);
    EXPECT_EQ(minX, 1);
    EXPECT_EQ(maxX, 110);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, 55);
    for (int y = 0; y < IsoH; ++y) {
        if (IsoInside(1, y)) left.insert({1, y});
        if (IsoInside(110, y)) right.insert({110, y});
    }
    for (int x = 0; x < IsoW; ++x) {
        if (IsoInside(x, 0)) top.insert({x, 0});
        if (IsoInside(x, 55)) bottom.insert({x, 55});
    }
    EXPECT_EQ(left, (std::set<std::pair<int, int>>{{1, 27}, {1, 28}}));
    EXPECT_EQ(right, (std::set<std::pair<int, int>>{{110, 27}, {110, 28}}));
    EXPECT_EQ(top, (std::set<std::pair<int, int>>{{55, 0}, {56, 0}}));
    EXPECT_EQ(bottom, (std::set<std::pair<int, int>>{{55, 55}, {56, 55}}));

    // The corners of the diamond are the corners of the flat texture.
    auto near = [](std::pair<double, double> got, double u, double v) {
        return std::abs(got.first - u) < 2 && std::abs(got.second - v) < 2;
    };
    EXPECT_TRUE(near(isoToTile(1, 27), 0, 0)) << "left corner";
    EXPECT_TRUE(near(isoToTile(55, 0), 75, 0)) << "top corner";
    EXPECT_TRUE(near(isoToTile(110, 28), 75, 75)) << "right corner";
    EXPECT_TRUE(near(isoToTile(56, 55), 0, 75)) << "bottom corner";

    // Plain tiles of every kind and a blend: opaque inside, clear outside.
    std::vector<const Picture*> tiles;
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < Variants; ++v) tiles.push_back(&GroundTileIso(Kind(k), v));
    Picture blend = BlendTile(2, [](int dx, int dy) { return dx < 0 ? Gold : dy > 0 ? Iron : Lush; }, isoTile);
    tiles.push_back(&blend);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const Picture& p = *tiles[i];
        ASSERT_EQ(p.w, IsoW);
        ASSERT_EQ(p.h, IsoH);
        for (int y = 0; y < IsoH; ++y)
            for (int x = 0; x < IsoW; ++x)
                ASSERT_EQ(p.at(x, y).a, IsoInside(x, y) ? 255 : 0) << "tile " << i << " at " << x << "," << y;
    }
    for (auto b : GroundTileIso(Kind(7), 0).px) ASSERT_EQ(b, 0);
}

// Every anchor stands where its flat position (or that position's image one
// period away) is seen, and none lies far off the picture.
TEST(IsoTile, AnchorsAreThePeriodicImagesOfAFlatPosition) {
    for (int mu = 0; mu < 75; ++mu)
        for (int mv = 0; mv < 75; ++mv) {
            auto as = anchors(mu, mv);
            ASSERT_FALSE(as.empty());
            bool centre = false;
            for (auto a : as) {
                ASSERT_GE(a.x, -9);
                ASSERT_LE(a.x, IsoW - 1 + 10);
                ASSERT_GE(a.y, -9);
                ASSERT_LE(a.y, IsoH - 1 + 10);
                auto [u, v] = isoToTile(a.x, a.y);
                double du = u - mu, dv = v - mv;
                // Off by whole periods only, and by no more than the rounding to whole pixels
                // (half a pixel each way, and the half pixel between a corner and a centre).
                double pu = std::round(du / 75), pv = std::round(dv / 75);
                ASSERT_LE(std::abs(du - 75 * pu), 2.01) << mu << "," << mv;
                ASSERT_LE(std::abs(dv - 75 * pv), 2.01) << mu << "," << mv;
                centre |= pu == 0 && pv == 0;
            }
            ASSERT_TRUE(centre) << mu << "," << mv;
        }
    // mu = 0 shows on the lower-left edge (u = 0) and, one period on, the upper-right edge (u = 75).
    bool lowerLeft = false, upperRight = false;
    for (auto a : anchors(0, 37)) {
        auto [u, v] = isoToTile(a.x, a.y);
        if (std::abs(v - 37) > 2.01) continue;
        lowerLeft |= std::abs(u) <= 2.01 && a.x < IsoW / 2 && a.y > IsoH / 2;
        upperRight |= std::abs(u - 75) <= 2.01 && a.x > IsoW / 2 && a.y < IsoH / 2;
    }
    EXPECT_TRUE(lowerLeft);
    EXPECT_TRUE(upperRight);
}

// Our own isometric tiles, recorded once: a change in a seed, a count, the
// order of the draws or a painting step shows here.
TEST(IsoTile, GoldenDigestsAndASingleKindBlendIsThePlainTile) {
    const std::uint64_t want[4][4] = {
        {0xe9bbb5da24f092f1ULL, 0xeb2900e8bf92a8c9ULL, 0x83cb8895c0a49e91ULL, 0x29750ba44f819533ULL},
        {0x50899852eddd8ca3ULL, 0xfc26f8f3a606b8a5ULL, 0x38920fe92e1a2751ULL, 0xe3097b5b5d5eedc3ULL},
        {0xbb16a50febe93e21ULL, 0xd3a95e6f47e111a9ULL, 0x4869362046b606a7ULL, 0x07276fc3b550f6b7ULL},
        {0x736b6210c2596810ULL, 0x628063143c1298a1ULL, 0xc6a1da282effb763ULL, 0x135f62c0c1e7b8c2ULL},
    };
    std::string got;
    bool same = true;
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 4; ++v) {
            const Picture& p = GroundTileIso(Kind(k), v);
            auto d = digest(p);
            char buf[32];
            std::snprintf(buf, sizeof buf, "0x%016llxULL, ", static_cast<unsigned long long>(d));
            got += buf;
            same &= d == want[k][v];
            EXPECT_EQ(&p, &GroundTileIso(Kind(k), v)) << "memo";
            EXPECT_EQ(digest(BlendTile(v, [k](int, int) { return Kind(k); }, isoTile)), d) << k << " " << v;
        }
    EXPECT_TRUE(same) << got;
}

// The flat and the isometric picture of one neighbourhood are filed apart.
TEST(IsoTile, FlatAndIsometricGroundAreCachedApart) {
    auto art = loadTerrainArt();
    ASSERT_TRUE(art);
    KindAt hood = [](int dx, int) { return dx > 0 ? Gold : Grass; };
    EXPECT_EQ(art->groundImage(1, hood).width(), TileSize);
    EXPECT_EQ(art->groundIsoImage(1, hood).width(), IsoW);
    EXPECT_EQ(art->groundImage(1, hood).width(), TileSize);
    // Past the budget a cell shows its plain tile, of its own view.
    art->baked = maxBakes;
    KindAt other = [](int dx, int) { return dx < 0 ? Iron : Lush; };
    Image plain = art->groundIsoImage(3, other);
    EXPECT_EQ(plain.width(), IsoW);
    Image want = drawable(GroundTileIso(Lush, 3));
    for (int y = 0; y < IsoH; y += 5)
        for (int x = 0; x < IsoW; x += 5) ASSERT_EQ(plain.at(x, y), want.at(x, y));
}

// Diamonds laid side by side cover the area without a gap, at every zoom.
TEST(IsoTile, DiamondsTileWithoutSeams) {
    Image tile = drawable(GroundTileIso(Grass, 0));
    for (double tw : {15.0, 21.7, 48.0, 72.0, 100.3, 112.0, 140.625}) {
        for (double off : {0.0, 0.37}) {
            const int W = 400, H = 300;
            Image dst(W, H);
            const platform::gfx::Color hole{255, 0, 255, 255};
            dst.fill(hole);
            const double th = tw / 2;
            const int n = int(std::ceil(W / th + H / th)) + 2;
            for (int y = -n; y <= n; ++y)
                for (int x = -n; x <= n; ++x) {
                    double dx = x - off, dy = y + off;
                    double sx = W / 2.0 + (dx - dy) * tw / 2, sy = H / 2.0 - (dx + dy) * th / 2;
                    if (sx < -tw || sx > W + tw || sy < -th || sy > H + th) continue;
                    drawIsoGround(dst, tile, sx, sy, tw);
                }
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) ASSERT_NE(dst.at(x, y), hole) << "seam at " << x << "," << y << " tw " << tw;
        }
    }
}

}  // namespace
}  // namespace terrain
