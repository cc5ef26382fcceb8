// A table of a large answer in a 1280 x 720 pane, one frame per iteration,
// against a bare baseline in the same run:
//  - the baseline: the pane filled and the rows in view drawn as plain labels,
//    the least a frame showing them can do;
//  - 94,000 ranking rows: built in the frame and given to the table (each row
//    laid out every frame), and kept across frames (only the rows in view);
//  - a 4 MiB name without blanks among 100 rows, the same two ways;
//  - a 1 MiB name with blanks as a profile heading, a key-value line and a row;
//  - a world's flagged actions built each frame, each actor a 300-character
//    word: the 2,654 rows of a 1 MiB answer, and 10,000 of them;
//  - the same with a new entry put on top at each frame (a refresh);
//  - 2,000 rows of 300-character words built each frame, steady and with a
//    row put on top at each frame;
//  - 8,000 kept rows of about 4 KB of words each, laid out from the start:
//    the whole layout, its frames and the slowest of them;
//  - the console's log panel growing to 8,000 such entries as it does, a
//    share of rows a frame: its slowest and median frame;
//  - the console's Users tab over 20,000 accounts, one named with 1 MiB, and
//    its Review detail over an answer holding 1 MiB of text, as drawn each frame.
// Pin it to one core (taskset -c N) and read the medians of a few repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "desk/console/admin_scene.hpp"
#include "desk/console/log_panel.hpp"
#include "desk/game.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/table_rows.hpp"
#include "platform/gfx/input.hpp"
#include "platform/gfx/text.hpp"

namespace {

using namespace desk;

constexpr int W = 1280, H = 720;
const std::string heads[] = {"Rank", "Player", "Score", "Power", "Tier"};
constexpr double fr[] = {0.10, 0.40, 0.20, 0.20, 0.10};

struct answer {
    std::vector<std::string> names;
};

// n players; the one at long (if any) has a name of 4 MiB without blanks.
const answer& answerOf(int n, int longAt) {
    static std::vector<std::pair<std::pair<int, int>, answer>> made;
    for (auto& [k, a] : made)
        if (k == std::pair{n, longAt}) return a;
    answer a;
    for (int i = 0; i < n; ++i)
        a.names.push_back(i == longAt ? std::string(4 << 20, 'N') : "Player " + std::to_string(i));
    made.push_back({{n, longAt}, std::move(a)});
    return made.back().second;
}

std::vector<trow> rowsOf(const answer& a) {
    std::vector<trow> rows;
    rows.reserve(a.names.size());
    for (std::size_t i = 0; i < a.names.size(); ++i)
        rows.push_back({{ct(std::to_string(i + 1)), ct(a.names[i]), ct(std::to_string(100000 - i)),
                         ct(std::to_string(i * 7 % 1000)), ct(std::to_string(i % 5))}});
    return rows;
}

// This thread's processor time in milliseconds: a frame's cost, whatever
// else the machine runs meanwhile.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

bool ready(benchmark::State& state) {
    if (!loadFontOnce()) {
        state.SkipWithError("font missing");
        return false;
    }
    ui().kit = kitState{};
    platform::gfx::input() = platform::gfx::Input{};
    return true;
}

void frame(Image& canvas, const std::function<void(pane&)>& body) {
    ui().kit.update();
    canvas.fill(colBG);
    auto p = beginPane(canvas, "bench.table", {0, 0, W, H});
    body(p);
    p.end();
    ui().kit.endFrame();
    endFrame();
}

// The baseline: the rows a 720-pixel pane shows, drawn as labels at their places.
void BM_BareRowsInView(benchmark::State& state) {
    if (!ready(state)) return;
    const auto& a = answerOf(94000, -1);
    Image canvas(W, H);
    for (auto _ : state) {
        canvas.fill(colBG);
        for (int r = 0; r < H / 30; ++r) {
            canvas.fillRect(14, 38 + 30 * r, W - 50, 29, colPanel);
            const std::string rank = std::to_string(r + 1);
            drawText(canvas, rank, 20, 45 + 30 * r, 13, colText);
            drawText(canvas, a.names[std::size_t(r)], 143, 45 + 30 * r, 13, colText);
        }
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
}
BENCHMARK(BM_BareRowsInView)->Unit(benchmark::kMillisecond);

void rowsBuiltEachFrame(benchmark::State& state, int n, int longAt) {
    if (!ready(state)) return;
    const auto& a = answerOf(n, longAt);
    Image canvas(W, H);
    for (auto _ : state) {
        frame(canvas, [&](pane& p) {
            auto rows = rowsOf(a);
            benchmark::DoNotOptimize(p.table(heads, fr, rows));
        });
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
}

void rowsKept(benchmark::State& state, int n, int longAt) {
    if (!ready(state)) return;
    const auto& a = answerOf(n, longAt);
    Image canvas(W, H);
    tableRows kept;
    for (auto _ : state) {
        frame(canvas, [&](pane& p) {
            kept.keep(1, [&] { return rowsOf(a); });
            benchmark::DoNotOptimize(keptTable(p, heads, fr, kept));
        });
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
}

void BM_Rankings94kRowsBuiltEachFrame(benchmark::State& s) { rowsBuiltEachFrame(s, 94000, -1); }
void BM_Rankings94kRowsKept(benchmark::State& s) { rowsKept(s, 94000, -1); }
void BM_FourMiBNameBuiltEachFrame(benchmark::State& s) { rowsBuiltEachFrame(s, 100, 3); }
void BM_FourMiBNameKept(benchmark::State& s) { rowsKept(s, 100, 3); }
BENCHMARK(BM_Rankings94kRowsBuiltEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rankings94kRowsKept)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourMiBNameBuiltEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FourMiBNameKept)->Unit(benchmark::kMillisecond);

// The word alone, cut to a label and drawn: what every kit label now costs it.
void BM_FourMiBWordCutAndDrawn(benchmark::State& state) {
    if (!ready(state)) return;
    const std::string word(4 << 20, 'N');
    Image canvas(W, H);
    for (auto _ : state) {
        drawText(canvas, fit(word, 13, 300), 20, 20, 13, colText);
        drawText(canvas, word, 20, 60, 13, colText);
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
}
BENCHMARK(BM_FourMiBWordCutAndDrawn)->Unit(benchmark::kMillisecond);

// A profile's heading, key-value line and list row holding a 1 MiB name with
// blanks in it, as the console draws them every frame.
void BM_OneMiBNameInAProfile(benchmark::State& state) {
    if (!ready(state)) return;
    std::string name;
    while (name.size() < (1u << 20)) name += "longname ";
    Image canvas(W, H);
    for (auto _ : state) {
        frame(canvas, [&](pane& p) {
            p.h2(name);
            p.kv("Account", name);
            std::vector<trow> rows{{{ct(name), ct("mail@example.test"), ct("2026-06-01 09:00")}}};
            static const std::string h[] = {"Account", "Email", "Last login"};
            static const double f[] = {0.4, 0.34, 0.26};
            benchmark::DoNotOptimize(p.table(h, f, rows));
        });
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
}
BENCHMARK(BM_OneMiBNameInAProfile)->Unit(benchmark::kMillisecond);

// A new value made(fresh++) on top of list, the oldest leaving at its foot,
// outside the timing.
template <class Make>
void putOnTop(benchmark::State& state, std::deque<std::string>& list, const Make& made, int& fresh) {
    state.PauseTiming();
    list.push_front(made(fresh++));
    list.pop_back();
    state.ResumeTiming();
}

// A world's flagged actions as its detail builds them each frame: when, the
// actor (a word of 300 characters), the target and kind, the action. onTop:
// each frame is the first after a refresh that put a new entry on top (the
// oldest one leaving at the foot).
void flaggedBuiltEachFrame(benchmark::State& state, int n, bool onTop) {
    if (!ready(state)) return;
    auto actor = [](int i) { return std::to_string(i) + std::string(300, char('a' + i % 26)); };
    std::deque<std::string> actors;
    for (int i = 0; i < n; ++i) actors.push_back(actor(i));
    static const std::string h[] = {"When", "By", "On", "Action"};
    static const double f[] = {0.2, 0.2, 0.3, 0.3};
    Image canvas(W, H);
    int fresh = n;
    for (auto _ : state) {
        if (onTop) putOnTop(state, actors, actor, fresh);
        frame(canvas, [&](pane& p) {
            std::vector<trow> rows;
            rows.reserve(actors.size());
            for (std::size_t i = 0; i < actors.size(); ++i)
                rows.push_back({{ct("2026-06-01 09:00:" + std::to_string(10 + i % 50)), ct(actors[i]),
                                 ct("player" + std::to_string(i) + " (account)"), cc("ban", colGold)}});
            benchmark::DoNotOptimize(p.table(h, f, rows));
        });
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
}
void BM_Flagged2654LongWordsBuiltEachFrame(benchmark::State& s) { flaggedBuiltEachFrame(s, 2654, false); }
void BM_Flagged10kLongWordsBuiltEachFrame(benchmark::State& s) { flaggedBuiltEachFrame(s, 10000, false); }
void BM_Flagged2654NewEntryOnTopEachFrame(benchmark::State& s) { flaggedBuiltEachFrame(s, 2654, true); }
void BM_Flagged10kNewEntryOnTopEachFrame(benchmark::State& s) { flaggedBuiltEachFrame(s, 10000, true); }
BENCHMARK(BM_Flagged2654LongWordsBuiltEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flagged10kLongWordsBuiltEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flagged2654NewEntryOnTopEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flagged10kNewEntryOnTopEachFrame)->Unit(benchmark::kMillisecond);

// 2,000 rows of a time, a 300-character word and a short word, built each
// frame; onTop: a row put on top at each frame. runes is what a frame laid out.
void longWordsBuiltEachFrame(benchmark::State& state, bool onTop) {
    if (!ready(state)) return;
    auto word = [](int i) { return std::to_string(i) + std::string(300, char('a' + i % 26)); };
    std::deque<std::string> words;
    for (int i = 0; i < 2000; ++i) words.push_back(word(i));
    static const std::string h[] = {"When", "By", "Action"};
    static const double f[] = {0.2, 0.4, 0.4};
    Image canvas(W, H);
    int fresh = 2000;
    auto draw = [&] {
        frame(canvas, [&](pane& p) {
            std::vector<trow> rows;
            rows.reserve(words.size());
            for (const auto& w : words) rows.push_back({{ct("12:00"), ct(w), ct("ok")}});
            benchmark::DoNotOptimize(p.table(h, f, rows));
        });
    };
    draw();  // the first frame measures every value
    const auto runes0 = platform::gfx::runesLaidOut();
    for (auto _ : state) {
        if (onTop) putOnTop(state, words, word, fresh);
        draw();
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
    state.counters["runes"] = double(platform::gfx::runesLaidOut() - runes0) / double(state.iterations());
}
void BM_2kLongWordsBuiltEachFrame(benchmark::State& s) { longWordsBuiltEachFrame(s, false); }
void BM_2kLongWordsRowOnTopEachFrame(benchmark::State& s) { longWordsBuiltEachFrame(s, true); }
BENCHMARK(BM_2kLongWordsBuiltEachFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_2kLongWordsRowOnTopEachFrame)->Unit(benchmark::kMillisecond);

// 8,000 kept log rows whose details hold about 4 KB of words, laid out from
// the start: an iteration is the whole layout, frame after frame until done.
// frame_max_ms is its slowest frame, frame_mean_ms its mean (in processor
// time), frames how many.
void BM_Kept8kRowsOf4KBLayout(benchmark::State& state) {
    if (!ready(state)) return;
    static const std::string h[] = {"When", "What", "Where", "Details"};
    static const double f[] = {0.17, 0.2, 0.1, 0.53};
    std::vector<trow> rows;
    for (int i = 0; i < 8000; ++i) {
        std::string details;
        for (int k = 0; details.size() < 4000; ++k)
            details += std::string(std::size_t(3 + (i + k) % 8), char('a' + (i * 7 + k) % 26)) + " ";
        rows.push_back({{ct("2026-06-01 09:00:00"), ct("world.login"), ct("198.51.100.23"), ct(details)}});
    }
    Image canvas(W, H);
    tableRows kept;
    kept.keep(1, [&] { return rows; });
    double slowest = 0, total = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        kept.laid = {};
        do {
            const double t0 = cpuMs();
            frame(canvas, [&](pane& p) { benchmark::DoNotOptimize(keptTable(p, h, f, kept)); });
            const double ms = cpuMs() - t0;
            slowest = std::max(slowest, ms);
            total += ms;
            ++frames;
        } while (!kept.done());
    }
    state.counters["frame_max_ms"] = slowest;
    state.counters["frame_mean_ms"] = total / double(frames);
    state.counters["frames"] = double(frames) / double(state.iterations());
}
BENCHMARK(BM_Kept8kRowsOf4KBLayout)->Unit(benchmark::kMillisecond);

// A console over a bench game, with no request sent.
struct benchConsole {
    std::unique_ptr<Game> g = std::make_unique<Game>(Config{});
    std::shared_ptr<adminScene> s = std::make_shared<adminScene>(*g);
};

std::string oneMiBText() {
    std::string t;
    while (t.size() < (1u << 20)) t += "details ";
    return t;
}

// The console's log panel over 8,000 entries whose fields hold about 4 KB of
// words, grown from none as its answers come: an iteration is every frame
// until its table is built and laid out. frame_max_ms is the slowest frame,
// frame_median_ms the median one, over_16ms how many took longer than 16 ms
// (in processor time).
void BM_LogPanelGrown8kRowsOf4KB(benchmark::State& state) {
    if (!ready(state)) return;
    benchConsole c;
    auto panel = newLogPanel("bench.log", {}, {});
    json entries = json::array();
    for (int i = 0; i < 8000; ++i) {
        json fields = json::array();
        std::size_t bytes = 0;
        for (int k = 0; bytes < 4000; ++k) {
            std::string v;
            for (int w = 0; w < 12; ++w) v += std::string(std::size_t(3 + (i + k + w) % 8), char('a' + (i * 7 + k + w) % 26)) + " ";
            bytes += v.size() + 10;
            fields.push_back({{"key", "field" + std::to_string(k)}, {"value", std::move(v)}});
        }
        entries.push_back({{"time", "2026-06-01T09:00:00Z"}, {"kind", "world.login"}, {"source", "198.51.100.23"},
                           {"fields", std::move(fields)}});
    }
    Image canvas(W, H);
    std::vector<double> ms;
    for (auto _ : state) {
        panel->entries = entries;
        panel->rows = tableRows{};
        panel->loaded = true;
        do {
            const double t0 = cpuMs();
            frame(canvas, [&](pane& p) { panel->draw(*c.s, p); });
            ms.push_back(cpuMs() - t0);
        } while (!panel->rows.done());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["frame_max_ms"] = ms.back();
    state.counters["frame_median_ms"] = ms[ms.size() / 2];
    state.counters["over_16ms"] = double(std::count_if(ms.begin(), ms.end(), [](double x) { return x > 16; })) /
                                  double(state.iterations());
    state.counters["frames"] = double(ms.size()) / double(state.iterations());
}
BENCHMARK(BM_LogPanelGrown8kRowsOf4KB)->Unit(benchmark::kMillisecond);

// The Users tab's frame (the list and the empty profile side) over an answer
// of 20,000 accounts, the fourth named with 1 MiB without blanks.
void BM_UsersTab20kWithOneMiBName(benchmark::State& state) {
    if (!ready(state)) return;
    benchConsole c;
    auto& u = c.s->users;
    u.rows = json::array();
    for (int i = 0; i < 20000; ++i)
        u.rows.push_back({{"id", i + 1},
                          {"username", i == 3 ? std::string(1 << 20, 'u') : "user" + std::to_string(i)},
                          {"email", "user" + std::to_string(i) + "@example.test"},
                          {"email_verified", i % 3 != 0},
                          {"banned", i == 3},
                          {"last_login", 1.7e12 + i}});
    u.total = 20000;
    u.limit = 20000;
    u.loaded = true;
    ++u.answers;
    Image canvas(W, H);
    for (auto _ : state) {
        ui().kit.update();
        canvas.fill(colBG);
        u.draw(*c.s, canvas, {0, 0, W, H});
        ui().kit.endFrame();
        endFrame();
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
}
BENCHMARK(BM_UsersTab20kWithOneMiBName)->Unit(benchmark::kMillisecond);

// The Review detail's frame over an answer with a 1 MiB account name (its
// link, its key-value line and its row) and a 1 MiB event text.
void BM_ReviewDetailOneMiBAnswer(benchmark::State& state) {
    if (!ready(state)) return;
    benchConsole c;
    auto& r = c.s->review;
    const std::string huge(1 << 20, 'b');
    const json source = {{"name", huge}, {"account", 5}};
    json events = json::array();
    for (int i = 0; i < 25; ++i)
        events.push_back({{"time", 1.7e12 - i}, {"kind", "login"}, {"account", 5}, {"account_name", huge},
                          {"ip", "198.51.100.23"}, {"device", "dev-7f3a9c2e41b85d06"},
                          {"details", i == 0 ? oneMiBText() : "ok"}});
    r.selKind = "address";
    r.selVal = "198.51.100.23";
    r.detail = json{{"entry",
                     {{"kind", "address"}, {"value", "198.51.100.23"}, {"status", "pending"}, {"added", 1.6e12},
                      {"recent", true}, {"last_seen", 1.7e12}, {"sources", json::array({source})}}},
                    {"accounts", json::array({{{"name", huge}, {"account", 5}, {"events", 25}, {"first", 1.6e12},
                                               {"last", 1.7e12}}})},
                    {"together", json::array({{{"value", "dev-7f3a9c2e41b85d06"}, {"events", 25}, {"last", 1.7e12}}})},
                    {"events", events},
                    {"next", 0}};
    r.addEvents(*r.detail);
    Image canvas(W, H);
    for (auto _ : state) {
        ui().kit.update();
        canvas.fill(colBG);
        r.drawDetail(*c.s, canvas, {0, 0, W, H});
        ui().kit.endFrame();
        endFrame();
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
}
BENCHMARK(BM_ReviewDetailOneMiBAnswer)->Unit(benchmark::kMillisecond);

}  // namespace
