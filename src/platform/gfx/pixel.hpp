// One premultiplied RGBA pixel packed as 0xAABBGGRR (red in the low byte):
// the blend every drawing loop of ours falls back to pixel by pixel.
#pragma once
#include <algorithm>
#include <cstdint>

namespace platform::gfx {

// x * y / 255, rounded, for 8-bit values.
inline std::uint32_t mul255(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// src over dst, both premultiplied: src + dst * (255 - src alpha) / 255 in
// each channel. An opaque src replaces dst; a src of no alpha adds its colour
// (none for a clear pixel). A channel of src brighter than its alpha cannot
// carry into the next one: each channel stops at 255.
inline std::uint32_t pixelOver(std::uint32_t src, std::uint32_t dst) {
    const std::uint32_t sa = src >> 24;
    if (sa == 255) return src;
    if (sa == 0 && (src & 0xffffff) == 0) return dst;
    const std::uint32_t inv = 255 - sa;
    auto ch = [&](int sh) { return std::min(255u, ((src >> sh) & 0xff) + mul255((dst >> sh) & 0xff, inv)) << sh; };
    return ch(0) | ch(8) | ch(16) | ch(24);
}

}  // namespace platform::gfx
