// The local world's army: units that walk on the server clock and spend
// energy, attacks resolved with a fight record, and the refusals of a
// bunker's reach, a marked player and a higher attack tier. It works on the
// world's entity list and player record; the caller holds the world's lock.
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace fake {

// The other player the local world knows: its handle and its attack tier.
// Its mark, if any, is the one the own player's empire put on it.
inline constexpr std::int64_t neighbourID = 8;
inline constexpr const char* neighbourHandle = "Grimtooth";
inline constexpr int neighbourTier = 2;

// Every walk that has ended by now: the unit stands at its goal. The change
// frames that say so.
std::vector<nlohmann::json> armyArrivals(nlohmann::json& ents, std::int64_t now);

// Answers "move_options", "move", "attack_check" and "attack" (m is the
// order; marks are the player's empire's marks, as WorldEmpires::marksOf gives
// them); the frames to send, the result first. None for any other op.
std::optional<std::vector<nlohmann::json>> armyOrder(const nlohmann::json& m, nlohmann::json& ents,
                                                     nlohmann::json& me, const nlohmann::json& catalog,
                                                     std::int64_t now,
                                                     const nlohmann::json& marks = nlohmann::json::array());

}  // namespace fake
