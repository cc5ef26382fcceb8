/*
 * Makes the noise fields and turns their values into ramp colours. newFBM fills three lattices
 * from consecutive seeds, pnoise::at blends the four lattice points around a place, and pick maps
 * the result to one of five tones.
 */
#include "desk/terrain/noise.hpp"

#include <algorithm>
#include <cmath>

#include "desk/terrain/rng.hpp"

namespace terrain {

const Ramp grassRamp = {{{42, 76, 34, 255}, {50, 90, 40, 255}, {58, 100, 44, 255}, {68, 114, 50, 255}, {82, 130, 56, 255}}};
const Ramp lushRamp = {{{32, 88, 44, 255}, {40, 104, 50, 255}, {48, 120, 54, 255}, {58, 136, 58, 255}, {72, 150, 62, 255}}};
const Ramp ironRamp = {{{54, 68, 48, 255}, {64, 80, 54, 255}, {76, 92, 62, 255}, {88, 102, 70, 255}, {98, 112, 78, 255}}};
const Ramp goldRamp = {{{100, 98, 46, 255}, {120, 112, 52, 255}, {140, 126, 58, 255}, {160, 142, 68, 255}, {180, 158, 80, 255}}};

const double bayer[4][4] = {{0, 8 / 16.0, 2 / 16.0, 10 / 16.0},
                            {12 / 16.0, 4 / 16.0, 14 / 16.0, 6 / 16.0},
                            {3 / 16.0, 11 / 16.0, 1 / 16.0, 9 / 16.0},
                            {15 / 16.0, 7 / 16.0, 13 / 16.0, 5 / 16.0}};

pnoise newPNoise(std::int64_t seed, int n) {
    pnoise p;
    p.n = n;
    Rand r(seed);
    p.v.resize(std::size_t(n) * n);
    for (auto& x : p.v) x = r.float53();
    return p;
}

// Lattice indices wrap in both directions. With n = 4, x = -5 gives u = -0.27, so the left point
// is -1, wrapped to 3, and the right one is 0.
double pnoise::at(double x, double y) const {
    double u = x / TileSize * n, w = y / TileSize * n;
    double fi = std::floor(u), fj = std::floor(w);
    double fu = smooth(u - fi), fw = smooth(w - fj);
    auto wrap = [&](double k) { return int(((std::int64_t(k) % n) + n) % n); };
    int i0 = wrap(fi), j0 = wrap(fj), i1 = (i0 + 1) % n, j1 = (j0 + 1) % n;
    double a = v[j0 * n + i0] * (1 - fu) + v[j0 * n + i1] * fu;
    double b = v[j1 * n + i0] * (1 - fu) + v[j1 * n + i1] * fu;
    return a * (1 - fw) + b * fw;
}

fbm newFBM(std::int64_t seed, int base) {
    fbm f;
    f.a = newPNoise(seed, base);
    f.b = newPNoise(seed + 1, 2 * base);
    f.c = newPNoise(seed + 2, 4 * base);
    return f;
}

RGBA pick(const Ramp& ramp, double v, int x, int y) {
    // The dither moves v by -0.11 to about +0.096. For v = 0.5, pixel (0, 0) gets 0.39 and tone 1,
    // pixel (1, 0) gets 0.5 and tone 2. The upper clamp keeps the index at 4 or below.
    double t = std::clamp(v + 0.22 * (dither(x, y) - 0.5), 0.0, 0.9999);
    return ramp[std::size_t(double(ramp.size()) * t)];
}

// Built on the first call and then shared; concurrent first calls wait for the one construction.
const fbm& warpX() {
    static const fbm f = newFBM(4242, 4);
    return f;
}
const fbm& warpY() {
    static const fbm f = newFBM(5353, 4);
    return f;
}

}  // namespace terrain
