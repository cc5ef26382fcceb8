// The ground of both map views in world-anchored chunks: pictures of a block
// of the ground at the current zoom, kept while they stay in or near view and
// moved with the camera, drawn again only when what they show changes (the
// cells' kinds and water, the zoom, the water's animation frame). The ground
// is laid on a lattice of whole pixels, so a kept chunk copied at its place
// shows exactly what drawing its cells afresh there shows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "desk/terrain/art.hpp"

namespace terrain {

// One chunk: its picture and what it was drawn from.
struct groundChunk {
    Image pic;
    std::uint64_t sig = 0;    // the cells' kinds and water
    std::uint64_t input = 0;  // the resource cells of the pass that last found it current
    int frame = -1;           // the water frame, when it shows water
    bool water = false;
    bool done = false;  // every cell showed its final ground
    std::uint64_t used = 0;
    // The water's other frame of the same cells, so the animation flips
    // between two kept pictures instead of drawing the chunk again.
    Image spare;
    int spareFrame = -1;
    std::uint64_t spareSig = 0;
};

// The kept chunks of one view, held to the GroundChunks budget: past it the
// chunks shown longest ago go first; the ones of the current pass stay.
// Freed with the play screen that holds it.
class groundChunks {
public:
    // Starts a pass at this zoom: a new zoom or kind of view drops every chunk.
    void begin(double cell, bool iso);
    groundChunk& at(int i, int j);
    // Gives c a picture of w x h, keeping the count of bytes.
    void size(groundChunk& c, int w, int h);
    // Shows the water's frame from c's spare picture when it holds that frame
    // of the same cells; false when the chunk must be drawn.
    bool flip(groundChunk& c, int frame);
    // Before c is drawn for frame: a whole picture of its other water frame
    // becomes the spare; any other spare goes.
    void keepSpare(groundChunk& c, std::uint64_t sig, int frame);
    // Ends the pass: drops chunks over the budget.
    void end();
    std::size_t bytes() const { return held_.bytes(); }
    std::size_t count() const { return map_.size(); }
    // Chunks drawn in the last pass (new or redrawn).
    int built = 0;

private:
    std::unordered_map<std::uint64_t, groundChunk> map_;
    platform::gfx::budget::held held_{platform::gfx::budget::Cache::GroundChunks};
    double cell_ = -1;
    bool iso_ = false;
    std::uint64_t pass_ = 0;
};

// What the isometric terrain pass needs of the camera: the screen point of
// cell (0, 0)'s centre and the diamond's width (height half of it).
struct isoView {
    double ox = 0, oy = 0, tw = 72;
    std::uint64_t tick = 0;
};
// The isometric ground and water of every cell that reaches dst, cell by
// cell in rows of diamonds (x + y, then y), over a fill of base (the slivers
// between diamonds show it); kept in chunks when keep is given.
void drawIsoTerrain(terrainArt& art, Image& dst, const tileSets& ts, const isoView& v, platform::gfx::Color base,
                    groundChunks* keep);

// The side of a chunk in cells (flat) and in pixels (isometric).
int flatChunkCells(double cell);
inline constexpr int isoChunkPixels = 256;

}  // namespace terrain
