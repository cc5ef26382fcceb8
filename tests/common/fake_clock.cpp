/*
 * Stands in for the program's clock by swapping the platform's time source for readers that call
 * back into this object, and puts the old source back at the end. Both times are kept as one
 * duration each, which the mode turns into either the time itself or a shift added to the real
 * clock. One mutex guards mode and durations, so readers on other threads see them change
 * together.
 */
#include "common/fake_clock.hpp"

#include <chrono>

namespace qvtest {

using namespace std::chrono;

FakeClock::FakeClock(Mode mode)
    : mode_(mode),
      wall_(mode == Mode::Frozen ? duration_cast<platform::WallClock::duration>(seconds(startSeconds))
                                 : platform::WallClock::duration{}),
      steady_(mode == Mode::Frozen ? duration_cast<platform::Clock::duration>(hours(1)) : platform::Clock::duration{}),
      saved_(platform::clock) {
    platform::clock = {
        .wall = [this] { return wall(); },
        .steady = [this] { return steady(); },
    };
}

// Nested clocks must end in reverse order, or an ended one's readers are put back.
FakeClock::~FakeClock() { platform::clock = saved_; }

void FakeClock::advance(platform::Duration d) {
    std::lock_guard l(mu_);
    // Adding works in both modes: it moves a frozen time or widens a running shift.
    wall_ += duration_cast<platform::WallClock::duration>(d);
    steady_ += duration_cast<platform::Clock::duration>(d);
}

void FakeClock::freeze() {
    std::lock_guard l(mu_);
    if (mode_ == Mode::Frozen) return;
    // Both times are read before the mode changes, while the durations still count as shifts: real
    // 1000 s with shift 5 s stores 1005 s.
    wall_ = wallLocked().time_since_epoch();
    steady_ = steadyLocked().time_since_epoch();
    mode_ = Mode::Frozen;
}

void FakeClock::setWall(platform::WallClock::time_point t) {
    std::lock_guard l(mu_);
    // A running clock drops earlier wall shifts here: t 100 s ahead of real time stores 100 s.
    wall_ = mode_ == Mode::Frozen ? t.time_since_epoch() : t - platform::WallClock::now();
}

void FakeClock::setWallMillis(std::int64_t ms) { setWall(platform::WallClock::time_point(milliseconds(ms))); }
void FakeClock::setWallSeconds(std::int64_t s) { setWall(platform::WallClock::time_point(seconds(s))); }

platform::WallClock::time_point FakeClock::wall() const {
    std::lock_guard l(mu_);
    return wallLocked();
}

platform::Clock::time_point FakeClock::steady() const {
    std::lock_guard l(mu_);
    return steadyLocked();
}

// The caller holds mu_, which is not recursive, so freeze() cannot use wall().
platform::WallClock::time_point FakeClock::wallLocked() const {
    return mode_ == Mode::Frozen ? platform::WallClock::time_point(wall_) : platform::WallClock::now() + wall_;
}

platform::Clock::time_point FakeClock::steadyLocked() const {
    return mode_ == Mode::Frozen ? platform::Clock::time_point(steady_) : platform::Clock::now() + steady_;
}

}  // namespace qvtest
