// Text in the program's typeface (with a second face for the runes it lacks), at any size in half-pixel steps, with a
// glyph cache: an immediate-mode UI redraws every label every frame.
#pragma once
#include <span>
#include <string_view>

#include "platform/error.hpp"
#include "platform/gfx/image.hpp"

namespace platform::gfx {

// Loads the font once from its bytes (the bytes must outlive the program).
Status loadFont(std::span<const std::uint8_t> bytes);
// The face that draws, glyph by glyph, the runes the main face lacks.
Status loadFallbackFont(std::span<const std::uint8_t> bytes);
bool fontLoaded();

// Sizes are pixels per em, rounded to half pixels. Text is composed (NFC)
// before it is measured or drawn, so "e" with a combining accent is one glyph.
double textAdvance(std::string_view utf8, double size);
// The longest start of utf8 no wider than room, in whole characters (a letter
// and its marks together): its length in bytes and its advance; whole when it
// is all of utf8. Laying out stops at the first character that passes room,
// so a text of megabytes costs what fits.
struct textPart {
    std::size_t bytes = 0;
    double advance = 0;
    bool whole = false;
};
textPart textPrefix(std::string_view utf8, double size, double room);
// How many runes have been laid out (looked up as glyphs to measure or draw)
// since the program started: tests count a frame's text work with it.
std::uint64_t runesLaidOut();
// The line's height (ascent plus descent) and the ascent.
double lineHeight(double size);
double ascent(double size);
// Draws with the top of the line at y and the pen starting at x. A line drawn
// again comes from a mask of the whole line kept for it.
void renderText(Image& dst, std::string_view utf8, double x, double y, double size, Color c);
// Forgets the kept lines and their masks: the next drawing of each is glyph
// by glyph again (the tests hold the two ways to the same pixels).
void forgetTextLines();
// Forgets the glyphs of every size too (with the lines): what a screen left
// goes, and the next screen makes the few sizes it draws.
void forgetGlyphs();

}  // namespace platform::gfx
