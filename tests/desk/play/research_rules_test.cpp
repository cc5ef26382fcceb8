// The rules behind the research window, apart from the screen.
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

namespace researchRulesTest {

using namespace desk;
using nlohmann::json;

// Techs holds what a castle has finished and Researching what is under way. Finished wins over
// under way, and the needs are looked at last, so a tech keeps its state even where its needs are
// absent. With needs {1, 2}, a castle holding only 1 leaves it locked.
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
    for (const auto& c : cases) EXPECT_EQ(techStateOf(c.at, t), c.want) << c.name;
    EXPECT_EQ(techStateOf({}, game::Tech{.ID = 9}), techAvailable) << "a tech needing nothing";

    game::Player p;
    // Two entries share the cell (3, 4) to pin down which one answers. The swapped cell (4, 3)
    // matches no entry and yields an empty record rather than a failure.
    p.CastleTechs = {{.X = 3, .Y = 4, .Techs = {1}}, {.X = 3, .Y = 4, .Techs = {2}}, {.X = 5, .Y = 4, .Techs = {3}}};
    EXPECT_EQ(castleTechsAt(p, {3, 4}).Techs, std::vector<int>{1}) << "the first entry at the cell";
    EXPECT_TRUE(castleTechsAt(p, {4, 3}).Techs.empty());
    EXPECT_EQ(techTextColor(techLocked), colDim);
    EXPECT_EQ(techLook(techInProgress).word, "researching");
}

TEST(ResearchRules, ListWidthAndWhichRowsShowAWord) {
    struct Case {
        double window, list;
    };
    // The list takes two fifths of the window up to 330 px: 749 gives 299.6, 825 just reaches the
    // cap and 1600 stays on it.
    for (auto c : {Case{500, 200}, Case{600, 240}, Case{749, 299.6}, Case{825, 330}, Case{1600, 330}})
        EXPECT_DOUBLE_EQ(techListWidth(c.window), c.list) << c.window;
    // Below 300 px only research under way keeps its word (its time).
    for (techState s : {techLocked, techAvailable, techDone}) {
        EXPECT_FALSE(techWordShown(s, techListWidth(749))) << s;
        // A 750 px window gives a list of exactly 300 px, so the limit itself still shows the
        // word.
        EXPECT_TRUE(techWordShown(s, techListWidth(750))) << s;
    }
    EXPECT_TRUE(techWordShown(techInProgress, 200));
}

TEST(ResearchRules, LegendWrapsWhereAWordWouldRunOver) {
    ASSERT_TRUE(loadFontOnce());
    double whole = 0;
    // An entry is 16 px before its word, the word at size 12, and 14 px of space after it.
    for (techState s : techLegendStates) whole += 16 + textWidth(techLook(s).word, 12) + 14;
    EXPECT_EQ(techLegendRows(whole), 1);
    EXPECT_EQ(techLegendRows(whole - 14), 1) << "the last entry's trailing space does not count";
    EXPECT_EQ(techLegendRows(whole - 15), 2);
    EXPECT_EQ(techLegendRows(1), 4) << "one entry a row, never an empty first row";
}

TEST(ResearchRules, CostTextAndSharedWindowHelpers) {
    EXPECT_EQ(costText({}), "free");
    EXPECT_EQ(costText({.Food = -5}), "free") << "nothing positive";
    EXPECT_EQ(costText({.Gold = 300, .Wood = 100}), "300 gold, 100 wood");
    // The order is gold, iron, food, wood, whatever order the fields are set in.
    EXPECT_EQ(costText({.Food = 1200, .Iron = 7, .Gold = 1, .Wood = 2}), "1 gold, 7 iron, 1,200 food, 2 wood");

    // Half of 1000 by 600 is 500 by 300, under the floors of 760 and 480, so the floors are what
    // gets scaled.
    auto [w, h] = defaultWinSize({0, 0, 1000, 600});
    EXPECT_DOUBLE_EQ(w, 2.0 / 3.0 * 760);
    EXPECT_DOUBLE_EQ(h, 1.1 * 480);
    std::tie(w, h) = defaultWinSize({0, 0, 3000, 2000});
    EXPECT_DOUBLE_EQ(w, 1000);
    EXPECT_DOUBLE_EQ(h, 1100);

    // The far edges are summed before the cut: 10.9 + 5.5 = 16.4 gives 16, where cutting each part
    // first would give 15.
    EXPECT_EQ(rectImage({10.9, 20.2, 5.5, 4.9}), (pixBox{10, 20, 16, 25}));
    EXPECT_EQ(rectImage({10, 20, -4, -30}), (pixBox{6, -10, 10, 20})) << "reversed corners are swapped";
    EXPECT_EQ(rectImage({-1.5, 0, 1, 1}), (pixBox{-1, 0, 0, 1})) << "cut toward zero";

    // The castle menu never scrolls past the point where the last castle is its last row.
    struct Case {
        int scroll, castles, shown, want;
    };
    // The furthest scroll is castles less shown rows, 10 - 4 = 6, and never below 0, as with 3
    // castles in 4 rows.
    for (auto c : {Case{0, 10, 4, 0}, Case{9, 10, 4, 6}, Case{-3, 10, 4, 0}, Case{2, 3, 4, 0}, Case{6, 10, 4, 6}})
        EXPECT_EQ(techMenuClamp(c.scroll, c.castles, c.shown), c.want) << c.scroll << " " << c.castles;
}

}  // namespace researchRulesTest
