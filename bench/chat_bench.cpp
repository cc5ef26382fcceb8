// Filing a large chat batch against parsing the same frame alone: the
// difference is what reading the lines and merging them into their channels
// costs the frame loop. BM_FileBatchLineByLine files each line on its own
// into a full channel, the way one "chat" frame is filed, for comparison.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <map>
#include <string>
#include <vector>

#include "desk/social/chat.hpp"
#include "platform/jsonrec.hpp"

namespace {

// A "chat_batch" frame of about mib MiB of global lines, ascending ids.
std::string batch(int mib) {
    using nlohmann::json;
    json lines = json::array();
    std::string frame;
    for (int i = 0;; ++i) {
        lines.push_back({{"id", 100000 + i},
                         {"channel", "global"},
                         {"from", {{"id", 8 + i % 50}, {"handle", "Speaker" + std::to_string(i % 50)}}},
                         {"text", "Line " + std::to_string(i) + " of the flood, with a few words to read."},
                         {"at", 1700000000000LL + i}});
        if (i % 1000 == 999) {
            frame = json{{"type", "chat_batch"}, {"messages", lines}}.dump();
            if (frame.size() >= std::size_t(mib) << 20) return frame;
        }
    }
}

const std::string& frameOf(int mib) {
    static std::map<int, std::string> made;
    auto& f = made[mib];
    if (f.empty()) f = batch(mib);
    return f;
}

// The full channel a batch lands in.
desk::chatTab heldChannel() {
    desk::chatTab c;
    std::vector<desk::chatFiled> held;
    for (int i = 0; i < int(desk::chatKeep); ++i) {
        desk::chatMsg m;
        m.ID = 1 + std::uint64_t(i);
        m.Text = "held";
        held.push_back({"global", m});
    }
    c.putAll(held);
    return c;
}

void BM_ParseBatch(benchmark::State& state) {
    const auto& raw = frameOf(int(state.range(0)));
    for (auto _ : state) {
        auto doc = platform::parseJSON(raw);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw.size()));
}
BENCHMARK(BM_ParseBatch)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_FileBatch(benchmark::State& state) {
    const auto& raw = frameOf(int(state.range(0)));
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto c = heldChannel();
        state.ResumeTiming();
        auto lines = desk::chatFrameLines("chat_batch", raw);
        std::vector<const nlohmann::json*> each;
        each.reserve(lines->size());
        for (const auto& l : *lines) each.push_back(&l);
        auto filed = desk::chatFile(c, each, "Tester");
        n = filed.fresh.size();
        benchmark::DoNotOptimize(filed);
    }
    state.counters["lines"] = double(n);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw.size()));
}
BENCHMARK(BM_FileBatch)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_FileBatchLineByLine(benchmark::State& state) {
    const auto& raw = frameOf(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto c = heldChannel();
        state.ResumeTiming();
        auto lines = desk::chatFrameLines("chat_batch", raw);
        for (const auto& l : *lines) {
            auto f = desk::chatFiledOf(l, "Tester");
            benchmark::DoNotOptimize(c.put(f.key, std::move(f.m)));
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw.size()));
}
BENCHMARK(BM_FileBatchLineByLine)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
