// The console's instance detail at full HD (1920 x 1080): ten charts of an
// hour of 10 s samples (360 points, twelve lines), the figures and the
// tables, in one run with bare baselines on the same machine:
//  - SDL filling the same ten chart boxes on a surface of the same size;
//  - SDL's software renderer drawing the same twelve polylines (aliased,
//    1 px) into it.
// Cases: the steady frame (charts cut once per answer), the frame right after
// an answer (the cut done again), and the ten charts alone: from the pictures
// kept of them, drawn afresh in new panes, and redrawn for a new answer.
// Pin it to one core (taskset -c N) and read the medians of a few repetitions.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "desk/console/admin_scene.hpp"
#include "desk/game.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace {

using desk::json;
constexpr int W = 1920, H = 1080;
constexpr int samples = 360;

// A detail answer as the monitoring gives it for a busy instance; later
// answers have moved on by that many samples.
json benchDetail(int later = 0) {
    const double t0 = 1'700'000'000'000 + later * 10000.0;
    const char* keys[] = {"cpu", "mem", "heap", "goroutines", "threads", "rps", "err_rps",
                          "p95_ms", "busy", "gc_ms_per_s", "host_cpu", "host_avail"};
    const double scale[] = {2, 4e8, 2.5e8, 300, 30, 20, 0.2, 40, 0.5, 1.5, 60, 1.6e10};
    json series = json::object();
    json t = json::array();
    for (int i = 0; i < samples; ++i) t.push_back(t0 + i * 10000.0);
    series["t"] = t;
    for (int k = 0; k < 12; ++k) {
        json v = json::array();
        for (int i = 0; i < samples; ++i)
            v.push_back(scale[k] * (1 + 0.4 * std::sin((i + later) * 0.07 + k) + 0.15 * std::sin((i + later) * 1.3 + k * 2)));
        series[keys[k]] = v;
    }
    auto row = [](const char* name, double rate, double ms) {
        return json{{"name", name}, {"rate", rate}, {"window", true}, {"avg_ms", ms}, {"p50_ms", ms * 0.8},
                    {"p95_ms", ms * 2.6}, {"p99_ms", ms * 4}, {"max_ms", ms * 9}, {"errors", 1},
                    {"share", rate * ms / 1000}, {"total", 123456}, {"total_time_s", 4567}};
    };
    return {{"instance",
             {{"name", "Local World"}, {"status", "up"}, {"role", "world"}, {"host", "atlas"},
              {"addr", "10.0.4.1:47181"}, {"pid", 5120}, {"uptime_s", 259200}, {"silent_s", 1.4}, {"cpu", 1.8},
              {"rps", 9.2}, {"p95_ms", 42}, {"in_flight", 3},
              {"flags", {{{"text", "CPU over 80%"}, {"level", "warn"}}}}}},
            {"os", "linux"}, {"arch", "amd64"}, {"go", "go1.22.5"}, {"interval_ms", 10000},
            {"info", {{"world", "Local World"}, {"map", "512 x 512"}}},
            {"runtime", {{"gomaxprocs", 4}, {"heap_inuse", 2.5e8}, {"stack_inuse", 2e6}, {"goroutines", 310},
                         {"heap_objects", 1.6e6}, {"num_gc", 37000}, {"gc_last_pause_us", 450}}},
            {"process", {{"rss", 4e8}, {"threads", 22}, {"handles", 350}}},
            {"machine", {{"mem_total", 3.4e10}}},
            {"gc_avg_ms", 0.3},
            {"series", series},
            {"window_s", 300},
            {"tasks", {row("world tick", 1, 38), row("snapshot", 0.016, 1400), row("path search", 6, 2.5)}},
            {"routes", {row("GET /ws", 0.5, 3), row("GET /api/chat/history", 1.5, 7), row("GET /api/ranking", 0.3, 45),
                        row("POST /api/join", 0.02, 30)}},
            {"gauges", {{"players_online", 155}, {"entities", 48211}}},
            {"counters", {{"orders", 622080}, {"fights", 7776}}}};
}

// The console at full HD with an instance's detail held, the hour chosen.
struct benchConsole {
    std::unique_ptr<desk::Game> g;
    std::shared_ptr<desk::adminScene> s;
    desk::Image canvas{W, H};
    desk::rect detail;
};

std::shared_ptr<benchConsole> console() {
    static std::shared_ptr<benchConsole> made;
    if (made) return made;
    if (!desk::loadFontOnce()) return nullptr;
    made = std::make_shared<benchConsole>();
    made->g = std::make_unique<desk::Game>(desk::Config{});
    made->g->w = W, made->g->h = H;
    made->s = std::make_shared<desk::adminScene>(*made->g);
    auto& sv = made->s->servers;
    sv.sel = "world-local";
    sv.detail = benchDetail();
    desk::ui().kit = desk::kitState{};
    desk::ui().kit.setChoice("sv.range", "3600");
    // The console's content area without alerts; the detail is right of the list.
    const desk::rect content{24, 98, W - 48, H - 98 - 34};
    const double L = std::min(content.w * 0.46, 640.0);
    made->detail = {content.x + L + 8, content.y + 1, content.w - L - 9, content.h - 2};
    return made;
}

// The console, or none with the benchmark marked as skipped.
std::shared_ptr<benchConsole> benchConsoleOr(benchmark::State& state) {
    auto c = console();
    if (!c) state.SkipWithError("font missing");
    return c;
}

// The ten chart boxes of the detail as the pane lays them out (found once by drawing).
std::vector<SDL_Rect> chartBoxes(benchConsole& c) {
    std::vector<SDL_Rect> out;
    const double perRow = std::floor((c.detail.w - 36 + 8) / 308);
    for (int i = 0; i < 10; ++i) {
        const int col = i % int(perRow), row = i / int(perRow);
        out.push_back({int(c.detail.x + 14 + col * 308), int(c.detail.y + 400 + row * 118), 300, 112});
    }
    return out;
}

// A full-HD SDL surface with the chart boxes, for the baselines.
struct sdlCanvas {
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ARGB8888);
    std::vector<SDL_Rect> boxes;
    explicit sdlCanvas(benchConsole& c) : boxes(chartBoxes(c)) {}
    sdlCanvas(const sdlCanvas&) = delete;
    sdlCanvas& operator=(const sdlCanvas&) = delete;
    ~sdlCanvas() { SDL_FreeSurface(surf); }
};

void drawDetailFrame(benchmark::State& state, bool recut) {
    auto c = benchConsoleOr(state);
    if (!c) return;
    auto& sv = c->s->servers;
    for (auto _ : state) {
        if (recut) sv.chartsCut = false;
        c->canvas.fill(desk::colPanel);
        sv.drawDetail(*c->s, c->canvas, c->detail);
        desk::ui().kit.endFrame();
        benchmark::DoNotOptimize(c->canvas.at(W / 2, H / 2));
    }
    if (sv.charts.size() != 10 || sv.chartT.size() != samples) state.SkipWithError("the charts were not all drawn");
    state.SetLabel("time per frame");
}

void BM_InstanceDetailSteady(benchmark::State& state) { drawDetailFrame(state, false); }
void BM_InstanceDetailAfterAnswer(benchmark::State& state) { drawDetailFrame(state, true); }

// The ten charts of an hour, each frame. fresh: as drawn when their data has
// just changed, with no drawn picture of them kept yet (a new pane each frame).
void tenChartFrames(benchmark::State& state, bool fresh) {
    auto c = benchConsoleOr(state);
    if (!c) return;
    auto& sv = c->s->servers;
    sv.charts = desk::instanceCharts(*sv.detail, 3600, sv.chartT);
    int frame = 0;
    for (auto _ : state) {
        c->canvas.fill(desk::colPanel);
        const std::string id = fresh ? "bench.fresh" + std::to_string(frame++) : "bench.charts";
        desk::pane p = desk::beginPane(c->canvas, id, c->detail);
        for (const auto& ch : sv.charts) p.chart(ch.title, sv.chartT, ch.series, ch.fmt, ch.floor);
        p.end();
        desk::ui().kit.endFrame();
        benchmark::DoNotOptimize(c->canvas.at(W / 2, H / 2));
    }
    state.SetLabel("time per frame");
}

void BM_TenChartsAlone(benchmark::State& state) { tenChartFrames(state, false); }
void BM_TenChartsRedrawn(benchmark::State& state) { tenChartFrames(state, true); }

// The ten charts of an hour as on the frame after each answer: the same
// panes, every series moved on by a sample.
void BM_TenChartsNewAnswer(benchmark::State& state) {
    auto c = benchConsoleOr(state);
    if (!c) return;
    std::vector<std::int64_t> t[2];
    const std::vector<desk::serverChart> answers[2] = {desk::instanceCharts(benchDetail(), 3600, t[0]),
                                                       desk::instanceCharts(benchDetail(1), 3600, t[1])};
    int frame = 0;
    for (auto _ : state) {
        const int a = frame++ % 2;
        c->canvas.fill(desk::colPanel);
        desk::pane p = desk::beginPane(c->canvas, "bench.answer", c->detail);
        for (const auto& ch : answers[a]) p.chart(ch.title, t[a], ch.series, ch.fmt, ch.floor);
        p.end();
        desk::ui().kit.endFrame();
        benchmark::DoNotOptimize(c->canvas.at(W / 2, H / 2));
    }
    state.SetLabel("time per frame");
}

// Baseline: SDL clearing a full-HD surface and filling the same ten boxes.
void BM_BaselineSDLFillBoxes(benchmark::State& state) {
    auto c = benchConsoleOr(state);
    if (!c) return;
    sdlCanvas sdl(*c);
    SDL_Surface* surf = sdl.surf;
    const Uint32 bg = SDL_MapRGB(surf->format, 23, 21, 18), panel = SDL_MapRGB(surf->format, 38, 35, 30);
    for (auto _ : state) {
        SDL_FillRect(surf, nullptr, panel);
        SDL_FillRects(surf, sdl.boxes.data(), int(sdl.boxes.size()), bg);
        benchmark::DoNotOptimize(static_cast<Uint32*>(surf->pixels)[W * (H / 2) + W / 2]);
    }
    state.SetLabel("time per frame");
}

// Baseline: SDL's software renderer drawing the same twelve polylines of 360
// points into the ten boxes (aliased, 1 px), after the same fills.
void BM_BaselineSDLPolylines(benchmark::State& state) {
    auto c = benchConsoleOr(state);
    if (!c) return;
    sdlCanvas sdl(*c);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdl.surf);
    const auto& boxes = sdl.boxes;
    // Which chart each of the twelve lines is in, as the detail lays them out.
    const int chartOf[] = {0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9};
    std::vector<std::vector<SDL_FPoint>> lines(12);
    for (int k = 0; k < 12; ++k) {
        const SDL_Rect& b = boxes[std::size_t(chartOf[k])];
        for (int i = 0; i < samples; ++i)
            lines[std::size_t(k)].push_back({float(b.x + 4 + i * 292.0 / (samples - 1)),
                                             float(b.y + 104 - 32 * (1 + 0.4 * std::sin(i * 0.07 + k)))});
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 38, 35, 30, 255);
        SDL_RenderClear(r);
        SDL_SetRenderDrawColor(r, 23, 21, 18, 255);
        SDL_RenderFillRects(r, boxes.data(), int(boxes.size()));
        SDL_SetRenderDrawColor(r, 212, 170, 79, 255);
        for (const auto& l : lines) SDL_RenderDrawLinesF(r, l.data(), int(l.size()));
        SDL_RenderFlush(r);
        benchmark::DoNotOptimize(static_cast<Uint32*>(sdl.surf->pixels)[W * (H / 2) + W / 2]);
    }
    SDL_DestroyRenderer(r);
    state.SetLabel("time per frame");
}

BENCHMARK(BM_BaselineSDLFillBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineSDLPolylines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenChartsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenChartsRedrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenChartsNewAnswer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstanceDetailSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InstanceDetailAfterAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
