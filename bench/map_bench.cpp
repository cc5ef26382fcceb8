// The map pass alone over a full 1920 x 1080 map area, flat and isometric, on
// a busy region (water, ore, 2,000 things), with every ground blend baked;
// with and without the overlays: the fog of war (a seen square around the
// camera, mist everywhere else) and the territory of three castles.
#include <benchmark/benchmark.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/terrain/art.hpp"
#include "desk/terrain/blend.hpp"
#include "common/map_stage.hpp"

namespace {

using nlohmann::json;

constexpr int W = 1920, H = 1080;

// range(0): the cell size; range(1): 1 for the isometric view; range(2): 0 bare,
// 1 with fog and territory, 2 with territory alone, 3 with fog alone.
void BM_MapPass(benchmark::State& state) {
    if (!desk::loadFontOnce()) {
        state.SkipWithError("no font");
        return;
    }
    desk::Game g{desk::Config{}};
    g.w = W, g.h = H;
    if (auto a = desk::LoadAssets()) g.assets = *a;
    // The map painter on its own stage, its session fed as the link feeds it.
    qvtest::mapStage st(g, game::World{.Name = "Bench"});
    st.cam.setCell(double(state.range(0)));
    st.cam.setIso(state.range(1) != 0);
    const bool territory = state.range(2) == 1 || state.range(2) == 2;
    const bool fog = state.range(2) == 1 || state.range(2) == 3;
    st.cam.centreOn(500, 500);
    const desk::rect mr{0, 0, W, H};
    desk::viewBox v = st.cam.viewRect(mr, st.cam.cell(), 0);
    const int types[] = {1, 187, 186, 3, 19, 56, 2, 14};
    const char* classes[] = {"nature", "nature", "nature", "building", "unit", "unit", "building", "building"};
    json ents = json::array();
    int id = 1;
    const int w = v.x2 - v.x - 1, h = v.y2 - v.y - 1;
    for (int i = 0; i < 2000; ++i) {
        int k = i % 8;
        ents.push_back({{"id", id++},
                        {"class", classes[k]},
                        {"type", types[k]},
                        {"x", v.x + 1 + (i * 7) % w},
                        {"y", v.y + 1 + (i * 13 / 7) % h},
                        {"owner", k >= 3 ? 7 + (i % 3) : 0},
                        {"ready_at", k == 6 ? std::int64_t(1) << 50 : 0},
                        {"queue", k == 7 ? 3 : 0},
                        {"hp", 50},
                        {"max_hp", 100}});
    }
    // Lakes and streams.
    for (int y = v.y; y <= v.y2; ++y)
        for (int x = v.x; x <= v.x2; ++x)
            if (terrain::mix(x / 6, y / 5, 99) % 7 == 0)
                ents.push_back({{"id", id++}, {"class", "nature"}, {"type", terrain::waterID}, {"x", x}, {"y", y}});
    (void)st.session->map().Apply("snapshot", json{{"type", "snapshot"}, {"entities", ents}}.dump());
    if (territory) {
        auto me = std::make_shared<game::Player>();
        me->ID = 7;
        me->Castles = {{500, 500, 1}, {506, 497, 1}, {493, 504, 1}};
        auto cat = std::make_shared<game::Catalog>();
        cat->Book.Castle.Radius = 4;
        st.session->setCatalog(cat);
        st.session->setPlayer(me);
    }
    if (fog) {
        (void)st.session->map().Apply("vision", json{{"rect", {v.x - 50, v.y - 50, v.x2 + 50, v.y2 + 50}},
                                          {"visible", {{490, 490, 510, 510}}}}
                                         .dump());
    }
    desk::Image dst(W, H);
    // Bake every blend in sight first.
    for (int i = 0; i < 2000; ++i) {
        st.paint.drawMap(dst, mr);
        auto* art = st.view.art().get();
        if (!art || art->baked == 0) break;
    }
    for (auto _ : state) {
        ++g.frame;  // the water and the mist move
        st.paint.drawMap(dst, mr);
        benchmark::ClobberMemory();
    }
    state.counters["entities"] = double(st.session->map().Len());
}

BENCHMARK(BM_MapPass)
    ->ArgNames({"cell", "iso", "overlays"})
    ->Args({48, 0, 0})
    ->Args({48, 0, 1})
    ->Args({48, 0, 2})
    ->Args({48, 0, 3})
    ->Args({48, 1, 0})
    ->Args({48, 1, 1})
    ->Args({48, 1, 2})
    ->Args({48, 1, 3})
    ->Args({24, 0, 0})
    ->Args({24, 0, 1})
    ->Args({24, 1, 0})
    ->Args({24, 1, 1})
    ->Unit(benchmark::kMillisecond);

// The fog alone over 1920 x 1080: the grid, the blur, the mist per block and
// its enlargement; range(0): the cell size, range(1): 1 for the isometric view.
void BM_Fog(benchmark::State& state) {
    desk::Game g{desk::Config{}};
    // The map painter on its own stage, its session fed as the link feeds it.
    qvtest::mapStage st(g, game::World{.Name = "Bench"});
    st.cam.setCell(double(state.range(0)));
    st.cam.setIso(state.range(1) != 0);
    st.cam.centreOn(500, 500);
    (void)st.session->map().Apply("vision", json{{"rect", {0, 0, 1000, 1000}}, {"visible", {{490, 490, 510, 510}}}}.dump());
    desk::Image dst(W, H);
    for (auto _ : state) {
        ++g.frame;
        st.view.fog().draw(dst, desk::rect{0, 0, W, H}, st.cam, st.session->map(), g.frame);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fog)->ArgNames({"cell", "iso"})->Args({48, 0})->Args({48, 1})->Args({14, 0})->Args({14, 1})->Unit(benchmark::kMillisecond);

}  // namespace
