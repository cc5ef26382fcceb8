// Test rig for the screens from start to home: a Game over the fake login
// server in-process, a temporary state folder, an in-memory sealing key, and
// ticks driven by synthetic input the way the frame loop drives them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "common/fake_session.hpp"
#include "common/frame_input.hpp"
#include "common/shots.hpp"
#include "common/hooks.hpp"
#include "common/kept_art.hpp"
#include "common/key_store.hpp"
#include "common/temp_dir.hpp"
#include "common/until.hpp"
#include "core/auth/access.hpp"
#include "core/auth/account.hpp"
#include "core/auth/credentials.hpp"
#include "core/auth/device.hpp"
#include "core/auth/secrets.hpp"
#include "desk/chain.hpp"
#include "desk/screens/access_scene.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "desk/screens/resume_scene.hpp"
#include "desk/game.hpp"
#include "fake/login_routes.hpp"
#include "fake/server.hpp"
#include "fake/util.hpp"
#include "platform/gfx/input.hpp"
#include "platform/http.hpp"
#include "platform/seal.hpp"
#include "desk/ui/context.hpp"
#include "common/fresh_ui.hpp"

namespace roadtest {

using namespace desk;
namespace gfx = platform::gfx;

inline const std::string alicePassword = "correct horse battery";

class Road : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        hooks.replace(platform::keyStore, platform::setKeyStore, keys);
        hooks.keep(platform::keyStoreWait, platform::setKeyStoreWait);
        // The in-memory store answers at once: a loaded machine must not make it look silent.
        platform::setKeyStoreWait(std::chrono::seconds(30));
        hooks.replace(platform::http::transport, platform::http::setTransport, platform::http::curlTransport());
        hooks.replace(monitorSizeHook, [](int& w, int& h) { w = 1920, h = 1080; });
        qvtest::keepArt(hooks);
        auth::SetAccessPass("");
        auth::SetDeviceDir(dir.string());
        gfx::input() = gfx::Input{};
        store->addAccount("alice", "alice@example.com", alicePassword);
        // The test's own thread is the frame loop from here on: a password derived on it fails the sign-in.
        hooks.replace(auth::onFrameLoop, [loop = std::this_thread::get_id()] { return std::this_thread::get_id() == loop; });
        fake::loginRoutes(srv, store);
        ASSERT_TRUE(srv.start());
        newGame();
    }
    void TearDown() override {
        keys->silent = false;
        g.reset();
        // The screens' calls end before the hooks they use change back (and
        // before the program's exit tears down what they use).
        EXPECT_TRUE(platform::drainTasks(std::chrono::seconds(30)));
        srv.stop();
        hooks.restore();
        auth::SetAccessPass("");
    }

    // A fresh program start on the same state folder (no scene yet).
    void newGame(std::string server = "") {
        Config c;
        c.Server = server.empty() ? srv.url() : server;
        c.StateDir = dir.string();
        g = std::make_unique<Game>(c);
    }

    // One tick and one frame, then the input moves on as the framework's loop moves it.
    void tick() {
        auto& in = platform::gfx::input();
        // Events queued on the window (the tour's hand queues its clicks and keys) are
        // taken as the window loop takes them, and one tick more settles the keys let go.
        if (in.hasQueued() || takingQueued_) {
            takingQueued_ = in.hasQueued();
            in.endTick();
            in.takeQueued();
            auto st = g->Update();
            ASSERT_TRUE(st || st.error().is(desk::errQuit)) << st.error().text();
            g->Draw(screen);
            return;
        }
        qvtest::frameTick(*g, screen);
    }
    bool takingQueued_ = false;
    // Ticks until cond holds, with short sleeps for background work; false when the deadline passed.
    bool until(const std::function<bool()>& cond, std::chrono::seconds deadline = std::chrono::seconds(30)) {
        return qvtest::until(cond, deadline, [this] { tick(); });
    }
    // Waits, without running the frame loop, until a background result sits in the event queue.
    bool queued(std::size_t n = 1) {
        return qvtest::until([&] { return g->events->queued() >= n; });
    }
    void clickAt(double x, double y) { qvtest::frameClickAt(*g, screen, x, y); }
    void clickIn(const rect& r) { qvtest::frameClickIn(*g, screen, r); }
    void type(std::u32string s) {
        gfx::input().typed = std::move(s);
        tick();
    }
    void tap(gfx::Key k, bool shift = false) { qvtest::frameTap(*g, screen, k, shift); }

    template <class S>
    std::shared_ptr<S> at() const {
        return std::dynamic_pointer_cast<S>(g->scene);
    }
    template <class S>
    bool reach() {
        return until([&] { return at<S>() != nullptr; });
    }
    // A key store that says nothing, with a wait for it that outlasts the test: a frame loop that waits for
    // the store is stuck in one frame.
    void silenceKeyStore() {
        platform::setKeyStoreWait(std::chrono::seconds(30));
        keys->silent = true;
    }
    // Ticks until screen S shows while the key store holds its answer back, runs meanwhile, then lets the
    // store answer. A screen that waits for the store (the saved sign-in's) is seen even when its work, once
    // the store answers, would end it within the same tick as it began.
    template <class S>
    bool reachBeforeTheKeyStoreAnswers(const std::function<void()>& meanwhile = {}) {
        silenceKeyStore();
        const bool seen = reach<S>();
        if (seen && meanwhile) meanwhile();
        keys->silent = false;
        return seen;
    }
    // Ticks until screen S is reached; the frames drawn from start to end while a call to the silent key
    // store was waited for (-1 when S is never reached). After `enough` such frames the store fails.
    template <class S>
    int framesWhileTheKeyStoreIsSilent(int enough = 10) {
        int drawn = 0;
        for (int i = 0; i < 20000 && !at<S>(); ++i) {
            const bool asked = keys->waiting > 0;
            tick();
            if (asked && keys->waiting > 0) ++drawn;
            if (drawn >= enough) {
                keys->down = true;
                keys->silent = false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        keys->silent = false;
        return at<S>() ? drawn : -1;
    }

    // Button row i of the home screen (0 is Play; the last is Sign out); past the
    // last, where a further row would stand.
    rect homeRow(int i) {
        const auto r = at<homeScene>()->layout(*g);
        const int n = int(r.rows.size());
        if (i < n) return r.rows[std::size_t(i)];
        const double pitch = r.rows[1].y - r.rows[0].y;
        rect out = r.rows.back();
        out.y += pitch * (i - n + 1);
        return out;
    }
    int homeRows() { return int(at<homeScene>()->layout(*g).rows.size()); }

    bool savedSignIn() const { return std::filesystem::exists(dir / "signin.json"); }

    // A server session for login without a password (no credential derivation): its token.
    std::string sessionFor(const std::string& login, bool remembered = false, std::string fp = "") {
        return store->with(
            [&](fake::LoginState& st) { return qvtest::sessionWithoutPassword(st, login, "s", remembered, fp); });
    }
    bool sessionAlive(const std::string& token) {
        return store->with([&](fake::LoginState& st) { return st.sessions.contains(token); });
    }

    void shoot(const std::string& name) { qvtest::shootDrawn(*g, screen, name); }

    qvtest::FreshUI freshUI;
    qvtest::TempDir dir{"qv-road"};
    std::shared_ptr<qvtest::MemKeyStore> keys = std::make_shared<qvtest::MemKeyStore>();
    fake::Server srv;
    std::shared_ptr<fake::LoginStore> store = std::make_shared<fake::LoginStore>();
    std::unique_ptr<Game> g;
    Image screen{1280, 720};
    qvtest::ScopedHooks hooks;
};

}  // namespace roadtest
