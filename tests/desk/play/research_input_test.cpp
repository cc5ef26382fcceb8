// The research window driven by the mouse as a player drives it: the wheel over
// the tech list and over the castle menu, the menu's note when castles are left
// out, and the corner grip, each through the play screen's own input.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "desk/play/research_window.hpp"
#include "desk/ui/winbox.hpp"
#include "platform/gfx/input.hpp"
#include "common/play_rig.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

class ResearchInput : public Play {
protected:
    void SetUp() override {
        Play::SetUp();
        if (!longList) return begin();
        // A rule book whose groups hold a long list: every id from 1 to 33 is a tech,
        // so the list runs well past the window.
        nlohmann::json cat = fake::villageCatalogJSON();
        std::set<int> have;
        for (const auto& t : cat["techs"]) have.insert(t["id"].get<int>());
        for (int id = 1; id <= 33; ++id)
            if (!have.contains(id))
                cat["techs"].push_back({{"id", id}, {"name", "Tech " + std::to_string(id)}, {"seconds", 60}, {"armory_level", 1}});
        srv.reply("GET", "/api/catalog", fake::Reply::json(200, cat));
        begin();
    }
    void begin() {
        enter();
        ASSERT_TRUE(until([&] {
            return connected() && session()->map().Len() > 20 && cam().centered() && session()->catalog() &&
                   ps->player();
        }));
        ASSERT_TRUE(until([&] { return !cam().sending(); }));
    }
    bool longList = false;
    // The player holds n castles (the village's first), in the world's record too.
    void holdCastles(int n) {
        if (int(ps->player()->Castles.size()) == n) return;
        std::vector<game::XY> castles{ps->player()->Castles.front()};
        for (int i = 1; i < n; ++i) castles.push_back({30 + i, 30, i % 4});
        ASSERT_NO_FATAL_FAILURE(Play::holdCastles(castles));
    }
    // One frame with the wheel turned by notches (negative: toward the player) at (x, y).
    void wheelAt(int x, int y, double notches) {
        auto& in = gfx::input();
        in.mouseX = x;
        in.mouseY = y;
        in.wheelY = notches;
        tick();
    }
    rect win() { return research().box(ps->mapRect(*g)); }
    // The castle button's centre, fixed by the window whatever the label.
    std::pair<int, int> castleButton() {
        const rect r = win();
        return {int(r.x + 135 + (r.w - 255) / 2), int(r.y + 26)};
    }
    // Opens the castle menu with its button; its rectangle with n castles.
    rect openMenu(int n) {
        auto [bx, by] = castleButton();
        holdCastles(n);
        clickAt(bx, by);
        EXPECT_TRUE(research().menuOpen());
        const rect r = win();
        const int rows = std::max(3, int((r.h - 90) / 28));
        return {bx - 150.0, r.y + 46, 300, std::min(n, rows) * 28.0 + 8};
    }
    void clickMenuRow(const rect& menu, int row) {
        clickAt(int(menu.x + 200), int(menu.y + 4 + 28 * row + 14));
    }
};

class ResearchLongList : public ResearchInput {
protected:
    void SetUp() override {
        longList = true;
        ResearchInput::SetUp();
    }
};

TEST_F(ResearchLongList, TheWheelScrollsTheListUnderTheCursorAndStopsAtBothEnds) {
    openResearch();
    tick();
    const rect r = win();
    const double zoom = cam().cell();
    const int lx = int(r.x + 60), ly = int(r.y + 200);

    // 40 px a notch toward the player, the notch cut toward zero; back up to the top and no further.
    struct Step {
        double notches;
        int scroll;
    };
    const Step steps[] = {{-1, 40}, {-2.7, 120}, {1, 80}, {100, 0}, {0.5, 0}};
    for (const auto& s : steps) {
        wheelAt(lx, ly, s.notches);
        EXPECT_EQ(research().scroll(), s.scroll) << "after " << s.notches;
    }
    // Over the detail column the list stays.
    wheelAt(int(r.x + r.w - 100), ly, -3);
    EXPECT_EQ(research().scroll(), 0);

    // Far down, the list stops where its last row is near the bottom of the list area.
    wheelAt(lx, ly, -100);
    const int end = research().scroll();
    EXPECT_GT(end, 0);
    EXPECT_LT(end, 4000);
    wheelAt(lx, ly, -1);
    EXPECT_EQ(research().scroll(), end) << "no further than the end";
    tick();
    shoot("research_list_end.png");
    // The last row of the last group lies just above the list area's bottom: a click there chooses it.
    clickAt(lx, int(r.y + 62 + (r.h - 80) - 30));
    EXPECT_EQ(research().chosen(), 33);
    EXPECT_EQ(cam().cell(), zoom) << "the wheel over the window never zooms the map";
}

TEST_F(ResearchInput, TheWheelScrollsTheCastleMenuWhichNeverRunsPastItsLastCastle) {
    openResearch();
    holdCastles(20);
    tick();
    // 20 castles in a menu of 15 rows: the first shown row after each turn of the wheel.
    struct Case {
        const char* name;
        std::vector<double> turns;
        int row;     // the row clicked
        int castle;  // the castle it holds
    };
    const Case cases[] = {
        {"two notches down", {-2}, 0, 2},
        {"down to the end: the last row is the last castle", {-100}, 14, 19},
        {"one back from the end", {-100, 1}, 0, 4},
        {"down and all the way up", {-3, 100}, 0, 0},
    };
    for (const auto& c : cases) {
        const rect menu = openMenu(20);
        ASSERT_EQ(menu.h, 15 * 28.0 + 8) << c.name;
        for (double t : c.turns) wheelAt(int(menu.x + 250), int(menu.y + 100), t);
        EXPECT_TRUE(research().menuOpen()) << c.name;
        clickMenuRow(menu, c.row);
        EXPECT_FALSE(research().menuOpen()) << c.name;
        EXPECT_EQ(research().castle(), c.castle) << c.name;
    }
}

TEST_F(ResearchInput, ACastleMenuWithCastlesLeftOutSaysSoBelowItInsideTheWindow) {
    openResearch();
    holdCastles(15);
    tick();
    // 15 castles fill the menu's 15 rows exactly: no note. The strip under the menu as drawn then.
    const rect menu = openMenu(15);
    const rect r = win();
    const int top = int(menu.y + menu.h), bottom = top + 22;
    ASSERT_LE(bottom, int(r.y + r.h)) << "the note's strip lies inside the window";
    holdCastles(15);
    tick();
    // Inside the window's outline only: the map beside it may move from frame to frame.
    const int left = int(r.x) + 3, right = int(r.x + r.w) - 3;
    std::vector<Color> before;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) before.push_back(screen.at(x, y));

    // Five more: the same menu, and the note under it.
    holdCastles(20);
    tick();
    ASSERT_TRUE(research().menuOpen());
    shoot("research_menu_note.png");
    const double noteEnd = menu.x + 8 + textWidth("20 castles - scroll for more", 12);
    int changed = 0, stray = 0;
    std::size_t i = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x, ++i) {
            if (screen.at(x, y) == before[i]) continue;
            ++changed;
            if (x < menu.x + 6 || x > noteEnd + 2) ++stray;
        }
    EXPECT_GT(changed, 50) << "the note is drawn";
    EXPECT_EQ(stray, 0) << "nothing but the note changes under the menu";
}

TEST_F(ResearchInput, TheGripResizesWithinTheLeastSizeAndTheMapAreaAndNothingUnderItMoves) {
    openResearch();
    tick();
    const rect m = ps->mapRect(*g), r0 = win();
    const auto camera = std::pair(cam().cx(), cam().cy());
    const auto selected = cam().selCell();
    auto& in = gfx::input();

    // Pressed on the grip and dragged up and left past the least size.
    in.click(int(r0.x + r0.w - 8), int(r0.y + r0.h - 8));
    tick();
    in.mouseX = int(r0.x + 50);
    in.mouseY = int(r0.y + 50);
    tick();
    rect r = win();
    EXPECT_EQ(std::pair(r.w, r.h), std::pair(500.0, 500.0)) << "not below 500 by 500";
    EXPECT_EQ(std::pair(r.x, r.y), std::pair(r0.x, r0.y)) << "the top left corner stays";
    // Then far down and right: the window ends at the map area's right edge and above its bottom strip.
    in.mouseX = 5000;
    in.mouseY = 5000;
    tick();
    r = win();
    EXPECT_DOUBLE_EQ(r.x + r.w, m.x + m.w);
    EXPECT_DOUBLE_EQ(r.y + r.h, m.y + m.h - 34);
    // Released: the cursor moves on alone.
    in.mouseHeld.fill(0);
    tick();
    in.mouseX = int(r0.x + 50);
    in.mouseY = int(r0.y + 50);
    tick();
    EXPECT_EQ(std::pair(win().w, win().h), std::pair(r.w, r.h));
    EXPECT_EQ(std::pair(cam().cx(), cam().cy()), camera) << "the press did not drag the map";
    EXPECT_EQ(cam().selCell().ok, selected.ok) << "nor select a cell";

    // The size outlives closing and opening again.
    closeResearch();
    tick();
    openResearch();
    tick();
    EXPECT_EQ(std::pair(win().w, win().h), std::pair(r.w, r.h));
}

TEST_F(ResearchInput, APressOnTheGripWhileTheCastleMenuIsOpenClosesItAndResizes) {
    openResearch();
    holdCastles(3);
    tick();
    openMenu(3);
    const rect r0 = win();
    auto& in = gfx::input();
    holdCastles(3);
    in.click(int(r0.x + r0.w - 8), int(r0.y + r0.h - 8));
    tick();
    EXPECT_FALSE(research().menuOpen());
    in.mouseX = int(r0.x + r0.w + 32);
    in.mouseY = int(r0.y + r0.h + 12);
    tick();
    in.mouseHeld.fill(0);
    tick();
    EXPECT_EQ(std::pair(win().w, win().h), std::pair(r0.w + 40, r0.h + 20));
    EXPECT_EQ(research().castle(), 0) << "no castle was chosen";
}

TEST_F(ResearchInput, TheSocialWindowOpensClearOfTheMovedAndResizedWindow) {
    openResearch();
    tick();
    auto& in = gfx::input();
    // Moved by its header down and right, then shrunk by its grip to the least size:
    // the window lies wholly under where the social window opens, away from its own default place.
    const rect r0 = win();
    in.click(int(r0.x + 60), int(r0.y + 30));
    tick();
    in.mouseX += 68;
    in.mouseY += 22;
    tick();
    in.mouseHeld.fill(0);
    tick();
    const rect r1 = win();
    ASSERT_NEAR(r1.x - r0.x, 68, 0.01);
    ASSERT_NEAR(r1.y - r0.y, 22, 0.01);
    in.click(int(r1.x + r1.w - 8), int(r1.y + r1.h - 8));
    tick();
    in.mouseX = int(r1.x + 20);
    in.mouseY = int(r1.y + 20);
    tick();
    in.mouseHeld.fill(0);
    tick();
    const rect u = win();
    ASSERT_EQ(std::pair(u.w, u.h), std::pair(500.0, 500.0));
    // The social window at its own size would hide it.
    ASSERT_EQ(std::pair(desk::socialPeek::soc(*social()).box.w, desk::socialPeek::soc(*social()).box.h), std::pair(0.0, 0.0));
    ASSERT_TRUE(covers(social()->socialRect(*g), u));
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
    tick();
    const rect t = social()->socialRect(*g);
    EXPECT_TRUE(exposedOK(t.x, t.w, u.x, u.w) || exposedOK(t.y, t.h, u.y, u.h))
        << "at least 50 px of the research window stick out";
    shoot("research_small_under_social.png");
}

}  // namespace
}  // namespace playtest
