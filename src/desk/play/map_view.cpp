/*
 * Holds the ground layer, built on first request, and a cache of sprites scaled to the cell size,
 * trimmed by age and by a byte budget.
 */
#include "desk/play/map_view.hpp"

#include <algorithm>

#include "desk/play/ground_layers.hpp"

namespace desk {

namespace gfx = platform::gfx;

// Defaulted here, where isoGroundLayer is complete, because the unique_ptr must be able to delete
// it.
mapView::mapView() = default;
mapView::~mapView() = default;

void mapView::forgetGround() { ground_.reset(); }

isoGroundLayer& mapView::ground() {
    if (!ground_) ground_ = std::make_unique<isoGroundLayer>();
    return *ground_;
}

const gfx::Image* mapView::scaledSprite(const gfx::Image* spr, int size, std::uint64_t frame) {
    if (size <= 0) return nullptr;
    auto key = std::pair<const void*, int>{spr, size};
    // Sweeps are at least 60 frames apart; a picture last drawn at frame 100 survives a sweep at
    // 220 and goes in one at 221.
    if (frame - scaledTrimmed_ >= 60) {
        scaledTrimmed_ = frame;
        std::erase_if(scaled_, [&](const auto& kv) {
            if (kv.second.drawn + 120 >= frame) return false;
            scaledHeld_.drop(std::size_t(kv.second.img.width()) * std::size_t(kv.second.img.height()) * 4);
            return true;
        });
    }
    if (auto it = scaled_.find(key); it != scaled_.end()) {
        it->second.drawn = frame;
        return &it->second.img;
    }
    const std::size_t bytes = std::size_t(size) * std::size_t(size) * 4;
    if (scaledHeld_.over(bytes)) {  // zooming through many sizes
        scaled_.clear();
        scaledHeld_.clear();
    }
    gfx::Image out(size, size);
    gfx::DrawOptions op;
    op.geo.scale(size / double(spr->width()), size / double(spr->height()));
    op.filter = gfx::Filter::Linear;
    out.draw(*spr, op);
    scaledHeld_.add(bytes);
    // Map nodes do not move, so the pointer outlives later insertions, but not a sweep or clear
    // that removes its entry.
    return &scaled_.emplace(key, scaledPic{std::move(out), frame}).first->second.img;
}

}  // namespace desk
