// The ground kept in chunks against the ground drawn cell by cell onto the
// screen: the same pixels at every camera of a pan (whole and fractional
// pixels), every zoom and water frame; chunks are drawn again only when what
// they show changes (the water's two frames are both kept); the kept bytes stay within the budget. Uncovered slivers
// between diamonds show the same base colour whichever way they are drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "desk/terrain/flat_view.hpp"
#include "desk/terrain/ground_chunks.hpp"

namespace terrain {
namespace {

namespace gfx = platform::gfx;

std::shared_ptr<terrainArt> chunkTestArt() {
    static std::shared_ptr<terrainArt> art = loadTerrainArt();
    return art;
}

// Gold, iron and water scattered over a square of cells.
tileSets chunkTestCells(int x0, int y0, int x1, int y1) {
    tileSets ts;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(y) * 668265263u;
            h = (h ^ (h >> 13)) * 1274126177u;
            h = (h ^ (h >> 16)) % 23;
            if (h == 0) ts.add(goldID, x, y);
            else if (h == 1) ts.add(ironID, x, y);
            else if (h < 5) ts.add(waterID, x, y);
        }
    return ts;
}

constexpr int chunkTestW = 420, chunkTestH = 300;
// Room for every ground picture of this busy view: the fresh draw compared
// against needs them all at once, where the chunks need only their own.
constexpr std::size_t chunkTestTileBytes = std::size_t(256) << 20;

isoView chunkTestIso(double cell, double cx, double cy, std::uint64_t tick) {
    const double tw = 1.5 * cell, th = tw / 2;
    return {chunkTestW / 2.0 + (0 - cx + cy) * tw / 2, chunkTestH / 2.0 + (cx + cy) * th / 2, tw, tick};
}

struct chunkTestView {
    bool iso;
    double cell;
    Image draw(terrainArt& art, const tileSets& ts, double cx, double cy, std::uint64_t tick, groundChunks* keep,
               gfx::Color under) const {
        Image dst(chunkTestW, chunkTestH);
        dst.fill(under);
        if (iso) drawIsoTerrain(art, dst, ts, chunkTestIso(cell, cx, cy, tick), {58, 98, 46, 255}, keep);
        else drawFlat(art, dst, ts, flatViewAt(cell, chunkTestW, chunkTestH, cx, cy, tick), {58, 98, 46, 255}, keep);
        return dst;
    }
    // Passes until every blend in sight (and in the chunks in sight) is baked.
    void settle(terrainArt& art, const tileSets& ts, double cx, double cy, groundChunks* keep = nullptr) const {
        for (int i = 0; i < 400; ++i) {
            (void)draw(art, ts, cx, cy, 0, keep, {0, 0, 0, 255});
            if (art.baked == 0 && (!keep || keep->built == 0)) break;
        }
    }
};

// How many pixels differ and where the first one is, for a failure's message.
std::string chunkTestDiff(const Image& a, const Image& b) {
    int n = 0, fx = -1, fy = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.row(y)[x] != b.row(y)[x] && n++ == 0) fx = x, fy = y;
    return std::to_string(n) + " pixels differ, the first at " + std::to_string(fx) + ", " + std::to_string(fy);
}

class GroundChunks : public ::testing::TestWithParam<bool> {};

TEST_P(GroundChunks, APanShowsWhatDrawingEveryCellShows) {
    auto loaded = chunkTestArt();
    ASSERT_TRUE(loaded);
    terrainArt art = *loaded;
    art.ground = groundCache(chunkTestTileBytes);
    const tileSets ts = chunkTestCells(-60, -60, 60, 60);
    for (double cell : {48.0, 14 * 1.15 * 1.15, 14.0, 24.0}) {
        const chunkTestView view{GetParam(), cell};
        groundChunks keep;
        double cx = 0.37, cy = -1.21;
        // Whole pixels (a drag, the keys), fractions of a pixel and of a cell, and a jump.
        const double steps[][2] = {{0, 0}, {3, 0}, {0, -7}, {14, 14}, {0.4, 0.3}, {-33.5, 21.25}, {0.031, -0.0155}, {400, -250}};
        for (const auto& st : steps) {
            cx += st[0] / cell, cy += st[1] / cell;
            SCOPED_TRACE(testing::Message() << "cell " << cell << " at " << cx << ", " << cy);
            view.settle(art, ts, cx, cy, &keep);
            for (std::uint64_t tick : {0u, unsigned(waterTicks)}) {
                (void)view.draw(art, ts, cx, cy, tick, &keep, {0, 0, 0, 255});
                const Image kept = view.draw(art, ts, cx, cy, tick, &keep, {0, 0, 0, 255});
                EXPECT_EQ(keep.built, 0) << "a still view draws no chunk";
                const Image fresh = view.draw(art, ts, cx, cy, tick, nullptr, {255, 255, 255, 255});
                EXPECT_TRUE(kept.rgba() == fresh.rgba()) << chunkTestDiff(kept, fresh);
            }
        }
        EXPECT_LE(keep.bytes(), platform::gfx::budget::limit(platform::gfx::budget::Cache::GroundChunks));
    }
}

TEST_P(GroundChunks, OnlyChangedChunksAreDrawnAgain) {
    auto loaded = chunkTestArt();
    ASSERT_TRUE(loaded);
    terrainArt art = *loaded;
    art.ground = groundCache(chunkTestTileBytes);
    tileSets ts = chunkTestCells(-60, -60, 60, 60);
    const chunkTestView view{GetParam(), 24};
    groundChunks keep;
    view.settle(art, ts, 0, 0, &keep);
    const std::size_t all = keep.count();
    ASSERT_GE(all, 4u);
    // A pan of whole pixels within the chunks in sight redraws none.
    (void)view.draw(art, ts, 2 / 24.0, 0, 0, &keep, {0, 0, 0, 255});
    EXPECT_EQ(keep.built, 0);
    // New gold redraws the chunks it shows in, not all of them: (5, 5) and the
    // cells its ground reaches lie inside one flat chunk and two isometric ones.
    ts.add(goldID, 5, 5);
    (void)view.draw(art, ts, 2 / 24.0, 0, 0, &keep, {0, 0, 0, 255});
    EXPECT_GT(keep.built, 0);
    EXPECT_LT(std::size_t(keep.built), all);
    view.settle(art, ts, 2 / 24.0, 0, &keep);
    const Image after = view.draw(art, ts, 2 / 24.0, 0, 0, &keep, {0, 0, 0, 255});
    EXPECT_TRUE(after.rgba() == view.draw(art, ts, 2 / 24.0, 0, 0, nullptr, {0, 0, 0, 255}).rgba());
    // Another zoom starts afresh.
    const chunkTestView closer{GetParam(), 30};
    (void)closer.draw(art, ts, 0, 0, 0, &keep, {0, 0, 0, 255});
    EXPECT_EQ(std::size_t(keep.built), keep.count());
}

TEST_P(GroundChunks, TheWaterAnimatesWithoutDrawingChunksAgain) {
    auto loaded = chunkTestArt();
    ASSERT_TRUE(loaded);
    terrainArt art = *loaded;
    art.ground = groundCache(chunkTestTileBytes);
    tileSets ts = chunkTestCells(-60, -60, 60, 60);
    const chunkTestView view{GetParam(), 24};
    groundChunks keep;
    view.settle(art, ts, 0, 0, &keep);
    (void)view.draw(art, ts, 0, 0, waterTicks, &keep, {0, 0, 0, 255});
    auto sameAsFresh = [&](std::uint64_t tick) {
        const Image kept = view.draw(art, ts, 0, 0, tick, &keep, {0, 0, 0, 255});
        const int built = keep.built;
        const Image fresh = view.draw(art, ts, 0, 0, tick, nullptr, {0, 0, 0, 255});
        EXPECT_TRUE(kept.rgba() == fresh.rgba()) << "tick " << tick << ": " << chunkTestDiff(kept, fresh);
        return built;
    };
    // Both frames seen once: from then on each is kept.
    for (std::uint64_t tick : {0u, unsigned(waterTicks), 2u * unsigned(waterTicks), 3u * unsigned(waterTicks)})
        EXPECT_EQ(sameAsFresh(tick), 0) << "tick " << tick;
    // Changed cells outdate the kept other frame as well: new water beside
    // the old is drawn in either frame, never taken from before the change
    // (its blends baked first, so the chunks draw it whole at once).
    ts.add(waterID, 1, 1);
    ts.add(waterID, 2, 1);
    view.settle(art, ts, 0, 0);
    EXPECT_GT(sameAsFresh(0), 0);
    EXPECT_GT(sameAsFresh(waterTicks), 0);
    EXPECT_EQ(sameAsFresh(0), 0);
    const std::size_t limit = platform::gfx::budget::limit(platform::gfx::budget::Cache::GroundChunks);
    EXPECT_LE(keep.bytes(), limit);
}

INSTANTIATE_TEST_SUITE_P(Views, GroundChunks, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Isometric" : "Flat"; });

}  // namespace
}  // namespace terrain
