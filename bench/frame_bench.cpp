// The play screen at full HD (1920 x 1080) with 2,000 entities in sight, in one
// run with a bare baseline on the same machine:
//  - the entity pass (the scaled sprites at their places) through our Image
//    against SDL's own blitter drawing the same sprites at the same places;
//  - sprites scaled on the fly (Image::draw with a scale against
//    SDL_BlitScaled), the case a pass without a sprite cache would be;
//  - the whole frame: ground, entities, panels and the status line, flat and
//    isometric, at cells 48, 24 and 14, with the camera still and panning;
//  - the still frame a window draws: the camera still but the tick moving on
//    as the idle loop moves it between the frames the drifting mist asks for,
//    with fog and a lake in view.
// Pin it to one core (taskset -c N) and read the medians of a few repetitions.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <tuple>
#include <vector>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/ground_layers.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/terrain/art.hpp"
#include "desk/play/map_view.hpp"
#include "desk/play/play_peek.hpp"
#include "common/map_stage.hpp"
#include "common/temp_dir.hpp"

namespace {

using nlohmann::json;
namespace gfx = platform::gfx;

constexpr int W = 1920, H = 1080;

// A play screen at full HD with 2,000 entities spread over its view, its
// sprite and ground caches warm. Its session is fed the map as the link feeds it.
struct world {
    qvtest::TempDir dir{"qv-frame-bench"};
    std::unique_ptr<desk::Game> g;
    std::shared_ptr<desk::playSession> session;
    std::shared_ptr<desk::playScene> ps;
    desk::Image canvas{W, H};
    desk::mapView sprites;  // the entity pass's sprites, scaled as the screen scales them
};

// fogged: the player sees only the middle of the view, and a lake lies in it.
std::shared_ptr<world> worldFor(int cell, bool iso, bool fogged = false) {
    static std::map<std::tuple<int, bool, bool>, std::shared_ptr<world>> made;
    auto& w = made[{cell, iso, fogged}];
    if (w) return w;
    if (!desk::loadFontOnce()) return nullptr;
    w = std::make_shared<world>();
    desk::Config cfg;
    cfg.StateDir = w->dir.string();
    w->g = std::make_unique<desk::Game>(cfg);
    auto& g = *w->g;
    g.w = W, g.h = H;
    if (auto a = desk::LoadAssets()) g.assets = *a;
    w->session = desk::newPlaySession(g, game::World{.Name = "Bench"});
    w->ps = std::make_shared<desk::playScene>(g, w->session);
    auto& ps = *w->ps;
    qvtest::aimCamera(g, ps, cell, iso, 50, 50);
    desk::rect mr = ps.mapRect(g);
    desk::viewBox v = desk::playPeek::cam(ps).viewRect(mr, desk::playPeek::cam(ps).cell(), 0);
    // Kinds of things a busy map shows: trees, ore, houses, soldiers of two players.
    const int types[] = {1, 187, 186, 3, 19, 56, 2, 14};
    const char* classes[] = {"nature", "nature", "nature", "building", "unit", "unit", "building", "building"};
    json ents = json::array();
    int vw = std::max(1, v.x2 - v.x - 1), vh = std::max(1, v.y2 - v.y - 1);
    for (int i = 0; i < 2000; ++i) {
        int k = i % 8;
        ents.push_back({{"id", i + 1},
                        {"class", classes[k]},
                        {"type", types[k]},
                        {"x", v.x + 1 + (i * 7) % vw},
                        {"y", v.y + 1 + (i * 13 / 7) % vh},
                        {"owner", k >= 3 ? 7 + (i % 3) : 0},
                        {"hp", 50},
                        {"max_hp", 100}});
    }
    if (fogged) {
        const int lx = (v.x + v.x2) / 2 - 3, ly = (v.y + v.y2) / 2 - 3;
        for (int k = 0; k < 36; ++k)
            ents.push_back({{"id", 10000 + k}, {"class", "nature"}, {"type", 194}, {"x", lx + k % 6}, {"y", ly + k / 6}});
    }
    (void)w->session->map().Apply("snapshot", json{{"type", "snapshot"}, {"entities", ents}}.dump());
    if (fogged) {
        // Seen: the middle half of the view; the mist lies over the rest.
        const int qx = (v.x2 - v.x) / 4, qy = (v.y2 - v.y) / 4;
        const json seen = {v.x + qx, v.y + qy, v.x2 - qx, v.y2 - qy};
        (void)w->session->map().Apply("vision", json{{"type", "vision"},
                                                     {"rect", {v.x - 8, v.y - 8, v.x2 + 8, v.y2 + 8}},
                                                     {"visible", json::array({seen})}}
                                                    .dump());
    }
    // Warm: every ground blend baked, every sprite scaled; with the clock
    // moving, both frames of the water drawn and every chunk complete too. A
    // view whose blends outgrow the tiles' budget takes some hundreds of
    // frames to settle (flat at cell 14 with the lake: about 550).
    for (int i = 0; i < 2000; ++i) {
        if (fogged) g.frame += gfx::motionTicks;
        ps.draw(g, w->canvas);
        auto* art = desk::playPeek::view(ps).art().loadedArt();
        const bool drawing = fogged && desk::playPeek::view(ps).groundIfAny() && desk::playPeek::view(ps).groundIfAny()->chunks.built > 0;
        if (i > (fogged ? 24 : 2) && (!art || art->baked == 0) && !drawing) break;
    }
    return w;
}

// One sprite of the entity pass: the picture drawn and where its top-left goes.
struct placed {
    const gfx::Image* spr = nullptr;  // scaled to its size
    const gfx::Image* raw = nullptr;  // as the assets hold it
    int x = 0, y = 0, size = 0;
};

// The sprites the entity pass draws, at the places it draws them.
std::vector<placed> spritesOf(world& w) {
    auto& ps = *w.ps;
    auto& g = *w.g;
    desk::rect mr = ps.mapRect(g);
    desk::rect lr{0, 0, mr.w, mr.h};
    std::vector<placed> out;
    desk::playPeek::session(ps)->map().Each([&](const game::Entity& e) {
        auto [sx, sy] = desk::playPeek::cam(ps).screenOf(lr, e.X, e.Y);
        double size = desk::playPeek::cam(ps).iso() ? desk::isoScale * desk::playPeek::cam(ps).cell() : desk::playPeek::cam(ps).cell();
        double x = sx - size / 2, y = desk::playPeek::cam(ps).iso() ? sy + size / 4 - size : sy - size / 2;
        const gfx::Image* raw = g.assets ? g.assets->SpriteAt(e.Type, e.X, e.Y) : nullptr;
        if (!raw) return;
        int n = int(std::lround(size));
        const gfx::Image* spr = w.sprites.scaledSprite(raw, n, g.frame);
        if (!spr) return;
        out.push_back({spr, raw, int(std::floor(x + 0.5)) + int(mr.x), int(std::floor(y + 0.5)) + int(mr.y), n});
    });
    return out;
}

// SDL surfaces (straight alpha, as SDL's blender takes them) of the same pictures.
struct sdlSprites {
    std::map<const gfx::Image*, std::pair<std::vector<std::uint8_t>, SDL_Surface*>> of;
    SDL_Surface* get(const gfx::Image* img) {
        auto& e = of[img];
        if (!e.second) {
            e.first = img->straightRGBA(false);
            e.second = SDL_CreateRGBSurfaceWithFormatFrom(e.first.data(), img->width(), img->height(), 32,
                                                          img->width() * 4, SDL_PIXELFORMAT_ABGR8888);
            SDL_SetSurfaceBlendMode(e.second, SDL_BLENDMODE_BLEND);
        }
        return e.second;
    }
    ~sdlSprites() {
        for (auto& [k, v] : of) SDL_FreeSurface(v.second);
    }
};

// range(0): cell; range(1): 1 for isometric; range(2): 1 to draw the raw
// pictures scaled on the fly instead of the cached scaled ones.
void BM_EntitiesOurs(benchmark::State& state) {
    auto w = worldFor(int(state.range(0)), state.range(1) != 0);
    if (!w) return state.SkipWithError("no font");
    const bool scaled = state.range(2) != 0;
    auto list = spritesOf(*w);
    gfx::Image canvas(W, H);
    canvas.fill({58, 98, 46, 255});
    for (auto _ : state) {
        for (const auto& p : list) {
            gfx::DrawOptions op;
            if (scaled) op.geo.scale(p.size / double(p.raw->width()), p.size / double(p.raw->height()));
            op.geo.translate(p.x, p.y);
            canvas.draw(scaled ? *p.raw : *p.spr, op);
        }
        benchmark::ClobberMemory();
    }
    state.counters["sprites"] = double(list.size());
}

void BM_EntitiesSDL(benchmark::State& state) {
    auto w = worldFor(int(state.range(0)), state.range(1) != 0);
    if (!w) return state.SkipWithError("no font");
    const bool scaled = state.range(2) != 0;
    auto list = spritesOf(*w);
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, 58, 98, 46, 255));
    sdlSprites sprites;
    for (auto _ : state) {
        for (const auto& p : list) {
            SDL_Rect at{p.x, p.y, p.size, p.size};
            if (scaled)
                SDL_BlitScaled(sprites.get(p.raw), nullptr, canvas, &at);
            else
                SDL_BlitSurface(sprites.get(p.spr), nullptr, canvas, &at);
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(canvas);
    state.counters["sprites"] = double(list.size());
}

// The whole play frame at full HD.
void BM_FullFrame(benchmark::State& state) {
    auto w = worldFor(int(state.range(0)), state.range(1) != 0);
    if (!w) return state.SkipWithError("no font");
    auto* art = desk::playPeek::view(*w->ps).art().loadedArt();
    double bakes = 0, frames = 0;
    for (auto _ : state) {
        w->ps->draw(*w->g, w->canvas);
        benchmark::DoNotOptimize(w->canvas.at(500, 300));
        if (art) bakes += art->baked;
        ++frames;
    }
    state.counters["entities"] = double(desk::playPeek::session(*w->ps)->map().Len());
    // Ground blends still baked in a steady frame (the view holds more than the cache).
    state.counters["bakes/frame"] = frames > 0 ? bakes / frames : 0;
    // What the ground's tiles and blends hold for this view, against their budget.
    if (art) state.counters["tiles_MB"] = double(art->ground.bytes()) / 1e6;
    if (art) state.counters["tiles_budget_MB"] = double(art->ground.capacity()) / 1e6;
}

// The whole frame while the camera pans a little each frame (back and forth
// over a few cells, so nothing new comes into sight), by the keys a player
// holds: the frames that cannot reuse the last frame's ground. The keys'
// tick is not timed.
void BM_FullFramePanning(benchmark::State& state) {
    auto w = worldFor(int(state.range(0)), state.range(1) != 0);
    if (!w) return state.SkipWithError("no font");
    auto& ps = *w->ps;
    auto& in = gfx::input();
    const double x0 = desk::playPeek::cam(ps).cx(), y0 = desk::playPeek::cam(ps).cy();
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Right and up for 32 frames, then back: 14 pixels a frame.
        const bool out = i++ % 64 < 32;
        in.held[int(gfx::Key::D)] = out ? 1 : 0;
        in.held[int(gfx::Key::W)] = out ? 1 : 0;
        in.held[int(gfx::Key::A)] = out ? 0 : 1;
        in.held[int(gfx::Key::S)] = out ? 0 : 1;
        ps.update(*w->g);
        state.ResumeTiming();
        ps.draw(*w->g, w->canvas);
        benchmark::DoNotOptimize(w->canvas.at(500, 300));
    }
    in = gfx::Input{};
    ps.centreOn(int(std::lround(x0)), int(std::lround(y0)));
}

// The still frame of a window: nothing moves but the clock, which the idle
// loop moves on by the ticks it slept between the mist's frames.
void BM_FullFrameStillTicking(benchmark::State& state) {
    auto w = worldFor(int(state.range(0)), state.range(1) != 0, true);
    if (!w) return state.SkipWithError("no font");
    auto& g = *w->g;
    auto* art = desk::playPeek::view(*w->ps).art().loadedArt();
    double bakes = 0, built = 0, frames = 0;
    for (auto _ : state) {
        g.frame += gfx::motionTicks;
        w->ps->draw(g, w->canvas);
        benchmark::DoNotOptimize(w->canvas.at(500, 300));
        if (art) bakes += art->baked;
        if (desk::playPeek::view(*w->ps).groundIfAny()) built += desk::playPeek::view(*w->ps).groundIfAny()->chunks.built;
        ++frames;
    }
    state.counters["bakes/frame"] = frames > 0 ? bakes / frames : 0;
    state.counters["chunks/frame"] = frames > 0 ? built / frames : 0;
    if (art) state.counters["tiles_MB"] = double(art->ground.bytes()) / 1e6;
    if (art) state.counters["tiles_budget_MB"] = double(art->ground.capacity()) / 1e6;
}

void entityArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cell", "iso", "scaled"});
    for (int scaled : {0, 1})
        for (int iso : {0, 1})
            for (int cell : {48, 24, 14}) b->Args({cell, iso, scaled});
}

void frameArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"cell", "iso"});
    for (int iso : {0, 1})
        for (int cell : {48, 24, 14}) b->Args({cell, iso});
}

BENCHMARK(BM_EntitiesOurs)->Apply(entityArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntitiesSDL)->Apply(entityArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrame)->Apply(frameArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFramePanning)->Apply(frameArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullFrameStillTicking)->Apply(frameArgs)->Unit(benchmark::kMillisecond);

}  // namespace
