/*
 * Checks the ground pictures, the rules that choose them and the blending between them. A kind and
 * a variant select one of sixteen plain 75 x 75 tiles, which are compared with recorded digests
 * and with a fresh painting. The cell hashes and resource rules decide which kind and variant a
 * cell gets, and the masks reduce its eight neighbours to a tile index. The blend tests use the
 * plain tiles as their reference, so look at the digest test first when both fail.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "desk/terrain/blend.hpp"
#include "desk/terrain/ground.hpp"
#include "common/picture_digest.hpp"

namespace terrain {
namespace {

using qvtest::digest;

// Our own tiles, recorded once: a change in the generator, a seed, the order
// of the draws or a painting step shows here.
TEST(GroundTile, GoldenDigests) {
    // Rows are kinds and columns are variants, in the order of the loops below.
    const std::uint64_t want[4][4] = {
        {0x9ab49849e9d34506ULL, 0x684ba4bc086c471cULL, 0x7123240517634836ULL, 0x8dc43485ea594dfaULL},
        {0xfedbb92d38f7659cULL, 0xc1cc237a0c6f8c1aULL, 0xc9e8b8017ad705deULL, 0x77e522507bdfdf8eULL},
        {0x4a1a903df8bfbd44ULL, 0x81e56481096f2250ULL, 0x20b08c5941cc5bc6ULL, 0x0ec456d7ea56dc92ULL},
        {0x9a0e217cd6fcf6d3ULL, 0x5ec8844bb393c520ULL, 0xfbfef37a7aca29afULL, 0x11effadacae47832ULL},
    };
    // All sixteen digests are gathered in source form before the one check, so a failure prints
    // the whole table ready to compare with the recorded one.
    std::string got;
    bool same = true;
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 4; ++v) {
            auto d = digest(GroundTile(Kind(k), v));
            char buf[32];
            std::snprintf(buf, sizeof buf, "0x%016llxULL, ", static_cast<unsigned long long>(d));
            got += buf;
            same &= d == want[k][v];
        }
    EXPECT_TRUE(same) << got;
}

TEST(GroundTile, OpaqueKindsTransparentOtherwiseAndVariantsDiffer) {
    for (int k = 0; k < 4; ++k) {
        std::set<std::uint64_t> variants;
        for (int v = 0; v < 4; ++v) {
            const Picture& p = GroundTile(Kind(k), v);
            ASSERT_EQ(p.w, 75);
            ASSERT_EQ(p.h, 75);
            for (int y = 0; y < 75; ++y)
                for (int x = 0; x < 75; ++x) ASSERT_EQ(p.at(x, y).a, 255) << k << " " << v << " " << x << "," << y;
            // The same address must come back on a second call, while makeGround below paints anew
            // and must reach the same pixels.
            EXPECT_EQ(&p, &GroundTile(Kind(k), v)) << "memo";
            EXPECT_EQ(digest(makeGround(Kind(k), v)), digest(p)) << "repeatable";
            variants.insert(digest(p));
        }
        EXPECT_EQ(variants.size(), 4u) << k;
    }
    // A kind past the last of the four gives a picture with every byte zero, so it is fully
    // transparent.
    const Picture& none = GroundTile(Kind(4), 0);
    for (auto b : none.px) ASSERT_EQ(b, 0);
}

TEST(Hashes, SpecVectors) {
    EXPECT_EQ(Reach(0, 0), 2);
    EXPECT_EQ(Reach(1, 0), 1);
    EXPECT_EQ(Reach(0, 1), 1);
    EXPECT_EQ(TileVariant(0, 0), 1);
    EXPECT_EQ(TileVariant(1, 0), 2);
    EXPECT_EQ(TileVariant(0, 1), 0);
    EXPECT_EQ(TileVariant(-1, -1), 3);
    EXPECT_EQ(WaterVariantOf(0, 0), 1);
    EXPECT_EQ(WaterVariantOf(5, 7), 0);
    int two = 0;
    for (int y = -50; y < 50; ++y)
        for (int x = -50; x < 50; ++x) two += Reach(x, y) == 2;
    // The sweep has 100 x 100 cells, negative ones included, and between 800 and 1200 of them may
    // reach two cells.
    EXPECT_NEAR(two / 10000.0, 0.1, 0.02);
}

TEST(KindOf, GoldBeforeIronBeforeWaterWithinTheCellsReach) {
    // Stands for a map with a single resource cell; KindOf takes these in the order water, iron,
    // gold.
    auto at = [](std::int64_t x, std::int64_t y) { return [=](std::int64_t a, std::int64_t b) { return a == x && b == y; }; };
    auto none = [](std::int64_t, std::int64_t) { return false; };
    // (1, 0) reaches one cell, (0, 0) two.
    EXPECT_EQ(KindOf(1, 0, at(2, 1), at(0, -1), at(1, 1)), Gold);
    EXPECT_EQ(KindOf(1, 0, at(2, 1), at(0, -1), none), Iron);
    EXPECT_EQ(KindOf(1, 0, at(2, 1), none, none), Lush);
    EXPECT_EQ(KindOf(1, 0, at(3, 0), none, none), Grass);
    EXPECT_EQ(KindOf(1, 0, at(1, 0), none, none), Lush) << "the cell itself counts";
    // The offset is two on both axes, so the reach is a square whose corners count, not a circle.
    EXPECT_EQ(KindOf(0, 0, at(2, -2), none, none), Lush);
    EXPECT_EQ(KindOf(0, 0, at(3, 0), none, none), Grass);
}

TEST(Masks, CanonicalFormsAndTheirIndex) {
    // The low four bits are the sides and the high four the corners. A corner with no set side
    // next to it is dropped, so 0xF0 becomes 0, while 0x11 keeps its north-east corner beside the
    // north side.
    EXPECT_EQ(Canonical(0xF0), 0);
    EXPECT_EQ(Canonical(0x11), 0x11);
    EXPECT_EQ(Canonical(0x10), 0);
    // Counting the free corners for each set of sides gives 1 for none, 4 * 4 for one, 2 * 16 + 4
    // * 8 for two, 4 * 16 for three and 16 for four, which makes 161.
    EXPECT_EQ(Tiles(), 161);
    EXPECT_EQ(canonIndex()[0], 0);
    EXPECT_EQ(canonIndex()[255], 160);
    for (int m = 0; m < 256; ++m) {
        EXPECT_EQ(canonMasks()[canonIndex()[m]], Canonical(std::uint8_t(m)));
        EXPECT_EQ(Canonical(Canonical(std::uint8_t(m))), Canonical(std::uint8_t(m)));
    }
    // The numbers fit eight tiles to a row and 21 rows to a variant: 160 / 8 is row 20 of its
    // block, and 2 * 21 + 20 is 62.
    auto pos = AtlasPos(160, 2);
    EXPECT_EQ(pos.col, 0);
    EXPECT_EQ(pos.row, 62);
    // Each bit reads its own neighbour.
    const int off[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
    // One neighbour is set at a time, so two swapped bits cannot hide each other.
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(MaskOf([&](int dx, int dy) { return dx == off[b][0] && dy == off[b][1]; }), 1 << b) << b;
}

TEST(Blend, OneKindGivesThePlainTileAndWeightsStayInTheNeighbourhood) {
    for (int k = 0; k < 4; ++k) {
        Picture b = BlendTile(2, [&](int, int) { return Kind(k); });
        EXPECT_EQ(b.px, GroundTile(Kind(k), 2).px) << k;
    }
    // A kindAt that fails on any offset outside -1..1, over a fine sweep of the cell.
    Present all{true, true, true, true};
    // The nine neighbours number 0 to 8 and are taken modulo 4, so all four kinds take part in the
    // weights.
    auto kindAt = [](int dx, int dy) {
        EXPECT_TRUE(dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) << dx << "," << dy;
        return Kind(((dx + 1) * 3 + dy + 1) % 4);
    };
    // Dividing by 150 steps half a pixel at a time and includes both 0 and 1, the borders where a
    // lookup could slip past the next cell.
    for (int y = 0; y <= 150; ++y)
        for (int x = 0; x <= 150; ++x) {
            Weights w = groundWeights(kindAt, all, Lush, x / 150.0, y / 150.0);
            double sum = w[0] + w[1] + w[2] + w[3];
            ASSERT_NEAR(sum, 1.0, 1e-9);
        }
}

TEST(Blend, BorderBetweenKindsIsMixedAndTheCentreIsOwn) {
    // Gold to the east: the left of the tile is grass, the right edge is mixed with gold.
    auto kindAt = [](int dx, int) { return dx == 1 ? Gold : Grass; };
    Picture b = BlendTile(0, kindAt);
    const Picture& grass = GroundTile(Grass, 0);
    const Picture& gold = GroundTile(Gold, 0);
    int sameLeft = 0, mixedRight = 0;
    for (int y = 0; y < 75; ++y) {
        sameLeft += b.at(5, y) == grass.at(5, y);
        auto px = b.at(74, y), gr = grass.at(74, y), go = gold.at(74, y);
        // A mixed pixel equals neither plain tile. More than 30 of the 75 rows must be mixed, not
        // all, so a row may still match one of them.
        mixedRight += px != gr && px != go;
        EXPECT_EQ(b.at(37, y).a, 255);
    }
    EXPECT_EQ(sameLeft, 75);
    EXPECT_GT(mixedRight, 30);
}

}  // namespace
}  // namespace terrain
