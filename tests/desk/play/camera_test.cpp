// Camera, projections, selection and view requests of the play screen.
#include <gtest/gtest.h>

#include <climits>

#include "common/play_rig.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// A play screen without a link: its fields are set by the test.
class Camera : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        g = std::make_unique<Game>(Config{});
        ps = std::make_shared<playScene>(*g, game::World{});
    }
    void apply(const json& frame) { ASSERT_TRUE(ps->session->map().Apply(frame["type"].get<std::string>(), frame.dump())); }
    std::unique_ptr<Game> g;
    std::shared_ptr<playScene> ps;
    rect mr{0, 48, 970, 672};
};

TEST_F(Camera, CellsInSightAndRequested) {
    ps->cx = 10.3, ps->cy = 20.7;
    struct Case {
        bool iso;
        int margin;
        viewBox want;
    };
    const Case cases[] = {
        {false, 0, {-2, 12, 22, 28}},
        {false, 4, {-6, 8, 26, 32}},
        {true, 0, {-8, 2, 28, 38}},
        {true, 4, {-12, -2, 32, 42}},
    };
    for (const auto& c : cases) {
        ps->iso = c.iso;
        viewBox r = ps->viewRect(mr, 48, c.margin);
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
        ps->cx = c.cx, ps->cy = c.cy, ps->iso = c.iso, ps->cell = 48;
        viewBox r = ps->viewRect(mr, 48, 4);
        EXPECT_LE(r.x, r.x2);
        EXPECT_LE(r.y, r.y2);
        // The box reaches the edge on the centre's side and is not turned over.
        EXPECT_EQ(c.cx > 0 ? r.x2 : r.x, c.cx > 0 ? INT_MAX : INT_MIN);
        if (c.cy < 0) {
            EXPECT_EQ(r.y, INT_MIN);
        }
        for (auto [px, py] : {std::pair{0, 48}, {969, 719}, {485, 384}}) {
            auto [x, y] = ps->cellAt(mr, px, py);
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
        g->w = c.w, g->h = c.h;
        rect r = ps->mapRect(*g);
        EXPECT_DOUBLE_EQ(ps->minCell(r, false), c.flat) << c.w;
        EXPECT_DOUBLE_EQ(ps->minCell(r, true), c.iso) << c.w;
    }
    ps->cell = 200;
    ps->clampZoom(mr);
    EXPECT_DOUBLE_EQ(ps->cell, maxZoom);
    ps->cell = 1;
    ps->clampZoom(mr);
    EXPECT_DOUBLE_EQ(ps->cell, 8);
}

TEST_F(Camera, ScreenPointsAndCellsRoundTripInBothViews) {
    for (bool iso : {false, true})
        for (double zoom : {14.0, 24.0, 48.0, 93.75})
            for (auto [ccx, ccy] : {std::pair{0.0, 0.0}, {10.3, 20.7}, {-5.5, 3.25}}) {
                ps->iso = iso, ps->cell = zoom, ps->cx = ccx, ps->cy = ccy;
                for (int x = -8; x <= 8; x += 3)
                    for (int y = -8; y <= 8; y += 3) {
                        auto [sx, sy] = ps->screenOf(mr, int(ccx) + x, int(ccy) + y);
                        auto [cx, cy] = ps->cellAt(mr, int(std::lround(sx)), int(std::lround(sy)));
                        EXPECT_EQ(cx, int(ccx) + x) << iso << " " << zoom;
                        EXPECT_EQ(cy, int(ccy) + y) << iso << " " << zoom;
                    }
            }
    // North is up in the flat view, and up-right in the isometric one.
    ps->iso = false, ps->cell = 48, ps->cx = 0, ps->cy = 0;
    auto [fx, fy] = ps->screenOf(mr, 0, 1);
    EXPECT_DOUBLE_EQ(fx, 485);
    EXPECT_DOUBLE_EQ(fy, 48 + 336 - 48);
    ps->iso = true;
    auto [ix, iy] = ps->screenOf(mr, 1, 0);
    EXPECT_DOUBLE_EQ(ix, 485 + 36);
    EXPECT_DOUBLE_EQ(iy, 384 - 18);
}

TEST_F(Camera, SelectionPicksWhatLiesUnderThePoint) {
    apply({{"type", "snapshot"},
           {"entities",
            {{{"id", 1}, {"class", "reservation"}, {"type", 0}, {"x", 2}, {"y", 2}, {"owner", 0}},
             {{"id", 2}, {"class", "unit"}, {"type", 19}, {"x", 2}, {"y", 2}, {"owner", 0}},
             {{"id", 3}, {"class", "reservation"}, {"type", 0}, {"x", 3}, {"y", 2}, {"owner", 0}},
             {{"id", 4}, {"class", "unit"}, {"type", 19}, {"x", 6}, {"y", 6}, {"owner", 0}}}}});
    apply({{"type", "vision"}, {"rect", {-5, -5, 5, 5}}, {"visible", {{-5, -5, 5, 5}}}});
    for (bool iso : {false, true}) {
        ps->iso = iso;
        auto pick = [&](int x, int y) {
            auto [sx, sy] = ps->screenOf(mr, x, y);
            ps->selectAt(mr, int(sx), int(sy));
            return std::pair{ps->sel, ps->selCell};
        };
        EXPECT_EQ(pick(2, 2).first, 2) << "a unit wins over a marker";
        EXPECT_EQ(pick(3, 2).first, 3) << "a marker alone";
        auto [e, cellSel] = pick(6, 6);  // under fog, though the model holds a unit there
        EXPECT_EQ(e, 0);
        EXPECT_FALSE(cellSel.ok);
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
    auto [sx, sy] = ps->screenOf(mr, 2, 2);
    ps->selectAt(mr, int(sx), int(sy));
    EXPECT_EQ(ps->selectedCell().x, 2);
    apply({{"type", "snapshot"}, {"entities", json::array()}});
    EXPECT_FALSE(ps->selectedCell().ok);
}

}  // namespace
}  // namespace playtest
