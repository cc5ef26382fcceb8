// The scripted tour against the fake login and world servers: the road into a
// world, and each road that gets stuck, end with the status that says how far
// the tour got.
#include "desk/tour/tour.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "common/fake_clock.hpp"
#include "core/auth/password.hpp"
#include "core/auth/totp.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/screens/form_scene.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "desk/screens/worlds_scene.hpp"
#include "platform/context.hpp"
#include "fake/roles.hpp"
#include "fake/util.hpp"
#include "fake/world_routes.hpp"
#include "fake/world_ws.hpp"
#include "common/road_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace {

using namespace desk;
using nlohmann::json;

class TourRoad : public roadtest::Road {
protected:
    void SetUp() override {
        Road::SetUp();
        if (HasFatalFailure()) return;
        fake::worldListRoutes(srv, store, worlds);
        play = fake::servePlay(world, {.village = true});
        fake::worldRoutes(world, "w1", store, worlds);
        ASSERT_TRUE(world.start());
        worlds->addWorld({.id = "w1", .name = "Avalon", .url = world.url()});
        hooks.replace(tourOut, [this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The play screen's link runs until the visit is left.
        if (g)
            if (auto p = at<playScene>()) p->close();
        g.reset();
        world.stop();
        Road::TearDown();
    }

    void startTour(AutoCredentials a) {
        Config c;
        c.Server = srv.url();
        c.ShotDir = (dir / "shots").string();
        c.StateDir = dir.string();
        c.Auto = a;
        std::filesystem::create_directories(c.ShotDir);
        g = std::make_unique<Game>(c);
        g->scene = firstScene(*g);
        g->tour = newAutoRun(c.ShotDir, a);
    }
    autoRun& tour() { return dynamic_cast<autoRun&>(*g->tour); }
    // Ticks until cond holds, as fast as the tour's own steps allow: the
    // pictures stand at fixed points of the tick count, not of the clock, so
    // only an answer still out is given time to come.
    bool tourUntil(const std::function<bool()>& cond, std::chrono::seconds deadline,
                   const std::function<void()>& afterTick = {}) {
        return qvtest::until(cond, deadline, [&] {
            tick();
            if (afterTick) afterTick();
            if (platform::runningTasks() > 0 || g->events->queued() > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
        }, std::chrono::microseconds(0));
    }
    // Ticks until the tour ends; its exit status, or -1 when it did not end.
    int runTour() {
        tourUntil([&] { return g->quit; }, std::chrono::seconds(180));
        return g->quit ? g->quitCode : -1;
    }
    // Ticks until screen S shows, then gives a stuck screen fewer ticks than a
    // run's 40 seconds, and runs the tour to its end.
    template <class S>
    int runTourStuckOn() {
        tourUntil([&] { return at<S>() != nullptr || g->quit; }, std::chrono::seconds(60));
        tour().patience = shortPatience;
        return runTour();
    }
    static constexpr int shortPatience = 240;
    bool shotSaved(const std::string& name) const { return std::filesystem::exists(dir / "shots" / name); }
    int logged(const std::string& part) const {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
    std::string log() const {
        std::string all;
        for (const auto& l : lines) all += l;
        return all;
    }
    int raceOf(const std::string& login) {
        auto account = store->with([&](fake::LoginState& st) {
            for (auto& [id, a] : st.accounts)
                if (a.username == login) return id;
            return std::uint64_t(0);
        });
        return worlds->with([&](fake::WorldsState& st) {
            auto& players = st.worlds.front().players;
            return players.contains(account) ? players.at(account).race : 0;
        });
    }

    // Real time unless a test moves it; it outlives the tasks of the visit.
    qvtest::FakeClock clock{qvtest::FakeClock::Mode::Running};
    fake::Server world;
    std::shared_ptr<fake::WorldStore> worlds = std::make_shared<fake::WorldStore>();
    std::vector<std::string> lines;
    std::shared_ptr<fake::PlayState> play;
};

AutoCredentials alice() {
    AutoCredentials a;
    a.Login = "alice";
    a.Password = roadtest::alicePassword;
    return a;
}

TEST_F(TourRoad, JoinsWithTheConfiguredRaceOrTheFirst) {
    struct {
        int configured, joined;
    } cases[] = {{0, 1}, {6, 1}, {4, 4}, {-2, 1}};
    for (auto c : cases) {
        worlds->with([](fake::WorldsState& st) { return st.worlds.front().players.clear(), 0; });
        AutoCredentials a = alice();
        a.Race = c.configured;
        startTour(a);
        ASSERT_TRUE(until([&] { return at<playScene>() != nullptr; }, std::chrono::seconds(20))) << log();
        EXPECT_EQ(raceOf("alice"), c.joined) << c.configured;
        EXPECT_EQ(logged("auto: joining as race " + std::to_string(c.joined) + "\n"), 1) << c.configured;
        // The next Game comes at once: the old one waits for its visit's tasks as it goes.
        at<playScene>()->close();
        lines.clear();
    }
    EXPECT_EQ(tourRace(5), 5);
}

TEST_F(TourRoad, AnUnverifiedAccountIsPicturedLockedOnHome) {
    store->editAccount("alice", [](fake::LoginAccount& a) { a.verified = false; });
    startTour(alice());
    ASSERT_EQ(runTour(), 0) << log();
    EXPECT_TRUE(shotSaved("02_home.png"));
    EXPECT_TRUE(shotSaved("02b_home_locked.png"));
    EXPECT_FALSE(shotSaved("02_worlds.png"));
    // Ends on an even tick, 24 or more ticks after the account arrived.
    EXPECT_GE(tour().wait, 24);
    EXPECT_EQ(tour().wait % 2, 0);
    EXPECT_EQ(logged("as they should be\n"), 1);
}

TEST_F(TourRoad, AnAccountOwingTwoFactorIsPicturedOnItsSettingsToo) {
    store->editAccount("alice", [](fake::LoginAccount& a) { a.twoFactorRequired = true; });
    startTour(alice());
    ASSERT_EQ(runTour(), 0) << log();
    EXPECT_TRUE(shotSaved("02b_home_locked.png"));
    EXPECT_TRUE(shotSaved("02c_account_locked.png")) << log();
    EXPECT_EQ(logged("auto: the settings of an account that owes two-factor login\n"), 1);
}

TEST_F(TourRoad, AStuckSignInEndsWith40OnAnEvenTick) {
    AutoCredentials a = alice();
    a.Password = "not the password";
    startTour(a);
    ASSERT_EQ(runTourStuckOn<loginScene>(), 40) << log();
    EXPECT_EQ(tour().wait, shortPatience + 2);
    EXPECT_TRUE(shotSaved("01_login_stuck.png"));
    // The step holds on the tick after, so its line comes twice; the failure once.
    EXPECT_EQ(logged("auto: the sign-in did not finish: \""), 2) << log();
    EXPECT_EQ(logged("auto: failed with code 40\n"), 1);
}

TEST_F(TourRoad, AWorldListThatDoesNotLoadEndsWith40) {
    srv.reply("GET", "/api/worlds", fake::Reply::json(500, {{"error", "broken"}, {"message", "The list broke."}}));
    startTour(alice());
    ASSERT_EQ(runTourStuckOn<worldsScene>(), 40) << log();
    EXPECT_EQ(logged("auto: the world list did not finish: \""), 2) << log();
    EXPECT_FALSE(shotSaved("02_worlds_empty.png"));
}

TEST_F(TourRoad, AServerWithoutWorldsEndsWith0) {
    worlds->with([](fake::WorldsState& st) { return st.worlds.clear(), 0; });
    startTour(alice());
    ASSERT_EQ(runTour(), 0) << log();
    EXPECT_TRUE(shotSaved("02_worlds_empty.png"));
    // Logged on every tick until an even one ends the run: once or twice,
    // depending on the tick the list arrived.
    auto n = logged("auto: the server has no worlds: the tour ends here\n");
    EXPECT_GE(n, 1);
    EXPECT_LE(n, 2);
}

TEST_F(TourRoad, AnAccountThatDoesNotLoadEndsWith42) {
    srv.reply("GET", "/api/me", fake::Reply::json(400, {{"error", "broken"}, {"message", "No account today."}}));
    startTour(alice());
    ASSERT_EQ(runTourStuckOn<homeScene>(), 42) << log();
    EXPECT_EQ(logged("auto: the account did not load: \""), 2) << log();
    EXPECT_FALSE(shotSaved("02_home.png"));
}

TEST_F(TourRoad, AWorldWithoutMapDataEndsWith41) {
    worlds->addPlayer("w1", 1, "alice");
    world.reply("POST", "/api/ws-ticket", fake::Reply::json(403, {{"error", "forbidden"}, {"message", "Closed."}}));
    startTour(alice());
    ASSERT_EQ(runTourStuckOn<playScene>(), 41) << log();
    EXPECT_TRUE(shotSaved("04_map_timeout.png"));
    EXPECT_FALSE(shotSaved("04_map.png"));
    EXPECT_EQ(logged("auto: no map data: status \""), 2) << log();
}

TEST_F(TourRoad, APlayerWithoutCastlesStillZoomsAndEndsWith0) {
    worlds->addPlayer("w1", 1, "alice");
    json me = fake::playerJSON();
    me["castles"] = json::array();
    world.reply("POST", "/api/ws-ticket", fake::Reply::json(200, {{"ticket", "t"}}));
    world.websocket("/ws", {.onOpen = [me](fake::WsConn& c) {
                                json e = {{"id", 6}, {"class", "nature"}, {"type", 1}, {"x", 9}, {"y", 9}, {"owner", 0}};
                                c.send(json{{"type", "snapshot"}, {"entities", {e}}}.dump());
                                c.send(json{{"type", "me"}, {"player", me}}.dump());
                            },
                            .onText = [me](fake::WsConn& c, const std::string& t) {
                                json m = json::parse(t, nullptr, false);
                                if (m.is_object() && m.value("op", "") == "me")
                                    c.send(json{{"type", "me"}, {"player", me}}.dump());
                            }});
    startTour(alice());
    ASSERT_EQ(runTour(), 0) << log();
    EXPECT_EQ(logged("selected the castle"), 0);
    for (const char* p : {"05_selected.png", "06_zoomed_out.png", "07_far.png"}) EXPECT_TRUE(shotSaved(p)) << p;
}

TEST_F(TourRoad, MapDataThatArrivesLateStillGetsEveryPicture) {
    worlds->addPlayer("w1", 1, "alice");
    world.reply("POST", "/api/ws-ticket", fake::Reply::json(200, {{"ticket", "t"}}));
    world.websocket("/ws", {});  // connected, but no map until the test sends one
    startTour(alice());
    tourUntil([&] { return at<playScene>() && tour().wait > 300; }, std::chrono::seconds(60));
    ASSERT_TRUE(at<playScene>()) << log();
    json e = {{"id", 6}, {"class", "nature"}, {"type", 1}, {"x", 9}, {"y", 9}, {"owner", 0}};
    world.push(json{{"type", "snapshot"}, {"entities", {e}}}.dump());
    world.push(json{{"type", "me"}, {"player", fake::playerJSON()}}.dump());
    ASSERT_EQ(runTour(), 0) << log();
    for (const char* p : {"04_map.png", "05_selected.png", "06_zoomed_out.png", "07_far.png"})
        EXPECT_TRUE(shotSaved(p)) << p << "\n" << log();
    EXPECT_EQ(logged("auto: done: "), 1);
}

TEST_F(TourRoad, TheAccountTourTurnsOnTwoFactorChangesThePasswordAndAsksForANewAddress) {
    // Each one-time code needs its own 30-second step: the servers' clock and
    // the tour's move half a second a tick instead of waiting.
    std::int64_t shift = 0;
    AutoCredentials a = alice();
    a.AccountTour = true;
    startTour(a);
    tourUntil([&] { return g->quit; }, std::chrono::seconds(120), [&] {
        // Only while a form waits for its next code: a code in flight must meet the clock it was made on.
        if (auto f = at<formScene>(); f && !f->busy) {
            shift += 500;
            fake::clockShiftMs = shift;
            clock.setWall(platform::WallClock::now() + std::chrono::milliseconds(shift));
        }
    });
    int status = g->quit ? g->quitCode : -1;
    fake::clockShiftMs = 0;
    ASSERT_EQ(status, 0) << log();
    for (const char* p : {"03_account.png", "04_2fa_start.png", "05_2fa_qr.png", "06_recovery_codes.png",
                          "07_account_2fa_on.png", "08_change_password.png", "09_password_changed.png",
                          "10_account_after_password.png", "11_change_email.png", "12_email_requested.png",
                          "02_home.png", "02_worlds.png", "07_far.png"})
        EXPECT_TRUE(shotSaved(p)) << p << "\n" << log();
    EXPECT_EQ(logged("auto: recovery codes shown: 8\n"), 1) << log();
    EXPECT_EQ(logged("auto: password changed\n"), 1);
    EXPECT_EQ(logged("auto: email change requested\n"), 1);
    EXPECT_EQ(logged("the QR picture is shown: true"), 1);
    // The server now knows the new password and wants a code.
    bool twoFactor = false;
    store->editAccount("alice", [&](fake::LoginAccount& acc) { twoFactor = acc.twoFactor; });
    EXPECT_TRUE(twoFactor);
    EXPECT_EQ(tour().cred.Password, roadtest::alicePassword + "Kp7");
}

TEST_F(TourRoad, AFormThatShowsAnErrorEndsTheAccountTourWith44) {
    AutoCredentials a = alice();
    a.AccountTour = true;
    a.Password = "not alice's password";
    startTour(a);
    // Signed in with a session of our own: the tour's password is wrong only for the form.
    g->sess = {srv.url(), sessionFor("alice"), "alice"};
    g->scene = newHomeScene(*g);
    ASSERT_EQ(runTour(), 44) << log();
    EXPECT_TRUE(shotSaved("99_form_failed.png"));
    EXPECT_GE(logged("auto: turning on two-factor login failed: \"That password is not right.\""), 1) << log();
}

TEST_F(TourRoad, OnlyTheWorldsModeratorIsShownAndServedTheReportQueue) {
    fake::moderatorsFrom(*play, store, "w1");
    std::string staffKey, aliceKey;
    // Credentials are derived off the frame loop, as the server would.
    std::thread([&] {
        staffKey = fake::addStaffAccount(*store, "w1");
        // Two-factor login without a role, and a role without two-factor login.
        aliceKey = store->enableTwoFactor("alice");
        store->addAccount("bob", "bob@example.com", roadtest::alicePassword);
        store->editAccount("bob", [](fake::LoginAccount& a) { a.worlds["w1"] = 1; });
    }).join();
    struct {
        std::string login, password, key;
        bool staff;
    } cases[] = {{"alice", roadtest::alicePassword, aliceKey, false},
                 {"bob", roadtest::alicePassword, "", false},
                 {fake::staffUser, fake::staffPassword, staffKey, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        lines.clear();
        AutoCredentials a;
        a.Login = c.login;
        a.Password = c.password;
        a.AuthKey = c.key;
        startTour(a);
        ASSERT_EQ(runTour(), 0) << log();
        EXPECT_EQ(logged("auto: entering the authenticator code\n"), c.key.empty() ? 0 : 1) << log();
        auto p = at<playScene>();
        ASSERT_TRUE(p);
        EXPECT_EQ(desk::playPeek::social(*p)->isModerator(), c.staff);
        EXPECT_EQ(logged("auto: reported 2 chat lines and a player name\n"), c.staff ? 1 : 0) << log();
        EXPECT_EQ(logged("auto: reports listed: 3\n"), c.staff ? 1 : 0) << log();
        EXPECT_EQ(shotSaved("13_reports.png"), c.staff);
        // The world asks the login server, whatever the client shows.
        std::optional<game::Result> got;
        p->command("reports", {{"status", "open"}, {"n", 10}}, [&](const game::Result& r) { got = r; });
        ASSERT_TRUE(until([&] { return got.has_value(); }));
        EXPECT_EQ(got->OK, c.staff) << got->Error;
        if (!c.staff) {
            EXPECT_EQ(got->Error, "forbidden");
        }
        p->close();
    }
    EXPECT_EQ(play->reports().count(), 3u);
}

TEST(TourCodes, NeverTwoCodesInOneStep) {
    qvtest::FakeClock clock;
    auto at = [&](std::int64_t s) { clock.setWallSeconds(s); };
    autoRun a("", {});
    a.secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
    at(15);  // step 0: never a step above the start
    EXPECT_EQ(a.nextCode(), "");
    at(59);
    EXPECT_EQ(a.nextCode(), auth::totpCode(a.secret, 59));
    at(45);  // the same step again, and a clock that went back
    EXPECT_EQ(a.nextCode(), "");
    at(59);
    EXPECT_EQ(a.nextCode(), "");
    at(60);
    EXPECT_EQ(a.nextCode(), auth::totpCode(a.secret, 60));
    EXPECT_EQ(a.lastStep, 2);
}

TEST(TourText, QuotesLikeAProgrammer) {
    EXPECT_EQ(quotedText("plain"), "\"plain\"");
    EXPECT_EQ(quotedText("say \"hi\"\\\n\t\x01"), "\"say \\\"hi\\\"\\\\\\n\\t\\x01\"");
}

TEST(LocalGame, TheDemoPasswordMeetsThePolicy) {
    EXPECT_TRUE(auth::ValidatePassword(fake::demoPassword, fake::demoUser, fake::demoEmail));
    EXPECT_TRUE(auth::ValidatePassword(fake::staffPassword, fake::staffUser, fake::staffEmail));
}

}  // namespace
