// The training queues the side panel has read from the server, one per
// building id, kept for the visit. The map view may read them too:
// the side panel's knownQueue(id) gives a building's last answered queue, or null.
#pragma once
#include <chrono>
#include <cstdint>

#include "core/game/answers.hpp"
#include "platform/clock.hpp"

namespace desk {

struct queueState {
    game::Queue q;               // the last answer that decoded
    bool answered = false;       // q holds an answer
    std::int64_t skew = 0;       // the server's clock minus ours at that answer, in ms
    platform::Clock::time_point at{};  // the later of the last request and the last answer
    bool busy = false;           // a request is out
};

// How long a shown building's queue is trusted before it is asked for again.
inline constexpr auto queueRefresh = std::chrono::seconds(4);

}  // namespace desk
