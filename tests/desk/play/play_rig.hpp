// Test rig for the play screen: a Game over the fake world in-process (ticket
// line, socket, rule book, who-am-I), the link's hooks replaced by recording
// ones, and ticks pumped the way the frame loop pumps them.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/services.hpp"
#include "fake/server.hpp"
#include "fake/world_ws.hpp"
#include "platform/gfx/input.hpp"
#include "platform/http.hpp"

namespace playtest {

using namespace desk;
namespace gfx = platform::gfx;

class Play : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        dir = std::filesystem::temp_directory_path() /
              ("qv-play-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        savedTransport_ = platform::http::transport();
        platform::http::setTransport(platform::http::curlTransport());
        savedWho_ = gameWhoAmI;
        savedConnect_ = gameConnect;
        savedBackoff_ = linkBackoff;
        savedClock_ = playClock;
        savedKeep_ = keepAliveSend;
        savedEvery_ = keepAliveEvery;
        savedRetry_ = catalogRetryWait;
        savedSound_ = notifySound;
        savedFlash_ = notifyFlash;
        savedFocused_ = windowFocused;
        // Chimes and flashes are counted, never made; they run on tasks of their own.
        notifySound = [n = notes] { ++n->sounds; };
        notifyFlash = [n = notes] { ++n->flashes; };
        windowFocused = [n = notes] { return n->focused.load(); };
        linkBackoff = [this](int attempt) -> platform::Duration {
            std::lock_guard l(mu);
            attempts.push_back(attempt);
            return std::chrono::milliseconds(2);
        };
        playClock = [this] { return platform::Clock::now() + skew.load(); };
        catalogRetryWait = std::chrono::milliseconds(5);
        gfx::input() = gfx::Input{};
        pendingClick = {};
        world = fake::servePlay(srv, {.village = true});
        ASSERT_TRUE(srv.start());
        Config c;
        c.Server = "http://127.0.0.1:1";
        c.StateDir = dir.string();
        g = std::make_unique<Game>(c);
        if (auto a = LoadAssets()) g->assets = *a;
        g->sess.Token = "tok";
        w = {.ID = "w1", .Name = "Avalon", .URL = srv.url()};
    }
    void TearDown() override {
        if (ps) ps->close();
        std::weak_ptr<playScene> gone = ps;
        ps.reset();
        if (g) g->scene.reset();
        // Background tasks of the visit end with its context; wait for them (dropping
        // what they hand to the frame loop) before the hooks change back.
        for (int i = 0; i < 5000 && !gone.expired(); ++i) {
            if (g)
                while (g->events->take()) {
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        g.reset();
        EXPECT_TRUE(platform::drainTasks(std::chrono::seconds(30)));
        srv.stop();
        gameWhoAmI = savedWho_;
        gameConnect = savedConnect_;
        linkBackoff = savedBackoff_;
        playClock = savedClock_;
        keepAliveSend = savedKeep_;
        keepAliveEvery = savedEvery_;
        catalogRetryWait = savedRetry_;
        notifySound = savedSound_;
        notifyFlash = savedFlash_;
        windowFocused = savedFocused_;
        platform::http::setTransport(savedTransport_);
        std::filesystem::remove_all(dir);
    }

    // Enters the world: the play screen becomes the current scene.
    void enter() {
        ps = makePlayScene(*g, w);
        g->scene = ps;
    }
    // One tick and one frame; the input then moves on as the framework moves it.
    void tick() {
        ASSERT_TRUE(g->Update());
        g->Draw(screen);
        auto& in = gfx::input();
        in.endTick();
        for (auto& h : in.held)
            if (h > 0) ++h;
    }
    bool until(const std::function<bool()>& cond, int bound = 3000) {
        for (int i = 0; i < bound; ++i) {
            if (cond()) return true;
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return cond();
    }
    bool connected() {
        auto [down, since] = ps->linkIsDown();
        std::lock_guard l(ps->mu);
        return bool(ps->conn) && !down;
    }
    // Drops the connection once the server has it on its list (the client may be told
    // of the opening before the server has filed it).
    void dropConnection() {
        ASSERT_TRUE(until([&] {
            for (const auto& c : srv.clients())
                if (c->open()) return true;
            return false;
        }));
        world->drop();
    }
    std::vector<int> attemptsSoFar() {
        std::lock_guard l(mu);
        return attempts;
    }
    // Frames the client sent with this op.
    std::size_t sent(const std::string& op) {
        std::size_t n = 0;
        for (const auto& t : srv.received()) {
            auto j = nlohmann::json::parse(t, nullptr, false);
            if (j.is_object() && j.value("op", "") == op) ++n;
        }
        return n;
    }
    std::string statusLine() {
        std::lock_guard l(ps->mu);
        return ps->status;
    }
    // A click with the left button at (x, y), released in the next tick.
    void clickAt(int x, int y) {
        auto& in = gfx::input();
        in.click(x, y);
        tick();
        in.mouseHeld.fill(0);
        tick();
    }

    std::filesystem::path dir;
    fake::Server srv;
    std::shared_ptr<fake::PlayState> world;
    std::unique_ptr<Game> g;
    game::World w;
    std::shared_ptr<playScene> ps;
    Image screen{1280, 720};
    std::mutex mu;
    std::vector<int> attempts;
    std::atomic<platform::Duration> skew{platform::Duration{0}};
    struct noteCount {
        std::atomic<int> sounds{0}, flashes{0};
        std::atomic<bool> focused{true};
    };
    std::shared_ptr<noteCount> notes = std::make_shared<noteCount>();

private:
    std::shared_ptr<platform::http::Transport> savedTransport_;
    decltype(gameWhoAmI) savedWho_;
    decltype(gameConnect) savedConnect_;
    decltype(linkBackoff) savedBackoff_;
    decltype(playClock) savedClock_;
    decltype(keepAliveSend) savedKeep_;
    platform::Duration savedEvery_{};
    platform::Duration savedRetry_{};
    std::function<void()> savedSound_, savedFlash_;
    std::function<bool()> savedFocused_;
};

}  // namespace playtest
