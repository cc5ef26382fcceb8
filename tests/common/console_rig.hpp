// Test rig for the administration console: the local game's servers
// in-process (console data set included), the super admin signed in, the
// console made and the frame loop pumped until its answers arrive.
//
//   class MyTabTest : public consoletest::Console {};
//   TEST_F(MyTabTest, Something) {
//       open();                         // console made, first answers in
//       tab(desk::adminTab::security);         // a click on its tab, its answer in
//       EXPECT_EQ(...); shoot("security.png");
//   }
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/fake_clock.hpp"
#include "common/fake_session.hpp"
#include "common/frame_input.hpp"
#include "common/shots.hpp"
#include "common/hooks.hpp"
#include "common/key_store.hpp"
#include "common/temp_dir.hpp"
#include "common/until.hpp"
#include "core/auth/access.hpp"
#include "core/auth/account.hpp"
#include "core/auth/device.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/game.hpp"
#include "desk/ui/drawn_buttons.hpp"
#include "desk/ui/kit.hpp"
#include "desk/version.hpp"
#include "fake/admin_routes.hpp"
#include "fake/roles.hpp"
#include "fake/util.hpp"
#include "platform/gfx/image.hpp"
#include "platform/gfx/input.hpp"
#include "platform/http.hpp"
#include "platform/seal.hpp"
#include "desk/ui/context.hpp"
#include "common/fresh_ui.hpp"

namespace consoletest {

using namespace desk;
namespace gfx = platform::gfx;

// While it lives, the program's clock stands at the real time it was made and
// the local servers' clock at the same moment. A fixture member (made before
// the servers start): a tab polls only when a test moves its last load back,
// and what the servers date from their start stays put, however slowly the
// test runs.
struct StandingClocks {
    StandingClocks() {
        fake::standingClockMs = fake::codeNowMs();
        clock.setWallMillis(fake::standingClockMs);
    }
    ~StandingClocks() { fake::standingClockMs = 0; }
    StandingClocks(const StandingClocks&) = delete;
    StandingClocks& operator=(const StandingClocks&) = delete;
    qvtest::FakeClock clock;
};

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        hooks.replace(platform::keyStore, platform::setKeyStore, keys);
        hooks.replace(platform::http::transport, platform::http::setTransport, platform::http::curlTransport());
        hooks.replace(monitorSizeHook, [](int& w, int& h) { w = 1920, h = 1080; });
        hooks.keep(adminSend);
        auth::SetAccessPass("");
        auth::SetDeviceDir(dir.string());
        gfx::input() = gfx::Input{};
        local = fake::serveLocalGame(login, world);
        ASSERT_TRUE(world.start());
        ASSERT_TRUE(login.start());
        fake::listLocalWorld(local, world.url());
        Config c;
        c.Server = login.url();
        c.StateDir = dir.string();
        g = std::make_unique<Game>(c);
        signIn(fake::superUser);
    }
    void TearDown() override {
        // A request still held back goes on, so the tasks can end.
        try {
            gate.set_value();
        } catch (const std::future_error&) {
        }
        for (auto& release : releases) release();
        console.reset();
        g.reset();
        EXPECT_TRUE(platform::drainTasks(std::chrono::seconds(30)));
        login.stop();
        world.stop();
        hooks.restore();
    }

    // A session of user made at the server (no password on the way) and the account read back.
    void signIn(const std::string& user) {
        const std::string token =
            local.logins->with([&](fake::LoginState& st) { return qvtest::sessionWithoutPassword(st, user, "c"); });
        ASSERT_FALSE(token.empty()) << user;
        g->sess = session{login.url(), token, user};
        auth::Client c{.BaseURL = login.url(), .Version = clientVersion};
        auto me = auth::Me(c, platform::Context::background().withTimeout(std::chrono::seconds(10)), token);
        ASSERT_TRUE(me) << me.error().text();
        g->me = std::make_shared<const auth::Account>(*me);
    }

    // The console made and current, its first answers in.
    void open() {
        console = newAdminScene(*g);
        g->scene = console;
        ASSERT_TRUE(settled());
    }
    // Ticks until no console request is on its way.
    bool settled() {
        return until([&] { return console->pending == 0; });
    }
    // A click on tab t's button, then its answers.
    void tab(adminTab t) {
        clickIn(console->tabButton(t));
        ASSERT_EQ(console->tab, t);
        ASSERT_TRUE(settled());
    }

    // One tick and one frame, the input moving on as the framework's loop moves it.
    void tick() { qvtest::frameTick(*g, screen); }
    bool until(const std::function<bool()>& cond, std::chrono::seconds deadline = std::chrono::seconds(20)) {
        return qvtest::until(cond, deadline, [this] { tick(); });
    }
    void clickAt(double x, double y) { qvtest::frameClickAt(*g, screen, x, y); }
    void clickIn(const rect& r) { qvtest::frameClickIn(*g, screen, r); }
    void tap(gfx::Key k) { qvtest::frameTap(*g, screen, k); }
    // The button labelled label in pane paneID, scrolled into view and clicked.
    void press(const std::string& paneID, const std::string& label) {
        ui().kit.scroll(paneID).y = 0;
        tick();
        // Down the pane a step a frame, and from the top again, until a frame drew
        // it: the answer that brings it may still be on its way.
        int steps = 0;
        ASSERT_TRUE(until([&] {
            if (ui().paneButtons.find(label)) return true;
            ui().kit.scroll(paneID).y = ++steps % 100 == 0 ? 0 : ui().kit.scroll(paneID).y + 200;
            return false;
        })) << "no button " << label;
        const rect* r = ui().paneButtons.find(label);
        // Wholly inside the content area before the click.
        if (const double below = r->y + r->h - (console->content.y + console->content.h - 20); below > 0) {
            ui().kit.scroll(paneID).y += below;
            tick();
            r = ui().paneButtons.find(label);
            ASSERT_TRUE(r) << "no button " << label;
        }
        clickIn(*r);
    }
    template <class S>
    std::shared_ptr<S> at() const {
        return std::dynamic_pointer_cast<S>(g->scene);
    }
    // The requests the login server got for path (query left out).
    std::size_t asked(const std::string& path) const { return login.requests(path).size(); }

    // Holds back the requests whose path pick chooses until gate opens, so a
    // test decides which answer comes last.
    std::promise<void> gate;
    void holdBack(std::function<bool(const std::string& path)> pick) {
        auto opened = gate.get_future().share();
        auto inner = adminSend;
        adminSend = [=](const platform::Context& ctx, const std::string& url, const std::string& token,
                        const std::string& method, const std::string& path, const std::optional<json>& body) {
            if (pick(path)) opened.wait();
            return inner(ctx, url, token, method, path, body);
        };
    }
    void holdBack(const std::string& part) {
        holdBack([part](const std::string& path) { return path.find(part) != std::string::npos; });
    }

    // One answer held back: the next request that pick chooses (by method and
    // path with its query) reaches the server at once, and its answer waits
    // until release is called (once is enough; the test's end calls it too).
    struct heldAnswer {
        std::function<void()> release;
        std::shared_ptr<std::atomic<bool>> in = std::make_shared<std::atomic<bool>>(false);
        // The server answered it and the answer waits.
        bool reached() const { return in->load(); }
    };
    heldAnswer holdAnswer(std::function<bool(const std::string& method, const std::string& path)> pick) {
        auto gate1 = std::make_shared<std::promise<void>>();
        auto opened = gate1->get_future().share();
        heldAnswer h;
        auto taken = std::make_shared<std::atomic<bool>>(false);
        auto inner = adminSend;
        adminSend = [=, in = h.in](const platform::Context& ctx, const std::string& url, const std::string& token,
                                   const std::string& method, const std::string& path,
                                   const std::optional<json>& body) {
            auto res = inner(ctx, url, token, method, path, body);
            if (pick(method, path) && !taken->exchange(true)) {
                in->store(true);
                opened.wait();
            }
            return res;
        };
        auto once = std::make_shared<std::once_flag>();
        h.release = [gate1, once] { std::call_once(*once, [&] { gate1->set_value(); }); };
        releases.push_back(h.release);
        return h;
    }
    // The next request of method whose path (query included) holds part.
    heldAnswer holdAnswer(const std::string& method, const std::string& part) {
        return holdAnswer([method, part](const std::string& m, const std::string& path) {
            return m == method && path.find(part) != std::string::npos;
        });
    }
    std::vector<std::function<void()>> releases;

    void shoot(const std::string& name) { qvtest::shootDrawn(*g, screen, name); }

    qvtest::FreshUI freshUI;
    qvtest::TempDir dir{"qv-console"};
    std::shared_ptr<qvtest::MemKeyStore> keys = std::make_shared<qvtest::MemKeyStore>();
    fake::Server login, world;
    fake::LocalGame local;
    std::unique_ptr<Game> g;
    std::shared_ptr<adminScene> console;
    Image screen{1280, 720};
    qvtest::ScopedHooks hooks;
};

}  // namespace consoletest
