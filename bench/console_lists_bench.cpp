// The console's long lists, one 1280 x 720 frame per iteration once the
// answer is shown, each against the same view over an ordinary answer in the
// same run:
//  - the Worlds tab over 100,000 worlds, against 20 worlds;
//  - a world's log panel over 85,000 entries, against one page of 50;
// and the tick that takes an answer (the first one, then a reload replacing
// it), against an ordinary answer:
//  - a Worlds list answer of 100,000 worlds, against 20;
//  - a log answer of 85,000 entries, against one page of 50.
// Pin it to one core (taskset -c N) and read the medians of a few repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "thread_time.hpp"
#include "desk/console/admin_call.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/console/log_panel.hpp"
#include "desk/game.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/kit.hpp"
#include "platform/gfx/input.hpp"

#include "kit_ready.hpp"

namespace {

using desk::json;
constexpr int W = 1280, H = 720;

using benchkit::ready;

// A console over a bench game, with no request sent.
struct benchConsole {
    std::unique_ptr<desk::Game> g = std::make_unique<desk::Game>(desk::Config{});
    std::shared_ptr<desk::adminScene> s = std::make_shared<desk::adminScene>(*g);
    desk::Image canvas{W, H};
};

// One console frame per iteration, drawn by draw, after sixty first frames
// (an answer's rows are built and laid out over the first ones); the counter
// "first_max_ms" is the slowest of those (its time on this thread).
template <class Draw>
void frames(benchmark::State& state, benchConsole& c, Draw draw) {
    auto frame = [&] {
        desk::ui().kit.update();
        c.canvas.fill(desk::colBG);
        draw(c.canvas);
        desk::ui().kit.endFrame();
        desk::endFrame();
        benchmark::DoNotOptimize(c.canvas.at(0, 0));
    };
    double slowest = 0;
    for (int i = 0; i < 60; ++i) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        frame();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        slowest = std::max(slowest, double(b.tv_sec - a.tv_sec) * 1e3 + double(b.tv_nsec - a.tv_nsec) * 1e-6);
    }
    for (auto _ : state) frame();
    state.counters["first_max_ms"] = slowest;
    state.SetLabel("time per frame");
}

json worldsOf(int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"id", "w" + std::to_string(i)},
                        {"name", "World " + std::to_string(i)},
                        {"online", i % 3 != 0},
                        {"paused", i % 17 == 0},
                        {"registered", 100 + i % 400},
                        {"cap", 500},
                        {"rules", {{"differs", i % 5 == 0}}}});
    return list;
}

void worldsFrames(benchmark::State& state, int n) {
    if (!ready(state)) return;
    benchConsole c;
    auto& t = c.s->worlds;
    t.list = worldsOf(n);
    t.loaded = true;
    frames(state, c, [&](desk::Image& img) { t.draw(*c.s, img, {0, 0, W, H}); });
}
void BM_WorldsList20(benchmark::State& s) { worldsFrames(s, 20); }
void BM_WorldsList100k(benchmark::State& s) { worldsFrames(s, 100000); }
BENCHMARK(BM_WorldsList20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldsList100k)->Unit(benchmark::kMillisecond);

using benchkit::threadMs;

// The tick that takes an answer: load sends the request (answered on its
// task), then the answer is run from the queue and frame draws; the tick's
// time on this thread in ms.
template <class Load, class Frame>
double answerTick(benchConsole& c, Load load, Frame frame) {
    load();
    // The request's task answers on its own; the tick starts once the answer is queued.
    while (c.g->events->queued() == 0) std::this_thread::yield();
    return threadMs([&] {
        while (auto fn = c.g->events->take()) (*fn)();
        frame();
    });
}

// One console an iteration, its requests answered by answer and again in
// turn (made before, so the task only hands them over); iteration takes a
// first answer and a reload and gives both ticks in ms. The iteration's time
// is the slower of the two; counters: the first's and the reload's ticks.
template <class Iteration>
void answerTicks(benchmark::State& state, const json& answer, const json& again, Iteration iteration) {
    auto kept = desk::adminSend;
    bool second = false;
    desk::adminSend = [&](const platform::Context&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::optional<json>&) -> platform::Expect<json> {
        second = !second;
        return second ? answer : again;
    };
    double firstMs = 0, againMs = 0;
    for (auto _ : state) {
        benchConsole c;
        const auto [first, reload] = iteration(c);
        firstMs += first;
        againMs += reload;
        state.SetIterationTime(std::max(first, reload) / 1e3);
        c.s.reset();
        platform::drainTasks(std::chrono::seconds(30));
        desk::ui().kit = desk::kitState{};
    }
    desk::adminSend = kept;
    state.counters["first_ms"] = firstMs / double(state.iterations());
    state.counters["reload_ms"] = againMs / double(state.iterations());
    state.SetLabel("slowest tick");
}

// The slowest tick that takes a Worlds list answer of n worlds, then the
// tab's frame: a first answer and a reload that replaces it, one world
// renamed since.
void worldsAnswerTick(benchmark::State& state, int n) {
    if (!ready(state)) return;
    const json answer = {{"worlds", worldsOf(n)}};
    json renamed = answer;
    renamed["worlds"][0]["name"] = "Renamed";
    answerTicks(state, answer, renamed, [&](benchConsole& c) {
        c.s->tab = desk::adminTab::worlds;
        auto& t = c.s->worlds;
        auto take = [&] {
            return answerTick(c, [&] { t.loadList(*c.s); },
                              [&] {
                                  desk::ui().kit.update();
                                  c.canvas.fill(desk::colBG);
                                  t.draw(*c.s, c.canvas, {0, 0, W, H});
                                  desk::ui().kit.endFrame();
                                  desk::endFrame();
                                  benchmark::DoNotOptimize(c.canvas.at(0, 0));
                              });
        };
        const double first = take(), again = take();
        if (t.list.size() != std::size_t(n)) state.SkipWithError("the list was not taken");
        return std::pair(first, again);
    });
}
void BM_WorldsAnswer20(benchmark::State& s) { worldsAnswerTick(s, 20); }
void BM_WorldsAnswer100k(benchmark::State& s) { worldsAnswerTick(s, 100000); }
BENCHMARK(BM_WorldsAnswer20)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorldsAnswer100k)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

json logEntriesOf(int n) {
    json list = json::array();
    for (int i = 0; i < n; ++i)
        list.push_back({{"time", "2025-03-0" + std::to_string(1 + i % 9) + "T10:20:30Z"},
                        {"kind", i % 2 ? "account.login" : "world.join"},
                        {"source", i % 2 ? "login" : "w1"},
                        {"fields", {{{"key", "ip"}, {"value", "198.51.100." + std::to_string(i % 250)}},
                                    {{"key", "device"}, {"value", "dev-" + std::to_string(i)}}}}});
    return list;
}

void logFrames(benchmark::State& state, int n) {
    if (!ready(state)) return;
    benchConsole c;
    auto panel = desk::newLogPanel("b.log", {{"world", {"w1"}}}, {});
    panel->entries = logEntriesOf(n);
    panel->loaded = true;
    frames(state, c, [&](desk::Image& img) {
        auto p = desk::beginPane(img, "b.pane", {0, 0, W, H});
        panel->draw(*c.s, p);
        p.end();
    });
}
void BM_LogPanel50(benchmark::State& s) { logFrames(s, 50); }
void BM_LogPanel85k(benchmark::State& s) { logFrames(s, 85000); }
BENCHMARK(BM_LogPanel50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogPanel85k)->Unit(benchmark::kMillisecond);

// The slowest tick that takes a log answer of n entries, then a frame of the
// panel: a first page and, once its rows are all built, a reload that
// replaces it, one entry changed since.
void logAnswerTick(benchmark::State& state, int n) {
    if (!ready(state)) return;
    const json answer = {{"entries", logEntriesOf(n)}, {"next", 0}};
    json changed = answer;
    changed["entries"][0]["kind"] = "admin.note";
    answerTicks(state, answer, changed, [&](benchConsole& c) {
        auto panel = desk::newLogPanel("b.log", {{"world", {"w1"}}}, {});
        panel->loaded = true;  // the bench asks for each page itself
        auto frame = [&] {
            desk::ui().kit.update();
            c.canvas.fill(desk::colBG);
            auto p = desk::beginPane(c.canvas, "b.pane", {0, 0, W, H});
            panel->draw(*c.s, p);
            p.end();
            desk::ui().kit.endFrame();
            desk::endFrame();
            benchmark::DoNotOptimize(c.canvas.at(0, 0));
        };
        auto take = [&] { return answerTick(c, [&] { panel->load(*c.s, true); }, frame); };
        const double first = take();
        // The reload replaces a table whose rows are all built.
        while (!panel->rows.done()) frame();
        const double again = take();
        if (panel->entries.size() != std::size_t(n)) state.SkipWithError("the page was not taken");
        return std::pair(first, again);
    });
}
void BM_LogAnswer50(benchmark::State& s) { logAnswerTick(s, 50); }
void BM_LogAnswer85k(benchmark::State& s) { logAnswerTick(s, 85000); }
BENCHMARK(BM_LogAnswer50)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogAnswer85k)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace
