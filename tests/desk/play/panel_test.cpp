// The side panel: its cursor rows, the helpers that write amounts and costs,
// the top bar's numbers, the action lists, the right-click order, and a
// house built end to end against the local world.
#include <gtest/gtest.h>

#include <cmath>

#include "desk/play/works.hpp"
#include "desk/play/panel.hpp"
#include "common/play_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using nlohmann::json;

TEST(PanelWords, NumbersAndAmounts) {
    struct {
        std::int64_t n;
        const char* want;
    } nums[] = {{0, "0"}, {-5, "-5"}, {999, "999"}, {1000, "1,000"}, {1234, "1,234"}, {-1234, "-1,234"},
                {-100000, "-100,000"}, {1234567, "1,234,567"}};
    for (const auto& c : nums) EXPECT_EQ(game::Num(c.n), c.want) << c.n;

    struct {
        double v;
        const char* amt;
        const char* sign;
    } amounts[] = {{0, "0", "+0"},         {2.5, "2.5", "+2.5"},     {3.0, "3", "+3"},        {0.04, "0", "+0"},
                   {9.96, "10", "+10"},    {99.96, "100", "+100"},   {1234.5, "1,235", "+1,235"},
                   {-1234.5, "-1,235", "-1,235"}, {-2.5, "-2.5", "-2.5"}, {12.5, "12", "+12"}};
    for (const auto& c : amounts) {
        EXPECT_EQ(amt(c.v), c.amt) << c.v;
        EXPECT_EQ(signedAmt(c.v), c.sign) << c.v;
    }
}

TEST(PanelWords, ThePopulationLineTakesTheShortFormOnNarrowWindowsAndWhenItWouldReachTheButtons) {
    ASSERT_TRUE(loadFontOnce());
    struct {
        int w;
        double room;
        const char* want;
    } cases[] = {{1249, 500, "Pop 12 / 40"}, {1250, 500, "Population 12 / 40"},
                 {1280, 60, "Pop 12 / 40"},  {1280, 0, "Pop 12 / 40"}};
    for (const auto& c : cases) EXPECT_EQ(popLine(c.w, 12, 40, c.room), c.want) << c.w << " " << c.room;
}

TEST(PanelWords, NeedNamesWhatIsMissingInOrder) {
    game::Player p;
    p.Gold = 300;
    p.Food = 250;
    EXPECT_EQ(need(&p, {.Food = 200, .Gold = 500}), "Needs 200 gold more");
    EXPECT_EQ(need(&p, {.Food = 300, .Iron = 5, .Gold = 500, .Wood = 1}),
              "Needs 200 gold, 1 wood, 5 iron, 50 food more");
    EXPECT_EQ(need(&p, {.Food = 250, .Gold = 300}), "");
    EXPECT_EQ(need(&p, {}), "");
}

TEST(PanelWords, FittingStaysWithinItsBounds) {
    ASSERT_TRUE(loadFontOnce());
    EXPECT_EQ(sizeToFit("Short", 500, 15, 10), 15);
    EXPECT_EQ(sizeToFit(std::string(300, 'W'), 100, 15, 10), 10);
    const double s = sizeToFit("A label of some length", 150, 15, 10);
    EXPECT_LE(textWidth("A label of some length", s), 150);
    EXPECT_GT(s, 10);
    game::Resources cost{.Food = 1200, .Iron = 300, .Gold = 45000, .Wood = 7};
    EXPECT_EQ(costRowSize(nullptr, cost, "", 1000), 12);
    EXPECT_EQ(costRowSize(nullptr, cost, std::string(200, 'x'), 100), 8);
    const double c = costRowSize(nullptr, cost, "2 min", 190);
    EXPECT_GE(c, 8.5);
    EXPECT_LE(costWidth(nullptr, cost, c) + 8 * c / 12 + textWidth("2 min", c), 190);
    // A cost of all zeros takes no room.
    EXPECT_EQ(costWidth(nullptr, {}, 12), 0);
}

TEST(PanelWords, EnergyGrowsAtItsRateWithinItsBounds) {
    game::Entity e;
    e.Energy = 10;
    e.MaxEnergy = 50;
    e.EnergyRate = 2;
    e.EnergyAt = 1'000'000;
    EXPECT_EQ(desk::energyAt(e, 1'003'000), 16);
    EXPECT_EQ(desk::energyAt(e, 1'000'000 + 3'600'000), 50);
    e.EnergyRate = -2;
    EXPECT_EQ(desk::energyAt(e, 1'000'000 + 3'600'000), 0);
    e.EnergyAt = 0;
    EXPECT_EQ(desk::energyAt(e, 5'000'000), 10);
}

class SidePanel : public Play {
protected:
    void enterVillage() {
        enter();
        // The vision frame follows the snapshot; until it is in, every cell counts as seen.
        ASSERT_TRUE(until([&] {
            return connected() && session()->map().Len() > 20 && cam().centered() && session()->catalog() &&
                   ps->player() && session()->map().Fog();
        }));
        // Tests put castles, units and markers on the client's map that the world lacks.
        ASSERT_NO_FATAL_FAILURE(viewAnswered());
    }
    // A panel over a clip of the canvas.
    panel cursor(const rect& clip) {
        return panel(g->assets.get(), screen, clip, ps->player().get());
    }
    std::pair<int, int> at(int x, int y) {
        auto [sx, sy] = cam().screenOf(ps->mapRect(*g), x, y);
        return {int(std::lround(sx)), int(std::lround(sy))};
    }
    void rightClickCell(int x, int y) {
        auto [px, py] = at(x, y);
        auto& in = gfx::input();
        in.mouseX = px;
        in.mouseY = py;
        in.mouseDown[int(gfx::MouseButton::Right)] = true;
        tick();
    }
    std::string toast() const { return notices().toast().text; }
};

TEST_F(SidePanel, EveryRowAdvancesTheCursorWhetherItShowsOrNot) {
    enterVillage();
    struct Case {
        const char* name;
        std::function<void(panel&)> row;
        double advance;
    };
    const std::vector<Case> rows = {
        {"heading", [](panel& p) { p.heading("Build here"); }, 36},
        {"note of two lines",
         [](panel& p) { p.note("A note long enough to take two lines at this width in the panel, surely.", colDim); },
         34},
        {"bar", [](panel& p) { p.bar(0.5, "half"); }, 24},
        {"item", [](panel& p) { p.item("House", {}, "", true, "", {}); }, 46},
        {"buttons", [](panel& p) { p.buttons({"A", "B"}, {true, true}); }, 38},
        {"cost row", [](panel& p) { p.costRow("Cost", {.Gold = 5}); }, 42},
        {"key and value", [](panel& p) { p.kv(nullptr, std::nullopt, "a", "b", colText); }, 20},
        {"rule", [](panel& p) { p.rule(); }, 5},
    };
    for (const auto& r : rows) {
        for (double top : {0.0, -2000.0}) {  // in view, then far above the clip
            panel p = cursor({900, 300, 310, 300});
            p.y = top;
            r.row(p);
            EXPECT_EQ(p.y - top, r.advance) << r.name << " at " << top;
        }
    }
}

TEST_F(SidePanel, ADisabledCardOrButtonNeverTakesTheClick) {
    enterVillage();
    const rect clip{900, 300, 310, 300};
    ui().pendingClick = {.x = 950, .y = 320, .ok = true};
    EXPECT_FALSE(cursor(clip).item("House", {.Wood = 50}, "", false, "Needs 50 wood more", {}));
    EXPECT_FALSE(cursor(clip).item("House", {.Wood = 50}, "", false, "", {}));
    EXPECT_TRUE(cursor(clip).item("House", {.Wood = 50}, "", true, "", {}));
    EXPECT_EQ(cursor(clip).buttons({"A", "B"}, {false, false}), -1);
    // A click above the clip is no click for a card that pokes out above it.
    ui().pendingClick = {.x = 950, .y = 295, .ok = true};
    panel p = cursor(clip);
    p.y = -20;
    EXPECT_FALSE(p.item("House", {}, "", true, "", {}));
    ui().pendingClick = {};
}

TEST_F(SidePanel, TerritoryAndCastleLookups) {
    enterVillage();
    auto me = ps->player();
    const int r = session()->catalog()->Book.Castle.Radius;
    ASSERT_GT(r, 0);
    EXPECT_TRUE(desk::inTerritory(session()->catalog().get(), me.get(), 10 + r, 10 - r));
    EXPECT_FALSE(desk::inTerritory(session()->catalog().get(), me.get(), 10 + r + 1, 10));
    EXPECT_FALSE(desk::inTerritory(session()->catalog().get(), me.get(), 10, 10 - r - 1));
    // Two own castles covering the same cell, the higher id first: the lower id wins.
    json second = {{"id", 5000}, {"class", "building"}, {"type", 2}, {"x", 12}, {"y", 12}, {"owner", 7}};
    json first = {{"id", 50}, {"class", "building"}, {"type", 2}, {"x", 11}, {"y", 12}, {"owner", 7}};
    game::Map castles;
    ASSERT_TRUE(castles.Apply("change", json{{"type", "change"}, {"kind", "add"}, {"entity", second}}.dump()));
    ASSERT_TRUE(castles.Apply("change", json{{"type", "change"}, {"kind", "add"}, {"entity", first}}.dump()));
    auto c = desk::castleCovering(session()->catalog().get(), castles, me.get(), 13, 13);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->ID, 50);
    EXPECT_FALSE(desk::castleCovering(session()->catalog().get(), castles, me.get(), 40, 40));
    EXPECT_EQ(desk::techLabel(session()->catalog().get(), 17), "Military science");
    EXPECT_EQ(desk::techLabel(session()->catalog().get(), 7), "tech 7");
}

TEST_F(SidePanel, RightClickOrdersFollowWhatIsOnTheCell) {
    enterVillage();
    // The king (unit 32 at 11,9) is selected.
    std::int64_t king = 0;
    session()->map().Each([&](const game::Entity& e) {
        if (e.Type == 32) king = e.ID;
    });
    ASSERT_NE(king, 0);
    selectThing(king);
    // What a right click asks: a warning toast, or the world for a quote whose
    // answer opens a confirmation (then closed, so the next click reaches the map).
    auto rightClick = [&](int x, int y) -> std::string {
        const auto moves = sent("move_options"), attacks = sent("attack_check");
        const auto said = notices().toast().until;
        ps->centreOn(x, y);
        tick();
        rightClickCell(x, y);
        if (notices().toast().until != said) return toast();
        if (!until([&] { return dlg().isOpen(); })) return "nothing";
        std::string asked = sent("move_options") > moves ? "move_options" : sent("attack_check") > attacks ? "attack_check" : "?";
        tap(gfx::Key::Escape);
        tick();
        return asked + ": " + (notices().toast().until != said ? toast() : "");
    };
    struct Case {
        const char* name;
        int x, y;
        std::string got;
    } cases[] = {
        {"a tree", 3, 14, "That place is taken."},
        {"fog", 60, 60, "You cannot see that place."},
        {"a free cell", 11, 11, "move_options: "},
        {"an enemy unit", 18, 13, "attack_check: "},
    };
    for (const auto& c : cases) EXPECT_EQ(rightClick(c.x, c.y), c.got) << c.name;
    // An enemy building that shares a cell with one of our units is the target.
    // The camera moves there first: the world's answer for the new view would take the unit away again.
    ps->centreOn(20, 15);
    tick();
    ASSERT_NO_FATAL_FAILURE(viewAnswered());
    json own = {{"id", 6000}, {"class", "unit"}, {"type", 19}, {"x", 20}, {"y", 15}, {"owner", 7}};
    srv.push(json{{"type", "change"}, {"kind", "add"}, {"entity", own}}.dump());
    ASSERT_TRUE(until([&] { return session()->map().Get(6000).has_value(); }));
    world->silence(true);
    rightClickCell(20, 15);
    ASSERT_TRUE(until([&] { return sent("attack_check") == 2; }));
    std::int64_t stronghold = 0;
    session()->map().Each([&](const game::Entity& e) {
        if (e.Type == 39) stronghold = e.ID;
    });
    json asked;
    for (const auto& t : srv.received())
        if (auto j = json::parse(t, nullptr, false); j.is_object() && j.value("op", "") == "attack_check") asked = j;
    EXPECT_EQ(asked.value("target", std::int64_t(0)), stronghold);  // not our own unit
    world->silence(false);
    // A marker alone leaves the cell free.
    ps->centreOn(12, 13);
    tick();
    ASSERT_NO_FATAL_FAILURE(viewAnswered());
    json mark = {{"id", 6001}, {"class", "reservation"}, {"type", 0}, {"x", 12}, {"y", 13}, {"owner", 7}};
    srv.push(json{{"type", "change"}, {"kind", "add"}, {"entity", mark}}.dump());
    ASSERT_TRUE(until([&] { return session()->map().Get(6001).has_value(); }));
    EXPECT_EQ(rightClick(12, 13), "move_options: ");
}

TEST_F(SidePanel, AHouseIsBuiltOnAFreeCellAndTheSelectionMovesToIt) {
    enterVillage();
    const auto before = ps->player();
    // An empty cell in the territory, selected with a click.
    auto [px, py] = at(11, 11);
    clickAt(px, py);
    ASSERT_TRUE(cam().selCell().ok);
    EXPECT_EQ(cam().selCell().x, 11);
    EXPECT_EQ(cam().selCell().y, 11);
    // The castle's terrain answer puts its section (heading, note, one button) above the build list.
    ASSERT_TRUE(until([&] { return desk::playPeek::terrain(*ps).contains({10, 10}) && desk::playPeek::terrain(*ps).at({10, 10}).info; }));
    tick();
    shoot("panel_build.png");
    // The cards follow the rule book's build order; the barracks costs wood and gold.
    const rect area = side().listArea();
    ASSERT_GT(area.h, 40);
    const double firstCard = area.y + (36 + 17 + 38) + 8 + 28;
    const auto order = session()->catalog()->Buildable(before->Race);
    const auto hall = std::find_if(order.begin(), order.end(), [](const auto& o) { return o.Name == "Warden Hall"; });
    ASSERT_NE(hall, order.end());
    clickAt(int(area.x + 100), int(firstCard + 46 * double(hall - order.begin()) + 20));
    // The answer names the new hall (the map may show it a frame earlier).
    ASSERT_TRUE(until([&] { return toast() == "Building a Warden Hall."; })) << toast();
    EXPECT_NE(cam().sel(), 0);
    EXPECT_FALSE(cam().selCell().ok);
    ASSERT_TRUE(until([&] { return session()->map().Get(cam().sel()).has_value(); }));
    EXPECT_EQ(session()->map().Get(cam().sel())->Type, 5);
    ASSERT_TRUE(until([&] { return ps->player() && ps->player()->Wood == before->Wood - 150; }));
    EXPECT_EQ(ps->player()->Gold, before->Gold - 50);
    tick();
    shoot("panel_built.png");

    // The same cell again, on a map that has not shown the hall yet: the world
    // says it is taken, and the toast says so.
    const std::int64_t hallID = cam().sel();
    srv.push(json{{"type", "change"}, {"kind", "remove"}, {"entity", json{{"id", hallID}}}}.dump());
    ASSERT_TRUE(until([&] { return !session()->map().Get(hallID); }));
    clickCell(11, 11);
    ASSERT_TRUE(cam().selCell().ok);
    tick();
    clickAt(int(area.x + 100), int(firstCard + 20));
    ASSERT_TRUE(until([&] { return toast() == "Something is in the way there."; })) << toast();
    EXPECT_TRUE(notices().toast().bad);
}

// The build answer's key is matched in any case, and the toast puts the right
// article before the building's name.
TEST_F(SidePanel, TheBuildAnswerIsReadInAnyCaseAndTheToastReadsRight) {
    enterVillage();
    auto [px, py] = at(11, 11);
    clickAt(px, py);
    ASSERT_TRUE(cam().selCell().ok);
    ASSERT_TRUE(until([&] { return desk::playPeek::terrain(*ps).contains({10, 10}) && desk::playPeek::terrain(*ps).at({10, 10}).info; }));
    tick();
    const rect area = side().listArea();
    const double firstCard = area.y + (36 + 17 + 38) + 8 + 28;
    const auto order = session()->catalog()->Buildable(ps->player()->Race);
    struct Case {
        const char* name;
        const char* key;
        const char* toast;
    } cases[] = {{"Elven Sawmill", "ENTITY", "Building an Elven Sawmill."},
                 {"Warden Hall", "Entity", "Building a Warden Hall."}};
    world->silence(true);
    std::int64_t id = 4200;
    for (const auto& c : cases) {
        clickCell(11, 11);
        ASSERT_TRUE(cam().selCell().ok) << c.name;
        tick();
        const auto it = std::find_if(order.begin(), order.end(), [&](const auto& o) { return o.Name == c.name; });
        ASSERT_NE(it, order.end()) << c.name;
        const auto asked = sent("build");
        clickAt(int(area.x + 100), int(firstCard + 46 * double(it - order.begin()) + 20));
        ASSERT_TRUE(until([&] { return sent("build") > asked; })) << c.name;
        ++id;
        // The world's answer, its key in the case given.
        srv.push(json{{"type", "result"}, {"id", session()->lastOrderID()}, {"ok", true}, {"data", {{c.key, id}}}}.dump());
        ASSERT_TRUE(until([&] { return cam().sel() == id; })) << c.name;
        EXPECT_EQ(toast(), c.toast);
    }
    world->silence(false);
}

TEST_F(SidePanel, OpenGroundOutsideTheTerritorySaysWhere) {
    enterVillage();
    // The first cell east of the territory, selected with a click.
    const int x = 10 + session()->catalog()->Book.Castle.Radius + 1;
    ASSERT_FALSE(desk::inTerritory(session()->catalog().get(), ps->player().get(), x, 10));
    selectCell(x, 10);
    tick();
    EXPECT_EQ(side().listHeight(), 36 + 17 * 2.0) << "a heading and a two-line note";
}

}  // namespace
}  // namespace playtest
