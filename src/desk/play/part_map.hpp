// Drawing the map: the ground and things in either projection, territory
// outlines, building badges, the fog and the troop markers.
// Its code: map_draw.cpp, iso_draw.cpp, territory.cpp, timers.cpp.
#pragma once
#include <cstdint>
#include <vector>

#include "core/game/entity.hpp"
#include "desk/ui/draw.hpp"

namespace terrain {
struct tileSets;
}

namespace desk {

class Game;
class camera;
class mapView;
class playSession;
class troopMarkers;
class castleNaming;

class mapPainter {
public:
    // g gives the pictures and the tick; names draws the castles' labels.
    mapPainter(camera& cam, mapView& view, const playSession& session, troopMarkers& markers,
               castleNaming& names, const Game& g)
        : cam_(cam), view_(view), session_(session), markers_(markers), names_(names), g_(g) {}

    // The map into dst, which is the map area mr of the window.
    void drawMap(Image& dst, const rect& mr);
    // Territory outlines (territory.cpp).
    void drawTerritory(Image& dst, const rect& mr);
    // The badges of one thing whose picture is size wide, centred on x, its top at top (timers.cpp);
    // serverNow is the frame's server time, the clock construction dims by too.
    void drawTimers(Image& dst, const game::Entity& e, double x, double top, double size, const game::Player* me,
                    std::int64_t serverNow);

private:
    void drawEntity(Image& dst, const rect& mr, const game::Entity& e, const game::Player* me, std::int64_t nowMs);
    // The isometric view (iso_draw.cpp).
    void drawMapIso(Image& dst, const rect& mr, const terrain::tileSets& ts, std::vector<game::Entity>& ents,
                    const std::vector<game::Entity>& resv, const game::Player* me, std::int64_t nowMs);
    void drawEntityIso(Image& dst, const rect& mr, const game::Entity& e, const game::Player* me,
                       std::int64_t nowMs);

    camera& cam_;
    mapView& view_;
    const playSession& session_;
    troopMarkers& markers_;
    castleNaming& names_;
    const Game& g_;
};

}  // namespace desk
