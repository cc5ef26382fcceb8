// The short form of the drawn soak (bench/drawn_soak_bench.cpp): the frame
// loop on the dummy video driver at 1600 x 900, the camera through both views
// and the zooms a player uses, 200 change frames a second and a dropped link
// every 5 s. The path's first round fills the caches, with passing peaks of
// its own that a busy machine may push past the round's end; after it,
// resident memory must not settle or peak higher in the third round than in
// the second, and stays under 200 MB throughout.
#include <gtest/gtest.h>

#include "common/drawn_soak.hpp"

namespace {

TEST(DrawnSoak, ResidentMemoryLevelsOff) {
    drawnsoak::Options o;
    o.length = std::chrono::seconds(36);
    o.dropEvery = std::chrono::seconds(5);
    o.sampleEvery = std::chrono::seconds(2);
    o.zoomEvery = 1;  // the path repeats every 12 s
    const auto r = drawnsoak::run(o);
    ASSERT_EQ(r.error, "");
    ASSERT_GE(r.samples.size(), 8u);
    EXPECT_GE(r.drops, 4);
    EXPECT_GE(r.sockets, 4u) << "the link came back after each drop";
    const auto& s = r.samples;
    // The third round of the path against the second.
    auto from = [&](double t) {
        return std::find_if(s.begin(), s.end(), [t](const drawnsoak::Sample& x) { return x.seconds >= t; });
    };
    auto round2 = from(12), round3 = from(24);
    ASSERT_NE(round3, s.end());
    // Each round's lowest and highest sample, not samples at one moment: on a
    // busy machine the samples fall at other places of the path in each round,
    // which moves a round's peak by several MB either way. Growth lifts the
    // floor the memory comes back to, as well as the peaks.
    struct span {
        double low = 1e9, high = 0;
    } second, third;
    for (auto it = round2; it != s.end(); ++it) {
        span& r = it < round3 ? second : third;
        r.low = std::min(r.low, it->residentMB);
        r.high = std::max(r.high, it->residentMB);
    }
    EXPECT_LT(third.low - second.low, 4.0) << "resident memory grew through a path the caches had seen";
    EXPECT_LT(third.high - second.high, 8.0) << "the peaks grew through a path the caches had seen";
    EXPECT_LT(r.peakMB, 200.0);
    for (const auto& x : s) std::printf("drawn soak: %5.1f s  %.1f MB\n", x.seconds, x.residentMB);
}

}  // namespace
