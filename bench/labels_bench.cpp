// Drawing 500 labels of mixed sizes per frame on a window-sized canvas.
#include <benchmark/benchmark.h>

#include <string>

#include "desk/ui/draw.hpp"
#include "desk/game.hpp"

static void BM_FrameOf500Labels(benchmark::State& state) {
    if (!desk::loadFontOnce()) {
        state.SkipWithError("font missing");
        return;
    }
    desk::Image canvas(1280, 720);
    const double sizes[] = {11, 12, 13, 14, 15, 16, 18, 20, 24, 40};
    std::vector<std::string> labels;
    for (int i = 0; i < 500; ++i) labels.push_back("Label " + std::to_string(i) + " of the frame");
    for (auto _ : state) {
        canvas.fill(desk::colBG);
        for (int i = 0; i < 500; ++i)
            desk::drawText(canvas, labels[i], (i % 5) * 250, (i / 5) * 7, sizes[i % 10], desk::colText);
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
    state.SetLabel("time per frame");
}
BENCHMARK(BM_FrameOf500Labels)->Unit(benchmark::kMillisecond);

// The same frame in other scripts: Greek and Cyrillic from the fallback face,
// and accents typed as combining marks, composed before drawing.
static void BM_FrameOf500LabelsOtherScripts(benchmark::State& state) {
    if (!desk::loadFontOnce()) {
        state.SkipWithError("font missing");
        return;
    }
    desk::Image canvas(1280, 720);
    const double sizes[] = {11, 12, 13, 14, 15, 16, 18, 20, 24, 40};
    const char* words[] = {"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", "\u0420\u043e\u0441\u0441\u0438\u044f",
                           "Cafe\u0301 de\u0301ja\u0300"};
    std::vector<std::string> labels;
    for (int i = 0; i < 500; ++i) labels.push_back(std::string(words[i % 3]) + " " + std::to_string(i));
    for (auto _ : state) {
        canvas.fill(desk::colBG);
        for (int i = 0; i < 500; ++i)
            desk::drawText(canvas, labels[i], (i % 5) * 250, (i / 5) * 7, sizes[i % 10], desk::colText);
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
    state.SetLabel("time per frame");
}
BENCHMARK(BM_FrameOf500LabelsOtherScripts)->Unit(benchmark::kMillisecond);
