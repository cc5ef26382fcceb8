// A long visit against the local fake world: change frames at a steady rate,
// the connection dropped now and then; the resident size before and after.
// The default run is short; a long one:
//   QV_SOAK_SECONDS=300 QV_SOAK_DROP_EVERY=20 build/bench/soak_bench
// (QV_SOAK_RATE: change frames a second, 200 by default). Loopback only.
// BM_ChatFlood streams 100 chat batches of a megabyte each (QV_FLOOD_BATCHES;
// a few when QV_SOAK_SECONDS asks for a short run) and reports the longest
// frame and the resident peak beside the time.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/play_scene.hpp"
#include "fake/server.hpp"
#include "fake/world_ws.hpp"
#include "platform/context.hpp"
#include "soak_env.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads the second field of statm, the resident size in pages, and turns it into MiB: 25,600 pages
// of 4,096 bytes give 100. If the file cannot be read, both fields stay zero and so does the
// result.
double residentMB() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Runs one visit on a single thread: connect, settle, measure, then push changes, drop the link
// and tick by turns until the time is up, reconnect, settle and measure again. The two settling
// phases make the before and after figures comparable.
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
            // The process id keeps runs going on at the same time out of each other's state
            // directory.
            c.StateDir = "/tmp/qv-soak-" + std::to_string(::getpid());
            desk::Game g(c);
            if (auto a = desk::LoadAssets()) g.assets = *a;
            g.sess.Token = "tok";
            auto ps = desk::makePlayScene(g, {.ID = "w1", .Name = "Avalon", .URL = srv.url()});
            g.scene = ps;
            desk::Image screen(1280, 720);
            // A connection object alone is not enough: the link must also have stopped blocking
            // the scene.
            auto connected = [&] {
                return bool(desk::playPeek::session(*ps)->connection()) && !desk::playPeek::session(*ps)->linkBlocks();
            };
            auto tick = [&] {
                (void)g.Update();
                g.Draw(screen);
            };
            // The link makes progress through the ticks, so waiting has to keep ticking. The
            // bound, 5,000 rounds of at least 2 ms, keeps a link that does not open from hanging
            // the run.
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
            // The spacing of change frames in whole nanoseconds: 200 a second gives 5,000,000, or
            // 5 ms.
            const auto gap = std::chrono::nanoseconds(1'000'000'000 / rate);
            auto nextFrame = start;
            while (Clock::now() < end) {
                auto now = Clock::now();
                // Sends every frame that has fallen due since the last pass, so a slow tick delays
                // frames but does not lower the average rate. At 5 ms spacing, a pass that comes
                // 20 ms late sends about four at once.
                for (; nextFrame <= now; nextFrame += gap, ++frames) {
                    // The ids cycle through 100 to 499, so a long run keeps updating the same 400
                    // units and growth in memory does not come from new ids. Frame 431 moves unit
                    // 131 to x 21, y 24.
                    long id = 100 + frames % 400;
                    srv.push(R"({"type":"change","kind":"update","entity":{"id":)" + std::to_string(id) +
                             R"(,"class":"unit","type":19,"owner":8,"x":)" + std::to_string(10 + frames % 30) +
                             R"(,"y":)" + std::to_string(10 + (frames / 30) % 30) + "}}");
                }
                // Counted from the start of the measured stretch: with the defaults, 8 seconds and
                // a drop every 2, the drops normally fall at 2, 4 and 6 seconds.
                if (now >= nextDrop) {
                    world->drop();
                    ++drops;
                    nextDrop += std::chrono::seconds(dropEvery);
                }
                if (now >= nextTick) {
                    tick();
                    // Advances from the planned time and not from now, so ticks that were missed
                    // are caught up one per pass of the loop.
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
            // Read before close(), so that it counts the tasks of a visit still open.
            tasksLeft = g.tasks.running();
            ps->close();
        }
        // The game and the scene went out of scope with the block above, so the client is gone
        // before its server stops.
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
// One iteration already lasts the whole visit. Real time is used because the frame loop spends
// much of it asleep, which processor time would not show.
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// One "chat_batch" frame of about a megabyte of global lines from id first on;
// last gets the highest id in it.
std::string floodBatch(std::uint64_t first, std::uint64_t& last) {
    const std::string pad(80, 'x');
    std::string frame = R"({"type":"chat_batch","messages":[)";
    frame.reserve((std::size_t(1) << 20) + 512);
    last = first;
    // The size is tested before each line is added, so the frame passes 1 MiB by less than one
    // line. A line here is under 200 bytes, which the 512 spare bytes reserved above cover
    // together with the closing brackets.
    while (frame.size() < (std::size_t(1) << 20)) {
        // The opening text ends in '[', so the first message gets no comma and each later one
        // does.
        if (frame.back() == '}') frame += ',';
        frame += R"({"id":)" + std::to_string(last++) +
                 R"(,"channel":"global","from":{"id":8,"handle":"Mira"},"text":"Look at this )" + pad + R"("})";
    }
    // The loop leaves last one past the id it wrote last; this steps back to the highest id really
    // in the frame.
    --last;
    return frame + "]}";
}

// The world streams the batches as fast as the client reads them (a few ahead,
// as a socket's buffers would hold); every tick is a real frame: the queue's
// share, the play screen's update and its drawing.
// The frame loop thread's processor time in milliseconds.
double threadCPUms() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Keeps a few batches under way and ticks until the chat's global list shows that all are filed or
// the deadline passes. Progress is read from the chat itself, by comparing its newest id with the
// last id of each batch sent.
void BM_ChatFlood(benchmark::State& state) {
    const long seconds = soakenv::whole("QV_SOAK_SECONDS", 8, 1, 24 * 3600);
    // A setting below 8 seconds lowers the default to 5 batches; QV_FLOOD_BATCHES, when valid,
    // wins over both defaults.
    const long batches = soakenv::whole("QV_FLOOD_BATCHES", seconds < 8 ? 5 : 100, 1, 100000);
    const long ahead = 4;
    if (!desk::loadFontOnce()) {
        state.SkipWithError("no font");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();  // only the flood is timed
        fake::Server srv;
        auto world = fake::servePlay(srv, {.village = true});
        if (!srv.start()) {
            state.SkipWithError("the fake world did not start");
            state.ResumeTiming();
            return;
        }
        double longest = 0, longestCPU = 0, before = 0, peak = 0;
        long ticks = 0;
        bool whole = false;
        {
            desk::Config c;
            c.Server = "http://127.0.0.1:1";
            c.StateDir = "/tmp/qv-flood-" + std::to_string(::getpid());
            desk::Game g(c);
            if (auto a = desk::LoadAssets()) g.assets = *a;
            g.sess.Token = "tok";
            auto ps = desk::makePlayScene(g, {.ID = "w1", .Name = "Avalon", .URL = srv.url()});
            g.scene = ps;
            desk::Image screen(1280, 720);
            // A frame's length on the clock and in the frame loop's own processor time
            // (the difference is what other work on the machine took from it).
            auto tick = [&] {
                auto t0 = Clock::now();
                double c0 = threadCPUms();
                (void)g.Update();
                g.Draw(screen);
                ++ticks;
                return std::pair{std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), threadCPUms() - c0};
            };
            for (int i = 0; i < 5000 && !(desk::playPeek::session(*ps)->connection() && !desk::playPeek::session(*ps)->linkBlocks()); ++i) {
                tick();
                std::this_thread::sleep_for(2ms);
            }
            for (int i = 0; i < 50; ++i) {
                tick();
                std::this_thread::sleep_for(16ms);
            }
            before = residentMB();
            std::vector<std::uint64_t> lastOf;
            // Ids go on rising from one batch to the next, which filedUpTo() depends on.
            std::uint64_t next = 1000000;
            // The id at the end of the global list, taken as the newest; 0 while the channel is
            // missing or empty, which is below every id sent.
            auto top = [&]() -> std::uint64_t {
                const auto& msgs = desk::socialPeek::chat(*desk::playPeek::social(*ps)).msgs;
                const auto it = msgs.find("global");
                return it == msgs.end() || it->second.empty() ? 0 : it->second.back().ID;
            };
            // Counts the leading batches whose last id has been reached. A batch filed only in
            // part does not count: if top() lies between the last ids of the second and third
            // batches, the result is 2.
            auto filedUpTo = [&] {
                long n = 0;
                while (n < long(lastOf.size()) && lastOf[std::size_t(n)] <= top()) ++n;
                return n;
            };
            // Drops the ticks of connecting and settling, so the frames counter covers the flood
            // alone.
            ticks = 0;
            state.ResumeTiming();
            // The time allowed grows with the work: 260 seconds for 100 batches, 70 for 5.
            auto end = Clock::now() + std::chrono::seconds(60 + 2 * batches);
            while (Clock::now() < end && filedUpTo() < batches) {
                // Tops up to four unfiled batches and stops once all have been sent. Each filed
                // batch makes room for another, so the backlog stays bounded whatever the client's
                // speed.
                while (long(lastOf.size()) < batches && long(lastOf.size()) - filedUpTo() < ahead) {
                    std::uint64_t last = 0;
                    srv.push(floodBatch(next, last));
                    lastOf.push_back(last);
                    next = last + 1;
                }
                auto [ms, cpu] = tick();
                longest = std::max(longest, ms);
                longestCPU = std::max(longestCPU, cpu);
                peak = std::max(peak, residentMB());
                std::this_thread::sleep_for(1ms);
            }
            state.PauseTiming();
            // Asked again after the loop, because the loop also ends at the deadline.
            whole = filedUpTo() == batches;
            ps->close();
        }
        srv.stop();
        if (!whole) state.SkipWithError("the flood was not filed in time");
        std::ifstream status("/proc/self/status");
        // The kernel's own peak, given in kB, so 204,800 becomes 200. It covers the whole life of
        // the process, including a benchmark run earlier in it, and catches peaks between the
        // samples taken once a tick.
        double hwm = 0;
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmHWM:")) hwm = std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        state.counters["longest_frame_ms"] = longest;
        state.counters["longest_frame_cpu_ms"] = longestCPU;
        state.counters["rss_before_MB"] = before;
        state.counters["rss_peak_MB"] = peak;
        state.counters["rss_high_water_MB"] = hwm;
        state.counters["batches"] = double(batches);
        state.counters["frames"] = double(ticks);
        std::fprintf(stderr, "chat flood: %ld batches of 1 MiB in %ld frames, longest %.1f ms (%.1f ms of processor); "
                     "resident %.1f MB before, peak %.1f MB (high water %.1f)\n", batches, ticks, longest, longestCPU,
                     before, peak, hwm);
        // Pairs with the pause after the flood: the timer has to be running again when the
        // iteration ends.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ChatFlood)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
