// The world map overlay's records: what the overlay holds between frames (the
// answers, the zoom and centre, the drag), the legend's choices and the
// pictures of a detail answer's tile raster.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/game/minimap.hpp"
#include "desk/ui/draw.hpp"
#include "platform/context.hpp"

namespace desk {

struct worldMap {
    bool open = false;
    // The latest overview that decoded, and when the last one was asked for.
    std::shared_ptr<const game::Minimap> data;
    platform::Clock::time_point at{};
    bool busy = false;
    game::MmCamera cam;  // scale 0 or less: the whole world fitted
    // The latest detail that carried tiles, the box and block it was asked with.
    std::shared_ptr<const game::Minimap> detail;
    std::array<std::int64_t, 4> dBox{};
    int dBlock = 0;
    platform::Clock::time_point dAt{};
    bool dBusy = false;
    struct {
        bool on = false, moved = false;
        int sx = 0, sy = 0;
        double cx = 0, cy = 0;
    } drag;
};

// The ground and occupant pictures of one answer's raster, one pixel a block.
// Each answer is decoded once; the occupant picture is redrawn only when the
// hidden keys or the hovered key change.
class tileState {
public:
    // Whether the ground picture of src's raster is ready (src must carry tiles).
    bool decode(const std::shared_ptr<const game::Minimap>& src);
    // The occupant picture for these choices; only after decode of the same answer succeeded.
    const Image& occupants(game::MmHidden hidden, int hover);
    const Image& ground() const { return terr; }
    // Rasters decoded so far (each answer counts once, failed or not).
    int decodes() const { return tries; }

private:
    std::shared_ptr<const game::Minimap> ref;
    std::vector<std::uint8_t> raw;
    int w = 0, h = 0;
    Image terr, occ;
    bool haveOcc = false;
    game::MmHidden sigHidden = 0;
    int sigHover = game::MmNone;
    int tries = 0;
};

// The painter's state: the legend keys switched off and the raster pictures.
struct minimapState {
    game::MmHidden hide = 0;
    tileState tiles;
};

// One painting of the picture.
struct mmView {
    const game::Minimap* m = nullptr;                     // zones, castles, owners
    std::shared_ptr<const game::Minimap> tiles;           // the answer whose raster is drawn, or none
    const std::vector<std::vector<int>>* visible = nullptr;  // the seen areas
    bool foggy = false;
    rect sq;
    game::MmView v;
    game::MmHidden hide = 0;
    int hover = game::MmNone;
    tileState* cache = nullptr;
};

inline game::MmBox mmBox(const rect& r) { return {r.x, r.y, r.w, r.h}; }
inline Color mmColour(game::Rgba c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace desk
