// The water atlases decoded once for the whole test program. A rig that
// enters the world test after test hands each new play screen these instead
// of decoding some 100 MB of pictures again; the pixels are shared and never
// written, and the play screen still takes and lets go of them by its rules.
#pragma once
#include <array>
#include <mutex>

#include "desk/terrain/art.hpp"

namespace qvtest {

inline terrain::Image keptWaterAtlas(int which) {
    static std::mutex mu;
    static std::array<terrain::Image, 4> kept;
    if (which < 0 || which >= int(kept.size())) return {};
    std::lock_guard l(mu);
    auto& img = kept[std::size_t(which)];
    if (img.empty()) img = terrain::waterAtlasImage(which);
    return img;
}

}  // namespace qvtest
