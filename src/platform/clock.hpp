// The one replaceable clock. Every part that reads the time reads it here, so
// a test moves all of them at once by replacing platform::clock (see
// tests/common/fake_clock.hpp).
//
// Wall time is for what servers and people see: expiry dates, one-time codes,
// the server's clock. Steady time is for waits,
// patience and on-screen timers, which must not jump with the wall clock.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/context.hpp"

namespace platform {

using WallClock = std::chrono::system_clock;

struct ClockSource {
    std::function<WallClock::time_point()> wall;
    std::function<Clock::time_point()> steady;
};

// Replaced only while no background task runs; read from any thread.
extern ClockSource clock;

inline WallClock::time_point wallNow() { return clock.wall(); }
inline Clock::time_point steadyNow() { return clock.steady(); }
// Wall time as whole milliseconds and seconds since the Unix epoch.
std::int64_t unixMillis();
std::int64_t unixSeconds();

}  // namespace platform
