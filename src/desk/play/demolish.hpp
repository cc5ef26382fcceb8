// Tearing down one of the player's own buildings: the server's quote of what
// comes back and what is lost, and the sentences built from it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/game/entity.hpp"
#include "platform/jsonrec.hpp"

namespace desk {

struct demolishQuote {
    game::Resources Refund;
    int Percent = 0;
    std::string Reason;
    bool Busy = false;
    std::string BusyWhy;
    std::int64_t PopNow = 0;
    std::int64_t PopAfter = 0;
    std::int64_t StorageAfter = 0;
    game::Resources Lost;
};

// The confirmation's lines for a building called name (already in lower case).
std::vector<std::string> demolishLines(const std::string& name, const demolishQuote& q);
// Why the building cannot be destroyed yet.
std::string busyText(const demolishQuote& q);
// The warning about stock above the new storage limit; "" when nothing is lost.
std::string lostWarning(const demolishQuote& q);
// The toast after a demolition.
std::string demolishedText(const std::string& name, const demolishQuote& q);

}  // namespace desk

QV_JSON_FIELDS(desk::demolishQuote, field("refund", &desk::demolishQuote::Refund),
               saturated("percent", &desk::demolishQuote::Percent), field("reason", &desk::demolishQuote::Reason),
               field("busy", &desk::demolishQuote::Busy), field("busy_why", &desk::demolishQuote::BusyWhy),
               saturated("pop_now", &desk::demolishQuote::PopNow), saturated("pop_after", &desk::demolishQuote::PopAfter),
               saturated("storage_after", &desk::demolishQuote::StorageAfter), field("lost", &desk::demolishQuote::Lost))
