#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "common/temp_dir.hpp"
#include "desk/ui/draw.hpp"
#include "desk/game.hpp"
#include "platform/gfx/image.hpp"
#include "platform/gfx/input.hpp"
#include "platform/log.hpp"
#include "desk/ui/context.hpp"

using namespace desk;
namespace gfx = platform::gfx;

namespace {

struct recordingScene : scene {
    std::vector<std::string>* log;
    bool sawClick = false;
    explicit recordingScene(std::vector<std::string>* l) : log(l) {}
    void draw(Game&, Image&) override { sawClick = clickAt().has_value(); }
    void update(Game&) override { log->push_back("scene"); }
};

struct recordingTour : tourState {
    std::vector<std::string>* log;
    explicit recordingTour(std::vector<std::string>* l) : log(l) {}
    void update(Game&) override { log->push_back("tour"); }
};

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        Config c;
        c.StateDir = dir.string();
        c.ShotDir = dir.string();  // tour mode keeps the small-screen notice away
        g = std::make_unique<Game>(c);
        g->scene = std::make_shared<recordingScene>(&log);
        gfx::input() = gfx::Input{};
        ui().pendingClick = {};
    }
    qvtest::TempDir dir{"qv-game"};
    std::unique_ptr<Game> g;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(GameTest, SixtyFivePostsFromOneThreadAllRunTheLastOneLast) {
    std::vector<int> order;
    std::thread t([&] {
        for (int i = 1; i <= 65; ++i) g->post([&order, i] { order.push_back(i); });
    });
    t.join();
    ASSERT_TRUE(g->Update());
    ASSERT_EQ(order.size(), 65u);
    EXPECT_EQ(order.back(), 65);
    for (int i = 0; i < 65; ++i) EXPECT_EQ(order[i], i + 1);
}

// A stalled loop and a sender that does not stop: the queue stops growing at
// its bound, says so once in the log, and takes posts again once drained.
TEST_F(GameTest, TheQueueIsBoundedAndSaysSoOnce) {
    std::vector<std::string> logged;
    auto savedLog = platform::logLine;
    platform::logLine = [&](std::string_view l) { logged.emplace_back(l); };
    const std::size_t bound = eventQueue::capacity + eventQueue::maxWaiting;
    int ran = 0, refused = 0;
    for (std::size_t i = 0; i < bound + 500; ++i) refused += !g->events->post([&ran] { ++ran; });
    platform::logLine = savedLog;
    EXPECT_EQ(g->events->queued(), bound);
    EXPECT_EQ(refused, 500);
    EXPECT_EQ(logged.size(), 1u);
    ASSERT_TRUE(g->Update());
    EXPECT_EQ(ran, int(bound));
    EXPECT_TRUE(g->events->post([&ran] { ++ran; }));
}

// Callbacks holding frames: a tick runs them up to a megabyte (at least one,
// however large), the rest in the next ticks; callbacks without a frame do
// not count toward it.
TEST_F(GameTest, ATickTakesAShareOfTheFramesQueued) {
    const std::size_t K = 1024, M = K * K;
    struct row {
        const char* what;
        std::vector<std::size_t> posted;  // the frame each callback holds, 0 for none
        std::vector<int> perTick;
    };
    const row rows[] = {
        {"a megabyte a tick", {M, M, M}, {1, 1, 1}},
        {"four quarters a tick", std::vector<std::size_t>(6, M / 4), {4, 2}},
        {"a frame past the share still runs", {8 * M, K}, {1, 1}},
        {"callbacks without a frame run with it", {0, 0, 0, M, 0, 0}, {4, 2}},
        {"no frames at all", std::vector<std::size_t>(300, 0), {300}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        int ran = 0;
        for (auto bytes : r.posted) ASSERT_TRUE(g->events->post([&ran] { ++ran; }, bytes));
        std::vector<int> perTick;
        while (g->events->queued() > 0 && perTick.size() < 10) {
            const int before = ran;
            ASSERT_TRUE(g->Update());
            perTick.push_back(ran - before);
        }
        EXPECT_EQ(perTick, r.perTick);
        EXPECT_EQ(g->events->held(), 0u);
    }
}

// A reader posting frames faster than the loop takes them: the queue holds at
// most its bound of bytes (one frame however large), refuses past it, and a
// reader that waits for room goes on once a tick made some.
TEST_F(GameTest, TheFramesHeldAreBoundedAndAReaderWaitsForRoom) {
    const std::size_t M = std::size_t(1) << 20;
    int accepted = 0;
    while (accepted < 100 && g->events->post([] {}, M)) ++accepted;
    EXPECT_EQ(accepted, int(eventQueue::maxBytes / M));
    EXPECT_EQ(g->events->held(), eventQueue::maxBytes);
    EXPECT_TRUE(g->events->post([] {}));  // a callback without a frame still goes in
    EXPECT_FALSE(g->events->waitRoom(platform::Context::background().withTimeout(std::chrono::milliseconds(1)), M));
    std::atomic<bool> went{false};
    std::thread reader([&] {
        if (g->events->waitRoom(platform::Context::background().withTimeout(std::chrono::seconds(30)), M))
            went = g->events->post([] {}, M);
    });
    ASSERT_TRUE(g->Update());
    reader.join();
    EXPECT_TRUE(went);
    while (g->events->queued() > 0) ASSERT_TRUE(g->Update());
    // An empty queue takes one frame larger than the bound.
    EXPECT_TRUE(g->events->post([] {}, 2 * eventQueue::maxBytes));
}

TEST_F(GameTest, ACallbackPostingAnotherRunsBothInTheSameTick) {
    int ran = 0;
    g->post([&] {
        ++ran;
        g->post([&] { ++ran; });
    });
    ASSERT_TRUE(g->Update());
    EXPECT_EQ(ran, 2);
}

TEST_F(GameTest, TickRunsQueueTourThenSceneAndSkipsTheSceneUnderANotice) {
    g->tour = std::make_unique<recordingTour>(&log);
    g->post([&] { log.push_back("queue"); });
    ASSERT_TRUE(g->Update());
    EXPECT_EQ(log, (std::vector<std::string>{"queue", "tour", "scene"}));
    log.clear();
    g->old.show = true;
    ASSERT_TRUE(g->Update());
    EXPECT_EQ(log, (std::vector<std::string>{"tour"}));
    log.clear();
    g->old.show = false;
    g->res.show = true;  // the small-screen notice takes the tick too
    ASSERT_TRUE(g->Update());
    EXPECT_EQ(log, (std::vector<std::string>{"tour"}));
}

TEST_F(GameTest, QuitEndsTheLoopWithErrQuit) {
    g->quit = true;
    auto st = g->Update();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(errQuit));
}

TEST_F(GameTest, ClickIsHiddenFromTheSceneButSeenByTheNotice) {
    auto sc = std::make_shared<recordingScene>(&log);
    g->scene = sc;
    Image screen(g->w, g->h);
    // The out-of-date notice's "Quit" button sits at (x + 224, y + 176).
    int qx = (1280 - 520) / 2 + 224 + 10, qy = (720 - 230) / 2 + 176 + 10;
    g->old.show = true;
    gfx::input().click(qx, qy);
    ASSERT_TRUE(g->Update());
    g->Draw(screen);
    EXPECT_FALSE(sc->sawClick);
    EXPECT_TRUE(g->quit);
    EXPECT_FALSE(ui().pendingClick.ok) << "a click is used by one frame only";

    // Without a notice the scene sees the click.
    g->quit = false;
    g->old.show = false;
    gfx::input().click(5, 5);
    g->Update();
    g->Draw(screen);
    EXPECT_TRUE(sc->sawClick);
}

TEST_F(GameTest, TwoShotsInOneTickSaveOnlyTheSecond) {
    Image screen(g->w, g->h);
    g->shot("first.png");
    g->shot("second.png");
    g->Draw(screen);
    EXPECT_FALSE(std::filesystem::exists(dir / "first.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "second.png"));
    EXPECT_TRUE(g->shotName.empty());
}

TEST_F(GameTest, LayoutSetsTheSizeAndTheNextDrawMakesACanvasOfIt) {
    int w = 0, h = 0;
    g->Layout(1000, 700, w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 700);
    Image screen(1000, 700);
    g->Draw(screen);
    EXPECT_EQ(g->canvas.width(), 1000);
    EXPECT_EQ(g->canvas.height(), 700);
    EXPECT_EQ(g->canvas.at(500, 350), colBG);
}

// Ticks the loop slept through still count for the frame counter (the
// animations keep their pace); a new screen lets go of what the last one drew
// with; the tour draws every frame, everything else only what changed.
TEST_F(GameTest, IdleTicksCountAndANewScreenDropsTheDrawingCaches) {
    ASSERT_TRUE(g->Update());
    const auto f = g->frame;
    g->idled(29);
    ASSERT_TRUE(g->Update());
    EXPECT_EQ(g->frame, f + 30);
    // A caret blinks every 30 ticks and asks for the frame that turns it.
    (void)gfx::takeRedraw();
    g->frame = 45;
    EXPECT_FALSE(caretBlink(*g));
    const auto t = gfx::PaceClock::now();
    const auto due = gfx::takeRedraw() - t;
    EXPECT_GT(due, std::chrono::milliseconds(200));
    EXPECT_LT(due, std::chrono::milliseconds(260));

    EXPECT_FALSE(g->drawsEveryFrame());
    g->tour = std::make_unique<recordingTour>(&log);
    EXPECT_TRUE(g->drawsEveryFrame());
}

TEST(SameServer, Table) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    for (auto c : {
             Case{"https://login.example.com", "https://login.example.com", true},
             Case{"https://login.example.com//", " HTTPS://LOGIN.EXAMPLE.COM", true},
             Case{"https://login.example.com/", "https://login.example.com\t\n", true},
             Case{"https://Ωmega.example", "https://ωMEGA.EXAMPLE", true},
             Case{"https://\u212Aey.example", "https://key.example", true},  // the Kelvin sign folds to k
             Case{"https://login.example.com", "https://login.example.org", false},
             Case{"https://login.example.com/a", "https://login.example.com/", false},
         })
        EXPECT_EQ(sameServer(c.a, c.b), c.same) << c.a << " vs " << c.b;
}
