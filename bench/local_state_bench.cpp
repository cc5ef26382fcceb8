// The local servers' kept state restored at a start (qvfake --state): 46,000
// accounts, the most the file a start reads holds, against a bare baseline in
// the same run, parsing the same file's JSON alone. Cases: the restore alone
// into freshly served servers, and the whole start's share (read the file,
// parse, check, restore), by accounts and joined players; the times should
// grow with the accounts, not with their square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "fake/local_state.hpp"
#include "fake/roles.hpp"
#include "fake/server.hpp"

namespace {

using nlohmann::json;

// A state as the servers write it: accounts of realistic size, the first
// joined ones with players in the local world.
std::string keptText(std::int64_t accounts, std::int64_t joined) {
    json list = json::array(), players = json::array();
    for (std::int64_t i = 0; i < accounts; ++i) {
        const std::string name = "p" + std::to_string(i);
        list.push_back({{"id", 100 + i}, {"username", name}, {"email", name + "@ex.com"}, {"pending_email", ""},
                        {"verified", true}, {"confirmed", true}, {"scheme", "qvc1"},
                        {"salt", "c2FsdGMyRnNkR015Um5Oaw=="}, {"params", {{"m", 19456}, {"t", 2}, {"p", 1}}},
                        {"credential", "Y3JlZGVudGlhbCBjcmVkZW50aWFsIGNyZWRlbnRpYWw="}, {"two_factor", false},
                        {"totp_secret", ""}, {"recovery_codes", json::array()}, {"created", 1780000000000 + i},
                        {"last_active", 1780000000000 + i}});
        if (i < joined)
            players.push_back({{"account", 100 + i}, {"player", 100000 + i}, {"handle", name}, {"race", 1 + i % 5},
                               {"zone", 1 + i % 3}});
    }
    return json{{"version", 1}, {"accounts", list}, {"players", players}}.dump();
}

// The local servers as a start has them before it restores: served, the world listed.
struct served {
    fake::Server login, world;
    fake::LocalGame game = fake::serveLocalGame(login, world);
    served() { fake::listLocalWorld(game, "http://127.0.0.1:47281"); }
};

void BM_BaselineParseState(benchmark::State& state) {
    const std::string text = keptText(state.range(0), state.range(1));
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
    state.counters["MB"] = double(text.size()) / (1 << 20);
}

void BM_RestoreState(benchmark::State& state) {
    const json kept = json::parse(keptText(state.range(0), state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<served>();
        state.ResumeTiming();
        if (auto st = fake::restoreLocalState(fresh->game, kept); !st) state.SkipWithError(st.error().text().c_str());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

void BM_ReadAndRestoreState(benchmark::State& state) {
    const auto file = std::filesystem::temp_directory_path() / ("qv-bench-state-" + std::to_string(::getpid()) + ".json");
    {
        std::ofstream(file, std::ios::trunc) << keptText(state.range(0), state.range(1));
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<served>();
        state.ResumeTiming();
        auto kept = fake::readLocalState(file);
        if (!kept || !*kept) {
            state.SkipWithError(kept ? "no state" : kept.error().text().c_str());
            break;
        }
        if (auto st = fake::restoreLocalState(fresh->game, **kept); !st) state.SkipWithError(st.error().text().c_str());
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Args({2000, 0})->Args({8000, 0})->Args({46000, 0})->Args({23000, 23000})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_BaselineParseState)->Apply(sizes);
BENCHMARK(BM_RestoreState)->Apply(sizes);
BENCHMARK(BM_ReadAndRestoreState)->Apply(sizes);
