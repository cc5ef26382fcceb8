// The ground: baking one blended cell, and the flat terrain pass over a full
// 1920 x 1080 map area at cell 48 and 14, with every blend already baked and
// with blends still pending (a fresh cache each pass, as after a jump). The
// baseline copies a finished 1920 x 1080 picture onto the same area: the
// least any pass that touches every pixel must cost.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "desk/terrain/art.hpp"
#include "desk/terrain/iso_tiles.hpp"

namespace {

using namespace terrain;

constexpr int W = 1920, H = 1080;

std::shared_ptr<terrainArt> art() {
    static auto a = loadTerrainArt();
    return a;
}

// Gold, iron and water scattered over the view, with lakes and streams.
tileSets region(int x0, int y0, int x1, int y1) {
    tileSets ts;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            auto h = mix(x, y, 777) % 40;
            if (h == 0) ts.add(goldID, x, y);
            else if (h == 1) ts.add(ironID, x, y);
            else if (h < 5 || (mix(x / 6, y / 5, 99) % 7 == 0)) ts.add(waterID, x, y);
        }
    return ts;
}

flatView view(double cell) {
    flatView v;
    v.cell = cell;
    v.xl = int(std::floor(-W / 2.0 / cell + 0.5)), v.xr = int(std::floor(W / 2.0 / cell + 0.5));
    v.yb = int(std::floor(-H / 2.0 / cell + 0.5)), v.yt = int(std::floor(H / 2.0 / cell + 0.5));
    v.screenOf = [=](int x, int y) { return std::pair{W / 2.0 + x * cell, H / 2.0 - y * cell}; };
    return v;
}

void BM_BakeBlend(benchmark::State& state) {
    KindAt hood = [](int dx, int dy) { return dx > 0 ? Gold : dy < 0 ? Lush : Grass; };
    for (auto _ : state) benchmark::DoNotOptimize(drawable(BlendTile(1, hood)));
}
BENCHMARK(BM_BakeBlend)->Unit(benchmark::kMicrosecond);

void BM_BakeBlendIso(benchmark::State& state) {
    KindAt hood = [](int dx, int dy) { return dx > 0 ? Gold : dy < 0 ? Lush : Grass; };
    for (auto _ : state) benchmark::DoNotOptimize(drawable(BlendTile(1, hood, isoTile)));
}
BENCHMARK(BM_BakeBlendIso)->Unit(benchmark::kMicrosecond);

void BM_Baseline(benchmark::State& state) {
    Image frame(W, H), dst(W, H);
    frame.fill({58, 98, 46, 255});
    for (auto _ : state) {
        dst.draw(frame, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline)->Unit(benchmark::kMicrosecond);

// range(0): the cell size; range(1): 1 when blends are pending.
void BM_FlatPass(benchmark::State& state) {
    auto loaded = art();
    if (!loaded) {
        state.SkipWithError("no terrain art");
        return;
    }
    const double cell = double(state.range(0));
    const bool pending = state.range(1) != 0;
    flatView v = view(cell);
    struct prepared {
        tileSets ts;
        terrainArt art;
        std::size_t keys = 0;
    };
    static std::map<int, std::shared_ptr<prepared>> ready;
    auto& p = ready[int(cell)];
    if (!p) {
        p = std::make_shared<prepared>();
        p->ts = region(v.xl - 3, v.yb - 3, v.xr + 3, v.yt + 3);
        p->art = *loaded;
        p->art.ground = groundCache();
        kindGrid kinds = buildKinds(p->ts, v.xl - 2, v.yb - 2, v.xr + 2, v.yt + 2);
        std::set<std::uint32_t> keys;
        for (int y = v.yb - 1; y <= v.yt + 1; ++y)
            for (int x = v.xl - 1; x <= v.xr + 1; ++x) keys.insert(groundKey(TileVariant(x, y), kinds.neighbours(x, y)));
        p->keys = keys.size();
        // Bake everything in sight first.
        Image scratch(W, H);
        int passes = 0;
        do drawFlat(p->art, scratch, p->ts, v, {58, 98, 46, 255});
        while (p->art.baked > 0 && ++passes < 2000);
    }
    const tileSets& ts = p->ts;
    terrainArt a = p->art;  // the pending runs empty their own copy's cache
    Image dst(W, H);
    state.counters["keys"] = double(p->keys);
    state.counters["cached"] = double(a.ground.size());
    for (auto _ : state) {
        if (pending) {
            state.PauseTiming();
            a.ground = groundCache();
            state.ResumeTiming();
        }
        drawFlat(a, dst, ts, v, {58, 98, 46, 255});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlatPass)->Args({48, 0})->Args({48, 1})->Args({14, 0})->Args({14, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
