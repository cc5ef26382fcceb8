// The tour's hand: clicks, keys, text and the wheel queued on the window's
// input the way its events come, one act at a time.
#include <cmath>

#include "desk/tour/tour.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/table_rows.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace gfx = platform::gfx;

// Null when row i was not drawn or its first cell holds no line. The pointer reaches into rows'
// own records, so use it before they change.
const std::string* drawnFirstLine(const tableRows& rows, std::size_t i) {
    auto d = rows.laid.drawn.find(i);
    if (d == rows.laid.drawn.end() || d->second.cells.empty() || d->second.cells[0].lines.empty()) return nullptr;
    return &d->second.cells[0].lines.front();
}

// Acts run in the order added; run returns true when done, or false to be called again on a later
// turn.
void autoRun::then(std::string what, std::function<bool(Game&)> run) {
    acts_.push_back({std::move(what), std::move(run)});
}

// Each call does one thing at most: waits for queued input, puts the pointer back, or tries the
// front act. An act that returns false more than handPatience times is logged and dropped, so
// those behind it still get their turn.
void autoRun::moveHand(Game& g) {
    auto& in = gfx::input();
    // The window has not taken the last act's input yet.
    if (in.hasQueued()) return;
    if (handAway_) {
        in.queue(gfx::InputEvent::motion(restX_, restY_));
        handAway_ = false;
        return;
    }
    if (acts_.empty()) return;
    if (acts_.front().run(g)) {
        acts_.pop_front();
        actTries_ = 0;
    } else if (++actTries_ > handPatience) {
        tourLog("gave up: " + acts_.front().what);
        acts_.pop_front();
        actTries_ = 0;
    }
}

void autoRun::clickAt(int x, int y, gfx::MouseButton b) {
    auto& in = gfx::input();
    // Only the first move away saves the resting place; a second one before moveHand's return
    // would overwrite it with a clicked spot.
    if (!handAway_) {
        restX_ = in.mouseX;
        restY_ = in.mouseY;
    }
    handAway_ = true;
    in.queue(gfx::InputEvent::buttonDown(x, y, b));
    in.queue(gfx::InputEvent::buttonUp(x, y, b));
}

bool autoRun::clickButton(std::string_view label, bool prefix) {
    const auto& drawn = ui().paneButtons;
    const rect* r = prefix ? drawn.findStarting(label) : drawn.find(label);
    if (!r) return false;
    // The button's middle, rounded down: x 10 and w 25 give 22.
    clickAt(int(std::floor(r->x + r->w / 2)), int(std::floor(r->y + r->h / 2)));
    return true;
}

bool autoRun::clickFirstDrawn(std::string_view label, std::string_view suffix) {
    // Without a suffix the label must match whole; with one, "Mira " and "(leader)" fit any label
    // starting and ending so.
    for (const auto& [l, r] : ui().paneButtons.last)
        if (suffix.empty() ? l == label : l.starts_with(label) && l.ends_with(suffix)) {
            clickAt(int(std::floor(r.x + r.w / 2)), int(std::floor(r.y + r.h / 2)));
            return true;
        }
    return false;
}

void autoRun::tap(gfx::Key k) {
    auto& in = gfx::input();
    in.queue(gfx::InputEvent::keyDown(k));
    in.queue(gfx::InputEvent::keyUp(k));
}

void autoRun::typeText(std::string_view text) { gfx::input().queue(gfx::InputEvent::typed(platform::utf8::decode(text))); }

void autoRun::wheelAt(int x, int y, double notches) {
    auto& in = gfx::input();
    if (!handAway_) {
        restX_ = in.mouseX;
        restY_ = in.mouseY;
    }
    handAway_ = true;
    // The motion goes first, so the wheel turns over what lies at x, y.
    in.queue(gfx::InputEvent::motion(x, y));
    in.queue(gfx::InputEvent::wheel(0, notches));
}

}  // namespace desk
