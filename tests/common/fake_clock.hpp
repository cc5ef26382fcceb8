// The program's one clock (platform::clock) under the test's control while
// the FakeClock lives. Frozen: it moves only when the test moves it. Running:
// real time plus whatever the test added. advance() moves wall and steady
// time together. Safe to read from any thread; it must outlive the background
// tasks that read the clock (a fixture member, not a test's local, when the
// test starts tasks).
#pragma once
#include <cstdint>
#include <mutex>

#include "platform/clock.hpp"

namespace qvtest {

class FakeClock {
public:
    enum class Mode { Frozen, Running };
    // A frozen clock starts at an even second of wall time (2023-11-14
    // 22:13:20 UTC) and an hour into steady time.
    static constexpr std::int64_t startSeconds = 1'700'000'000;

    explicit FakeClock(Mode mode = Mode::Frozen);
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    ~FakeClock();

    void advance(platform::Duration d);
    // Stops a running clock where it is now.
    void freeze();
    // Sets the wall time alone; steady time stays.
    void setWall(platform::WallClock::time_point t);
    void setWallMillis(std::int64_t ms);
    void setWallSeconds(std::int64_t s);

    platform::WallClock::time_point wall() const;
    platform::Clock::time_point steady() const;

private:
    platform::WallClock::time_point wallLocked() const;
    platform::Clock::time_point steadyLocked() const;

    mutable std::mutex mu_;
    Mode mode_;
    // Frozen: the time itself; running: the shift from the real clocks.
    platform::WallClock::duration wall_;
    platform::Clock::duration steady_;
    platform::ClockSource saved_;
};

}  // namespace qvtest
