/*
 * Paints the diamond of a ground kind and variant and keeps the finished picture for later calls.
 * GroundTileIso looks it up under a lock and, on a miss, calls makeGroundIso, which runs the
 * shared recipe on an isoCanvas. The canvas maps in both directions: base goes from a screen pixel
 * back to the texture through isoToTile, while the features go from a texture place to screen
 * pixels through anchors. The two mappings must stay inverses of each other, or features and noise
 * would drift apart.
 */
#include "desk/terrain/iso_tiles.hpp"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "desk/terrain/ground_recipe.hpp"
#include "desk/terrain/rng.hpp"

namespace terrain {

// The two distances from the middle, as shares of the half width and half height, may add up to 1.
// In row 0 the height takes 27.5/28 = 0.982, so only x = 55 and 56 (0.5/56 = 0.009) still fit.
bool IsoInside(int ix, int iy) {
    return std::abs(ix + 0.5 - IsoW / 2) / (IsoW / 2) + std::abs(iy + 0.5 - IsoH / 2) / (IsoH / 2) <= 1;
}

// The diamond's left corner is texture (0, 0), the top (75, 0), the right (75, 75) and the bottom
// (0, 75).
std::pair<double, double> isoToTile(int ix, int iy) {
    const double X = (ix + 0.5 - IsoW / 2) / IsoW, Y = (iy + 0.5 - IsoH / 2) / IsoH;
    return {(X - Y + 0.5) * TileSize, (X + Y + 0.5) * TileSize};
}

// Solves isoToTile for the pixel: p is X - Y and q is X + Y. Place (0, 0) gives four points, the
// corners (0, 28), (56, 0), (56, 56) and (112, 28); its other five images fall too far out.
std::vector<isoPoint> anchors(int mu, int mv) {
    std::vector<isoPoint> out;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b) {
            const double p = double(mu + TileSize * a) / TileSize - 0.5, q = double(mv + TileSize * b) / TileSize - 0.5;
            // std::lround rounds halves away from zero.
            const int x = int(std::lround((p + q) * (IsoW / 2) + IsoW / 2));
            const int y = int(std::lround((q - p) * (IsoH / 2) + IsoH / 2));
            // The margin of 9 keeps images that start outside but reach in, such as a stroke
            // running up to 5 pixels to the right.
            if (x >= -9 && x <= IsoW + 9 && y >= -9 && y <= IsoH + 9) out.push_back({x, y});
        }
    return out;
}

namespace {

// The diamond being painted; pixels outside it are dropped, nothing wraps.
struct isoCanvas {
    Picture img{IsoW, IsoH};
    void set(int x, int y, RGBA c) {
        if (x >= 0 && x < IsoW && y >= 0 && y < IsoH && IsoInside(x, y)) img.put(x, y, c);
    }
    // Calls paint(x, y) at every anchor of (mu, mv).
    template <class F>
    void each(int mu, int mv, F paint) {
        for (auto p : anchors(mu, mv)) paint(p.x, p.y);
    }
    void base(const fbm& n, const Ramp& ramp) {
        for (int y = 0; y < IsoH; ++y)
            for (int x = 0; x < IsoW; ++x) {
                if (!IsoInside(x, y)) continue;
                auto [u, v] = isoToTile(x, y);
                // Stretches the contrast by a tenth around 0.5; this can leave 0..1 (1 becomes
                // 1.05), which pick clamps.
                double value = (n.at(u, v) - 0.5) * 1.1 + 0.5;
                img.put(x, y, pick(ramp, value, x, y));  // the dither follows the screen pixel
            }
    }
    void strokes(Rand& r, int count, const Ramp& ramp) {
        for (int i = 0; i < count; ++i) {
            // All draws come before each, so every image of a stroke has the same length and
            // colour, and the stream does not depend on how many images there are. Changing the
            // order of the draws changes every later feature of the tile.
            int mu = r.draw(75), mv = r.draw(75), n = r.draw(4);
            // Leaves out the ramp's middle tone, 2.
            static constexpr int which[4] = {0, 3, 4, 1};
            RGBA c = ramp[which[r.draw(4)]];
            each(mu, mv, [&](int x, int y) {
                for (int k = 0; k < n + 3; ++k) set(x + k, y, c);
            });
        }
    }
    void blades(Rand& r, int count, RGBA light, RGBA dark) {
        for (int i = 0; i < count; ++i) {
            int mu = r.draw(75), mv = r.draw(75);
            RGBA c = r.draw(3) == 0 ? light : dark;
            bool tail = r.draw(3) == 0;
            each(mu, mv, [&](int x, int y) {
                set(x, y, c);
                set(x, y - 1, c);
                if (tail) set(x + 1, y - 2, c);
            });
        }
    }
    void stone(int mu, int mv, int rx, int ry) {
        each(mu, mv, [&](int x, int y) { stonePixels(rx, ry, [&](int dx, int dy, RGBA c) { set(x + dx, y + dy, c); }); });
    }
    void flower(int mu, int mv, RGBA petal, RGBA centre) {
        each(mu, mv, [&](int x, int y) {
            set(x - 1, y, petal);
            set(x + 1, y, petal);
            set(x, y - 1, petal);
            set(x, y + 1, petal);
            set(x, y, centre);
        });
    }
};

// Guards groundIsoMemo. Entries are never erased, so the references handed out stay valid after
// the lock is released.
std::mutex groundIsoMu;
std::map<std::pair<int, int>, std::unique_ptr<Picture>> groundIsoMemo;

}  // namespace

Picture makeGroundIso(Kind kind, int v) {
    // Fewer features than the flat tile: the diamond has fewer pixels than the
    // square; a diamond's pixels are half as high as wide, and so are its stones.
    static constexpr groundFeatures diamond = {.strokes = {84, 84, 62, 67},
                                               .blades = {20, 25, 11, 13},
                                               .grassSpecks = 6,
                                               .grassSpeckPairs = false,
                                               .lushTufts = 3,
                                               .flowers = 6,
                                               .stones = 3,
                                               .stoneMinRy = 1,
                                               .ironSpecks = 12,
                                               .goldSpecks = 17,
                                               .glints = 9};
    isoCanvas c;
    paintGround(c, kind, v, diamond);
    // A member of a local is not moved implicitly: without std::move the picture would be copied.
    return std::move(c.img);
}

const Picture& GroundTileIso(Kind kind, int v) {
    // Tested before the memo, so that kinds without a tile add no entries to it.
    if (kind < Grass || kind > Gold) {
        static const Picture clear(IsoW, IsoH);
        return clear;
    }
    std::lock_guard lk(groundIsoMu);
    auto& slot = groundIsoMemo[{int(kind), v}];
    // Painted with the lock held, so two threads asking for the same tile cannot both paint it;
    // the second waits.
    if (!slot) slot = std::make_unique<Picture>(makeGroundIso(kind, v));
    return *slot;
}

const tileShape isoTile = {
    .w = IsoW,
    .h = IsoH,
    .covers = IsoInside,
    .cellAt =
        [](int x, int y) {
            const auto [u, v] = isoToTile(x, y);
            // Scales the texture place to a share of the cell, 0 to 1 along each side.
            return std::pair{u / TileSize, v / TileSize};
        },
    .plain = GroundTileIso,
};

}  // namespace terrain
