// The rules behind terrain orders and water kinds, apart from the screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/game/model.hpp"
#include "desk/game.hpp"
#include "desk/play/demolish.hpp"
#include "desk/play/research_window.hpp"
#include "desk/play/settlers.hpp"
#include "desk/play/terrain_orders.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/palette.hpp"

namespace terrainRulesTest {

using namespace desk;
using nlohmann::json;

// A map holding water on the given cells (and a tree beside, which is no water).
void waterMap(game::Map& m, const std::vector<std::pair<int, int>>& cells) {
    // Ids count up from 1 through the water cells and on into the two extra things, so no two
    // entities share one.
    json ents = json::array();
    std::int64_t id = 1;
    for (auto [x, y] : cells)
        ents.push_back({{"id", id++}, {"class", "nature"}, {"type", game::NatureWater}, {"x", x}, {"y", y}});
    // This tree and the building below are in each map, at 0, 0 and 1, 0. The building carries the
    // water type number under another class, so a lookup that compares the type alone would take
    // it for water. New cases should keep their water clear of these two cells.
    ents.push_back({{"id", id++}, {"class", "nature"}, {"type", game::NatureTree}, {"x", 0}, {"y", 0}});
    ents.push_back({{"id", id++}, {"class", "building"}, {"type", game::NatureWater}, {"x", 1}, {"y", 0}});
    // A gtest ASSERT can only stand in a function returning void, which is why the map is filled
    // through a reference and not returned.
    ASSERT_TRUE(m.Apply("snapshot", json{{"entities", ents}}.dump()));
}

// With a reach of 4 a castle covers cells up to 4 away on each axis, edges included. Cell 12, 12
// is 8 from the first castle, so the second one, 2 away, answers before the third that stands
// right on it. Cell 16, 16 is exactly 4 from 20, 20. Cell 14, 6 is 4 off on both axes from 10, 10,
// which a circle of radius 4 would leave out.
TEST(TerrainRules, KeyIsTheFirstCoveringCastle) {
    game::Player p;
    p.Castles = {{20, 20, 1}, {10, 10, 1}, {12, 12, 1}};
    EXPECT_EQ(terrainKey(p, 4, 12, 12), (std::pair{10, 10})) << "the list's order, not the nearest";
    EXPECT_EQ(terrainKey(p, 4, 16, 16), (std::pair{20, 20}));
    EXPECT_EQ(terrainKey(p, 4, 14, 6), (std::pair{10, 10})) << "a square, not a circle";
    EXPECT_FALSE(terrainKey(p, 4, 30, 30));
    EXPECT_FALSE(terrainKey(game::Player{}, 4, 10, 10));
}

TEST(TerrainRules, SectionsShownFromTheCastlesAnswer) {
    game::TerrainInfo base;
    base.Dug = {{5, 5}, {6, 5}};
    base.Cleared = {{7, 7}};
    // Two of three tiles are dug, so one is left and the table can expect digging to be enabled.
    // The block after the loop adds the third.
    base.DugMax = 3;
    struct Case {
        const char* name;
        bool canClear, canDig;
        int type, x, y;
        terrainSections want;
    };
    // Type 0 stands for a cell with nothing on it. A tile the castle dug keeps its fill section
    // when digging is no longer allowed, only disabled. Planting takes both a cleared cell and the
    // right to clear, and in these cases the cell section appears only where digging or planting
    // does.
    const Case cases[] = {
        {"tree, may clear", true, false, game::NatureTree, 1, 1, {.treeClear = true}},
        {"tree, may not", false, true, game::NatureTree, 1, 1, {}},
        {"own dug tile", false, true, game::NatureWater, 5, 5, {.fill = true, .fillEnabled = true}},
        {"own dug tile, digging gone", false, false, game::NatureWater, 5, 5, {.fill = true}},
        {"water not dug", true, true, game::NatureWater, 9, 9, {}},
        {"other nature", true, true, game::NatureGold, 7, 7, {}},
        {"cleared cell", true, true, 0, 7, 7, {.cell = true, .dig = true, .digEnabled = true, .plant = true}},
        {"cleared cell, no clearing", false, true, 0, 7, 7, {.cell = true, .dig = true, .digEnabled = true}},
        {"cleared cell, nothing allowed", false, false, 0, 7, 7, {}},
        {"plain cell, clearing only", true, false, 0, 8, 8, {}},
        {"plain cell, digging", false, true, 0, 8, 8, {.cell = true, .dig = true, .digEnabled = true}},
    };
    // The sections are compared field by field, so a field added to terrainSections has to be
    // added here too, or a difference in it would go unnoticed.
    auto same = [](const terrainSections& a, const terrainSections& b) {
        return a.treeClear == b.treeClear && a.fill == b.fill && a.fillEnabled == b.fillEnabled && a.cell == b.cell &&
               a.dig == b.dig && a.digEnabled == b.digEnabled && a.plant == b.plant;
    };
    for (const auto& c : cases) {
        // Each case changes a copy, so the two permissions never leak into the next one.
        game::TerrainInfo t = base;
        t.CanClear = c.canClear;
        t.CanDig = c.canDig;
        EXPECT_TRUE(same(terrainSectionsFor(t, c.type, c.x, c.y), c.want)) << c.name;
    }
    game::TerrainInfo full = base;
    full.CanDig = true;
    full.Dug.push_back({1, 1});
    const auto s = terrainSectionsFor(full, 0, 8, 8);
    EXPECT_TRUE(s.dig);
    EXPECT_FALSE(s.digEnabled) << "3 of 3 dug";
    EXPECT_TRUE(inList(base.Dug, 6, 5));
    EXPECT_TRUE(inList({{6, 5, 9}}, 6, 5)) << "zones are not compared";
}

// What each button asks before its order, and what the order and its toast are.
TEST(TerrainRules, EachChangeAsksItsOwnQuestion) {
    // The apart text is the name put into the extra line about touching other water; when it is
    // empty that line is left out, as the two dig cases show.
    struct Case {
        desk::terrainChange change;
        std::string apart;
        desk::terrainQuestion want;
    };
    const Case cases[] = {
        {desk::terrainChange::dig, "", {"Dig a lake tile?", {"Dig a lake tile at 12, 12?", "It costs nothing, and you can fill it again later."}, "Dig", "dig_water", "The lake tile is dug."}},
        {desk::terrainChange::dig,
         "Hydraulics",
         {"Dig a lake tile?",
          {"Dig a lake tile at 12, 12?", "It costs nothing, and you can fill it again later.",
           "(Without Hydraulics a tile may not touch other water.)"},
          "Dig",
          "dig_water",
          "The lake tile is dug."}},
        {desk::terrainChange::fill, "", {"Fill this lake tile?", {"The lake tile at 12, 12 becomes ground again.", "It costs nothing, and you can dig it again later."}, "Fill tile", "fill_water", "The tile is filled."}},
        {desk::terrainChange::clear, "", {"Clear this tree?", {"The tree at 12, 12 is removed (the sawmills beside it lose its bonus).", "It costs nothing, and you can plant it back later."}, "Clear tree", "clear_tree", "The tree is cleared."}},
        {desk::terrainChange::plant, "", {"Plant a tree?", {"Plant a tree at 12, 12, where you cleared one?"}, "Plant", "plant_tree", "The tree is planted."}},
    };
    for (const auto& c : cases) {
        const auto got = desk::terrainQuestionFor(c.change, 12, 12, c.apart);
        // Both dig cases have the same op, so the apart text is added to tell them apart in a
        // failure.
        SCOPED_TRACE(c.want.op + " " + c.apart);
        EXPECT_EQ(got.title, c.want.title);
        EXPECT_EQ(got.lines, c.want.lines);
        EXPECT_EQ(got.verb, c.want.verb);
        EXPECT_EQ(got.op, c.want.op);
        EXPECT_EQ(got.done, c.want.done);
    }
}

// Water cells that touch, diagonally too, form one group. A full square of up to 3 by 3 is a lake
// with its side length; another shape is a river with side 0.
TEST(TerrainRules, WaterKinds) {
    std::vector<std::pair<int, int>> full3, less1, ten;
    // Nine cells from 10, 10 to 12, 12 are pushed column by column, so pop_back takes away the
    // corner 12, 12, and the tenth cell at 13, 12 touches that same corner's place in the full
    // square.
    for (int x = 10; x < 13; ++x)
        for (int y = 10; y < 13; ++y) full3.push_back({x, y});
    less1 = full3;
    less1.pop_back();
    ten = full3;
    ten.push_back({13, 12});
    const knownArea wide{0, 0, 100, 100};
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        int x, y;
        std::optional<knownArea> known;
        waterKind kind;
        int side;
    };
    // A group on the edge of the known area may go on beyond it, so its kind is none. Ten cells
    // are a river even then, because no further cell could make them a 3 by 3 lake. With no area
    // given there is no edge to touch, so the cell at x 0 is a lake.
    const Case cases[] = {
        {"one cell", {{10, 10}}, 10, 10, wide, waterKind::lake, 1},
        {"diagonal pair", {{10, 10}, {11, 11}}, 11, 11, wide, waterKind::river, 0},
        {"full 3x3", full3, 11, 11, wide, waterKind::lake, 3},
        {"3x3 less one", less1, 10, 10, wide, waterKind::river, 0},
        {"ten cells", ten, 10, 10, wide, waterKind::river, 0},
        {"ten cells past the known edge", ten, 10, 10, knownArea{11, 11, 12, 12}, waterKind::river, 0},
        {"touching the known edge", {{10, 10}}, 10, 10, knownArea{10, 0, 100, 100}, waterKind::none, 0},
        {"one in from the edge", {{10, 10}}, 10, 10, knownArea{9, 9, 11, 11}, waterKind::lake, 1},
        {"no known area given", {{0, 5}}, 0, 5, std::nullopt, waterKind::lake, 1},
        {"not water", {{10, 10}}, 0, 0, wide, waterKind::none, 0},
        {"water-typed building is not water", {}, 1, 0, wide, waterKind::none, 0},
        {"2x2 square", {{1, 5}, {2, 5}, {1, 6}, {2, 6}}, 1, 5, wide, waterKind::lake, 2},
        {"straight line of 3", {{1, 5}, {2, 5}, {3, 5}}, 1, 5, wide, waterKind::river, 0},
    };
    for (const auto& c : cases) {
        game::Map m;
        waterMap(m, c.cells);
        auto [kind, side] = waterKindOf(m, c.x, c.y, c.known);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(side, c.side) << c.name;
    }
    // A lake shows its side twice, as in 1 x 1. For kind none the name and description given come
    // back unchanged.
    EXPECT_EQ(waterTextFor({waterKind::lake, 1}, "Water", "d").first, "Lake (1 x 1)");
    EXPECT_EQ(waterTextFor({waterKind::river, 0}, "Water", "d").first, "River");
    EXPECT_EQ(waterTextFor({waterKind::none, 0}, "Water", "d"), (std::pair<std::string, std::string>{"Water", "d"}));
}

}  // namespace terrainRulesTest
