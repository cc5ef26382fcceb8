// The research window against the local village: opening and closing it, the
// time left of research under way, the castle menu, and no castles.
#include <gtest/gtest.h>

#include "common/village_rig.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ResearchWindow : public Village {};

TEST_F(ResearchWindow, TheResearchButtonTogglesTheWindowAndEscapeClosesIt) {
    worldClockShift shift(0);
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

TEST_F(ResearchWindow, ResearchUnderWayShowsItsTimeLeftInTheWindow) {
    worldClockShift shift(0);
    enterVillage();
    std::optional<game::Entity> armory;
    ps->session->map().Each([&](const game::Entity& e) {
        if (e.Type == 9 && e.Owner == 7) armory = e;
    });
    ASSERT_TRUE(armory);
    bool started = false;
    ps->command("research", {{"entity", armory->ID}, {"type", 2}}, [&](const game::Result& r) { started = r.OK; });
    ASSERT_TRUE(until([&] { return started; })) << ps->toast.text;
    ps->refreshMe();
    ASSERT_TRUE(until([&] {
        auto p = ps->player();
        return p && !p->CastleTechs.empty() && !p->CastleTechs[0].Researching.empty() && ps->session->map().Get(armory->ID)->Research == 2;
    }));
    auto me = ps->player();
    const auto at = castleTechsAt(*me, me->Castles[0]);
    EXPECT_EQ(techStateOf(at, *ps->session->catalog()->TechByID(2)), techInProgress);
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

TEST_F(ResearchWindow, TheResearchCastleMenuSwitchesCastlesAndClosesOnAClickElsewhere) {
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

TEST_F(ResearchWindow, AResearchWindowWithoutCastlesSaysSo) {
    enterVillage();
    auto none = std::make_shared<game::Player>(*ps->player());
    none->Castles.clear();
    ps->session->setPlayer(none);
    ps->techOpen = true;
    tick();
    shoot("research_no_castles.png");
    const rect r = ps->techPanelRect(*g);
    // Close is there and works.
    ps->session->setPlayer(none);
    clickAt(int(r.x + r.w - 100), int(r.y + 20));
    EXPECT_FALSE(ps->techOpen);
}

}  // namespace
}  // namespace playtest
