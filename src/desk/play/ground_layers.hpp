// The ground the map views keep in chunks, one store per view. The play
// screen holds it (its isoGround member, named when only the isometric view
// kept its ground), so it is freed when the play screen closes.
#pragma once
#include "desk/terrain/ground_chunks.hpp"

namespace desk {

struct isoGroundLayer {
    terrain::groundChunks flat, iso;
};

}  // namespace desk
