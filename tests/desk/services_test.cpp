// The desktop services: the chime's samples and its player, and the test of
// whether a chat line names the player.
#include "desk/services.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include "common/until.hpp"
#include "platform/gfx/sound.hpp"

namespace {

using namespace std::chrono_literals;

// Left and right samples of frame i.
std::pair<int, int> frameAt(const std::string& pcm, int i) {
    auto s = [&](std::size_t at) {
        return int(std::int16_t(std::uint16_t(std::uint8_t(pcm[at]) | std::uint8_t(pcm[at + 1]) << 8)));
    };
    return {s(std::size_t(i) * 4), s(std::size_t(i) * 4 + 2)};
}

// The frequency of the left channel between two times, by its zero crossings.
double frequency(const std::string& pcm, double from, double to) {
    int a = int(from * 44100), b = int(to * 44100), crossings = 0;
    for (int i = a + 1; i < b; ++i)
        if ((frameAt(pcm, i - 1).first < 0) != (frameAt(pcm, i).first < 0)) ++crossings;
    return crossings / 2.0 / (to - from);
}

TEST(Chime, Samples) {
    const std::string pcm = desk::chimePCM();
    ASSERT_EQ(pcm.size(), 52920u);  // 13,230 frames of two 16-bit samples
    const int first[] = {0, 0, 2, 5, 9, 14, 19, 26};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(frameAt(pcm, i).first, first[i]) << "frame " << i;
    EXPECT_EQ(frameAt(pcm, 100).first, -13);
    EXPECT_EQ(frameAt(pcm, 1000).first, -1288);
    EXPECT_EQ(frameAt(pcm, 4851).first, -593);  // t = 0.11 s: both tones
    bool stereoSame = true, silentEnd = true;
    int peak = 0;
    for (int i = 0; i < 13230; ++i) {
        auto [l, r] = frameAt(pcm, i);
        stereoSame = stereoSame && l == r;
        if (i >= 12348) silentEnd = silentEnd && l == 0;
        peak = std::max(peak, std::abs(l));
    }
    EXPECT_TRUE(stereoSame);
    EXPECT_TRUE(silentEnd);  // from 0.28 s on
    EXPECT_LE(peak, 32767 / 2);  // two quarter-loud tones never clip
    EXPECT_NEAR(frequency(pcm, 0.01, 0.095), 880, 880 * 0.02);
    EXPECT_NEAR(frequency(pcm, 0.125, 0.27), 1175, 1175 * 0.02);
}

TEST(Chime, AFailedSetUpIsNotTriedAgain) {
    int opens = 0;
    desk::chimePlayer p([&](int rate) -> platform::Expect<std::shared_ptr<platform::gfx::AudioOut>> {
        EXPECT_EQ(rate, 44100);
        ++opens;
        return platform::fail("no sound here");
    });
    p.play();
    p.play();
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(p.busy(), 0u);
}

TEST(Chime, ChimesOverlapAndEndedOnesAreLetGo) {
    // The dummy driver takes the samples as a sound card would, without a sound card.
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    desk::chimePlayer p([](int rate) { return platform::gfx::AudioOut::open(rate); });
    p.play();
    p.play();
    EXPECT_EQ(p.busy(), 2u);
    ASSERT_TRUE(qvtest::until([&] { return p.quiet(); }));
    p.play();
    EXPECT_EQ(p.busy(), 1u);
}

TEST(Mentions, Table) {
    struct Case {
        const char* text;
        const char* handle;
        bool want;
    };
    const Case cases[] = {
        {"hey @BoB!", "bob", true},
        {"BOB, come here", "bob", true},
        {"ask bob.", "Bob", true},
        {"bob", "bob", true},
        {"(bob)", "bob", true},
        {"x@bob hi", "bob", true},  // "@" is no word character
        {"bobby is here", "bob", false},
        {"hi bob_two", "bob", false},
        {"hi _bob", "bob", false},
        {"hi 2bob", "bob", false},
        {"hi bob2", "bob", false},
        {"al is here", "al", false},  // two letters never match
        {"hi al!", "  al ", false},
        {"hi bob!", "  bob\t", true},  // the handle is trimmed
        {"", "bob", false},
        {"bob", "", false},
        {"bo b", "bob", false},
        {"hi ÉLODIE!", "élodie", true},  // any script's letter case
        {"hi élodiea", "élodie", false},
        {"héllo", "llo", false},          // "é" is a letter
        {"hi 李雷!", "李雷x", false},
        {"李雷 hi", "李雷", false},          // two runes only
        {"hi 王小明。", "王小明", true},    // an ideographic full stop is no letter
        {"hi 王小明们", "王小明", false},
        {"hi a.b*c!", "A.B*C", true},     // matched literally
        {"hi axbxc!", "a.b*c", false},
        {"bad \xff" "bob", "bob", true},   // a stray byte is no letter
        {"bob", "b\xffob", false},         // nor a handle
    };
    for (const auto& c : cases) EXPECT_EQ(desk::mentions(c.text, c.handle), c.want) << c.text << " / " << c.handle;
}

}  // namespace
