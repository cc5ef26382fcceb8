/*
 * Keeps one context for the window and a pointer to the current one, which ui() follows. A uiScope
 * swaps that pointer for its lifetime, so nested scopes must end in reverse order. A pointerAway
 * changes the current context's cursor function instead.
 */
#include "desk/ui/context.hpp"
#include "desk/ui/pointer_away.hpp"

#include "platform/gfx/clipboard.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

namespace gfx = platform::gfx;

uiContext::uiContext()
    : cursorPos([] {
          auto& in = gfx::input();
          return std::pair{in.mouseX, in.mouseY};
      }),
      leftJustPressed([] { return gfx::input().mouseJustPressed(gfx::MouseButton::Left); }),
      clipGet([] { return gfx::clipboardText(); }),
      clipSet([](std::string_view s) { gfx::setClipboardText(s); }) {}

namespace {

uiContext*& currentUI() {
    static uiContext window;
    static uiContext* current = &window;
    return current;
}

}  // namespace

uiContext& ui() { return *currentUI(); }

uiScope::uiScope(uiContext& c) : was_(currentUI()) { currentUI() = &c; }

uiScope::~uiScope() { currentUI() = was_; }

void pointerAway::set(bool away) {
    // A second set(true) would otherwise save the off-screen pointer as the real one and lose it.
    if (away == on_) return;
    on_ = away;
    if (away) {
        real_ = ui().cursorPos;
        ui().cursorPos = [] { return std::pair{-1000000, -1000000}; };
    } else {
        // Goes to whichever context is current now, so it must be the one that was current when
        // the pointer was sent away.
        ui().cursorPos = std::move(real_);
    }
}

}  // namespace desk
