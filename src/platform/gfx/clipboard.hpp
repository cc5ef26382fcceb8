// The system clipboard's text (through SDL; empty when it cannot be read).
#pragma once
#include <string>
#include <string_view>

namespace platform::gfx {

// The clipboard's text as UTF-8, at most about a million runes; "" when none or unreadable.
std::string clipboardText();
// Puts text on the clipboard; a failure is not reported.
void setClipboardText(std::string_view text);

}  // namespace platform::gfx
