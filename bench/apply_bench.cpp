// Applying a large snapshot to the world model, against parsing the same bytes
// alone: the difference is the cost of the typed records and the store. The
// model reads state frames in place (BM_ApplySnapshot); the tree reader it
// falls back to is measured beside it (BM_ApplySnapshotTree).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/game/model.hpp"
#include "core/game/state_frame.hpp"

namespace {

// About 8 MiB: 50,000 entities, a quarter each of units, buildings, nature
// and reservations, each with the fields its class carries.
const std::string& snapshot() {
    static const std::string text = [] {
        using nlohmann::json;
        json ents = json::array();
        for (int i = 0; i < 50000; ++i) {
            json e = {{"id", 1000000 + i}, {"type", 100 + i % 40}, {"x", i % 700}, {"y", i / 700}, {"zone", 1 + i % 12}};
            switch (i % 4) {
            case 0:
                e["class"] = "unit";
                e["owner"] = 500 + i % 300;
                e["hp"] = 80 + i % 20;
                e["max_hp"] = 100;
                e["upkeep"] = 0.5 + (i % 7) * 0.25;
                e["energy"] = i % 10;
                e["max_energy"] = 10;
                e["energy_at"] = 1700000000000LL + 7 * i;
                e["energy_rate"] = 0.05;
                if (i % 8 == 0) e["move"] = {{"to_x", i % 700 + 3}, {"to_y", i / 700 + 2}, {"arrives_at", 1700000100000LL + i}};
                break;
            case 1:
                e["class"] = "building";
                e["owner"] = 500 + i % 300;
                e["hp"] = 900;
                e["max_hp"] = 1000;
                e["level"] = 1 + i % 3;
                e["ready_at"] = 1700000000000LL + i;
                e["workers"] = i % 6;
                e["queue"] = i % 3;
                e["bonus"] = i % 4;
                e["water"] = i % 5 == 0;
                e["techs"] = {1, 2, 500 + i % 9};
                e["research"] = i % 11;
                e["name"] = "Keep " + std::to_string(i);
                break;
            case 2:
                e["class"] = "nature";
                e["type"] = i % 3 ? 1 : 187;
                break;
            default:
                e["class"] = "reservation";
                e["owner"] = 500 + i % 300;
                e["ready_at"] = 1700000000000LL + i;
            }
            ents.push_back(std::move(e));
        }
        return json{{"type", "snapshot"}, {"server_time", 1700000000000LL}, {"entities", ents}}.dump();
    }();
    return text;
}

void BM_ParseOnly(benchmark::State& state) {
    const std::string& raw = snapshot();
    for (auto _ : state) {
        auto j = nlohmann::json::parse(raw);
        benchmark::DoNotOptimize(j);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    state.counters["MiB"] = double(raw.size()) / (1 << 20);
}

void BM_ApplySnapshot(benchmark::State& state) {
    const std::string& raw = snapshot();
    game::Map m;
    for (auto _ : state) {
        auto r = m.Apply("snapshot", raw);
        if (!r) state.SkipWithError(r.error().text().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    state.counters["entities"] = double(m.Len());
}

// The same snapshot with a key the fast reader hands over (an escaped
// surrogate), so the model reads it through the tree reader.
void BM_ApplySnapshotTree(benchmark::State& state) {
    const std::string raw = "{\"\\ud800\":0," + snapshot().substr(1);
    game::Map m;
    for (auto _ : state) {
        auto r = m.Apply("snapshot", raw);
        if (!r) state.SkipWithError(r.error().text().c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
    state.counters["entities"] = double(m.Len());
}

// The fast reader must take the whole snapshot, or the figure measures the fallback.
void BM_ReadSnapshotFast(benchmark::State& state) {
    const std::string& raw = snapshot();
    for (auto _ : state) {
        auto f = game::ReadStateFrameFast("snapshot", raw);
        if (!f) state.SkipWithError("the fast reader handed the snapshot over");
        benchmark::DoNotOptimize(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

}  // namespace

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplySnapshot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApplySnapshotTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSnapshotFast)->Unit(benchmark::kMillisecond);
