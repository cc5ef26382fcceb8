// Camera, projections, selection and view requests of the play screen.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <tuple>

#include "common/fake_clock.hpp"
#include "core/game/model.hpp"
#include "desk/play/camera.hpp"

namespace playtest {
namespace {

using namespace desk;
using namespace std::chrono_literals;
using nlohmann::json;

// The camera over a map model of its own: no screen, no link.
class Camera : public ::testing::Test {
protected:
    // The ASSERT leaves only this helper when the map refuses a frame: the test is marked failed,
    // but its body runs on against a model that lacks the frame.
    void apply(const json& frame) { ASSERT_TRUE(map.Apply(frame["type"].get<std::string>(), frame.dump())); }
    camera cam;
    game::Map map;
    // The centre of this rect is the pixel (485, 384), half of 970 from the left and 48 + 336 from
    // the top; the expected pixels below are counted from it.
    rect mr{0, 48, 970, 672};
};

TEST_F(Camera, CellsInSightAndRequested) {
    cam.centreOn(10.3, 20.7);
    struct Case {
        bool iso;
        int margin;
        viewBox want;
    };
    // Each box is even about the cell (10, 20): 12 by 8 cells either way in the flat view, 18 by
    // 18 in the isometric one, and a margin of 4 adds 4 on every side. The isometric box is larger
    // because it must hold a rotated screen: 485/36 steps across and 336/18 steps up combine to
    // about 16 cells along either axis.
    const Case cases[] = {
        {false, 0, {-2, 12, 22, 28}},
        {false, 4, {-6, 8, 26, 32}},
        {true, 0, {-8, 2, 28, 38}},
        {true, 4, {-12, -2, 32, 42}},
    };
    for (const auto& c : cases) {
        cam.setIso(c.iso);
        viewBox r = cam.viewRect(mr, 48, c.margin);
        EXPECT_EQ(r.x, c.want.x) << c.iso << c.margin;
        EXPECT_EQ(r.y, c.want.y) << c.iso << c.margin;
        EXPECT_EQ(r.x2, c.want.x2) << c.iso << c.margin;
        EXPECT_EQ(r.y2, c.want.y2) << c.iso << c.margin;
    }
}

// A centre near the edge of 32 bits (or past it, from a wild coordinate)
// gives boxes and cells cut at the edge, never wrapped to the other side.
TEST_F(Camera, BoxesAndCellsAtTheEdgeOf32Bits) {
    struct Case {
        double cx, cy;
        bool iso;
    };
    const Case cases[] = {
        {2147483647.0, 2147483647.0, false}, {2147483647.0, -2147483648.0, true}, {-2147483648.0, 0, false},
        {3e9, -3e9, true},                   {1e300, -1e300, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.cx) + " " + std::to_string(c.cy) + (c.iso ? " iso" : ""));
        cam.centreOn(c.cx, c.cy), cam.setIso(c.iso), cam.setCell(48);
        // The margin matters here: with the centre on 2147483647 the far side of the box lies past
        // the last int, so an unchecked addition would wrap.
        viewBox r = cam.viewRect(mr, 48, 4);
        EXPECT_LE(r.x, r.x2);
        EXPECT_LE(r.y, r.y2);
        // The box reaches the edge on the centre's side and is not turned over.
        EXPECT_EQ(c.cx > 0 ? r.x2 : r.x, c.cx > 0 ? INT_MAX : INT_MIN);
        // The y side is checked only for negative centres. At a centre of 0 the box stays far from
        // the edge, and the sign of y depends on the pixel.
        if (c.cy < 0) {
            EXPECT_EQ(r.y, INT_MIN);
        }
        // The first and last pixels of the map rect and its centre: 969 is 0 + 970 - 1 and 719 is
        // 48 + 672 - 1.
        for (auto [px, py] : {std::pair{0, 48}, {969, 719}, {485, 384}}) {
            auto [x, y] = cam.cellAt(mr, px, py);
            EXPECT_EQ(x > 0, c.cx > 0) << px << "," << py;
            if (c.cy < 0) {
                EXPECT_LT(y, 0) << px << "," << py;
            }
        }
    }
}

// Back to front in the isometric view, also for cells whose sum passes 32 bits.
TEST(IsoDepth, Table) {
    struct Case {
        int ax, ay, bx, by;
        bool aBehind;
    };
    // The greater depth lies behind. Added in 32 bits, INT_MAX + INT_MAX would wrap to -2 and come
    // out in front of (0, 0), and INT_MIN - 1 would wrap to INT_MAX and come out behind, so the
    // sum needs a wider type.
    const Case cases[] = {
        {1, 1, 0, 0, true},
        {INT_MAX, 1, INT_MAX, 0, true},
        {INT_MAX, INT_MAX, 0, 0, true},
        {INT_MIN, INT_MIN, 0, 0, false},
        {INT_MIN, -1, INT_MIN, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isoDepth(c.ax, c.ay) > isoDepth(c.bx, c.by), c.aBehind) << c.ax << "," << c.ay;
}

TEST_F(Camera, SmallestZoomByWindow) {
    struct Case {
        int w, h;
        double flat, iso;
    };
    const Case cases[] = {{1280, 720, 8, 14.5}, {1920, 1080, 12, 22.75}, {2560, 1440, 16.75, 31.25}};
    for (const auto& c : cases) {
        const rect r = camera::mapRect(c.w, c.h, false);
        EXPECT_DOUBLE_EQ(cam.minCell(r, false), c.flat) << c.w;
        EXPECT_DOUBLE_EQ(cam.minCell(r, true), c.iso) << c.w;
    }
    // setCell takes a size outside the limits as it is; clampZoom is the step that brings it back
    // into range for the given rect.
    cam.setCell(200);
    cam.clampZoom(mr);
    EXPECT_DOUBLE_EQ(cam.cell(), maxZoom);
    cam.setCell(1);
    cam.clampZoom(mr);
    // The limit is the flat one because setIso was not called here, and passing true to minCell
    // above only asks about the other view.
    EXPECT_DOUBLE_EQ(cam.cell(), 8);
}

TEST_F(Camera, ScreenPointsAndCellsRoundTripInBothViews) {
    for (bool iso : {false, true})
        for (double zoom : {14.0, 24.0, 48.0, 93.75})
            for (auto [ccx, ccy] : {std::pair{0.0, 0.0}, {10.3, 20.7}, {-5.5, 3.25}}) {
                cam.setIso(iso), cam.setCell(zoom), cam.centreOn(ccx, ccy);
                // At 93.75 pixels a cell, 8 cells are 750 pixels, more than the 485 from the
                // centre to the side. Some points therefore lie outside the map rect, and the two
                // conversions must still agree there.
                for (int x = -8; x <= 8; x += 3)
                    for (int y = -8; y <= 8; y += 3) {
                        auto [sx, sy] = cam.screenOf(mr, int(ccx) + x, int(ccy) + y);
                        // Rounding to a whole pixel shifts the point by at most half a pixel. The
                        // round trip survives that because screenOf gives the middle of a cell,
                        // not its corner.
                        auto [cx, cy] = cam.cellAt(mr, int(std::lround(sx)), int(std::lround(sy)));
                        EXPECT_EQ(cx, int(ccx) + x) << iso << " " << zoom;
                        EXPECT_EQ(cy, int(ccy) + y) << iso << " " << zoom;
                    }
            }
    // North is up in the flat view, and up-right in the isometric one.
    cam.setIso(false), cam.setCell(48), cam.centreOn(0, 0);
    auto [fx, fy] = cam.screenOf(mr, 0, 1);
    EXPECT_DOUBLE_EQ(fx, 485);
    // Map y grows upwards and screen y downwards, so one cell north is 48 pixels less than the
    // centre's 48 + 336.
    EXPECT_DOUBLE_EQ(fy, 48 + 336 - 48);
    cam.setIso(true);
    auto [ix, iy] = cam.screenOf(mr, 1, 0);
    // One step along x in the isometric view is 0.75 of the cell size across and 0.375 up: 36 and
    // 18 pixels at 48.
    EXPECT_DOUBLE_EQ(ix, 485 + 36);
    EXPECT_DOUBLE_EQ(iy, 384 - 18);
}

TEST_F(Camera, SelectionPicksWhatLiesUnderThePoint) {
    // The marker with id 1 comes before the unit with id 2 on the same cell, so taking the first
    // entity found there would fail the first pick.
    apply({{"type", "snapshot"},
           {"entities",
            {{{"id", 1}, {"class", "reservation"}, {"type", 0}, {"x", 2}, {"y", 2}, {"owner", 0}},
             {{"id", 2}, {"class", "unit"}, {"type", 19}, {"x", 2}, {"y", 2}, {"owner", 0}},
             {{"id", 3}, {"class", "reservation"}, {"type", 0}, {"x", 3}, {"y", 2}, {"owner", 0}},
             {{"id", 4}, {"class", "unit"}, {"type", 19}, {"x", 6}, {"y", 6}, {"owner", 0}}}}});
    // Sight ends at 5, which leaves the unit at (6, 6) in the model but out of view.
    apply({{"type", "vision"}, {"rect", {-5, -5, 5, 5}}, {"visible", {{-5, -5, 5, 5}}}});
    for (bool iso : {false, true}) {
        cam.setIso(iso);
        // Clicks the middle of a cell and returns both results: the entity id, 0 for none, and the
        // ground cell, whose ok is false when no cell was chosen.
        auto pick = [&](int x, int y) {
            auto [sx, sy] = cam.screenOf(mr, x, y);
            cam.selectAt(mr, int(sx), int(sy), map);
            return std::pair{cam.sel(), cam.selCell()};
        };
        EXPECT_EQ(pick(2, 2).first, 2) << "a unit wins over a marker";
        EXPECT_EQ(pick(3, 2).first, 3) << "a marker alone";
        auto [e, cellSel] = pick(6, 6);  // under fog, though the model holds a unit there
        EXPECT_EQ(e, 0);
        EXPECT_FALSE(cellSel.ok);
        // This cell is within sight, so the refusal must come from its negative x; (0, 0) below is
        // the first cell that can be chosen.
        auto [e2, neg] = pick(-1, 0);
        EXPECT_EQ(e2, 0);
        EXPECT_FALSE(neg.ok);
        auto [e3, ground] = pick(0, 0);
        EXPECT_EQ(e3, 0);
        EXPECT_TRUE(ground.ok);
        EXPECT_EQ(ground.x, 0);
        EXPECT_EQ(ground.y, 0);
    }
    // The selected entity's cell follows the entity; once it is gone nothing shows.
    auto [sx, sy] = cam.screenOf(mr, 2, 2);
    cam.selectAt(mr, int(sx), int(sy), map);
    EXPECT_EQ(cam.selectedCell(map).x, 2);
    // An empty snapshot removes the entity from the model while the camera's selection is left
    // alone, so selectedCell has to look the entity up afresh.
    apply({{"type", "snapshot"}, {"entities", json::array()}});
    EXPECT_FALSE(cam.selectedCell(map).ok);
}

// Its keys, wheel, drag, marks and view requests.
class CameraRules : public Camera {};

TEST_F(CameraRules, KeysPanAlongTheView) {
    struct Case {
        bool iso, left, right, up, down, fast;
        double dx, dy;
    };
    // At 14 pixels a cell a step is one cell; fast is three.
    const Case cases[] = {
        {false, true, false, false, false, false, -1, 0}, {false, false, false, true, false, false, 0, 1},
        {false, false, true, false, false, true, 3, 0},   {false, true, true, true, true, false, 0, 0},
        {true, true, false, false, false, false, -1, 1},  {true, false, false, true, false, false, 1, 1},
        {true, false, true, false, true, false, 0, -2},   {true, false, false, false, true, true, -3, -3},
    };
    for (const auto& c : cases) {
        cam.setIso(c.iso), cam.setCell(14), cam.centreOn(5, 5);
        cam.panKeys(c.left, c.right, c.up, c.down, c.fast);
        EXPECT_DOUBLE_EQ(cam.cx(), 5 + c.dx) << c.iso << c.left << c.right << c.up << c.down << c.fast;
        EXPECT_DOUBLE_EQ(cam.cy(), 5 + c.dy) << c.iso << c.left << c.right << c.up << c.down << c.fast;
    }
}

// The wheel keeps the world point under the pointer where it was, also where the zoom stops at a limit.
TEST_F(CameraRules, TheWheelZoomsAboutThePointer) {
    struct Case {
        double cell, wheel, want;
    };
    // A notch scales the cell by 1.15. Three notches from 90 ask for about 137 and five down from
    // 9 for about 4.5, so the last two cases stop at a limit.
    const Case cases[] = {{48, 1, 48 * 1.15}, {48, -2, 48 / 1.15 / 1.15}, {90, 3, maxZoom}, {9, -5, 8}};
    for (bool iso : {false, true})
        for (const auto& c : cases)
            for (auto [px, py] : {std::pair{485, 384}, {10, 60}, {900, 700}}) {
                cam.setIso(iso), cam.setCell(c.cell), cam.centreOn(10.5, -3.25);
                auto [rx, ry] = cam.relCell(mr, px, py);
                // The centre plus the pointer's offset in cells is the world point under the
                // pointer. zoomAt must shift the centre by the zoom really reached; using the zoom
                // asked for would make the map slip at a limit.
                const double wx = cam.cx() + rx, wy = cam.cy() + ry;
                cam.zoomAt(mr, px, py, c.wheel);
                // The 8 in the table is the flat minimum; the isometric view has its own, so it is
                // read from minCell.
                EXPECT_NEAR(cam.cell(), iso && c.want == 8 ? cam.minCell(mr, true) : c.want, 1e-9);
                auto [qx, qy] = cam.relCell(mr, px, py);
                EXPECT_NEAR(cam.cx() + qx, wx, 1e-9) << iso << " " << c.cell << " " << px;
                EXPECT_NEAR(cam.cy() + qy, wy, 1e-9) << iso << " " << c.cell << " " << px;
            }
}

// A press that moves at most 4 pixels is a click; past that it drags the map with the pointer.
TEST_F(CameraRules, APressIsAClickOrADrag) {
    struct Case {
        int toX, toY;
        bool click;
        double cx, cy;
    };
    // The distance is the sum of both axes: (102, 102) is 2 + 2 = 4, still a click, while (103,
    // 102) is 5 and drags. A drag counts from the press itself, without taking off the 4 pixels:
    // -3/48 = -0.0625 and 2/48 = 0.0417.
    const Case cases[] = {
        {100, 100, true, 0, 0},
        {102, 102, true, 0, 0},
        {103, 102, false, -0.0625, 0.04166666666666667},
        {148, 100, false, -1, 0},
        {100, 52, false, 0, -1},
    };
    for (const auto& c : cases) {
        cam.setIso(false), cam.setCell(48), cam.centreOn(0, 0);
        EXPECT_FALSE(cam.dragTo(mr, c.toX, c.toY, false)) << "no press, no click";
        cam.pressAt(100, 100);
        EXPECT_TRUE(cam.dragging());
        EXPECT_FALSE(cam.dragTo(mr, c.toX, c.toY, true)) << "held: not yet a click";
        EXPECT_NEAR(cam.cx(), c.cx, 1e-12) << c.toX << "," << c.toY;
        EXPECT_NEAR(cam.cy(), c.cy, 1e-12) << c.toX << "," << c.toY;
        // Back at the start before the release: a press that moved stays a drag.
        EXPECT_EQ(cam.dragTo(mr, 100, 100, false), c.click) << c.toX << "," << c.toY;
        EXPECT_FALSE(cam.dragging());
    }
}

TEST_F(CameraRules, APressMeetsTheMarksOfTheLastFrame) {
    const rect mark{100, 100, 18, 18};
    cam.markOnMap(mark);
    EXPECT_FALSE(cam.onMapMark(105, 105)) << "drawn this frame, not yet met";
    // Turns the marks just drawn into the ones a press is tested against and starts an empty list
    // for the new frame.
    cam.nextMarkFrame();
    EXPECT_TRUE(cam.onMapMark(105, 105));
    // The right edge is outside the mark: 100 + 18 = 118 is the first pixel past it.
    EXPECT_FALSE(cam.onMapMark(118, 105));
    EXPECT_TRUE(cam.marksDrawn().empty());
    cam.nextMarkFrame();
    EXPECT_FALSE(cam.onMapMark(105, 105)) << "a frame that drew no mark";
}

// One request at a time, none while what is held covers the view, and one in 150 ms.
TEST_F(CameraRules, ViewsAreAskedWhenTheHeldOneNoLongerCovers) {
    qvtest::FakeClock clock;
    cam.centreOn(10, 10);
    auto first = cam.askView(mr);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, viewIDBase + 1);
    const viewBox want = cam.viewRect(mr, cam.cell(), 4);
    EXPECT_EQ(std::tuple(first->box.x, first->box.y, first->box.x2, first->box.y2),
              std::tuple(want.x, want.y, want.x2, want.y2));
    // The view counts as held from the moment it is asked for, before any answer comes.
    EXPECT_TRUE(cam.sending() && cam.haveView());
    // A full second rules out the 150 ms limit as the reason for the refusal that follows.
    clock.advance(1s);
    EXPECT_FALSE(cam.askView(mr)) << "one request at a time";
    cam.viewAnswered(true);
    cam.centreOn(12, 8);  // within the margin
    EXPECT_FALSE(cam.askView(mr)) << "the held view covers";
    struct Step {
        const char* what;
        std::function<void()> act;
        platform::Duration wait;
        bool asks;
    };
    // The steps build on one another. The move to 80 is refused after 100 ms and stays pending; 50
    // ms later exactly 150 ms have passed and the request goes out.
    const Step steps[] = {
        {"moved past the margin", [&] { cam.centreOn(40, 10); }, 1s, true},
        {"moved again within 150 ms", [&] { cam.centreOn(80, 10); }, 100ms, false},
        {"and 150 ms after the last", [] {}, 50ms, true},
        {"a failed request forgets the view", [&] { cam.viewAnswered(false); }, 1s, true},
        {"the other view", [&] { cam.setIso(true); }, 1s, true},
        {"a new connection", [&] { cam.forgetView(); }, 1s, true},
        {"nothing changed", [] {}, 1s, false},
    };
    std::int64_t id = cam.viewsAsked();
    for (const auto& s : steps) {
        // Answers the request of the step before, except where the step gives its own failing
        // answer. The step is found by its text, so a change to that text must be made in both
        // places.
        if (cam.sending() && std::string(s.what) != "a failed request forgets the view") cam.viewAnswered(true);
        s.act();
        clock.advance(s.wait);
        auto got = cam.askView(mr);
        EXPECT_EQ(bool(got), s.asks) << s.what;
        if (got) {
            // Ids follow the count of requests sent; a refused one uses up no id, which the check
            // of viewsAsked below confirms.
            EXPECT_EQ(got->id, viewIDBase + ++id) << s.what;
        }
        EXPECT_EQ(cam.viewsAsked(), id) << s.what;
        EXPECT_TRUE(cam.heldView().has_value()) << s.what;
    }
}

}  // namespace
}  // namespace playtest
