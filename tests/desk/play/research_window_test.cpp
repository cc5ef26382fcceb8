// The research window against the local village: opening and closing it, the
// time left of research under way, the castle menu, and no castles.
#include <gtest/gtest.h>

#include "common/village_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ResearchWindow : public Village {
protected:
    // A click on row n (from 0) of the list's first group, its heading above row 0.
    void clickRow(int n) {
        const rect r = research().box(ps->mapRect(*g));
        clickAt(int(r.x + 60), int(r.y + 62 + 28 + 28 * n + 10));
    }
    // The wheel turned by notches over the list.
    void wheelList(double notches) {
        const rect r = research().box(ps->mapRect(*g));
        gfx::input().mouseX = int(r.x + 60);
        gfx::input().mouseY = int(r.y + 200);
        gfx::input().wheelY = notches;
        tick();
    }
};

TEST(ResearchWindowBox, TheBoxStaysAboveTheNavigationBarAndMovesByShift) {
    struct {
        const char* name;
        rect map;
        double dx, dy;
        rect want;
    } cases[] = {
        // Two thirds of half the width (at least 760) by 1.1 of half the height (at least 480), centred.
        {"wide map", {0, 48, 1920, 1032}, 0, 0, {640, 263.2, 640, 567.6}},
        {"small map: the floor sizes", {0, 48, 1280, 672}, 0, 0, {386.6666666666667, 103, 506.6666666666667, 528}},
        {"moved", {0, 48, 1280, 672}, -100, 50, {286.6666666666667, 153, 506.6666666666667, 528}},
        {"moved past the edge: held inside", {0, 48, 1280, 672}, 5000, -5000, {773.3333333333333, 48, 506.6666666666667, 528}},
        {"too small for 500 by 500: the area's size", {10, 48, 400, 300}, 0, 0, {10, 48, 400, 266}},
    };
    for (const auto& c : cases) {
        researchWindow rw;
        rw.shift(c.dx, c.dy);
        const rect r = rw.box(c.map);
        EXPECT_NEAR(r.x, c.want.x, 1e-9) << c.name;
        EXPECT_NEAR(r.y, c.want.y, 1e-9) << c.name;
        EXPECT_NEAR(r.w, c.want.w, 1e-9) << c.name;
        EXPECT_NEAR(r.h, c.want.h, 1e-9) << c.name;
        EXPECT_LE(r.y + r.h, c.map.y + c.map.h - 34) << c.name << ": over the navigation bar";
    }
}

TEST(ResearchWindowBox, ToggleAndEscape) {
    researchWindow rw;
    gfx::input() = gfx::Input{};
    EXPECT_FALSE(rw.update()) << "a closed window takes no keys";
    EXPECT_TRUE(rw.toggle());
    EXPECT_TRUE(rw.update());
    EXPECT_TRUE(rw.isOpen());
    gfx::input().held[int(gfx::Key::Escape)] = 1;
    EXPECT_TRUE(rw.update());
    gfx::input() = gfx::Input{};
    EXPECT_FALSE(rw.isOpen());
    EXPECT_TRUE(rw.toggle());
    EXPECT_FALSE(rw.toggle());
}

TEST_F(ResearchWindow, TheResearchButtonTogglesTheWindowAndEscapeClosesIt) {
    worldClockShift shift(0);
    enterVillage();
    const rect rb = desk::playPeek::navPart(*ps).researchButton();
    clickAt(int(rb.x + 5), int(rb.y + 5));
    ASSERT_TRUE(research().isOpen());
    EXPECT_NE(notices().toast().text, "The research window is not part of this version yet.");
    const rect r = research().box(ps->mapRect(*g));
    // The first row of the first group: "Forestry", available in the castle.
    clickRow(0);
    EXPECT_EQ(research().chosen(), 3);
    tick();
    shoot("research_window.png");
    // The terrain group lies at the end; its last tech, locked behind the one before it, by scrolling to it.
    wheelList(-100);
    clickAt(int(r.x + 60), int(r.y + 62 + (r.h - 80) - 30));
    EXPECT_EQ(research().chosen(), 33);
    const auto here = castleTechsAt(*ps->player(), ps->player()->Castles[0]);
    EXPECT_NE(techStateOf(here, *session()->catalog()->TechByID(33)), techAvailable);
    tick();
    shoot("research_window_locked.png");
    clickAt(int(rb.x + 5), int(rb.y + 5));
    EXPECT_FALSE(research().isOpen());
    clickAt(int(rb.x + 5), int(rb.y + 5));
    ASSERT_TRUE(research().isOpen());
    gfx::input().press(gfx::Key::Escape);
    tick();
    EXPECT_FALSE(research().isOpen());
    EXPECT_TRUE(ps == g->scene) << "Escape closed the window and did not leave the world";
}

TEST_F(ResearchWindow, ResearchUnderWayShowsItsTimeLeftInTheWindow) {
    worldClockShift shift(0);
    enterVillage();
    std::optional<game::Entity> armory;
    session()->map().Each([&](const game::Entity& e) {
        if (e.Type == 9 && e.Owner == 7) armory = e;
    });
    ASSERT_TRUE(armory);
    bool started = false;
    ps->command("research", {{"entity", armory->ID}, {"type", 2}}, [&](const game::Result& r) { started = r.OK; });
    ASSERT_TRUE(until([&] { return started; })) << notices().toast().text;
    ps->refreshMe();
    ASSERT_TRUE(until([&] {
        auto p = ps->player();
        return p && !p->CastleTechs.empty() && !p->CastleTechs[0].Researching.empty() &&
               session()->map().Get(armory->ID)->Research == 2;
    }));
    auto me = ps->player();
    const auto at = castleTechsAt(*me, me->Castles[0]);
    EXPECT_EQ(techStateOf(at, *session()->catalog()->TechByID(2)), techInProgress);
    const int left = ps->techTimeLeft(*me, me->Castles[0], 2);
    EXPECT_GT(left, 590);
    // Seconds are rounded up, and the world's clock is estimated from its frames: a
    // few milliseconds of estimate on a busy machine make the 600 s of a fresh start 601.
    EXPECT_LE(left, 601);
    EXPECT_EQ(ps->techTimeLeft(*me, {40, 40, 1}, 2), 0) << "no armory of that castle";
    EXPECT_EQ(ps->techTimeLeft(*me, me->Castles[0], 12), 0) << "not being researched";

    openResearch();
    // "Deep shafts", the first group's second row.
    clickRow(1);
    EXPECT_EQ(research().chosen(), 2);
    tick();
    shoot("research_window_progress.png");
}

TEST_F(ResearchWindow, TheResearchCastleMenuSwitchesCastlesAndClosesOnAClickElsewhere) {
    enterVillage();
    // Three castles (the first is the village's).
    ASSERT_NO_FATAL_FAILURE(holdCastles({ps->player()->Castles.front(), {30, 30, 1}, {50, 50, 2}}));
    openResearch();
    const rect r = research().box(ps->mapRect(*g));
    // The castle button's centre is fixed by the window; a click there opens the menu.
    const double cbx = r.x + 135 + (r.w - 255) / 2;
    clickAt(int(cbx), int(r.y + 20));
    ASSERT_TRUE(research().menuOpen());
    clickAt(int(cbx), int(r.y + 10 + 32 + 4 + 4 + 28 * 2 + 10));
    EXPECT_EQ(research().castle(), 2);
    // A castle the player no longer holds: the window shows the last one left.
    ASSERT_NO_FATAL_FAILURE(holdCastles({ps->player()->Castles.front(), {30, 30, 1}}));
    tick();
    EXPECT_EQ(research().castle(), 1);
    ASSERT_NO_FATAL_FAILURE(holdCastles({ps->player()->Castles.front(), {30, 30, 1}, {50, 50, 2}}));
    wheelList(-1);
    ASSERT_GT(research().scroll(), 0);
    clickAt(int(cbx), int(r.y + 20));
    ASSERT_TRUE(research().menuOpen());
    tick();
    shoot("research_castle_menu.png");
    // A click elsewhere in the window only closes the menu.
    clickAt(int(r.x + 60), int(r.y + 62 + 28 + 10));
    EXPECT_FALSE(research().menuOpen());
    EXPECT_EQ(research().chosen(), 0) << "the click did not reach the list";
    // A row of the menu switches the castle and puts the list back to its top.
    clickAt(int(cbx), int(r.y + 20));
    ASSERT_TRUE(research().menuOpen());
    clickAt(int(cbx), int(r.y + 10 + 32 + 4 + 4 + 28 * 1 + 10));
    EXPECT_FALSE(research().menuOpen());
    EXPECT_EQ(research().castle(), 1);
    EXPECT_EQ(research().scroll(), 0);
}

TEST_F(ResearchWindow, AResearchWindowWithoutCastlesSaysSo) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(holdCastles({}));
    openResearch();
    tick();
    shoot("research_no_castles.png");
    const rect r = research().box(ps->mapRect(*g));
    // Close is there and works.
    clickAt(int(r.x + r.w - 100), int(r.y + 20));
    EXPECT_FALSE(research().isOpen());
}

}  // namespace
}  // namespace playtest
