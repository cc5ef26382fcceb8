// Demolition, settlers, terrain orders and the research window against the
// local village: the orders sent, the dialogs they open, what the map and the
// record become, and pictures of the windows to look at.
#include <gtest/gtest.h>

#include "desk/play/research_window.hpp"
#include "fake/util.hpp"
#include "platform/gfx/input.hpp"
#include "play_rig.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct lateShift {
    explicit lateShift(std::int64_t ms) { fake::clockShiftMs = ms; }
    ~lateShift() { fake::clockShiftMs = 0; }
    void to(std::int64_t ms) { fake::clockShiftMs = ms; }
};

class LateOrders : public Play {
protected:
    void enterVillage() {
        enter();
        ASSERT_TRUE(until([&] { return connected() && ps->m->Len() > 20 && ps->centered && ps->cat && ps->player(); }));
        ASSERT_TRUE(until([&] { return !ps->sending; }));
    }
    std::vector<game::Entity> owned(int type) {
        std::vector<game::Entity> out;
        ps->m->Each([&](const game::Entity& e) {
            if (e.Type == type && e.Owner == 7 && e.Class == "building") out.push_back(e);
        });
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.ID < b.ID; });
        return out;
    }
    // Presses a button of the open dialog by its label: the dialog closes, then its action runs.
    void press(const std::string& label) {
        ASSERT_TRUE(ps->dlg);
        for (const auto& b : ps->dlg->buttons)
            if (b.label == label) {
                auto fn = b.fn;
                ps->dlg.reset();
                if (fn) fn();
                return;
            }
        FAIL() << "no button " << label;
    }
    bool dialogTitled(const std::string& t) {
        return until([&] { return ps->dlg && ps->dlg->title == t; }, 10s);
    }
};

TEST_F(LateOrders, DemolitionAsksTheQuoteConfirmsAndClearsOnlyItsOwnSelection) {
    lateShift shift(0);
    enterVillage();
    const auto houses = owned(3);
    ASSERT_EQ(houses.size(), 2u);
    const auto farm = owned(12).at(0);

    // A farm with a worker cannot go: the refusal names the workers and offers only Close.
    ps->askDemolish(farm, "Elven Windmill");
    ASSERT_TRUE(dialogTitled("It cannot be destroyed yet"));
    std::string text;
    for (const auto& l : ps->dlg->lines) text += (text.empty() ? "" : " ") + l;
    EXPECT_EQ(text, "This building has workers assigned. Unassign the workers before it can be destroyed.");
    ASSERT_EQ(ps->dlg->buttons.size(), 1u);
    press("Close");

    // The selected house: its quote, then the demolition clears the selection.
    ps->sel = houses[0].ID;
    ps->askDemolish(houses[0], "Leafhome");
    ASSERT_TRUE(dialogTitled("Demolish?"));
    EXPECT_EQ(ps->dlg->lines.front(), "Demolish the leafhome?");
    EXPECT_EQ(ps->dlg->lines.back(), "You get back: 50 wood.");
    EXPECT_EQ(ps->dlg->warnFrom, 0) << "nothing is lost";
    tick();
    shoot("demolish_confirm.png");
    const auto wood = ps->player()->Wood;
    press("Demolish");
    ASSERT_TRUE(until([&] { return ps->toast.text == "The leafhome is demolished. You got back 50 wood."; }))
        << ps->toast.text;
    EXPECT_EQ(ps->sel, 0);
    EXPECT_EQ(lastSent("demolish").value("entity", 0), houses[0].ID);
    ASSERT_TRUE(until([&] { return !ps->m->Get(houses[0].ID); }));
    ASSERT_TRUE(until([&] { return ps->player()->Wood == wood + 50; }));

    // Demolishing another building leaves the selection alone.
    ps->sel = farm.ID;
    ps->demolish(houses[1], "Leafhome");
    ASSERT_TRUE(until([&] { return !ps->m->Get(houses[1].ID); }));
    ASSERT_TRUE(until([&] { return ps->toast.text.starts_with("The leafhome is demolished."); }));
    EXPECT_EQ(ps->sel, farm.ID);

    // A building gone meanwhile: the server's sentence.
    ps->askDemolish(houses[1], "Leafhome");
    ASSERT_TRUE(until([&] { return ps->toast.bad && ps->toast.text == "That building is gone."; })) << ps->toast.text;
    EXPECT_FALSE(ps->dlg);
}

TEST_F(LateOrders, AFarZoneIsConfirmedAndSentAgainWithConfirmFar) {
    lateShift shift(0);
    enterVillage();
    const auto castle = owned(2).at(0);
    // Train a settler and let the world's clock run past its hour.
    bool trained = false;
    ps->command("train_settler", {{"entity", castle.ID}}, [&](const game::Result& r) { trained = r.OK; });
    ASSERT_TRUE(until([&] { return trained; }));
    shift.to(3'601'000);
    // The castle's panel offers the waiting settler.
    ps->sel = castle.ID;
    ps->selCell.ok = false;
    ASSERT_TRUE(until([&] {
        auto q = ps->knownQueue(castle.ID);
        return q && q->ReadySettlers == 1;
    }));
    tick();
    shoot("settler_ready.png");
    ps->sel = 0;

    ps->chooseSettlerZone(castle);
    ASSERT_TRUE(until([&] { return ps->smap.has_value(); })) << ps->toast.text;
    ASSERT_EQ(ps->smap->list.Zones.size(), 4u);
    EXPECT_EQ(ps->smap->sel, 1) << "the recommended zone is chosen at first";
    tick();
    shoot("settler_map.png");

    // The client does not know zone 4 is far; the server says so and the player is asked.
    game::SettlerZone z4 = ps->smap->list.Zones[3];
    z4.Far = false;
    ps->confirmSettlerZone(ps->smap->castle, z4);
    ASSERT_TRUE(dialogTitled("Very far away"));
    EXPECT_FALSE(lastSent("send_settler").contains("confirm_far"));
    EXPECT_TRUE(ps->smap) << "the map stays while the player decides";
    tick();
    shoot("settler_far.png");
    press("Send it there");
    ASSERT_TRUE(until([&] { return ps->toast.text.starts_with("The settler founded a castle in zone 4 at "); }))
        << ps->toast.text;
    const json again = lastSent("send_settler");
    EXPECT_EQ(again.value("confirm_far", false), true);
    EXPECT_EQ(again.value("n", 0), 4);
    EXPECT_FALSE(ps->smap);
    EXPECT_FALSE(ps->queues.contains(castle.ID)) << "the castle's queue is asked again";
    ASSERT_TRUE(until([&] { return ps->player()->Castles.size() == 2; }));

    // No settler left: the server's refusal, no map.
    ps->chooseSettlerZone(castle);
    ASSERT_TRUE(until([&] { return ps->toast.bad && ps->toast.text == "No settler waits here."; })) << ps->toast.text;
    EXPECT_FALSE(ps->smap);
}

TEST_F(LateOrders, AZoneListThatCannotBeUsedWarnsAndOpensNothing) {
    enterVillage();
    const auto castle = owned(2).at(0);
    auto zone = [](int n, bool eligible) {
        game::SettlerZone z;
        z.Number = n;
        z.Eligible = eligible;
        return z;
    };
    struct Case {
        const char* name;
        int castles, limit;
        std::vector<game::SettlerZone> zones;
        const char* warning;  // "" when the map opens
    };
    const Case cases[] = {
        {"at the castle limit", 5, 5, {zone(1, true)}, "You hold 5 castles, as many as you may."},
        {"limit 0 is no limit", 9, 0, {zone(1, true)}, ""},
        {"no eligible zone", 1, 5, {zone(1, false), zone(2, false)}, "No zone can take a settler of yours right now."},
        {"one eligible zone", 1, 5, {zone(1, false), zone(2, true)}, ""},
    };
    for (const auto& c : cases) {
        ps->smap.reset();
        ps->toast = {};
        game::SettlerZones z;
        z.Castles = c.castles;
        z.Limit = c.limit;
        z.Zones = c.zones;
        ps->askSettlerZone(castle, z);
        EXPECT_EQ(ps->smap.has_value(), std::string(c.warning).empty()) << c.name;
        EXPECT_EQ(ps->toast.text, c.warning) << c.name;
        if (*c.warning) {
            EXPECT_TRUE(ps->toast.bad) << c.name;
        }
    }
    // A map with nothing chosen cannot send; Escape closes it without leaving the world.
    ASSERT_TRUE(ps->smap);
    EXPECT_EQ(ps->smap->sel, -1);
    gfx::input().press(gfx::Key::Escape);
    tick();
    EXPECT_FALSE(ps->smap);
    EXPECT_TRUE(ps == g->scene);
}

TEST_F(LateOrders, TerrainAnswersAreKeptFiveSecondsAndAChangeAsksAgain) {
    lateShift shift(0);
    enterVillage();
    // An empty cell in the castle's area.
    ps->sel = 0;
    ps->selCell = {12, 12, true};
    ASSERT_TRUE(until([&] { return ps->terrain.contains({10, 10}) && ps->terrain[{10, 10}].info; }));
    EXPECT_EQ(sent("terrain_info"), 1u);
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(sent("terrain_info"), 1u) << "kept while fresh";
    clock.advance(5100ms);
    ASSERT_TRUE(until([&] { return sent("terrain_info") == 2; }));
    ASSERT_TRUE(until([&] { return !ps->terrain[{10, 10}].busy; }));
    tick();
    shoot("terrain_cell.png");

    // Digging changes the map (so the ground drawn) and makes the answer due at once.
    ps->terrainOrder("dig_water", 12, 12, "The lake tile is dug.");
    ASSERT_TRUE(until([&] { return ps->toast.text == "The lake tile is dug."; })) << ps->toast.text;
    ASSERT_TRUE(until([&] { return sent("terrain_info") == 3; }));
    ASSERT_TRUE(until([&] {
        for (const auto& e : ps->m->At(12, 12))
            if (e.Type == game::NatureWater) return true;
        return false;
    }));
    ASSERT_TRUE(until([&] { return ps->terrain[{10, 10}].info && ps->terrain[{10, 10}].info->Dug.size() == 1; }));

    // A refusal names the reason and changes nothing.
    ps->terrainOrder("dig_water", 12, 12, "The lake tile is dug.");
    ASSERT_TRUE(until([&] { return ps->toast.bad && ps->toast.text == "Something is in the way there."; }))
        << ps->toast.text;
    ps->terrainOrder("fill_water", 12, 12, "The tile is filled.");
    ASSERT_TRUE(until([&] { return ps->toast.text == "The tile is filled."; }));
    ASSERT_TRUE(until([&] { return ps->m->At(12, 12).empty(); }));
}

TEST_F(LateOrders, TheResearchButtonTogglesTheWindowAndEscapeClosesIt) {
    lateShift shift(0);
    enterVillage();
    const rect rb = ps->researchButton();
    clickAt(int(rb.x + 5), int(rb.y + 5));
    ASSERT_TRUE(ps->techOpen);
    EXPECT_NE(ps->toast.text, "The research window is not part of this version yet.");
    const rect r = ps->techPanelRect(*g);
    // The first row of the first group: "Forestry", available in the castle.
    const double listY = r.y + 62 + 28;
    clickAt(int(r.x + 60), int(listY + 10));
    EXPECT_EQ(ps->techSel, 3);
    tick();
    shoot("research_window.png");
    // The terrain group lies below; choose a locked tech by scrolling to it.
    ps->techSel = 32;
    tick();
    shoot("research_window_locked.png");
    clickAt(int(rb.x + 5), int(rb.y + 5));
    EXPECT_FALSE(ps->techOpen);
    clickAt(int(rb.x + 5), int(rb.y + 5));
    ASSERT_TRUE(ps->techOpen);
    gfx::input().press(gfx::Key::Escape);
    tick();
    EXPECT_FALSE(ps->techOpen);
    EXPECT_TRUE(ps == g->scene) << "Escape closed the window and did not leave the world";
}

TEST_F(LateOrders, ResearchUnderWayShowsItsTimeLeftInTheWindow) {
    lateShift shift(0);
    enterVillage();
    std::optional<game::Entity> armory;
    ps->m->Each([&](const game::Entity& e) {
        if (e.Type == 9 && e.Owner == 7) armory = e;
    });
    ASSERT_TRUE(armory);
    bool started = false;
    ps->command("research", {{"entity", armory->ID}, {"type", 2}}, [&](const game::Result& r) { started = r.OK; });
    ASSERT_TRUE(until([&] { return started; })) << ps->toast.text;
    ps->refreshMe();
    ASSERT_TRUE(until([&] {
        auto p = ps->player();
        return p && !p->CastleTechs.empty() && !p->CastleTechs[0].Researching.empty() && ps->m->Get(armory->ID)->Research == 2;
    }));
    auto me = ps->player();
    const auto at = castleTechsAt(*me, me->Castles[0]);
    EXPECT_EQ(techStateOf(at, *ps->cat->TechByID(2)), techInProgress);
    const int left = ps->techTimeLeft(*me, me->Castles[0], 2);
    EXPECT_GT(left, 590);
    EXPECT_LE(left, 600);
    EXPECT_EQ(ps->techTimeLeft(*me, {40, 40, 1}, 2), 0) << "no armory of that castle";
    EXPECT_EQ(ps->techTimeLeft(*me, me->Castles[0], 12), 0) << "not being researched";

    ps->techOpen = true;
    ps->techSel = 2;
    tick();
    shoot("research_window_progress.png");
}

TEST_F(LateOrders, TheResearchCastleMenuSwitchesCastlesAndClosesOnAClickElsewhere) {
    enterVillage();
    // Three castles (the first is the village's).
    ASSERT_NO_FATAL_FAILURE(holdCastles({ps->player()->Castles.front(), {30, 30, 1}, {50, 50, 2}}));
    ps->techOpen = true;
    ps->techCastle = 7;  // beyond the list: clamped to the last castle
    ps->techScroll = 40;
    tick();
    EXPECT_EQ(ps->techCastle, 2);
    const rect r = ps->techPanelRect(*g);
    // The castle button's centre is fixed by the window; a click there opens the menu.
    const double cbx = r.x + 135 + (r.w - 255) / 2;
    clickAt(int(cbx), int(r.y + 20));
    ASSERT_TRUE(ps->techMenu);
    tick();
    shoot("research_castle_menu.png");
    // A click elsewhere in the window only closes the menu.
    clickAt(int(r.x + 60), int(r.y + 62 + 28 + 10));
    EXPECT_FALSE(ps->techMenu);
    EXPECT_EQ(ps->techSel, 0) << "the click did not reach the list";
    // A row of the menu switches the castle and puts the list back to its top.
    clickAt(int(cbx), int(r.y + 20));
    ASSERT_TRUE(ps->techMenu);
    clickAt(int(cbx), int(r.y + 10 + 32 + 4 + 4 + 28 * 1 + 10));
    EXPECT_FALSE(ps->techMenu);
    EXPECT_EQ(ps->techCastle, 1);
    EXPECT_EQ(ps->techScroll, 0);
}

TEST_F(LateOrders, AResearchWindowWithoutCastlesSaysSo) {
    enterVillage();
    auto none = std::make_shared<game::Player>(*ps->player());
    none->Castles.clear();
    {
        std::lock_guard l(ps->mu);
        ps->me = none;
    }
    ps->techOpen = true;
    tick();
    shoot("research_no_castles.png");
    const rect r = ps->techPanelRect(*g);
    // Close is there and works.
    {
        std::lock_guard l(ps->mu);
        ps->me = none;
    }
    clickAt(int(r.x + r.w - 100), int(r.y + 20));
    EXPECT_FALSE(ps->techOpen);
}

}  // namespace
}  // namespace playtest
