// One kit screen per frame: 40 fields and 60 buttons in two panes, drawn and
// hit-tested with a click every frame, as a hosting screen runs them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "desk/game.hpp"
#include "desk/ui/kit.hpp"
#include "platform/gfx/input.hpp"

#include "alloc_count.hpp"
#include "desk/ui/context.hpp"

namespace {

// Times whole interface frames against state shared through ui(). Setup resets the kit and input,
// fills the fields and builds every string; each timed pass then sets a click, updates the kit,
// draws both panes and ends the frame. Allocations are averaged over the frames after the first
// 50.
void BM_KitScreen40Fields60Buttons(benchmark::State& state) {
    using namespace desk;
    if (!loadFontOnce()) {
        state.SkipWithError("font missing");
        return;
    }
    ui().kit = kitState{};
    platform::gfx::input() = platform::gfx::Input{};
    for (int i = 0; i < 40; ++i)
        ui().kit.setValue("f." + std::to_string(i), "Value of field " + std::to_string(i) + " with some words in it");
    ui().kit.focusOn("f.7");
    std::vector<std::string> ids, labels, buttons;
    // Built ahead of the loop, so making these strings adds nothing to the frame time or to
    // allocs/frame.
    for (int i = 0; i < 40; ++i) {
        ids.push_back("f." + std::to_string(i));
        labels.push_back("Field " + std::to_string(i));
    }
    for (int i = 0; i < 60; ++i) buttons.push_back("Button " + std::to_string(i));

    Image canvas(1280, 720);
    long frame = 0, hits = 0;
    long allocBefore = 0;
    for (auto _ : state) {
        // Read before frame 50 does its work, so frames 0 to 49 stay out of the count.
        if (frame == 50) allocBefore = benchAllocs.load();
        // A click every frame, alternating between a field and a button.
        ui().pendingClick = frame % 2 ? click{700 + int(frame % 400), 30 + int(frame % 300), true}
                                 : click{20 + int(frame % 500), 40 + int(frame % 500), true};
        ui().kit.update();
        canvas.fill(colBG);
        auto a = beginPane(canvas, "bench.fields", {0, 0, 640, 720});
        for (int i = 0; i < 40; ++i) a.input(ids[i], labels[i], 140, 64);
        a.end();
        auto b = beginPane(canvas, "bench.buttons", {640, 0, 640, 720});
        for (int i = 0; i < 60; ++i) hits += b.button(buttons[i], i % 7 != 0, i % 5 == 0 ? "good" : "");
        b.end();
        ui().kit.endFrame();
        drawModal(canvas, 1280, 720);
        endFrame();
        // A click may have moved the focus; putting it back starts each frame from the same field.
        ui().kit.focus = "f.7";
        ++frame;
        benchmark::DoNotOptimize(canvas.at(0, 0));
    }
    benchmark::DoNotOptimize(hits);
    // With 250 frames the divisor is 200; runs of 50 or fewer report no counter, which avoids
    // dividing by zero.
    if (frame > 50) state.counters["allocs/frame"] = double(benchAllocs.load() - allocBefore) / double(frame - 50);
    state.SetLabel("time per frame");
}
BENCHMARK(BM_KitScreen40Fields60Buttons)->Unit(benchmark::kMillisecond);

}  // namespace
