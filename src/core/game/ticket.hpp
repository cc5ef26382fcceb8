// The world's waiting line: asks for a WebSocket ticket until one comes, the
// line refuses, or 15 minutes have passed.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "platform/context.hpp"
#include "platform/error.hpp"

namespace game {

// Hears about the line: the place in it and the estimated wait in seconds
// (0, 0 when the world is busy and its line is full too).
using QueueFunc = std::function<void(int position, int etaSeconds)>;

// How long the line is waited on in all.
inline constexpr std::chrono::minutes LinePatience{15};

// The line's wait between attempts (false when ctx ended first); tests
// replace it.
extern std::function<bool(const platform::Context&, platform::Duration)> lineSleep;

// The wait before asking again: the answer's retry_after when not 0, else the
// Retry-After header when it is a whole number; 1 to 30 seconds either way.
std::chrono::seconds LineWait(long long retryAfter, std::string_view retryAfterHeader);

// Passes the waiting line of the world at worldURL (no trailing "/") and
// returns the ticket.
platform::Expect<std::string> WaitTicket(const platform::Context& ctx, std::string_view worldURL,
                                         std::string_view token, const QueueFunc& onQueue);

}  // namespace game
