// Driving a Game's frame loop from a screen test: one tick and one frame with
// the input moved on as the framework's loop moves it, clicks and key taps.
// The screen rigs (road, console) wrap these around their own Game.
#pragma once
#include <gtest/gtest.h>

#include "common/key_burst.hpp"
#include "desk/game.hpp"
#include "platform/gfx/input.hpp"

namespace qvtest {

// One tick and one frame, then the input moves on as the framework's loop moves it.
inline void frameTick(desk::Game& g, desk::Image& screen) {
    auto st = g.Update();
    ASSERT_TRUE(st || st.error().is(desk::errQuit)) << st.error().text();
    g.Draw(screen);
    auto& in = platform::gfx::input();
    in.endTick();
    for (auto& h : in.held)
        if (h > 0) ++h;
    in.mouseHeld.fill(0);
}

// A click at (x, y) taken by one tick; no hover afterwards.
inline void frameClickAt(desk::Game& g, desk::Image& screen, double x, double y) {
    platform::gfx::input().click(int(x) + 1, int(y) + 1);
    frameTick(g, screen);
    platform::gfx::input().mouseX = platform::gfx::input().mouseY = 0;
}

inline void frameClickIn(desk::Game& g, desk::Image& screen, const desk::rect& r) {
    frameClickAt(g, screen, r.x + r.w / 2 - 1, r.y + r.h / 2 - 1);
}

// Key k pressed for one tick (with Shift when shift), then released.
inline void frameTap(desk::Game& g, desk::Image& screen, platform::gfx::Key k, bool shift = false) {
    auto& in = platform::gfx::input();
    if (shift) in.press(platform::gfx::Key::ShiftLeft);
    in.press(k);
    frameTick(g, screen);
    in.release(k);
    if (shift) in.release(platform::gfx::Key::ShiftLeft);
}

// Events that reach the window together, queued at once and handed to the
// ticks as the window loop hands them (each tick starts by taking its share);
// the number of frames they took. The keys are let go afterwards.
inline int frameBurst(desk::Game& g, desk::Image& screen, const burst& events) {
    auto& in = platform::gfx::input();
    for (const auto& e : events) in.queue(e);
    int frames = 0;
    while (in.hasQueued()) {
        in.endTick();
        in.takeQueued();
        auto st = g.Update();
        EXPECT_TRUE(st || st.error().is(desk::errQuit)) << st.error().text();
        g.Draw(screen);
        ++frames;
    }
    in.endTick();
    in.takeQueued();
    return frames;
}

}  // namespace qvtest
