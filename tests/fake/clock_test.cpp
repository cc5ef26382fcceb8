// The local servers' repeatable mode: a standing clock dates everything alike
// while authenticator codes keep to the real time, and a seed gives the same
// keys and ids in every run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake/roles.hpp"
#include "fake/server.hpp"
#include "fake/util.hpp"

namespace {

// Puts the servers' clock and random bytes back as the other tests expect them.
struct repeatableReset {
    ~repeatableReset() {
        fake::standingClockMs = 0;
        fake::clockShiftMs = 0;
        fake::seedRandom(std::nullopt);
    }
};

std::int64_t realMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

TEST(LocalClock, AStandingClockHoldsItsMomentWhileCodesFollowTheRealTime) {
    repeatableReset reset;
    constexpr std::int64_t at = 1'780'304'400'000;  // 2026-06-01 09:00 UTC
    fake::standingClockMs = at;
    EXPECT_EQ(fake::nowMs(), at);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(fake::nowMs(), at) << "the clock stands";
    EXPECT_NEAR(double(fake::codeNowMs()), double(realMs()), 1000.0) << "codes are checked at the real time";
    // A test's shift moves both, as it moves the real clock.
    fake::clockShiftMs = 30'000;
    EXPECT_EQ(fake::nowMs(), at + 30'000);
    EXPECT_NEAR(double(fake::codeNowMs()), double(realMs() + 30'000), 1000.0);
    fake::standingClockMs = 0;
    EXPECT_NEAR(double(fake::nowMs()), double(realMs() + 30'000), 1000.0) << "without it the real clock runs";
}

TEST(LocalClock, ASeedGivesTheSameKeysInEveryRun) {
    repeatableReset reset;
    struct keys {
        std::string staff, super, hex;
    };
    auto run = [] {
        fake::Server login, world;
        auto game = fake::serveLocalGame(login, world);
        return keys{game.staffKey, game.superKey, fake::randomHex(4)};
    };
    fake::seedRandom(1);
    const keys a = run();
    fake::seedRandom(1);
    const keys b = run();
    EXPECT_EQ(a.staff, b.staff);
    EXPECT_EQ(a.super, b.super);
    EXPECT_EQ(a.hex, b.hex);
    EXPECT_NE(a.staff, a.super);
    EXPECT_EQ(a.hex.size(), 8u);
    fake::seedRandom(2);
    EXPECT_NE(run().staff, a.staff) << "another seed, other keys";
    fake::seedRandom(std::nullopt);
    EXPECT_NE(fake::randomHex(16), fake::randomHex(16)) << "unseeded: the system's bytes";
}

}  // namespace
