// The fake world's "minimap" answers: the overview (zones, castles by
// relation, owners, the seen area) and the detail (a tile raster of the
// asked box), both made from the world's real map.
#pragma once
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

namespace fake {

// The zones of the fake world: a grid of 3 x 2 zones of this many cells a side.
// The world is larger than the world map's picture at its closest zoom in any
// usual window, so the map opens fitted and its zoom and drag have room.
inline constexpr int minimapSpan = 192;

// The zones' names, by number from 1: the join list, the world map and the
// settler zones all say these.
inline constexpr const char* zoneNames[] = {"Northreach", "Saltmarsh", "Emberfell", "Greywater", "Thornwood", "Duskmoor"};
inline const char* zoneNameOf(int n) { return n >= 1 && n <= 6 ? zoneNames[n - 1] : ""; }
// The zone a cell lies in; cells off the grid count for the nearest zone.
inline int zoneAt(int x, int y) {
    const int gx = x < 0 ? 0 : x / minimapSpan > 2 ? 2 : x / minimapSpan;
    const int gy = y < 0 ? 0 : y / minimapSpan > 1 ? 1 : y / minimapSpan;
    return gy * 3 + gx + 1;
}

// The object types a rule book names castles (of every race).
std::set<int> castleTypesOf(const nlohmann::json& catalog);

// The "result" frame for one "minimap" order m, from the world's entities, the
// own player, its rule book (which tells castles apart) and the seen box; the
// owners are named by handleOf where it knows them ("player" and the id otherwise).
nlohmann::json minimapResult(const nlohmann::json& m, const nlohmann::json& ents, const nlohmann::json& me,
                             const nlohmann::json& catalog, const nlohmann::json& seen,
                             const std::function<std::string(std::int64_t)>& handleOf = {});

}  // namespace fake
