#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "common/fake_clock.hpp"
#include "desk/terrain/art.hpp"
#include "desk/terrain/art_store.hpp"
#include "desk/terrain/flat_view.hpp"
#include "platform/gfx/budget.hpp"

namespace terrain {
namespace {

namespace gfx = platform::gfx;
namespace budget = platform::gfx::budget;

std::shared_ptr<terrainArt> sharedArt() {
    static auto art = loadTerrainArt();
    return art;
}

// Water pieces are copies held to their budget, in both views; an atlas is let
// go a while after its last cut, and a piece cut again from it (decoded anew)
// has the same pixels.
TEST(TerrainArt, WaterPiecesStayWithinTheirBudget) {
    using namespace std::chrono_literals;
    qvtest::FakeClock clock;
    budget::setScreen(1600, 900);
    auto art = loadTerrainArt();
    ASSERT_TRUE(art);
    const Image firstCut = *art->isoPiece(1, 77, 1);
    const auto flatPx = art->piece(0, 160, 2)->at(50, 50);
    const std::size_t limit = budget::limit(budget::Cache::WaterPieces);
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < Tiles(); ++i)
            for (int v = 0; v < WaterVariants; ++v) {
                ASSERT_TRUE(art->piece(f, i, v));
                ASSERT_TRUE(art->isoPiece(f, i, v));
                ASSERT_LE(art->waterHeld.bytes(), limit);
            }
    tileSets ts;
    clock.advance(2s);
    endGroundPass(*art, ts, 0, 0, 0, 0, 0);
    EXPECT_FALSE(art->atlas[0].empty()) << "cut from lately";
    clock.advance(4s);
    endGroundPass(*art, ts, 0, 0, 0, 0, 0);
    for (int f = 0; f < 2; ++f) EXPECT_TRUE(art->atlas[f].empty() && art->isoAtlas[f].empty());
    art->waterHeld.clear();
    for (auto* kind : {&art->pieces, &art->isoPieces})
        for (auto& frame : *kind)
            for (auto& p : frame) p = Image{};
    const Image* again = art->isoPiece(1, 77, 1);
    ASSERT_TRUE(again);
    for (int y = 0; y < IsoPH; ++y)
        for (int x = 0; x < IsoPW; ++x) ASSERT_EQ(again->at(x, y), firstCut.at(x, y)) << x << "," << y;
    EXPECT_EQ(art->piece(0, 160, 2)->at(50, 50), flatPx);
    budget::setScreen(1920, 1080);
}

TEST(TerrainArt, EmbeddedPicturesHaveTheirSizesAndPiecesTheirPlaces) {
    auto art = sharedArt();
    ASSERT_TRUE(art);
    // An atlas is decoded when a piece is first cut from it.
    for (int f = 0; f < 2; ++f) ASSERT_TRUE(art->piece(f, 0, 0) && art->isoPiece(f, 0, 0));
    for (int f = 0; f < 2; ++f) {
        EXPECT_EQ(art->atlas[f].width(), 856);
        EXPECT_EQ(art->atlas[f].height(), 6741);
        EXPECT_EQ(art->isoAtlas[f].width(), 1280);
        EXPECT_EQ(art->isoAtlas[f].height(), 5040);
    }
    for (const char* n : {"ground_grass.png", "ground_lush.png", "ground_iron.png", "ground_gold.png"}) {
        auto img = gfx::decodeImage(desk::openAsset(std::string("assets/terrain/") + n));
        ASSERT_TRUE(img) << n;
        EXPECT_EQ(img->width(), 75);
        EXPECT_EQ(img->height(), 75);
    }
    // The last piece of the last variant: column 0, row 62.
    const Image* p = art->piece(1, 160, 2);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width(), PieceSize);
    EXPECT_EQ(p->at(50, 50), art->atlas[1].at(50, 62 * PieceSize + 50));
    EXPECT_EQ(p, art->piece(1, 160, 2)) << "cut once";
    EXPECT_EQ(art->isoPiece(0, 160, 2)->at(80, 40), art->isoAtlas[0].at(80, 62 * IsoPH + 40));
    EXPECT_EQ(art->piece(2, 0, 0), nullptr);
    // Open water fills its core and leaves the margin clear; a pond keeps the cell's corner clear of water.
    for (int i = 0; i < 75; i += 7) {
        EXPECT_EQ(p->at(Margin + i, Margin + i).a, 255);
        EXPECT_EQ(p->at(Margin + i, 3).a, 0);
    }
    const Image* pond = art->piece(0, 0, 0);
    EXPECT_EQ(pond->at(53, 53).a, 255);
    EXPECT_EQ(pond->at(2, 2).a, 0);
    // Frames differ only in the light on the water.
    int differ = 0;
    for (int y = 0; y < PieceSize; ++y)
        for (int x = 0; x < PieceSize; ++x) differ += art->piece(0, 0, 0)->at(x, y) != art->piece(1, 0, 0)->at(x, y);
    EXPECT_GT(differ, 0);
    EXPECT_LT(differ, 200);
}

// Every water piece's margin paints only land: the squares of water neighbours stay clear.
TEST(TerrainArt, MarginsLeaveWaterNeighboursAlone) {
    auto art = sharedArt();
    ASSERT_TRUE(art);
    for (int i = 0; i < Tiles(); ++i) {
        std::uint8_t m = canonMasks()[i];
        for (int v = 0; v < WaterVariants; ++v) {
            const Image* p = art->piece(0, i, v);
            auto clear = [&](int x0, int y0, int x1, int y1) {
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        if (p->at(x, y).a != 0) return false;
                return true;
            };
            if (m & N) {
                EXPECT_TRUE(clear(Margin, 0, Margin + 75, Margin)) << int(m);
            }
            if (m & S) {
                EXPECT_TRUE(clear(Margin, Margin + 75, Margin + 75, PieceSize)) << int(m);
            }
            if (m & W) {
                EXPECT_TRUE(clear(0, Margin, Margin, Margin + 75)) << int(m);
            }
            if (m & E) {
                EXPECT_TRUE(clear(Margin + 75, Margin, PieceSize, Margin + 75)) << int(m);
            }
        }
    }
}

TEST(TerrainArt, AFailedLoadIsNotTriedAgain) {
    auto saved = desk::openAsset;
    int opened = 0;
    desk::openAsset = [&](std::string_view) {
        ++opened;
        return std::span<const std::uint8_t>{};
    };
    artStore store;
    EXPECT_EQ(store.get(), nullptr);
    EXPECT_TRUE(store.tried());
    EXPECT_EQ(store.get(), nullptr);
    desk::openAsset = saved;
    EXPECT_EQ(opened, 1);
}

TEST(KindGrid, OutsideIsGrassAndOffsetsGrowDownTheScreen) {
    tileSets ts;
    EXPECT_TRUE(ts.add(waterID, 5, 5));
    EXPECT_FALSE(ts.add(goldID, 20, 20));
    EXPECT_FALSE(ts.add(1, 0, 0));
    EXPECT_TRUE(ts.isWater(5, 5));
    EXPECT_TRUE(ts.isGold(20, 20));
    kindGrid g = buildKinds(ts, 3, 3, 8, 8);
    EXPECT_EQ(g.at(5, 5), Lush);
    EXPECT_EQ(g.at(100, 5), Grass);
    EXPECT_EQ(g.at(3, 3), Grass);  // reach 1 or 2 from (3, 3): (5, 5) is two away
    auto hood = g.neighbours(5, 4);
    EXPECT_EQ(hood(0, -1), g.at(5, 5));  // up the screen is north
    // Bit N is the cell to the north (y + 1).
    EXPECT_EQ(ts.waterMask(5, 4), N);
    EXPECT_EQ(ts.waterMask(4, 5), E);
    EXPECT_EQ(ts.waterMask(6, 6), SW);
    EXPECT_EQ(tileKey(-1, -2), 0xFFFFFFFFFFFFFFFEULL);
}

TEST(GroundKey, LaysOutTheVariantAndTheNineKinds) {
    auto k = groundKey(3, [](int dx, int dy) { return dx == -1 && dy == -1 ? Gold : dx == 1 && dy == 1 ? Iron : Grass; });
    EXPECT_EQ(k >> 18, 3u);
    EXPECT_EQ((k >> 16) & 3, 3u);
    EXPECT_EQ(k & 3, 2u);
}

TEST(GroundCache, DropsTheLeastRecentlyDrawnBeyondItsBound) {
    groundCache c(3 * 4);  // three pictures of one pixel
    for (std::uint32_t k = 1; k <= 3; ++k) c.put(k, Image(1, 1));
    EXPECT_TRUE(c.find(1));  // 1 is now the most recent; 2 the oldest
    c.put(4, Image(1, 1));
    EXPECT_EQ(c.size(), 3u);
    EXPECT_FALSE(c.find(2));
    EXPECT_TRUE(c.find(1));
    EXPECT_TRUE(c.find(3));
    EXPECT_TRUE(c.find(4));
    for (std::uint32_t k = 10; k < 1000; ++k) c.put(k, Image(1, 1));
    EXPECT_EQ(c.size(), 3u);
    EXPECT_EQ(c.bytes(), 3u * 4);
    EXPECT_EQ(groundCache().capacity(), budget::limit(budget::Cache::GroundTiles));
    // A copy keeps its own order: using it leaves the original alone.
    groundCache copy = c;
    copy.put(5000, Image(1, 1));
    EXPECT_TRUE(c.find(997));
    EXPECT_FALSE(copy.find(997));
    EXPECT_TRUE(copy.find(5000));
    EXPECT_FALSE(c.find(5000));
}

// A view that needs more pictures than the budget keeps what its last two
// passes drew, so it settles instead of baking the same ones again; older
// pictures go.
TEST(GroundCache, KeepsWhatTheLastPassesDrewPastItsBound) {
    const std::size_t before = budget::used(budget::Cache::GroundTiles);
    {
        groundCache c(2 * 4);  // two pictures of one pixel
        c.beginPass();
        for (std::uint32_t k = 1; k <= 4; ++k) c.put(k, Image(1, 1));
        EXPECT_EQ(c.size(), 4u);
        EXPECT_EQ(budget::used(budget::Cache::GroundTiles), before + 4 * 4) << "charged to the shared account";
        c.beginPass();  // the next pass draws 1 and 2 again, and a new one
        EXPECT_TRUE(c.find(1));
        EXPECT_TRUE(c.find(2));
        c.put(5, Image(1, 1));
        EXPECT_EQ(c.size(), 5u);
        c.beginPass();  // 3 and 4 were last drawn two passes ago
        EXPECT_EQ(c.size(), 3u);
        EXPECT_FALSE(c.find(3));
        EXPECT_FALSE(c.find(4));
        c.beginPass();
        c.beginPass();  // nothing drawn lately: down to the budget, the most recent kept
        EXPECT_EQ(c.size(), 2u);
        EXPECT_TRUE(c.find(5));
    }
    EXPECT_EQ(budget::used(budget::Cache::GroundTiles), before) << "given back as it goes";
}

// Scaled ground follows the zoom: sizes not asked for in two seconds go, and
// every scale is charged to the shared account.
TEST(GroundScales, LetsGoOfSizesNotAskedForLately) {
    using namespace std::chrono_literals;
    qvtest::FakeClock clock;
    const std::size_t before = budget::used(budget::Cache::GroundScales);
    groundScales s;
    Image img(75, 75);
    img.fill({10, 20, 30, 255});
    EXPECT_EQ(s.of(img, 24, 24).at(23, 23), img.at(0, 0));
    (void)s.of(img, 25, 25);
    EXPECT_EQ(budget::used(budget::Cache::GroundScales), before + (24 * 24 + 25 * 25) * 4);
    clock.advance(1s);
    (void)s.of(img, 24, 24);
    clock.advance(1500ms);
    s.sweep(platform::steadyNow());
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.bytes(), 24u * 24 * 4);
    clock.advance(3s);
    s.sweep(platform::steadyNow());
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(budget::used(budget::Cache::GroundScales), before);
}

// Cells drawn side by side cover the area once each, without gaps or
// overlaps, whatever the zoom and wherever the camera stands.
TEST(DrawTile, NeighboursShareEdgesAtEveryZoom) {
    for (double cell = 10; cell <= 93.75; cell += 0.37) {
        for (double off : {0.0, 0.31, 0.5, 0.77}) {
            Image dst(500, 500);
            dst.fill({1, 2, 3, 255});
            std::map<std::uint32_t, int> owner;
            auto centre = [&](int x, int y) { return std::pair{250 + (x + off) * cell, 250 - (y - off) * cell}; };
            int n = int(std::ceil(250 / cell)) + 1;
            for (int y = -n; y <= n; ++y)
                for (int x = -n; x <= n; ++x) {
                    Image img(75, 75);
                    std::uint8_t r = std::uint8_t(x & 0xff), g = std::uint8_t(y & 0xff);
                    img.fill({r, g, 200, 255});
                    auto [sx, sy] = centre(x, y);
                    drawTile(dst, img, sx, sy, cell);
                }
            for (int y = 0; y < 500; ++y)
                for (int x = 0; x < 500; ++x) {
                    auto c = dst.at(x, y);
                    ASSERT_EQ(c.b, 200) << "gap at " << x << "," << y << " cell " << cell;
                }
            // Each cell's pixels are exactly its snapped square.
            for (int y = -1; y <= 1; ++y)
                for (int x = -1; x <= 1; ++x) {
                    auto [sx, sy] = centre(x, y);
                    snapRect r = snapCell(sx, sy, cell);
                    auto tl = dst.at(r.x0, r.y0), br = dst.at(r.x1 - 1, r.y1 - 1);
                    ASSERT_EQ(tl.r, std::uint8_t(x & 0xff)) << cell;
                    ASSERT_EQ(br.g, std::uint8_t(y & 0xff)) << cell;
                    ASSERT_NE(dst.at(r.x1, r.y0).r, std::uint8_t(x & 0xff)) << cell;
                    ASSERT_NE(dst.at(r.x0, r.y1).g, std::uint8_t(y & 0xff)) << cell;
                }
        }
    }
}

// A view full of borders: gold, iron and water scattered over it.
tileSets busyRegion(int x0, int y0, int x1, int y1) {
    tileSets ts;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            auto h = mix(x, y, 12345) % 23;
            if (h == 0) ts.add(goldID, x, y);
            else if (h == 1) ts.add(ironID, x, y);
            else if (h < 5) ts.add(waterID, x, y);
        }
    return ts;
}

TEST(DrawFlat, BakesAtMostEightBlendsAPassAndShowsPlainTilesMeanwhile) {
    auto loaded = sharedArt();
    ASSERT_TRUE(loaded);
    terrainArt art = *loaded;
    art.ground = groundCache();
    tileSets ts = busyRegion(-20, -20, 20, 20);
    Image dst(480, 480);
    flatView v = flatViewAt(48, 480, 480, 0, 0, 0);
    std::size_t before = 0;
    int passes = 0;
    for (; passes < 200; ++passes) {
        drawFlat(art, dst, ts, v, {58, 98, 46, 255});
        EXPECT_LE(art.baked, maxBakes);
        if (art.baked == 0) break;
        EXPECT_GT(art.ground.size(), before);
        before = art.ground.size();
    }
    EXPECT_GT(passes, 3) << "a busy view takes several passes";
    // Once every blend is baked, a pass draws the same picture again.
    Image again(480, 480);
    drawFlat(art, again, ts, v, {58, 98, 46, 255});
    EXPECT_EQ(again.rgba(), dst.rgba());
    EXPECT_EQ(art.baked, 0);
}

TEST(DrawFlat, WaterFramesSwitchEvery32TicksAndSmallCellsShowAPlainFill) {
    auto art = sharedArt();
    ASSERT_TRUE(art);
    tileSets ts;
    ts.add(waterID, 0, 0);
    auto draw = [&](double cell, std::uint64_t tick) {
        Image dst(200, 200);
        for (int i = 0; i < 40; ++i) drawFlat(*art, dst, ts, flatViewAt(cell, 200, 200, 0, 0, tick), {58, 98, 46, 255});
        return dst.rgba();
    };
    auto t0 = draw(75, 0);
    EXPECT_EQ(draw(75, 31), t0);
    EXPECT_NE(draw(75, 32), t0);
    EXPECT_EQ(draw(75, 64), t0);
    EXPECT_NE(draw(75, 96), t0);
    // Below 10 pixels: plain grass around the pond, the pond on it.
    Image dst(200, 200);
    drawFlat(*art, dst, ts, flatViewAt(9.9, 200, 200, 0, 0, 0), {58, 98, 46, 255});
    EXPECT_EQ(dst.at(10, 10), (gfx::Color{58, 98, 46, 255}));
    EXPECT_NE(dst.at(100, 100), (gfx::Color{58, 98, 46, 255}));
    Image tiles(200, 200);
    drawFlat(*art, tiles, ts, flatViewAt(10, 200, 200, 0, 0, 0), {58, 98, 46, 255});
    int plain = 0;
    for (int x = 0; x < 40; ++x) plain += tiles.at(x, 10) == gfx::Color{58, 98, 46, 255};
    EXPECT_LT(plain, 40);
}

}  // namespace
}  // namespace terrain
