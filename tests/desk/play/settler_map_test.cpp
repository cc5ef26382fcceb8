// The settler zone map on the play screen: where the status line lies over it.
#include <gtest/gtest.h>

#include "common/village_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class SettlerMap : public Village {};

// update returns whether the window used the key. It does so in just one case: open, Escape held
// and no dialog above it. That is also the only case in which an open window closes.
TEST(SettlerMapWindow, EscapeClosesItUnlessADialogIsOver) {
    struct {
        const char* name;
        bool open, dialog, escape;
        bool took, openAfter;
    } cases[] = {
        {"closed", false, false, true, false, false},
        {"open, no key", true, false, false, true, true},
        {"open, Escape", true, false, true, true, false},
        {"under a dialog, Escape is the dialog's", true, true, true, false, true},
    };
    for (const auto& c : cases) {
        settlerMapWindow w;
        if (c.open) w.open(makeSettlerMap({}, {}));
        // The input state is shared by the whole program, so it is reset before and after each
        // update; otherwise a held Escape would carry over into the next case or test.
        gfx::input() = gfx::Input{};
        if (c.escape) gfx::input().held[int(gfx::Key::Escape)] = 1;
        EXPECT_EQ(w.update(c.dialog), c.took) << c.name;
        gfx::input() = gfx::Input{};
        EXPECT_EQ(w.isOpen(), c.openAfter) << c.name;
        EXPECT_EQ(w.shown() != nullptr, c.openAfter) << c.name;
    }
    const rect r = settlerMapWindow::box({10, 48, 1000, 600});
    // The box is inset by 24 px left and right and 20 px above and below: 10 + 24 = 34 and 1000 -
    // 48 = 952 across, 48 + 20 = 68 and 600 - 40 = 560 down.
    EXPECT_EQ(r.x, 34);
    EXPECT_EQ(r.y, 68);
    EXPECT_EQ(r.w, 952);
    EXPECT_EQ(r.h, 560);
}

TEST_F(SettlerMap, TheStatusLineLiesOverTheSettlerMapsBottomEdge) {
    worldClockShift shift(0);
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(readySettler(ownCastle(), shift));
    clickListButton("Send a settler out");
    ASSERT_TRUE(until([&] { return desk::playPeek::settlerZoneMap(*ps).isOpen(); })) << notices().toast().text;
    tick();
    shoot("settler_map_status.png");
    const rect m = ps->mapRect(*g), r = settlerMapWindow::box(ps->mapRect(*g));
    // The map's left outline: gold above the status line's box, dimmed where the box lies over it.
    const int x = int(r.x) + 1;
    EXPECT_EQ(screen.at(x, int(r.y + r.h) - 40), colGold);
    const int boxY = int(m.y + m.h) - 24;
    // The two must overlap, or the pixel below proves nothing. With the map area {10, 48, 1000,
    // 600} the status box starts at 648 - 24 = 624 and the settler map ends at 628, which leaves a
    // strip of 4 px.
    ASSERT_LT(boxY, int(r.y + r.h) - 1);
    const Color under = screen.at(x, boxY);
    EXPECT_NE(under, colGold);
    EXPECT_LT(under.r, colGold.r / 2) << "the box's dark fill lies on top";
}

}  // namespace
}  // namespace playtest
