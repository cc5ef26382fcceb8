// The isometric projection and pass, territory outlines, building badges and
// the fog of war, on the map painter's own stage: the map model is fed frames
// directly and the map is drawn into a picture of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/fake_clock.hpp"
#include "common/shots.hpp"
#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/fog.hpp"
#include "common/map_stage.hpp"
#include "desk/play/play_scene.hpp"

namespace desk {
namespace {

using nlohmann::json;
namespace gfx = platform::gfx;

// The backdrop for tests that run one pass alone: a pixel that is no longer exactly this colour
// counts as drawn on.
constexpr Color white{255, 255, 255, 255};

// Gives each test its own game and map stage. The helpers put state where the real session keeps
// it (player, rule book, map model), and a test then sets the camera and draws. Nothing is redrawn
// by itself, so state must be set before the draw that should show it.
class MapOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadFontOnce());
        // A failed load is let through here, because most tests need no sprites. Those that do
        // assert on g.assets themselves.
        if (auto a = LoadAssets()) g.assets = *a;
        st = std::make_unique<qvtest::mapStage>(g);
        // Things placed at (500, 500) therefore land in the middle of the picture, which the pixel
        // checks count on.
        st->cam.centreOn(500, 500);
    }
    // Replaces the whole player record. The id decides which buildings count as the player's own,
    // and the castles are what the territory is drawn around.
    void setMe(std::int64_t id, std::vector<game::XY> castles) {
        auto p = std::make_shared<game::Player>();
        p->ID = id;
        p->Castles = std::move(castles);
        st->session->setPlayer(p);
    }
    void setRadius(int r) {
        auto c = std::make_shared<game::Catalog>();
        c->Book.Castle.Radius = r;
        st->session->setCatalog(c);
    }
    // Tests rely on a new snapshot replacing the last one: they reuse id 1, and pass an empty
    // array to get bare ground. A failed assertion here ends this helper, not the test that called
    // it.
    void things(const json& ents) {
        ASSERT_TRUE(st->session->map().Apply("snapshot", json{{"type", "snapshot"}, {"entities", ents}}.dump()));
    }
    // Fog of war on, with these rectangles seen.
    void vision(const json& seen) {
        // An empty list still switches the fog on, with nothing seen at all.
        ASSERT_TRUE(st->session->map().Apply("vision", json{{"rect", {0, 0, 1000, 1000}}, {"visible", seen}}.dump()));
    }
    // The map fills the whole picture, so the camera's cell is centred at (w / 2, h / 2). Each
    // call starts from a new picture, so two results can be compared pixel by pixel.
    Image drawMap(int w, int h) {
        Image img(w, h);
        st->paint.drawMap(img, rect{0, 0, double(w), double(h)});
        return img;
    }

    // Declared ahead of the game and the stage, so it is in place before they are built and
    // outlives them.
    qvtest::FakeClock clock;
    Game g{Config{}};
    // Built from g, so it stands after g and is destroyed first. Some tests replace it to start a
    // case with a fresh stage.
    std::unique_ptr<qvtest::mapStage> st;
};

// Checks the projection against its own inverse and against single steps. With 48-pixel cells a
// diamond is 72 wide and 36 high, so one step east moves 36 right and 18 up, and one step north 36
// left and 18 up.
TEST_F(MapOverlay, IsoProjectionItsInverseAndWorldScreenInBothViews) {
    struct {
        double cx, cy, cell;
    } cams[] = {{0, 0, 48}, {500.25, 499.5, 14}, {-3.7, 12.2, 93.75}, {1e6, -1e6, 10}};
    // The rectangle does not start at 0, 0, so a projection that forgets its offset fails. Its
    // centre is (515, 384).
    const rect mr{30, 48, 970, 672};
    for (const auto& c : cams) {
        st->cam.centreOn(c.cx, c.cy), st->cam.setCell(c.cell);
        auto [tw, th] = st->cam.isoDims();
        EXPECT_DOUBLE_EQ(tw, 1.5 * c.cell);
        EXPECT_DOUBLE_EQ(th, tw / 2);
        for (int x : {-2, 0, 7}) {
            for (int y : {-5, 0, 3}) {
                // Floor rather than a cast: -3.7 has to give cell -4, not -3. Staying near the
                // camera also keeps the differences small when the coordinates are around a
                // million.
                const int wx = int(std::floor(c.cx)) + x, wy = int(std::floor(c.cy)) + y;
                auto [sx, sy] = st->cam.isoScreen(mr, wx, wy);
                auto [rx, ry] = st->cam.isoRel(mr, sx, sy);
                // The inverse answers relative to the camera, not in world cells, hence the
                // subtraction.
                EXPECT_NEAR(rx, wx - c.cx, 1e-6);
                EXPECT_NEAR(ry, wy - c.cy, 1e-6);
                // One step east: half a diamond right and up; one step north: left and up.
                auto [ex, ey] = st->cam.isoScreen(mr, wx + 1, wy);
                auto [nx, ny] = st->cam.isoScreen(mr, wx, wy + 1);
                EXPECT_NEAR(ex - sx, tw / 2, 1e-6);
                EXPECT_NEAR(ey - sy, -th / 2, 1e-6);
                EXPECT_NEAR(nx - sx, -tw / 2, 1e-6);
                EXPECT_NEAR(ny - sy, -th / 2, 1e-6);
                for (bool iso : {false, true}) {
                    st->cam.setIso(iso);
                    // Whole numbers: the centre of the cell; halfway: halfway between two centres.
                    auto [ax, ay] = st->cam.worldScreen(mr, wx, wy);
                    auto [bx, by] = st->cam.screenOf(mr, wx, wy);
                    EXPECT_NEAR(ax, bx, 1e-6);
                    EXPECT_NEAR(ay, by, 1e-6);
                    // Half a cell east and half a cell south lies midway between this cell and its
                    // south-east neighbour, so the result has to be the mean of their two centres.
                    auto [mx, my] = st->cam.worldScreen(mr, wx + 0.5, wy - 0.5);
                    auto [qx, qy] = st->cam.screenOf(mr, wx + 1, wy - 1);
                    EXPECT_NEAR(mx, (bx + qx) / 2, 1e-6);
                    EXPECT_NEAR(my, (by + qy) / 2, 1e-6);
                    auto [rx2, ry2] = st->cam.relCell(mr, ax, ay);
                    EXPECT_NEAR(rx2, wx - c.cx, 1e-6);
                    EXPECT_NEAR(ry2, wy - c.cy, 1e-6);
                }
                // Puts the flat view back, so the isoScreen and isoRel checks for the next cell
                // run with the isometric flag off.
                st->cam.setIso(false);
            }
        }
    }
    // The camera's cell sits on the centre of the map rectangle.
    st->cam.centreOn(12, 40), st->cam.setCell(48);
    auto [sx, sy] = st->cam.isoScreen(mr, 12, 40);
    EXPECT_DOUBLE_EQ(sx, mr.x + mr.w / 2);
    EXPECT_DOUBLE_EQ(sy, mr.y + mr.h / 2);
}

// A larger x + y is further back and comes first: (4, 3) with 7 goes before (3, 3) with 6. On an
// equal sum the order is nature, reservation, building, unit, so a unit is painted over the
// building it stands on. What is still equal keeps its input order, whatever the ids.
TEST_F(MapOverlay, IsoOrderIsBackToFrontThenByClassAndStable) {
    auto e = [](std::int64_t id, int x, int y, const char* cls) {
        game::Entity t;
        t.ID = id, t.X = x, t.Y = y, t.Class = cls;
        return t;
    };
    struct {
        const char* name;
        std::vector<game::Entity> in;
        std::vector<std::int64_t> want;
    } cases[] = {
        {"unit and building on one cell", {e(1, 5, 5, "unit"), e(2, 5, 5, "building")}, {2, 1}},
        {"a tree further back before a castle", {e(1, 3, 3, "building"), e(2, 4, 3, "nature")}, {2, 1}},
        {"one diagonal by class", {e(1, 4, 2, "unit"), e(2, 2, 4, "building"), e(3, 3, 3, "nature"), e(4, 6, 0, "reservation")},
         {3, 4, 2, 1}},
        {"equals keep their order", {e(5, 1, 1, "nature"), e(3, 2, 0, "nature"), e(9, 0, 2, "nature")}, {5, 3, 9}},
        {"negative cells", {e(1, -5, -5, "unit"), e(2, -1, -9, "building"), e(3, 0, 0, "nature")}, {3, 2, 1}},
    };
    for (auto& c : cases) {
        // Sorts in place, which is why the loop takes its cases by non-const reference.
        isoOrder(c.in);
        std::vector<std::int64_t> got;
        for (const auto& t : c.in) got.push_back(t.ID);
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// Under 10 pixels a cell the isometric ground is plain grass, water and all; from 10 it is tiled.
TEST_F(MapOverlay, IsoViewHasNoTerrainUnderTenPixels) {
    st->cam.setIso(true);
    // The same water cell is there at both zooms, so the zoom alone explains the difference
    // between the two pictures.
    things(json::array({{{"id", 1}, {"class", "nature"}, {"type", 194}, {"x", 500}, {"y", 500}}}));
    const int W = 400, H = 300;
    // Counts exact matches with the plain grass colour. Tiled ground is textured, so few of its
    // pixels hit that value.
    auto count = [&](const Image& img) {
        int grass = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) grass += img.at(x, y) == colGrassA;
        return grass;
    };
    st->cam.setCell(9.9);
    // All 120,000 pixels, the water cell's included. At 10 pixels a cell fewer than 12,000 may be
    // left.
    EXPECT_EQ(count(drawMap(W, H)), W * H);
    st->cam.setCell(10);
    Image tiled = drawMap(W, H);
    EXPECT_LT(count(tiled), W * H / 10);
    auto c = tiled.at(W / 2, H / 2);  // the water cell at the camera
    EXPECT_GT(c.b, c.g) << "water at the centre";
}

// A thing without a sprite is a thin dim diamond at 80 % of its cell, standing
// where the cell's diamond is; with a sprite the picture stands on the bottom corner.
TEST_F(MapOverlay, IsoThingsStandOnTheirCell) {
    st->cam.setIso(true), st->cam.setCell(48);
    const int W = 400, H = 300;
    // At this zoom tw is 72 and th is 36. The 80 % diamond reaches 0.4 of each from the centre,
    // which puts its left corner near x = 171 and its top corner near y = 136.
    auto [tw, th] = st->cam.isoDims();
    // A type number with no sprite, to force the fallback drawing.
    things(json::array({{{"id", 1}, {"class", "other"}, {"type", 99999}, {"x", 500}, {"y", 500}}}));
    Image bare = drawMap(W, H);
    // Looks at 3 by 3 pixels with 30 of slack per channel, because a thin line mixes with the
    // ground under it and may fall a pixel to either side.
    auto dimNear = [&](double x, double y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                auto c = bare.at(int(x) + dx, int(y) + dy);
                if (std::abs(c.r - colDim.r) < 30 && std::abs(c.g - colDim.g) < 30 && std::abs(c.b - colDim.b) < 30)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(dimNear(W / 2.0 - 0.4 * tw + 1, H / 2.0)) << "left corner";
    EXPECT_TRUE(dimNear(W / 2.0, H / 2.0 - 0.4 * th + 0.5)) << "top corner";
    EXPECT_FALSE(dimNear(W / 2.0, H / 2.0)) << "an outline";
    // x = 161, three pixels beyond the left corner of the full cell at 164.
    EXPECT_FALSE(dimNear(W / 2.0 - 0.5 * tw - 3, H / 2.0)) << "inside the cell";
    // A castle's picture: cell wide and high, its bottom on the diamond's bottom corner.
    ASSERT_TRUE(g.assets);
    things(json::array({{{"id", 1}, {"class", "building"}, {"type", 2}, {"x", 500}, {"y", 500}}}));
    Image castle = drawMap(W, H);
    things(json::array());
    // Same camera and ground without the castle, so the rows that differ are the rows the castle's
    // picture covers.
    Image ground = drawMap(W, H);
    // Start values that fail the checks below if the two pictures turn out equal.
    int top = H, bottom = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (castle.at(x, y) != ground.at(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    // The diamond's bottom corner is at 150 + 18 = 168. The picture is 48 high, so its top belongs
    // at 120, and it may begin up to 12 rows lower.
    EXPECT_NEAR(bottom, H / 2.0 + th / 2, 3);
    EXPECT_GE(top, H / 2.0 + th / 2 - 48 - 1);
    EXPECT_LE(top, H / 2.0 + th / 2 - 48 + 12);
}

// Time left is rounded up to whole seconds, so 1 ms and 1000 ms both read 1s and 1001 ms reads 2s.
// The label never shows zero: at or past readyAt it is empty, as it is for 0 and negative times.
// Longer spans show their two largest units, so 90,061 seconds, which is 1 day, 1 hour, 1 minute
// and 1 second, reads 1d 01h.
TEST_F(MapOverlay, ReadyTimerRoundsUpAndGoesAtReadyAt) {
    const std::int64_t now = 1'700'000'000'000;
    struct {
        std::int64_t readyAt;
        const char* want;
    } cases[] = {
        {now + 1, "1s"},     {now + 999, "1s"},      {now + 1000, "1s"},      {now + 1001, "2s"},
        {now + 61'000, "1m 01s"}, {now, ""},        {now - 1, ""},          {0, ""},
        {-5, ""},            {now + 90'061'000, "1d 01h"},
    };
    for (const auto& c : cases) EXPECT_EQ(readyTimer(c.readyAt, now), c.want) << c.readyAt - now;
}

// Badges: the timer on any building, the queue only on the player's own.
TEST_F(MapOverlay, BadgesByClassOwnerAndZoom) {
    const std::int64_t now = 1'700'000'000'000;
    // Each row changes one condition. The queue badge needs a player record whose id matches the
    // owner, the timer needs a readyAt still ahead, and both need a building and cells of at least
    // 36 pixels.
    struct {
        const char* name;
        const char* cls;
        std::int64_t owner;
        bool haveMe;
        double cell;
        std::int64_t readyAt;
        int queue;
        bool timer, badge;
    } cases[] = {
        {"own building, both", "building", 7, true, 48, now + 999, 3, true, true},
        {"another's building: timer only", "building", 8, true, 48, now + 999, 3, true, false},
        {"no player record: timer only", "building", 7, false, 48, now + 5000, 3, true, false},
        {"ready: queue only", "building", 7, true, 48, now, 2, false, true},
        {"a unit never", "unit", 7, true, 48, now + 5000, 3, false, false},
        {"nature never", "nature", 0, true, 48, now + 5000, 3, false, false},
        {"under 36 pixels none", "building", 7, true, 35.9, now + 5000, 3, false, false},
        {"36 pixels draws", "building", 7, true, 36, now + 5000, 3, true, true},
    };
    for (const auto& c : cases) {
        if (c.haveMe) setMe(7, {});
        else st->session->setPlayer(nullptr);
        st->cam.setCell(c.cell);
        game::Entity e;
        e.Class = c.cls, e.Owner = c.owner, e.ReadyAt = c.readyAt, e.Queue = c.queue;
        const double x = 100, top = 40, size = 48;
        Image img(200, 150);
        img.fill(white);
        auto me = st->session->player();
        // Without a player record the pointer passed is null, and the timer must still be drawn.
        st->paint.drawTimers(img, e, x, top, size, me.get(), now);
        // The timer box's last row, below its text, at the centre.
        auto t = img.at(int(x), int(top + 0.42 * size + 16));
        // The sample is at row 76 (40 + 20.16 + 16, cut to a whole number). On white, a red value
        // under 120 means the dark box is there.
        EXPECT_EQ(t.r < 120, c.timer) << c.name;
        // The queue badge's gold edge in the picture's top right corner.
        bool gold = false;
        // Scans row 42 from x = 100 to 123, the right half of the picture, for one pixel of the
        // exact gold.
        for (int px = int(x); px < int(x + size / 2); ++px) gold |= img.at(px, int(top + 2)) == colGold;
        EXPECT_EQ(gold, c.badge) << c.name;
    }
}

// Construction dims the sprite until ReadyAt by the server's clock, the one its timer counts on.
TEST_F(MapOverlay, ConstructionDimsOnTheServerClock) {
    ASSERT_TRUE(g.assets);
    st->session->map().SetSkew(-3'600'000);  // the server runs an hour behind this machine
    st->cam.setCell(48);
    auto building = [&](std::int64_t readyAt) {
        things(json::array({{{"id", 1}, {"class", "building"}, {"type", 3}, {"x", 500}, {"y", 500}, {"ready_at", readyAt}}}));
    };
    for (bool iso : {false, true}) {
        st->cam.setIso(iso);
        // A ready_at of 0 is a finished building, the bright picture to compare with.
        building(0);
        Image done = drawMap(300, 300);
        // Ten seconds ahead on the server's clock is 3,590 seconds ago on this machine's.
        // Comparing with the local clock would draw the building finished, and nothing would be
        // dimmer.
        building(st->session->map().ServerNow() + 10'000);  // long past by this machine's clock
        // From here to the end of the pass the name means this picture and hides the lambda. The
        // next pass sees the lambda again.
        Image building = drawMap(300, 300);
        int dimmer = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x) {
                auto a = done.at(x, y), b = building.at(x, y);
                // A pixel counts when its three channels together lose more than 30, so slight
                // differences are ignored.
                dimmer += b.r + b.g + b.b + 30 < a.r + a.g + a.b;
            }
        EXPECT_GT(dimmer, 100) << "iso " << iso;
    }
}

// The outline needs a player record with castles, a rule book for the radius and cells of at least
// 10 pixels. With any of these missing, the picture must stay untouched.
TEST_F(MapOverlay, TerritoryOutlines) {
    struct {
        const char* name;
        bool iso, haveMe, haveBook;
        double cell;
        int radius;
        bool drawn;
    } cases[] = {
        {"flat", false, true, true, 20, 2, true},
        {"iso", true, true, true, 20, 2, true},
        {"radius 0 outlines the castle's cell", false, true, true, 40, 0, true},
        {"10 pixels draws", false, true, true, 10, 3, true},
        {"under 10 pixels nothing", false, true, true, 9.9, 3, false},
        {"no rule book", false, true, false, 20, 2, false},
        {"no player record", false, false, true, 20, 2, false},
    };
    const int W = 400, H = 300;
    const rect mr{0, 0, W, H};
    for (const auto& c : cases) {
        st->cam.setIso(c.iso), st->cam.setCell(c.cell);
        // The stage is shared by all the cases, so the last case's rule book has to go before this
        // one decides whether to set its own.
        st->session->setCatalog(nullptr);
        if (c.haveBook) setRadius(c.radius);
        // The second castle is far outside the picture, so the checks around the centre see the
        // first one's outline alone.
        if (c.haveMe) setMe(7, {{500, 500, 1}, {900, 900, 1}});
        else st->session->setPlayer(nullptr);
        Image img(W, H);
        img.fill(white);
        st->paint.drawTerritory(img, mr);
        int touched = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) touched += img.at(x, y) != white;
        EXPECT_EQ(touched > 0, c.drawn) << c.name;
        if (!c.drawn) continue;
        // The extra half cell takes the line from the centre of the last cell to its outer edge.
        // Radius 2 at 20 pixels a cell is 50 pixels, so the flat west side is at x = 150. The
        // isometric corner is at 125 and is sampled 2 pixels further in.
        const double r = c.radius + 0.5;
        // The middle of the west side (flat) or the west corner (iso): on the line, tinted green.
        double px = c.iso ? W / 2.0 - r * 1.5 * c.cell + 2 : W / 2.0 - r * c.cell;
        auto on = img.at(int(std::floor(px)), H / 2);
        // White has equal channels, so red below green shows the tint.
        EXPECT_LT(on.r, on.g) << c.name;
        EXPECT_EQ(img.at(W / 2, H / 2), white) << c.name << ": an outline, not a fill";
        // Well inside or outside the outline nothing changes.
        EXPECT_EQ(img.at(int(px) - 6, H / 2), white) << c.name;
    }
}

// Steps both inputs of block through 0 to 1 in hundredths. The first is how unseen the place is,
// the second the noise. A pixel is packed with alpha in its top byte.
TEST(Fog, MistNeverOpaqueAndOnlyATraceWhereAllIsSeen) {
    int most = 0, traceMost = 0;
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j <= 100; ++j) {
            auto px = fog::block(i / 100.0f, j / 100.0f);
            int a = int(px >> 24);
            most = std::max(most, a);
            // Premultiplied: no channel above alpha.
            ASSERT_LE(int(px & 0xff), a);
            ASSERT_LE(int((px >> 8) & 0xff), a);
            ASSERT_LE(int((px >> 16) & 0xff), a);
            if (i == 0) traceMost = std::max(traceMost, a);
        }
    // An exact match, so a change to the thickest mist shows up here even if it makes the mist
    // thinner.
    EXPECT_EQ(most, 219);
    EXPECT_EQ(int(fog::block(1, 1) >> 24), 219);
    EXPECT_LE(traceMost, 8);
    EXPECT_EQ(fog::block(0, 0), 0u);
}

// The shortcut past the finer octaves never clears a block that would show,
// and it does take the clear blocks of a seen area.
TEST(Fog, ClearBlocksSkipTheFinerOctavesOnlyWhenNothingCouldShow) {
    int skipped = 0;
    for (int i = 0; i <= 50; ++i)
        for (int j = 0; j <= 50; ++j) {
            // f is how unseen the block is and o1 the coarsest octave of its noise. The noise is
            // 0.5 * o1 plus 0.32 and 0.18 of the two finer octaves. With o1 at 0.5 it can still
            // end anywhere from 0.25 to 0.75, and the shortcut has to hold for that whole span.
            const float f = i / 50.0f, o1 = j / 50.0f;
            if (!fog::clearAnyway(f, o1)) continue;
            ++skipped;
            for (int a = 0; a <= 10; ++a)
                for (int b = 0; b <= 10; ++b)
                    ASSERT_EQ(fog::block(f, 0.5f * o1 + 0.32f * (a / 10.0f) + 0.18f * (b / 10.0f)), 0u) << f << " " << o1;
        }
    EXPECT_TRUE(fog::clearAnyway(0, 0.5f));
    EXPECT_FALSE(fog::clearAnyway(0, 1));
    EXPECT_FALSE(fog::clearAnyway(0.5f, 0));
    // Without this, a shortcut that never applies would pass, since the loops above would have
    // nothing to check.
    EXPECT_GT(skipped, 100);
}

// The blur reaches 4 cells each way. Column 5 sees no further than column 9 and keeps 1, while
// column 6 reaches the clear column 10 and drops. On the other side column 13 still touches column
// 9, and column 14 does not.
TEST(Fog, BlurKeepsFullValueFromTheFifthCellOutward) {
    const int w = 24, h = 9;
    std::vector<float> g(std::size_t(w) * h), tmp(g.size());
    // Left of column 10 unseen, like the world's edge at x = 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g[std::size_t(y) * w + x] = x < 10 ? 1.0f : 0.0f;
    // The result replaces g, and tmp is scratch space of the same size. Cells beyond the grid must
    // not pull values down, as column 0 and the top row are expected to stay at 1.
    fog::blur(g.data(), tmp.data(), w, h);
    for (int y = 0; y < h; ++y) {
        const float* row = &g[std::size_t(y) * w];
        for (int x = 0; x <= 5; ++x) EXPECT_NEAR(row[x], 1.0f, 1e-6) << x;
        for (int x = 14; x < w; ++x) EXPECT_NEAR(row[x], 0.0f, 1e-6) << x;
        EXPECT_LT(row[6], 1.0f - 1e-6);
        EXPECT_GT(row[13], 1e-6);
        for (int x = 6; x < 14; ++x) EXPECT_GT(row[x], row[x + 1]) << x;
        EXPECT_NEAR(row[9] + row[10], 1.0f, 1e-5) << "symmetric about the edge";
    }
    // A lone cell spreads over 4 cells each way and no further.
    std::vector<float> one(81, 0.0f), scratch(81);
    // Index 40 is the middle of the 9 by 9 grid, with exactly 4 cells on each side. The whole
    // spread fits, so the sum must stay 1 and the corner, index 0, must get a share.
    one[40] = 1;
    fog::blur(one.data(), scratch.data(), 9, 9);
    float sum = 0;
    for (float v : one) sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-5);
    EXPECT_GT(one[0], 0.0f);
    EXPECT_GT(one[40], one[41]);
}

// The fog's own enlargement matches the framework's linear filtering, edges
// and clipping included, at any offset.
TEST(Fog, EnlargementMatchesLinearFiltering) {
    // Empty pixels are scattered among misty ones, so there are hard steps for the filter to
    // smooth.
    Image src(23, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x)
            src.row(y)[x] = (x * 7 + y * 3) % 5 == 0 ? 0u : fog::block(float((x * 37 + y * 11) % 100) / 100, float((x * 13 + y * 29) % 100) / 100);
    // Enlarged five times, the source covers 115 by 85 pixels. At (0, 0) it lies wholly inside the
    // 150 by 100 picture, at (-13, 7) the left is cut off, and at (40, -22) the right and the top.
    for (auto [ox, oy] : {std::pair{0, 0}, std::pair{-13, 7}, std::pair{40, -22}}) {
        Image a(150, 100), b(150, 100);
        a.fill({200, 180, 90, 255});
        b.fill({200, 180, 90, 255});
        fog::drawScaled(a, src, ox, oy);
        gfx::DrawOptions op;
        op.geo.scale(5, 5);
        op.geo.translate(ox, oy);
        op.filter = gfx::Filter::Linear;
        b.draw(src, op);
        int worst = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 150; ++x) {
                auto p = a.at(x, y), q = b.at(x, y);
                worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
            }
        // Up to 3 levels a channel are allowed for different rounding.
        EXPECT_LE(worst, 3) << ox << "," << oy;
    }
}

TEST(Fog, NoiseIsTheLatticeAtWholeNumbersAndStaysInRange) {
    // Negative cells wrap when cast to unsigned, so -1 becomes 4294967295. The noise has to hash
    // them the same way.
    for (int x = -3; x <= 3; ++x)
        for (int y = -3; y <= 3; ++y) EXPECT_FLOAT_EQ(fog::noise(x, y), fog::hash(std::uint32_t(x), std::uint32_t(y)));
    float lo = 1, hi = 0;
    // The uneven steps land mostly between lattice points, where the value is interpolated.
    for (double x = -20; x < 20; x += 0.37)
        for (double y = -20; y < 20; y += 0.41) {
            float v = fog::noise(x, y);
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    // Rules out noise that keeps in range by being nearly flat.
    EXPECT_GT(hi - lo, 0.5f);
    EXPECT_FLOAT_EQ(fog::smoothstep(0.3f, 0.78f, 0.3f), 0.0f);
    EXPECT_FLOAT_EQ(fog::smoothstep(0.3f, 0.78f, 0.78f), 1.0f);
    EXPECT_FLOAT_EQ(fog::smoothstep(0.0f, 1.0f, 0.5f), 0.5f);
}

// With fog of war off, mist can show only near the world's edges. The fog picture has one pixel
// for every 5 screen pixels, rounded up, so 1001 by 600 gives 201 by 120. At 2 pixels a cell, 1920
// by 1080 holds 960 * 540 = 518,400 cells and is skipped, while at 3 it holds 230,400 and is
// drawn.
TEST_F(MapOverlay, FogSkipsWhatCannotShow) {
    struct {
        const char* name;
        int w, h;
        bool iso;
        double cell, cx, cy;
        bool fogOn, seeAll;
        bool drawn;
        int bw, bh;  // the fog picture's size when drawn
    } cases[] = {
        {"4 pixels wide", 4, 600, false, 48, 2, 2, true, false, false, 0, 0},
        {"fog off, far from the edges", 1001, 600, false, 48, 500, 500, false, false, false, 0, 0},
        {"fog off, near x = 0", 1001, 600, false, 48, 2, 500, false, false, true, 201, 120},
        {"fog off, near y = 0, iso", 1001, 600, true, 48, 500, 3, false, false, true, 201, 120},
        {"fog on, everything seen", 640, 480, false, 48, 500, 500, true, true, false, 0, 0},
        {"fog on, nothing seen", 640, 480, false, 48, 500, 500, true, false, true, 128, 96},
        {"fog on, nothing seen, iso", 640, 480, true, 48, 500, 500, true, false, true, 128, 96},
        {"over 400,000 cells", 1920, 1080, false, 2, 0, 0, false, false, false, 0, 0},
        {"under 400,000 cells", 1920, 1080, false, 3, 0, 0, false, false, true, 384, 216},
    };
    for (const auto& c : cases) {
        // A fresh stage for each case, because a fog picture kept from the last one would spoil
        // the size checks. A skipped draw must leave it at 0 by 0.
        st = std::make_unique<qvtest::mapStage>(g);
        st->cam.setIso(c.iso), st->cam.setCell(c.cell), st->cam.centreOn(c.cx, c.cy);
        // The fog of war stays off until a vision frame arrives, so the other cases send none.
        if (c.fogOn) vision(c.seeAll ? json::array({{400, 400, 600, 600}}) : json::array());
        Image img(c.w, c.h);
        img.fill(white);
        st->view.fog().draw(img, rect{0, 0, double(c.w), double(c.h)}, st->cam, st->session->map(), g.frame);
        int touched = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) touched += img.at(x, y) != white;
        EXPECT_EQ(touched > 0, c.drawn) << c.name;
        EXPECT_EQ(st->view.fog().picture().width(), c.bw) << c.name;
        EXPECT_EQ(st->view.fog().picture().height(), c.bh) << c.name;
    }
}

// A frame drawn again with nothing changed reuses its fog picture; a change
// of any input (cells seen, camera, drift, zoom, view) makes it afresh: the
// screen that kept a picture shows what a new screen draws.
TEST_F(MapOverlay, KeptFogFollowsEveryInput) {
    struct change {
        const char* name;
        std::function<void(qvtest::mapStage&, Game&)> apply;
    } changes[] = {
        {"nothing", [](qvtest::mapStage&, Game&) {}},
        {"cells seen", [](qvtest::mapStage& p, Game&) {
             ASSERT_TRUE(p.session->map().Apply("vision", json{{"rect", {0, 0, 1000, 1000}}, {"visible", json::array({{496, 496, 500, 500}})}}.dump()));
         }},
        {"camera", [](qvtest::mapStage& p, Game&) { p.cam.centreOn(p.cam.cx() + 0.1, p.cam.cy()); }},
        {"drift", [](qvtest::mapStage&, Game& g) { ++g.frame; }},
        {"zoom", [](qvtest::mapStage& p, Game&) { p.cam.setCell(30); }},
        {"view", [](qvtest::mapStage& p, Game&) { p.cam.setIso(true); }},
    };
    const rect mr{0, 0, 320, 240};
    for (const auto& c : changes) {
        // The drift case moves the frame counter, so each case sets it again.
        g.frame = 100;
        auto setup = [&](qvtest::mapStage& p) {
            p.cam.setCell(24), p.cam.centreOn(500, 500);
            ASSERT_TRUE(p.session->map().Apply("vision", json{{"rect", {0, 0, 1000, 1000}}, {"visible", json::array({{498, 498, 502, 502}})}}.dump()));
        };
        qvtest::mapStage kept(g);
        setup(kept);
        Image a(320, 240);
        a.fill(white);
        // The first draw makes the picture that may be kept. After the change, the second draw has
        // to notice that it is out of date.
        kept.view.fog().draw(a, mr, kept.cam, kept.session->map(), g.frame);
        c.apply(kept, g);
        // Wipes the first draw, so the comparison sees the second one alone.
        a.fill(white);
        kept.view.fog().draw(a, mr, kept.cam, kept.session->map(), g.frame);
        qvtest::mapStage fresh(g);
        setup(fresh);
        c.apply(fresh, g);
        // The kept stage drew at frame 101, and the second apply moved the counter to 102.
        // Stepping back lets the fresh stage draw at 101 too.
        if (std::string(c.name) == "drift") --g.frame;  // applied twice to g
        Image b(320, 240);
        b.fill(white);
        fresh.view.fog().draw(b, mr, fresh.cam, fresh.session->map(), g.frame);
        int differ = 0, misty = 0;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) differ += a.at(x, y) != b.at(x, y), misty += b.at(x, y) != white;
        // Makes sure there is mist to compare, as two blank pictures would also be equal.
        EXPECT_GT(misty, 1000) << c.name;
        EXPECT_EQ(differ, 0) << c.name;
    }
}

// Without fog of war the cells left of and below the world still lie in mist;
// inside the world, four cells from its edge, at most a trace shows.
TEST_F(MapOverlay, CellsOutsideTheWorldAreFoggedWithFogOff) {
    // At 20 pixels a cell the picture spans 40 cells, from about x = -10 to x = 30, so the world's
    // west edge is in view.
    st->cam.setCell(20), st->cam.centreOn(10, 500);
    const int W = 800, H = 400;
    Image img(W, H);
    img.fill(white);
    st->view.fog().draw(img, rect{0, 0, W, H}, st->cam, st->session->map(), g.frame);
    int outside = 0, heavy = 0, inside = 0, faint = 0;
    for (int y = 10; y < H - 10; ++y)
        for (int x = 0; x < W; ++x) {
            auto [rx, ry] = st->cam.relCell(rect{0, 0, W, H}, x, y);
            const double wx = st->cam.cx() + rx;
            auto c = img.at(x, y);
            // Cells from -5 to 4.5 are in neither count: that is where the mist fades across the
            // edge.
            if (wx < -5) ++outside, heavy += c.r < 160;
            if (wx > 4.5) ++inside, faint += c.r >= 230;
        }
    ASSERT_GT(outside, 1000);
    // Equal counts mean that every pixel well outside is heavily misted and every one well inside
    // is almost white.
    EXPECT_EQ(heavy, outside);
    EXPECT_EQ(faint, inside);
    const Image& pic = st->view.fog().picture();
    for (const auto& px : std::vector<std::uint32_t>(pic.row(0), pic.row(0) + pic.width()))
        EXPECT_LE(int(px >> 24), 219);
}

TEST_F(MapOverlay, MistDriftsAtAStandstill) {
    // The picture is about 13 cells wide and the seen square 10, so there is unseen ground at the
    // sides for the mist to drift over.
    vision(json::array({{495, 495, 505, 505}}));
    st->cam.setCell(24);
    Image a(320, 240), b(320, 240);
    a.fill(white), b.fill(white);
    st->view.fog().draw(a, rect{0, 0, 320, 240}, st->cam, st->session->map(), g.frame);
    // Nothing but the frame counter changes between the two draws.
    g.frame += 120;
    st->view.fog().draw(b, rect{0, 0, 320, 240}, st->cam, st->session->map(), g.frame);
    int differ = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) differ += a.at(x, y) != b.at(x, y);
    EXPECT_GT(differ, 1000);
    // The seen square in the middle stays clear.
    EXPECT_EQ(a.at(160, 120), white);
}

}  // namespace
}  // namespace desk

namespace desk {
namespace {

// Pictures for a person to look at (only with QV_SHOT_DIR): both views with
// territory, timers, a queue, water, ore and fog, and the isometric ground at
// four times its size to look for seams.
TEST_F(MapOverlay, Screenshots) {
    QV_SHOTS_ONLY();
    const std::int64_t now = 1'700'000'000'000;
    setMe(7, {{500, 500, 1}});
    setRadius(3);
    json ents = json::array();
    int id = 1;
    // Numbers the things by itself, so each has its own id in the snapshot. Times and queue
    // default to none.
    auto add = [&](const char* cls, int type, int x, int y, std::int64_t owner, std::int64_t readyAt = 0, int queue = 0) {
        ents.push_back({{"id", id++}, {"class", cls}, {"type", type}, {"x", x}, {"y", y}, {"owner", owner},
                        {"ready_at", readyAt}, {"queue", queue}, {"hp", 60}, {"max_hp", 100}});
    };
    add("building", 2, 500, 500, 7, 0, 2);
    add("building", 3, 498, 501, 7, now + 999);
    add("building", 12, 502, 499, 7, now + 125'000);
    add("building", 14, 503, 502, 7, 0, 4);
    add("unit", 19, 499, 498, 7);
    // Changes the entry added last, so it has to follow directly on the unit's add.
    ents.back()["move"] = {{"to_x", 497}, {"to_y", 496}, {"arrives_at", now + 60'000}};
    add("reservation", 0, 497, 496, 7);
    add("building", 39, 507, 506, 8, now + 3'600'000, 5);
    for (int x = 493; x <= 496; ++x)
        for (int y = 503; y <= 505; ++y) add("nature", 194, x, y, 0);
    // One cell out of line with the lake's block, which gives the shore a corner to blend.
    add("nature", 194, 497, 504, 0);
    add("nature", 187, 504, 497, 0);
    add("nature", 187, 505, 497, 0);
    add("nature", 186, 494, 497, 0);
    for (int i = 0; i < 6; ++i) add("nature", 1, 506 + i % 3, 500 + i / 3, 0);
    things(ents);
    vision(json::array({{490, 490, 508, 508}}));
    // The ready times above were built on this same moment, so the timers come out alike on every
    // run.
    clock.setWallMillis(now);
    st->cam.setCell(48);
    Image screen(g.w, g.h);
    for (bool iso : {false, true}) {
        st->cam.setIso(iso);
        g.frame = 40;
        for (int i = 0; i < 30; ++i) st->paint.drawMap(screen, rect{0, 0, double(g.w), double(g.h)});  // every blend baked
        qvtest::shoot(screen, iso ? "map-iso.png" : "map-flat.png");
    }
    // The ground near the camera, four times larger.
    Image map(g.w, g.h);
    // The isometric view is still set from the last pass of the loop, which is why these files are
    // named map-iso.
    st->paint.drawMap(map, rect{0, 0, double(g.w), double(g.h)});
    // Top left corners of 150 by 100 pixel cut-outs. The castle's follows the screen size, but the
    // other two are fixed, so a change of camera, zoom or screen size means finding them again.
    struct {
        const char* name;
        double x, y;
    } crops[] = {{"castle", g.w / 2.0 - 75, g.h / 2.0 - 50}, {"gold", 820, 290}, {"lake", 260, 330}};
    for (const auto& c : crops) {
        Image zoom(600, 400);
        gfx::DrawOptions op;
        // Moves the corner to the origin before enlarging. The other way round, the offset would
        // not be scaled and the crop would show another place.
        op.geo.translate(-c.x, -c.y);
        op.geo.scale(4, 4);
        zoom.draw(map, op);
        qvtest::shoot(zoom, std::string("map-iso-") + c.name + ".png");
    }
}

}  // namespace
}  // namespace desk
