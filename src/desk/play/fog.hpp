// The fog of war: a soft mist over the cells not seen now, made from a
// blurred grid of unseen cells, sampled per 5 x 5 pixel block and disturbed by
// drifting value noise. The map view holds a mapFog and draws it over the map.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gfx/image.hpp"

namespace game {
class Map;
}

namespace desk {

class camera;
struct rect;

namespace fog {

using platform::gfx::Image;

// The side in screen pixels of the block one pixel of the fog picture covers.
inline constexpr int step = 5;
// A grid larger than this is not worth its cost: the frame goes without fog.
inline constexpr std::int64_t maxCells = 400000;

// The lattice value of (ix, iy), in [0, 1].
float hash(std::uint32_t ix, std::uint32_t iy);
// Smooth value noise over the lattice, in [0, 1].
float noise(double x, double y);
float smoothstep(float lo, float hi, float x);
// Blurs the w x h grid g in place, two passes of a separable 5-tap kernel;
// tmp is scratch of the same size. Reads past the edges take the edge cell.
void blur(float* g, float* tmp, int w, int h);
// One block's premultiplied pixel (red in the low byte) for the blurred grid
// value f and the noise nz; its alpha never passes 219.
std::uint32_t block(float f, float nz);
// Whether a block with grid value f and first octave o1 is clear whatever the
// two finer octaves: the density stays 0 even with both at their brightest.
bool clearAnyway(float f, float o1);
// Where a row of blocks samples the world: the view's centre pixel (mx, my)
// is world point (cx, cy); cells are cell pixels wide (isometric: diamonds
// 1.5 cell wide). The grid of blurred unseen flags has gw x gh cells, its
// first at world cell (gx0, gy0).
struct blockSampler {
    bool iso = false;
    double cell = 48, cx = 0, cy = 0, mx = 0, my = 0;
    const float* grid = nullptr;
    int gw = 0, gh = 0;
    std::int64_t gx0 = 0, gy0 = 0;
    double t = 0;  // the noise's drift
};
// The blocks i = from .. n - 1 of row j, block (i, j) centred on pixel
// (px0 + 5i + 2, py0 + 5j + 2), a block at a time: what every other way of
// sampling them must give, bit for bit.
void blockRowOneByOne(std::uint32_t* out, int from, int n, int j, int px0, int py0, const blockSampler& s);
// Samples whole pictures eight blocks at a time, bit for bit as
// blockRowOneByOne does. A block's grid value follows the camera and the
// cells seen but not the drift, so it is kept from one picture to the next;
// the flat view samples each noise lattice row once for all the blocks between
// it and the next (the world's x follows the column, its y the row).
struct blockPainter {
    // Every block of layer, block (i, j) centred on pixel (px0 + 5i + 2, py0 + 5j + 2).
    // sameCover: s and the grid it points to differ from the last call's in the drift alone.
    void paint(Image& layer, int px0, int py0, const blockSampler& s, bool sameCover);

    // Kept between pictures (rows padded to eight blocks).
    std::vector<float> cover;  // each block's blurred grid value
    int coverW = 0, coverH = 0;
    std::vector<double> colWorld;  // per column: flat, the world's x; isometric, ex / tw
    std::vector<std::uint32_t> colHash[3];  // flat, per octave and column: the lattice x times its multiplier
    std::vector<float> colU[3];  // and its smoothed fraction
    std::vector<float> lattice;  // flat: two lattice rows per octave, mixed along x
    std::uint32_t latticeY[3][2] = {};
    bool latticeSet[3][2] = {};
    std::vector<float> first;  // a row's first octave
    std::vector<std::uint32_t> line;  // a row of blocks
};
// Draws src over dst five times larger, filtered linearly, its top-left at (ox, oy).
void drawScaled(Image& dst, const Image& src, int ox, int oy);
// The builds of blockPainter and drawScaled: for any x86-64, for AVX2 and
// (the enlargement alone) for AVX-512. The widest the processor has is taken
// unless a test asks for another (one it lacks: the next narrower).
enum class loops { any, avx2, avx512 };
bool hasLoops(loops l);
void useLoops(loops l);

}  // namespace fog

// What a fog picture was sampled from: while all of it stays, the picture is
// the same and is drawn again as it is.
struct fogInputs {
    std::vector<std::uint8_t> unseen;  // the grid of unseen cells, before the blur
    double t = 0, cx = 0, cy = 0, cell = 0, mx = 0, my = 0;
    int px0 = 0, py0 = 0, bw = 0, bh = 0, gw = 0, gh = 0;
    std::int64_t gx0 = 0, gy0 = 0;
    bool iso = false;
    bool operator==(const fogInputs&) const = default;
};

// The mist of the map view, kept from frame to frame: the grid with its
// scratch half, the picture drawn at five times its size and what it was
// sampled from.
class mapFog {
public:
    // Draws the mist over the map rectangle mr as cam shows it, for the cells
    // map sees now; the drift follows tick.
    void draw(fog::Image& dst, const rect& mr, const camera& cam, const game::Map& map, std::uint64_t tick);
    // The last picture sampled, a pixel a block; empty before the first.
    const fog::Image& picture() const { return layer; }

private:
    std::vector<float> grid;
    fog::Image layer;
    fog::blockPainter painter;
    fogInputs drawn;  // of the picture in layer; an empty grid: none
    fogInputs next;   // scratch, swapped in when the picture is made again
};

}  // namespace desk
