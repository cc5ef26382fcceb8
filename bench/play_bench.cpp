// One frame of the play screen with 2,000 entities in sight, by zoom.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/terrain/art.hpp"
#include "desk/play/play_peek.hpp"
#include "common/map_stage.hpp"
#include "common/temp_dir.hpp"

namespace {

using nlohmann::json;

void BM_PlayFrame(benchmark::State& state) {
    if (!desk::loadFontOnce()) {
        state.SkipWithError("no font");
        return;
    }
    qvtest::TempDir dir{"qv-play-bench"};
    desk::Config cfg;
    cfg.StateDir = dir.string();
    desk::Game g{cfg};
    if (auto a = desk::LoadAssets()) g.assets = *a;
    // The screen's session is fed the map as the link feeds it.
    auto session = desk::newPlaySession(g, game::World{.Name = "Bench"});
    auto ps = std::make_shared<desk::playScene>(g, session);
    qvtest::aimCamera(g, *ps, double(state.range(0)), state.range(1) != 0, 50, 50);
    desk::rect mr = ps->mapRect(g);
    desk::viewBox v = desk::playPeek::cam(*ps).viewRect(mr, desk::playPeek::cam(*ps).cell(), 0);
    // Kinds of things a busy map shows: trees, ore, houses, soldiers of two players.
    const int types[] = {1, 187, 186, 3, 19, 56, 2, 14};
    const char* classes[] = {"nature", "nature", "nature", "building", "unit", "unit", "building", "building"};
    json ents = json::array();
    int w = v.x2 - v.x - 1, h = v.y2 - v.y - 1;
    for (int i = 0; i < 2000; ++i) {
        int k = i % 8;
        ents.push_back({{"id", i + 1},
                        {"class", classes[k]},
                        {"type", types[k]},
                        {"x", v.x + 1 + (i * 7) % w},
                        {"y", v.y + 1 + (i * 13 / 7) % h},
                        {"owner", k >= 3 ? 7 + (i % 3) : 0},
                        {"hp", 50},
                        {"max_hp", 100}});
    }
    (void)session->map().Apply("snapshot", json{{"type", "snapshot"}, {"entities", ents}}.dump());
    desk::Image canvas(g.w, g.h);
    // Warm: the ground pictures loaded and every blend in sight baked, so the
    // frames timed are steady ones.
    for (int i = 0; i < 400; ++i) {
        ps->draw(g, canvas);
        auto* art = desk::playPeek::view(*ps).art().loadedArt();
        if (i > 2 && (!art || art->baked == 0)) break;
    }
    for (auto _ : state) {
        ps->draw(g, canvas);
        benchmark::DoNotOptimize(canvas.at(500, 300));
    }
    state.counters["entities"] = double(desk::playPeek::session(*ps)->map().Len());
}

BENCHMARK(BM_PlayFrame)
    ->ArgNames({"cell", "iso"})
    ->Args({48, 0})
    ->Args({24, 0})
    ->Args({14, 0})
    ->Args({48, 1})
    ->Args({24, 1})
    ->Args({14, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
