// Text in the program's one typeface, at any size in half-pixel steps, with a
// glyph cache: an immediate-mode UI redraws every label every frame.
#pragma once
#include <span>
#include <string_view>

#include "platform/error.hpp"
#include "platform/gfx/image.hpp"

namespace platform::gfx {

// Loads the font once from its bytes (the bytes must outlive the program).
Status loadFont(std::span<const std::uint8_t> bytes);
bool fontLoaded();

// Sizes are pixels per em, rounded to half pixels.
double textAdvance(std::string_view utf8, double size);
// The line's height (ascent plus descent) and the ascent.
double lineHeight(double size);
double ascent(double size);
// Draws with the top of the line at y and the pen starting at x.
void renderText(Image& dst, std::string_view utf8, double x, double y, double size, Color c);

}  // namespace platform::gfx
