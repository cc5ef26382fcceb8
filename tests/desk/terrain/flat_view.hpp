// The flat terrain pass's camera at (cx, cy) cells over a w x h picture, as
// the play screen maps it.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>

#include "desk/terrain/art.hpp"

namespace terrain {

inline flatView flatViewAt(double cell, int w, int h, double cx, double cy, std::uint64_t tick) {
    flatView v;
    v.cell = cell;
    v.xl = int(std::floor(cx - w / 2.0 / cell + 0.5)), v.xr = int(std::floor(cx + w / 2.0 / cell + 0.5));
    v.yb = int(std::floor(cy - h / 2.0 / cell + 0.5)), v.yt = int(std::floor(cy + h / 2.0 / cell + 0.5));
    v.screenOf = [=](int x, int y) { return std::pair{w / 2.0 + (x - cx) * cell, h / 2.0 - (y - cy) * cell}; };
    v.tick = tick;
    return v;
}

}  // namespace terrain
