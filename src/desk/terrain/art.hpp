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

namespace terrain {

using platform::gfx::Image;

inline constexpr int PieceSize = 107, Margin = 16, IsoPW = 160, IsoPH = 80;
inline constexpr int ironID = 186, goldID = 187, waterID = 194;
// New blends baked in one terrain pass; the rest wait for later frames.
inline constexpr int maxBakes = 8;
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

// Baked ground pictures by key, held to a number of bytes (the GroundTiles budget
// unless given): filing one more past it drops the ones drawn longest ago,
// but none drawn in the current or the last pass, so a view needing more than
// the budget still settles rather than baking the same pictures again and
// again.
class groundCache {
public:
    explicit groundCache(std::size_t capBytes = 0) : cap_(capBytes) {}
    // A copy indexes its own list (the index holds positions in the list).
    groundCache(const groundCache& o);
    groundCache& operator=(const groundCache& o);
    groundCache(groundCache&&) = default;
    groundCache& operator=(groundCache&&) = default;
    // The picture under key, now the most recently used; null when none.
    const Image* find(std::uint32_t key);
    const Image& put(std::uint32_t key, Image img);
    // Starts a pass: what it draws stays; a smaller window's budget is kept from now.
    void beginPass();
    std::size_t size() const { return at_.size(); }
    std::size_t bytes() const { return held_.bytes(); }
    std::size_t capacity() const;

private:
    struct entry {
        std::uint32_t key;
        Image img;
        std::uint64_t pass;
    };
    void trim(std::size_t room);
    std::size_t cap_;
    std::uint64_t pass_ = 0;
    std::list<entry> lru_;  // most recent first
    std::unordered_map<std::uint32_t, std::list<entry>::iterator> at_;
    platform::gfx::budget::held held_{platform::gfx::budget::Cache::GroundTiles};
};

// Flat ground pictures scaled to a cell's size, kept while the zoom stays: a
// far view reads every 75-pixel tile sparsely for every cell, and that memory
// traffic cost more than the copy. Held to the GroundScales budget (dropped
// whole when full); a size not asked for in two seconds (the zoom moved on,
// or every chunk in sight is drawn) goes. An entry holds its source, so no
// other picture can take the source's address while the entry lives.
class groundScales {
public:
    // img scaled to w x h by the whole-number rule of drawTile.
    const Image& of(const Image& img, int w, int h);
    // Lets go of the sizes not asked for since two seconds before now.
    void sweep(platform::Clock::time_point now);
    std::size_t bytes() const { return held_.bytes(); }
    std::size_t size() const { return map_.size(); }

private:
    struct key {
        const std::uint32_t* p;
        int w, h;
        bool operator==(const key&) const = default;
    };
    struct keyHash {
        std::size_t operator()(const key& k) const {
            return std::size_t(reinterpret_cast<std::uintptr_t>(k.p) >> 4) * 31 + std::size_t(k.w) * 131 + std::size_t(k.h);
        }
    };
    struct entry {
        Image src, out;
        platform::Clock::time_point used;
    };
    std::unordered_map<key, entry, keyHash> map_;
    platform::gfx::budget::held held_{platform::gfx::budget::Cache::GroundScales};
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
    groundScales scales;
    int baked = 0;  // blends baked in the current pass
    int stopgaps = 0;  // plain tiles shown for blends not yet baked, ever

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
// Water atlas which (0 and 1: the flat frames, 2 and 3: isometric) decoded
// from the embedded picture; empty when it cannot be read.
Image waterAtlasImage(int which);
// How a cut gets an atlas it does not hold: waterAtlasImage unless replaced
// (tests that enter a world many times keep the decoded atlases).
extern std::function<Image(int which)> decodeWaterAtlas;
// A cell's blended ground, flat or isometric, drawable.
Image blendGround(bool iso, int variant, const KindAt& kindAt);
// How a pass bakes a blend it does not hold (key: groundKey with bit 31 set
// for isometric): blendGround unless replaced (tests that enter a world many
// times keep the baked pictures).
extern std::function<Image(std::uint32_t key, bool iso, int variant, const KindAt& kindAt)> bakeBlend;


// A drawable (premultiplied) copy of a picture.
Image drawable(const Picture& p);
// The whole-pixel square of a cell centred on (sx, sy); neighbours share its edges.
struct snapRect {
    int x0, y0, x1, y1;
};
snapRect snapCell(double sx, double sy, double cell);
// Copies an opaque ground picture made for a 75-pixel cell onto r, nearest
// pixel, through scales when given.
void drawGroundIn(Image& dst, const Image& img, const snapRect& r, groundScales* scales = nullptr);
// Draws a picture made for a 75-pixel cell onto the cell centred on (sx, sy),
// nearest pixel; an opaque picture is copied rather than blended.
void drawTile(Image& dst, const Image& img, double sx, double sy, double cell, bool opaque = false);
// Draws src scaled by kx, ky, nearest pixel, with its top-left at (ox, oy).
// (ax, ay) is dst's upper left in the coordinates of (ox, oy): a picture
// drawn at the same place into two pictures whose corners lie a whole number
// of pixels apart gets the same pixels in both, which subtracting the
// offset from (ox, oy) would not always give.
void drawScaled(Image& dst, const Image& src, double ox, double oy, double kx, double ky, int ax = 0, int ay = 0);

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
// (ax, ay) as for drawScaled.
void drawIsoGround(Image& dst, const Image& img, double sx, double sy, double tw, isoGroundSlot* slot = nullptr,
                   int ax = 0, int ay = 0);
void drawIsoWater(Image& dst, terrainArt& art, int frame, const tileSets& ts, int x, int y, double sx, double sy,
                  double tw, int ax = 0, int ay = 0);

// What the flat terrain pass needs of the camera.
struct flatView {
    double cell = 48;
    int xl = 0, yb = 0, xr = -1, yt = -1;  // the cells in sight, inclusive
    std::function<std::pair<double, double>(int x, int y)> screenOf;
    std::uint64_t tick = 0;
};
class groundChunks;
// Ground, then water, of the cells in sight and one around them, kept in
// chunks when keep is given (ground_chunks.cpp). Below 10 pixels a cell the
// ground is a plain fill of grass.
void drawFlat(terrainArt& art, Image& dst, const tileSets& ts, const flatView& v, platform::gfx::Color grass,
              groundChunks* keep = nullptr);
// After a view's ground pass: asks for the frames the ground needs while
// nothing else moves (the next one while blends wait to be baked, the water's
// next frame while a water cell lies in x0..x1, y0..y1) and lets go of water
// atlases nothing was cut from lately and of ground scales no longer asked for.
void endGroundPass(terrainArt& art, const tileSets& ts, int x0, int y0, int x1, int y1, std::uint64_t tick);

}  // namespace terrain
