// Sending a waiting settler out: the server's zone list checked before the
// zone map opens, the map's choice and layout, and the notes of a zone.
#pragma once
#include <unordered_map>
#include <string>
#include <vector>

#include "core/game/answers.hpp"
#include "core/game/entity.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

// The open settler zone map: the castle it leaves from and the server's answer.
struct settlerMap {
    game::Entity castle;
    game::SettlerZones list;
    int sel = -1;  // index into list.Zones, -1 for none
    // Index into list.Zones by zone number (the first of a number), made once
    // per answer: the marks look their zones up every frame.
    std::unordered_map<int, std::size_t> byNumber;
    // The zone with that number, or null.
    const game::SettlerZone* zoneAt(int number) const;
};
// The map for an answer with its preset choice: the last eligible recommended
// zone, else the first eligible default one, else none.
settlerMap makeSettlerMap(const game::Entity& castle, game::SettlerZones list);

// Why the zone map does not open for an answer; "" when it does.
std::string settlerZonesWhy(const game::SettlerZones& z);

struct settlerNote {
    Color col;
    std::string text;
};
std::vector<settlerNote> settlerNotes(const std::string& empire, const game::SettlerZone& z);

// The grid's area inside the panel r, and a zone's square cell (row 0 at the bottom).
rect settlerMapArea(const rect& r);
rect zoneTileRect(const rect& area, int cols, int rows, int gx, int gy);
// Where a castle mark's dot is centred inside a zone cell of side s at (x, y).
std::pair<double, double> zoneMarkAt(double x, double y, double s, int size, int col, int row);

}  // namespace desk
