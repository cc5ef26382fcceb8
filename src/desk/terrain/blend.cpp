/*
 * Settles what kind of ground a cell shows and blends the pictures where kinds meet. Variants and
 * reach are hashed from the cell's coordinates, so a cell gets the same ones on every call. KindOf
 * turns nearby resources into a kind; BlendTile reads the 3 x 3 kinds around a cell, takes each
 * covered pixel's weights from groundWeights and has mixGround combine the plain tiles. Water
 * pieces go through MaskOf and TileIndex, which share one table of canonical masks.
 */
#include "desk/terrain/blend.hpp"

#include <algorithm>
#include <cmath>

namespace terrain {

namespace {

struct canon {
    std::vector<std::uint8_t> masks;
    std::array<int, 256> index{};
    canon() {
        std::array<bool, 256> seen{};
        for (int m = 0; m < 256; ++m) seen[Canonical(std::uint8_t(m))] = true;
        for (int m = 0; m < 256; ++m)
            if (seen[m]) masks.push_back(std::uint8_t(m));
        // Canonical leaves its own results unchanged, so each search lands on an exact entry: mask
        // 16 (NE alone) reduces to 0 and gets index 0.
        for (int m = 0; m < 256; ++m)
            index[m] = int(std::lower_bound(masks.begin(), masks.end(), Canonical(std::uint8_t(m))) - masks.begin());
    }
};
const canon& canonTables() {
    static const canon c;
    return c;
}
// Made when the package starts, before any drawing.
[[maybe_unused]] const canon& canonAtStart = canonTables();

std::uint32_t base(std::int64_t tx, std::int64_t ty) {
    return (std::uint32_t(tx) * 73856093u) ^ (std::uint32_t(ty) * 19349663u);
}

}  // namespace

const std::vector<std::uint8_t>& canonMasks() { return canonTables().masks; }
const std::array<int, 256>& canonIndex() { return canonTables().index; }

std::uint8_t MaskOf(const Has& has) {
    static constexpr struct {
        std::uint8_t bit;
        int dx, dy;
    } order[8] = {{N, 0, -1}, {E, 1, 0}, {S, 0, 1}, {W, -1, 0}, {NE, 1, -1}, {SE, 1, 1}, {SW, -1, 1}, {NW, -1, -1}};
    std::uint8_t m = 0;
    for (const auto& o : order)
        if (has(o.dx, o.dy)) m |= o.bit;
    return m;
}

// Edge bits are never changed, so the order of the tests does not matter. One set edge is enough
// to keep a corner: 17 (N and NE) stays 17.
std::uint8_t Canonical(std::uint8_t m) {
    if (!(m & (N | E))) m &= ~NE;
    if (!(m & (E | S))) m &= ~SE;
    if (!(m & (S | W))) m &= ~SW;
    if (!(m & (N | W))) m &= ~NW;
    return m;
}

int TileIndex(std::uint8_t mask) { return canonIndex()[mask]; }
int Tiles() { return int(canonMasks().size()); }
// Variants are stacked in blocks of 21 rows: piece 160 of variant 1 sits at column 0, row 20 + 21
// = 41.
atlasPos AtlasPos(int i, int v) { return {i % AtlasCols, i / AtlasCols + AtlasRows * v}; }

std::uint32_t mix(std::int64_t tx, std::int64_t ty, std::uint32_t salt) {
    std::uint32_t h = base(tx, ty) ^ salt;
    h ^= h >> 15;
    h *= 739982445u;
    h ^= h >> 12;
    h *= 695872825u;
    h ^= h >> 15;
    return h;
}

int TileVariant(std::int64_t tx, std::int64_t ty) { return int(mix(tx, ty, 83492791u) & 3); }
int WaterVariantOf(std::int64_t tx, std::int64_t ty) { return int(mix(tx, ty, 166985582u) % 3); }

int Reach(std::int64_t tx, std::int64_t ty) {
    std::uint32_t h = base(tx, ty);
    h ^= h >> 13;
    h *= 1540483477u;
    return (h ^ (h >> 15)) % 10 == 0 ? 2 : 1;
}

// The radius belongs to the cell asked about, not to the resource: reach 2 searches 5 x 5 cells,
// its own included.
bool Influenced(std::int64_t tx, std::int64_t ty, const IsRes& isRes) {
    int r = Reach(tx, ty);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (isRes(tx + dx, ty + dy)) return true;
    return false;
}

// The order of the tests is the precedence: gold wins over iron, and iron over water.
Kind KindOf(std::int64_t tx, std::int64_t ty, const IsRes& water, const IsRes& iron, const IsRes& gold) {
    if (Influenced(tx, ty, gold)) return Gold;
    if (Influenced(tx, ty, iron)) return Iron;
    if (Influenced(tx, ty, water)) return Lush;
    return Grass;
}

Weights groundWeights(const KindAt& kindAt, const Present& present, Kind own, double u, double v) {
    const double nx = warpX().at(75 * u, 75 * v), ny = warpY().at(75 * u, 75 * v);
    const double uu = u + (nx - 0.5) * 2 * 0.2, vv = v + (ny - 0.5) * 2 * 0.2;
    // Splits a position between cell centres into the lower cell and the fraction towards the
    // next: -0.25 gives i = -1, f = 0.75. The clamp holds i to -1 or 0, so i + 1 is at most 1 and
    // a strong warp cannot read outside BlendTile's 3 x 3 copy.
    auto split = [](double s, int& i, double& f) {
        i = int(std::floor(s));
        f = s - i;
        if (i < -1) i = -1, f = 0;
        if (i > 0) i = 0, f = 1;
    };
    int ix, iy;
    double fx, fy;
    split(uu - 0.5, ix, fx);
    split(vv - 0.5, iy, fy);
    double share[4] = {0, 0, 0, 0};
    auto add = [&](Kind k, double w) {
        if (k >= Grass && k <= Gold) share[k] += w;
    };
    add(kindAt(ix, iy), (1 - fx) * (1 - fy));
    add(kindAt(ix + 1, iy), fx * (1 - fy));
    add(kindAt(ix, iy + 1), (1 - fx) * fy);
    add(kindAt(ix + 1, iy + 1), fx * fy);
    Weights ws{};
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        if (!present[k]) continue;
        // Narrows the border: a share of 0.2 or less drops to 0 and 0.8 or more becomes 1, with a
        // smooth step between. A share of 0.75 gives t = 0.917 and a weight of about 0.98.
        double t = std::clamp((share[k] - 0.5) / 0.6 + 0.5, 0.0, 1.0);
        ws[k] = t * t * (3 - 2 * t);
        sum += ws[k];
    }
    // Reached when no kind that was read is both in range and marked present.
    if (sum <= 0) {
        ws = {};
        if (own >= Grass && own <= Gold) ws[own] = 1;
    } else {
        for (auto& w : ws) w /= sum;
    }
    return ws;
}

RGBA mixGround(const Weights& w, const std::function<RGBA(Kind)>& colourOf) {
    for (int k = 0; k < 4; ++k)
        if (w[k] >= 0.9999) return colourOf(Kind(k));
    double r = 0, g = 0, b = 0;
    for (int k = 0; k < 4; ++k) {
        if (w[k] <= 0) continue;
        RGBA c = colourOf(Kind(k));
        r += w[k] * c.r, g += w[k] * c.g, b += w[k] * c.b;
    }
    return {std::uint8_t(int(r + 0.5)), std::uint8_t(int(g + 0.5)), std::uint8_t(int(b + 0.5)), 255};
}

const tileShape flatTile = {
    .w = TileSize,
    .h = TileSize,
    .covers = [](int, int) { return true; },
    .cellAt = [](int x, int y) { return std::pair{(x + 0.5) / TileSize, (y + 0.5) / TileSize}; },
    .plain = GroundTile,
};

Picture BlendTile(int variant, const KindAt& kindAt, const tileShape& shape) {
    // The neighbourhood is read once; the per-pixel work reads the copy.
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
        if (present[k]) tiles[k] = &shape.plain(Kind(k), variant);
    Picture out(shape.w, shape.h);
    for (int y = 0; y < shape.h; ++y)
        for (int x = 0; x < shape.w; ++x) {
            // Skipped pixels stay transparent, since a new Picture is zero-filled.
            if (!shape.covers(x, y)) continue;
            const auto [u, v] = shape.cellAt(x, y);
            Weights w = groundWeights(local, present, own, u, v);
            out.put(x, y, mixGround(w, [&](Kind k) { return tiles[k] ? tiles[k]->at(x, y) : RGBA{}; }));
        }
    return out;
}

}  // namespace terrain
