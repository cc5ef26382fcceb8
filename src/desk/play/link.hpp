// The play screen's self-healing link: its replaceable operations, the
// classification of failures and the reconnect overlay's spinner.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/game/conn.hpp"
#include "core/game/worlds.hpp"
#include "desk/ui/draw.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"

namespace desk {

// Replaceable operations of the link (tests swap them; the defaults are real).
extern std::function<platform::Expect<game::Me>(const platform::Context&, const game::World&, std::string_view)>
    gameWhoAmI;
extern std::function<platform::Expect<game::Conn>(const platform::Context&, const game::World&, std::string_view,
                                                  const game::QueueFunc&)>
    gameConnect;
// The wait before the next attempt: 1 s, 2 s, then 3 s.
extern std::function<platform::Duration(int attempt)> linkBackoff;
// The keep-alive's interval and the rule-book loader's wait between tries.
extern platform::Duration keepAliveEvery;
// How long the link waits for room in the frame loop's queue before it drops
// the connection.
extern platform::Duration frameRoomWait;
// The keep-alive's send on one connection.
extern std::function<platform::Status(const platform::Context&, const game::Conn&)> keepAliveSend;
extern platform::Duration catalogRetryWait;

// What a link failure means: may it be retried, did it sign the player out.
struct linkFailure {
    bool retry = false;
    bool signedOut = false;
};
linkFailure linkRetryable(const platform::Error& err);

// How one session of the link ended: try again, and had it been connected
// (which starts the back-off over).
struct sessionEnd {
    bool retry = false;
    bool connected = false;
};

// Whether the link is down, and since when.
struct linkState {
    bool down = false;
    platform::Clock::time_point since{};
};

// The waiting line's status line for a place and a wait in seconds.
std::string queueText(int pos, int eta);

// The busy spinner of the reconnect overlay (link_overlay.cpp) at t ms of the frame loop's ticks.
void drawSpinner(Image& dst, double cx, double cy, double radius, std::int64_t tMillis);

}  // namespace desk
