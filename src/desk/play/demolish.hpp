// Tearing down one of the player's own buildings: the server's quote of what
// comes back and what is lost, and the sentences built from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/orders/works.hpp"

namespace desk {

using demolishQuote = game::DemolishQuote;

// The confirmation's lines for a building called name (already in lower case).
std::vector<std::string> demolishLines(const std::string& name, const demolishQuote& q);
// Why the building cannot be destroyed yet.
std::string busyText(const demolishQuote& q);
// The warning about stock above the new storage limit; "" when nothing is lost.
std::string lostWarning(const demolishQuote& q);
// The toast after a demolition.
std::string demolishedText(const std::string& name, const demolishQuote& q);

}  // namespace desk
