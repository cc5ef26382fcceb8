/*
 * Gives the clock its default sources and turns wall time into whole Unix units.
 */
#include "platform/clock.hpp"

namespace platform {

ClockSource clock{
    .wall = [] { return WallClock::now(); },
    .steady = [] { return Clock::now(); },
};

std::int64_t unixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(wallNow().time_since_epoch()).count();
}

std::int64_t unixSeconds() {
    // The cast drops the fraction: 1999 ms gives 1.
    return std::chrono::duration_cast<std::chrono::seconds>(wallNow().time_since_epoch()).count();
}

}  // namespace platform
