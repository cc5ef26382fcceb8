// A long visit against the local fake world: change frames at a steady rate,
// the connection dropped now and then; the resident size before and after.
// The default run is short; a long one:
//   QV_SOAK_SECONDS=300 QV_SOAK_DROP_EVERY=20 build/bench/soak_bench
// (QV_SOAK_RATE: change frames a second, 200 by default). Loopback only.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/play_scene.hpp"
#include "fake/server.hpp"
#include "fake/world_ws.hpp"
#include "platform/context.hpp"
#include "soak_env.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double residentMB() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_Soak(benchmark::State& state) {
    const long seconds = soakenv::whole("QV_SOAK_SECONDS", 8, 1, 24 * 3600);
    const long dropEvery = soakenv::whole("QV_SOAK_DROP_EVERY", 2, 1, 24 * 3600);
    const long rate = soakenv::whole("QV_SOAK_RATE", 200, 1, 100000);
    if (!desk::loadFontOnce()) {
        state.SkipWithError("no font");
        return;
    }
    for (auto _ : state) {
        fake::Server srv;
        auto world = fake::servePlay(srv, {.village = true});
        if (!srv.start()) {
            state.SkipWithError("the fake world did not start");
            return;
        }
        double before = 0, after = 0, peak = 0;
        long frames = 0, drops = 0;
        std::size_t tasksLeft = 0;
        {
            desk::Config c;
            c.Server = "http://127.0.0.1:1";
            c.StateDir = "/tmp/qv-soak-" + std::to_string(::getpid());
            desk::Game g(c);
            if (auto a = desk::LoadAssets()) g.assets = *a;
            g.sess.Token = "tok";
            auto ps = desk::makePlayScene(g, {.ID = "w1", .Name = "Avalon", .URL = srv.url()});
            g.scene = ps;
            desk::Image screen(1280, 720);
            auto connected = [&] {
                return bool(ps->session->connection()) && !ps->session->linkBlocks();
            };
            auto tick = [&] {
                (void)g.Update();
                g.Draw(screen);
            };
            for (int i = 0; i < 5000 && !connected(); ++i) {
                tick();
                std::this_thread::sleep_for(2ms);
            }
            // Let the opening frames and the rule book settle first.
            for (int i = 0; i < 50; ++i) {
                tick();
                std::this_thread::sleep_for(16ms);
            }
            before = residentMB();
            auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
            auto nextDrop = start + std::chrono::seconds(dropEvery);
            auto nextTick = start;
            const auto gap = std::chrono::nanoseconds(1'000'000'000 / rate);
            auto nextFrame = start;
            while (Clock::now() < end) {
                auto now = Clock::now();
                for (; nextFrame <= now; nextFrame += gap, ++frames) {
                    long id = 100 + frames % 400;
                    srv.push(R"({"type":"change","kind":"update","entity":{"id":)" + std::to_string(id) +
                             R"(,"class":"unit","type":19,"owner":8,"x":)" + std::to_string(10 + frames % 30) +
                             R"(,"y":)" + std::to_string(10 + (frames / 30) % 30) + "}}");
                }
                if (now >= nextDrop) {
                    world->drop();
                    ++drops;
                    nextDrop += std::chrono::seconds(dropEvery);
                }
                if (now >= nextTick) {
                    tick();
                    nextTick += 16ms;
                    peak = std::max(peak, residentMB());
                }
                std::this_thread::sleep_for(1ms);
            }
            // The last drop heals before the count.
            for (int i = 0; i < 5000 && !connected(); ++i) {
                tick();
                std::this_thread::sleep_for(2ms);
            }
            for (int i = 0; i < 30; ++i) {
                tick();
                std::this_thread::sleep_for(16ms);
            }
            after = residentMB();
            tasksLeft = g.tasks.running();
            ps->close();
        }
        srv.stop();
        state.counters["rss_before_MB"] = before;
        state.counters["rss_after_MB"] = after;
        state.counters["rss_peak_MB"] = peak;
        state.counters["frames"] = double(frames);
        state.counters["drops"] = double(drops);
        state.counters["visit_tasks_at_end"] = double(tasksLeft);
        std::fprintf(stderr, "soak: %lds, %ld frames, %ld drops: resident %.1f MB before, %.1f MB after (peak %.1f)\n",
                     seconds, frames, drops, before, after, peak);
    }
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
