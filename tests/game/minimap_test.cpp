/*
 * Checks the minimap's calculations without a server or a window, on hand-made data with results
 * worked out beforehand. Tile bytes go from Base64 through the raster decoder to ground and
 * occupant pixels, and castles go through a view that maps world cells to screen pixels. That view
 * comes from laying out a world in a box, a step that also corrects the camera it is given, so
 * later zooming and detail requests rely on it. Request timing is tested with time points passed
 * in, so no test waits. Small builders supply the rasters, zones and castles.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/game/answers.hpp"
#include "core/game/minimap.hpp"
#include "core/game/model.hpp"
#include "platform/encode.hpp"

using namespace game;
using nlohmann::json;
using namespace std::chrono_literals;

namespace game {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Rgba.
// The casts matter because 8-bit channels would otherwise be streamed as characters.
void PrintTo(const Rgba& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace game

namespace {

// Encodes raw cell bytes as the answer carries them. It does not check that w times h matches the
// number of bytes, so a caller has to keep them in step.
MinimapTiles tiles(int w, int h, const std::vector<std::uint8_t>& bytes, int block = 1) {
    MinimapTiles t;
    t.Block = block;
    t.W = w;
    t.H = h;
    t.Data = platform::base64Encode(std::string(bytes.begin(), bytes.end()));
    return t;
}

constexpr Rgba transparent{};
constexpr Rgba blue{42, 88, 146, 255}, grass{60, 72, 44, 255}, forest{28, 74, 36, 255}, sand{184, 144, 48, 255};

TEST(MinimapRaster, SouthRowComesFirst) {
    // Bytes 0-2 are the south row: the bottom row of the north-up picture.
    auto raw = DecodeRaster(tiles(3, 2, {1, 2, 3, 4, 0, 1}));
    ASSERT_TRUE(raw);
    auto px = GroundPixels(*raw, 3, 2);
    // Stops the test on a wrong size, since the indexing below would read past the end.
    ASSERT_EQ(px.size(), 6u);
    EXPECT_EQ(px[3 + 0], grass);
    EXPECT_EQ(px[3 + 1], forest);
    EXPECT_EQ(px[3 + 2], blue);
    // The second row of bytes (4, 0, 1) is the north one, so it lands at indexes 0 to 2, while
    // west to east order stays as it was.
    EXPECT_EQ(px[0], sand);
    EXPECT_EQ(px[1], transparent);
    EXPECT_EQ(px[2], grass);
}

// A byte holds the ground in bits 0-2, the occupant in bits 3-5 and strength in bits 6-7. So 0x4B,
// binary 01 001 011, is ground 3 with occupant 1, strong. An occupant without either strength bit
// is drawn at alpha 160 instead of 255.
TEST(MinimapRaster, ByteTable) {
    const Rgba self = MmColor(MmSelf);
    struct Case {
        std::uint8_t byte;
        Rgba ground, occupant;
    } cases[] = {
        {0x0B, blue, {160, 135, 19, 160}},         // ground 3, own occupant, not strong
        {0x4B, blue, self},                         // bit 6: strong
        {0x8B, blue, self},                         // bit 7 counts as strong too
        {0x06, grass, transparent},                 // ground 6 acts as 1, no occupant
        {0x07, forest, transparent},                // ground 7 acts as 2
        {0x05, transparent, transparent},           // ground 5 acts as 0
        {0x78, transparent, MmColor(MmNature)},     // occupant 7 acts as 6, strong
        {0x60, transparent, MmColor(MmEnemy)},      // occupant 4 with bit 6
        {0x28, transparent, WithAlpha(MmColor(MmNeutral), 160)},
    };
    for (const auto& c : cases) {
        // Traced as a number, because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.byte));
        EXPECT_EQ(TileGround(c.byte), c.ground);
        EXPECT_EQ(TileOccupant(c.byte, 0, MmNone), c.occupant);
    }
}

// The second argument of TileOccupant is a mask with one bit per key, and a set bit hides that
// occupant. The third is the hovered key, with MmNone for no hovering.
TEST(MinimapRaster, HiddenAndHoveredOccupants) {
    const std::uint8_t ally = 0x50, enemy = 0x60, own = 0x48;  // strong occupants 2, 4, 1
    EXPECT_EQ(TileOccupant(enemy, 1u << MmEnemy, MmNone), transparent);
    EXPECT_EQ(TileOccupant(ally, 1u << MmEnemy, MmNone), MmColor(MmAlly));
    // Hovering "ally" dims every other occupant to 64 and leaves allies whole.
    EXPECT_EQ(TileOccupant(ally, 0, MmAlly), MmColor(MmAlly));
    EXPECT_EQ(TileOccupant(own, 0, MmAlly), WithAlpha(MmColor(MmSelf), 64));
    EXPECT_EQ(TileOccupant(enemy, 0, MmAlly), WithAlpha(MmColor(MmEnemy), 64));
    // The picture applies the same mask cell by cell: the hidden enemy leaves a transparent pixel
    // and does not shift its neighbour.
    auto px = OccupantPixels({ally, enemy}, 2, 1, 1u << MmEnemy, MmNone);
    ASSERT_EQ(px.size(), 2u);
    EXPECT_EQ(px[0], MmColor(MmAlly));
    EXPECT_EQ(px[1], transparent);
}

TEST(MinimapRaster, RefusedShapes) {
    struct Case {
        const char* name;
        MinimapTiles t;
    };
    // Takes the text as it is, unlike tiles(), so that broken Base64 and lengths that do not fit
    // the shape can be written down.
    auto withData = [](int w, int h, std::string data, int block = 1) {
        MinimapTiles t;
        t.Block = block;
        t.W = w;
        t.H = h;
        t.Data = std::move(data);
        return t;
    };
    // Six bytes fit 3 x 2 exactly, so a case that keeps this shape and text, such as block 0, can
    // be refused only for the one thing it changes.
    const std::string six = platform::base64Encode(std::string(6, '\1'));
    Case cases[] = {
        {"six bytes for 4 x 2", withData(4, 2, six)},
        {"six bytes for 2 x 2", withData(2, 2, six)},
        {"bad Base64", withData(3, 2, "AQEB*QEB")},
        {"no padding", withData(1, 1, "AQ")},
        {"zero width", withData(0, 2, six)},
        {"negative height", withData(3, -2, six)},
        {"block 0", withData(3, 2, six, 0)},
        // 65,536 squared is 0 in 32 bits: an empty text would match that length.
        {"overflowing shape", withData(65536, 65536, "")},
        {"product past int", withData(46341, 46341, six)},
        // A long thin shape whose length is right but whose side is far too long.
        {"6,000,000 x 1", withData(6'000'000, 1, platform::base64Encode(std::string(6'000'000, '\1')))},
        {"one past the cap", withData(MaxRasterSide + 1, 1, platform::base64Encode(std::string(MaxRasterSide + 1, '\1')))},
    };
    // The shape has to be judged in wide arithmetic: 46341 squared is 2,147,488,281, just above
    // the largest 32-bit int. The size limit applies to a side, so a matching data length does not
    // save a shape that is too long.
    for (const auto& c : cases) EXPECT_FALSE(DecodeRaster(c.t)) << c.name;
    // The cap itself is allowed.
    auto edge = DecodeRaster(withData(MaxRasterSide, 2, platform::base64Encode(std::string(2 * MaxRasterSide, '\3'))));
    // Two full rows pass, which shows that the cap limits each side and not the number of cells.
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->size(), std::size_t(2 * MaxRasterSide));
}

TEST(MinimapRaster, DecodedFromAnswer) {
    // The raster's origin may be negative, so x0 and y0 must be read as signed values. The shape,
    // 3 x 2, agrees with the six bytes expected below.
    json data = {{"zones", json::array()},
                 {"tiles", {{"block", 2}, {"x0", -4}, {"y0", 6}, {"w", 3}, {"h", 2}, {"data", "CwsLS0tL"}}}};
    auto m = ParseMinimap(data);
    ASSERT_TRUE(m) << m.error().text();
    // Tiles may be absent from an answer, so it is checked before it is dereferenced.
    ASSERT_TRUE(m->Tiles);
    EXPECT_EQ(m->Tiles->X0, -4);
    auto raw = DecodeRaster(*m->Tiles);
    ASSERT_TRUE(raw);
    EXPECT_EQ(*raw, (std::vector<std::uint8_t>{0x0B, 0x0B, 0x0B, 0x4B, 0x4B, 0x4B}));
}

// Matching is exact and case-sensitive: "Enemy" is not "enemy", and a word outside the table falls
// back to neutral instead of failing.
TEST(MinimapKinds, RelationTable) {
    struct Case {
        const char* rel;
        MmKey key;
    } cases[] = {{"self", MmSelf},   {"ally", MmAlly},     {"member", MmAlly},    {"nap", MmNap},
                 {"enemy", MmEnemy}, {"nature", MmNature}, {"admin", MmNature},   {"", MmNeutral},
                 {"Enemy", MmNeutral}, {"war", MmNeutral}};
    for (const auto& c : cases) EXPECT_EQ(MmKind(c.rel), c.key) << c.rel;
    // A key out of range, like MmNone, gets the neutral colour, so a caller need not check the key
    // before asking for its colour.
    EXPECT_EQ(MmColor(17), MmColor(MmNeutral));
    EXPECT_EQ(MmColor(MmNone), MmColor(MmNeutral));
    // The colour channels are scaled along with the alpha and cut down: 216 * 80 / 255 is 67.8,
    // giving 67, and 31 * 80 / 255 is 9.7, giving 9.
    EXPECT_EQ(WithAlpha({255, 216, 31, 255}, 80), (Rgba{80, 67, 9, 80}));
}

// Numbers the zones from 1 in list order. The grid pairs count whole zones, and sx and sy are the
// width and height of one zone in cells.
Minimap zonesAt(std::vector<std::pair<int, int>> grid, int sx, int sy) {
    Minimap m;
    int n = 1;
    for (auto [gx, gy] : grid) m.Zones.push_back({n++, gx, gy});
    m.SpanX = sx;
    m.SpanY = sy;
    return m;
}

// The size runs from the origin to the far edge of the furthest zone, gaps included: (2 + 1) * 100
// = 300 wide and (1 + 1) * 80 = 160 high.
TEST(MinimapLayout, WorldSize) {
    auto w = MmWorld(zonesAt({{0, 0}, {2, 1}}, 100, 80));
    EXPECT_EQ(w.w, 300);
    EXPECT_EQ(w.h, 160);
    auto none = MmWorld(Minimap{});
    EXPECT_EQ(none.w, 0);
    EXPECT_EQ(none.h, 0);
    // Spans and grid positions at their limits do not overflow.
    auto big = MmWorld(zonesAt({{2147483646, 2147483646}}, 2147483647, 2147483647));
    // The product needs 64 bits, so the factors must be widened before they are multiplied.
    EXPECT_EQ(big.w, std::int64_t(2147483647) * 2147483647);
}

// The fit is the smaller of the two ratios, here 600 / 300 and 320 / 160, both 2. The scale is
// held between the fit and 3, but 3 wins when the fit is larger, as for the tiny world, whose fit
// is min(15, 16) = 15. The centre is kept where the view stays inside the world: at scale 3 the
// view is 200 cells wide, so cx 0 becomes 100.
TEST(MinimapLayout, FitCapAndCentre) {
    const MmBox sq{10, 20, 600, 320};
    struct Case {
        const char* name;
        MmSize world;
        MmCamera cam;
        double scale, fit, cx, cy;
    } cases[] = {
        {"fitted", {300, 160}, {0, 0, 0}, 2, 2, 150, 80},
        {"below the fit", {300, 160}, {1.5, 0, 0}, 2, 2, 150, 80},
        {"zoomed, centre kept", {300, 160}, {3, 100, 90}, 3, 2, 100, 90},
        {"zoomed, centre clamped", {300, 160}, {3, 0, 500}, 3, 2, 100, 160 - 320 / 6.0},
        {"capped at 3", {300, 160}, {9, 150, 80}, 3, 2, 150, 80},
        {"tiny world at 3, centred", {40, 20}, {0, 0, 0}, 3, 15, 20, 10},
    };
    // Iterates over copies, because MmLayout writes the corrected scale and centre back into the
    // camera.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        MmView v = MmLayout(sq, c.world, c.cam);
        EXPECT_DOUBLE_EQ(v.scale, c.scale);
        EXPECT_DOUBLE_EQ(v.fit, c.fit);
        EXPECT_DOUBLE_EQ(c.cam.scale, c.scale);
        EXPECT_DOUBLE_EQ(c.cam.cx, c.cx);
        EXPECT_NEAR(c.cam.cy, c.cy, 1e-9);
        // The vertical sign differs because world y grows north and screen y grows down. For the
        // fitted case ox is 310 - 300 = 10 and oy is 180 + 160 = 340, the left and bottom edges of
        // the square.
        EXPECT_DOUBLE_EQ(v.ox, sq.x + sq.w / 2 - c.cx * c.scale);
        EXPECT_NEAR(v.oy, sq.y + sq.h / 2 + c.cy * c.scale, 1e-9);
    }
    // Without a world worth laying out, nothing is stored.
    MmCamera cam{2.5, 7, 8};
    // A world this small yields a plain view at scale 1 with its origin at the bottom, and the
    // camera keeps the player's zoom and position for when a real world arrives.
    MmView v = MmLayout(sq, {1, 1}, cam);
    EXPECT_EQ(v.scale, 1);
    EXPECT_EQ(v.oy, sq.y + sq.h);
    EXPECT_EQ(cam.scale, 2.5);
    EXPECT_EQ(cam.cx, 7);
    // Nor in a square with no room, where a fit would be 0 or less.
    for (MmBox none : {MmBox{10, 20, 600, -96}, MmBox{10, 20, 0, 300}}) {
        // Reset for each box, since the zoom at the end of the previous round may have changed it.
        cam = {2.5, 7, 8};
        MmView flat = MmLayout(none, {300, 160}, cam);
        EXPECT_EQ(flat.scale, 1);
        EXPECT_EQ(cam.scale, 2.5);
        // Zooming divides by the scale, so a box without room must not leave infinity or NaN in
        // the camera, where it would spoil later layouts.
        MmZoomAt(none, {300, 160}, cam, 1.25, 5, 5);
        EXPECT_TRUE(std::isfinite(cam.cx) && std::isfinite(cam.cy));
    }
}

TEST(MinimapLayout, ZoomKeepsThePointUnderTheCursor) {
    const MmBox sq{10, 20, 600, 320};
    const MmSize world{300, 160};
    struct Case {
        double factor, px, py, scale;
    } cases[] = {{1.25, 200, 100, 2.5}, {1.5, 450, 250, 3}, {1.25 * 1.25, 330, 180, 3}};
    for (const auto& c : cases) {
        MmCamera cam;
        // Laying out the fresh camera first brings it to the fit, 2, from which the factors count:
        // 2 * 1.25 = 2.5, while 2 * 1.5625 = 3.125 is capped at 3.
        MmView before = MmLayout(sq, world, cam);
        // The inverse of the view's mapping gives the world point under the cursor. For (200, 100)
        // that is (190 / 2, 240 / 2) = (95, 120), which must come back to the same pixel after the
        // zoom.
        const double wx = (c.px - before.ox) / before.scale, wy = (before.oy - c.py) / before.scale;
        MmZoomAt(sq, world, cam, c.factor, c.px, c.py);
        MmView after = MmLayout(sq, world, cam);
        EXPECT_DOUBLE_EQ(after.scale, c.scale);
        EXPECT_NEAR(after.ox + wx * after.scale, c.px, 1e-9);
        EXPECT_NEAR(after.oy - wy * after.scale, c.py, 1e-9);
    }
    // Out past the fit and in past 3 stop there.
    MmCamera cam;
    MmZoomAt(sq, world, cam, 0.5, 300, 180);
    EXPECT_DOUBLE_EQ(cam.scale, 2);
    MmZoomAt(sq, world, cam, 10, 300, 180);
    EXPECT_DOUBLE_EQ(cam.scale, 3);
}

// Detail is wanted from 1 pixel a cell upwards: in blocks of 2 cells below scale 2, and cell by
// cell from 2 on.
TEST(MinimapDetail, WantedBoxAndBlock) {
    const MmBox sq{0, 0, 601, 301};
    MmCamera cam{0, 150.7, -20.9};
    EXPECT_FALSE(WantDetail(sq, {0.99, 0.5, 0, 0}, cam).want);
    auto a = WantDetail(sq, {1.5, 0.5, 0, 0}, cam);
    ASSERT_TRUE(a.want);
    EXPECT_EQ(a.block, 2);
    EXPECT_EQ(a.hw, 200);  // floor(601 / 2 / 1.5)
    EXPECT_EQ(a.hh, 100);
    EXPECT_EQ(a.x, 150);   // cut toward zero
    // Cutting toward zero gives -20 from -20.9, where rounding down would give -21.
    EXPECT_EQ(a.y, -20);
    // The box reaches 64 cells past the visible half sizes on each side: 200 + 64 = 264 and 100 +
    // 64 = 164. The request carries these widened halves as n and half_h.
    EXPECT_EQ(a.box, (std::array<std::int64_t, 4>{150 - 264, -20 - 164, 150 + 264, -20 + 164}));
    auto f = DetailFields(a);
    EXPECT_EQ(f.at("detail"), true);
    EXPECT_EQ(f.at("x"), 150);
    EXPECT_EQ(f.at("y"), -20);
    EXPECT_EQ(f.at("n"), 264);
    EXPECT_EQ(f.at("half_h"), 164);
    EXPECT_EQ(f.at("block"), 2);
    EXPECT_EQ(WantDetail(sq, {2, 0.5, 0, 0}, cam).block, 1);
    EXPECT_EQ(WantDetail(sq, {1.999, 0.5, 0, 0}, cam).block, 2);
}

TEST(MinimapDetail, CoverAndTiming) {
    const MmBox sq{0, 0, 600, 300};
    MmCamera cam{0, 100, 100};
    const auto at2 = WantDetail(sq, {2, 1, 0, 0}, cam);    // block 1, hw 150, hh 75
    const auto at15 = WantDetail(sq, {1.5, 1, 0, 0}, cam);  // block 2
    const std::array<std::int64_t, 4> box = at2.box;
    // Held detail covers a view only when the whole visible part lies in its box. A false first
    // argument or a block of 0 means there is nothing to cover with.
    EXPECT_TRUE(DetailCovers(true, 1, box, at2));
    EXPECT_FALSE(DetailCovers(false, 1, box, at2));
    EXPECT_FALSE(DetailCovers(true, 0, box, at2));
    // The box ends at 100 + 150 + 64 = 314. A centre of 164 puts the view's right edge exactly
    // there, which still counts as covered, and 165 puts it one cell outside.
    MmCamera moved{0, 100 + 64 + 1, 100};  // the view's right edge leaves the box
    EXPECT_TRUE(DetailCovers(true, 1, box, WantDetail(sq, {2, 1, 0, 0}, MmCamera{0, 164, 100})));
    EXPECT_FALSE(DetailCovers(true, 1, box, WantDetail(sq, {2, 1, 0, 0}, moved)));

    // An hour past the clock's zero, because a zero time point stands for "never asked" and must
    // not be mistaken for a real request time.
    const auto t0 = platform::Clock::time_point{} + 1h;
    const platform::Clock::time_point never{};
    struct Case {
        const char* name;
        MmWant want;
        bool busy, connected;
        platform::Duration since;
        bool covers;
        int dBlock;
        bool due;
    } cases[] = {
        {"not covered, 1.5 s on", at2, false, true, 1500ms, false, 1, true},
        {"not covered, 1.4 s on", at2, false, true, 1400ms, false, 1, false},
        {"covered, same block, 14.9 s", at2, false, true, 14900ms, true, 1, false},
        {"covered, same block, 15 s", at2, false, true, 15s, true, 1, true},
        {"zoomed to 2 px: block 1 after 1.5 s", at2, false, true, 1500ms, true, 2, true},
        {"zoomed to 2 px, 1 s on", at2, false, true, 1s, true, 2, false},
        {"block 2 wanted at 1.5 px", at15, false, true, 2s, true, 1, true},
        {"in flight", at2, true, true, 20s, false, 1, false},
        {"no connection", at2, false, false, 20s, false, 1, false},
        {"below 1 px", MmWant{}, false, true, 20s, false, 1, false},
    };
    // Two waits apply, each inclusive: 1.5 s when the view is uncovered or the held block differs
    // from the wanted one, and 15 s to refresh detail that still fits. A request in flight, a lost
    // connection or an unwanted detail rules out asking, however long ago the last request was.
    for (const auto& c : cases)
        EXPECT_EQ(DetailDue(c.want, c.busy, c.connected, t0 + c.since, t0, c.covers, c.dBlock), c.due) << c.name;
    EXPECT_TRUE(DetailDue(at2, false, true, t0, never, false, 0)) << "never asked";
}

// An overview already held is renewed after 10 s, the limit included. A true first argument or a
// false second one forbids asking even after an hour.
TEST(MinimapOverview, Timing) {
    const auto t0 = platform::Clock::time_point{} + 1h;
    EXPECT_TRUE(OverviewDue(false, true, false, t0 + 1ms, t0)) << "none held: no waiting";
    EXPECT_FALSE(OverviewDue(false, true, true, t0 + 9999ms, t0));
    EXPECT_TRUE(OverviewDue(false, true, true, t0 + 10s, t0));
    EXPECT_TRUE(OverviewDue(false, true, true, t0, {})) << "at zero: ask at once";
    EXPECT_FALSE(OverviewDue(true, true, false, t0 + 1h, t0));
    EXPECT_FALSE(OverviewDue(false, false, false, t0 + 1h, t0));
}

// 350 owners with two units each exceed the limit of 300 and repeat each id, so both the cap and
// the removal of duplicates are exercised.
TEST(MinimapOverview, OwnersAtMost300NullWhenNone) {
    Map m;
    json ents = json::array();
    std::int64_t id = 1;
    for (int owner = 1; owner <= 350; ++owner)
        for (int k = 0; k < 2; ++k) ents.push_back({{"id", id++}, {"x", owner}, {"y", k}, {"class", "unit"}, {"owner", owner}});
    ents.push_back({{"id", id++}, {"x", 0}, {"y", 0}, {"class", "nature"}, {"owner", 0}});
    ASSERT_TRUE(m.Apply("snapshot", json{{"entities", ents}}.dump()));
    auto owners = MinimapOwners(m);
    EXPECT_EQ(owners.size(), 300u);
    EXPECT_EQ(std::set<std::int64_t>(owners.begin(), owners.end()).size(), 300u);
    // Owner 0, carried by the nature entity, is nobody and must not use up a place in the list.
    for (auto o : owners) EXPECT_GT(o, 0);
    auto f = OverviewFields(owners);
    ASSERT_TRUE(f.at("entities").is_array());
    EXPECT_EQ(f.at("entities").size(), 300u);

    Map few;
    ASSERT_TRUE(few.Apply("snapshot", json{{"entities", {{{"id", 1}, {"x", 0}, {"y", 0}, {"class", "unit"}, {"owner", 5}},
                                                          {{"id", 2}, {"x", 1}, {"y", 0}, {"class", "unit"}, {"owner", 5}},
                                                          {{"id", 3}, {"x", 2}, {"y", 0}, {"class", "nature"}}}}}
                                          .dump()));
    // Two units of one owner give one id, and an entity without an owner field adds none.
    EXPECT_EQ(MinimapOwners(few), std::vector<std::int64_t>{5});
    Map empty;
    auto none = OverviewFields(MinimapOwners(empty));
    EXPECT_TRUE(none.at("entities").is_null());
    // With no owners the field is sent as null, not as an empty array. The text can be compared
    // exactly because nlohmann::json keeps object keys sorted.
    EXPECT_EQ(OrderFrame(1, "minimap", none).dump(), R"({"entities":null,"id":1,"op":"minimap"})");
}

// Puts the castles in a single 100 x 100 zone, all with owner 1. The relation text alone tells
// them apart.
Minimap castlesAt(std::vector<std::tuple<int, int, std::string>> list) {
    Minimap m = zonesAt({{0, 0}}, 100, 100);
    for (auto& [x, y, rel] : list) m.Castles.push_back({x, y, 1, rel});
    return m;
}

TEST(MinimapCastles, CountsPerKeyInsideTheSquare) {
    // Scale 2 from origin (0, 200): cell (x, y) has its centre at (2x + 1, 199 - 2y).
    const MmView v{2, 1, 0, 200};
    const MmBox sq{10, 10, 100, 100};
    auto m = castlesAt({{10, 50, "self"},   // (21, 99): in
                        {4, 50, "enemy"},   // (9, 99): left of the square
                        {54, 50, "enemy"},  // (109, 99): last column in
                        {55, 50, "enemy"},  // (111, 99): right edge out
                        {20, 94, "ally"},   // (41, 11): in
                        {20, 95, "ally"},   // (41, 9): above
                        {20, 45, "admin"},  // (41, 109): last row in
                        {20, 44, "nap"}});  // (41, 111): bottom edge out
    // A castle counts by the pixel at the centre of its cell, and relations are grouped by key. Of
    // the three enemies only the one at x 109 is inside, and "admin" adds to nature.
    auto n = MmCounts(m, sq, v);
    EXPECT_EQ(n[MmSelf], 1);
    EXPECT_EQ(n[MmEnemy], 1);
    EXPECT_EQ(n[MmAlly], 1);
    EXPECT_EQ(n[MmNature], 1);
    EXPECT_EQ(n[MmNap], 0);
    EXPECT_EQ(n[MmNeutral], 0);
}

TEST(MinimapCastles, NearestUnderTheMouse) {
    const MmView v{1, 1, 0.5, 100.5};  // cell (x, y) centred at (x + 1, 100 - y)
    const MmBox sq{0, 0, 200, 200};
    // Mouse at (50, 50): castles at 5 and 6 px.
    auto m = castlesAt({{55, 50, "enemy"}, {49, 45, "ally"}, {49, 57, "self"}});
    // The result is an index into the castle list. The distances are 6, 5 and 7 pixels, so the
    // second castle wins, and hiding allies passes the choice to the enemy at 6.
    EXPECT_EQ(NearestCastle(m, 0, sq, v, 50, 50), std::optional<std::size_t>(1));
    EXPECT_EQ(NearestCastle(m, 1u << MmAlly, sq, v, 50, 50), std::optional<std::size_t>(0)) << "hidden ones are not shown";
    auto far = castlesAt({{57, 50, "enemy"}, {49, 42, "enemy"}});  // 8 px away exactly
    // The reach is strict: a castle has to be nearer than 8 pixels.
    EXPECT_FALSE(NearestCastle(far, 0, sq, v, 50, 50));
    auto tie = castlesAt({{52, 50, "enemy"}, {46, 50, "ally"}});  // 3 px each way
    // At equal distance the earlier castle in the list wins, so the choice is stable.
    EXPECT_EQ(NearestCastle(tie, 0, sq, v, 50, 50), std::optional<std::size_t>(0));
    EXPECT_FALSE(NearestCastle(m, 0, {60, 60, 100, 100}, v, 50, 50)) << "mouse outside the square";
}

// The half sizes are in cells. In the first case x runs from 160 to 240, which is 180 to 220 on
// screen, and the top is 300 - 220 / 2 = 190. A box below 7 pixels grows right and down from its
// top left corner. One that crosses the square is cut at its edge, and one wholly outside gives no
// box.
TEST(MinimapCastles, CameraBox) {
    const MmBox sq{100, 100, 400, 200};
    const MmView v{0.5, 0.5, 100, 300};  // world (x, y) at (100 + x / 2, 300 - y / 2)
    struct Case {
        const char* name;
        double cx, cy, hw, hh;
        std::optional<MmBox> box;
    } cases[] = {
        {"inside", 200, 200, 40, 20, MmBox{180, 190, 40, 20}},
        {"tiny view grows to 7 x 7", 200, 200, 2, 1, MmBox{199, 199.5, 7, 7}},
        {"clipped at the left", 0, 200, 40, 20, MmBox{100, 190, 20, 20}},
        {"wholly left of the square", -100, 200, 40, 20, std::nullopt},
        {"wholly below", 200, -100, 40, 20, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto got = CameraBox(sq, v, c.cx, c.cy, c.hw, c.hh);
        // Checks that both sides agree on having a box before either is dereferenced. A case that
        // expects none ends at the next line.
        ASSERT_EQ(bool(got), bool(c.box));
        if (!got) continue;
        EXPECT_DOUBLE_EQ(got->x, c.box->x);
        EXPECT_DOUBLE_EQ(got->y, c.box->y);
        EXPECT_DOUBLE_EQ(got->w, c.box->w);
        EXPECT_DOUBLE_EQ(got->h, c.box->h);
    }
}

TEST(MinimapCastles, TooltipLines) {
    Minimap m = zonesAt({{0, 0}, {2, 1}}, 100, 80);
    // A number unlike the zone's place in the list shows that the tooltip prints the Number field
    // and not an index.
    m.Zones[1].Number = 9;
    // Owners are keyed by the decimal text of the player id. An id missing here, such as 42, is
    // shown as "player 42", except owner 0, which is shown as "Nature".
    m.Owners["7"] = {"Tester", "self", ""};
    m.Owners["8"] = {"Grim", "enemy", "GOB"};
    struct Case {
        MinimapCastle c;
        const char* name;
        const char* detail;
    } cases[] = {
        {{10, 10, 7, "self"}, "Tester", "Yours  (10, 10), zone 1"},
        {{250, 100, 8, "enemy"}, "Grim [GOB]", "Enemies  (250, 100), zone 9"},
        {{150, 10, 42, "war"}, "player 42", "Others  (150, 10)"},
        {{5, 5, 0, "nature"}, "Nature", "Nature  (5, 5), zone 1"},
        {{6, 6, 3, "admin"}, "player 3", "Nature  (6, 6), zone 1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TipName(m, c.c), c.name);
        EXPECT_EQ(TipDetail(m, c.c), c.detail);
    }
    // Without a zone width no zone can be worked out, so that part of the text is left out instead
    // of dividing by zero.
    m.SpanX = 0;
    EXPECT_EQ(TipDetail(m, {10, 10, 7, "self"}), "Yours  (10, 10)");
}

// A point belongs to the zone whose grid place is its coordinates divided by the spans and rounded
// down. A place without a zone gives null, and the result otherwise points into m.Zones.
TEST(MinimapCastles, ZoneUnderAPoint) {
    Minimap m = zonesAt({{0, 0}, {2, 1}, {2, 1}}, 100, 80);
    EXPECT_EQ(ZoneAt(m, 99.9, 79.9), &m.Zones[0]);
    EXPECT_EQ(ZoneAt(m, 250, 80), &m.Zones[1]) << "the first of two at one place";
    EXPECT_EQ(ZoneAt(m, 100, 10), nullptr);
    // Rounding down puts -0.5 in column -1. Cutting toward zero would wrongly give column 0 and
    // find the first zone.
    EXPECT_EQ(ZoneAt(m, -0.5, 10), nullptr);
    m.SpanY = 0;
    EXPECT_EQ(ZoneAt(m, 5, 5), nullptr);
    EXPECT_EQ(ZoomText(1.5), "1.5 px a tile");
    // Rounded to two decimals, with no trailing zeros, as 1.5 above shows.
    EXPECT_EQ(ZoomText(0.456), "0.46 px a tile");
}

}  // namespace
