// The cost of deriving one credential: the floor the client accepts, and a
// heavier server choice with one lane and with four, so that lanes show.
#include <benchmark/benchmark.h>

#include "core/auth/credentials.hpp"

namespace {

void BM_Derive(benchmark::State& state) {
    const auth::Params p{static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)),
                         static_cast<std::uint8_t>(state.range(2))};
    const auth::Bytes salt(16, 0x5a);
    for (auto _ : state) {
        auto r = auth::Derive("correct horse battery staple", salt, p);
        if (!r) {
            state.SkipWithError(r.error().text().c_str());
            break;
        }
        benchmark::DoNotOptimize(r->data());
    }
}

BENCHMARK(BM_Derive)
    ->ArgNames({"m", "t", "p"})
    ->Args({19456, 2, 1})
    ->Args({262144, 3, 1})
    ->Args({262144, 3, 4})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
