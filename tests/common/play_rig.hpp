// Test rig for the play screen: a Game over the fake world in-process (ticket
// line, socket, rule book, who-am-I), the link's hooks replaced by recording
// ones, and ticks pumped the way the frame loop pumps them.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/shots.hpp"
#include "common/fake_clock.hpp"
#include "common/hooks.hpp"
#include "common/kept_art.hpp"
#include "common/temp_dir.hpp"
#include "common/until.hpp"
#include "core/game/ticket.hpp"
#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/services.hpp"
#include "fake/server.hpp"
#include "fake/world_admin.hpp"
#include "fake/world_ws.hpp"
#include "platform/gfx/input.hpp"
#include "platform/http.hpp"
#include "desk/ui/context.hpp"
#include "common/fresh_ui.hpp"
#include "common/frame_input.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {

using namespace desk;
namespace gfx = platform::gfx;

class Play : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        hooks.replace(platform::http::transport, platform::http::setTransport, platform::http::curlTransport());
        hooks.keep(gameWhoAmI);
        hooks.keep(gameConnect);
        hooks.keep(keepAliveSend);
        hooks.keep(keepAliveEvery);
        hooks.keep(game::lineSleep);
        // Chimes and flashes are counted, never made; they run on tasks of their own.
        hooks.replace(notifySound, [n = notes] { ++n->sounds; });
        hooks.replace(notifyFlash, [n = notes] { ++n->flashes; });
        hooks.replace(windowFocused, [n = notes] { return n->focused.load(); });
        hooks.replace(linkBackoff, [this](int attempt) -> platform::Duration {
            std::lock_guard l(mu);
            attempts.push_back(attempt);
            return std::chrono::milliseconds(2);
        });
        hooks.replace(catalogRetryWait, std::chrono::milliseconds(5));
        qvtest::keepArt(hooks);
        gfx::input() = gfx::Input{};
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
        qvtest::until([&] { return gone.expired(); }, std::chrono::seconds(10),
                      [&] {
                          if (g)
                              while (g->events->take()) {
                              }
                      },
                      std::chrono::milliseconds(1));
        g.reset();
        EXPECT_TRUE(platform::drainTasks(std::chrono::seconds(30)));
        srv.stop();
        login.stop();
        hooks.restore();
    }

    // A login server with the feedback routes, signed in there: the world ids
    // the store enables show the Feedback button (call before enter()).
    void serveFeedback() {
        fake::feedbackRoutes(login, feedbackStore);
        ASSERT_TRUE(login.start());
        // The sign-in's address may end in "/".
        g->sess.LoginURL = login.url() + "/";
        g->sess.Username = "Tester";
    }
    // Opens the feedback form with a click on its button.
    void openFeedback() {
        const desk::rect b = desk::feedbackOverlay::buttonRect(ps->mapRect(*g));
        clickAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
        ASSERT_TRUE(feedback().isOpen());
    }
    // Enters the world: the play screen becomes the current scene.
    void enter() {
        ps = makePlayScene(*g, w);
        g->scene = ps;
    }
    // Leaves the world: the play screen closes and is gone once its tasks have
    // ended (what they hand the frame loop is dropped); the world stays as left.
    void leave() {
        ps->close();
        std::weak_ptr<desk::playScene> gone = ps;
        ps.reset();
        g->scene.reset();
        ASSERT_TRUE(qvtest::until([&] { return gone.expired(); }, std::chrono::seconds(30),
                                  [&] {
                                      while (g->events->take()) {
                                      }
                                  },
                                  std::chrono::milliseconds(1)));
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
    // Ticks until cond holds, with short sleeps for background work; false when the deadline passed.
    bool until(const std::function<bool()>& cond, std::chrono::seconds deadline = std::chrono::seconds(20)) {
        return qvtest::until(cond, deadline, [this] { tick(); });
    }
    // Waits until the world has answered every view the client asked for and the
    // answers are on the client's map, so that what a test then puts there is not
    // replaced by a late answer. A written request is not an answered one; but the
    // socket keeps order both ways, so once an order sent after the last view
    // request has its answer, that view's answer is in too.
    void viewAnswered() {
        // The view held covers what is in sight (a request held back by the spacing is still to go).
        auto covered = [&] {
            const auto held = cam().heldView();
            if (!held || cam().sending()) return false;
            const auto need = cam().viewRect(ps->mapRect(*g), cam().cell(), 0);
            return held->x <= need.x && held->y <= need.y && need.x2 <= held->x2 && need.y2 <= held->y2;
        };
        for (;;) {
            ASSERT_TRUE(until(covered));
            const std::int64_t asked = cam().viewsAsked();
            auto answered = std::make_shared<std::atomic<bool>>(false);
            ps->command("rig_barrier", {}, [answered](const game::Result&) { *answered = true; });
            ASSERT_TRUE(until([&] { return answered->load(); }));
            // A view asked for meanwhile (the link forgets the view on connecting) needs the same again.
            if (covered() && cam().viewsAsked() == asked) return;
        }
    }
    // Who-am-I knows the player but lists no castle.
    void whoAmIWithoutCastles() {
        nlohmann::json bare = fake::playerJSON();
        bare["castles"] = nlohmann::json::array();
        srv.reply("GET", "/api/me",
                  fake::Reply::json(200, {{"account", {{"id", 1}, {"username", "tester"}, {"role", "player"}}},
                                          {"world", "w1"},
                                          {"joined", true},
                                          {"player", bare}}));
    }
    // Waits until the client has read every frame the world sent before now: the
    // socket keeps order, so an order's answer comes after them. The world must answer.
    void worldBarrier() {
        auto answered = std::make_shared<std::atomic<bool>>(false);
        ps->command("rig_barrier", {}, [answered](const game::Result&) { *answered = true; });
        ASSERT_TRUE(until([&] { return answered->load(); }));
    }
    // Drags the map by (dx, dy) pixels, pressed at its middle; moved (when given)
    // runs after the frame the map moved on, before the button is let go.
    void dragMap(int dx, int dy, const std::function<void()>& moved = {}) {
        const desk::rect mr = ps->mapRect(*g);
        const int x = int(mr.x + mr.w / 2), y = int(mr.y + mr.h / 2);
        auto& in = gfx::input();
        in.click(x, y);
        tick();
        in.mouseX = x + dx, in.mouseY = y + dy;
        tick();
        if (moved) moved();
        in.mouseHeld.fill(0);
        tick();
    }
    // Changes the player's record in the world and waits until the client has the
    // new one (heard says when): a record only the client holds is undone by the
    // keep-alive's next fresh one.
    void amendPlayer(const nlohmann::json& fields, const std::function<bool(const game::Player&)>& heard) {
        world->amendPlayer(fields);
        ASSERT_TRUE(until([&] {
            auto p = ps->player();
            if (p && heard(*p)) return true;
            ps->refreshMe();
            return false;
        }));
    }
    // The player holds these castles, in the world's record too.
    void holdCastles(const std::vector<game::XY>& castles) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& c : castles) list.push_back({{"x", c.X}, {"y", c.Y}, {"zone", c.Zone}});
        amendPlayer({{"castles", list}}, [&](const game::Player& p) {
            return std::equal(p.Castles.begin(), p.Castles.end(), castles.begin(), castles.end(),
                              [](const game::XY& a, const game::XY& b) { return a.X == b.X && a.Y == b.Y && a.Zone == b.Zone; });
        });
    }
    bool connected() {
        auto [down, since] = session()->linkIsDown();
        return bool(session()->connection()) && !down;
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
    // The frames the client sent with this op, oldest first.
    std::vector<nlohmann::json> sentOps(const std::string& op) {
        std::vector<nlohmann::json> out;
        for (const auto& t : srv.received()) {
            auto j = nlohmann::json::parse(t, nullptr, false);
            if (j.is_object() && j.value("op", "") == op) out.push_back(std::move(j));
        }
        return out;
    }
    std::size_t sent(const std::string& op) { return sentOps(op).size(); }
    // Runs act with the world silent until it holds the order op that act sends
    // (the order goes out on a task of its own), so the answer is the test's to
    // give; the order's id.
    std::int64_t unanswered(const std::string& op, const std::function<void()>& act) {
        const std::size_t before = sent(op);
        world->silence(true);
        act();
        EXPECT_TRUE(until([&] { return sent(op) > before; })) << "no " << op << " sent";
        world->silence(false);
        const auto last = lastSent(op);
        return last.is_object() ? last.value("id", std::int64_t(0)) : 0;
    }
    // Holds back the world's answers to the orders op until the function
    // returned is called: what the client shows before the answer stays on screen
    // for the test to see, on a machine of any speed.
    [[nodiscard]] std::function<void()> holdOrders(const std::string& op) {
        return srv.holdBack([op](const fake::Request*, const std::string* frame) {
            if (!frame) return false;
            auto j = nlohmann::json::parse(*frame, nullptr, false);
            return j.is_object() && j.value("op", "") == op;
        });
    }
    // The same for the world's HTTP answers to method and path.
    [[nodiscard]] std::function<void()> holdRequests(const std::string& method, const std::string& path) {
        return srv.holdBack([method, path](const fake::Request* r, const std::string*) {
            return r && r->method == method && r->path == path;
        });
    }
    // The last frame the client sent with this op; null when none.
    nlohmann::json lastSent(const std::string& op) {
        auto all = sentOps(op);
        return all.empty() ? nlohmann::json() : std::move(all.back());
    }
    // The screen's records, read through its test port.
    std::shared_ptr<const desk::playSession> session() const { return desk::playPeek::session(*ps); }
    const desk::noticeBoard& notices() const { return desk::playPeek::notices(*ps); }
    const desk::camera& cam() const { return desk::playPeek::cam(*ps); }
    const desk::sidePanel& side() const { return desk::playPeek::side(*ps); }
    const desk::playDialog& dlg() const { return desk::playPeek::dlg(*ps); }
    std::shared_ptr<const desk::welcomeLayer> welcome() const { return desk::playPeek::welcome(*ps); }
    std::shared_ptr<const desk::socialWindow> social() const { return desk::playPeek::social(*ps); }
    const desk::researchWindow& research() const { return desk::playPeek::research(*ps); }
    const desk::troopMarkers& markers() const { return desk::playPeek::markers(*ps); }
    const desk::worldMap& worldOverlay() const { return desk::playPeek::worldOverlay(*ps); }
    const desk::feedbackOverlay& feedback() const { return desk::playPeek::feedback(*ps); }
    const desk::navBar& nav() const { return desk::playPeek::nav(*ps); }
    void shoot(const std::string& name) { qvtest::shoot(screen, name); }
    std::string statusLine() {
        return session()->status().text;
    }
    // A click with the left button at (x, y), released in the next tick.
    void clickAt(int x, int y) {
        auto& in = gfx::input();
        in.click(x, y);
        tick();
        in.mouseHeld.fill(0);
        tick();
    }

    // What a player does, as input: events queued at once and handed to the
    // ticks as the window loop hands them; keys; buttons found by their label.
    int sendEvents(const qvtest::burst& events) { return qvtest::frameBurst(*g, screen, events); }
    void tap(gfx::Key k) { sendEvents(qvtest::tapKey(k)); }
    // Types text key by key into what holds the keyboard.
    void typeText(const std::string& text) { sendEvents(qvtest::typedKeys(std::u32string(text.begin(), text.end()))); }
    // What holds the keyboard comes to hold text: all it holds selected, then typed over (or deleted).
    void retype(const std::string& text) {
        sendEvents(qvtest::withKey(gfx::Key::ControlLeft, qvtest::tapKey(gfx::Key::A)));
        if (text.empty()) tap(gfx::Key::Backspace);
        else typeText(text);
    }
    // Clicks the middle of the button with this label, in the frame after one
    // that drew it: buttons that wait on the world (the top bar's wait for the
    // player's record) may take a few frames on a slow machine.
    void clickButton(const std::string& label) {
        ASSERT_TRUE(until([&] { return desk::ui().paneButtons.find(label) != nullptr; })) << "no button " << label;
        const desk::rect* r = desk::ui().paneButtons.find(label);
        const desk::rect b = *r;
        clickAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
    }
    // Clicks a button of the side panel's action list, the list turned down to it
    // with the wheel first when it is out of view (or not drawn yet: what the
    // panel shows above it may still be on its way from the world).
    void clickListButton(const std::string& label) {
        if (!desk::ui().paneButtons.find(label)) tick();
        (void)until(
            [&] {
                if (desk::ui().paneButtons.find(label)) return true;
                const desk::rect a = side().listArea();
                auto& in = gfx::input();
                in.mouseX = int(a.x + a.w / 2);
                in.mouseY = int(a.y + a.h / 2);
                in.wheelY = -1;
                return false;
            },
            std::chrono::seconds(10));
        clickButton(label);
    }
    // The camera to the cell the world gives for (x, y), through the Go-to pane.
    void goTo(int x, int y) {
        ASSERT_NO_FATAL_FAILURE(askPlace(x, y));
        ASSERT_TRUE(until([&] { return !nav().gotoOpen(); }));
    }
    // Types x and y into the Go-to pane (opened when it is not) and presses Enter: the world is asked.
    void askPlace(int x, int y) {
        using K = gfx::Key;
        if (!nav().gotoOpen()) clickButton("Go to");
        ASSERT_TRUE(nav().gotoOpen());
        const qvtest::burst all = qvtest::withKey(K::ControlLeft, qvtest::tapKey(K::A));
        auto digits = [](int v) {
            const std::string s = std::to_string(v);
            return qvtest::typedKeys(std::u32string(s.begin(), s.end()));
        };
        // X has the focus as the pane opens; Tab moves to Y.
        if (!nav().gotoX()->focused) tap(K::Tab);
        sendEvents(qvtest::joined({all, digits(x), qvtest::tapKey(K::Tab), all, digits(y), qvtest::tapKey(K::Enter)}));
    }
    // The zoom to cell pixels a cell, with the wheel over the middle of the map.
    void zoomTo(double cell) {
        const desk::rect mr = ps->mapRect(*g);
        auto& in = gfx::input();
        in.mouseX = int(mr.x + mr.w / 2);
        in.mouseY = int(mr.y + mr.h / 2);
        in.wheelY = desk::camera::wheelFor(cam().cell(), cell);
        tick();
    }
    // Opens the social window with its button in the top bar and shows tab with
    // a click on its label; a tab the window shows already stays as it is.
    void showSocialTab(int tab) {
        if (!social()->isOpen()) {
            if (!desk::ui().paneButtons.findStarting("Soc")) tick();
            const desk::rect* r = desk::ui().paneButtons.findStarting("Soc");
            ASSERT_TRUE(r) << "no Social button";
            const desk::rect b = *r;
            clickAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
            ASSERT_TRUE(social()->isOpen());
        }
        if (social()->viewNow().tab != tab) {
            // The tab's button in the window's top band (a tab may show a button of the same word).
            const desk::rect win = social()->socialRect(*g);
            const std::string label = social()->socTabLabels()[std::size_t(tab)];
            std::optional<desk::rect> at;
            for (const auto& [l, r] : desk::ui().paneButtons.last)
                if (l == label && r.y >= win.y && r.y + r.h <= desk::socialWindow::socialBody(win).y) at = r;
            ASSERT_TRUE(at) << "no tab " << label;
            clickAt(int(at->x + at->w / 2), int(at->y + at->h / 2));
        }
        ASSERT_EQ(social()->viewNow().tab, tab);
    }
    // The open social window at its largest (or back to its own size), with its button.
    void maximizeSocial(bool on = true) {
        if (social()->isMaximized() != on) clickButton(on ? "Maximize" : "Restore");
        ASSERT_EQ(social()->isMaximized(), on);
    }
    // Closes the social window with its Close button.
    void closeSocial() {
        if (!social()->isOpen()) return;
        clickButton("Close");
        ASSERT_FALSE(social()->isOpen());
    }
    // The flat or the isometric view, with its key.
    void viewIso(bool iso) {
        if (cam().iso() != iso) tap(gfx::Key::I);
        ASSERT_EQ(cam().iso(), iso);
    }
    // A click on cell (x, y) of the map: it selects what lies there, or the empty cell.
    void clickCell(int x, int y) {
        auto [sx, sy] = cam().screenOf(ps->mapRect(*g), x, y);
        clickAt(int(std::floor(sx)), int(std::floor(sy)));
    }
    // Selects thing id by a click on it, the camera first taken there when it is out of sight.
    void selectThing(std::int64_t id) {
        auto e = session()->map().Get(id);
        ASSERT_TRUE(e) << "no thing " << id;
        if (!inSight(e->X, e->Y)) goTo(e->X, e->Y);
        clickCell(e->X, e->Y);
        ASSERT_EQ(cam().sel(), id);
    }
    // A click on an empty cell near the middle of the map: no thing stays selected.
    void clickEmptyCell() {
        const int cx = int(std::lround(cam().cx())), cy = int(std::lround(cam().cy()));
        for (int r = 1; r < 8; ++r)
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x)
                    if (session()->map().At(x, y).empty() && inSight(x, y)) {
                        clickCell(x, y);
                        ASSERT_EQ(cam().sel(), 0);
                        return;
                    }
        FAIL() << "no empty cell in sight";
    }
    // Holds the link down (the world refuses it) until the returned hold is let go.
    // Made in place only: a copy let go would bring the link back early.
    struct linkHold {
        explicit linkHold(Play* r) : rig(r) {}
        linkHold(const linkHold&) = delete;
        linkHold& operator=(const linkHold&) = delete;
        ~linkHold() {
            rig->world->refuse(0);
            EXPECT_TRUE(rig->until([&] { return rig->connected(); }));
        }
        Play* rig;
    };
    [[nodiscard]] std::unique_ptr<linkHold> linkDown() {
        world->refuse(503);
        dropConnection();
        EXPECT_TRUE(until([&] { return session()->linkBlocks(); }));
        return std::make_unique<linkHold>(this);
    }
    // Selects the empty cell (x, y) the same way.
    void selectCell(int x, int y) {
        if (!inSight(x, y)) goTo(x, y);
        clickCell(x, y);
        ASSERT_TRUE(cam().sel() == 0 && cam().selCell().ok && cam().selCell().x == x && cam().selCell().y == y);
    }
    // The research window's button in the top bar ("Tech" where it is narrow): it opens and closes the window.
    void researchButton() {
        ASSERT_TRUE(until([] { return desk::ui().paneButtons.find("Research") || desk::ui().paneButtons.find("Tech"); }))
            << "no button Research or Tech";
        clickButton(desk::ui().paneButtons.find("Research") ? "Research" : "Tech");
    }
    void openResearch() {
        if (!research().isOpen()) researchButton();
        ASSERT_TRUE(research().isOpen());
    }
    void closeResearch() {
        if (research().isOpen()) researchButton();
        ASSERT_FALSE(research().isOpen());
    }
    // The middle of cell (x, y) shows well inside the map.
    bool inSight(int x, int y) {
        const desk::rect mr = ps->mapRect(*g);
        auto [sx, sy] = cam().screenOf(mr, x, y);
        return sx > mr.x + 60 && sx < mr.x + mr.w - 60 && sy > mr.y + 60 && sy < mr.y + mr.h - 90;
    }

    qvtest::FreshUI freshUI;
    qvtest::TempDir dir{"qv-play"};
    fake::Server srv;
    std::shared_ptr<fake::PlayState> world;
    fake::Server login;
    std::shared_ptr<fake::FeedbackStore> feedbackStore = std::make_shared<fake::FeedbackStore>();
    std::unique_ptr<Game> g;
    game::World w;
    std::shared_ptr<playScene> ps;
    Image screen{1280, 720};
    std::mutex mu;
    std::vector<int> attempts;
    struct noteCount {
        std::atomic<int> sounds{0}, flashes{0};
        std::atomic<bool> focused{true};
    };
    std::shared_ptr<noteCount> notes = std::make_shared<noteCount>();
    // Real time plus what a test adds; a test may freeze it with its own FakeClock.
    qvtest::FakeClock clock{qvtest::FakeClock::Mode::Running};
    qvtest::ScopedHooks hooks;
};

}  // namespace playtest
