// What the map views keep between frames: the ground in chunks. The play
// screen holds it (its isoGround member, named when only the isometric view
// kept its ground), so it is freed when the play screen closes.
#pragma once

#include "desk/terrain/ground_chunks.hpp"

namespace desk {

struct isoGroundLayer {
    terrain::groundChunks chunks;  // either view's; a change of view starts afresh
};

}  // namespace desk
