/*
 * Checks the chain from random numbers to pixel colours. The start table is recomputed from its
 * rule, the stream is tested for repetition and range, the lattice noise for a period of 75 on
 * both axes, and the last step for how it turns a value and a pixel position into a ramp entry.
 * The tests share no state, since each makes its generators from literal seeds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "desk/terrain/noise.hpp"
#include "desk/terrain/rng.hpp"

namespace terrain {
namespace {

// The start words are SplitMix64 from a fixed seed; a typo in the table
// would change every texture silently.
TEST(Rand, StartWordsAreSplitMixOfTheProjectSeed) {
    std::uint64_t s = 0x51756f7276616e65ULL;
    for (std::size_t i = 0; i < startWords.size(); ++i) {
        // The state moves on before it is mixed, so word 0 comes from the seed plus one step, not
        // from the seed itself.
        s += 0x9e3779b97f4a7c15ULL;
        std::uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        z ^= z >> 31;
        ASSERT_EQ(startWords[i], z) << i;
    }
}

TEST(Rand, SameSeedSameStreamAndSeedsDiffer) {
    Rand a(1000), b(1000), c(1001), z(0), m(2147483647);  // 0 and the modulus land on the same state
    bool differ = false;
    for (int i = 0; i < 2000; ++i) {
        auto x = a.next();
        ASSERT_EQ(x, b.next());
        // Two streams may agree on single draws, so one difference in 2000 is enough.
        differ |= x != c.next();
        ASSERT_EQ(z.next(), m.next());
    }
    EXPECT_TRUE(differ);
}

TEST(Rand, FloatsAndDrawsStayInRangeAndCoverIt) {
    Rand r(42);
    double lo = 1, hi = 0, sum = 0;
    for (int i = 0; i < 100000; ++i) {
        double f = r.float53();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
        lo = std::min(lo, f), hi = std::max(hi, f), sum += f;
    }
    EXPECT_LT(lo, 0.001);
    EXPECT_GT(hi, 0.999);
    EXPECT_NEAR(sum / 100000, 0.5, 0.01);
    // With 200 * n draws a fair bucket holds about 200, with a spread near 14, so the bound of 100
    // leaves room for chance but catches a value that is hardly drawn.
    for (int n : {1, 3, 75, 1000}) {
        std::vector<int> count(n);
        for (int i = 0; i < 200 * n; ++i) {
            int d = r.draw(n);
            ASSERT_GE(d, 0);
            ASSERT_LT(d, n);
            ++count[d];
        }
        for (int c : count) EXPECT_GT(c, 100) << n;  // about 200 each
    }
    EXPECT_EQ(r.draw(0), 0);
}

TEST(Noise, PeriodicAcrossZeroAndExactAtLatticePoints) {
    for (int n : {4, 16, 64}) {
        pnoise p = newPNoise(7, n);
        for (double x : {-0.5, 0.0, 3.25, 37.5, 74.9})
            for (double y : {-0.5, 12.0, 74.5}) {
                EXPECT_NEAR(p.at(x, y), p.at(x + 75, y), 1e-12);
                EXPECT_NEAR(p.at(x, y), p.at(x, y + 75), 1e-12);
            }
        EXPECT_NEAR(p.at(-0.5, 10), p.at(74.5, 10), 1e-12);
        // Lattice point i sits at 75 * i / n: for n = 16 and i = 5 that is 23.4375, where the
        // noise must return the stored value from row j, column i.
        for (int j = 0; j < n; j += 3)
            for (int i = 0; i < n; i += 5)
                EXPECT_NEAR(p.at(75.0 * i / n, 75.0 * j / n), p.v[j * n + i], 1e-12) << n << " " << i << "," << j;
    }
}

TEST(Noise, FbmStaysInUnitRangeAndIsMadeFromItsSeed) {
    fbm f = newFBM(1017, 16), g = newFBM(1017, 16), h = newFBM(1018, 16);
    EXPECT_EQ(f.a.v, g.a.v);
    EXPECT_EQ(f.c.v, g.c.v);
    // Each layer doubles the lattice of the one before: 16, 32, 64.
    EXPECT_EQ(f.b.n, 32);
    EXPECT_EQ(f.c.n, 64);
    EXPECT_NE(f.a.v, h.a.v);
    for (int y = -80; y < 160; y += 3)
        for (int x = -80; x < 160; x += 7) {
            double v = f.at(x + 0.25, y + 0.5);
            ASSERT_GE(v, 0.0);
            ASSERT_LT(v, 1.0);
        }
}

TEST(Pick, ClampsAtTheEndsAndDitherRepeatsEveryFourPixels) {
    for (int y = -6; y < 10; ++y)
        for (int x = -6; x < 10; ++x) {
            EXPECT_EQ(pick(grassRamp, -0.11, x, y), grassRamp[0]);
            EXPECT_EQ(pick(grassRamp, 1.11, x, y), grassRamp[4]);
            EXPECT_EQ(dither(x, y), dither(x + 4, y));
            EXPECT_EQ(dither(x, y), dither(x, y + 4));
            for (double v : {0.13, 0.41, 0.77}) EXPECT_EQ(pick(goldRamp, v, x, y), pick(goldRamp, v, x - 4, y + 8));
        }
    // Negative pixels wrap upwards, so -1 reads entry 3; a plain % would give -1 and read outside
    // the table.
    EXPECT_EQ(dither(-1, -1), bayer[3][3]);
    // Sixteen different offsets within a 4 x 4 block.
    std::set<double> seen;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) seen.insert(dither(x, y));
    EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
}  // namespace terrain
