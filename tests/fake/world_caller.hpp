// Who asks the fake world: the player behind a request's bearer token. The
// world's HTTP parts (chat, empires, rankings, mail) each answer for the
// player their Caller names.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "fake/server.hpp"

namespace fake {

// The seeded player of the fake world, "Tester": no account plays it, and every
// socket plays it until the world is told which player each token plays.
inline constexpr std::int64_t seededPlayer = 7;

// The player a request acts for; none refuses it (401).
using Caller = std::function<std::optional<std::int64_t>(const Request&)>;

// The player a request acts for under who, the seeded one while who is unset.
inline std::optional<std::int64_t> callerOf(const Caller& who, const Request& r) {
    return who ? who(r) : std::optional<std::int64_t>(seededPlayer);
}

}  // namespace fake
