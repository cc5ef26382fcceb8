// The local world's troops on their way: a few marching units of the player,
// an ally and a rival in the village, each with the marker ("reservation")
// on its destination, and the world's answers to "marker", "goto" and an
// admin's "admin_finish" of a move.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace fake {

// Who the marching troops belong to besides the player (7) and the neighbour (8).
inline constexpr std::int64_t allyID = 9;

// Adds the marching troops and their markers to a starting map.
void addMarchers(nlohmann::json& ents);

// The frames that answer order (its "op" is op) against the world's entities
// and its player record (changing ents when a troop is made to arrive); none
// when op is none of these.
std::optional<std::vector<nlohmann::json>> markerOrder(const std::string& op, const nlohmann::json& order,
                                                        nlohmann::json& ents, const nlohmann::json& me);

}  // namespace fake
