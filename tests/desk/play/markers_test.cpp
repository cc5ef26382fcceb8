// Troop markers: the answer cache's request policy, the threat scan, the
// threat badge, and the local world's marching troops end to end.
#include <gtest/gtest.h>

#include <set>

#include "core/auth/account.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/panel.hpp"
#include "common/play_rig.hpp"
#include "common/sent_orders.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

json markerAnswer(const char* tier) {
    return {{"tier", tier}, {"x", 1}, {"y", 2}, {"arrives_at", 5000}, {"owner", {{"handle", "Someone"}}}};
}

game::Result answer(json data) {
    game::Result r;
    r.OK = true;
    r.Data = std::move(data);
    return r;
}

game::Result failure() {
    game::Result r;
    r.Error = "unavailable";
    return r;
}

// The markers on their own: their map, player and rule book in a session the
// test feeds as the link feeds it, their orders answered by hand.
class Markers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        if (auto a = LoadAssets()) g.assets = *a;
        markers.connect(
            {.session = session, .cam = &cam, .orders = orders.line(), .superAdmin = [this] { return super; }});
        auto c = std::make_shared<game::Catalog>();
        c->Book.Castle.Radius = 4;
        session->setCatalog(c);
    }
    void setPlayer(std::vector<game::XY> castles) {
        auto p = std::make_shared<game::Player>();
        p->ID = 7;
        p->Castles = std::move(castles);
        session->setPlayer(p);
    }
    void setMap(const json& ents) {
        ASSERT_TRUE(session->map().Apply("snapshot",
                                         json{{"type", "snapshot"}, {"server_time", 0}, {"entities", ents}}.dump()));
    }
    // An answer already in the cache, fresh, so that no request is due.
    void cached(std::int64_t id, const char* tier) {
        auto& st = markers.entry(id);
        st.info = decodeMarker(markerAnswer(tier));
        ASSERT_TRUE(st.info);
        st.at = platform::steadyNow();
    }

    Game g{Config{}};
    std::shared_ptr<playSession> session = newPlaySession(g, {});
    camera cam;
    qvtest::sentOrders orders;
    troopMarkers markers;
    bool super = false;
};

json reservation(std::int64_t id, int x, int y, std::int64_t owner) {
    return {{"id", id}, {"class", "reservation"}, {"type", 0}, {"x", x}, {"y", y}, {"owner", owner}};
}

TEST(MarkerAnswer, DecodesWhatTheWorldSendsAndRefusesWrongTypes) {
    json full = {{"TIER", "ally"},
                 {"x", 4},
                 {"y", 5},
                 {"arrives_at", 1700000000000},
                 {"eta_seconds", 12.5},
                 {"owner", {{"handle", "Willow"}}},
                 {"empire", {{"tag", "WIL"}, {"name", "Willow Court"}}},
                 {"unit", {{"id", 902}, {"name", "Glade Warden"}, {"hp", 80}, {"max_hp", 100}}},
                 {"from", {{"x", 1}, {"y", 18}}},
                 {"percent_done", 40},
                 {"extra", true}};
    auto m = decodeMarker(full);
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->friendly());
    EXPECT_EQ(m->ArrivesAt, 1700000000000);
    EXPECT_EQ(m->Owner.Handle, "Willow");
    ASSERT_TRUE(m->Empire && m->Unit && m->From && m->PercentDone);
    EXPECT_EQ(m->Empire->Tag, "WIL");
    EXPECT_EQ(m->Unit->ID, 902);
    EXPECT_EQ(m->Unit->MaxHP, 100);
    EXPECT_EQ(m->From->Y, 18);
    EXPECT_EQ(*m->PercentDone, 40);

    auto bare = decodeMarker(markerAnswer("other"));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->friendly());
    EXPECT_FALSE(bare->Empire || bare->Unit || bare->From || bare->PercentDone);

    EXPECT_FALSE(decodeMarker(json{{"tier", 3}}));
    EXPECT_FALSE(decodeMarker(json{{"unit", "Glade Warden"}}));
    EXPECT_FALSE(decodeMarker(json::array()));
}

// The cache on its own, its orders answered by hand: no screen, no link.
TEST(TroopMarkerCache, AsksAtMostFourAtOnceAndAgainByTheAgeOfWhatItHeard) {
    qvtest::FakeClock clock;
    qvtest::sentOrders orders;
    troopMarkers m;
    m.connect({.orders = orders.line()});
    for (std::int64_t id = 1; id <= 6; ++id) m.markerFor(id, 30s);
    ASSERT_EQ(orders.sent.size(), 4u);
    EXPECT_EQ(m.inFlight(), 4);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(orders.sent[i].op, "marker");
        EXPECT_EQ(orders.sent[i].fields.at("entity"), std::int64_t(i + 1));
    }
    EXPECT_FALSE(m.entry(5).busy || m.entry(5).at) << "not asked while four are out";
    // Asking again while busy starts nothing.
    m.markerFor(1, 30s);
    EXPECT_EQ(orders.sent.size(), 4u);
    orders.answer(0, answer(markerAnswer("ally")));
    orders.answer(1, failure());
    orders.answer(2, answer(json{{"tier", 5}}));  // does not decode: dropped
    EXPECT_EQ(m.inFlight(), 1);
    EXPECT_TRUE(m.entry(1).info && m.entry(1).info->friendly());
    EXPECT_FALSE(m.entry(2).info || m.entry(3).info);
    // The freed slots go to the markers that waited.
    m.markerFor(5, 30s);
    m.markerFor(6, 30s);
    EXPECT_EQ(m.inFlight(), 3);
    EXPECT_TRUE(m.entry(5).busy && m.entry(6).busy);
    orders.answer(4, answer(markerAnswer("other")));
    orders.answer(5, answer(markerAnswer("other")));
    EXPECT_EQ(m.inFlight(), 1);

    // After a failure (2) or an answer (1), each asked again after its own wait;
    // `after` moves the clock on from the case before.
    struct {
        const char* name;
        std::int64_t id;
        platform::Duration after, maxAge;
        bool asks;
    } cases[] = {
        {"failed, 5.9 s on: 6 s, whatever the age asked", 2, 5900ms, 1s, false},
        {"failed, 6.1 s on", 2, 200ms, 30s, true},
        {"answered, 29.1 s on", 1, 23s, 30s, false},
        {"answered, 30.1 s on", 1, 1s, 30s, true},
    };
    for (const auto& c : cases) {
        clock.advance(c.after);
        const std::size_t before = orders.sent.size();
        m.markerFor(c.id, c.maxAge);
        EXPECT_EQ(orders.sent.size() > before, c.asks) << c.name;
    }

    // The screen gone, a late answer changes nothing.
    const int out = m.inFlight();
    orders.screen.reset();
    orders.answer(orders.sent.size() - 1, answer(markerAnswer("other")));
    EXPECT_EQ(m.inFlight(), out);
    EXPECT_TRUE(m.entry(1).busy);
}

TEST_F(Markers, AnAnswerIsAskedForAgainOnlyWhenOlderThanTheAgeAsked) {
    qvtest::FakeClock clock;
    struct {
        platform::Duration age;
    } ages[] = {{30s}, {10s}, {4s}};
    std::int64_t id = 100;
    for (const auto& c : ages) {
        cached(++id, "ally");
        clock.advance(c.age - 100ms);
        markers.markerFor(id, c.age);
        EXPECT_FALSE(markers.entry(id).busy) << c.age.count();
        clock.advance(200ms);
        markers.markerFor(id, c.age);
        EXPECT_TRUE(markers.entry(id).busy) << c.age.count();
        // The request fails (the world is not there) and frees its slot.
        orders.answer(orders.sent.size() - 1, failure());
        EXPECT_EQ(markers.inFlight(), 0);
    }
}

TEST_F(Markers, OwnReservationsAreFriendlyWithoutARequest) {
    setPlayer({{10, 10, 0}});
    setMap(json::array({reservation(50, 12, 10, 7), reservation(51, 12, 11, 8)}));
    EXPECT_TRUE(markers.markerFriendly(*session->map().Get(50)));
    EXPECT_FALSE(markers.has(50));
    EXPECT_EQ(markers.inFlight(), 0);
    // Another player's marker is asked for, and unfriendly until an answer says otherwise.
    EXPECT_FALSE(markers.markerFriendly(*session->map().Get(51)));
    EXPECT_TRUE(markers.has(51));
    cached(51, "ally");
    EXPECT_TRUE(markers.markerFriendly(*session->map().Get(51)));
}

TEST_F(Markers, ThreatsAreOtherPlayersMarkersWithinTheRadiusOnBothAxes) {
    qvtest::FakeClock frozen;
    setPlayer({{10, 10, 0}, {16, 10, 0}, {40, 40, 0}});
    struct {
        std::int64_t id;
        int x, y;
        std::int64_t owner;
        const char* tier;  // nullptr: no answer yet
    } marks[] = {
        {1, 13, 10, 8, "other"},   // near both of the first two castles
        {2, 14, 15, 8, "other"},   // within the radius on x only
        {3, 6, 14, 8, "other"},    // a corner of the square: within on both axes
        {4, 12, 11, 9, "ally"},    // an ally's troops never threaten
        {5, 11, 9, 8, "own"},      // the player's empire's, whoever sent them
        {6, 9, 9, 7, "other"},     // the player's own reservation
        {7, 12, 9, 8, nullptr},    // not known yet
        {8, 30, 30, 8, "other"},   // far from every castle
    };
    json ents = json::array();
    for (const auto& m : marks) {
        ents.push_back(reservation(m.id, m.x, m.y, m.owner));
        if (m.tier) cached(m.id, m.tier);
        else markers.entry(m.id).at = platform::steadyNow();  // asked a moment ago
    }
    setMap(ents);
    markers.updateThreats();
    EXPECT_EQ(markers.threatMarkers(), (std::set<std::int64_t>{1, 3}));
    EXPECT_EQ(markers.threatCastles(), (std::set<int>{0, 1}));
    EXPECT_TRUE(markers.markerThreat(*session->map().Get(3)));
    EXPECT_FALSE(markers.markerThreat(*session->map().Get(2)));

    // The scan runs at most every half second, and then sees the new answer.
    cached(7, "other");
    frozen.advance(400ms);
    markers.updateThreats();
    EXPECT_EQ(markers.threatMarkers(), (std::set<std::int64_t>{1, 3}));
    frozen.advance(100ms);
    markers.updateThreats();
    EXPECT_EQ(markers.threatMarkers(), (std::set<std::int64_t>{1, 3, 7}));
}

TEST_F(Markers, AUnitsArrivalShowsOnlyWhenItsTroopsAreFriendlyOrToASuperAdmin) {
    qvtest::FakeClock frozen;
    setPlayer({{10, 10, 0}});
    auto unit = [](std::int64_t id, std::int64_t owner, int toX) {
        return json{{"id", id}, {"class", "unit"}, {"type", 19}, {"x", 1}, {"y", 1}, {"owner", owner},
                    {"move", {{"to_x", toX}, {"to_y", 5}, {"arrives_at", 1}}}};
    };
    setMap(json::array({unit(1, 7, 20), unit(2, 8, 21), unit(3, 9, 22), unit(4, 8, 23), reservation(11, 21, 5, 8),
                        reservation(12, 22, 5, 9), reservation(13, 23, 5, 5),
                        {{"id", 5}, {"class", "unit"}, {"type", 19}, {"x", 2}, {"y", 2}, {"owner", 7}}}));
    cached(11, "other");
    cached(12, "ally");
    cached(13, "own");  // the right tier, but not the unit's owner's marker
    Image img(400, 400);
    // Rows: the heading (36), the destination link (20), "Arrives in" (20), the admin's button row (26).
    struct {
        std::int64_t unit;
        bool super;
        double height;
    } cases[] = {
        {1, false, 76},  // the player's own
        {2, false, 56},  // a rival's
        {3, false, 76},  // an ally's
        {4, false, 56},  // no marker of its owner at its destination
        {2, true, 102},  // a super admin sees every arrival and may end the trip
        {5, true, 0},    // a unit that stands still has no trip
    };
    for (const auto& c : cases) {
        super = c.super;
        auto p = session->player();
        panel pn(g.assets.get(), img, {0, 0, 400, 400}, p.get());
        markers.unitTrip(pn, *session->map().Get(c.unit));
        EXPECT_EQ(pn.y, c.height) << "unit " << c.unit << (c.super ? " (super admin)" : "");
    }
    EXPECT_EQ(markers.markerOf(*session->map().Get(3))->ID, 12);
    EXPECT_FALSE(markers.markerOf(*session->map().Get(4)));
}

TEST_F(Markers, ThreatsKeepTheLastScanWithoutAPlayerOrRuleBook) {
    qvtest::FakeClock frozen;
    markers.scanned({9}, {0}, std::nullopt);
    markers.updateThreats();  // no player record yet
    EXPECT_EQ(markers.threatMarkers(), (std::set<std::int64_t>{9}));
    setPlayer({{10, 10, 0}});
    session->setCatalog(nullptr);
    frozen.advance(600ms);
    markers.updateThreats();
    EXPECT_EQ(markers.threatCastles(), (std::set<int>{0}));
}

TEST(ThreatBadge, StaysBetween16And30PixelsAndPulsesBetween150And255) {
    struct {
        double ry, size;
    } sizes[] = {{0, 16}, {8, 16}, {12, 18}, {19.9, 29.85}, {20, 30}, {400, 30}};
    for (const auto& c : sizes) EXPECT_DOUBLE_EQ(threatBadgeSize(c.ry), c.size) << c.ry;

    // The pulse follows the frame's tick (1.1 s is 66 ticks), not the clock.
    qvtest::FreshUI fresh;
    qvtest::FakeClock frozen;
    int lo = 255, hi = 0;
    const std::uint64_t start = 1'000'000;
    for (std::uint64_t t = 0; t <= 66; ++t) {
        ui().tick = start + t;
        const int a = threatBadgeAlpha();
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        frozen.advance(std::chrono::milliseconds(550));
        EXPECT_EQ(threatBadgeAlpha(), a) << "the clock moved, the tick did not, at " << t;
        ui().tick = start + t + 66;
        EXPECT_NEAR(threatBadgeAlpha(), a, 1) << "one period later, at " << t;
    }
    EXPECT_GE(lo, 150);
    EXPECT_LE(lo, 151);
    EXPECT_LE(hi, 255);
    EXPECT_GE(hi, 254);

    EXPECT_EQ(redAlpha(255), (Color{255, 64, 48, 255}));
    EXPECT_EQ(redAlpha(150), (Color{150, 37, 28, 150}));
}

TEST_F(Play, TheLocalWorldsRivalMarchingOnTheCastleIsAThreat) {
    enter();
    // The village: the player's scout (901), an ally passing by (903) and the
    // neighbour's grunt bound for a cell next to the castle (905).
    ASSERT_TRUE(until([&] { return connected() && !markers().threatMarkers().empty(); }));
    EXPECT_EQ(markers().threatMarkers(), (std::set<std::int64_t>{905}));
    EXPECT_EQ(markers().threatCastles(), (std::set<int>{0}));
    ASSERT_TRUE(until([&] { return markers().held(903) && markers().held(903)->info; }));
    EXPECT_EQ(markers().held(903)->info->Tier, "ally");
    EXPECT_FALSE(markers().has(901));
    const auto& rival = *markers().held(905)->info;
    EXPECT_EQ(rival.Owner.Handle, "Grimtooth");
    ASSERT_TRUE(rival.Unit && rival.From && rival.PercentDone);
    EXPECT_EQ(rival.Unit->ID, 904);
    EXPECT_EQ(rival.Unit->Name, "Goblin Grunt");
    EXPECT_EQ(rival.Unit->HP, 45);
    EXPECT_EQ(rival.From->X, 19);
    // 40 when the march is looked at; a slow machine sees it a little further on.
    EXPECT_GE(*rival.PercentDone, 40);
    EXPECT_LE(*rival.PercentDone, 45);

    // The marker panel asks again once its answer is older than 4 s.
    selectThing(905);
    const auto asked = sent("marker");
    clock.advance(4100ms);
    ASSERT_TRUE(until([&] { return sent("marker") > asked; }));

    // A unit's marker is the reservation of its owner on its destination.
    auto grunt = session()->map().Get(904);
    ASSERT_TRUE(grunt && grunt->Move);
    auto mark = markers().markerOf(*grunt);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->ID, 905);
}

TEST_F(Play, TheMarkerPanelJumpsToTheTroop) {
    enter();
    ASSERT_TRUE(
        until([&] { return connected() && markers().threatMarkers().contains(905) && markers().held(905) && markers().held(905)->info; }));
    selectThing(905);
    tick();
    // Rows from the body's top (120): "Not friendly.", the two lines of the threat
    // note, 4 pixels, four key-value rows, then the link.
    const double linkY = 120 + 17 + 2 * 17 + 4 + 4 * 20;
    clickAt(int(side().x(g->w) + 14 + 20), int(linkY + 8));
    EXPECT_EQ(cam().sel(), 904);
    EXPECT_EQ(cam().cx(), 16);
    EXPECT_EQ(cam().cy(), 11);
}

TEST_F(Play, ASuperAdminMakesTroopsArriveFromTheMarkerPanel) {
    auto acc = std::make_shared<auth::Account>();
    acc->Roles.SuperAdmin = true;
    g->me = acc;
    // The world knows the account behind the socket as a super admin too.
    world->superAdmins([](const std::string& token) { return token == "tok"; });
    enter();
    ASSERT_TRUE(
        until([&] { return connected() && markers().threatMarkers().contains(905) && markers().held(905) && markers().held(905)->info; }));
    selectThing(905);
    tick();
    // The button row under the link, its button at the row's right end.
    const double rowY = 120 + 17 + 2 * 17 + 4 + 4 * 20 + 20;
    clickAt(int(side().x(g->w) + 14 + 282 - 10), int(rowY + 10));
    ASSERT_TRUE(until([&] { return notices().toast().text == "They arrive."; }));
    // The answer is forgotten; a frame drawn since may have asked afresh.
    EXPECT_TRUE(!markers().held(905) || !markers().held(905)->info);
    // The world made them arrive: the marker is gone and the grunt stands on its cell
    // (the two changes may come in frames of their own).
    ASSERT_TRUE(until([&] {
        const auto g = session()->map().Get(904);
        return !session()->map().Get(905) && g && !g->Move;
    }));
    auto grunt = session()->map().Get(904);
    ASSERT_TRUE(grunt);
    EXPECT_FALSE(grunt->Move);
    EXPECT_EQ(grunt->X, 13);
    EXPECT_EQ(grunt->Y, 10);
}

// A long visit sees many markers come and go: past the bound, entries nobody
// asked about for a while are dropped; those in use and in flight stay.
TEST_F(Markers, TheMarkerCacheForgetsMarkersLongUnused) {
    qvtest::FakeClock clock;
    const auto old = platform::steadyNow();
    for (std::int64_t id = 1000; id < 1000 + std::int64_t(markersKept) + 500; ++id) markers.entry(id).at = old;
    markers.entry(1000).busy = true;
    clock.advance(markerForget + 1s);
    markers.entry(1001).at = platform::steadyNow();
    markers.markerFor(5, 30s);
    EXPECT_LT(markers.size(), 16u);
    EXPECT_TRUE(markers.has(5));
    EXPECT_TRUE(markers.has(1000)) << "in flight";
    EXPECT_TRUE(markers.has(1001)) << "recent";
    EXPECT_FALSE(markers.has(1002));
}

}  // namespace
}  // namespace playtest
