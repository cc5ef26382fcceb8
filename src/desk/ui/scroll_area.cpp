/*
 * Tests the pointer and the click against both a rectangle and the clip, so content scrolled out
 * of sight does not react.
 */
#include "desk/ui/scroll_area.hpp"

#include <algorithm>

#include "desk/ui/context.hpp"

namespace desk {

scrollArea::scrollArea(Image& target, const rect& clip, double x, double w, double scroll)
    : dst(clipView(target).clip(clip)), clip(clip), x(x), w(w), scroll(scroll) {}

bool scrollArea::pointerOn(const rect& r) const {
    auto [mx, my] = ui().cursorPos();
    return r.has(mx, my) && clip.has(mx, my);
}

bool scrollArea::clickOn(const rect& r) const { return clicked(r) && clicked(clip); }

void scrollArea::drawnButton(std::string_view label, const rect& r) const {
    // With the clip ending at 100, a button from 90 to 120 is filed as 90 to 100.
    const double top = std::max(r.y, clip.y), bottom = std::min(r.y + r.h, clip.y + clip.h);
    const double left = std::max(r.x, clip.x), right = std::min(r.x + r.w, clip.x + clip.w);
    if (bottom > top && right > left) desk::drawnButton(label, {left, top, right - left, bottom - top});
}

}  // namespace desk
