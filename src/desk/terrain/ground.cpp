#include "desk/terrain/ground.hpp"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "desk/terrain/rng.hpp"

namespace terrain {

namespace {

// The tile being painted; every pixel wraps across the edges.
struct canvas {
    Picture img{TileSize, TileSize};
    void set(int x, int y, RGBA c) {
        img.put(((x % TileSize) + TileSize) % TileSize, ((y % TileSize) + TileSize) % TileSize, c);
    }
    void base(const fbm& n, const Ramp& ramp) {
        for (int y = 0; y < TileSize; ++y)
            for (int x = 0; x < TileSize; ++x) {
                double value = (n.at(x + 0.5, y + 0.5) - 0.5) * 1.1 + 0.5;
                set(x, y, pick(ramp, value, x, y));
            }
    }
    void strokes(Rand& r, int count, const Ramp& ramp) {
        for (int i = 0; i < count; ++i) {
            int x = r.draw(75), y = r.draw(75), n = r.draw(4);
            static constexpr int which[4] = {0, 3, 4, 1};
            RGBA c = ramp[which[r.draw(4)]];
            for (int k = 0; k < n + 3; ++k) set(x + k, y, c);
        }
    }
    void blades(Rand& r, int count, RGBA light, RGBA dark) {
        for (int i = 0; i < count; ++i) {
            int x = r.draw(75), y = r.draw(75);
            RGBA c = r.draw(3) == 0 ? light : dark;
            set(x, y, c);
            set(x, y - 1, c);
            if (r.draw(3) == 0) set(x + 1, y - 2, c);
        }
    }
    void stone(int cx, int cy, int rx, int ry) {
        stonePixels(rx, ry, [&](int dx, int dy, RGBA c) { set(cx + dx, cy + dy, c); });
    }
    void flower(int x, int y, RGBA petal, RGBA centre) {
        set(x - 1, y, petal);
        set(x + 1, y, petal);
        set(x, y - 1, petal);
        set(x, y + 1, petal);
        set(x, y, centre);
    }
};

std::mutex groundMu;
std::map<std::pair<int, int>, std::unique_ptr<Picture>> groundMemo;

}  // namespace

Picture makeGround(Kind kind, int v) {
    canvas c;
    const Ramp* ramp = nullptr;
    switch (kind) {
        case Grass: ramp = &grassRamp; break;
        case Lush: ramp = &lushRamp; break;
        case Iron: ramp = &ironRamp; break;
        case Gold: ramp = &goldRamp; break;
        default: return std::move(c.img);
    }
    const std::int64_t seed = 1000 * std::int64_t(kind) + 17 * std::int64_t(v) + 1000;
    Rand r(seed);
    c.base(newFBM(seed, 16), *ramp);
    auto xy = [&] {
        int x = r.draw(75);
        return std::pair{x, r.draw(75)};
    };
    switch (kind) {
        case Grass:
            c.strokes(r, 150, *ramp);
            c.blades(r, 36, (*ramp)[4], (*ramp)[0]);
            for (int i = 0; i < 10; ++i) {
                auto [x, y] = xy();
                c.set(x, y, grassSpeck1);
                c.set(x + 1, y, grassSpeck2);
            }
            break;
        case Lush:
            c.strokes(r, 150, *ramp);
            c.blades(r, 44, (*ramp)[4], (*ramp)[0]);
            for (int i = 0; i < 5; ++i) {
                auto [x, y] = xy();
                c.set(x, y, (*ramp)[0]);
                c.set(x + 1, y, (*ramp)[0]);
                c.set(x, y + 1, (*ramp)[0]);
                c.set(x, y - 1, (*ramp)[4]);
            }
            for (int i = 0; i < 11; ++i) {
                auto [x, y] = xy();
                RGBA petal = petals[r.draw(4)];
                c.flower(x, y, petal, flowerCentre);
            }
            break;
        case Iron:
            c.strokes(r, 110, *ramp);
            c.blades(r, 20, (*ramp)[4], (*ramp)[0]);
            for (int i = 0; i < 3; ++i) {
                auto [x, y] = xy();
                int rx = 2 + r.draw(3);
                int ry = 2 + r.draw(2);
                c.stone(x, y, rx, ry);
            }
            for (int i = 0; i < 22; ++i) {
                auto [x, y] = xy();
                c.set(x, y, ironSpeck1);
                c.set(x + 1, y, ironSpeck2);
            }
            break;
        case Gold:
            c.strokes(r, 120, *ramp);
            c.blades(r, 24, (*ramp)[4], (*ramp)[0]);
            for (int i = 0; i < 30; ++i) {
                auto [x, y] = xy();
                c.set(x, y, goldSpeck);
            }
            for (int i = 0; i < 16; ++i) {
                auto [x, y] = xy();
                c.set(x, y, glint);
                if (r.draw(3) == 0) c.set(x + 1, y, spark);
            }
            for (int i = 0; i < 2; ++i) {
                auto [x, y] = xy();
                const int off[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, -1}};
                for (int k = 0; k < 5; ++k) c.set(x + off[k][0], y + off[k][1], nugget[k]);
            }
            break;
    }
    return std::move(c.img);
}

const Picture& GroundTile(Kind kind, int v) {
    if (kind < Grass || kind > Gold) {
        static const Picture clear(TileSize, TileSize);
        return clear;
    }
    std::lock_guard lk(groundMu);
    auto& slot = groundMemo[{int(kind), v}];
    if (!slot) slot = std::make_unique<Picture>(makeGround(kind, v));
    return *slot;
}

}  // namespace terrain
