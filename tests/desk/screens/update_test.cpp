// The update screen, the out-of-date notice with its poll, and the home
// screen's update check, against the local login server's update channel.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "common/road_rig.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/screens/update_scene.hpp"
#include "desk/version.hpp"
#include "fake/update_routes.hpp"
#include "common/fake_clock.hpp"
#include "desk/play/play_peek.hpp"

namespace {

using namespace roadtest;
using namespace std::chrono_literals;

class Updates : public Road {
protected:
    void SetUp() override {
        Road::SetUp();
        hooks.replace(updateKeys, [this] { return update::DecodeKeys({ch.publicKey()}); });
        hooks.replace(updateNewPath,
                      [this]() -> platform::Expect<std::string> { return (dir / "qvdesktop.new").string(); });
        // Only notes the path, so the running test program is never replaced. The path is noted
        // even when the swap is refused, which means applied counts attempts, not successes.
        hooks.replace(updateApply, [this](const std::string& p) -> platform::Status {
            applied.push_back(p);
            if (refuseApply) return platform::fail("the swap was refused");
            return {};
        });
    }

    // A release newer than this build; mandatory sets its minimum above this build.
    void publish(bool mandatory, fake::ReleaseFlaw flaw = fake::ReleaseFlaw::none, std::int64_t ahead = 1) {
        // With build 41, for example, an ahead of 1 publishes version 42. Mandatory sets the
        // minimum to 42, so build 41 is too old; optional leaves it at 0. An ahead of 0 publishes
        // the running build itself.
        ch.publish(srv, {.version = BuildNumber() + ahead,
                         .minVersion = mandatory ? BuildNumber() + 1 : 0,
                         .notes = "Rivers run faster.",
                         .file = "the new program",
                         .flaw = flaw});
    }
    // The update screen in front of a marker scene.
    std::shared_ptr<updateScene> startUpdate(bool confirmed) {
        // Counts how often the update screen asks for the scene after it. Resetting it here lets a
        // test start several screens and expect 1 from each.
        nextMade = 0;
        g->scene = startUpdateScene(
            *g,
            [this]() -> scenePtr {
                ++nextMade;
                return std::make_shared<markerScene>();
            },
            confirmed);
        return at<updateScene>();
    }
    // The panel is 520 by 250 and centred. The click positions in the tests are offsets from this
    // corner and must follow if the panel's layout changes.
    double panelX() const { return (g->w - 520) / 2.0; }
    double panelY() const { return (g->h - 250) / 2.0; }

    // Draws and does nothing, so a request or a status seen after the change cannot come from the
    // scene itself.
    struct markerScene final : scene {
        void draw(Game&, Image&) override {}
        void update(Game&) override {}
    };

    fake::UpdateChannel ch;
    std::vector<std::string> applied;
    bool refuseApply = false;
    int nextMade = 0;
    // Frozen: the update polls and checks move only with the test.
    qvtest::FakeClock clock;
};

TEST_F(Updates, AnOptionalReleaseInstallsWithoutAskingAndTheProgramEnds) {
    publish(false);
    auto s = startUpdate(false);
    ASSERT_TRUE(s);
    // Read before any frame has run, so this is the phase the screen starts in.
    EXPECT_EQ(s->phase, updateScene::looking);
    ASSERT_TRUE(until([&] { return g->quit; }));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], (dir / "qvdesktop.new").string());
    // The two are equal only when the download is complete, so this rules out a swap with a
    // partial file.
    EXPECT_EQ(s->done.load(), s->total.load());
    EXPECT_EQ(s->phase, updateScene::installing);
}

TEST_F(Updates, AMandatoryReleaseAsksFirstThenInstallsOnUpdate) {
    publish(true);
    auto s = startUpdate(false);
    ASSERT_TRUE(until([&] { return s->phase == updateScene::asking; }));
    // While the question is open the program file must not have been requested; reading the
    // manifest is enough to know that the release is mandatory.
    EXPECT_TRUE(srv.requests("/dl/qvdesktop-" + std::to_string(BuildNumber() + 1) + ".exe").empty());
    shoot("update_asks.png");
    // Escape does nothing while asking.
    tap(gfx::Key::Escape);
    EXPECT_FALSE(g->quit);
    clickIn({panelX() + 340, panelY() + 196, 150, 36});
    EXPECT_TRUE(s->confirmed);
    ASSERT_TRUE(until([&] { return g->quit; }));
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(Updates, NothingNewerOrChecksOffGoesStraightOn) {
    publish(false, fake::ReleaseFlaw::none, 0);  // the same build
    startUpdate(false);
    ASSERT_TRUE(until([&] { return nextMade == 1; }));
    EXPECT_TRUE(at<markerScene>());
    EXPECT_TRUE(applied.empty());

    // Each reason that turns checks off: next() at once, no request.
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    // Each row sets one reason and leaves the others in order, so each has to be enough by itself.
    const std::vector<Case> offs = {
        {"no-update", [&] { g->cfg.NoUpdate = true; }},
        {"tour", [&] { g->cfg.ShotDir = (dir / "shots").string(); }},
        {"no login address", [&] { g->cfg.Server.clear(); }},
        {"no valid key", [&] { updateKeys = [] { return std::vector<update::Key>{}; }; }},
    };
    for (const auto& c : offs) {
        newGame();
        // The last row replaces the keys, and a new game does not bring them back, so they are set
        // before every row. Otherwise the result would depend on the order of the rows.
        updateKeys = [this] { return update::DecodeKeys({ch.publicKey()}); };
        c.set();
        srv.clearRequests();
        startUpdate(false);
        // No frame runs before this check: with checks off the next scene is made during the call,
        // not after an answer.
        EXPECT_EQ(nextMade, 1) << c.name;
        EXPECT_TRUE(at<markerScene>()) << c.name;
        EXPECT_FALSE(updatesOn(*g)) << c.name;
        EXPECT_EQ(srv.requestCount(), 0u) << c.name;
    }
}

TEST_F(Updates, AMandatoryReleaseThatFailsOffersTryAgainThreeTimesThenGivesUp) {
    publish(true, fake::ReleaseFlaw::wrongDigest);
    auto s = startUpdate(true);  // confirmed: no question
    // Failures 1, 2 and 3 each offer another try, and the click at the end of the pass starts it.
    // The try started by the third click is the fourth failure, and that one gives up, hence fails
    // == 4 below.
    for (int fail = 1; fail <= 3; ++fail) {
        ASSERT_TRUE(until([&] { return s->phase == updateScene::failedPhase && s->fails == fail; })) << fail;
        EXPECT_EQ(s->msg, "The update to version " + std::to_string(BuildNumber() + 1) +
                              " could not be installed: " + update::ErrBadFile.text());
        if (fail == 1) shoot("update_failed.png");
        clickIn({panelX() + 30, panelY() + 196, 200, 36});  // Try again
    }
    ASSERT_TRUE(until([&] { return s->phase == updateScene::gaveUp; }));
    EXPECT_EQ(s->fails, 4);
    shoot("update_gave_up.png");
    tap(gfx::Key::Escape);
    EXPECT_TRUE(g->quit);
    // A file with the wrong digest is dropped before the swap, so not even an attempt was noted.
    EXPECT_TRUE(applied.empty());
}

TEST_F(Updates, AnOptionalReleaseThatFailsLeavesANoteAndGoesOn) {
    publish(false);
    // Download and digest are fine here; the failure comes from the last step, the swap.
    refuseApply = true;
    startUpdate(false);
    ASSERT_TRUE(until([&] { return nextMade == 1; }));
    EXPECT_EQ(g->note, "The update to version " + std::to_string(BuildNumber() + 1) +
                           " could not be installed: the swap was refused The game goes on with the version you "
                           "have and will try again next time.");
    EXPECT_FALSE(g->quit);
}

TEST_F(Updates, AnAnswerForAScreenThatWasLeftChangesNothing) {
    publish(false);
    startUpdate(false);
    auto other = std::make_shared<markerScene>();
    g->scene = other;
    // Waits until the manifest's answer is there but not yet handled, with the other scene already
    // in place. The frame after it hands the answer over, and it must neither start the download
    // nor make the next scene.
    ASSERT_TRUE(queued());
    tick();
    EXPECT_EQ(g->scene, other);
    EXPECT_EQ(nextMade, 0);
    EXPECT_TRUE(srv.requests("/dl/qvdesktop-" + std::to_string(BuildNumber() + 1) + ".exe").empty());
}

TEST_F(Updates, ThePollRaisesTheNoticeOnlyForABuildBelowTheMinimum) {
    publish(false);
    g->scene = std::make_shared<markerScene>();
    tick();  // the first frame that may poll: the first poll is due in 20 s
    // One second short of the due time, so a poll that came too early would show up.
    clock.advance(19s);
    tick();
    EXPECT_TRUE(srv.requests("/dl/manifest.json").empty());
    clock.advance(1s);
    tick();
    ASSERT_TRUE(until([&] { return !g->poll.busy; }));
    EXPECT_EQ(srv.requests("/dl/manifest.json").size(), 1u);
    EXPECT_FALSE(g->old.show) << "an optional release is left to the home screen's link";

    publish(true);
    // The next poll is due 300 seconds after the first. At 299 the count must still be 1, and one
    // second later the poll finds the release that is now mandatory.
    clock.advance(299s);
    tick();
    EXPECT_EQ(srv.requests("/dl/manifest.json").size(), 1u);
    clock.advance(1s);
    tick();
    ASSERT_TRUE(until([&] { return g->old.show; }));
    EXPECT_EQ(srv.requests("/dl/manifest.json").size(), 2u);
    // Once up, the notice stops the poll.
    clock.advance(600s);
    tick();
    EXPECT_FALSE(g->poll.busy);
}

TEST_F(Updates, NoPollRunsWhileTheUpdateScreenIsCurrent) {
    // The body never finishes, which holds the screen in its download phase for as long as the
    // test needs.
    publish(false, fake::ReleaseFlaw::stalledBody);
    auto s = startUpdate(false);
    ASSERT_TRUE(until([&] { return s->phase == updateScene::downloading; }));
    clock.advance(1h);
    tick();
    EXPECT_FALSE(g->poll.busy);
    EXPECT_FALSE(g->poll.started);
    // This single request is the update screen's own look at the manifest; an hour on the clock
    // has added none.
    EXPECT_EQ(srv.requests("/dl/manifest.json").size(), 1u);
}

TEST_F(Updates, InTourModeNeitherThePollNorA426ShowsTheNotice) {
    publish(true);
    g->cfg.ShotDir = (dir / "shots").string();
    // Called directly, since this is the step that would raise the notice; tour mode has to stop
    // it here and not only in the poll.
    g->showOutdated();
    EXPECT_FALSE(g->old.show);
    clock.advance(1h);
    tick();
    EXPECT_FALSE(g->poll.busy);
}

TEST_F(Updates, UpdateOnTheNoticeEndsTheWorldLinkAndGoesHomeWhenChecksAreOff) {
    // Without keys the checks are off, so the update button cannot lead to the update screen and
    // goes on to home instead.
    updateKeys = [] { return std::vector<update::Key>{}; };
    g->sess = {srv.url(), sessionFor("alice"), "alice"};
    game::World w;
    w.ID = "w1";
    w.URL = "http://127.0.0.1:1";
    auto play = std::make_shared<playScene>(*g, w);
    // Taken before the scene is replaced, because the test needs the visit's context afterwards to
    // see that it was cancelled.
    const platform::Context visit = desk::playPeek::visit(*play);
    g->scene = play;
    g->old.show = true;
    Image canvas(g->w, g->h);
    // The notice is 230 high, not 250 like the update panel, so panelY would miss it. The click
    // lands ten pixels inside the button.
    const double x = (g->w - 520) / 2.0, y = (g->h - 230) / 2.0;
    gfx::input().click(int(x + 366 + 10), int(y + 176 + 10));
    tick();
    EXPECT_TRUE(visit.done()) << "the visit's tasks are cancelled";
    EXPECT_FALSE(g->old.show);
    EXPECT_TRUE(at<homeScene>());

    // Nobody signed in: the sign-in screen.
    g->sess = {srv.url(), "", ""};
    desk::startUpdate(*g);
    EXPECT_TRUE(at<loginScene>());
}

TEST_F(Updates, TheHomeScreenShowsTheLinkAndRaisesTheNoticeForAMandatoryRelease) {
    g->sess = {srv.url(), sessionFor("alice"), "alice"};
    publish(false);
    g->scene = newHomeScene(*g);
    auto home = at<homeScene>();
    ASSERT_TRUE(until([&] { return home->newer.has_value(); }));
    EXPECT_FALSE(g->old.show);
    shoot("home_update_link.png");
    // Once a newer release is known the screen checks no more.
    const auto checkedAt = home->checkedAt;
    // More than the ten minutes after which the screen would check again, so an unchanged time
    // shows that it has stopped checking.
    clock.advance(700s);
    tick();
    EXPECT_EQ(home->checkedAt, checkedAt);

    // The link leads to the update screen, confirmed, with a home screen behind it.
    refuseApply = true;
    clickIn(updateLinkRect(*g));
    auto up = at<updateScene>();
    ASSERT_TRUE(up);
    EXPECT_TRUE(up->confirmed);

    // A second home screen whose check finds a mandatory release raises the notice.
    publish(true);
    g->scene = newHomeScene(*g);
    ASSERT_TRUE(until([&] { return g->old.show; }));
}

TEST_F(Updates, TheHomeScreenChecksAgainAfterTenMinutes) {
    g->sess = {srv.url(), sessionFor("alice"), "alice"};
    g->scene = newHomeScene(*g);  // nothing published: the check fails silently
    auto home = at<homeScene>();
    ASSERT_TRUE(until([&] { return !home->checking; }));
    // A check the player did not ask for must not report its failure on the status line.
    EXPECT_EQ(home->status.find("update"), std::string::npos);
    const auto first = home->checkedAt;
    // Exactly 600 seconds is not yet enough; the check comes only once more than that has passed,
    // here at 601.
    clock.advance(600s);
    tick();
    EXPECT_EQ(home->checkedAt, first);
    clock.advance(1s);
    tick();
    // The clock is frozen between advances, so the time of the check can be compared exactly.
    EXPECT_EQ(home->checkedAt, clock.steady());
    ASSERT_TRUE(until([&] { return !home->checking; }));
}

}  // namespace
