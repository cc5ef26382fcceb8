// The view's ground kinds, water flags and ground keys read from flat arrays
// must agree with the rules applied cell by cell to the resource sets.
#include <gtest/gtest.h>

#include <cstdint>

#include "desk/terrain/art.hpp"

namespace terrain {
namespace {

TEST(KindGridFlat, AgreesWithTheCellRulesOverScatteredResources) {
    for (std::uint32_t seed : {1u, 7u, 99u}) {
        tileSets ts;
        // Resources inside, at the edges of and just beyond the grid, negative cells included.
        std::uint32_t h = seed;
        for (int i = 0; i < 60; ++i) {
            h = h * 1664525u + 1013904223u;
            const int x = int(h >> 8) % 44 - 14, y = int(h >> 20) % 44 - 14;
            const int type = (h & 3) == 0 ? waterID : (h & 3) == 1 ? ironID : goldID;
            ts.add(type, x, y);
        }
        const kindGrid g = buildKinds(ts, -9, -9, 25, 25);
        IsRes water = [&](std::int64_t x, std::int64_t y) { return ts.isWater(x, y); };
        IsRes iron = [&](std::int64_t x, std::int64_t y) { return ts.isIron(x, y); };
        IsRes gold = [&](std::int64_t x, std::int64_t y) { return ts.isGold(x, y); };
        int notGrass = 0;
        for (int y = -11; y <= 27; ++y)
            for (int x = -11; x <= 27; ++x) {
                const bool inside = x >= -9 && x <= 25 && y >= -9 && y <= 25;
                const Kind want = inside ? KindOf(x, y, water, iron, gold) : Grass;
                ASSERT_EQ(g.at(x, y), want) << seed << ": " << x << "," << y;
                notGrass += want != Grass;
                ASSERT_EQ(g.isWater(x, y), inside && ts.isWater(x, y)) << x << "," << y;
                for (int v = 0; v < 4; ++v) ASSERT_EQ(g.key(v, x, y), groundKey(v, g.neighbours(x, y))) << x << "," << y;
            }
        EXPECT_GT(notGrass, 100);  // the scatter reaches most of the grid
    }
}

}  // namespace
}  // namespace terrain
