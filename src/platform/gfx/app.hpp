// The window and its loop: update 60 times a second, draw and layout every frame.
#pragma once
#include <functional>
#include <string>

#include "platform/error.hpp"
#include "platform/gfx/image.hpp"

namespace platform::gfx {

class GameLoop {
public:
    virtual ~GameLoop() = default;
    // One tick of logic; an error ends the loop with it.
    virtual Status update() = 0;
    // One frame onto the screen image.
    virtual void draw(Image& screen) = 0;
    // The logical screen size for a window of this size.
    virtual void layout(int outsideW, int outsideH, int& w, int& h) = 0;
};

struct WindowOptions {
    std::string title;
    int width = 1280, height = 720;
    int minWidth = 0, minHeight = 0;
    bool resizable = true;
    Image icon;
    int ticksPerSecond = 60;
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
