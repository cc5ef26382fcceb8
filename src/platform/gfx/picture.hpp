// Pictures from outside (a world's picture store): PNG and JPEG only, decoded
// by libpng and libjpeg with every limit set before the first pixel is read,
// so a picture made to crash, bloat or stall a decoder is refused instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/gfx/image.hpp"

namespace platform::gfx {

// The most memory a picture's decoder may ask for beside the pixels.
inline constexpr std::size_t maxPictureWork = std::size_t(64) << 20;
// The most scans of a progressive JPEG (each one a pass over the picture).
inline constexpr int maxPictureScans = 64;

// Decodes PNG or JPEG bytes (by content) into an image of at most maxSide
// pixels a side; any other kind, a larger picture, damage, or the context
// ending (its deadline is the decoder's time limit) is an error.
Expect<Image> decodePicture(std::span<const std::uint8_t> bytes, std::uint32_t maxSide, const Context& ctx);

}  // namespace platform::gfx
