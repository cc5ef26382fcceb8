/*
 * Draws a tick box with its label and flips the caller's value on a click.
 */
#include "desk/ui/checkbox.hpp"

namespace desk {

bool checkbox(Image& dst, const rect& r, std::string_view label, bool& on, bool enabled) {
    fillRect(dst, r.x, r.y + 3, 20, 20, colBG);
    strokeRect(dst, r.x, r.y + 3, 20, 20, 1, colLine);
    if (on) fillRect(dst, r.x + 4, r.y + 7, 12, 12, colGold);
    drawText(dst, label, r.x + 30, r.y + 4, 15, enabled ? colText : colDim);
    // The box is already drawn, so a flip shows from the next draw on.
    if (!enabled || !clicked(r)) return false;
    on = !on;
    return true;
}

}  // namespace desk
