// Bursts of window events as a fast typist (or a frame that took long) sends
// them: key presses with their text, taps of control keys, chords and clicks,
// queued in one go. frameBurst hands them to a Game's ticks as the window loop
// does.
#pragma once
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/gfx/input.hpp"

namespace qvtest {

using burst = std::vector<platform::gfx::InputEvent>;

// Types s key by key: each rune's press, its text and its release (letters and
// digits on their keys, any other rune on a key the loop does not name).
inline burst typedKeys(std::u32string_view s) {
    using platform::gfx::InputEvent;
    using platform::gfx::Key;
    burst out;
    for (char32_t c : s) {
        Key k = Key::Unknown;
        if (c >= U'a' && c <= U'z') k = Key(int(Key::A) + int(c - U'a'));
        else if (c >= U'A' && c <= U'Z') k = Key(int(Key::A) + int(c - U'A'));
        else if (c >= U'0' && c <= U'9') k = Key(int(Key::Digit0) + int(c - U'0'));
        else if (c == U' ') k = Key::Space;
        out.push_back(InputEvent::keyDown(k));
        out.push_back(InputEvent::typed(std::u32string(1, c)));
        out.push_back(InputEvent::keyUp(k));
    }
    return out;
}

// A tap of k: down, then up.
inline burst tapKey(platform::gfx::Key k) {
    return {platform::gfx::InputEvent::keyDown(k), platform::gfx::InputEvent::keyUp(k)};
}

// inner with the modifier mod held around it.
inline burst withKey(platform::gfx::Key mod, burst inner) {
    inner.insert(inner.begin(), platform::gfx::InputEvent::keyDown(mod));
    inner.push_back(platform::gfx::InputEvent::keyUp(mod));
    return inner;
}

// A left click at (x, y): the pointer there, the button down and up.
inline burst clickKeys(double x, double y) {
    using platform::gfx::InputEvent;
    const int ix = int(x), iy = int(y);
    return {InputEvent::motion(ix, iy), InputEvent::buttonDown(ix, iy), InputEvent::buttonUp(ix, iy)};
}

inline burst joined(std::initializer_list<burst> parts) {
    burst out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace qvtest
