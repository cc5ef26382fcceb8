#include "desk/terrain/ground_chunks.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "desk/terrain/iso_tiles.hpp"

namespace terrain {

namespace chunkBudget = platform::gfx::budget;

namespace {

int chunkSnap(double v) { return int(std::floor(v + 0.5 + 0.000001)); }
int chunkFloorDiv(long long a, long long b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

std::uint64_t chunkKey(int i, int j) { return (std::uint64_t(std::uint32_t(i)) << 32) | std::uint32_t(j); }

// A running hash of what a chunk shows.
struct chunkSig {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    void add(std::uint64_t v) { h = (h ^ v) * 0x100000001b3ULL + (h >> 29); }
};

// Copies a chunk's picture with its top-left at (x, y) of dst, clipped.
void placeChunk(Image& dst, const Image& pic, int x, int y) {
    const int x0 = std::max(0, x), x1 = std::min(dst.width(), x + pic.width());
    const int y0 = std::max(0, y), y1 = std::min(dst.height(), y + pic.height());
    if (x0 >= x1) return;
    for (int Y = y0; Y < y1; ++Y) std::memcpy(dst.row(Y) + x0, pic.row(Y - y) + (x0 - x), std::size_t(x1 - x0) * 4);
}

// The flat lattice: column x spans [left(x), left(x + 1)), row y spans
// [top(y), top(y - 1)), both from the whole-pixel corner of cell (0, 0).
struct flatLattice {
    double cell;
    int qx, qy;  // the upper left corner of cell (0, 0) on the screen
    int left(long long x) const { return chunkSnap(double(x) * cell); }
    int top(long long y) const { return chunkSnap(-double(y) * cell); }
    snapRect cellRect(long long x, long long y, int dx, int dy) const {
        return {left(x) - dx, top(y) - dy, left(x + 1) - dx, top(y - 1) - dy};
    }
};

// The ground of cells x0..x1, y0..y1, then the water of cells wx0..wx1,
// wy0..wy1, onto dst whose upper left is lattice point (dx, dy).
void drawFlatCells(terrainArt& art, Image& dst, const tileSets& ts, const kindGrid& kinds, const flatLattice& L,
                   int dx, int dy, int x0, int y0, int x1, int y1, int wx0, int wy0, int wx1, int wy1, int frame) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) drawGroundIn(dst, art.groundAt(false, kinds, x, y), L.cellRect(x, y, dx, dy), &art.scales);
    if (ts.water.empty()) return;
    for (int y = wy0; y <= wy1; ++y)
        for (int x = wx0; x <= wx1; ++x) {
            if (!kinds.isWater(x, y)) continue;
            const Image* p = art.piece(frame, TileIndex(ts.waterMask(x, y)), WaterVariantOf(x, y));
            if (!p) continue;
            // Placed in lattice pixels: a chunk and a fresh draw sample alike.
            const snapRect r = L.cellRect(x, y, 0, 0);
            const double kx = (r.x1 - r.x0) / double(TileSize), ky = (r.y1 - r.y0) / double(TileSize);
            drawScaled(dst, *p, r.x0 - Margin * kx, r.y0 - Margin * ky, kx, ky, dx, dy);
        }
}

void drawFlatWaterOnly(terrainArt& art, Image& dst, const tileSets& ts, const flatView& v, int frame) {
    if (ts.water.empty()) return;
    for (int y = v.yb - 1; y <= v.yt + 1; ++y)
        for (int x = v.xl - 1; x <= v.xr + 1; ++x) {
            if (!ts.isWater(x, y)) continue;
            const Image* p = art.piece(frame, TileIndex(ts.waterMask(x, y)), WaterVariantOf(x, y));
            if (!p) continue;
            auto [sx, sy] = v.screenOf(x, y);
            snapRect r = snapCell(sx, sy, v.cell);
            double kx = (r.x1 - r.x0) / double(TileSize), ky = (r.y1 - r.y0) / double(TileSize);
            drawScaled(dst, *p, r.x0 - Margin * kx, r.y0 - Margin * ky, kx, ky);
        }
}

// Starts a terrain pass onto dst: the budgets follow its size, the ground
// tiles it draws stay. The water's animation frame at tick.
int beginTerrainPass(terrainArt& art, const Image& dst, std::uint64_t tick) {
    art.baked = 0;
    chunkBudget::setView(dst.width(), dst.height());
    art.ground.beginPass();
    return int((tick / waterTicks) % 2);
}

// The resource cells of a pass, in any order: while they stay, every kept
// chunk stays what it was.
std::uint64_t chunkInput(const tileSets& ts) {
    std::uint64_t h = ts.water.size() * 0x9e3779b97f4a7c15ULL + ts.iron.size() * 31 + ts.gold.size() * 131;
    int n = 0;
    for (const auto* set : {&ts.water, &ts.iron, &ts.gold}) {
        ++n;
        for (std::uint64_t k : *set) {
            std::uint64_t v = (k + n) * 0xff51afd7ed558ccdULL;
            h += v ^ (v >> 33);
        }
    }
    return h;
}

}  // namespace

void groundChunks::begin(double cell, bool iso) {
    if (cell != cell_ || iso != iso_) {
        map_.clear();
        held_.clear();
        cell_ = cell, iso_ = iso;
    }
    built = 0;
    ++pass_;
}

groundChunk& groundChunks::at(int i, int j) {
    groundChunk& c = map_[chunkKey(i, j)];
    c.used = pass_;
    return c;
}

void groundChunks::size(groundChunk& c, int w, int h) {
    w = std::max(w, 1), h = std::max(h, 1);
    if (c.pic.width() == w && c.pic.height() == h) return;
    held_.drop(std::size_t(c.pic.width()) * c.pic.height() * 4);
    c.pic = Image(w, h);
    held_.add(std::size_t(w) * h * 4);
}

bool groundChunks::flip(groundChunk& c, int frame) {
    if (!c.done || !c.water || c.spareFrame != frame || c.spareSig != c.sig || c.spare.empty()) return false;
    std::swap(c.pic, c.spare);
    std::swap(c.frame, c.spareFrame);
    c.spareSig = c.sig;
    return true;
}

void groundChunks::keepSpare(groundChunk& c, std::uint64_t sig, int frame) {
    held_.drop(std::size_t(c.spare.width()) * c.spare.height() * 4);
    c.spare = Image{}, c.spareFrame = -1;
    if (!(c.water && c.done && c.sig == sig && c.frame != frame)) return;
    // Its bytes stay counted, now as the spare's.
    c.spare = std::move(c.pic), c.spareFrame = c.frame, c.spareSig = c.sig;
    c.pic = Image{};
}

void groundChunks::end() {
    const std::size_t budget = chunkBudget::limit(chunkBudget::Cache::GroundChunks);
    if (held_.bytes() <= budget) return;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> old;  // last use, key
    for (const auto& [k, c] : map_)
        if (c.used != pass_) old.emplace_back(c.used, k);
    std::sort(old.begin(), old.end());
    for (const auto& [used, k] : old) {
        if (held_.bytes() <= budget) break;
        auto it = map_.find(k);
        held_.drop(std::size_t(it->second.pic.width()) * it->second.pic.height() * 4);
        held_.drop(std::size_t(it->second.spare.width()) * it->second.spare.height() * 4);
        map_.erase(it);
    }
}

int flatChunkCells(double cell) { return std::max(2, int(std::ceil(256 / cell))); }

void drawFlat(terrainArt& art, Image& dst, const tileSets& ts, const flatView& v, platform::gfx::Color grass,
              groundChunks* keep) {
    const int frame = beginTerrainPass(art, dst, v.tick);
    if (v.cell < 10) {
        dst.fill(grass);
        drawFlatWaterOnly(art, dst, ts, v, frame);
        return;
    }
    const auto [ox, oy] = v.screenOf(0, 0);
    const flatLattice L{v.cell, chunkSnap(ox - v.cell / 2), chunkSnap(oy - v.cell / 2)};
    const int x0 = v.xl - 1, x1 = v.xr + 1, y0 = v.yb - 1, y1 = v.yt + 1;
    if (!keep) {
        const kindGrid kinds = buildKinds(ts, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
        drawFlatCells(art, dst, ts, kinds, L, -L.qx, -L.qy, x0, y0, x1, y1, x0, y0, x1, y1, frame);
        return;
    }
    const int S = flatChunkCells(v.cell);
    const int i0 = chunkFloorDiv(x0, S), i1 = chunkFloorDiv(x1, S), j0 = chunkFloorDiv(y0, S), j1 = chunkFloorDiv(y1, S);
    const std::uint64_t input = chunkInput(ts);
    // Kinds reach two cells past a chunk: its cells' neighbours and the water
    // masks around it. Made only when a chunk is not known to be current.
    std::optional<kindGrid> kinds;
    keep->begin(v.cell, false);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const int cx0 = i * S, cx1 = i * S + S - 1, cy0 = j * S, cy1 = j * S + S - 1;
            groundChunk& c = keep->at(i, j);
            const int dx = L.left(cx0), dy = L.top(cy1);
            const bool frameOK = !c.water || c.frame == frame;
            const bool current = c.done && c.input == input;
            if (current && !frameOK && keep->flip(c, frame)) {
                // The water's other frame, kept.
            } else if (!(current && frameOK)) {
                if (!kinds) kinds = buildKinds(ts, i0 * S - 2, j0 * S - 2, (i1 + 1) * S + 1, (j1 + 1) * S + 1);
                chunkSig sig;
                bool water = false;
                for (int y = cy0 - 1; y <= cy1 + 1; ++y)
                    for (int x = cx0 - 1; x <= cx1 + 1; ++x) {
                        const bool w = kinds->isWater(x, y);
                        water |= w;
                        if (x >= cx0 && x <= cx1 && y >= cy0 && y <= cy1) sig.add(kinds->key(TileVariant(x, y), x, y));
                        if (w) sig.add(std::uint64_t(TileIndex(ts.waterMask(x, y))) << 40 | std::uint64_t(std::uint32_t(x)) << 8 | std::uint8_t(y));
                    }
                if (!(c.done && c.sig == sig.h && (!water || c.frame == frame)) && !(c.sig == sig.h && keep->flip(c, frame))) {
                    keep->keepSpare(c, sig.h, frame);
                    keep->size(c, L.left(cx1 + 1) - dx, L.top(cy0 - 1) - dy);
                    const int gaps = art.stopgaps;
                    drawFlatCells(art, c.pic, ts, *kinds, L, dx, dy, cx0, cy0, cx1, cy1, cx0 - 1, cy0 - 1, cx1 + 1,
                                  cy1 + 1, frame);
                    c.sig = sig.h, c.water = water, c.frame = frame, c.done = art.stopgaps == gaps;
                    ++keep->built;
                }
                c.input = input;
            }
            placeChunk(dst, c.pic, L.qx + dx, L.qy + dy);
        }
    keep->end();
}

namespace {

// The isometric lattice: cell (x, y)'s centre lies at ((x - y) tw / 2,
// -(x + y) th / 2) from the whole-pixel point of cell (0, 0)'s centre.
struct isoLattice {
    double tw, th;
    int qx, qy;
    // How far a cell's pictures reach from its centre: the water piece is 1.46 diamonds wide and high.
    double reachX() const { return 0.75 * tw + 3; }
    double reachY() const { return 0.75 * th + 3; }
};

// Calls f(x, y, u, v) for every cell whose pictures reach the lattice box
// [bx, bx + bw) x [by, by + bh), in drawing order; (u, v) is its centre.
template <class F>
void eachIsoCell(const isoLattice& L, double bx, double by, double bw, double bh, F f) {
    const double hw = L.tw / 2, hh = L.th / 2;
    const int d0 = int(std::ceil((bx - L.reachX()) / hw)), d1 = int(std::floor((bx + bw + L.reachX()) / hw));
    const int s0 = int(std::ceil(-(by + bh + L.reachY()) / hh)), s1 = int(std::floor(-(by - L.reachY()) / hh));
    for (int s = s0; s <= s1; ++s) {
        // y rises as d falls; d has the parity of s.
        int d = d1;
        if (((d - s) & 1) != 0) --d;
        for (; d >= d0; d -= 2) {
            const int x = (s + d) / 2, y = s - x;  // s + d is even
            f(x, y, d * hw, -s * hh);
        }
    }
}

void drawIsoCells(terrainArt& art, Image& dst, const tileSets& ts, const kindGrid& kinds, const isoLattice& L,
                  double bx, double by, int frame) {
    eachIsoCell(L, bx, by, dst.width(), dst.height(), [&](int x, int y, double u, double v) {
        // Placed in lattice pixels: a chunk and a fresh draw sample alike.
        drawIsoGround(dst, art.groundAt(true, kinds, x, y), u, v, L.tw, nullptr, int(bx), int(by));
        if (kinds.isWater(x, y)) drawIsoWater(dst, art, frame, ts, x, y, u, v, L.tw, int(bx), int(by));
    });
}

// The cells of the grid that the box needs: the bounding box of its cells, one more around.
kindGrid isoKinds(const tileSets& ts, const isoLattice& L, double bx, double by, double bw, double bh) {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -(1 << 30), y1 = -(1 << 30);
    const double hw = L.tw / 2, hh = L.th / 2;
    const int d0 = int(std::ceil((bx - L.reachX()) / hw)), d1 = int(std::floor((bx + bw + L.reachX()) / hw));
    const int s0 = int(std::ceil(-(by + bh + L.reachY()) / hh)), s1 = int(std::floor(-(by - L.reachY()) / hh));
    if (d0 > d1 || s0 > s1) return buildKinds(ts, 0, 0, -1, -1);
    x0 = chunkFloorDiv(s0 + d0, 2), x1 = chunkFloorDiv(s1 + d1, 2) + 1;
    y0 = chunkFloorDiv(s0 - d1, 2), y1 = chunkFloorDiv(s1 - d0, 2) + 1;
    return buildKinds(ts, x0 - 2, y0 - 2, x1 + 2, y1 + 2);
}

}  // namespace

void drawIsoTerrain(terrainArt& art, Image& dst, const tileSets& ts, const isoView& v, platform::gfx::Color base,
                    groundChunks* keep) {
    const int frame = beginTerrainPass(art, dst, v.tick);
    const isoLattice L{v.tw, v.tw / 2, chunkSnap(v.ox), chunkSnap(v.oy)};
    // dst's upper left in lattice pixels.
    const double bx = -L.qx, by = -L.qy;
    if (!keep) {
        const kindGrid kinds = isoKinds(ts, L, bx, by, dst.width(), dst.height());
        dst.fill(base);
        drawIsoCells(art, dst, ts, kinds, L, bx, by, frame);
        return;
    }
    const int P = isoChunkPixels;
    const int i0 = chunkFloorDiv(-L.qx, P), i1 = chunkFloorDiv(-L.qx + dst.width() - 1, P);
    const int j0 = chunkFloorDiv(-L.qy, P), j1 = chunkFloorDiv(-L.qy + dst.height() - 1, P);
    const std::uint64_t input = chunkInput(ts);
    std::optional<kindGrid> kinds;  // made only when a chunk is not known to be current
    keep->begin(v.tw, true);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const double cx = double(i) * P, cy = double(j) * P;
            groundChunk& c = keep->at(i, j);
            const bool current = c.done && c.input == input;
            if (current && c.water && c.frame != frame && keep->flip(c, frame)) {
                // The water's other frame, kept.
            } else if (!(current && (!c.water || c.frame == frame))) {
                if (!kinds)
                    kinds = isoKinds(ts, L, double(i0) * P, double(j0) * P, double(i1 - i0 + 1) * P,
                                     double(j1 - j0 + 1) * P);
                chunkSig sig;
                bool water = false;
                eachIsoCell(L, cx, cy, P, P, [&](int x, int y, double, double) {
                    sig.add(kinds->key(TileVariant(x, y), x, y));
                    if (kinds->isWater(x, y)) {
                        water = true;
                        sig.add(std::uint64_t(TileIndex(ts.waterMask(x, y))) << 40 | std::uint64_t(std::uint32_t(x)) << 8 | std::uint8_t(y));
                    }
                });
                if (!(c.done && c.sig == sig.h && (!water || c.frame == frame)) && !(c.sig == sig.h && keep->flip(c, frame))) {
                    keep->keepSpare(c, sig.h, frame);
                    keep->size(c, P, P);
                    c.pic.fill(base);
                    const int gaps = art.stopgaps;
                    drawIsoCells(art, c.pic, ts, *kinds, L, cx, cy, frame);
                    c.sig = sig.h, c.water = water, c.frame = frame, c.done = art.stopgaps == gaps;
                    ++keep->built;
                }
                c.input = input;
            }
            placeChunk(dst, c.pic, L.qx + i * P, L.qy + j * P);
        }
    keep->end();
}

}  // namespace terrain
