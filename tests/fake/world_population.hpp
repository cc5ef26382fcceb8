// The local world's population limit, worked out from the buildings the way
// its rule book says.
#pragma once
#include <cstdint>
#include <optional>

#include "fake/world_works.hpp"

namespace fake {

// The player's population limit as its buildings give it (so much a castle, so
// much a level of a finished house; a house being built or upgraded counts
// the levels it had), leaving out the building without; none when the rule
// book has no population rule.
std::optional<std::int64_t> populationLimit(const WorksWorld& world, std::int64_t now, std::int64_t without = 0);

}  // namespace fake
