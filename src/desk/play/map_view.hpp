// What the map view keeps between frames: the fog's picture, the ground in
// chunks, the sprites scaled to the zoom and the ground art. Each is made
// again from the model when missing, so any of them may be dropped; the play
// screen holds the view, so all of it goes when the screen closes.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "desk/play/fog.hpp"
#include "desk/terrain/art_store.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/gfx/image.hpp"

namespace desk {

struct isoGroundLayer;

class mapView {
public:
    mapView();
    ~mapView();
    mapView(const mapView&) = delete;
    mapView& operator=(const mapView&) = delete;

    mapFog& fog() { return fog_; }
    const mapFog& fog() const { return fog_; }
    // Loaded on the first map drawn.
    terrain::artStore& art() { return art_; }
    const terrain::artStore& art() const { return art_; }
    // The ground's chunks of either view, made on first use.
    isoGroundLayer& ground();
    const isoGroundLayer* groundIfAny() const { return ground_.get(); }
    // Starts the ground afresh (a test's cold frame).
    void forgetGround();

    // spr scaled to size pixels square, kept so a frame copies pixels only;
    // a size not drawn for 120 frames (the zoom moved on) goes, and the whole
    // set goes when a new size would pass its budget. frame is the frame drawn.
    const platform::gfx::Image* scaledSprite(const platform::gfx::Image* spr, int size, std::uint64_t frame);

private:
    struct scaledPic {
        platform::gfx::Image img;
        std::uint64_t drawn = 0;  // the frame
    };
    mapFog fog_;
    terrain::artStore art_;
    std::unique_ptr<isoGroundLayer> ground_;
    std::map<std::pair<const void*, int>, scaledPic> scaled_;
    platform::gfx::budget::held scaledHeld_{platform::gfx::budget::Cache::SpriteScales};
    std::uint64_t scaledTrimmed_ = 0;
};

}  // namespace desk
