// Files carried inside the executable: everything under assets/ (by its path,
// "assets/objects.json") and the fonts ("fonts/Mplus1-Regular.otf", "fonts/DejaVuSans.ttf").
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

// The bytes of an embedded file; empty when there is none by that path.
std::span<const std::uint8_t> embeddedFile(std::string_view path);
bool hasEmbeddedFile(std::string_view path);
// Every embedded path, sorted.
std::vector<std::string_view> embeddedPaths();

}  // namespace platform
