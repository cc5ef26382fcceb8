// The system clipboard's text through SDL (UTF-8 on our side; SDL converts to
// what the system keeps). Reading never fails: a clipboard without text, or one
// that stays busy, reads as "".
#pragma once
#include <string>
#include <string_view>

namespace platform::gfx {

// The clipboard's text, at most 1,048,576 UTF-16 units long (a rune beyond the
// Basic Multilingual Plane counts two) and always valid UTF-8 (stray bytes become
// U+FFFD); "" when there is none or it cannot be read.
std::string clipboardText();
// Puts text on the clipboard, up to its first NUL, stray bytes as U+FFFD; an
// empty text gives an empty clipboard text. A failure is not reported.
void setClipboardText(std::string_view text);

}  // namespace platform::gfx
