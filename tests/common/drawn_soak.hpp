// A long visit drawn as the window draws it: the frame loop on SDL's dummy
// video driver, the play screen drawn every frame while the camera pans
// around the local village and steps through the zooms a player uses in both
// views, the local world pushing change frames at a steady rate and dropping
// the link now and then. Resident memory is sampled at a fixed period. Shared
// by the soak benchmark (minutes) and its short test.
#pragma once
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "desk/assets.hpp"
#include "desk/game.hpp"
#include "desk/play/play_scene.hpp"
#include "fake/server.hpp"
#include "fake/world_ws.hpp"
#include "platform/gfx/budget.hpp"
#include "desk/play/play_peek.hpp"

namespace drawnsoak {

using namespace std::chrono_literals;
using SoakClock = std::chrono::steady_clock;

inline double residentMB() {
    std::ifstream f("/proc/self/statm");
    long size = 0, resident = 0;
    f >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Options {
    std::chrono::seconds length{60};
    std::chrono::seconds dropEvery{20};
    int rate = 200;  // change frames a second
    std::chrono::seconds sampleEvery{60};
    int width = 1600, height = 900;
    // Seconds each zoom is held; the view turns every six zooms and the camera
    // circles once every four, so the path repeats every six.
    double zoomEvery = 5;
    // Returns the heap's free pages to the system after each reconnect.
    bool trimAfterReconnect = false;
};

struct Sample {
    double seconds = 0, residentMB = 0;
    // The least resident memory seen since the sample before: the link's
    // drops swing the instant figure by megabytes, the low point far less.
    double lowMB = 0;
    // The heap's bytes in use and its free bytes kept (all arenas).
    double heapUsedMB = 0, heapFreeMB = 0;
    // What each drawing cache held, by its budget's account.
    std::array<double, std::size_t(platform::gfx::budget::Cache::Count)> keptMB{};
};

// The sample's kept caches as "name MB, ..." (the empty ones left out).
inline std::string keptText(const Sample& s) {
    namespace budget = platform::gfx::budget;
    std::string out;
    char buf[64];
    for (std::size_t i = 0; i < s.keptMB.size(); ++i) {
        if (s.keptMB[i] < 0.05) continue;
        std::snprintf(buf, sizeof buf, "%s%s %.1f", out.empty() ? "" : ", ", budget::name(budget::Cache(i)), s.keptMB[i]);
        out += buf;
    }
    return out;
}

struct Report {
    std::string error;              // not empty: the run did not happen
    std::vector<Sample> samples;    // the first when the map is drawn, the last at the end
    double peakMB = 0;
    long frames = 0, drops = 0, draws = 0;
    std::size_t sockets = 0;        // sockets the world opened (reconnects + 1)
};

// Zooms a player uses (cells in screen pixels), held a few seconds each.
inline constexpr double soakZooms[] = {93.75, 64, 48, 32, 24, 16};

class soakDriver final : public desk::tourState {
public:
    soakDriver(std::shared_ptr<desk::playScene> ps, Options o, std::function<void(const Sample&)> onSample, Report& r,
               std::function<std::size_t()> sockets)
        : ps_(std::move(ps)), opt_(o), onSample_(std::move(onSample)), r_(r), sockets_(std::move(sockets)) {}

    void update(desk::Game& g) override {
        const auto now = SoakClock::now();
        if (!started_) {
            // The map is drawn once the link is up and a few frames have settled.
            if (!connected() || ++settle_ < 60) return;
            started_ = true;
            start_ = now;
            nextSample_ = now;
        }
        const double t = std::chrono::duration<double>(now - start_).count();
        const double z = opt_.zoomEvery;
        // The player's hands: the view's key, the wheel over the map's middle and
        // the keys that move the camera round a circle.
        namespace gfx = platform::gfx;
        auto& in = gfx::input();
        const desk::camera& cam = desk::playPeek::cam(*ps_);
        if (in.pressed(gfx::Key::I)) in.release(gfx::Key::I);
        else if (const bool iso = int(t / (6 * z)) % 2 == 1; iso != cam.iso()) in.press(gfx::Key::I);
        const desk::rect mr = ps_->mapRect(g);
        in.mouseX = int(mr.x + mr.w / 2);
        in.mouseY = int(mr.y + mr.h / 2);
        if (const double cell = soakZooms[std::size_t(t / z) % std::size(soakZooms)]; cell != cam.cell())
            in.wheelY = desk::camera::wheelFor(cam.cell(), cell);
        const double a = 2 * std::numbers::pi * t / (4 * z);
        const double dx = 12 + 9 * std::cos(a) - cam.cx(), dy = 10 + 9 * std::sin(a) - cam.cy();
        const double step = 14 / cam.cell() / 2;  // within half a key's step the camera stays
        // The isometric view's keys move along the diagonals.
        steer(gfx::Key::D, gfx::Key::A, cam.iso() ? (dx - dy) / 2 : dx, step);
        steer(gfx::Key::W, gfx::Key::S, cam.iso() ? (dx + dy) / 2 : dy, step);
        ++r_.draws;
        if (opt_.trimAfterReconnect) {
            if (const auto n = sockets_(); n != seenSockets_ && connected()) {
                seenSockets_ = n;
                ::malloc_trim(0);
            }
        }
        const double res = residentMB();
        r_.peakMB = std::max(r_.peakMB, res);
        low_ = std::min(low_, res);
        const bool end = now - start_ >= opt_.length;
        if (now >= nextSample_ || end) {
            const struct mallinfo2 mi = ::mallinfo2();
            Sample s{t, res, low_, double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0),
                     double(mi.fordblks) / (1024.0 * 1024.0)};
            for (std::size_t i = 0; i < s.keptMB.size(); ++i)
                s.keptMB[i] = double(platform::gfx::budget::used(platform::gfx::budget::Cache(i))) / (1024.0 * 1024.0);
            low_ = 1e300;
            r_.samples.push_back(s);
            if (onSample_) onSample_(s);
            nextSample_ += opt_.sampleEvery;
        }
        if (end) g.quit = true;
    }

    bool started() const { return started_; }

private:
    // Holds the key toward d (more on) or the one back (less), neither within step.
    static void steer(platform::gfx::Key more, platform::gfx::Key less, double d, double step) {
        auto& in = platform::gfx::input();
        for (auto [k, on] : {std::pair{more, d > step}, std::pair{less, d < -step}}) {
            if (on && !in.pressed(k)) in.press(k);
            if (!on && in.pressed(k)) in.release(k);
        }
    }
    bool connected() const {
        return bool(desk::playPeek::session(*ps_)->connection()) && !desk::playPeek::session(*ps_)->linkBlocks();
    }

    std::shared_ptr<desk::playScene> ps_;
    Options opt_;
    std::function<void(const Sample&)> onSample_;
    Report& r_;
    std::function<std::size_t()> sockets_;
    std::size_t seenSockets_ = 0;
    bool started_ = false;
    int settle_ = 0;
    double low_ = 1e300;
    SoakClock::time_point start_, nextSample_;
};

// Runs one drawn visit; onSample sees each sample as it is taken.
inline Report run(const Options& opt, const std::function<void(const Sample&)>& onSample = {}) {
    Report r;
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!desk::loadFontOnce()) {
        r.error = "no font";
        return r;
    }
    fake::Server srv;
    auto world = fake::servePlay(srv, {.village = true});
    if (!srv.start()) {
        r.error = "the local world did not start";
        return r;
    }
    std::mutex mu;
    std::condition_variable cv;
    bool stop = false;
    // Change frames and drops on a thread of their own, at their own pace.
    std::thread feeder([&] {
        const auto gap = std::chrono::nanoseconds(1'000'000'000 / std::max(1, opt.rate));
        auto next = SoakClock::now(), nextDrop = next + opt.dropEvery;
        std::unique_lock l(mu);
        while (!cv.wait_until(l, next, [&] { return stop; })) {
            const auto now = SoakClock::now();
            for (; next <= now; next += gap, ++r.frames) {
                const long id = 1000 + r.frames % 400;
                srv.push(R"({"type":"change","kind":"update","entity":{"id":)" + std::to_string(id) +
                         R"(,"class":"unit","type":19,"owner":8,"x":)" + std::to_string(r.frames % 30) +
                         R"(,"y":)" + std::to_string((r.frames / 30) % 24) + "}}");
            }
            if (now >= nextDrop) {
                world->drop();
                ++r.drops;
                nextDrop += opt.dropEvery;
            }
        }
    });
    {
        desk::Config c;
        c.Server = "http://127.0.0.1:1";
        c.StateDir = "/tmp/qv-drawn-soak-" + std::to_string(::getpid());
        desk::Game g(c);
        if (auto a = desk::LoadAssets()) g.assets = *a;
        g.sess.Token = "tok";
        auto ps = desk::makePlayScene(g, {.ID = "w1", .Name = "Avalon", .URL = srv.url()});
        g.scene = ps;
        g.tour = std::make_unique<soakDriver>(ps, opt, onSample, r, [&world] { return world->opened(); });
        platform::gfx::WindowOptions wo;
        wo.title = "soak";
        wo.width = opt.width;
        wo.height = opt.height;
        wo.resizable = false;
        auto st = platform::gfx::runGame(g, wo);
        if (!st && !st.error().is(desk::errQuit)) r.error = st.error().text();
        ps->close();
    }
    {
        std::lock_guard l(mu);
        stop = true;
    }
    cv.notify_all();
    feeder.join();
    r.sockets = world->opened();
    srv.stop();
    return r;
}

}  // namespace drawnsoak
