#include "desk/ui/scroll_area.hpp"

#include "desk/ui/context.hpp"

namespace desk {

scrollArea::scrollArea(Image& target, const rect& clip, double x, double w, double scroll)
    : dst(clipView(target).clip(clip)), clip(clip), x(x), w(w), scroll(scroll) {}

bool scrollArea::pointerOn(const rect& r) const {
    auto [mx, my] = ui().cursorPos();
    return r.has(mx, my) && clip.has(mx, my);
}

bool scrollArea::clickOn(const rect& r) const { return clicked(r) && clicked(clip); }

}  // namespace desk
