// The ground in chunks that either map view keeps between frames; the map
// view (map_view.hpp) holds it, so it goes when the play screen closes.
#pragma once

#include "desk/terrain/ground_chunks.hpp"

namespace desk {

struct isoGroundLayer {
    terrain::groundChunks chunks;  // either view's; a change of view starts afresh
};

}  // namespace desk
