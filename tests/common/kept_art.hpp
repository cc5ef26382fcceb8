// The map's art made once for the whole test program. A rig that enters the
// world test after test hands each new play screen the water atlases and the
// ground blends made before, instead of decoding some 100 MB of pictures and
// baking the same blends again; the pictures are shared and never written,
// and the play screen still takes, counts and lets go of them by its rules.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "common/hooks.hpp"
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

inline terrain::Image keptBlend(std::uint32_t key, bool iso, int variant, const terrain::KindAt& kindAt) {
    // Enough for the blends of every view the tests show, with a bound.
    constexpr std::size_t keepBytes = std::size_t(128) << 20;
    static std::mutex mu;
    static std::unordered_map<std::uint32_t, terrain::Image> kept;
    static std::size_t bytes = 0;
    {
        std::lock_guard l(mu);
        if (auto it = kept.find(key); it != kept.end()) return it->second;
    }
    terrain::Image img = terrain::blendGround(iso, variant, kindAt);
    std::lock_guard l(mu);
    const std::size_t size = std::size_t(img.width()) * std::size_t(img.height()) * 4;
    if (bytes + size <= keepBytes && kept.emplace(key, img).second) bytes += size;
    return img;
}

// Puts both in the art's hooks while hooks lives.
inline void keepArt(ScopedHooks& hooks) {
    hooks.replace(terrain::decodeWaterAtlas, keptWaterAtlas);
    hooks.replace(terrain::bakeBlend, keptBlend);
}

}  // namespace qvtest
