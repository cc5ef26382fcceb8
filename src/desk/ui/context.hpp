// The UI context: what the kit's widgets read and keep from frame to frame
// (the click and wheel of the frame, the pointer, the kit's fields, focus and
// dialog, the pane buttons drawn, the clipboard, the coordinate links). The
// window has one; a test makes a fresh one for its own life instead of
// resetting what an earlier test left.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "desk/ui/draw.hpp"
#include "desk/ui/drawn_buttons.hpp"
#include "desk/ui/kit.hpp"

namespace desk {

struct uiContext {
    click pendingClick;
    // The frame loop's tick count of the frame being drawn (the Game's frame).
    // On-screen motion (carets, spinners, rings, pulses) takes its phase from
    // it, never from the clock: the loop schedules their redraws in ticks, and
    // the tour's pictures stand at fixed ticks.
    std::uint64_t tick = 0;
    // The wheel's vertical movement (notches) since the last drawn frame, for
    // widgets that read the wheel while they are drawn: the loop may run several
    // ticks before it draws, and a notch of any of them counts.
    double pendingWheel = 0;
    // Where the mouse cursor is, and whether the left button went down in this tick.
    std::function<std::pair<int, int>()> cursorPos;
    std::function<bool()> leftJustPressed;
    kitState kit;
    drawnButtons paneButtons;
    // The clipboard's text, read and written.
    std::function<std::string()> clipGet;
    std::function<void(std::string_view)> clipSet;
    // The coordinate handler of kit text: set only while the social window draws.
    std::function<void(int x, int y)> coordGo;

    // With the window's own pointer and clipboard.
    uiContext();
};

// The current context: the window's, or the one a uiScope put in its place.
uiContext& ui();

// Makes a context current while it lives; the one before comes back after.
class uiScope {
public:
    explicit uiScope(uiContext& c);
    uiScope(const uiScope&) = delete;
    uiScope& operator=(const uiScope&) = delete;
    ~uiScope();

private:
    uiContext* was_;
};

}  // namespace desk
