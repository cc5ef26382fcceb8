#include "platform/gfx/clipboard.hpp"

#include <SDL.h>

#include <chrono>
#include <thread>

#include "platform/utf8.hpp"

namespace platform::gfx {

namespace {

// Another program may hold the clipboard for a moment: a few short tries, so that
// the frame loop is held up by 100 ms at most.
constexpr int tries = 10;
constexpr auto tryWait = std::chrono::milliseconds(10);
// A paste larger than this is cut: nobody types a megabyte into a field.
constexpr std::size_t maxUnits = 1 << 20;

// Valid UTF-8 up to the first NUL, cut before the rune that would pass maxUnits.
std::string clean(std::string_view s, std::size_t limit) {
    std::string out;
    out.reserve(s.size());
    std::size_t units = 0;
    for (std::size_t i = 0; i < s.size();) {
        char32_t r = utf8::next(s, i);
        if (r == 0) break;
        units += r > 0xffff ? 2 : 1;
        if (units > limit) break;
        utf8::append(out, r);
    }
    return out;
}

}  // namespace

std::string clipboardText() {
    for (int i = 0; i < tries; ++i) {
        if (i > 0) std::this_thread::sleep_for(tryWait);
        char* raw = SDL_GetClipboardText();  // "" (never null) when there is none
        std::string s = raw ? raw : "";
        SDL_free(raw);
        if (!s.empty()) return clean(s, maxUnits);
        // Text is there but could not be had: the clipboard is busy.
        if (!SDL_HasClipboardText()) return {};
    }
    return {};
}

void setClipboardText(std::string_view text) {
    std::string z = clean(text, std::string_view::npos);
    for (int i = 0; i < tries; ++i) {
        if (i > 0) std::this_thread::sleep_for(tryWait);
        if (SDL_SetClipboardText(z.c_str()) == 0) return;
        // Without a video device there is no clipboard to wait for.
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    }
}

}  // namespace platform::gfx
