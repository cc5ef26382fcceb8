// Drawing 500 labels of mixed sizes per frame on a window-sized canvas.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "desk/game.hpp"
#include "desk/ui/draw.hpp"

#include "alloc_count.hpp"

namespace {

// The frame: the canvas cleared, then 500 labels in five columns, sizes
// cycling through those the screens use.
class labelsFrame : public benchmark::Fixture {
public:
    void SetUp(benchmark::State& state) override {
        if (!desk::loadFontOnce()) state.SkipWithError("font missing");
    }

    void run(benchmark::State& state, const std::vector<std::string>& labels) {
        static constexpr double sizes[] = {11, 12, 13, 14, 15, 16, 18, 20, 24, 40};
        desk::Image canvas(1280, 720);
        long frame = 0, allocBefore = 0;
        for (auto _ : state) {
            // The first frames lay the lines out and keep them.
            if (++frame == 3) allocBefore = benchAllocs.load();
            canvas.fill(desk::colBG);
            for (std::size_t i = 0; i < labels.size(); ++i)
                desk::drawText(canvas, labels[i], double(i % 5) * 250, double(i / 5) * 7, sizes[i % 10],
                               desk::colText);
            benchmark::DoNotOptimize(canvas.at(0, 0));
        }
        if (frame > 3) state.counters["allocs/frame"] = double(benchAllocs.load() - allocBefore) / double(frame - 3);
        state.SetLabel("time per frame");
    }
};

BENCHMARK_DEFINE_F(labelsFrame, Latin)(benchmark::State& state) {
    std::vector<std::string> labels;
    for (int i = 0; i < 500; ++i) labels.push_back("Label " + std::to_string(i) + " of the frame");
    run(state, labels);
}
BENCHMARK_REGISTER_F(labelsFrame, Latin)->Unit(benchmark::kMillisecond);

// The same frame in other scripts: Greek and Cyrillic from the fallback face,
// and accents typed as combining marks, composed before drawing.
BENCHMARK_DEFINE_F(labelsFrame, OtherScripts)(benchmark::State& state) {
    const char* words[] = {"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", "\u0420\u043e\u0441\u0441\u0438\u044f",
                           "Cafe\u0301 de\u0301ja\u0300"};
    std::vector<std::string> labels;
    for (int i = 0; i < 500; ++i) labels.push_back(std::string(words[i % 3]) + " " + std::to_string(i));
    run(state, labels);
}
BENCHMARK_REGISTER_F(labelsFrame, OtherScripts)->Unit(benchmark::kMillisecond);

}  // namespace
