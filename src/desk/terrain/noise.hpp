// Tileable value noise, its three-octave sum, the dithered colour ramps and
// the two warp fields. Every field repeats every TileSize pixels on both axes,
// so tiles made from it join without seams.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace terrain {

inline constexpr int TileSize = 75;

// A straight (not premultiplied) 8-bit colour.
struct RGBA {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const RGBA&) const = default;
};
using Ramp = std::array<RGBA, 5>;  // darkest first

extern const Ramp grassRamp, lushRamp, ironRamp, goldRamp;
extern const double bayer[4][4];

inline double smooth(double t) { return t * t * (3 - 2 * t); }
// The ordered-dither offset of a pixel, in [0, 1); repeats every 4 pixels.
inline double dither(int x, int y) { return bayer[((y % 4) + 4) % 4][((x % 4) + 4) % 4]; }

// One octave: n x n lattice values, interpolated smoothly and wrapped.
struct pnoise {
    int n = 0;
    std::vector<double> v;  // lattice point (i, j) at j * n + i
    double at(double x, double y) const;
};
pnoise newPNoise(std::int64_t seed, int n);

// Three octaves with lattices of base, 2 base and 4 base cells.
struct fbm {
    pnoise a, b, c;
    double at(double x, double y) const { return 0.55 * a.at(x, y) + 0.3 * b.at(x, y) + 0.15 * c.at(x, y); }
};
fbm newFBM(std::int64_t seed, int base);

// The ramp colour for value v at pixel (x, y), dithered.
RGBA pick(const Ramp& ramp, double v, int x, int y);

// The fields that warp the borders between ground kinds.
const fbm& warpX();
const fbm& warpY();

}  // namespace terrain
