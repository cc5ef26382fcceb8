// Isometric ground tiles: 112 x 56 diamonds painted for the diamond itself.
// The noise base is sampled through the inverse projection, so one diamond
// shows exactly one 75-pixel period of the flat texture space, while strokes,
// blades and stones keep upright on-screen shapes. Features are placed in flat
// texture space and repeated at their periodic images, so one that crosses a
// diamond's edge continues in the neighbouring diamond.
#pragma once
#include <utility>
#include <vector>

#include "desk/terrain/blend.hpp"
#include "desk/terrain/ground.hpp"

namespace terrain {

inline constexpr int IsoW = 112, IsoH = 56;

// Whether pixel (ix, iy) lies in the diamond, tested at its centre; the edge belongs to it.
bool IsoInside(int ix, int iy);
// The flat texture position (pixels of the 75-pixel tile) seen at diamond pixel (ix, iy).
std::pair<double, double> isoToTile(int ix, int iy);

struct isoPoint {
    int x = 0, y = 0;
    bool operator==(const isoPoint&) const = default;
};
// The diamond pixels of flat position (mu, mv) and of its periodic images
// that may still touch the picture.
std::vector<isoPoint> anchors(int mu, int mv);

// The plain isometric tile of a kind and variant, shared and never changed;
// transparent outside the diamond and for a kind outside Grass..Gold.
const Picture& GroundTileIso(Kind kind, int v);
Picture makeGroundIso(Kind kind, int v);
// The isometric projection for BlendTile: the diamond's pixels of IsoW x IsoH.
extern const tileShape isoTile;

}  // namespace terrain
