// Plain flat ground tiles: four kinds in four variants, each painted once from
// its own seeded stream (a dithered noise base, then strokes, blades and the
// kind's own features) and kept for the life of the process.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "desk/terrain/noise.hpp"

namespace terrain {

enum Kind : int { Grass = 0, Lush = 1, Iron = 2, Gold = 3 };
inline constexpr int Variants = 4;

// A picture of straight 8-bit RGBA pixels, row by row.
struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
    Picture() = default;
    Picture(int w_, int h_) : w(w_), h(h_), px(std::size_t(w_) * h_ * 4, 0) {}
    RGBA at(int x, int y) const {
        const auto* p = &px[(std::size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    void put(int x, int y, RGBA c) {
        auto* p = &px[(std::size_t(y) * w + x) * 4];
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }
};

// Feature colours, shared by the flat and the isometric tiles.
inline constexpr RGBA grassSpeck1{108, 104, 52, 255}, grassSpeck2{90, 90, 46, 255};
inline constexpr RGBA flowerCentre{236, 190, 60, 255};
inline constexpr RGBA petals[4] = {{238, 238, 226, 255}, {244, 214, 70, 255}, {226, 120, 160, 255}, {150, 130, 220, 255}};
inline constexpr RGBA stoneLight{150, 158, 170, 255}, stoneMid{106, 114, 126, 255}, stoneDark{66, 72, 84, 255},
    stoneOutline{30, 34, 40, 255};
inline constexpr RGBA ironSpeck1{124, 132, 144, 255}, ironSpeck2{80, 86, 96, 255};
inline constexpr RGBA goldSpeck{196, 170, 100, 255};
inline constexpr RGBA glint{250, 208, 64, 255}, spark{255, 238, 150, 255};
inline constexpr RGBA nugget[5] = {{214, 160, 30, 255}, {250, 208, 64, 255}, {150, 104, 20, 255}, {214, 160, 30, 255}, {255, 238, 150, 255}};

// The pixels of a stone of radii rx, ry around its centre, lit from the upper
// left: put(dx, dy, colour) for each.
template <class Put>
void stonePixels(int rx, int ry, Put put) {
    for (int dy = -ry - 1; dy <= ry + 1; ++dy)
        for (int dx = -rx - 1; dx <= rx + 1; ++dx) {
            double d = std::sqrt(double(dx) / rx * double(dx) / rx + double(dy) / ry * double(dy) / ry);
            if (d > 1.18) continue;
            RGBA c;
            if (d > 0.98) c = stoneOutline;
            else {
                double s = 0.35 * (rx + ry) * d;
                c = dx + dy < -s ? stoneLight : dx + dy > s ? stoneDark : stoneMid;
            }
            put(dx, dy, c);
        }
}

// The plain tile of a kind and variant (75 x 75), shared by every caller and
// never changed. A kind outside Grass..Gold gives a transparent tile.
const Picture& GroundTile(Kind kind, int v);
// Paints a new tile; GroundTile keeps what this makes.
Picture makeGround(Kind kind, int v);

}  // namespace terrain
