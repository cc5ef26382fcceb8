// The rules behind the settler zone map, apart from the screen.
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

namespace settlerRulesTest {

using namespace desk;
using nlohmann::json;

// Builds a zone with just the fields the preset choice looks at; the rest keep their defaults.
game::SettlerZone zoneOf(int n, bool eligible, bool recommended, bool isDefault) {
    game::SettlerZone z;
    z.Number = n;
    z.Eligible = eligible;
    z.Recommended = recommended;
    z.Default = isDefault;
    return z;
}

TEST(SettlerRules, PresetChoice) {
    struct Case {
        const char* name;
        std::vector<game::SettlerZone> zones;
        // The wanted value is a position in the list, not a zone's Number: in the first case 2
        // means zone 3. When nothing qualifies it is -1, as in the last case, where zone 2 has
        // both marks but is not eligible.
        int want;
    };
    const Case cases[] = {
        {"the last eligible recommended", {zoneOf(1, true, true, false), zoneOf(2, true, false, true),
                                           zoneOf(3, true, true, false), zoneOf(4, false, true, false)}, 2},
        {"else the first eligible default", {zoneOf(1, false, false, true), zoneOf(2, true, false, true),
                                             zoneOf(3, true, false, true)}, 1},
        {"recommended beats an earlier default", {zoneOf(1, true, false, true), zoneOf(2, true, true, false)}, 1},
        {"a default after a recommended does not win", {zoneOf(1, true, true, false), zoneOf(2, true, false, true)}, 0},
        {"none", {zoneOf(1, true, false, false), zoneOf(2, false, true, true)}, -1},
    };
    for (const auto& c : cases) {
        game::SettlerZones z;
        z.Zones = c.zones;
        EXPECT_EQ(makeSettlerMap({}, z).sel, c.want) << c.name;
    }
}

TEST(SettlerRules, WhyTheMapDoesNotOpen) {
    game::SettlerZones z;
    z.Zones = {zoneOf(1, true, false, false)};
    // Limit is still 0 here, so even nine castles do not stop the map from opening.
    z.Castles = 9;
    EXPECT_EQ(settlerZonesWhy(z), "") << "limit 0 means no limit";
    z.Limit = 5;
    // Holding exactly the limit already refuses: 5 of 5 is told, while 4 of 5 below passes.
    z.Castles = 5;
    EXPECT_EQ(settlerZonesWhy(z), "You hold 5 castles, as many as you may.");
    z.Castles = 4;
    EXPECT_EQ(settlerZonesWhy(z), "");
    // Being recommended and the default does not make up for a zone that is not eligible. An empty
    // list gets the same answer.
    z.Zones = {zoneOf(1, false, true, true)};
    EXPECT_EQ(settlerZonesWhy(z), "No zone can take a settler of yours right now.");
    z.Zones.clear();
    EXPECT_EQ(settlerZonesWhy(z), "No zone can take a settler of yours right now.");
}

TEST(SettlerRules, NotesInTheirOrder) {
    game::SettlerZone z = zoneOf(3, false, false, false);
    z.Reason = "it is full";
    // Each field set here brings out one note. The warning agrees with its own numbers: 3 enemies
    // among 5 players are 60%, above the 40% the text names.
    z.EnemyWarn = true;
    z.Enemies = 3;
    z.Players = 5;
    z.Far = true;
    z.EmpireCastles = 2;
    auto notes = settlerNotes("ORC", z);
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].text, "Your empire [ORC] has 2 of its castles in this zone.");
    EXPECT_EQ(notes[1].text, "A settler of yours cannot go here: it is full.");
    EXPECT_EQ(notes[2].text, "Warning: 3 of the 5 players in this zone are your enemies (more than 40%).");
    EXPECT_EQ(notes[2].col, colBad);
    EXPECT_EQ(notes[3].text, "This zone is very far away from the zones where you have castles.");

    game::SettlerZone calm = zoneOf(1, true, false, false);
    EXPECT_TRUE(settlerNotes("", calm).empty()) << "no players, no warning: no enemy line";
    // With players but no EnemyWarn, the enemies are given as a plain count instead of a warning.
    calm.Players = 4;
    calm.Enemies = 1;
    auto one = settlerNotes("", calm);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text, "Enemies among its players: 1 of 4.");
}

TEST(SettlerRules, ZoneTilesAndMarks) {
    const rect area{100, 50, 800, 400};
    // One zone: a single tile of at most 150 px, centred.
    rect t = zoneTileRect(area, 1, 1, 0, 0);
    // One tile could be min(800, 400) = 400 px wide, so the cap of 150 decides. The space left
    // over is split evenly, which puts the tile at x = 425, y = 175.
    EXPECT_DOUBLE_EQ(t.w, 150);
    EXPECT_DOUBLE_EQ(t.x, 100 + (800 - 150) / 2.0);
    EXPECT_DOUBLE_EQ(t.y, 50 + (400 - 150) / 2.0);
    // A 10 x 5 grid: the side is the smaller fit; row 0 is the bottom row.
    rect bottom = zoneTileRect(area, 10, 5, 0, 0), top = zoneTileRect(area, 10, 5, 0, 4);
    // Both fits give 80 here, 800 / 10 and 400 / 5, so the grid fills the area and no centring
    // offset appears. Row 0 starts four tiles down, at 50 + 320 = 370, and row 4 at the top edge,
    // 50.
    EXPECT_DOUBLE_EQ(bottom.w, 80);
    EXPECT_DOUBLE_EQ(bottom.y, 50 + 4 * 80);
    EXPECT_DOUBLE_EQ(top.y, 50);
    EXPECT_DOUBLE_EQ(zoneTileRect(area, 10, 5, 3, 0).x, 100 + 3 * 80);

    // Size 0 counts as 1: the mark sits in the middle of the inner area.
    auto [x0, y0] = zoneMarkAt(0, 0, 100, 0, 0, 0);
    auto [x1, y1] = zoneMarkAt(0, 0, 100, 1, 0, 0);
    EXPECT_DOUBLE_EQ(x0, x1);
    EXPECT_DOUBLE_EQ(y0, y1);
    // In a 100 px cell the marks have 88 px across from 6, and 76 px down from 18. The single mark
    // takes the middle, (50, 56). Its y is counted up from the lower end, 18 + 76 = 94, which is
    // why higher rows get smaller values.
    EXPECT_DOUBLE_EQ(x1, 6 + 88 * 0.5);
    EXPECT_DOUBLE_EQ(y1, 18 + 76 - 76 * 0.5);
    // Mark row 0 is at the bottom.
    EXPECT_GT(zoneMarkAt(0, 0, 100, 4, 0, 0).second, zoneMarkAt(0, 0, 100, 4, 0, 3).second);
    // A small cell keeps a 3 px margin.
    EXPECT_DOUBLE_EQ(zoneMarkAt(0, 0, 20, 1, 0, 0).first, 3 + 14 * 0.5);
    // The zones get the height left after a fixed 282 px, so a box 800 px high leaves them 518.
    EXPECT_DOUBLE_EQ(settlerMapArea({0, 0, 1000, 800}).h, 800 - 282);
}

}  // namespace settlerRulesTest
