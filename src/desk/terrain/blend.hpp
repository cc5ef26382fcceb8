// From resource cells to ground: each cell's kind (with a reach that varies
// from cell to cell), its variant, the water masks of the eight neighbours
// with their 161 canonical pieces, and the blend of a cell's plain tile with
// its neighbours' across a noise-warped border.
//
// Neighbour offsets (dx, dy) are in screen orientation: dx to the right, dy
// downward. Callers turn an offset into the world cell (x + dx, y - dy).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "desk/terrain/ground.hpp"

namespace terrain {

// Mask bits of the eight neighbours.
inline constexpr std::uint8_t N = 1, E = 2, S = 4, W = 8, NE = 16, SE = 32, SW = 64, NW = 128;
inline constexpr int AtlasCols = 8, AtlasRows = 21, WaterVariants = 3;

// The 161 canonical masks, ascending, and for every mask the position of its canonical form.
const std::vector<std::uint8_t>& canonMasks();
const std::array<int, 256>& canonIndex();

using Has = std::function<bool(int dx, int dy)>;
using KindAt = std::function<Kind(int dx, int dy)>;

std::uint8_t MaskOf(const Has& has);
// Clears each corner whose two edges are both clear.
std::uint8_t Canonical(std::uint8_t m);
int TileIndex(std::uint8_t mask);
int Tiles();
struct atlasPos {
    int col = 0, row = 0;
};
atlasPos AtlasPos(int i, int v);

std::uint32_t mix(std::int64_t tx, std::int64_t ty, std::uint32_t salt);
int TileVariant(std::int64_t tx, std::int64_t ty);
int WaterVariantOf(std::int64_t tx, std::int64_t ty);
int Reach(std::int64_t tx, std::int64_t ty);

using IsRes = std::function<bool(std::int64_t x, std::int64_t y)>;
bool Influenced(std::int64_t tx, std::int64_t ty, const IsRes& isRes);
Kind KindOf(std::int64_t tx, std::int64_t ty, const IsRes& water, const IsRes& iron, const IsRes& gold);

using Weights = std::array<double, 4>;
using Present = std::array<bool, 4>;
// The weights of the four kinds at (u, v), in cell units across the cell.
Weights groundWeights(const KindAt& kindAt, const Present& present, Kind own, double u, double v);
RGBA mixGround(const Weights& w, const std::function<RGBA(Kind)>& colourOf);

// How a projection lays out one cell's ground: the tile's size, the pixels it
// covers, the place in the cell (u, v across it, 0..1) a pixel shows, and the
// plain tile of a kind.
struct tileShape {
    int w = 0, h = 0;
    bool (*covers)(int x, int y) = nullptr;
    std::pair<double, double> (*cellAt)(int x, int y) = nullptr;
    const Picture& (*plain)(Kind kind, int v) = nullptr;
};
// The flat projection: 75 x 75, every pixel covered.
extern const tileShape flatTile;

// A new tile of one cell blended with its neighbours, in the shape's projection.
Picture BlendTile(int variant, const KindAt& kindAt, const tileShape& shape = flatTile);

}  // namespace terrain
