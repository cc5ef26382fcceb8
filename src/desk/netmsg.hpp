// Failed network calls in words for the player.
#pragma once
#include <string>

#include "platform/error.hpp"

namespace desk {

// What went wrong with the transport, as a short lower-case phrase that fits
// after "Could not reach the world: " or "Connection lost: ".
std::string netProblem(const platform::Error& err);

// A failed world-server call as one sentence for the player.
std::string describe(const platform::Error& err);

}  // namespace desk
