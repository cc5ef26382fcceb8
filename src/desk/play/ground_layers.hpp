// What the map views keep between frames: the ground in chunks and the
// inputs of the last fog picture. The play screen holds it (its isoGround
// member, named when only the isometric view kept its ground), so it is
// freed when the play screen closes.
#pragma once
#include <cstdint>
#include <vector>

#include "desk/terrain/ground_chunks.hpp"

namespace desk {

// What the fog picture (the play screen's fogLayer) was sampled from: while
// all of it stays, the picture is the same and is drawn again as it is.
struct fogInputs {
    std::vector<std::uint8_t> unseen;  // the grid of unseen cells, before the blur
    double t = 0, cx = 0, cy = 0, cell = 0, mx = 0, my = 0;
    int px0 = 0, py0 = 0, bw = 0, bh = 0, gw = 0, gh = 0;
    std::int64_t gx0 = 0, gy0 = 0;
    bool iso = false;
    bool operator==(const fogInputs&) const = default;
};

struct isoGroundLayer {
    terrain::groundChunks chunks;  // either view's; a change of view starts afresh
    fogInputs fog;                 // of the picture in fogLayer; empty grid: none
    fogInputs fogNext;             // scratch, swapped in when the picture is made again
};

}  // namespace desk
