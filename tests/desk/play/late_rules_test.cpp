// The rules behind the research window, demolition, the settler zone map and
// terrain orders, checked apart from the screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/game/model.hpp"
#include "desk/game.hpp"
#include "desk/play/demolish.hpp"
#include "desk/play/research_window.hpp"
#include "desk/play/settlers.hpp"
#include "desk/play/terrain_orders.hpp"
#include "desk/ui/palette.hpp"
#include "desk/ui/draw.hpp"

namespace lateRulesTest {

using namespace desk;
using nlohmann::json;

// Each case sets a castle's done and researching lists against one tech, ID 5 with needs 1 and 2.
// Together they fix the order of the checks: Techs is looked at first, then Researching, and the
// needs last. A tech can therefore be done or under way while its needs are absent.
TEST(ResearchRules, TechStateTakesDoneThenResearchingThenMissingNeeds) {
    const game::Tech t{.ID = 5, .Needs = {1, 2}};
    struct Case {
        const char* name;
        game::CastleTechs at;
        techState want;
    };
    const Case cases[] = {
        {"nothing known", {}, techLocked},
        {"one need missing", {.Techs = {1}}, techLocked},
        {"all needs", {.Techs = {1, 2}}, techAvailable},
        {"researching while locked", {.Techs = {}, .Researching = {5}}, techInProgress},
        {"done beats researching", {.Techs = {5}, .Researching = {5}}, techDone},
        {"done without its needs", {.Techs = {5}}, techDone},
    };
    // EXPECT keeps the loop going after a failure, so one run reports every wrong case by its
    // name.
    for (const auto& c : cases) EXPECT_EQ(techStateOf(c.at, t), c.want) << c.name;
    EXPECT_EQ(techStateOf({}, game::Tech{.ID = 9}), techAvailable) << "a tech needing nothing";

    game::Player p;
    // Two entries share the cell (3, 4) on purpose. The lookup must return the one with tech 1,
    // neither the second entry nor a merged list of 1 and 2.
    p.CastleTechs = {{.X = 3, .Y = 4, .Techs = {1}}, {.X = 3, .Y = 4, .Techs = {2}}, {.X = 5, .Y = 4, .Techs = {3}}};
    EXPECT_EQ(castleTechsAt(p, {3, 4}).Techs, std::vector<int>{1}) << "the first entry at the cell";
    // (4, 3) is the first cell with its axes swapped, and no entry lies there. The answer is then
    // an entry without techs, not an error.
    EXPECT_TRUE(castleTechsAt(p, {4, 3}).Techs.empty());
    EXPECT_EQ(techTextColor(techLocked), colDim);
    EXPECT_EQ(techLook(techInProgress).word, "researching");
}

// The list takes 40 percent of the window and stops at 330: 500 gives 200, 825 gives exactly 330,
// and 1600 would give 640 but is held at 330.
TEST(ResearchRules, ListWidthAndWhichRowsShowAWord) {
    struct Case {
        double window, list;
    };
    for (auto c : {Case{500, 200}, Case{600, 240}, Case{749, 299.6}, Case{825, 330}, Case{1600, 330}})
        EXPECT_DOUBLE_EQ(techListWidth(c.window), c.list) << c.window;
    // Below 300 px only research under way keeps its word (its time).
    for (techState s : {techLocked, techAvailable, techDone}) {
        // A window of 749 gives a list of 299.6 px, just too narrow, and 750 gives exactly 300, so
        // the limit itself still shows the word.
        EXPECT_FALSE(techWordShown(s, techListWidth(749))) << s;
        EXPECT_TRUE(techWordShown(s, techListWidth(750))) << s;
    }
    EXPECT_TRUE(techWordShown(techInProgress, 200));
}

TEST(ResearchRules, LegendWrapsWhereAWordWouldRunOver) {
    // The row counts depend on measured text, so without the font the sums below would mean
    // nothing and the test stops here.
    ASSERT_TRUE(loadFontOnce());
    double whole = 0;
    // An entry takes 16 px before its word, the word at size 12, and 14 px after it. The sum is
    // the width at which all entries stand on one row, including the space after the last.
    for (techState s : techLegendStates) whole += 16 + textWidth(techLook(s).word, 12) + 14;
    EXPECT_EQ(techLegendRows(whole), 1);
    EXPECT_EQ(techLegendRows(whole - 14), 1) << "the last entry's trailing space does not count";
    // At whole - 14 the last word just fits. One pixel less pushes that entry to a second row.
    EXPECT_EQ(techLegendRows(whole - 15), 2);
    // No entry fits into 1 px, so each gets its own row. Wrapping before the first entry as well
    // would give 5.
    EXPECT_EQ(techLegendRows(1), 4) << "one entry a row, never an empty first row";
}

TEST(ResearchRules, CostTextAndSharedWindowHelpers) {
    EXPECT_EQ(costText({}), "free");
    EXPECT_EQ(costText({.Food = -5}), "free") << "nothing positive";
    EXPECT_EQ(costText({.Gold = 300, .Wood = 100}), "300 gold, 100 wood");
    // The initialiser has to follow the struct's field order, but the text has its own: gold,
    // iron, food, wood. Thousands are grouped with a comma, and fields left at zero are not
    // listed.
    EXPECT_EQ(costText({.Food = 1200, .Iron = 7, .Gold = 1, .Wood = 2}), "1 gold, 7 iron, 1,200 food, 2 wood");

    auto [w, h] = defaultWinSize({0, 0, 1000, 600});
    // Two thirds of 760 is about 506.7, and 1.1 times 480 is 528.
    EXPECT_DOUBLE_EQ(w, 2.0 / 3.0 * 760);
    EXPECT_DOUBLE_EQ(h, 1.1 * 480);
    // std::tie assigns to the two names bound above, as a structured binding cannot be assigned as
    // a whole. The area is three times as wide here but the window less than twice, so its size
    // does not simply grow in proportion.
    std::tie(w, h) = defaultWinSize({0, 0, 3000, 2000});
    EXPECT_DOUBLE_EQ(w, 1000);
    EXPECT_DOUBLE_EQ(h, 1100);

    // The corners are cut to whole pixels, not the size: 10.9 + 5.5 = 16.4 becomes 16 and 20.2 +
    // 4.9 = 25.1 becomes 25. Cutting the width to 5 first would end the box at 15.
    EXPECT_EQ(rectImage({10.9, 20.2, 5.5, 4.9}), (pixBox{10, 20, 16, 25}));
    // The far corner is (10 - 4, 20 - 30) = (6, -10), which lies before the near one, so the two
    // change places on both axes.
    EXPECT_EQ(rectImage({10, 20, -4, -30}), (pixBox{6, -10, 10, 20})) << "reversed corners are swapped";
    // -1.5 becomes -1 and -1.5 + 1 = -0.5 becomes 0. Rounding down would give -2 and -1 instead.
    EXPECT_EQ(rectImage({-1.5, 0, 1, 1}), (pixBox{-1, 0, 0, 1})) << "cut toward zero";

    // The castle menu never scrolls past the point where the last castle is its last row.
    struct Case {
        int scroll, castles, shown, want;
    };
    // The highest scroll is castles less shown rows, 10 - 4 = 6, so 9 comes back as 6. With 3
    // castles and 4 rows that limit is -1, and the lower bound of 0 has to win, or the menu would
    // start before its first castle.
    for (auto c : {Case{0, 10, 4, 0}, Case{9, 10, 4, 6}, Case{-3, 10, 4, 0}, Case{2, 3, 4, 0}, Case{6, 10, 4, 6}})
        EXPECT_EQ(techMenuClamp(c.scroll, c.castles, c.shown), c.want) << c.scroll << " " << c.castles;
}

TEST(DemolishRules, ConfirmationLinesFollowTheReason) {
    ASSERT_TRUE(loadFontOnce());
    demolishQuote q{.Refund = {.Gold = 300, .Wood = 100}, .Percent = 100, .Reason = "fresh"};
    auto lines = demolishLines("sawmill", q);
    // A title, at least one line of reason and the refund line are expected. The loop and the
    // comparisons below rely on that shape.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Demolish the sawmill?");
    std::string reason;
    // The reason may be spread over several lines. Joining everything between the first and last
    // line with single spaces checks the sentence without fixing where it breaks.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) reason += (reason.empty() ? "" : " ") + lines[i];
    EXPECT_EQ(reason, "It was never used and is under 24 hours old: you get all of its cost back.");
    EXPECT_EQ(lines.back(), "You get back: 300 gold, 100 wood.");

    struct Case {
        const char* reason;
        const char* starts;
    };
    // The last case is a reason the rules do not know, which gets the general sentence instead of
    // an empty line.
    for (auto c : {Case{"old", "It is more than 24 hours old"}, Case{"used", "It has been used"},
                   Case{"free", "It cost nothing"}, Case{"upgraded", "It has been upgraded"},
                   Case{"weird", "Nothing comes back."}}) {
        auto l = demolishLines("farm", {.Percent = 0, .Reason = c.reason});
        ASSERT_GE(l.size(), 2u);
        // rfind with position 0 can match only at the very start, so this is a starts-with check.
        // Only the beginning is compared because the rest of the sentence may stand on later
        // lines.
        EXPECT_EQ(l[1].rfind(c.starts, 0), 0u) << c.reason << ": " << l[1];
        EXPECT_EQ(l.back().find("You get back"), std::string::npos) << "nothing back at 0 percent";
    }
}

TEST(DemolishRules, BusyReasonsLostWarningAndToast) {
    struct Case {
        const char* why;
        const char* text;
    };
    // The first five codes have a sentence of their own. An empty code and an unknown one share
    // the general sentence, so a busy building is never refused without a text.
    const Case cases[] = {
        {"queue", "The training queue must be clear before this building can be destroyed."},
        {"workers", "This building has workers assigned. Unassign the workers before it can be destroyed."},
        {"research", "Research is in progress here. Wait until it is done before this building can be destroyed."},
        {"settlers", "Settlers are waiting here. Send them out before this building can be destroyed."},
        {"population",
         "Destroying this building would lower your population limit to 1,195, below your current population of "
         "1,200. Reduce your population first."},
        {"", "This building is still in use. Finish what it is doing before it can be destroyed."},
        {"other", "This building is still in use. Finish what it is doing before it can be destroyed."},
    };
    // Every case carries the two population numbers, but only the "population" text shows them,
    // with thousands grouped: 1200 becomes 1,200.
    for (const auto& c : cases)
        EXPECT_EQ(busyText({.Busy = true, .BusyWhy = c.why, .PopNow = 1200, .PopAfter = 1195}), c.text) << c.why;

    // With nothing lost the warning is an empty string, not a sentence about losing nothing.
    EXPECT_EQ(lostWarning({}), "");
    EXPECT_EQ(lostWarning({.StorageAfter = 4000, .Lost = {.Food = 1200}}),
              "Your storage limit drops to 4,000. You will lose 1,200 food.");

    // The refund holds 60 wood but Percent is 0, so the toast does not mention it. At 50 percent
    // the same 60 is shown as it stands and is not halved again.
    EXPECT_EQ(demolishedText("barn", {.Refund = {.Wood = 60}, .Percent = 0}), "The barn is demolished.");
    EXPECT_EQ(demolishedText("barn", {.Refund = {.Wood = 60}, .Percent = 50}),
              "The barn is demolished. You got back 60 wood.");
    // The keys differ from the field names on purpose: "REFUND" and "gold" in letter case,
    // "busy_why" by its underscore as well. They must still reach Refund.Gold and BusyWhy, and the
    // key without a field must not make the decoding fail.
    auto q = platform::decode<demolishQuote>(
        json{{"REFUND", {{"gold", 5}}}, {"Percent", 50}, {"busy_why", "queue"}, {"extra", 1}});
    // The checks below dereference q, so the test must end here if nothing was decoded.
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Refund.Gold, 5);
    EXPECT_EQ(q->Percent, 50);
    EXPECT_EQ(q->BusyWhy, "queue");
}

// Sets the number and the three flags that the preset cases vary. Everything else keeps its
// default, and a test that needs a reason, players or enemies fills those in itself.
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
        // A position in the list, not a zone number: zone 3 is at index 2. -1 means that no zone
        // is chosen.
        int want;
    };
    // Recommended zones come before default ones wherever they stand in the list. Among
    // recommended zones the last wins, among defaults the first. Either flag counts only on an
    // eligible zone: in the first case zone 4 is recommended too but not eligible, so zone 3 at
    // index 2 is taken.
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
    // Limit is still unset here, so nine castles must not be refused.
    z.Castles = 9;
    EXPECT_EQ(settlerZonesWhy(z), "") << "limit 0 means no limit";
    z.Limit = 5;
    // The limit is reached at equality: 5 of 5 is refused, while 4 of 5 leaves room for one more.
    z.Castles = 5;
    EXPECT_EQ(settlerZonesWhy(z), "You hold 5 castles, as many as you may.");
    z.Castles = 4;
    EXPECT_EQ(settlerZonesWhy(z), "");
    // With 4 of 5 castles the limit no longer refuses, so this answer comes from the zones. Being
    // recommended or the default does not help a zone that is not eligible.
    z.Zones = {zoneOf(1, false, true, true)};
    EXPECT_EQ(settlerZonesWhy(z), "No zone can take a settler of yours right now.");
    z.Zones.clear();
    EXPECT_EQ(settlerZonesWhy(z), "No zone can take a settler of yours right now.");
}

TEST(SettlerRules, NotesInTheirOrder) {
    // This zone meets the condition of every note at once, which shows their order: empire,
    // refusal, enemies, distance.
    game::SettlerZone z = zoneOf(3, false, false, false);
    z.Reason = "it is full";
    z.EnemyWarn = true;
    // 3 of 5 is 60 percent, in keeping with the "more than 40%" that the warning states.
    z.Enemies = 3;
    z.Players = 5;
    z.Far = true;
    z.EmpireCastles = 2;
    auto notes = settlerNotes("ORC", z);
    // The notes are read by index below, so a wrong count has to end the test first.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].text, "Your empire [ORC] has 2 of its castles in this zone.");
    EXPECT_EQ(notes[1].text, "A settler of yours cannot go here: it is full.");
    EXPECT_EQ(notes[2].text, "Warning: 3 of the 5 players in this zone are your enemies (more than 40%).");
    EXPECT_EQ(notes[2].col, colBad);
    EXPECT_EQ(notes[3].text, "This zone is very far away from the zones where you have castles.");

    game::SettlerZone calm = zoneOf(1, true, false, false);
    EXPECT_TRUE(settlerNotes("", calm).empty()) << "no players, no warning: no enemy line";
    calm.Players = 4;
    // 1 of 4 is 25 percent and EnemyWarn is unset, so the plain count appears in place of the
    // warning.
    calm.Enemies = 1;
    auto one = settlerNotes("", calm);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].text, "Enemies among its players: 1 of 4.");
}

TEST(SettlerRules, ZoneTilesAndMarks) {
    const rect area{100, 50, 800, 400};
    // One zone: a single tile of at most 150 px, centred.
    rect t = zoneTileRect(area, 1, 1, 0, 0);
    EXPECT_DOUBLE_EQ(t.w, 150);
    // The 150 px tile leaves 650 px beside it and 250 px above and below in total. Half of each
    // goes in front, which puts it at (425, 175).
    EXPECT_DOUBLE_EQ(t.x, 100 + (800 - 150) / 2.0);
    EXPECT_DOUBLE_EQ(t.y, 50 + (400 - 150) / 2.0);
    // A 10 x 5 grid: the side is the smaller fit; row 0 is the bottom row.
    rect bottom = zoneTileRect(area, 10, 5, 0, 0), top = zoneTileRect(area, 10, 5, 0, 4);
    // 800 / 10 and 400 / 5 are both 80, so the grid fills the area and no centring shift enters
    // the positions below. Row 0 starts at 50 + 320 = 370 and row 4 at 50.
    EXPECT_DOUBLE_EQ(bottom.w, 80);
    EXPECT_DOUBLE_EQ(bottom.y, 50 + 4 * 80);
    EXPECT_DOUBLE_EQ(top.y, 50);
    EXPECT_DOUBLE_EQ(zoneTileRect(area, 10, 5, 3, 0).x, 100 + 3 * 80);

    // Size 0 counts as 1: the mark sits in the middle of the inner area.
    auto [x0, y0] = zoneMarkAt(0, 0, 100, 0, 0, 0);
    auto [x1, y1] = zoneMarkAt(0, 0, 100, 1, 0, 0);
    EXPECT_DOUBLE_EQ(x0, x1);
    EXPECT_DOUBLE_EQ(y0, y1);
    // A 100 px cell has an inner area 88 wide from x = 6 and 76 high from y = 18. The height is
    // counted up from its lower edge at 94, so the middle is (50, 56).
    EXPECT_DOUBLE_EQ(x1, 6 + 88 * 0.5);
    EXPECT_DOUBLE_EQ(y1, 18 + 76 - 76 * 0.5);
    // Mark row 0 is at the bottom.
    EXPECT_GT(zoneMarkAt(0, 0, 100, 4, 0, 0).second, zoneMarkAt(0, 0, 100, 4, 0, 3).second);
    // A small cell keeps a 3 px margin.
    EXPECT_DOUBLE_EQ(zoneMarkAt(0, 0, 20, 1, 0, 0).first, 3 + 14 * 0.5);
    // 282 of the 800 px of height are kept free of the map.
    EXPECT_DOUBLE_EQ(settlerMapArea({0, 0, 1000, 800}).h, 800 - 282);
}

TEST(TerrainRules, KeyIsTheFirstCoveringCastle) {
    game::Player p;
    p.Castles = {{20, 20, 1}, {10, 10, 1}, {12, 12, 1}};
    // With a reach of 4, (20, 20) is 8 cells away and does not cover the cell. (10, 10) is 2 away
    // and comes next in the list, so it wins over the castle standing on the cell itself.
    EXPECT_EQ(terrainKey(p, 4, 12, 12), (std::pair{10, 10})) << "the list's order, not the nearest";
    // (16, 16) is exactly 4 cells from both (20, 20) and (12, 12). The edge of the reach still
    // counts, and the earlier castle is taken.
    EXPECT_EQ(terrainKey(p, 4, 16, 16), (std::pair{20, 20}));
    // The cell is 4 away on each axis, about 5.7 in a straight line, so a circle of radius 4 would
    // miss it.
    EXPECT_EQ(terrainKey(p, 4, 14, 6), (std::pair{10, 10})) << "a square, not a circle";
    // Outside every castle's reach, or without a castle, there is no key at all.
    EXPECT_FALSE(terrainKey(p, 4, 30, 30));
    EXPECT_FALSE(terrainKey(game::Player{}, 4, 10, 10));
}

TEST(TerrainRules, SectionsShownFromTheCastlesAnswer) {
    game::TerrainInfo base;
    // Two of the three allowed tiles are dug, so digging is still enabled in the cases below. The
    // third tile is added after the loop.
    base.Dug = {{5, 5}, {6, 5}};
    base.Cleared = {{7, 7}};
    base.DugMax = 3;
    struct Case {
        const char* name;
        bool canClear, canDig;
        int type, x, y;
        terrainSections want;
    };
    // Each kind of cell asks its own question. A tree needs CanClear. Water gets the fill section
    // only if it is listed in Dug, and losing CanDig leaves that section visible but disabled. An
    // empty cell is shown for digging when CanDig holds, and for planting only when it is listed
    // in Cleared and CanClear holds. Flags not named in an expected value are false.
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
    // Compares flag by flag. A flag added to terrainSections has to be added here too, or a
    // difference in it would go unnoticed.
    auto same = [](const terrainSections& a, const terrainSections& b) {
        return a.treeClear == b.treeClear && a.fill == b.fill && a.fillEnabled == b.fillEnabled && a.cell == b.cell &&
               a.dig == b.dig && a.digEnabled == b.digEnabled && a.plant == b.plant;
    };
    for (const auto& c : cases) {
        game::TerrainInfo t = base;
        t.CanClear = c.canClear;
        t.CanDig = c.canDig;
        EXPECT_TRUE(same(terrainSectionsFor(t, c.type, c.x, c.y), c.want)) << c.name;
    }
    game::TerrainInfo full = base;
    full.CanDig = true;
    // The third tile reaches DugMax = 3. The dig section stays visible and only its enabled flag
    // drops.
    full.Dug.push_back({1, 1});
    const auto s = terrainSectionsFor(full, 0, 8, 8);
    EXPECT_TRUE(s.dig);
    EXPECT_FALSE(s.digEnabled) << "3 of 3 dug";
    EXPECT_TRUE(inList(base.Dug, 6, 5));
    EXPECT_TRUE(inList({{6, 5, 9}}, 6, 5)) << "zones are not compared";
}

// A map holding water on the given cells (and a tree beside, which is no water).
void waterMap(game::Map& m, const std::vector<std::pair<int, int>>& cells) {
    // The map is filled through a snapshot message, with ids counting up from 1 so that no two
    // entities share one.
    json ents = json::array();
    std::int64_t id = 1;
    for (auto [x, y] : cells)
        ents.push_back({{"id", id++}, {"class", "nature"}, {"type", game::NatureWater}, {"x", x}, {"y", y}});
    ents.push_back({{"id", id++}, {"class", "nature"}, {"type", game::NatureTree}, {"x", 0}, {"y", 0}});
    // This building carries water's type number at (1, 0). A check that compares the type but not
    // the class would take it for water.
    ents.push_back({{"id", id++}, {"class", "building"}, {"type", game::NatureWater}, {"x", 1}, {"y", 0}});
    // ASSERT can be used here because the function returns void. A failure ends this helper only,
    // not the test that called it.
    ASSERT_TRUE(m.Apply("snapshot", json{{"entities", ents}}.dump()));
}

TEST(TerrainRules, WaterKinds) {
    std::vector<std::pair<int, int>> full3, less1, ten;
    for (int x = 10; x < 13; ++x)
        for (int y = 10; y < 13; ++y) full3.push_back({x, y});
    less1 = full3;
    // The cell pushed last is (12, 12), so a corner goes missing and the cell (10, 10) asked about
    // is still water.
    less1.pop_back();
    ten = full3;
    // (13, 12) touches (12, 12) by its side, which makes ten joined cells.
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
    // Cells that touch by a side or a corner form one water. It is a lake when it fills a whole
    // square, here of side 1 to 3, and otherwise a river with side 0. Water on the edge of the
    // known area gets no kind, since its neighbours beyond are unknown. Ten cells are a river even
    // there, being more than a 3 x 3 square can hold.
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
        // A new map for each case, so that water from an earlier one cannot join the cells under
        // test.
        game::Map m;
        waterMap(m, c.cells);
        auto [kind, side] = waterKindOf(m, c.x, c.y, c.known);
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(side, c.side) << c.name;
    }
    EXPECT_EQ(waterTextFor({waterKind::lake, 1}, "Water", "d").first, "Lake (1 x 1)");
    EXPECT_EQ(waterTextFor({waterKind::river, 0}, "Water", "d").first, "River");
    // Without a kind, the title and text passed in come back unchanged.
    EXPECT_EQ(waterTextFor({waterKind::none, 0}, "Water", "d"), (std::pair<std::string, std::string>{"Water", "d"}));
}

}  // namespace lateRulesTest
