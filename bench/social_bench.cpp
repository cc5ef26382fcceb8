// The social window's frames over hostile answers, 1280 x 720, each against
// the same window over an ordinary answer in the same run:
//  - the Chat tab showing one line of 8 MiB (one word, and short words),
//    frame after frame, against the tab over sixty ordinary lines; the
//    tick in which such a line arrives (read on the link's task) with the
//    frame after it, against an ordinary line; and the ticks of the ordinary
//    lines that come after it;
//  - a chat batch of 8 MiB in about 100,000 short lines filed as the link
//    hands it over (counts, mentions), against parsing the frame alone;
//  - the Rankings tab as a ranking of 94,000 players arrives: the slowest
//    tick (the answer, then frames until the rows are built), against an
//    answer of the 100 players asked for.
// Pin it to one core (taskset -c N) and read the medians of a few repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "thread_time.hpp"
#include "desk/game.hpp"
#include "desk/social/chat.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/social/social_port.hpp"
#include "desk/social/social_window.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/kit.hpp"
#include "platform/gfx/input.hpp"

#include "kit_ready.hpp"
#include "platform/jsonrec.hpp"

namespace {

using json = nlohmann::json;
using benchClock = std::chrono::steady_clock;

// The screen under the window: calls are kept to be answered by the bench.
struct benchPort : desk::socialPort {
    std::vector<desk::restDone> calls;
    game::PlayerPtr me;
    void command(std::string, game::Fields, std::function<void(const game::Result&)>) override {}
    void rest(std::string, std::string, std::optional<json>, desk::restDone done) override {
        calls.push_back(std::move(done));
    }
    game::PlayerPtr player() const override { return me; }
    void refreshMe() override {}
    std::string nameOf(std::int64_t id) override { return "player " + std::to_string(id); }
    void centreOn(int, int) override {}
    void say(std::string) override {}
    void sayBad(std::string) override {}
    void notifyPlayer(std::string) override {}
    void beginNoticeBatch() override {}
    void endNoticeBatch() override {}
    bool notificationsOff() const override { return true; }
    void setNotifyOff(bool) override {}
    void ask(std::string, std::vector<std::string>, std::vector<desk::dialogButton>) override {}
    desk::rect mapArea() const override { return {0, 48, 1280, 672}; }
    void socialOpened(bool) override {}
};

struct benchWindow {
    std::unique_ptr<desk::Game> g = std::make_unique<desk::Game>(desk::Config{});
    benchPort port;
    std::shared_ptr<desk::socialWindow> win;
    desk::Image canvas{1280, 720};

    benchWindow() {
        auto me = std::make_shared<game::Player>();
        me->ID = 7;
        me->Handle = "Tester";
        port.me = me;
        win = std::make_shared<desk::socialWindow>(*g, game::World{.ID = "w1", .Name = "Avalon", .URL = "http://x"},
                                                   port);
    }
    void frame() {
        desk::ui().kit.update();
        canvas.fill(desk::colBG);
        win->drawSocial(*g, canvas);
        desk::endFrame();
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
};

using benchkit::ready;

using benchkit::threadMs;

json chatLine(std::uint64_t id, const std::string& text) {
    return {{"id", id},
            {"channel", "global"},
            {"from", {{"id", 8 + id % 40}, {"handle", "Speaker" + std::to_string(id % 40)}}},
            {"text", text},
            {"at", 1700000000000LL + std::int64_t(id)}};
}

std::string chatFrame(const json& line) { return json{{"type", "chat"}, {"message", line}}.dump(); }

// Sixty ordinary lines; the long one, if any, comes last.
std::vector<std::string> chatLineFrames(const std::string& longText) {
    std::vector<std::string> out;
    for (int i = 1; i <= 60; ++i)
        out.push_back(chatFrame(chatLine(std::uint64_t(i), "Line " + std::to_string(i) + " of the chat, a few words.")));
    if (!longText.empty()) out.push_back(chatFrame(chatLine(61, longText)));
    return out;
}

const std::string& eightMiBWord() {
    static const std::string s(8 << 20, 'x');
    return s;
}
const std::string& eightMiBWords() {
    static const std::string s = [] {
        std::string t;
        while (t.size() < (8u << 20)) t += "word ";
        return t;
    }();
    return s;
}

// The Chat tab open over the lines, drawn frame after frame.
void chatFrames(benchmark::State& state, const std::string& longText) {
    if (!ready(state)) return;
    benchWindow b;
    b.win->openSocial(desk::socChat);
    for (const auto& f : chatLineFrames(longText)) b.win->chat().onChat("chat", f);
    b.frame();
    for (auto _ : state) b.frame();
    state.SetLabel("time per frame");
}

void BM_ChatFrameSixtyLines(benchmark::State& s) { chatFrames(s, ""); }
void BM_ChatFrameLine8MiBWord(benchmark::State& s) { chatFrames(s, eightMiBWord()); }
void BM_ChatFrameLine8MiBShortWords(benchmark::State& s) { chatFrames(s, eightMiBWords()); }
BENCHMARK(BM_ChatFrameSixtyLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatFrameLine8MiBWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatFrameLine8MiBShortWords)->Unit(benchmark::kMillisecond);

// The tick in which a line arrives: the frame as the link's task read it
// (counter "read_ms", off the frame loop) filed, then the first frame after
// it; the iteration's time is that tick's thread time, with the filing alone
// as "filed_ms". The ordinary line is the plain figure.
void chatLineArrives(benchmark::State& state, const std::string& longText) {
    if (!ready(state)) return;
    const auto frames = chatLineFrames(longText);
    double filed = 0, read = 0;
    for (auto _ : state) {
        auto b = std::make_unique<benchWindow>();
        b->win->openSocial(desk::socChat);
        for (std::size_t i = 0; i + 1 < frames.size(); ++i) b->win->chat().onChat("chat", frames[i]);
        b->frame();
        const auto r0 = benchClock::now();
        auto doc = desk::chatReadFrame("chat", frames.back());
        read += std::chrono::duration<double, std::milli>(benchClock::now() - r0).count();
        double filedMs = 0;
        const double tick = threadMs([&] {
            filedMs = threadMs([&] { b->win->chat().onChatRead(doc); });
            doc.reset();
            b->frame();
        });
        state.SetIterationTime(tick / 1e3);
        filed += filedMs;
        b.reset();
        desk::ui().kit = desk::kitState{};
    }
    state.counters["filed_ms"] = filed / double(state.iterations());
    state.counters["read_ms"] = read / double(state.iterations());
    state.SetLabel("tick of the line");
}
void BM_ChatLineOrdinaryFirstFrame(benchmark::State& s) { chatLineArrives(s, "One more ordinary line."); }
void BM_ChatLine8MiBWordFirstFrame(benchmark::State& s) { chatLineArrives(s, eightMiBWord()); }
void BM_ChatLine8MiBShortWordsFirstFrame(benchmark::State& s) { chatLineArrives(s, eightMiBWords()); }
BENCHMARK(BM_ChatLineOrdinaryFirstFrame)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatLine8MiBWordFirstFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatLine8MiBShortWordsFirstFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// The tick in which an ordinary line arrives (filed, then the frame) while
// the channel holds the long line, drawn already; against the same tick over
// the sixty ordinary lines alone. Each iteration files ten such lines in turn
// and counts the slowest tick (its thread time).
void chatNextLine(benchmark::State& state, const std::string& longText) {
    if (!ready(state)) return;
    const auto frames = chatLineFrames(longText);
    std::uint64_t id = 1000;
    for (auto _ : state) {
        auto b = std::make_unique<benchWindow>();
        b->win->openSocial(desk::socChat);
        for (const auto& f : frames) b->win->chat().onChat("chat", f);
        b->frame();
        b->frame();
        double worst = 0;
        for (int i = 0; i < 10; ++i) {
            const auto next = chatFrame(chatLine(++id, "Another ordinary line, a few words."));
            worst = std::max(worst, threadMs([&] {
                                b->win->chat().onChat("chat", next);
                                b->frame();
                            }));
        }
        state.SetIterationTime(worst / 1e3);
        b.reset();
        desk::ui().kit = desk::kitState{};
    }
    state.SetLabel("slowest tick");
}
void BM_ChatNextLineSixtyLines(benchmark::State& s) { chatNextLine(s, ""); }
void BM_ChatNextLineAfter8MiBWord(benchmark::State& s) { chatNextLine(s, eightMiBWord()); }
void BM_ChatNextLineAfter8MiBShortWords(benchmark::State& s) { chatNextLine(s, eightMiBWords()); }
BENCHMARK(BM_ChatNextLineSixtyLines)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatNextLineAfter8MiBWord)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatNextLineAfter8MiBShortWords)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_ParseLine8MiB(benchmark::State& state) {
    const std::string raw = chatFrame(chatLine(61, eightMiBWords()));
    for (auto _ : state) {
        auto doc = platform::parseJSON(raw);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_ParseLine8MiB)->Unit(benchmark::kMillisecond);

// A "chat_batch" of about 8 MiB in some 100,000 short global lines,
// ascending ids, every tenth naming the player.
const std::string& shortBatch() {
    static const std::string made = [] {
        std::string lines;
        for (int i = 0; lines.size() < (8u << 20) - 64; ++i) {
            if (i > 0) lines += ',';
            lines += json{{"id", 100000 + i},
                          {"channel", "global"},
                          {"from", {{"id", 8 + i % 50}, {"handle", "P" + std::to_string(i % 50)}}},
                          {"text", i % 10 ? "hi" : "hi @tester"}}
                         .dump();
        }
        return R"({"type":"chat_batch","messages":[)" + lines + "]}";
    }();
    return made;
}

void BM_ParseShortBatch8MiB(benchmark::State& state) {
    const auto& raw = shortBatch();
    for (auto _ : state) {
        auto doc = platform::parseJSON(raw);
        benchmark::DoNotOptimize(doc);
    }
    auto doc = platform::parseJSON(raw);
    state.counters["lines"] = double((*doc)["messages"].size());
}
BENCHMARK(BM_ParseShortBatch8MiB)->Unit(benchmark::kMillisecond);

// The batch as the link hands it to the window (the window closed): read,
// filed into a full channel, counted, mentions looked for. Each iteration
// also times the bare parse of the same frame (the document made and let go)
// just before; "beyond_parse_ms" is what filing adds to it.
void BM_OnChatShortBatch8MiB(benchmark::State& state) {
    if (!ready(state)) return;
    const auto& raw = shortBatch();
    const auto held = chatLineFrames("");
    double beyond = 0;
    for (auto _ : state) {
        auto b = std::make_unique<benchWindow>();
        for (const auto& f : held) b->win->chat().onChat("chat", f);
        const auto t0 = benchClock::now();
        {
            auto doc = platform::parseJSON(raw);
            benchmark::DoNotOptimize(doc);
        }
        const auto t1 = benchClock::now();
        b->win->chat().onChat("chat_batch", raw);
        const auto t2 = benchClock::now();
        benchmark::DoNotOptimize(desk::socialPeek::chat(*b->win).unseen);
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
        beyond += std::chrono::duration<double, std::milli>((t2 - t1) - (t1 - t0)).count();
        b.reset();
    }
    state.counters["beyond_parse_ms"] = beyond / double(state.iterations());
}
BENCHMARK(BM_OnChatShortBatch8MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

// A ranking answer of n players.
json ranking(int n) {
    json rows = json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back({{"rank", i + 1},
                        {"player", 100 + i},
                        {"handle", "Player " + std::to_string(i)},
                        {"score", 1000000 - i},
                        {"power", 5000.5 + i},
                        {"tier", i % 5}});
    return {{"ranking", rows}};
}

// The slowest tick (its thread time) from the answer's arrival to the tenth
// frame after the rows are all built (or the 120th frame): the answer taken
// with the frame after it, then each frame. Counters: the answer taken alone,
// the slowest frame after it and which frame that was. again: the ranking
// shown already holds such an answer, which the new one replaces.
void rankingArrives(benchmark::State& state, int n, bool again) {
    if (!ready(state)) return;
    const json answer = ranking(n);
    double frames = 0, taken = 0, slowest = 0;
    int worstAt = 0;
    // A tick's time on this thread: what the frame itself holds, without the
    // time other work on the machine took the core away.
    auto tick = [](auto&& f) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        f();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
    };
    for (auto _ : state) {
        auto b = std::make_unique<benchWindow>();
        const auto& rows = desk::socialPeek::rank(*b->win).playerRows;
        auto built = [&] { return rows.rows.size() == std::size_t(n) && rows.laid.shown.tops.size() == std::size_t(n) + 1; };
        b->win->openSocial(desk::socRank);
        // The world's answers as its calls hand them over: read on the call's task.
        auto fromTask = [&] {
            json made;
            std::thread([&] { made = answer; }).join();
            return made;
        };
        if (again) {
            json first = fromTask();
            b->port.calls.back()(first, platform::Error());
            for (int f = 0; f < 120 && !built(); ++f) b->frame();
            b->win->rankings().rankShow("players");
        }
        b->frame();
        json a = fromTask();
        double answered = 0;
        const double worst = tick([&] {
            answered = tick([&] { b->port.calls.back()(a, platform::Error()); });
            b->frame();
        });
        taken += answered * 1000;
        double worstFrame = 0;
        int after = 0, drawn = 1, at = 0;
        for (; drawn < 120 && after < 10; ++drawn) {
            const double t = tick([&] { b->frame(); });
            if (t > worstFrame) {
                worstFrame = t;
                at = drawn;
            }
            if (built()) ++after;
        }
        worstAt += at;
        slowest += worstFrame * 1000;
        frames = drawn;
        state.SetIterationTime(std::max(worst, worstFrame));
        b.reset();
        desk::ui().kit = desk::kitState{};
    }
    state.counters["frames"] = frames;
    state.counters["answer_ms"] = taken / double(state.iterations());
    state.counters["frame_ms"] = slowest / double(state.iterations());
    state.counters["worst_at"] = double(worstAt) / double(state.iterations());
    state.SetLabel("slowest tick");
}
void BM_RankingArrives100(benchmark::State& s) { rankingArrives(s, 100, false); }
void BM_RankingArrives94k(benchmark::State& s) { rankingArrives(s, 94000, false); }
void BM_RankingArrivesAgain94k(benchmark::State& s) { rankingArrives(s, 94000, true); }
BENCHMARK(BM_RankingArrives100)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankingArrives94k)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RankingArrivesAgain94k)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

}  // namespace



