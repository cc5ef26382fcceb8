// The window and its loop: update 60 times a second while anything moves, draw
// only when something shown changed, and otherwise wait for events.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/error.hpp"
#include "platform/gfx/image.hpp"

namespace platform::gfx {

class GameLoop {
public:
    virtual ~GameLoop() = default;
    // One tick of logic; an error ends the loop with it.
    virtual Status Update() = 0;
    // One frame onto the screen image.
    virtual void Draw(Image& screen) = 0;
    // The logical screen size for a window of this size.
    virtual void Layout(int outsideW, int outsideH, int& w, int& h) = 0;
    // Ticks the loop let pass while it waited with nothing to do: the game's
    // own count of ticks moves on by them, so its animations keep their pace.
    virtual void idled(int ticks) { (void)ticks; }
    // True: draw every tick, whether or not anything changed, and draw each
    // tick before the next one runs, even when the loop catches up.
    virtual bool drawsEveryFrame() { return false; }
};

using PaceClock = std::chrono::steady_clock;

// When the loop draws: at once when something happened (input, a wake from a
// task, the window), else when the earliest redraw asked for falls due, and at
// least once a second, so a change that asked for nothing shows late but shows.
class FramePacer {
public:
    explicit FramePacer(PaceClock::duration tick) : tick_(tick) {}
    // Something shown changed: the next turn draws.
    void changed() { changed_ = true; }
    // A redraw by t (the earliest asked for counts).
    void ask(PaceClock::time_point t) { due_ = std::min(due_, t); }
    // Whether this turn draws; a turn that draws forgets what it was asked.
    bool draws(PaceClock::time_point now, bool busy);
    // The latest time the loop may sleep to, waiting for events.
    PaceClock::time_point wakeBy() const;
    // Whether the loop keeps its tick pace instead of waiting for events.
    bool keepsPace(PaceClock::time_point nextTick) const { return changed_ || due_ <= nextTick; }

    static constexpr std::chrono::seconds longest{1};

private:
    PaceClock::duration tick_;
    PaceClock::time_point due_ = PaceClock::time_point::max();
    PaceClock::time_point lastDraw_{};
    bool changed_ = true;
};

// Asks for a frame drawn again within d though nothing else changes (a caret's
// blink, a toast's end, an animation's next step). Called while drawing or
// updating, on the loop's thread.
void redrawIn(PaceClock::duration d);
// The same in ticks of the loop (1: the next frame).
void redrawInTicks(std::int64_t ticks);
// Ticks of the loop a second (the window's unless it asks for another rate).
inline constexpr int tickRate = 60;
// Ticks between the frames of the slow motions that run on their own (the
// mist's drift, spinning rings, pulses, spinners): ten a second, asked for in
// step, so they share their frames.
inline constexpr int motionTicks = 6;
// The earliest redraw asked for since the last call (max when none).
PaceClock::time_point takeRedraw();
// Wakes the waiting loop and has it draw: something shown changed off its
// thread (a posted callback, a server frame). Callable from any task; without
// a running loop nothing happens.
void wakeLoop();

struct WindowOptions {
    std::string title;
    int width = 1280, height = 720;
    int minWidth = 0, minHeight = 0;
    bool resizable = true;
    Image icon;
    int ticksPerSecond = tickRate;
};

// Opens the window and runs the loop until the window closes (no error) or
// update returns an error (returned as is).
Status runGame(GameLoop& game, const WindowOptions& opt);

// The size of the monitor the window is on (0, 0 before the window exists).
void monitorSize(int& w, int& h);
// Whether the window has the input focus.
bool windowFocused();
// Asks for a new window size (the loop's thread only; nothing without a window).
void setWindowSize(int w, int h);
// Flashes the window (its taskbar button, or what the desktop has for attention)
// until it has the focus. Callable from any task: the loop does it at its next turn;
// without a window nothing happens.
void flashWindow();

}  // namespace platform::gfx
