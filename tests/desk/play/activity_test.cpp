// The recent-activity page: who reads a log as staff, the page's life (opened
// by its button, closed when it stops being drawn or the selection moves on),
// its refresh, answers that come too late, and the lines' local times.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/auth/account.hpp"
#include "desk/play/activity.hpp"
#include "desk/play/panel.hpp"
#include "common/fake_clock.hpp"
#include "common/play_rig.hpp"
#include "common/sent_orders.hpp"
#include "desk/play/part_activity.hpp"
#include "desk/play/play_peek.hpp"

namespace {

using namespace std::chrono_literals;

TEST(ActivityRules, StaffReadersAreTwoFactorSuperAdminsOrThisWorldsAdministrators) {
    struct Case {
        const char* name;
        bool signedIn, twoFactor, super;
        const char* world;  // the world a role level is filed under, "" for none
        std::int64_t level;
        bool staff;
    };
    const Case cases[] = {
        {"nobody signed in", false, true, true, "", 0, false},
        {"a player", true, true, false, "", 0, false},
        {"a super admin", true, true, true, "", 0, true},
        {"a super admin without two-factor", true, false, true, "", 0, false},
        {"this world's administrator", true, true, false, "w1", 2, true},
        {"its administrator without two-factor", true, false, false, "w1", 2, false},
        {"a moderator of this world", true, true, false, "w1", 1, false},
        {"another world's administrator", true, true, false, "w2", 2, false},
    };
    for (const auto& c : cases) {
        auth::Account a;
        a.TwoFactor = c.twoFactor;
        a.Roles.SuperAdmin = c.super;
        if (*c.world) a.Roles.Worlds[c.world] = c.level;
        EXPECT_EQ(desk::staffReaderOf(c.signedIn ? &a : nullptr, "w1"), c.staff) << c.name;
    }
}

// Sets the computer's zone for one test.
class activityZone {
public:
    explicit activityZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) saved = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~activityZone() {
        if (saved) setenv("TZ", saved->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved;
};

TEST(ActivityRules, LineTimesAreTheComputersLocalTimeOfDay) {
    activityZone zone("QVT-2");  // two hours east of UTC, no summer time
    // 2023-11-14 11:05:09.750 UTC
    const std::int64_t at = (1'699'920'000LL + 11 * 3600 + 5 * 60 + 9) * 1000 + 750;
    EXPECT_EQ(desk::activityClock(at), "13:05:09");
    EXPECT_EQ(desk::activityClock(at - 13 * 3600 * 1000LL), "00:05:09");
    activityZone west("QVW+5");
    EXPECT_EQ(desk::activityClock(at), "06:05:09");
}

TEST(ActivityRules, ThePageLivesWhileDrawnAndTakesOnlyItsOwnAnswer) {
    qvtest::FakeClock clock;
    desk::recentActivity page;
    EXPECT_FALSE(page.keep(100, 0)) << "closed";
    page.open(100, 1000);
    struct Draw {
        std::int64_t entity;
        std::uint64_t frame;
        bool kept;
    };
    for (const Draw& d : {Draw{100, 1001, true}, Draw{100, 1004, true}, Draw{100, 1008, false}}) {
        EXPECT_EQ(page.keep(d.entity, d.frame), d.kept) << d.frame;
    }
    EXPECT_EQ(page.entity(), 0) << "four ticks without a drawing close it";
    page.open(100, 5);
    EXPECT_FALSE(page.keep(101, 5)) << "drawn for another entity";
    EXPECT_EQ(page.entity(), 0);

    // Reading: due at first, not while out, again 10 s after the last read.
    page.open(100, 5);
    EXPECT_TRUE(page.due(100));
    page.reading(100);
    EXPECT_TRUE(page.busy());
    EXPECT_FALSE(page.due(100));
    EXPECT_TRUE(page.due(101)) << "another entity's log is never read yet";
    game::Activity log;
    log.Entity = 100;
    log.Enabled = true;
    page.answered(100, log);
    EXPECT_FALSE(page.busy());
    ASSERT_TRUE(page.view());
    EXPECT_EQ(page.view()->Entity, 100);
    clock.advance(10s);
    EXPECT_FALSE(page.due(100)) << "exactly 10 s is not over 10 s";
    clock.advance(1ms);
    EXPECT_TRUE(page.due(100));

    // A refusal replaces the log with its sentence; an unreadable answer keeps the log.
    game::orders::Refusal refused;
    refused.Code = game::orders::RefusalCode::Forbidden;
    refused.Message = "That log is not yours to read.";
    page.answered(100, std::unexpected(game::orders::Unreadable("cut short")));
    EXPECT_EQ(page.error(), "The world's answer could not be read.");
    EXPECT_TRUE(page.view());
    page.answered(100, std::unexpected(refused));
    EXPECT_EQ(page.error(), refused.Sentence());
    EXPECT_FALSE(page.view());
    page.answered(100, log);
    EXPECT_TRUE(page.error().empty());

    // The page moved on: the answer is dropped but ends the read.
    page.reading(100);
    page.open(101, 5);
    page.answered(100, game::Activity{});
    EXPECT_FALSE(page.busy());
    EXPECT_EQ(page.view()->Entity, 100) << "what was read stays, shown only for its own entity";
    page.close();
    EXPECT_FALSE(page.view());
    EXPECT_EQ(page.entity(), 0);
}

class ActivityPage : public playtest::Play {
protected:
    // Enters the village with acc signed in, waits for the map, the rule book and
    // the camera on the castle (what is in sight is known only then).
    void enterAs(std::shared_ptr<auth::Account> acc) {
        g->me = std::move(acc);
        enter();
        ASSERT_TRUE(until([&] {
            return connected() && ps->player() && session()->catalog() && session()->map().Get(100) && cam().centered();
        }));
    }
    std::optional<game::Entity> neighbours() {
        for (const auto& e : fake::villageJSON())
            if (e["owner"] == 8 && e["class"] == "building") return session()->map().Get(e["id"].get<std::int64_t>());
        return std::nullopt;
    }
    // Runs whole frames until the page's request came back: the page lives only
    // while it is drawn, so frames that are not would close it.
    bool answered() {
        return until([&] { return !desk::playPeek::activity(*ps).busy() && session()->inFlight() == 0; });
    }
    // A reader of its own, over a session of its own, its orders answered by hand.
    struct ownReader {
        explicit ownReader(desk::Game& g, const game::World& w)
            : session(desk::newPlaySession(g, w)), reader(orders.line(), *session, g, w.ID) {}
        std::shared_ptr<desk::playSession> session;
        qvtest::sentOrders orders;
        desk::activityReader reader;
    };
    // The world's answer with entity's log.
    static game::Result logOf(std::int64_t entity) {
        game::Result r;
        r.OK = true;
        r.Data = {{"entity", entity}, {"enabled", true}, {"lines", nlohmann::json::array()}};
        return r;
    }
};

std::shared_ptr<auth::Account> activityAccount(bool super, bool twoFactor) {
    auto a = std::make_shared<auth::Account>();
    a->Roles.SuperAdmin = super;
    a->TwoFactor = twoFactor;
    return a;
}

TEST_F(ActivityPage, OthersLogsAreOfferedOnlyToStaff) {
    enterAs(activityAccount(false, true));
    auto other = neighbours();
    ASSERT_TRUE(other);
    const game::Entity own = *session()->map().Get(100);
    game::Entity tree;
    tree.Class = "nature";
    tree.Owner = 0;
    EXPECT_TRUE(desk::playPeek::activityPart(*ps).canReadActivity(own));
    EXPECT_FALSE(desk::playPeek::activityPart(*ps).canReadActivity(*other));
    EXPECT_FALSE(desk::playPeek::activityPart(*ps).canReadActivity(tree));
    g->me = activityAccount(true, false);
    EXPECT_FALSE(desk::playPeek::activityPart(*ps).canReadActivity(*other));
    g->me = activityAccount(true, true);
    EXPECT_TRUE(desk::playPeek::activityPart(*ps).canReadActivity(*other));
    EXPECT_FALSE(desk::playPeek::activityPart(*ps).canReadActivity(tree));
}

TEST_F(ActivityPage, ShowsTheLogNewestFirstAndReadsItAgainEveryTenSeconds) {
    enterAs(activityAccount(false, false));
    selectThing(100);
    tick();
    clickListButton("Recent activity");
    ASSERT_TRUE(until([&] { return desk::playPeek::activity(*ps).view().has_value(); }));
    ASSERT_EQ(desk::playPeek::activity(*ps).view()->Lines.size(), 2u);
    EXPECT_EQ(desk::playPeek::activity(*ps).view()->Lines[0].Text, "Stocks collected.");
    EXPECT_EQ(desk::playPeek::activity(*ps).view()->Lines[1].Text, "Founded.");
    // The ten seconds are the test's from here: frames on a slow machine must not count.
    clock.freeze();
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(sent("activity"), 1u);
    clock.advance(11s);
    ASSERT_TRUE(until([&] { return sent("activity") == 2; }));
    // Selecting something else closes the page.
    selectThing(101);
    tick();
    EXPECT_EQ(desk::playPeek::activity(*ps).entity(), 0);
}

TEST_F(ActivityPage, ClosesAfterFourTicksWithoutBeingDrawn) {
    enterAs(activityAccount(false, false));
    ownReader own(*g, w);
    desk::Image img(310, 720);
    const game::Entity castle = *session()->map().Get(100);
    auto me = ps->player();
    auto draw = [&](std::uint64_t frame) {
        g->frame = frame;
        desk::panel p(g->assets.get(), img, {0, 0, 310, 720}, me.get());
        p.y = 60;
        return own.reader.activityPage(p, castle);
    };
    g->frame = 1000;
    own.reader.openPage(100);
    EXPECT_TRUE(draw(1000));
    EXPECT_TRUE(draw(1003));
    EXPECT_TRUE(draw(1006));
    EXPECT_FALSE(draw(1010));
    EXPECT_EQ(own.reader.page().entity(), 0);
    // A page for another entity counts as left too.
    g->frame = 1010;
    own.reader.openPage(101);
    EXPECT_FALSE(draw(1010));
    EXPECT_EQ(own.reader.page().entity(), 0);
}

TEST_F(ActivityPage, AnAnswerForAPageThatMovedOnIsDropped) {
    ownReader own(*g, w);
    // The page moved to another entity while the castle's answer was on its way.
    own.reader.openPage(100);
    own.reader.readActivity(100);
    own.reader.openPage(101);
    ASSERT_EQ(own.orders.sent.size(), 1u);
    own.orders.answer(0, logOf(100));
    EXPECT_FALSE(own.reader.page().busy());
    EXPECT_FALSE(own.reader.page().view());
    EXPECT_TRUE(own.reader.page().error().empty());
    // Left where it was, the same answer fills the page.
    own.reader.openPage(100);
    own.reader.readActivity(100);
    ASSERT_EQ(own.orders.sent.size(), 2u);
    own.orders.answer(1, logOf(100));
    ASSERT_TRUE(own.reader.page().view());
    EXPECT_EQ(own.reader.page().view()->Entity, 100);
}

TEST_F(ActivityPage, TheWorldRefusesOthersLogsToAnyoneItDoesNotKnowAsStaff) {
    // Staff to the client, a stranger to the world: the world's refusal shows.
    enterAs(activityAccount(true, true));
    auto other = neighbours();
    ASSERT_TRUE(other);
    selectThing(other->ID);
    tick();
    clickListButton("Recent activity");
    ASSERT_TRUE(until([&] { return desk::playPeek::activity(*ps).entity() == other->ID; }));
    ASSERT_TRUE(answered());
    EXPECT_FALSE(desk::playPeek::activity(*ps).view());
    EXPECT_EQ(desk::playPeek::activity(*ps).error(), "That log is not yours to read.");
    // Known to the world as a super admin, the same reader gets the log when it asks again.
    world->superAdmins([](const std::string& t) { return t == "tok"; });
    tick();
    clickListButton("Refresh");
    ASSERT_TRUE(until([&] { return sent("activity") >= 2; }));
    ASSERT_TRUE(answered());
    EXPECT_TRUE(desk::playPeek::activity(*ps).error().empty());
    EXPECT_TRUE(desk::playPeek::activity(*ps).view());
}

}  // namespace
