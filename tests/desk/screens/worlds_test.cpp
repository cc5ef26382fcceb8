/*
 * Checks the world list screen from its small pure helpers up to a whole entry into a world.
 * Tables cover card labels, zone rows and footers; the ZoneList fixture draws one list into an
 * image with input set by hand; WorldsTest drives the game against a fake login server and a fake
 * world server that share one store of worlds. Requests finish in the background, so a test
 * clicks, waits for loading or busy to clear, and looks only then. Clicks go to rectangles the
 * fixture works out from the window size, so a change to the screen's layout must be repeated
 * there.
 */
#include "desk/screens/worlds_scene.hpp"

#include <atomic>

#include "desk/assets.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/screens/zone_list.hpp"
#include "fake/world_routes.hpp"
#include "common/road_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/play/play_peek.hpp"

using namespace roadtest;
using K = gfx::Key;
using nlohmann::json;

namespace {

TEST(WorldCard, LabelAndSpeed) {
    struct Case {
        bool joined;
        std::int64_t speed;
        const char* want;
    };
    // The suffix appears only for speeds above 1: 3 gives "  x3" with two spaces before it, while
    // 1, 0 and -4 give the bare label.
    for (auto c : {Case{true, 3, "Log Into world  x3"}, Case{false, 2, "Join world  x2"}, Case{false, 1, "Join world"},
                   Case{true, 0, "Log Into world"}, Case{true, -4, "Log Into world"}}) {
        game::World w;
        w.Joined = c.joined;
        w.Speed = c.speed;
        EXPECT_EQ(worldCardLabel(w), c.want) << "joined " << c.joined << " speed " << c.speed;
    }
}

// The selection is an index into the rows, not a zone number. The last recommended zone wins, so
// with 4 and 7 both recommended the result is 1. With none recommended, or no zones at all, it
// falls back to 0.
TEST(ZoneRows, PreselectTheLastRecommended) {
    auto choice = [](std::int64_t n, bool rec) {
        game::ZoneChoice z;
        z.Number = n;
        z.Name = "Z" + std::to_string(n);
        z.Recommended = rec;
        return z;
    };
    struct Case {
        std::vector<game::ZoneChoice> choices;
        int sel;
    };
    for (const auto& c : std::vector<Case>{
             {{}, 0},
             {{choice(4, false), choice(7, false)}, 0},
             {{choice(4, false), choice(7, true)}, 1},
             {{choice(4, true), choice(7, true), choice(9, false)}, 1},
             {{choice(4, true), choice(7, false), choice(9, false)}, 0},
         }) {
        auto [rows, sel] = zoneRowsOfChoices(c.choices);
        // A fatal check, because the loop below indexes choices by the row's position.
        ASSERT_EQ(rows.size(), c.choices.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Number, c.choices[i].Number);
        EXPECT_EQ(sel, c.sel) << c.choices.size() << " zones";
    }
}

TEST(ZoneRows, HeightAndFooter) {
    // A row is 32 high and the list shows between one and eight of them: 0 zones still take 32, 3
    // take 96, and 20 stop at 8 * 32 = 256.
    for (auto [n, h] : {std::pair{0, 32.0}, {1, 32.0}, {3, 96.0}, {8, 256.0}, {20, 256.0}})
        EXPECT_EQ(zoneListHeight(n), h) << n;
    // The range runs from scroll + 1 to scroll + 8, so a scroll of 12 reads 13-20. Eight zones or
    // fewer fit without scrolling and get no footer.
    EXPECT_EQ(zoneListFooter(0, 20), "1-8 of 20 (wheel scrolls)");
    EXPECT_EQ(zoneListFooter(12, 20), "13-20 of 20 (wheel scrolls)");
    EXPECT_EQ(zoneListFooter(1, 9), "2-9 of 9 (wheel scrolls)");
    EXPECT_EQ(zoneListFooter(0, 8), "");
}

// Draws a list of 20 rows in a box 256 high, which shows eight at a time, so scroll runs from 0 to
// 12. Mouse input and the pending click and wheel are global, so they are cleared both before and
// after a test to keep one from leaking into the next.
class ZoneList : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is drawn when the
        // font did not load.
        ASSERT_TRUE(loadFontOnce());
        gfx::input() = gfx::Input{};
        ui().pendingClick = {};
        ui().pendingWheel = 0;
        // Numbers count from 1 and positions from 0, so the row at index 7 is zone 8.
        for (int i = 0; i < 20; ++i) rows.push_back({i + 1, "Zone " + std::to_string(i + 1), i, 5.0 * i, false});
    }
    void TearDown() override {
        gfx::input() = gfx::Input{};
        ui().pendingClick = {};
        ui().pendingWheel = 0;
    }
    Image dst{800, 600};
    rect r{100, 100, 540, 256};
    std::vector<zoneRow> rows;
    int sel = 0, scroll = 0;
};

// The new position is the old one minus the wheel cut to a whole number, then clamped to 0..12.
// From 3, a wheel of -1.9 counts as -1 and gives 4; from 12, a wheel of 30 would give -18 and
// stops at 0. The clamp also runs without any wheel, which brings 40 back to 12.
TEST_F(ZoneList, WheelScrollsInsideOnlyByWholeStepsAndStaysInRange) {
    auto& in = gfx::input();
    struct Case {
        int mx, my;
        double wheel;
        int from, want;
    };
    for (auto c : {
             Case{200, 200, -3, 0, 3},     // towards the last row
             Case{200, 200, 2, 3, 1},      // back towards the first
             Case{200, 200, 0.6, 3, 3},    // less than a step
             Case{200, 200, -1.9, 3, 4},   // truncated
             Case{50, 200, -3, 3, 3},      // outside the list
             Case{200, 200, -30, 0, 12},   // at most n - 8
             Case{200, 200, 30, 12, 0},    // at least 0
             Case{200, 200, 0, 40, 12},    // a stale position is put back in range
         }) {
        in.mouseX = c.mx;
        in.mouseY = c.my;
        // Set afresh for each case, so no case depends on what the draw before it left behind.
        ui().pendingWheel = c.wheel;
        scroll = c.from;
        // Drawing is also where input is handled: the call changes scroll and sel in place.
        drawZoneList(dst, r, rows, sel, scroll);
        EXPECT_EQ(scroll, c.want) << "wheel " << c.wheel << " from " << c.from << " at " << c.mx;
    }
}

TEST_F(ZoneList, AClickSelectsTheRowShownThere) {
    scroll = 5;
    // The click's y is 100 + 1 + 64 + 10 = 175, inside the third visible row. With five rows
    // scrolled away that is index 5 + 2 = 7.
    ui().pendingClick = {300, int(r.y) + 1 + 32 * 2 + 10, true};
    drawZoneList(dst, r, rows, sel, scroll);
    EXPECT_EQ(sel, 7);
    // The footer's line under the list is no row.
    ui().pendingClick = {300, int(r.y + r.h) + 6, true};
    // At y 362 the click is 6 below the box. Counted on in steps of 32 it would be a ninth visible
    // row, index 13, so an unchanged 7 shows that the box's edge is respected.
    drawZoneList(dst, r, rows, sel, scroll);
    EXPECT_EQ(sel, 7);
}

// The world list against the fake login server and one fake world server.
class WorldsTest : public Road {
protected:
    // A fatal assertion in Road::SetUp returns only from that function, so the failure has to be
    // asked for here before the set-up goes on.
    void SetUp() override {
        Road::SetUp();
        if (HasFatalFailure()) return;
        // Both sets of routes get the same two stores: a world added to worlds shows up in the
        // login server's list and is known to the world server too.
        fake::worldListRoutes(srv, store, worlds);
        fake::worldRoutes(world, "w1", store, worlds);
        ASSERT_TRUE(world.start());
        auto a = LoadAssets();
        ASSERT_TRUE(a);
        g->assets = *a;
        // Account ids belong to the store, so alice's is looked up by name; 0 means she was not
        // found.
        aliceID = store->with([](fake::LoginState& st) {
            for (auto& [id, acc] : st.accounts)
                if (acc.username == "alice") return id;
            return std::uint64_t(0);
        });
        // The session is put in place directly, so the tests begin signed in without passing
        // through a login screen.
        g->sess = session{srv.url(), sessionFor("alice"), "alice"};
    }
    void TearDown() override {
        // A play screen's link is ended and waited for before the game goes.
        if (auto p = at<playScene>()) {
            // Once the game has dropped the scene, p is the one reference expected to remain. A
            // count of 1 therefore means that nothing in the background still holds the play
            // screen, and the server can be stopped.
            p->close();
            g->scene = nullptr;
            EXPECT_TRUE(until([&] { return p.use_count() == 1; }));
        }
        world.stop();
        Road::TearDown();
    }

    // Adds a world served by the fake world server.
    void addWorld(std::vector<fake::FakeZone> zones, bool joined = false, std::int64_t speed = 1) {
        // The id is fixed to "w1" to match the routes set in SetUp, so a test that adds a world in
        // each round of a loop clears the store first.
        fake::FakeWorld w{.id = "w1", .name = "Avalon", .url = world.url(), .speed = speed};
        w.zones = std::move(zones);
        worlds->addWorld(w);
        // With alice already among the world's players, a click on its card leads straight into
        // the world with no pickers.
        if (joined) worlds->addPlayer("w1", aliceID, "alice", 2);
    }
    // Shows a new world list and waits for its first load. The tick after that draws the loaded
    // cards, so a test can read pixels or click on them right away.
    std::shared_ptr<worldsScene> openList() {
        auto s = newWorldsScene(*g);
        g->scene = s;
        EXPECT_TRUE(until([&] { return !s->loading; }));
        tick();
        return s;
    }
    // Waits for a request that finishes with busy cleared.
    bool settled(const std::shared_ptr<worldsScene>& s) {
        // A join that succeeds replaces the scene, so leaving the list counts as settled as well.
        // A test that needs the list must still check that it is there.
        return until([&] { return !s->busy || g->scene != s; });
    }

    // Below a width of 680 the card keeps 20 free on either side; from there on it is 640 wide and
    // centred. At 600 that is x 20 and width 560, at 1280 x 320 and width 640.
    rect card(int i) const {
        const double cw = g->w < 680 ? g->w - 40 : 640;
        return {(g->w - cw) / 2, 150 + 92.0 * i, cw, 80};
    }
    // The buttons hang from the right edge, so they move with the window's width: at 1280 Sign out
    // starts at 1120 and Refresh at 990, with 10 between them.
    rect signOutButton() const { return {g->w - 160.0, 28, 120, 34}; }
    rect refreshButton() const { return {g->w - 290.0, 28, 120, 34}; }
    // Races count from 1, and race 1 sits 100 below the top of a centred 640 by 440 panel.
    rect raceRow(int race) const {
        return {(g->w - 640) / 2.0 + 30, (g->h - 440) / 2.0 + 100 + (race - 1) * 58.0, 580, 50};
    }
    rect raceBack() const { return {(g->w - 640) / 2.0 + 510, (g->h - 440) / 2.0 + 394, 100, 32}; }
    // The panel is 190 higher than its list and centred, so its top depends on the number of
    // zones: three make it 96 + 190 = 286 high, eight or more 446.
    double zonePanelTop(int n) const { return (g->h - (zoneListHeight(n) + 190)) / 2; }
    // n is the number of all zones and k the row's place among the visible ones. In a scrolled
    // list the zone hit is k plus the scroll position.
    rect zoneRowBox(int n, int k) const {
        return {(g->w - 600) / 2.0 + 32, zonePanelTop(n) + 101 + 32.0 * k, 536, 30};
    }
    rect zoneJoin(int n) const {
        return {(g->w - 600) / 2.0 + 30, zonePanelTop(n) + zoneListHeight(n) + 190 - 52, 180, 36};
    }

    std::vector<std::string> worldPaths() {
        std::vector<std::string> out;
        for (const auto& r : world.requests()) out.push_back(r.method + " " + r.path);
        return out;
    }
    // The body of the last join request.
    json lastJoin() {
        // Without a join request this gives a null JSON value, so a comparison fails plainly
        // instead of reading the back of an empty vector.
        auto j = world.requests("/api/join");
        return j.empty() ? json() : j.back().json();
    }
    // Being on a play screen is not enough: the id and address it holds must be those of the fake
    // world.
    bool entered() {
        auto p = at<playScene>();
        return p && desk::playPeek::w(*p).ID == "w1" && desk::playPeek::w(*p).URL == world.url();
    }

    fake::Server world;
    std::shared_ptr<fake::WorldStore> worlds = std::make_shared<fake::WorldStore>();
    std::uint64_t aliceID = 0;
};

// Two zones are recommended and the last of them is in the middle, so a preselected index of 1
// cannot be mistaken for the default 0 or for the last row.
const std::vector<fake::FakeZone> threeZones = {
    {1, "North", 10, 62.5, true}, {2, "East", 4, 20, true}, {3, "South", 1, 3, false}};

TEST_F(WorldsTest, AJoinedWorldIsEnteredAtOnce) {
    addWorld(threeZones, true);
    auto s = openList();
    ASSERT_EQ(s->worlds.size(), 1u);
    EXPECT_TRUE(s->worlds[0].Joined);
    clickIn(card(0));
    // Checked before any waiting: the click itself sets busy and the status.
    EXPECT_TRUE(s->busy);
    EXPECT_EQ(s->status, "Contacting Avalon...");
    ASSERT_TRUE(until([&] { return entered(); }));
    auto paths = worldPaths();
    ASSERT_FALSE(paths.empty());
    // Only the first request is compared, which leaves room for others that follow once the world
    // is entered.
    EXPECT_EQ(paths[0], "GET /api/me");
    EXPECT_TRUE(world.requests("/api/join").empty());
    EXPECT_TRUE(world.requests("/api/join-zones").empty());
}

TEST_F(WorldsTest, ANewPlayerPicksARaceThenAZoneThenJoins) {
    addWorld(threeZones);
    auto s = openList();
    shoot("worlds-list.png");
    clickIn(card(0));
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(s->pick);
    EXPECT_EQ(s->pick->ID, "w1");
    EXPECT_EQ(s->status, "");
    shoot("worlds-race.png");

    clickIn(raceRow(3));
    EXPECT_EQ(s->status, "Looking at the zones...");
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(s->zones);
    EXPECT_EQ(s->zones->race, 3);
    EXPECT_EQ(s->zones->sel, 1) << "the last recommended zone";
    EXPECT_TRUE(s->pick) << "the race picker stays beneath";
    shoot("worlds-zones.png");

    clickIn(zoneRowBox(3, 2));
    // The click moves the selection from the preselected East to South, so the join below proves
    // that the player's choice is sent and not the recommendation.
    EXPECT_EQ(s->zones->sel, 2);
    clickIn(zoneJoin(3));
    // The zone picker closes with the click, before the world has answered.
    EXPECT_FALSE(s->zones);
    // While the world takes the player, the race picker beneath says so.
    if (!entered()) {
        // A quick answer may already have brought up the play screen, so the status is checked
        // only while that has not happened.
        EXPECT_EQ(s->status, "Joining Avalon...");
    }
    ASSERT_TRUE(until([&] { return entered(); }));
    // The body carries the zone's number, 3 for South, and not its index 2.
    EXPECT_EQ(lastJoin(), json({{"race", 3}, {"zone", 3}}));
    auto paths = worldPaths();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(paths.begin(), paths.begin() + 3),
              (std::vector<std::string>{"GET /api/me", "GET /api/join-zones", "POST /api/join"}));
}

TEST_F(WorldsTest, ALongZoneListScrollsAndJoinsTheRowChosenThere) {
    std::vector<fake::FakeZone> many;
    for (int i = 1; i <= 20; ++i) many.push_back({i, "Zone " + std::to_string(i), i, 4.5 * i, i == 3});
    addWorld(many);
    auto s = openList();
    clickIn(card(0));
    ASSERT_TRUE(settled(s));
    clickIn(raceRow(5));
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(s->zones);
    // Zone 3 is the only recommended one, and it stands at index 2.
    EXPECT_EQ(s->zones->sel, 2);
    shoot("worlds-zones-many.png");

    auto& in = gfx::input();
    const rect first = zoneRowBox(20, 0);
    // The wheel counts only with the pointer over the list, so the pointer is put on the first
    // row.
    in.mouseX = int(first.x) + 10;
    in.mouseY = int(first.y) + 10;
    // The notch comes in a tick the loop runs without drawing (catching up).
    in.wheelY = -3;
    // Update runs here without a draw, yet the list takes the wheel while drawing. The notch must
    // be kept until then and count once: lost it would leave 0, taken twice it would give 6.
    ASSERT_TRUE(g->Update());
    in.endTick();
    tick();
    EXPECT_EQ(s->zones->scrol, 3);
    // 3 + 20 would be 23, but the last position for 20 zones is 20 - 8 = 12.
    in.wheelY = -20;
    tick();
    EXPECT_EQ(s->zones->scrol, 12);
    // The second visible row at scroll 12 is index 13, which is zone 14 in the join below.
    clickIn(zoneRowBox(20, 1));
    EXPECT_EQ(s->zones->sel, 13);
    clickIn(zoneJoin(20));
    ASSERT_TRUE(until([&] { return entered(); }));
    EXPECT_EQ(lastJoin(), json({{"race", 5}, {"zone", 14}}));
}

TEST_F(WorldsTest, WithoutAChoiceOfZonesTheServerPicks) {
    // A failed zone list, one zone, and none: each joins at once without a zone.
    struct Case {
        const char* name;
        std::vector<fake::FakeZone> zones;
        bool failList;
    };
    for (const auto& c : std::vector<Case>{{"failed list", threeZones, true},
                                           {"one zone", {{5, "Only", 0, 0, true}}, false},
                                           {"no zones", {}, false}}) {
        SCOPED_TRACE(c.name);
        // The worlds of the last round go first, as addWorld reuses the same id. clear() returns
        // nothing, so the comma gives the lambda a value to return.
        worlds->with([](fake::WorldsState& st) { return st.worlds.clear(), 0; });
        world.clearRequests();
        addWorld(c.zones);
        // The store still holds three zones here; only the request for them fails, so the join
        // without a zone comes from the failure and not from an empty list.
        if (c.failList) world.reply("GET", "/api/join-zones", fake::Reply::json(500, {{"error", "internal"}}));
        auto s = openList();
        clickIn(card(0));
        ASSERT_TRUE(settled(s));
        clickIn(raceRow(2));
        ASSERT_TRUE(until([&] { return entered(); }));
        // The zone key is left out altogether rather than sent as 0.
        EXPECT_EQ(lastJoin(), json({{"race", 2}}));
        if (c.failList) fake::worldRoutes(world, "w1", store, worlds);  // the zone list works again
        auto p = at<playScene>();
        p->close();
        g->scene = nullptr;
        // The play screen must be let go before the next round clears the worlds and requests it
        // was using.
        ASSERT_TRUE(until([&] { return p.use_count() == 1; }));
        worlds->with([&](fake::WorldsState& st) { return st.worlds[0].players.erase(aliceID); });
    }
}

TEST_F(WorldsTest, FailuresAreWordedForThePlayer) {
    addWorld(threeZones);
    // When the reply carries a message, the player sees exactly that text. Without one, as in the
    // refused join below, the wording is built from the error code and the HTTP status.
    world.reply("GET", "/api/me",
                fake::Reply::json(503, {{"error", "maintenance"}, {"message", "Avalon is resting until noon."}}));
    auto s = openList();
    clickIn(card(0));
    ASSERT_TRUE(settled(s));
    EXPECT_FALSE(s->pick);
    EXPECT_EQ(s->status, "Avalon is resting until noon.");
    EXPECT_TRUE(s->statusBad);

    // A refused join closes the race picker and shows the reason on the list.
    fake::worldRoutes(world, "w1", store, worlds);
    world.reply("POST", "/api/join", fake::Reply::json(403, {{"error", "world_closed"}}));
    clickIn(card(0));
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(s->pick);
    // join is called directly with race 1, which skips the race click and the request for zones
    // that would come before it.
    s->join(*g, *s->pick, 1, 0);
    EXPECT_EQ(s->status, "Joining Avalon...");
    ASSERT_TRUE(settled(s));
    EXPECT_FALSE(s->pick);
    EXPECT_EQ(s->status, "The server refused (world_closed 403).");
    EXPECT_TRUE(s->statusBad);
    EXPECT_EQ(g->scene, s);

    // A list that cannot be loaded keeps the one in hand.
    store->with([](fake::LoginState& st) { return st.sessions.clear(), 0; });
    // With its session gone from the store, the login server answers the reload with 401.
    tap(K::F5);
    ASSERT_TRUE(until([&] { return !s->loading; }));
    EXPECT_EQ(s->worlds.size(), 1u);
    // rfind with position 0 tests for a prefix, so whatever follows the status code is left open.
    EXPECT_EQ(s->status.rfind("Could not load the worlds: HTTP 401", 0), 0u) << s->status;
}

TEST_F(WorldsTest, UnderAFullWindowPickerOnlyThePickerTakesClicks) {
    addWorld(threeZones);
    auto s = openList();
    // A click that went through the picker would show up here: signing out would change the token,
    // and a refresh would add a request to the count.
    const std::string token = g->sess.Token;
    const auto listed = srv.requests("/api/worlds").size();
    clickIn(card(0));
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(s->pick);
    // Where the list's Sign out and Refresh would be, the race picker shows only background.
    clickIn(signOutButton());
    clickIn(refreshButton());
    tick();
    EXPECT_EQ(g->scene, s);
    EXPECT_EQ(g->sess.Token, token);
    EXPECT_FALSE(s->loading);
    EXPECT_EQ(srv.requests("/api/worlds").size(), listed);
    EXPECT_TRUE(s->pick);

    // The same under the zone picker.
    clickIn(raceRow(1));
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(s->zones);
    clickIn(signOutButton());
    clickIn(refreshButton());
    EXPECT_EQ(g->sess.Token, token);
    EXPECT_EQ(srv.requests("/api/worlds").size(), listed);
    EXPECT_TRUE(s->zones);

    // Back on the list they work again.
    clickIn(raceBack());  // under the zone picker: nothing there
    // With three zones the panel ends 143 below the window's middle and the race picker's Back
    // starts 174 below it. The click thus lands on the covered button itself, which must not
    // react.
    EXPECT_TRUE(s->zones);
    tap(K::Escape);
    EXPECT_FALSE(s->zones);
    clickIn(raceBack());
    EXPECT_FALSE(s->pick);
    clickIn(refreshButton());
    EXPECT_TRUE(until([&] { return srv.requests("/api/worlds").size() == listed + 1 && !s->loading; }));
}

TEST_F(WorldsTest, EscapeClosesTheInnermostLayerAndWaitsForARunningRequest) {
    addWorld(threeZones);
    auto s = openList();
    clickIn(card(0));
    ASSERT_TRUE(settled(s));
    clickIn(raceRow(4));
    ASSERT_TRUE(settled(s));
    ASSERT_TRUE(s->zones && s->pick);
    tap(K::Escape);
    EXPECT_FALSE(s->zones);
    EXPECT_TRUE(s->pick);
    tap(K::Escape);
    EXPECT_FALSE(s->pick);
    EXPECT_EQ(g->scene, s);

    // While a who-am-I runs the list stays, and another card is not taken.
    world.reply("GET", "/api/me", fake::Reply::held());
    // Borea shares Avalon's address, which is enough because its card is never meant to be
    // followed.
    worlds->addWorld({.id = "w2", .name = "Borea", .url = world.url()});
    tap(K::F5);
    ASSERT_TRUE(until([&] { return !s->loading && s->worlds.size() == 2; }));
    // Earlier clicks have already asked /api/me, so the test counts from here.
    const auto asked = world.requests("/api/me").size();
    clickIn(card(0));
    // Waiting for the request to arrive makes sure it is being held when Escape and the second
    // card are tried.
    ASSERT_TRUE(until([&] { return world.requests("/api/me").size() == asked + 1; }));
    EXPECT_TRUE(s->busy);
    tap(K::Escape);
    EXPECT_EQ(g->scene, s);
    clickIn(card(1));
    // The status still names Avalon and no further request went out, so the click on Borea was
    // ignored.
    EXPECT_EQ(s->status, "Contacting Avalon...");
    EXPECT_EQ(world.requests("/api/me").size(), asked + 1);

    world.stop();  // the held request fails
    ASSERT_TRUE(settled(s));
    EXPECT_TRUE(s->statusBad);
    EXPECT_EQ(s->status.rfind("Could not reach the world: ", 0), 0u) << s->status;
    // With no request running and no picker open, Escape now leaves the list for the home screen.
    tap(K::Escape);
    EXPECT_TRUE(at<homeScene>());
}

TEST_F(WorldsTest, AZoneAnswerAfterTheRaceWasBackedOutOfIsDropped) {
    // The zone list is answered only once the player has pressed Escape; a
    // list of three zones and a failed list (which would join at once) alike.
    struct Case {
        const char* name;
        bool fail;
    };
    for (const auto& c : {Case{"three zones", false}, Case{"failed list", true}}) {
        SCOPED_TRACE(c.name);
        worlds->with([](fake::WorldsState& st) { return st.worlds.clear(), 0; });
        world.clearRequests();
        addWorld(threeZones);
        // Atomic because the server's handler reads it while the test sets it.
        std::atomic<bool> answer{false};
        // The handler refers to this round's answer and c, so it must not be called once the round
        // is over; the normal routes are put back further down.
        world.route("GET", "/api/join-zones", [&](const fake::Request&) {
            // The limit of ten seconds keeps the handler from waiting forever if the test stops
            // before it sets answer.
            qvtest::until([&] { return answer.load(); }, std::chrono::seconds(10));
            if (c.fail) return fake::Reply::json(500, {{"error", "internal"}});
            json list = json::array();
            for (const auto& z : threeZones)
                list.push_back({{"number", z.number}, {"name", z.name}, {"players", z.players},
                                {"percent", z.percent}, {"recommended", z.recommended}});
            return fake::Reply::json(200, {{"zones", list}});
        });
        auto s = openList();
        clickIn(card(0));
        ASSERT_TRUE(settled(s));
        ASSERT_TRUE(s->pick);
        clickIn(raceRow(2));
        ASSERT_TRUE(s->busy);
        tap(K::Escape);
        EXPECT_FALSE(s->pick) << "Escape closes the race picker at once";
        answer = true;
        ASSERT_TRUE(settled(s));
        // Extra ticks give a late answer the chance to open a picker or start a join, so the
        // checks below do not pass merely for being early.
        for (int i = 0; i < 20; ++i) tick();
        EXPECT_EQ(g->scene, s);
        EXPECT_FALSE(s->zones) << "no zone picker without the race picker under it";
        EXPECT_FALSE(s->pick);
        EXPECT_EQ(s->status, "");
        // This matters most for the failed list, which would otherwise join without asking for a
        // zone.
        EXPECT_TRUE(world.requests("/api/join").empty()) << "the race backed out of is not joined";

        // The list is usable again: the same world opens a fresh race picker.
        fake::worldRoutes(world, "w1", store, worlds);
        clickIn(card(0));
        ASSERT_TRUE(settled(s));
        EXPECT_TRUE(s->pick);
        tap(K::Escape);
    }
}

TEST_F(WorldsTest, CardsAreCentredAndNarrowWindowsMakeThemNarrower) {
    addWorld(threeZones, true, 3);
    worlds->addWorld({.id = "w-long", .name = "The Everlasting Kingdom of the Northern Marches and Isles",
                      .url = world.url(), .speed = 12, .rulesDiffer = true});
    struct Case {
        int w;
        int left, right;  // the outline's columns
    };
    // The right column is the left edge plus the width minus 1: at 600 that is 20 + 560 - 1 = 579.
    // The cases 679 and 680 sit on either side of the switch to the fixed width, where the card
    // grows by one pixel and does not jump.
    for (auto c : {Case{600, 20, 579}, Case{679, 20, 658}, Case{680, 20, 659}, Case{1280, 320, 959}}) {
        int lw = 0, lh = 0;
        // The size is set before the list is opened, because openList draws the frame that is
        // measured.
        g->Layout(c.w, 720, lw, lh);
        screen = Image(c.w, 720);
        auto s = openList();
        // Half-way down the first card, which starts at 150 and is 80 high, so the row crosses its
        // left and right outline.
        const int y = 150 + 40;
        EXPECT_EQ(g->canvas.at(c.left, y), colLine) << c.w;
        EXPECT_EQ(g->canvas.at(c.right, y), colLine) << c.w;
        // Background right beside the outline shows that the column found is the card's outer
        // edge.
        EXPECT_EQ(g->canvas.at(c.left - 1, y), colBG) << c.w;
        EXPECT_EQ(g->canvas.at(c.right + 1, y), colBG) << c.w;
        if (c.w == 600) shoot("worlds-narrow.png");
    }
}

}  // namespace
