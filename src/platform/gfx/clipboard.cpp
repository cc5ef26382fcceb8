#include "platform/gfx/clipboard.hpp"

#include <SDL.h>

#include "platform/utf8.hpp"

namespace platform::gfx {

namespace {
// A paste larger than this is cut: nobody types a megabyte into a field.
constexpr std::size_t maxRunes = 1 << 20;
}  // namespace

std::string clipboardText() {
    char* raw = SDL_GetClipboardText();  // "" (never null) without a video device
    if (!raw) return {};
    std::string s(raw);
    SDL_free(raw);
    if (s.size() > maxRunes) s.resize(utf8::offset(s, maxRunes));
    return s;
}

void setClipboardText(std::string_view text) {
    std::string z(text);  // SDL wants a terminated string
    (void)SDL_SetClipboardText(z.c_str());
}

}  // namespace platform::gfx
