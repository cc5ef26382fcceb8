/*
 * Checks how one window is shifted to stay exposed beside another, and how the mouse moves and
 * resizes a box. The geometry functions are called directly on fixed rectangles. Dragging and
 * resizing run frame by frame: the mouse helper writes the shared input state, then one call to
 * drag or grip reads it. One winBox has to live through press, held moves and release, since it
 * carries the moving and resizing flags between the calls.
 */
#include <gtest/gtest.h>

#include "desk/ui/winbox.hpp"
#include "common/kit_rig.hpp"
#include "desk/ui/context.hpp"

using namespace desk;
namespace gfx = platform::gfx;

namespace {

class WinBoxTest : public ::testing::Test {
protected:
    kittest::kitWorld env;
    // The cursor at (x, y), the left button down or up, and this frame's click.
    void mouse(int x, int y, bool down, bool click = false) {
        // A click left out means false, so a later call in the same drag counts as a held move and
        // not as a new press.
        auto& in = gfx::input();
        in.mouseX = x;
        in.mouseY = y;
        in.mouseHeld[int(gfx::MouseButton::Left)] = down ? 2 : 0;
        ui().pendingClick = {x, y, click};
    }
};

// The wanted pair is the x and y shift of the second rectangle, u. In the inside case u's left
// edge goes from 420 to 350, 50 before t's 400: a shift of -70, where the way right, 720 to 1050,
// would take 330.
TEST_F(WinBoxTest, KeepVisibleGeometry) {
    rect area{0, 48, 1600, 818};
    struct {
        const char* what;
        rect t, u;
        bool social;
        std::pair<double, double> want;
    } cases[] = {
        {"same size, the research window moves: low side wins the tie", {400, 200, 600, 400}, {400, 200, 600, 400},
         false, {-50, -50}},
        {"same size, the social window moves: its first candidate starts 50 after", {400, 200, 600, 400},
         {400, 200, 600, 400}, true, {50, 50}},
        {"already 50 out on both axes", {400, 200, 600, 400}, {350, 150, 600, 400}, false, {0, 0}},
        {"neither contains the other: nothing", {400, 200, 600, 400}, {900, 500, 600, 400}, false, {0, 0}},
        {"research inside social: it goes to the nearer side", {400, 200, 600, 400}, {420, 220, 300, 300}, false,
         {-70, -70}},
        {"against the left edge: the other side", {0, 48, 600, 400}, {0, 48, 600, 400}, false, {50, 50}},
        {"social inside research: a tie, the first candidate", {400, 200, 600, 400}, {380, 180, 640, 440}, true,
         {30, 30}},
    };
    for (auto& c : cases) EXPECT_EQ(keepVisibleShift(c.t, c.u, area, c.social), c.want) << c.what;

    // Neither candidate helps: the nearer clamped one is returned anyway.
    EXPECT_EQ(exposeAxis(0, 100, 0, 100, false, 0, 100), 0);
    EXPECT_TRUE(exposedOK(50, 10, 0, 100));
    EXPECT_TRUE(covers({0, 0, 10, 10}, {0, 0, 10, 10}));
    EXPECT_FALSE(covers({0, 0, 10, 10}, {1, 0, 10, 10}));
}

TEST_F(WinBoxTest, DragStaysInsideItsBoundsAndSkipsHeldControls) {
    winBox wb;
    rect def{100, 100, 300, 200}, bounds{0, 0, 800, 600};
    rect r = wb.box(def, bounds, 100, 100);
    EXPECT_EQ(r.x, 100);
    rect close{370, 105, 20, 20};
    mouse(380, 110, true, true);  // on the held control in the header
    wb.drag(def, bounds, r, 40, std::span(&close, 1));
    EXPECT_FALSE(wb.moving);

    mouse(150, 110, true, true);
    wb.drag(def, bounds, r, 40, std::span(&close, 1));
    EXPECT_TRUE(wb.moving);
    mouse(2000, 110, true);  // far right
    wb.drag(def, bounds, r, 40, {});
    // Drag only changes the box's state; the new place is read through box. With a width of 300 in
    // bounds of 800, x stops at 500.
    r = wb.box(def, bounds, 100, 100);
    EXPECT_EQ(r.x + r.w, 800);
    mouse(2000, 110, false);
    wb.drag(def, bounds, r, 40, {});
    EXPECT_FALSE(wb.moving);
    // The game's window shrinks: the box is pushed back inside.
    rect small{0, 0, 500, 400};
    r = wb.box(def, small, 100, 100);
    EXPECT_EQ(r.x + r.w, 500);
    EXPECT_GE(r.x, 0);
    // A click below the header starts nothing.
    mouse(int(r.x + 10), int(r.y + 60), true, true);
    wb.drag(def, small, r, 40, {});
    EXPECT_FALSE(wb.moving);
}

TEST_F(WinBoxTest, GripResizesWithinTheLeastSizeAndTheBounds) {
    winBox wb;
    rect def{100, 100, 300, 200}, bounds{0, 0, 800, 600};
    Image img(800, 600);
    rect r = wb.box(def, bounds, 150, 120);
    mouse(int(r.x + r.w - 5), int(r.y + r.h - 5), true, true);
    wb.grip(clipView(img), bounds, r, 150, 120);
    EXPECT_TRUE(wb.resizing);
    mouse(0, 0, true);
    wb.grip(clipView(img), bounds, r, 150, 120);
    EXPECT_EQ(std::pair(wb.w, wb.h), std::pair(150.0, 120.0)) << "not below the least size";
    mouse(5000, 5000, true);
    wb.grip(clipView(img), bounds, r, 150, 120);
    // The box starts at 100, 100, so bounds of 800 by 600 leave 700 by 500.
    EXPECT_EQ(std::pair(wb.w, wb.h), std::pair(700.0, 500.0)) << "not past the bounds";
    mouse(5000, 5000, false);
    wb.grip(clipView(img), bounds, r, 150, 120);
    EXPECT_FALSE(wb.resizing);
    // r still holds the first size, so the dots are looked for near its corner at 400, 300.
    EXPECT_EQ(img.at(int(r.x + r.w - 3), int(r.y + r.h - 8)), colDim) << "the grip's dots";
}

}  // namespace
