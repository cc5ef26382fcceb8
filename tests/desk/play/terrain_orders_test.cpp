// Terrain orders against the local village: the kept answers of a cell, and
// the panel's buttons confirmed and sent with the cell.
#include <gtest/gtest.h>

#include "common/village_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class TerrainOrders : public Village {};

TEST_F(TerrainOrders, TerrainAnswersAreKeptFiveSecondsAndAChangeAsksAgain) {
    worldClockShift shift(0);
    enterVillage();
    // An empty cell in the castle's area.
    selectCell(12, 12);
    ASSERT_TRUE(until([&] { return desk::playPeek::terrain(*ps).contains({10, 10}) && desk::playPeek::terrain(*ps).at({10, 10}).info; }));
    // The answer's age is the test's from here: frames on a slow machine must not age it.
    clock.freeze();
    EXPECT_EQ(sent("terrain_info"), 1u);
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(sent("terrain_info"), 1u) << "kept while fresh";
    clock.advance(5100ms);
    ASSERT_TRUE(until([&] { return sent("terrain_info") == 2; }));
    ASSERT_TRUE(until([&] { return !desk::playPeek::terrain(*ps).at({10, 10}).busy; }));
    tick();
    shoot("terrain_cell.png");

    // A refusal names the reason and changes nothing: the world finds something in the way.
    const auto dig = unanswered("terrain", [&] { terrainByPanel("Dig"); });
    srv.push(fake::refusedFrame(dig, "occupied", "Something is in the way there.").dump());
    ASSERT_TRUE(until([&] {
        return notices().toast().bad && notices().toast().text == "Something is in the way there.";
    })) << notices().toast().text;
    EXPECT_TRUE(session()->map().At(12, 12).empty());

    // Digging changes the map (so the ground drawn) and makes the answer due at once.
    terrainByPanel("Dig");
    ASSERT_TRUE(until([&] { return notices().toast().text == "The lake tile is dug."; })) << notices().toast().text;
    ASSERT_TRUE(until([&] { return sent("terrain_info") == 3; }));
    ASSERT_TRUE(until([&] {
        for (const auto& e : session()->map().At(12, 12))
            if (e.Type == game::NatureWater) return true;
        return false;
    }));
    ASSERT_TRUE(until([&] { return desk::playPeek::terrain(*ps).at({10, 10}).info && desk::playPeek::terrain(*ps).at({10, 10}).info->Dug.size() == 1; }));

    // The lake tile just dug is filled again from its own panel.
    clickCell(12, 12);
    ASSERT_NE(cam().sel(), 0);
    terrainByPanel("Fill tile");
    ASSERT_TRUE(until([&] { return notices().toast().text == "The tile is filled."; }));
    ASSERT_TRUE(until([&] { return session()->map().At(12, 12).empty(); }));
}

TEST_F(TerrainOrders, TerrainButtonsConfirmAndSendTheirChangeWithTheCell) {
    enterVillage();
    // The castle stands at 10, 10; its area reaches 4 cells out.
    auto settled = [&] {
        return until([&] {
            auto it = desk::playPeek::terrain(*ps).find({10, 10});
            return it != desk::playPeek::terrain(*ps).end() && it->second.info && !it->second.busy &&
                   it->second.at != platform::Clock::time_point{};
        });
    };
    auto selectEntityAt = [&](int type, int x, int y) {
        const bool there = until([&] {
            for (const auto& e : session()->map().At(x, y))
                if (e.Type == type) return true;
            return false;
        });
        if (there) clickCell(x, y);
        return there && session()->map().Get(cam().sel()) && session()->map().Get(cam().sel())->Type == type;
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::size_t button;  // among the action list's buttons
        const char* title;
        const char* verb;
        const char* change;
        int x, y;
    };
    const Case cases[] = {
        {"dig an empty cell", [&] { selectCell(12, 12); }, 0, "Dig a lake tile?", "Dig", "dig_water", 12, 12},
        {"fill the tile just dug",
         [&] {
             ASSERT_TRUE(selectEntityAt(game::NatureWater, 12, 12));
             ASSERT_TRUE(until([&] { return desk::playPeek::terrain(*ps).at({10, 10}).info->Dug.size() == 1; }));
         },
         0, "Fill this lake tile?", "Fill tile", "fill_water", 12, 12},
        {"clear a tree",
         [&] {
             // A tree the world grows there.
             json tree{{"id", 9100}, {"class", "nature"}, {"type", game::NatureTree}, {"x", 11}, {"y", 13}, {"owner", 0}};
             srv.push(json{{"type", "change"}, {"kind", "add"}, {"entity", tree}}.dump());
             ASSERT_TRUE(selectEntityAt(game::NatureTree, 11, 13));
         },
         0, "Clear this tree?", "Clear tree", "clear_tree", 11, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        ASSERT_TRUE(settled());
        tick();
        tick();
        const auto buttons = panelButtons();
        ASSERT_GT(buttons.size(), c.button);
        const std::size_t before = sentOps("terrain").size();
        const auto said = notices().toast().until;
        clickBand(buttons[c.button]);
        ASSERT_TRUE(dlg().isOpen());
        EXPECT_EQ(dlg().shown()->title, c.title);
        EXPECT_EQ(sentOps("terrain").size(), before) << "nothing goes before the player confirms";
        clickDialog(c.verb);
        EXPECT_FALSE(dlg().isOpen());
        ASSERT_TRUE(until([&] { return sentOps("terrain").size() == before + 1; }));
        const json sent = sentOps("terrain").back();
        EXPECT_EQ(sent.value("text", ""), c.change);
        EXPECT_EQ(sent.value("x", -1), c.x);
        EXPECT_EQ(sent.value("y", -1), c.y);
        ASSERT_TRUE(until([&] { return notices().toast().until != said; })) << "the world's answer is told";
    }
}

}  // namespace
}  // namespace playtest
