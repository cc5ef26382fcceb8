/*
 * Paints the square plain ground tiles and keeps them for later callers. GroundTile looks a kind
 * and variant up in a shared map and on a miss has makeGround paint the tile, handing paintGround
 * a canvas and the square's feature counts. The canvas methods take their random choices from the
 * caller's Rand, so the order of draws is part of the picture.
 */
#include "desk/terrain/ground.hpp"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "desk/terrain/ground_recipe.hpp"
#include "desk/terrain/rng.hpp"

namespace terrain {

namespace {

// The tile being painted; every pixel wraps across the edges.
struct canvas {
    Picture img{TileSize, TileSize};
    // The second remainder handles negative places: x = -1 becomes 74, so features cut by one edge
    // continue at the opposite one.
    void set(int x, int y, RGBA c) {
        img.put(((x % TileSize) + TileSize) % TileSize, ((y % TileSize) + TileSize) % TileSize, c);
    }
    // Texture place (x, y) is the pixel itself.
    template <class F>
    void each(int x, int y, F paint) {
        paint(x, y);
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
            // Reordering these draws would change the tiles. A stroke is n + 3 pixels long, and
            // ramp entry 2 is left out of its colours.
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

// Held while a tile is painted too, so two threads never paint the same one. It is not recursive:
// makeGround must not call GroundTile.
std::mutex groundMu;
std::map<std::pair<int, int>, std::unique_ptr<Picture>> groundMemo;

}  // namespace

Picture makeGround(Kind kind, int v) {
    // The square's features, Grass, Lush, Iron, Gold.
    static constexpr groundFeatures square = {.strokes = {150, 150, 110, 120},
                                              .blades = {36, 44, 20, 24},
                                              .grassSpecks = 10,
                                              .grassSpeckPairs = true,
                                              .lushTufts = 5,
                                              .flowers = 11,
                                              .stones = 3,
                                              .stoneMinRy = 2,
                                              .ironSpecks = 22,
                                              .goldSpecks = 30,
                                              .glints = 16};
    canvas c;
    paintGround(c, kind, v, square);
    // A member is not moved implicitly on return; without the move the pixels would be copied.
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
