// Input of the current tick: keys held and just pressed (with how many ticks
// they have been held), typed text, the mouse, window focus and dropped files.
// The loop queues the window's events in the order they came and hands each
// tick the next share of them (takeQueued); tests queue events the same way or
// write a tick's input directly.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platform::gfx {

enum class Key : int {
    Unknown = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    Enter, NumpadEnter, Escape, Tab, Backspace, Delete, Insert, Space,
    Left, Right, Up, Down, Home, End, PageUp, PageDown,
    ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, MetaLeft, MetaRight,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Minus, Equal, NumpadAdd, NumpadSubtract, Comma, Period, Slash, Backquote,
    Count
};

enum class MouseButton : int { Left = 0, Right = 1, Middle = 2, Count = 3 };

// One event of the window, kept in the order it came.
struct InputEvent {
    enum class Kind : std::uint8_t { KeyDown, KeyUp, Text, Motion, ButtonDown, ButtonUp, Wheel, Drop, DropBegin, DropEnd };
    Kind kind = Kind::Motion;
    Key key = Key::Unknown;
    MouseButton button = MouseButton::Left;
    int x = 0, y = 0;
    double wheelX = 0, wheelY = 0;
    std::u32string text;  // Text
    std::string file;     // Drop

    static InputEvent keyDown(Key k) { return {.kind = Kind::KeyDown, .key = k}; }
    static InputEvent keyUp(Key k) { return {.kind = Kind::KeyUp, .key = k}; }
    static InputEvent typed(std::u32string t) { return {.kind = Kind::Text, .text = std::move(t)}; }
    static InputEvent motion(int x, int y) { return {.kind = Kind::Motion, .x = x, .y = y}; }
    static InputEvent buttonDown(int x, int y, MouseButton b = MouseButton::Left) {
        return {.kind = Kind::ButtonDown, .button = b, .x = x, .y = y};
    }
    static InputEvent buttonUp(int x, int y, MouseButton b = MouseButton::Left) {
        return {.kind = Kind::ButtonUp, .button = b, .x = x, .y = y};
    }
    static InputEvent wheel(double dx, double dy) { return {.kind = Kind::Wheel, .wheelX = dx, .wheelY = dy}; }
    static InputEvent drop(std::string f) { return {.kind = Kind::Drop, .file = std::move(f)}; }
    // The window's marks around the files of one drop.
    static InputEvent dropBegin() { return {.kind = Kind::DropBegin}; }
    static InputEvent dropEnd() { return {.kind = Kind::DropEnd}; }
};

struct Input {
    // Ticks each key has been held, 0 when up; 1 in the tick it went down.
    std::array<int, int(Key::Count)> held{};
    std::array<int, int(MouseButton::Count)> mouseHeld{};
    // Buttons that went down or up during this tick.
    std::array<bool, int(MouseButton::Count)> mouseDown{};
    std::array<bool, int(MouseButton::Count)> mouseUp{};
    std::u32string typed;  // text typed during this tick
    int mouseX = 0, mouseY = 0;
    double wheelX = 0, wheelY = 0;  // moved during this tick (notches)
    bool focused = true;
    std::vector<std::string> dropped;  // files dropped on the window this tick
    // The drop those files belong to. The window hands on a drop's files one
    // tick each; this counts one on at each drop it marks, and at each file it
    // hands on outside such marks (a drop of its own).
    std::uint64_t drop = 0;
    bool closeRequested = false;

    bool pressed(Key k) const { return held[int(k)] > 0; }
    bool justPressed(Key k) const { return held[int(k)] == 1; }
    int duration(Key k) const { return held[int(k)]; }
    bool shift() const { return pressed(Key::ShiftLeft) || pressed(Key::ShiftRight); }
    // Either Control key; the Windows (GUI) keys are not Control.
    bool ctrl() const { return pressed(Key::ControlLeft) || pressed(Key::ControlRight); }
    bool alt() const { return pressed(Key::AltLeft) || pressed(Key::AltRight); }
    bool mousePressed(MouseButton b) const { return mouseHeld[int(b)] > 0; }
    bool mouseJustPressed(MouseButton b) const { return mouseDown[int(b)]; }
    bool mouseJustReleased(MouseButton b) const { return mouseUp[int(b)]; }

    // Forgets what happened in one tick (typed text, wheel, edges, drops).
    void endTick();
    // Synthetic input for tests: press (held from the next tick on) or release.
    void press(Key k);
    void release(Key k);
    void click(int x, int y, MouseButton b = MouseButton::Left);

    // Events wait here, oldest first, until a tick takes them.
    void queue(InputEvent e) { queued_.push_back(std::move(e)); }
    bool hasQueued() const { return !queued_.empty(); }
    // Starts a tick's input (after endTick): takes queued events in order and
    // moves the held counts on. Handlers read a tick's input as a whole, so a
    // tick never holds two events whose order matters: text and a control
    // key, two control keys, a key and a click. Such an event waits for the
    // next tick, and a tick ends with the first control key, click or drop it
    // takes, so text typed after a Tab reaches the field the Tab moved to and a
    // Backspace deletes only what was typed before it. Runs of text and of
    // wheel steps stay together in one tick.
    void takeQueued();

private:
    // Keys as the events left them: down now, went down in this tick, let go
    // in this tick (still held for it).
    std::array<bool, int(Key::Count)> down_{};
    std::array<bool, int(Key::Count)> went_{};
    std::array<bool, int(Key::Count)> left_{};
    std::array<bool, int(MouseButton::Count)> buttonDown_{};
    bool dropping_ = false;  // between a drop's marks
    std::deque<InputEvent> queued_;
};

// Which of the window's key events go into the queue. The system repeats a
// held key by pressing it again and again, and the window marks those
// presses; the kit repeats held keys itself, by ticks held, so they are
// dropped. But on X11 a release followed at once by a press of the same key
// (a program typing Tab Tab) is taken for a repeat too: a press marked so
// sooner after the key went down than any system repeat could come is a
// press of its own.
class KeyRepeats {
public:
    // The soonest a system repeat comes after its key went down, in ms;
    // systems wait some hundreds before the first.
    static constexpr std::uint32_t soonest = 100;

    // One key event as the window gives it: down or up, marked as a repeat,
    // at the window's time in ms. Whether it goes into the queue.
    bool take(Key k, bool down, bool repeat, std::uint32_t ms);

private:
    std::array<std::uint32_t, int(Key::Count)> downAt_{};
    std::array<bool, int(Key::Count)> down_{};
    // The system repeats this key: every repeat until it goes up is dropped.
    std::array<bool, int(Key::Count)> repeating_{};
};

// The input of the running program.
Input& input();

}  // namespace platform::gfx
