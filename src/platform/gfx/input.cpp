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

void Input::press(Key k) {
    held[int(k)] = 1;
    down_[int(k)] = true;
}

void Input::release(Key k) {
    held[int(k)] = 0;
    down_[int(k)] = false;
    went_[int(k)] = false;
    left_[int(k)] = false;
}

bool KeyRepeats::take(Key k, bool down, bool repeat, std::uint32_t ms) {
    const int i = int(k);
    if (i <= 0 || i >= int(Key::Count)) return !repeat;
    if (!down) {
        down_[i] = repeating_[i] = false;
        return true;
    }
    // The window's time wraps after some 49 days; the difference still reads.
    if (repeat && (!down_[i] || repeating_[i] || ms - downAt_[i] >= soonest)) {
        repeating_[i] = true;
        return false;
    }
    down_[i] = true;
    downAt_[i] = ms;
    return true;
}

void Input::click(int x, int y, MouseButton b) {
    mouseX = x;
    mouseY = y;
    mouseDown[int(b)] = true;
    mouseHeld[int(b)] = 1;
}

namespace {

bool isShift(Key k) { return k == Key::ShiftLeft || k == Key::ShiftRight; }

// Control, Alt and the system keys turn the keys pressed with them into shortcuts.
bool isChord(Key k) {
    return k == Key::ControlLeft || k == Key::ControlRight || k == Key::AltLeft || k == Key::AltRight ||
           k == Key::MetaLeft || k == Key::MetaRight;
}

// Keys whose press comes with the text it types.
bool typesText(Key k) {
    return (k >= Key::A && k <= Key::Digit9) || k == Key::Space ||
           (k >= Key::Minus && k <= Key::Backquote);
}

// How an event stands to the others of its tick:
//  - free: its order does not matter (a key or button let go, the pointer moving);
//  - text: typed text and the plain keys that type it, which stay together;
//  - chord: Control, Alt or a system key going down, which must not join a tick
//    whose letters would read as shortcuts;
//  - wheel: wheel steps, which stay together;
//  - step: anything a handler acts on once (a control key, a shortcut, a press of
//    a button, a drop), which takes a tick of its own, with only free events
//    and its chord keys before it.
enum class standing { free, text, chord, wheel, step };

}  // namespace

void Input::takeQueued() {
    auto chordHeld = [&] {
        for (Key k : {Key::ControlLeft, Key::ControlRight, Key::AltLeft, Key::AltRight, Key::MetaLeft, Key::MetaRight})
            if (down_[int(k)]) return true;
        return false;
    };
    auto standingOf = [&](const InputEvent& e) {
        using K = InputEvent::Kind;
        switch (e.kind) {
            case K::Text: return standing::text;
            case K::KeyDown:
                if (e.key == Key::Unknown || isShift(e.key)) return standing::free;
                if (isChord(e.key)) return standing::chord;
                return typesText(e.key) && !chordHeld() ? standing::text : standing::step;
            case K::Wheel: return standing::wheel;
            case K::ButtonDown:
            case K::Drop: return standing::step;
            case K::KeyUp:
            case K::Motion:
            case K::ButtonUp:
            case K::DropBegin:
            case K::DropEnd: return standing::free;
        }
        return standing::free;
    };
    bool text = false, wheel = false;
    while (!queued_.empty()) {
        InputEvent& e = queued_.front();
        const standing st = standingOf(e);
        if (st == standing::text && wheel) break;
        if (st == standing::wheel && text) break;
        if ((st == standing::chord || st == standing::step) && (text || wheel)) break;
        using K = InputEvent::Kind;
        switch (e.kind) {
            case K::KeyDown:
                if (e.key != Key::Unknown) {
                    down_[int(e.key)] = true;
                    went_[int(e.key)] = true;
                }
                break;
            case K::KeyUp:
                if (e.key == Key::Unknown) break;
                // A modifier let go before this tick's key does not modify it;
                // any other key let go still counts as held for the tick.
                if (isShift(e.key) || isChord(e.key)) went_[int(e.key)] = false;
                else if (down_[int(e.key)]) left_[int(e.key)] = true;
                down_[int(e.key)] = false;
                break;
            case K::Text: typed += e.text; break;
            case K::Motion:
                mouseX = e.x;
                mouseY = e.y;
                break;
            case K::ButtonDown:
            case K::ButtonUp: {
                mouseX = e.x;
                mouseY = e.y;
                const int b = int(e.button);
                const bool isDown = e.kind == K::ButtonDown;
                buttonDown_[b] = isDown;
                (isDown ? mouseDown : mouseUp)[b] = true;
                break;
            }
            case K::Wheel:
                wheelX += e.wheelX;
                wheelY += e.wheelY;
                break;
            case K::Drop:
                if (!dropping_) ++drop;
                dropped.push_back(std::move(e.file));
                break;
            case K::DropBegin:
                ++drop;
                dropping_ = true;
                break;
            case K::DropEnd: dropping_ = false; break;
        }
        queued_.pop_front();
        text |= st == standing::text;
        wheel |= st == standing::wheel;
        if (st == standing::step) break;
    }
    for (int k = 0; k < int(Key::Count); ++k) {
        // A key that went down this tick is a new press, even when it was also
        // down last tick (released and pressed again in between).
        if (went_[k]) held[k] = 1;
        else if (down_[k] || left_[k]) ++held[k];
        else held[k] = 0;
        went_[k] = false;
        left_[k] = false;
    }
    for (int b = 0; b < int(MouseButton::Count); ++b) {
        if (buttonDown_[b] || mouseDown[b]) ++mouseHeld[b];
        else mouseHeld[b] = 0;
    }
}

}  // namespace platform::gfx
