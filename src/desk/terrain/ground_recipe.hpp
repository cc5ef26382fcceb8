// The one recipe of a plain ground tile, painted on the canvas of either
// projection (ground.cpp: the flat square, iso_tiles.cpp: the diamond): the
// kind's ramp and seed, the noise base, strokes, blades and the kind's own
// features, drawn from the same seeded stream in the same order. Only how
// many of each a tile gets is the projection's.
#pragma once
#include <cstdint>
#include <utility>

#include "desk/terrain/ground.hpp"
#include "desk/terrain/rng.hpp"

namespace terrain {

// How many of each feature a projection's tile gets, by kind where it varies.
struct groundFeatures {
    int strokes[4], blades[4];
    int grassSpecks;
    bool grassSpeckPairs;  // a second, darker speck to the right of each
    int lushTufts, flowers;
    int stones, stoneMinRy;
    int ironSpecks;
    int goldSpecks, glints;
};

// Paints kind's variant v on c, which offers base(noise, ramp), strokes(r, n, ramp),
// blades(r, n, light, dark), stone(mu, mv, rx, ry), flower(mu, mv, petal, centre),
// set(x, y, colour) and each(mu, mv, paint): paint(x, y) at every pixel that shows
// texture place (mu, mv). A kind outside Grass..Gold leaves c as it is.
template <class Canvas>
void paintGround(Canvas& c, Kind kind, int v, const groundFeatures& f) {
    const Ramp* ramp = nullptr;
    switch (kind) {
        case Grass: ramp = &grassRamp; break;
        case Lush: ramp = &lushRamp; break;
        case Iron: ramp = &ironRamp; break;
        case Gold: ramp = &goldRamp; break;
        default: return;
    }
    // One seed for both projections: the same ground, seen from another angle.
    const std::int64_t seed = 1000 * std::int64_t(kind) + 17 * std::int64_t(v) + 1000;
    Rand r(seed);
    c.base(newFBM(seed, 16), *ramp);
    auto place = [&] {
        int mu = r.draw(75);
        return std::pair{mu, r.draw(75)};
    };
    const RGBA dark = (*ramp)[0], light = (*ramp)[4];
    c.strokes(r, f.strokes[kind], *ramp);
    c.blades(r, f.blades[kind], light, dark);
    switch (kind) {
        case Grass:
            for (int i = 0; i < f.grassSpecks; ++i) {
                auto [mu, mv] = place();
                c.each(mu, mv, [&](int x, int y) {
                    c.set(x, y, grassSpeck1);
                    if (f.grassSpeckPairs) c.set(x + 1, y, grassSpeck2);
                });
            }
            break;
        case Lush:
            for (int i = 0; i < f.lushTufts; ++i) {
                auto [mu, mv] = place();
                c.each(mu, mv, [&](int x, int y) {
                    c.set(x, y, dark);
                    c.set(x + 1, y, dark);
                    c.set(x, y + 1, dark);
                    c.set(x, y - 1, light);
                });
            }
            for (int i = 0; i < f.flowers; ++i) {
                auto [mu, mv] = place();
                RGBA petal = petals[r.draw(4)];
                c.flower(mu, mv, petal, flowerCentre);
            }
            break;
        case Iron:
            for (int i = 0; i < f.stones; ++i) {
                auto [mu, mv] = place();
                int rx = 2 + r.draw(3);
                int ry = f.stoneMinRy + r.draw(2);
                c.stone(mu, mv, rx, ry);
            }
            for (int i = 0; i < f.ironSpecks; ++i) {
                auto [mu, mv] = place();
                c.each(mu, mv, [&](int x, int y) {
                    c.set(x, y, ironSpeck1);
                    c.set(x + 1, y, ironSpeck2);
                });
            }
            break;
        case Gold:
            for (int i = 0; i < f.goldSpecks; ++i) {
                auto [mu, mv] = place();
                c.each(mu, mv, [&](int x, int y) { c.set(x, y, goldSpeck); });
            }
            for (int i = 0; i < f.glints; ++i) {
                auto [mu, mv] = place();
                c.each(mu, mv, [&](int x, int y) { c.set(x, y, glint); });
                if (r.draw(3) == 0) c.each(mu, mv, [&](int x, int y) { c.set(x + 1, y, spark); });
            }
            for (int i = 0; i < 2; ++i) {
                auto [mu, mv] = place();
                const int off[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, -1}};
                c.each(mu, mv, [&](int x, int y) {
                    for (int k = 0; k < 5; ++k) c.set(x + off[k][0], y + off[k][1], nugget[k]);
                });
            }
            break;
    }
}

}  // namespace terrain
