// What a benchmark that draws with the kit needs first: the font, a fresh
// kit and no input left from another benchmark.
#pragma once
#include <benchmark/benchmark.h>

#include "desk/game.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/kit.hpp"
#include "platform/gfx/input.hpp"

namespace benchkit {

inline bool ready(benchmark::State& state) {
    if (!desk::loadFontOnce()) {
        state.SkipWithError("font missing");
        return false;
    }
    desk::ui().kit = desk::kitState{};
    platform::gfx::input() = platform::gfx::Input{};
    return true;
}

}  // namespace benchkit
