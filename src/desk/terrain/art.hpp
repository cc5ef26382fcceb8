// The terrain art of the process and the flat view's terrain pass: the water
// atlases cut into pieces on demand, the baked ground pictures, the resource
// cells of the view, the kind grid, and the drawing of ground and animated
// water cell by cell.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "desk/terrain/blend.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/gfx/image.hpp"

namespace desk {
class Game;
}

namespace terrain {

using platform::gfx::Image;

inline constexpr int PieceSize = 107, Margin = 16, IsoPW = 160, IsoPH = 80;
inline constexpr int ironID = 186, goldID = 187, waterID = 194;
// New blends baked in one terrain pass; the rest wait for later frames.
inline constexpr int maxBakes = 8;
// Baked ground pictures kept (about 22 KB each); the least recently drawn go first.
inline constexpr std::size_t groundCacheCap = 4096;
// Water pieces switch between the two animation frames every this many ticks.
inline constexpr std::uint64_t waterTicks = 32;

inline std::uint64_t tileKey(std::int64_t x, std::int64_t y) {
    return (std::uint64_t(x) << 32) | std::uint64_t(std::uint32_t(y));
}

// The resource cells of the view, filed for one frame.
struct tileSets {
    std::unordered_set<std::uint64_t> water, iron, gold;
    // Files a thing's cell by its type; true for water, which is drawn as terrain, not as a thing.
    bool add(int type, std::int64_t x, std::int64_t y);
    bool isWater(std::int64_t x, std::int64_t y) const { return water.count(tileKey(x, y)) != 0; }
    bool isIron(std::int64_t x, std::int64_t y) const { return iron.count(tileKey(x, y)) != 0; }
    bool isGold(std::int64_t x, std::int64_t y) const { return gold.count(tileKey(x, y)) != 0; }
    std::uint8_t waterMask(std::int64_t x, std::int64_t y) const;
};

// The ground kinds of a rectangle of cells; Grass outside it.
struct kindGrid {
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<Kind> k;
    std::vector<std::uint8_t> water;  // 1 for a water cell
    Kind at(int x, int y) const;
    KindAt neighbours(int x, int y) const;
    // groundKey(variant, neighbours(x, y)) without the calls through a function object.
    std::uint32_t key(int variant, int x, int y) const;
    // Whether (x, y) holds water; false outside the grid.
    bool isWater(int x, int y) const;
};
kindGrid buildKinds(const tileSets& ts, int x0, int y0, int x1, int y1);

// The variant in bits 18-19, then the nine kinds row by row from the upper left.
std::uint32_t groundKey(int variant, const KindAt& kindAt);

// Baked ground pictures by key, bounded: filing one more than the capacity
// drops the one drawn longest ago.
class groundCache {
public:
    explicit groundCache(std::size_t cap = groundCacheCap) : cap_(cap) {}
    // A copy indexes its own list (the index holds positions in the list).
    groundCache(const groundCache& o);
    groundCache& operator=(const groundCache& o);
    groundCache(groundCache&&) = default;
    groundCache& operator=(groundCache&&) = default;
    // The picture under key, now the most recently used; null when none.
    const Image* find(std::uint32_t key);
    const Image& put(std::uint32_t key, Image img);
    std::size_t size() const { return at_.size(); }
    std::size_t capacity() const { return cap_; }

private:
    std::size_t cap_;
    std::list<std::pair<std::uint32_t, Image>> lru_;  // most recent first
    std::unordered_map<std::uint32_t, std::list<std::pair<std::uint32_t, Image>>::iterator> at_;
};

struct terrainArt {
    std::array<Image, 2> atlas, isoAtlas;
    std::array<std::vector<Image>, 2> pieces, isoPieces;  // 161 x 3 slots each, cut on first use
    // The pieces are copies, held to their budget (all go when one more would
    // pass it); an atlas is decoded again when a piece it holds is wanted and
    // let go a few seconds after its last cut (endGroundPass).
    platform::gfx::budget::held waterHeld{platform::gfx::budget::Cache::WaterPieces};
    std::array<platform::Clock::time_point, 4> lastCut{};  // flat frames 0 and 1, then isometric
    groundCache ground;
    int baked = 0;  // blends baked in the current pass
    std::shared_ptr<struct flatGroundLayer> flatKept;  // the flat pass's last picture (drawFlat)

    // Water piece i (TileIndex of the mask) of variant v in animation frame 0 or 1.
    const Image* piece(int frame, int i, int v);
    // The same for the isometric view; null without isometric atlases.
    const Image* isoPiece(int frame, int i, int v);
    // The cell's ground: its blend when baked (or bakeable this pass), else its plain tile.
    Image groundImage(int variant, const KindAt& kindAt);
    // The isometric twin, filed under the same key with bit 31 set.
    Image groundIsoImage(int variant, const KindAt& kindAt);
    // The ground of cell (x, y) of the grid, flat or isometric, as the two above
    // give it; valid until the next call.
    const Image& groundAt(bool iso, const kindGrid& kinds, int x, int y);

private:
    const Image& ground1(bool iso, int variant, const KindAt& kindAt);
};

// The art from the embedded pictures; null when a flat water atlas cannot be read.
std::shared_ptr<terrainArt> loadTerrainArt();
// The Game's art, loaded on the first call of the run only.
terrainArt* terrainArtOf(desk::Game& g);

// A drawable (premultiplied) copy of a picture.
Image drawable(const Picture& p);
// The whole-pixel square of a cell centred on (sx, sy); neighbours share its edges.
struct snapRect {
    int x0, y0, x1, y1;
};
snapRect snapCell(double sx, double sy, double cell);
// Draws a picture made for a 75-pixel cell onto the cell centred on (sx, sy),
// nearest pixel; an opaque picture is copied rather than blended.
void drawTile(Image& dst, const Image& img, double sx, double sy, double cell, bool opaque = false);
// Draws src scaled by kx, ky, nearest pixel, with its top-left at (ox, oy).
void drawScaled(Image& dst, const Image& src, double ox, double oy, double kx, double ky);

// One isometric cell centred on (sx, sy), its diamond tw wide: the ground
// picture and the water piece, each 2 % larger than the diamond so that
// neighbouring diamonds overlap slightly and no seam shows.
// slot, when given, remembers what the cell drew last (one slot a cell of the
// view): a cell drawn the same way twice in a row gets its picture sampled
// once and kept, and finds it there afterwards without a search.
struct isoGroundSlot {
    const std::uint32_t* p = nullptr;
    std::uint64_t k = 0, fx = 0, fy = 0;
    const std::uint32_t* px = nullptr;
    std::uint64_t gen = 0;
};
void drawIsoGround(Image& dst, const Image& img, double sx, double sy, double tw, isoGroundSlot* slot = nullptr);
void drawIsoWater(Image& dst, terrainArt& art, int frame, const tileSets& ts, int x, int y, double sx, double sy,
                  double tw);

// What the flat terrain pass needs of the camera.
struct flatView {
    double cell = 48;
    int xl = 0, yb = 0, xr = -1, yt = -1;  // the cells in sight, inclusive
    std::function<std::pair<double, double>(int x, int y)> screenOf;
    std::uint64_t tick = 0;
};
// Ground, then water, of the cells in sight and one around them. Below 10
// pixels a cell the ground is a plain fill of grass.
void drawFlat(terrainArt& art, Image& dst, const tileSets& ts, const flatView& v, platform::gfx::Color grass);
// After a view's ground pass: asks for the frames the ground needs while
// nothing else moves (the next one while blends wait to be baked, the water's
// next frame while a water cell lies in x0..x1, y0..y1) and lets go of water
// atlases nothing was cut from lately.
void endGroundPass(terrainArt& art, const tileSets& ts, int x0, int y0, int x1, int y1, std::uint64_t tick);

}  // namespace terrain
