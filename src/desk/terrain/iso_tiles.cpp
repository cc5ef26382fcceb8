#include "desk/terrain/iso_tiles.hpp"

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "desk/terrain/rng.hpp"

namespace terrain {

bool IsoInside(int ix, int iy) {
    return std::abs(ix + 0.5 - IsoW / 2) / (IsoW / 2) + std::abs(iy + 0.5 - IsoH / 2) / (IsoH / 2) <= 1;
}

std::pair<double, double> isoToTile(int ix, int iy) {
    const double X = (ix + 0.5 - IsoW / 2) / IsoW, Y = (iy + 0.5 - IsoH / 2) / IsoH;
    return {(X - Y + 0.5) * TileSize, (X + Y + 0.5) * TileSize};
}

std::vector<isoPoint> anchors(int mu, int mv) {
    std::vector<isoPoint> out;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b) {
            const double p = double(mu + TileSize * a) / TileSize - 0.5, q = double(mv + TileSize * b) / TileSize - 0.5;
            // std::lround rounds halves away from zero.
            const int x = int(std::lround((p + q) * (IsoW / 2) + IsoW / 2));
            const int y = int(std::lround((q - p) * (IsoH / 2) + IsoH / 2));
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
                double value = (n.at(u, v) - 0.5) * 1.1 + 0.5;
                img.put(x, y, pick(ramp, value, x, y));  // the dither follows the screen pixel
            }
    }
    void strokes(Rand& r, int count, const Ramp& ramp) {
        for (int i = 0; i < count; ++i) {
            int mu = r.draw(75), mv = r.draw(75), n = r.draw(4);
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
    void dot(int mu, int mv, RGBA c) {
        each(mu, mv, [&](int x, int y) { set(x, y, c); });
    }
};

std::mutex groundIsoMu;
std::map<std::pair<int, int>, std::unique_ptr<Picture>> groundIsoMemo;

}  // namespace

Picture makeGroundIso(Kind kind, int v) {
    isoCanvas c;
    const Ramp* ramp = nullptr;
    switch (kind) {
        case Grass: ramp = &grassRamp; break;
        case Lush: ramp = &lushRamp; break;
        case Iron: ramp = &ironRamp; break;
        case Gold: ramp = &goldRamp; break;
        default: return std::move(c.img);
    }
    // The flat tile's seed: the same ground, seen from another angle.
    const std::int64_t seed = 1000 * std::int64_t(kind) + 17 * std::int64_t(v) + 1000;
    Rand r(seed);
    c.base(newFBM(seed, 16), *ramp);
    auto uv = [&] {
        int mu = r.draw(75);
        return std::pair{mu, r.draw(75)};
    };
    // Fewer features than the flat tile: the diamond has fewer pixels than the square.
    switch (kind) {
        case Grass:
            c.strokes(r, 84, *ramp);
            c.blades(r, 20, (*ramp)[4], (*ramp)[0]);
            for (int i = 0; i < 6; ++i) {
                auto [mu, mv] = uv();
                c.dot(mu, mv, grassSpeck1);
            }
            break;
        case Lush:
            c.strokes(r, 84, *ramp);
            c.blades(r, 25, (*ramp)[4], (*ramp)[0]);
            for (int i = 0; i < 3; ++i) {
                auto [mu, mv] = uv();
                c.dot(mu, mv, (*ramp)[0]);
                c.each(mu, mv, [&](int x, int y) {
                    c.set(x + 1, y, (*ramp)[0]);
                    c.set(x, y + 1, (*ramp)[0]);
                    c.set(x, y - 1, (*ramp)[4]);
                });
            }
            for (int i = 0; i < 6; ++i) {
                auto [mu, mv] = uv();
                RGBA petal = petals[r.draw(4)];
                c.flower(mu, mv, petal, flowerCentre);
            }
            break;
        case Iron:
            c.strokes(r, 62, *ramp);
            c.blades(r, 11, (*ramp)[4], (*ramp)[0]);
            for (int i = 0; i < 3; ++i) {
                auto [mu, mv] = uv();
                int rx = 2 + r.draw(3);
                int ry = 1 + r.draw(2);  // a diamond's pixels are half as high as wide
                c.stone(mu, mv, rx, ry);
            }
            for (int i = 0; i < 12; ++i) {
                auto [mu, mv] = uv();
                c.dot(mu, mv, ironSpeck1);
                c.each(mu, mv, [&](int x, int y) { c.set(x + 1, y, ironSpeck2); });
            }
            break;
        case Gold:
            c.strokes(r, 67, *ramp);
            c.blades(r, 13, (*ramp)[4], (*ramp)[0]);
            for (int i = 0; i < 17; ++i) {
                auto [mu, mv] = uv();
                c.dot(mu, mv, goldSpeck);
            }
            for (int i = 0; i < 9; ++i) {
                auto [mu, mv] = uv();
                c.dot(mu, mv, glint);
                if (r.draw(3) == 0) c.each(mu, mv, [&](int x, int y) { c.set(x + 1, y, spark); });
            }
            for (int i = 0; i < 2; ++i) {
                auto [mu, mv] = uv();
                const int off[5][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, -1}};
                c.each(mu, mv, [&](int x, int y) {
                    for (int k = 0; k < 5; ++k) c.set(x + off[k][0], y + off[k][1], nugget[k]);
                });
            }
            break;
    }
    return std::move(c.img);
}

const Picture& GroundTileIso(Kind kind, int v) {
    if (kind < Grass || kind > Gold) {
        static const Picture clear(IsoW, IsoH);
        return clear;
    }
    std::lock_guard lk(groundIsoMu);
    auto& slot = groundIsoMemo[{int(kind), v}];
    if (!slot) slot = std::make_unique<Picture>(makeGroundIso(kind, v));
    return *slot;
}

Picture BlendTileIso(int variant, const KindAt& kindAt) {
    Kind hood[3][3];
    Present present{};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            Kind k = kindAt(dx, dy);
            hood[dy + 1][dx + 1] = k;
            if (k >= Grass && k <= Gold) present[k] = true;
        }
    const Kind own = hood[1][1];
    const KindAt local = [&](int dx, int dy) { return hood[dy + 1][dx + 1]; };
    const Picture* tiles[4] = {};
    for (int k = 0; k < 4; ++k)
        if (present[k]) tiles[k] = &GroundTileIso(Kind(k), variant);
    Picture out(IsoW, IsoH);
    for (int y = 0; y < IsoH; ++y)
        for (int x = 0; x < IsoW; ++x) {
            if (!IsoInside(x, y)) continue;
            auto [u, v] = isoToTile(x, y);
            Weights w = groundWeights(local, present, own, u / TileSize, v / TileSize);
            out.put(x, y, mixGround(w, [&](Kind k) { return tiles[k] ? tiles[k]->at(x, y) : RGBA{}; }));
        }
    return out;
}

}  // namespace terrain
