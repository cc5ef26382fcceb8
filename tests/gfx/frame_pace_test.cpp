// The frame loop draws when something happened or a redraw falls due, and
// otherwise sleeps; the caches that drawing keeps charge one account each.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/gfx/app.hpp"
#include "platform/gfx/budget.hpp"

namespace {

using namespace std::chrono_literals;
using platform::gfx::FramePacer;
using platform::gfx::PaceClock;
namespace budget = platform::gfx::budget;

// One sixtieth of a second, cast to the resolution of the pacer's clock so that sums with its time
// points stay exact.
constexpr auto paceTick = std::chrono::duration_cast<PaceClock::duration>(std::chrono::nanoseconds(16'666'667));

TEST(FramePacer, DrawsOnlyWhenSomethingHappenedOrFellDue) {
    const PaceClock::time_point t0{std::chrono::hours(1)};
    // The action in before runs ahead of the query, at is an offset from t0, and busy is passed
    // straight to draws().
    struct step {
        const char* what;
        std::function<void(FramePacer&)> before;
        PaceClock::duration at;
        bool busy, draws;
    };
    // One pacer through the steps in order; each after its own action.
    const step steps[] = {
        {"the first turn draws", {}, 0ms, false, true},
        {"nothing happened", {}, 10ms, false, false},
        {"input or a wake", [](FramePacer& p) { p.changed(); }, 20ms, false, true},
        {"asked for later", [&](FramePacer& p) { p.ask(t0 + 300ms); }, 40ms, false, false},
        {"still early", {}, 299ms, false, false},
        {"fell due", {}, 300ms, false, true},
        {"a drawn ask is forgotten", {}, 350ms, false, false},
        {"the earliest ask counts", [&](FramePacer& p) { p.ask(t0 + 900ms), p.ask(t0 + 500ms); }, 500ms, false, true},
        {"keys held", {}, 510ms, true, true},
        {"a second without a draw", {}, 1509ms, false, false},
        {"at most a second apart", {}, 1510ms, false, true},
    };
    // State carries from row to row, so their order matters. The draw at 500 ms also discards the
    // ask for 900 ms, or the turn at 1509 ms would draw. The last draw before that is at 510 ms,
    // which puts the one-second limit at 1510 ms.
    FramePacer p(paceTick);
    for (const auto& s : steps) {
        // Calling an empty std::function throws, so rows without an action are skipped here.
        if (s.before) s.before(p);
        EXPECT_EQ(p.draws(t0 + s.at, s.busy), s.draws) << s.what;
    }
}

TEST(FramePacer, SleepsUntilTheEarliestRedrawOrASecond) {
    const PaceClock::time_point t0{std::chrono::hours(1)};
    FramePacer p(paceTick);
    ASSERT_TRUE(p.draws(t0, false));
    // With no ask pending, the wake time is the last draw plus the longest allowed gap.
    EXPECT_EQ(p.wakeBy(), t0 + FramePacer::longest);
    EXPECT_FALSE(p.keepsPace(t0 + paceTick));
    p.ask(t0 + 250ms);
    EXPECT_EQ(p.wakeBy(), t0 + 250ms);
    EXPECT_FALSE(p.keepsPace(t0 + paceTick));
    // This ask is earlier than the pending one at 250 ms and takes its place as the next redraw.
    p.ask(t0 + paceTick);
    EXPECT_TRUE(p.keepsPace(t0 + paceTick)) << "a redraw due by the next tick keeps the pace";
    // The ask is due here, so this turn draws and clears it; what keeps the pace afterwards is
    // changed() alone.
    p.draws(t0 + paceTick, false);
    p.changed();
    EXPECT_TRUE(p.keepsPace(t0 + 2 * paceTick));
}

TEST(RedrawAsks, TheEarliestIsTakenOnce) {
    (void)platform::gfx::takeRedraw();
    // The call above emptied whatever was pending, and time_point::max() stands for no ask at all.
    EXPECT_EQ(platform::gfx::takeRedraw(), PaceClock::time_point::max());
    const auto before = PaceClock::now();
    platform::gfx::redrawIn(2s);
    platform::gfx::redrawIn(500ms);
    platform::gfx::redrawIn(3s);
    const auto due = platform::gfx::takeRedraw();
    // The ask read the clock somewhere between before and now, so its due time lies between those
    // two readings plus 500 ms. The asks for 2 s and 3 s must not move it.
    EXPECT_GE(due, before + 500ms);
    EXPECT_LT(due, PaceClock::now() + 500ms);
    EXPECT_EQ(platform::gfx::takeRedraw(), PaceClock::time_point::max());
    // In ticks: the frame of that tick (half a tick after the one before), the next one at once.
    platform::gfx::redrawInTicks(1);
    EXPECT_LE(platform::gfx::takeRedraw(), PaceClock::now());
    const auto t = PaceClock::now();
    // By the half-tick rule above, thirty ticks fall due about 29.5 ticks from now, hence the
    // bounds of 29 and 30.
    platform::gfx::redrawInTicks(30);
    const auto d = platform::gfx::takeRedraw() - t;
    EXPECT_GE(d, 29 * paceTick);
    EXPECT_LT(d, 30 * paceTick);
    platform::gfx::wakeLoop();  // without a loop: nothing happens
}

TEST(DrawBudget, FollowsTheScreenAndEveryHolderChargesOneAccount) {
    budget::setScreen(1920, 1080);
    const auto big = budget::total(1920, 1080);
    EXPECT_LT(budget::total(1280, 720), big);
    EXPECT_GE(budget::total(1, 1), std::size_t(8) << 20) << "small windows keep a floor";
    // The count runs on for the whole process, so the test compares it with this reading.
    const auto shrinks = budget::shrinks();
    budget::setScreen(1600, 900);
    EXPECT_EQ(budget::shrinks(), shrinks + 1);
    // Eight bytes for each screen pixel: 8 * 1600 * 900 = 11,520,000.
    EXPECT_EQ(budget::limit(budget::Cache::SpriteScales), std::size_t(8 * 1600 * 900));
    budget::setScreen(1920, 1080);
    EXPECT_EQ(budget::shrinks(), shrinks + 1) << "growing is no shrink";

    // The account is shared by all holders of this cache, so the checks below are relative to what
    // it already held.
    const auto before = budget::used(budget::Cache::SpriteScales);
    {
        budget::held a(budget::Cache::SpriteScales), b(budget::Cache::SpriteScales);
        a.add(1000);
        b.add(500);
        EXPECT_EQ(budget::used(budget::Cache::SpriteScales), before + 1500);
        // After this a holds 600, and the next drop takes only those 600. The account ends at 500
        // above the start, with b's share untouched.
        a.drop(400);
        a.drop(5000);  // never below nothing
        EXPECT_EQ(a.bytes(), 0u);
        EXPECT_EQ(budget::used(budget::Cache::SpriteScales), before + 500);
        // The argument acts as bytes about to be added, not as a ceiling: 500 held plus a whole
        // limit does not fit, 500 plus 1000 does.
        EXPECT_TRUE(b.over(budget::limit(budget::Cache::SpriteScales)));
        EXPECT_FALSE(b.over(1000));
    }
    EXPECT_EQ(budget::used(budget::Cache::SpriteScales), before) << "holders give back as they go";
}

}  // namespace
