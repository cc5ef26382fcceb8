// The local world's demolitions, settlers and terrain: quotes of what a
// building gives back, the zones a settler may go to (with the castle limit
// and far zones), and terrain changes that alter the map.
#pragma once
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

#include "fake/world_works.hpp"

namespace fake {

// What the world keeps for these orders beside the map and the player record.
struct Settling {
    // By castle id: the lake tiles dug and the trees cleared in its area, as {x, y} objects.
    std::map<std::int64_t, nlohmann::json> dug, cleared;
    // The zones a settler may be sent to, in the answer's shape; zonesJSON when empty.
    nlohmann::json zones;
    // The side of a zone in cells: a castle founded in the zone at grid (gx, gy) stands inside it.
    int zoneSide = 40;
};

// A small world of zones: 1 holds the player's castle, 2 is recommended,
// 3 is closed and 4 is far away.
nlohmann::json zonesJSON();

// Answers "demolish_info", "demolish", "terrain_info", "terrain", "settler_zones"
// or "send_settler"; none for any other op. The caller holds the world's lock.
std::optional<std::vector<nlohmann::json>> settlingOrder(Settling& s, Works& w, WorksWorld world,
                                                          const nlohmann::json& m, std::int64_t now);

}  // namespace fake
