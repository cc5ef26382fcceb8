#include "platform/gfx/input.hpp"

namespace platform::gfx {

Input& input() {
    static Input in;
    return in;
}

void Input::endTick() {
    typed.clear();
    wheelX = wheelY = 0;
    mouseDown.fill(false);
    mouseUp.fill(false);
    dropped.clear();
}

void Input::press(Key k) { held[int(k)] = 1; }
void Input::release(Key k) { held[int(k)] = 0; }

void Input::click(int x, int y, MouseButton b) {
    mouseX = x;
    mouseY = y;
    mouseDown[int(b)] = true;
    mouseHeld[int(b)] = 1;
}

}  // namespace platform::gfx
