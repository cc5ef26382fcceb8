// The play screen's requests whose answers land on a view, as the guide's
// table lists them: in the local village, each answer held back (or given by
// hand, in the order a test needs) while the player moves on, then let go, and
// what the screen shows and what its next button sends checked.
#include <gtest/gtest.h>

#include "common/answer_sites.hpp"
#include "common/village_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One village serves every site in turn, so orders sent, ground dug and toasts shown by one site
// are still there for the next. The helpers below therefore reset the view, wait for the ground to
// be known and count orders from a starting point.
class PlayAnswers : public Village {
protected:
    // A click on the row that starts offset pixels into the action list.
    void clickRow(double offset, double x = 100) {
        // The offset is measured in the list's content, so the scroll is taken off to get the
        // place on the screen.
        clickAt(int(side().listArea().x + x), int(side().listArea().y + offset - side().scroll()));
    }
    // The view as a site begins: no dialog, no zone map, the camera on the castle, nothing selected.
    void calm(const game::Entity& castle) {
        while (dlg().isOpen()) tap(gfx::Key::Escape);
        // The dialogs are closed before this, in a loop, because closing one can let a waiting one
        // open, as the fight report does in a site below.
        if (desk::playPeek::settlerZoneMap(*ps).isOpen()) tap(gfx::Key::Escape);
        ps->centreOn(castle.X, castle.Y);
        tick();
        // A page kept for the last selection (an activity log, a tech page) goes with it.
        clickEmptyCell();
    }
    // An empty cell the map shows near (x, y).
    std::pair<int, int> emptyNear(int x, int y) {
        // The square around (x, y) grows from 1 to 5 cells each way and is scanned row by row from
        // its top left. For (10, 10) the first cell tried is (9, 9), then (10, 9). The result lies
        // in the smallest square with a free cell, though not always at the shortest distance. It
        // must also be in sight, since the callers click on it.
        for (int r = 1; r < 6; ++r)
            for (int cy = y - r; cy <= y + r; ++cy)
                for (int cx = x - r; cx <= x + r; ++cx)
                    if (session()->map().At(cx, cy).empty() && session()->map().Visible(cx, cy) && inSight(cx, cy))
                        return {cx, cy};
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // the starting cell handed back to let the caller go on.
        ADD_FAILURE() << "no empty cell near " << x << ", " << y;
        return {x, y};
    }
    // Runs act, which sends the order op, and waits until it went out.
    void sending(const std::string& op, const std::function<void()>& act) {
        // Orders of the same kind from earlier sites stay in the count, so only a rise above this
        // number shows that act sent one.
        const std::size_t before = sent(op);
        act();
        ASSERT_TRUE(until([&] { return sent(op) > before; })) << "no " << op << " sent";
    }
    // The empty cell (x, y) selected, with what the world says of its castle's ground.
    void groundSelected(int x, int y) {
        // The ground is looked up under {10, 10} whatever x and y are. The helper therefore suits
        // only cells whose ground is filed there, such as the (12, 12) and (11, 11) used below.
        selectCell(x, y);
        ASSERT_TRUE(until([&] {
            auto it = desk::playPeek::terrain(*ps).find({10, 10});
            return it != desk::playPeek::terrain(*ps).end() && it->second.info && !it->second.busy;
        }));
        // The panel is drawn once more with the ground known, because the callers click on buttons
        // and cards that depend on it.
        tick();
    }
    // An attack of unit on target by the mouse, its check answered by hand; the attack itself held.
    std::int64_t attackHeld(const game::Entity& unit, const game::Entity& target) {
        // An attack takes two orders: the check, answered here with a cost of 10 against 80 energy
        // so that the question opens, and the attack itself, sent when the question is confirmed.
        // The id returned is the attack's, which the caller needs to answer it later.
        const auto check = unanswered("attack_check", [&] { orderAt(unit.ID, target.X, target.Y); });
        srv.push(fake::okFrame(check, {{"energy_cost", 10}, {"unit_energy", 80}, {"max_energy", 100}}).dump());
        EXPECT_TRUE(dialogTitled("Attack?"));
        return unanswered("attack", [&] { clickDialog("Attack"); });
    }
};

// Headings are 36 px, cards 46.
constexpr double heading = 36, card = 46;

// Each row holds a name and five steps: set the view up, hold the answer back and return the
// function that lets it go, ask, move the player on, and check. The rows run in one village, and
// several of them rely on their place in the list.
TEST_F(PlayAnswers, EachAnswerLandsOnlyOnTheViewItWasAskedFor) {
    worldClockShift shift(0);
    enterVillage();
    // These are copies from the moment of entry. The sites use their ids and places, and look in
    // the session's map when they need the present state.
    const auto castle = ownCastle(), farm = owned(12).at(0), house = owned(3).at(0), armory = owned(9).at(0);
    const auto king = ofType(32), grunt = ofType(56);
    // The steps pass values to each other through these variables: the asking step stores an
    // order's id, and the release reads it. They are captured by reference and must outlive the
    // run of the sites.
    std::int64_t asked = 0, later = 0;
    std::pair<int, int> cell;
    int otherTech = 0;
    // The world's refusal of order `asked`, given at release.
    auto refuse = [&](const char* code, std::string message, json detail = nullptr) {
        // Code, message and detail are captured by copy because refuse has returned long before
        // the step runs. The id in asked is captured by reference, since it is known only once the
        // order went out.
        return [&, code, message, detail] {
            return std::function<void()>([&, code, message, detail] {
                json f = fake::refusedFrame(asked, code, message);
                // A refusal without detail goes out with no such field, not with an empty one.
                if (!detail.is_null()) f["detail"] = detail;
                srv.push(f.dump());
            });
        };
    };
    // The operation's name is copied into the step, as the parameter is gone when the step runs.
    auto hold = [&](const char* op) { return [&, op] { return holdOrders(op); }; };
    auto noDialog = [&] {
        // That no dialog is open proves something only after the released answer had its turn, so
        // the barrier and a frame come first.
        ASSERT_NO_FATAL_FAILURE(worldBarrier());
        tick();
        EXPECT_FALSE(dlg().isOpen()) << (dlg().isOpen() ? dlg().shown()->title : "");
    };
    // The settlers' sites come first: an order the screen sends on its own while
    // the world is silent for a later site (the castle's queue) is never answered.
    const std::vector<qvtest::answerSite> sites = {
        {"settlers.cpp settler_zones: the zone map only while the castle is selected",
         [&] {
             calm(castle);
             // A fatal failure inside a helper ends only the helper. This wrapper ends the step as
             // well, so that it does not go on without a settler.
             ASSERT_NO_FATAL_FAILURE(readySettler(castle, shift));
         },
         hold("settler_zones"),
         [&] {
             sending("settler_zones", [&] { clickListButton("Send a settler out"); });
         },
         [&] { selectThing(farm.ID); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(noDialog());
             // The zone map is not one of the dialogs that noDialog looks at, so it needs its own
             // check.
             EXPECT_FALSE(desk::playPeek::settlerZoneMap(*ps).isOpen());
         }},
        {"settlers.cpp send_settler refused as far: asked again only while the zone map shows the castle",
         [&] {
             calm(castle);
             selectThing(castle.ID);
             tick();
             clickListButton("Send a settler out");
             // This site readies no settler itself and leans on the one from the site before. Here
             // the zones are answered as usual, so the map opens and the order to hold is the
             // sending.
             ASSERT_TRUE(until([&] { return desk::playPeek::settlerZoneMap(*ps).isOpen(); }));
         },
         refuse("settler_far", "That zone is very far from your castles."),
         [&] { asked = unanswered("send_settler", [&] { clickSend(); }); },
         [&] {
             // The player moves on by closing the map, not by selecting something else.
             tap(gfx::Key::Escape);
             ASSERT_FALSE(desk::playPeek::settlerZoneMap(*ps).isOpen());
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(noDialog());
             // The toast names the castle and its place, because the view that would have made
             // clear which castle was meant is gone.
             EXPECT_EQ(notices().toast().text, "The settler from the castle at " + std::to_string(castle.X) + ", " +
                                                   std::to_string(castle.Y) +
                                                   ": That zone is very far from your castles.");
         }},
        {"terrain_orders.cpp terrain: the cell selected again, after another selection",
         [&] {
             calm(castle);
             groundSelected(12, 12);
         },
         hold("terrain"),
         [&] {
             sending("terrain", [&] { terrainByPanel("Dig"); });
         },
         [&] { selectThing(farm.ID); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(worldBarrier());
             // The order itself was carried out and is still reported; only the jump of the
             // selection back to the dug cell must not happen.
             ASSERT_TRUE(until([&] { return notices().toast().text == "The lake tile is dug."; }));
             EXPECT_EQ(cam().sel(), farm.ID);
             EXPECT_FALSE(cam().selCell().ok) << "the farm stays the selection";
         }},
        {"actions.cpp build: the new building selected, after another selection",
         [&] {
             calm(castle);
             // Another cell than in the site before, where (12, 12) has been dug by now.
             groundSelected(11, 11);
         },
         hold("build"),
         [&] {
             // The sawmill's card, under the cell's terrain section.
             const auto order = session()->catalog()->Buildable(ps->player()->Race);
             // The card's height on the screen depends on its index in this order, so the sawmill
             // is searched for instead of assuming a fixed place.
             const auto it =
                 std::find_if(order.begin(), order.end(), [](const auto& o) { return o.Name == "Elven Sawmill"; });
             ASSERT_NE(it, order.end());
             const rect area = side().listArea();
             // The parts above the cards add up to 91 + 8 + 28 = 127 px, and each card takes 46.
             // With index 2 the card starts at 127 + 92 = 219 and the click lands 20 px lower.
             // Scroll is not in the sum, so the list must stand at its top.
             const double top = area.y + (36 + 17 + 38) + 8 + 28 + 46 * double(it - order.begin());
             sending("build", [&] { clickAt(int(area.x + 100), int(top + 20)); });
         },
         [&] { selectThing(farm.ID); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(worldBarrier());
             ASSERT_TRUE(until([&] { return notices().toast().text == "Building an Elven Sawmill."; }));
             EXPECT_EQ(cam().sel(), farm.ID) << "the farm stays the selection";
         }},
        {"castle_names.cpp castle_name refused: asked again only while the castle is selected",
         [&] {
             calm(castle);
             selectThing(castle.ID);
             tick();
         },
         refuse("bad_name", "That name is not allowed here."),
         [&] {
             asked = unanswered("castle_name", [&] {
                 // The button's label depends on whether the castle has a name already, so the
                 // last frame's buttons decide which one to click.
                 clickListButton(ui().paneButtons.find("Rename") ? "Rename" : "Name this castle");
                 ASSERT_TRUE(dialogTitled("Name your castle"));
                 retype("Oakhold");
                 clickDialog("Save");
             });
         },
         [&] { selectThing(farm.ID); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(noDialog());
             EXPECT_TRUE(notices().toast().bad);
             // With the farm selected, the refusal turns into a toast that says which castle it is
             // about, in place of the name dialog opening again.
             EXPECT_EQ(notices().toast().text, "The castle at " + std::to_string(castle.X) + ", " +
                                                   std::to_string(castle.Y) + ": That name is not allowed here.");
         }},
        {"demolish.cpp demolish_info: the question only while the building is selected",
         [&] {
             calm(castle);
             selectThing(house.ID);
             tick();
         },
         hold("demolish_info"),
         [&] {
             sending("demolish_info", [&] { clickListButton("Demolish this building"); });
         },
         [&] { selectThing(farm.ID); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(noDialog());
             // The count covers the whole run, and no site in the list confirms a demolition, so
             // it must still be 0.
             EXPECT_EQ(sent("demolish"), 0u);
         }},
        {"research_panel.cpp research: the tech page closed only while it is that tech's",
         [&] {
             calm(castle);
             selectThing(armory.ID);
             tick();
             // 36 + 20 = 56 px falls inside the first card, which spans 36 to 82.
             clickRow(heading + 20);
             ASSERT_EQ(side().armoryTech(), 17);
         },
         hold("research"),
         [&] {
             // The parts add up to 36 + 17 + 4 + 17 + 8 + 42 + 60 + 6 + 15 = 205 px down the open
             // tech page. A change to that page's layout has to be followed here.
             sending("research", [&] { clickRow(heading + 17 + 4 + 17 + 8 + 42 + 20 * 3 + 6 + 15, 60); });
         },
         [&] {
             clickButton("Back");
             // The list must be back before the cards are tried. The loop below clicks at 102, 148
             // and so on to 286 px and stops as soon as a page opens, so that no further click
             // falls on that page.
             ASSERT_EQ(side().armoryTech(), 0);
             // The first card after it that may be researched (the next needs it first).
             for (int i = 1; i < 6 && side().armoryTech() == 0; ++i) clickRow(heading + card * i + 20);
             otherTech = side().armoryTech();
             ASSERT_NE(otherTech, 0);
             // If the page opened were tech 17 again, the answer would rightly close it and the
             // site would test nothing.
             ASSERT_NE(otherTech, 17);
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(worldBarrier());
             ASSERT_TRUE(until([&] { return notices().toast().text == "Researching Military science."; }));
             tick();
             // The research is reported by its toast, but the page the player is reading now
             // belongs to another tech and must not be closed.
             EXPECT_EQ(side().armoryTech(), otherTech) << "the other tech's page stays open";
         }},
        {"confirm.cpp attack_check: the question only while the unit is selected",
         [&] {
             calm(castle);
             selectThing(king.ID);
         },
         hold("attack_check"),
         [&] {
             sending("attack_check", [&] { orderAt(king.ID, grunt.X, grunt.Y); });
         },
         [&] {
             cell = emptyNear(grunt.X, grunt.Y);
             clickCell(cell.first, cell.second);
             // Here the player moves on to nothing at all: the click on an empty cell drops the
             // selection.
             ASSERT_EQ(cam().sel(), 0);
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(noDialog());
             // Counted over the whole run, so this site has to stay before the ones that really
             // send an attack.
             EXPECT_EQ(sent("attack"), 0u);
         }},
        {"move_orders.cpp move_options: the question only while the unit is selected",
         [&] {
             calm(castle);
             selectThing(king.ID);
             // Chosen during set-up, because the ask step uses the cell as the target of the move.
             cell = emptyNear(king.X, king.Y);
         },
         hold("move_options"),
         [&] {
             sending("move_options", [&] { orderAt(king.ID, cell.first, cell.second); });
         },
         [&] { selectThing(castle.ID); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(noDialog());
             // As with the attacks, this total holds only while no earlier site sends a move.
             EXPECT_EQ(sent("move"), 0u);
         }},
        {"move_orders.cpp move refused near a bunker: asked again only while the unit is selected",
         [&] {
             calm(castle);
             selectThing(king.ID);
             cell = emptyNear(king.X, king.Y);
         },
         refuse("bunker_risk", "", {{"message", "The bunker at 9, 9 reaches there."}}),
         [&] {
             // The options and the move are separate orders with separate ids. The first is
             // answered at once to bring up the question; the second goes into asked and is
             // refused at release.
             const auto quote = unanswered("move_options", [&] { orderAt(king.ID, cell.first, cell.second); });
             srv.push(fake::okFrame(quote, {{"plain", {{"distance", 2}, {"duration", 1'000'000'000}, {"energy_cost", 2}}},
                                            {"plain_ok", true},
                                            {"unit_energy", 80}})
                          .dump());
             ASSERT_TRUE(dialogTitled("Move?"));
             asked = unanswered("move", [&] { clickDialog("Move"); });
         },
         [&] { selectThing(castle.ID); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(noDialog());
             // The refusal's own message is empty, so the words after the colon come from the
             // message in its detail.
             EXPECT_EQ(notices().toast().text, "The Sylvan King to " + std::to_string(cell.first) + ", " +
                                                   std::to_string(cell.second) + ": The bunker at 9, 9 reaches there.");
             // Exactly the one move confirmed in the dialog: the refusal must not lead to a second
             // one by itself.
             EXPECT_EQ(sent("move"), 1u);
         }},
        {"move_orders.cpp attack refused for a marked player: asked again only while the unit is selected",
         [&] {
             calm(castle);
             selectThing(king.ID);
         },
         refuse("marked_target", "Your empire has marked Brann as an enemy.", {{"mark", "war"}, {"handle", "Brann"}}),
         [&] { asked = attackHeld(king, grunt); },
         [&] {
             cell = emptyNear(grunt.X, grunt.Y);
             clickCell(cell.first, cell.second);
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(noDialog());
             EXPECT_EQ(notices().toast().text,
                       "The Sylvan King against the Goblin Grunt: Your empire has marked Brann as an enemy.");
             // One attack in the run so far, the one refused here. The fight site sends another
             // and must therefore come later.
             EXPECT_EQ(sent("attack"), 1u);
         }},
        {"move_orders.cpp attack: the fight report waits for a dialog opened meanwhile",
         [&] {
             calm(castle);
             selectThing(king.ID);
         },
         [&] {
             return std::function<void()>([&] {
                 // The id is read at release, after attackHeld has stored it.
                 srv.push(fake::okFrame(asked, {{"damage", 5}, {"target_hp", 95}, {"attacker_hp", 100}}).dump());
             });
         },
         [&] { asked = attackHeld(king, grunt); },
         [&] { ps->ask("Meanwhile", {"A question opened after the attack went out."}, {{"OK", nullptr}}); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(worldBarrier());
             // Only the start is compared; the rest of the toast is printed if the check fails.
             ASSERT_TRUE(until([&] { return notices().toast().text.starts_with("The Sylvan King hit the Goblin Grunt"); }))
                 << notices().toast().text;
             ASSERT_TRUE(dlg().isOpen());
             EXPECT_EQ(dlg().shown()->title, "Meanwhile") << "the question stays while it is open";
             clickDialog("OK");
             // Closing the question is what lets the report through, so it was kept waiting and
             // not lost.
             EXPECT_TRUE(dialogTitled("The fight")) << "the report comes once it has closed";
         }},
        {"nav_bar.cpp goto: only the newest place asked takes the camera",
         [&] { calm(castle); },
         // The newer answer comes first, the older after it.
         [&] {
             return std::function<void()>([&] {
                 // The answers arrive in the opposite order to the questions. A screen that obeyed
                 // whichever came last would end at (6, 14), so the check for (14, 6) tells the
                 // two behaviours apart.
                 srv.push(fake::okFrame(later, {{"x", 14}, {"y", 6}}).dump());
                 srv.push(fake::okFrame(asked, {{"x", 6}, {"y", 14}}).dump());
             });
         },
         [&] { asked = unanswered("goto", [&] { askPlace(6, 14); }); },
         [&] { later = unanswered("goto", [&] { askPlace(14, 6); }); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(worldBarrier());
             tick();
             EXPECT_EQ(cam().cx(), 14);
             EXPECT_EQ(cam().cy(), 6);
             EXPECT_FALSE(nav().gotoOpen());
         }},
        {"activity.cpp activity: only the newest read of the page shows",
         [&] {
             calm(castle);
             selectThing(castle.ID);
             tick();
         },
         [&] {
             return std::function<void()>([&] {
                 auto log = [&](std::int64_t id, const char* text) {
                     return fake::okFrame(id, {{"entity", castle.ID},
                                               {"enabled", true},
                                               {"kept", 20},
                                               {"lines", json::array({{{"at", 1}, {"text", text}}})}});
                 };
                 // Again the newer answer goes first, so that the older one, arriving last, has
                 // the chance to overwrite it wrongly.
                 srv.push(log(later, "newer").dump());
                 srv.push(log(asked, "older").dump());
             });
         },
         [&] { asked = unanswered("activity", [&] { clickListButton("Recent activity"); }); },
         [&] {
             // Back, and the page opened again: a second read.
             clickButton("Back");
             // The first read is still unanswered at this point, and opening the page again must
             // send another request all the same; otherwise there would be no second id to answer.
             later = unanswered("activity", [&] { clickListButton("Recent activity"); });
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(worldBarrier());
             tick();
             const auto& page = desk::playPeek::activity(*ps);
             ASSERT_TRUE(page.view());
             // A single line shows that the two logs were not joined; the next check shows which
             // of them was kept.
             ASSERT_EQ(page.view()->Lines.size(), 1u);
             EXPECT_EQ(page.view()->Lines[0].Text, "newer");
         }},
    };
    // The steps hold references to this function's variables, so they have to run here, before it
    // returns.
    qvtest::runAnswerSites(sites);
}

}  // namespace
}  // namespace playtest
