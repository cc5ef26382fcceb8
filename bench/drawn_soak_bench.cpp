// A long visit drawn as the window draws it (SDL's dummy video driver,
// 1600 x 900): the play screen every frame, the camera panning and zooming
// through both views, 200 change frames a second, the link dropped every 20 s.
// Resident memory is printed once a minute. The default run is 10 minutes:
//   build/bench/drawn_soak_bench
//   QV_SOAK_SECONDS=120 QV_SOAK_DROP_EVERY=20 QV_SOAK_RATE=200 build/bench/drawn_soak_bench
// To weigh the heap's arenas: MALLOC_ARENA_MAX=2, or QV_SOAK_TRIM=1 (malloc_trim
// after each reconnect).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "common/drawn_soak.hpp"
#include "soak_env.hpp"

namespace {

void BM_DrawnSoak(benchmark::State& state) {
    drawnsoak::Options o;
    o.length = std::chrono::seconds(soakenv::whole("QV_SOAK_SECONDS", 600, 1, 24 * 3600));
    o.dropEvery = std::chrono::seconds(soakenv::whole("QV_SOAK_DROP_EVERY", 20, 1, 24 * 3600));
    o.rate = int(soakenv::whole("QV_SOAK_RATE", 200, 1, 100000));
    o.sampleEvery = std::chrono::seconds(soakenv::whole("QV_SOAK_SAMPLE_EVERY", 60, 1, 3600));
    // QV_SOAK_TRIM=1: malloc_trim after each reconnect (glibc's MALLOC_ARENA_MAX works as it stands).
    o.trimAfterReconnect = soakenv::whole("QV_SOAK_TRIM", 0, 0, 1) == 1;
    for (auto _ : state) {
        auto r = drawnsoak::run(o, [](const drawnsoak::Sample& s) {
            std::fprintf(stderr,
                         "drawn soak: %6.0f s  resident %.1f MB, lowest since the last sample %.1f MB; heap in use %.1f MB, "
                         "free %.1f MB; kept: %s\n",
                         s.seconds, s.residentMB, s.lowMB, s.heapUsedMB, s.heapFreeMB, drawnsoak::keptText(s).c_str());
        });
        if (!r.error.empty()) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        const auto& s = r.samples;
        double lastHalf = 0;
        if (s.size() >= 3) {
            // Growth over the later half of the run (the last 5 minutes of
            // 10), low point against low point: each covers a whole turn of
            // the camera's path and of the link's drops, so like meets like.
            const double half = s.back().seconds / 2;
            auto it = std::lower_bound(s.begin() + 1, s.end(), half,
                                       [](const drawnsoak::Sample& a, double t) { return a.seconds < t; });
            lastHalf = s.back().lowMB - it->lowMB;
        }
        state.counters["rss_first_MB"] = s.empty() ? 0 : s.front().residentMB;
        state.counters["rss_last_MB"] = s.empty() ? 0 : s.back().residentMB;
        state.counters["rss_peak_MB"] = r.peakMB;
        state.counters["growth_later_half_MB"] = lastHalf;
        state.counters["draws"] = double(r.draws);
        state.counters["frames"] = double(r.frames);
        state.counters["drops"] = double(r.drops);
        state.counters["sockets"] = double(r.sockets);
        std::fprintf(stderr,
                     "drawn soak: %ld draws, %ld change frames, %ld drops, %zu sockets; resident peak %.1f MB, "
                     "growth over the later half %.2f MB\n",
                     r.draws, r.frames, r.drops, r.sockets, r.peakMB, lastHalf);
    }
}
BENCHMARK(BM_DrawnSoak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
