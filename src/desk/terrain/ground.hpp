// Plain flat ground tiles: four kinds in four variants, each painted once from
// its own seeded stream (a dithered noise base, then strokes, blades and the
// kind's own features) and kept for the life of the process.
#pragma once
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

// The plain tile of a kind and variant (75 x 75), shared by every caller and
// never changed. A kind outside Grass..Gold gives a transparent tile.
const Picture& GroundTile(Kind kind, int v);
// Paints a new tile; GroundTile keeps what this makes.
Picture makeGround(Kind kind, int v);

}  // namespace terrain
