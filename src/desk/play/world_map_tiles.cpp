// The pictures of a detail answer's tile raster: the ground decoded once per
// answer, the occupants again only when the legend's choices change.
#include <cstddef>
#include <memory>
#include <vector>

#include "core/game/answers.hpp"
#include "core/game/minimap.hpp"
#include "desk/play/world_map.hpp"

namespace desk {

namespace {

void fillPixels(Image& img, const std::vector<game::Rgba>& px, int w, int h) {
    if (img.width() != w || img.height() != h) img = Image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.set(x, y, mmColour(px[std::size_t(y) * w + x]));
}

}  // namespace

bool tileState::decode(const std::shared_ptr<const game::Minimap>& src) {
    if (src == ref) return !raw.empty();
    // A new answer: whatever it holds, it is decoded this once.
    ref = src;
    raw.clear();
    terr = {};
    occ = {};
    haveOcc = false;
    ++tries;
    if (!src || !src->Tiles) return false;
    auto bytes = game::DecodeRaster(*src->Tiles);
    if (!bytes) return false;
    w = src->Tiles->W;
    h = src->Tiles->H;
    fillPixels(terr, game::GroundPixels(*bytes, w, h), w, h);
    raw = std::move(*bytes);
    return true;
}

const Image& tileState::occupants(game::MmHidden hidden, int hover) {
    if (raw.empty()) return occ;
    if (haveOcc && sigHidden == hidden && sigHover == hover) return occ;
    fillPixels(occ, game::OccupantPixels(raw, w, h, hidden, hover), w, h);
    haveOcc = true;
    sigHidden = hidden;
    sigHover = hover;
    return occ;
}

}  // namespace desk
