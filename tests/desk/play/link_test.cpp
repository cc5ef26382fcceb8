// The play screen's self-healing link against the fake world.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <condition_variable>
#include <numbers>

#include "core/auth/account.hpp"
#include "core/game/http.hpp"
#include "core/game/ticket.hpp"
#include "desk/prefs.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "common/play_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;

platform::Error transportDown() { return platform::Error::make("connection refused"); }

TEST(LinkRules, WaitingLineText) {
    struct Case {
        int pos, eta;
        std::string want;
    };
    const std::string busy = "The game is very busy. You are number ";
    const Case cases[] = {
        {0, 500, "The game is full and the line is full too: trying again shortly..."},
        {3, 59, busy + "3 in line (about 59 s)."},
        {3, 60, busy + "3 in line (about 1 min)."},
        {3, 89, busy + "3 in line (about 1 min)."},
        {3, 90, busy + "3 in line (about 2 min)."},
        {INT_MAX, INT_MAX, busy + "2147483647 in line (about 35791394 min)."},
        {1, INT_MAX - 29, busy + "1 in line (about 35791394 min)."},
    };
    for (const auto& c : cases) EXPECT_EQ(queueText(c.pos, c.eta), c.want) << c.pos << " " << c.eta;
}

TEST(LinkRules, BackoffAndClassification) {
    EXPECT_EQ(linkBackoff(0), 1s);
    EXPECT_EQ(linkBackoff(1), 2s);
    EXPECT_EQ(linkBackoff(2), 3s);
    EXPECT_EQ(linkBackoff(7), 3s);

    struct Case {
        platform::Error err;
        bool retry, signedOut;
    };
    auto http = [](int status) { return platform::Error(std::make_shared<game::Error>(status, "x", "")); };
    const Case cases[] = {
        {transportDown(), true, false},
        {http(408), true, false},
        {http(425), true, false},
        {http(429), true, false},
        {http(500), true, false},
        {http(503), true, false},
        {platform::Error::wrap("ticket: ", http(503)), true, false},
        {http(401), false, true},
        {platform::Error::wrap("who: ", http(401)), false, true},
        {http(403), false, false},
        {http(404), false, false},
        {http(426), false, false},
        {game::ErrInsecureURL, false, false},
        {platform::Error::wrap("connect: ", game::ErrInsecureURL), false, false},
    };
    for (const auto& c : cases) {
        auto [retry, out] = linkRetryable(c.err);
        EXPECT_EQ(retry, c.retry) << c.err.text();
        EXPECT_EQ(out, c.signedOut) << c.err.text();
    }
}

TEST(LinkRules, TheSpinnersDotsStayGoldAsTheyFade) {
    // Over the overlay's black every dot is the same gold; only its alpha fades.
    for (std::int64_t t : {0, 250, 999}) {
        Image img(200, 200);
        img.fill(Color{0, 0, 0, 255});
        drawSpinner(img, 100, 100, 30, 1'000'000'000'000 + t);
        for (int i = 0; i < 12; ++i) {
            double angle = i / 12.0 * 2 * std::numbers::pi - std::numbers::pi / 2;
            int x = int(std::floor(std::cos(angle) * 30 + 100)), y = int(std::floor(std::sin(angle) * 30 + 100));
            EXPECT_EQ(img.at(x, y), (Color{212, 170, 79, 255})) << "t " << t << ", dot " << i;
        }
    }
    // Over a lighter backdrop the dimmest dot lets it through: the alpha still fades.
    Image grey(200, 200);
    grey.fill(Color{100, 100, 100, 255});
    drawSpinner(grey, 100, 100, 30, 0);
    EXPECT_EQ(grey.at(100, 70), (Color{212, 170, 79, 255}));  // the head: opaque
    int x1 = int(std::floor(std::cos(2 * std::numbers::pi / 12 - std::numbers::pi / 2) * 30 + 100));
    int y1 = int(std::floor(std::sin(2 * std::numbers::pi / 12 - std::numbers::pi / 2) * 30 + 100));
    EXPECT_GT(grey.at(x1, y1).b, 79);  // the dimmest dot: alpha 57, the grey shows through
}

// Leaving the world says goodbye on the socket, as every way out (Back,
// Worlds, sign-out, the window closed) leaves through close.
TEST_F(Play, LeavingClosesTheSocketWithAGoodbye) {
    enter();
    ASSERT_TRUE(until([&] { return connected(); }));
    ASSERT_TRUE(until([&] {
        for (const auto& c : srv.clients())
            if (c->open()) return true;
        return false;
    }));
    ps->close();
    ASSERT_TRUE(qvtest::until([&] { return !srv.goodbyes().empty(); }, std::chrono::seconds(10), [] {},
                              std::chrono::milliseconds(1)));
    EXPECT_EQ(srv.goodbyes(), std::vector<std::string>{"1000 bye"});
}

TEST_F(Play, BackoffCountsFailedAttemptsAndRestartsAfterAConnection) {
    // Hooks hold their state by value: the link may call them after the test body has returned.
    auto calls = std::make_shared<std::atomic<int>>(0);
    gameWhoAmI = [calls](const platform::Context& ctx, const game::World& wd, std::string_view tok) {
        if ((*calls)++ < 4) return platform::Expect<game::Me>(platform::fail(transportDown()));
        return game::WhoAmI(ctx, wd, tok);
    };
    enter();
    ASSERT_TRUE(until([&] { return connected(); }));
    EXPECT_EQ(attemptsSoFar(), (std::vector<int>{0, 1, 2, 3}));
    dropConnection();
    ASSERT_TRUE(until([&] { return world->opened() == 2 && connected(); }));
    EXPECT_EQ(attemptsSoFar(), (std::vector<int>{0, 1, 2, 3, 0}));
}

TEST_F(Play, RefusalsEndTheLinkOrSignOut) {
    // 503 keeps trying with the overlay up.
    world->refuse(503);
    enter();
    ASSERT_TRUE(until([&] { return attemptsSoFar().size() >= 3; }));
    EXPECT_TRUE(session()->linkBlocks());
    // 403 ends the link with the server's reason and takes the overlay away.
    world->refuse(403);
    const std::string banned = "You are banned from this world.";
    ASSERT_TRUE(until([&] { return statusLine() == banned; }));
    EXPECT_FALSE(session()->linkBlocks());
    auto tries = attemptsSoFar().size();
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(attemptsSoFar().size(), tries);
    EXPECT_EQ(g->scene, ps);
    EXPECT_TRUE(session()->status().bad);
}

TEST_F(Play, RefusedSignInSignsOut) {
    world->refuse(401);
    enter();
    // The sign-out passes the access check (which fails here and lets the player through).
    ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<loginScene>(g->scene) != nullptr; }));
    auto login = std::dynamic_pointer_cast<loginScene>(g->scene);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, "Your sign-in is no longer valid. Please sign in again.");
    EXPECT_TRUE(login->statusBad);
    EXPECT_TRUE(g->sess.Token.empty());
}

TEST_F(Play, WaitingOrdersFailOncePerDownPeriod) {
    enter();
    ASSERT_TRUE(until([&] { return connected(); }));
    world->silence(true);
    std::vector<game::Result> got;
    ps->command("build", {{"type", 3}}, [&](const game::Result& r) { got.push_back(r); });
    ps->command("build", {{"type", 4}}, [&](const game::Result& r) { got.push_back(r); });
    ASSERT_TRUE(until([&] { return sent("build") == 2; }));
    world->refuse(503);
    dropConnection();
    ASSERT_TRUE(until([&] { return got.size() == 2; }));
    for (const auto& r : got) {
        EXPECT_EQ(r.Error, "connection_lost");
        EXPECT_EQ(r.Message, "The connection was lost.");
        EXPECT_FALSE(r.OK);
    }
    EXPECT_NE(got[0].ID, got[1].ID);
    // Orders given while down fail at once, without a number.
    ps->command("build", {{"type", 5}}, [&](const game::Result& r) { got.push_back(r); });
    tick();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[2].Error, "connection_lost");
    EXPECT_EQ(got[2].ID, 0);
    // More failed attempts in the same down period fail nothing again.
    auto tries = attemptsSoFar().size();
    ASSERT_TRUE(until([&] { return attemptsSoFar().size() >= tries + 3; }));
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(sent("build"), 2u);
    world->refuse(0);
    world->silence(false);
    ASSERT_TRUE(until([&] { return connected(); }));
    bool ok = false;
    // A house on a free cell of the village's territory: the world builds it.
    ps->command("build", {{"type", 3}, {"x", 11}, {"y", 11}}, [&](const game::Result& r) { ok = r.OK; });
    ASSERT_TRUE(until([&] { return ok; }));
}

TEST_F(Play, FailedKeepAliveClosesItsConnection) {
    keepAliveEvery = 5ms;
    auto sends = std::make_shared<std::atomic<int>>(0);
    keepAliveSend = [sends](const platform::Context& ctx, const game::Conn& c) -> platform::Status {
        if (++*sends == 3) return platform::fail(transportDown());
        return c.RequestMe(ctx);
    };
    enter();
    ASSERT_TRUE(until([&] { return world->opened() >= 2 && connected(); }));
    EXPECT_GE(sent("me"), 2u);
    EXPECT_TRUE(until([&] { return statusLine() == "Connected"; }));
}

TEST_F(Play, OneProbeAtATime) {
    // A session of the test's own, its link running as a visit runs it.
    auto own = newPlaySession(*g, w, "tok");
    own->frameQueue(g->events);
    ASSERT_TRUE(g->tasks.go([own] { own->run(own->visitContext()); }));
    auto connected = [&] { return bool(own->connection()) && !own->linkIsDown().down; };
    ASSERT_TRUE(until(connected));
    struct probeState {
        std::mutex gate;
        std::condition_variable cv;
        bool open = false;
        std::atomic<int> probes{0};
        std::atomic<int> mode{0};  // 0: a probe that hangs, then fails in transport; 1: the real call; 2: a refusal
    };
    auto st = std::make_shared<probeState>();
    auto& probes = st->probes;
    auto& mode = st->mode;
    gameWhoAmI = [st](const platform::Context& ctx, const game::World& wd, std::string_view tok) {
        if (st->mode == 1) return game::WhoAmI(ctx, wd, tok);
        ++st->probes;
        if (st->mode == 2)
            return platform::Expect<game::Me>(platform::fail(platform::Error::of<game::Error>(403, "no", "")));
        std::unique_lock l(st->gate);
        st->cv.wait(l, [&] { return st->open; });
        return platform::Expect<game::Me>(platform::fail(transportDown()));
    };
    own->probeLink();
    own->probeLink();
    own->probeLink();
    ASSERT_TRUE(until([&] { return probes.load() >= 1; }));
    EXPECT_TRUE(own->probing());
    EXPECT_EQ(probes.load(), 1);
    mode = 1;
    {
        std::lock_guard l(st->gate);
        st->open = true;
    }
    st->cv.notify_all();
    // Its retryable failure broke the connection; the link came back by itself.
    ASSERT_TRUE(until([&] { return !own->probing() && world->opened() == 2 && connected(); }));
    EXPECT_EQ(probes.load(), 1);
    // A later failure starts another probe; a refusal breaks nothing.
    mode = 2;
    own->probeLink();
    ASSERT_TRUE(until([&] { return probes.load() == 2 && !own->probing(); }));
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(world->opened(), 2u);
    mode = 1;
    own->visitContext().cancel();
}

TEST_F(Play, OverlayOffersExitAfterThreeSeconds) {
    // A frozen clock: only the test moves it, however slow the machine is.
    clock.freeze();
    world->refuse(503);
    enter();
    ASSERT_TRUE(until([&] { return session()->linkBlocks(); }));
    rect exit = playScene::linkExitRect(*g);
    int ex = int(exit.x + 10), ey = int(exit.y + 10);
    clock.advance(2900ms);
    clickAt(ex, ey);
    EXPECT_EQ(g->scene, ps);
    clock.advance(200ms);
    clickAt(ex, ey);
    EXPECT_NE(g->scene, ps);
    EXPECT_TRUE(std::dynamic_pointer_cast<homeScene>(g->scene));
}

TEST_F(Play, EachConnectionLoadsTheRuleBookAndAsksForTheView) {
    srv.script("GET", "/api/catalog",
               {fake::Reply::json(500, {{"error", "x"}}), fake::Reply::json(500, {{"error", "x"}}),
                fake::Reply::json(200, fake::catalogJSON())});
    enter();
    ASSERT_TRUE(until([&] { return session()->catalog() != nullptr; }));
    EXPECT_EQ(srv.requests("/api/catalog").size(), 3u);
    ASSERT_TRUE(until([&] { return sent("view") >= 1; }));
    auto views = sent("view");
    auto loads = srv.requests("/api/catalog").size();
    dropConnection();
    ASSERT_TRUE(until([&] { return world->opened() == 2 && sent("view") > views; }));
    ASSERT_TRUE(until([&] { return srv.requests("/api/catalog").size() > loads; }));
}

TEST_F(Play, FullVisionIsSwitchedOnOnlyForASuperAdmin) {
    prefs p;
    p.FullVision = true;
    p.save(dir.string());
    for (bool super : {false, true}) {
        SCOPED_TRACE(super);
        auto acc = std::make_shared<auth::Account>();
        acc->Roles.SuperAdmin = super;
        g->me = acc;
        auto before = sent("full_vision");
        enter();
        EXPECT_EQ(session()->fullVision(), super);
        ASSERT_TRUE(until([&] { return connected(); }));
        if (super) {
            ASSERT_TRUE(until([&] { return sent("full_vision") == before + 1; }));
        }
        ps->close();  // leaving the world closes its connection
        srv.clearRequests();
    }
    EXPECT_EQ(sent("full_vision"), 1u);  // none from the ordinary account
}

TEST_F(Play, TheWaitingLineShowsOnTheStatusLine) {
    world = fake::servePlay(srv, {.waits = 2, .retryAfter = 45, .village = true});
    struct seenLines {
        std::mutex mu;
        std::vector<std::string> lines;
    };
    auto seen = std::make_shared<seenLines>();
    // The rig puts the real wait back after the visit has ended.
    game::lineSleep = [seen, this](const platform::Context&, platform::Duration) {
        std::lock_guard l(seen->mu);
        seen->lines.push_back(statusLine());
        return true;
    };
    enter();
    bool up = until([&] { return connected(); });
    ASSERT_TRUE(up);
    std::lock_guard l(seen->mu);
    EXPECT_EQ(seen->lines, (std::vector<std::string>{"The game is very busy. You are number 2 in line (about 2 min).",
                                              "The game is very busy. You are number 1 in line (about 45 s)."}));
}

TEST_F(Play, FramesGoWhereTheyBelong) {
    // A session of the test's own, handed frames as its link hands them.
    auto own = newPlaySession(*g, w);
    auto me = nlohmann::json{{"type", "me"}, {"player", fake::playerJSON()}}.dump();
    own->dispatch({"me", me});
    ASSERT_TRUE(own->player());
    EXPECT_EQ(own->myID(), 7);
    own->dispatch({"me", R"({"type":"me","player":{"id":"seven"}})"});  // does not decode: kept
    EXPECT_EQ(own->myID(), 7);
    // State frames reach the model at once; unknown and empty types change nothing.
    own->dispatch(
        {"snapshot", R"({"type":"snapshot","entities":[{"id":5,"class":"unit","type":19,"x":1,"y":1}]})"});
    EXPECT_EQ(own->map().Len(), 1u);
    own->dispatch({"", "not json at all"});
    own->dispatch({"weather", R"({"type":"weather"})"});
    EXPECT_EQ(own->map().Len(), 1u);
    // Results wait for the frame loop.
    bool answered = false;
    // What sending order 1 files: its answer is awaited.
    own->await(1, [&](const game::Result& r) { answered = r.OK; });
    own->dispatch({"result", R"({"type":"result","id":1,"ok":true})"});
    own->dispatch({"chat", R"({"type":"chat","message":{"text":"hi"}})"});
    EXPECT_FALSE(answered);
    tick();
    EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace playtest

namespace playtest {
namespace {

TEST_F(Play, OneRuleBookLoaderGoesFromConnectionToConnection) {
    // The rule book is down the whole time; the connection keeps dropping.
    srv.reply("GET", "/api/catalog", fake::Reply::json(503, {{"error", "unavailable"}}));
    catalogRetryWait = std::chrono::milliseconds(50);
    enter();
    for (std::size_t i = 1; i <= 12; ++i) {
        ASSERT_TRUE(until([&] { return world->opened() == i && connected(); }));
        dropConnection();
    }
    ASSERT_TRUE(until([&] { return world->opened() == 13 && connected(); }));
    // The link, one loader and this connection's keep-alive; a dropped
    // connection's keep-alive ends with it.
    EXPECT_TRUE(until([&] { return g->tasks.running() <= 3; })) << g->tasks.running() << " tasks";
    // The one loader still tries, and loads once the rule book is back.
    srv.reply("GET", "/api/catalog", fake::Reply::json(200, fake::catalogJSON()));
    EXPECT_TRUE(until([&] { return session()->catalog() != nullptr; }));
    EXPECT_TRUE(until([&] { return g->tasks.running() <= 2; })) << g->tasks.running() << " tasks";
}

}  // namespace
}  // namespace playtest
