/*
 * Holds pixelOver to exact results on single premultiplied pixels, so a channel off by one fails
 * its row.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gfx/pixel.hpp"

namespace {

using platform::gfx::pixelOver;

TEST(PixelOver, PremultipliedCases) {
    // Pixels as 0xAABBGGRR.
    struct Case {
        const char* what;
        std::uint32_t src, dst, want;
    };
    // Each channel is src + dst * (255 - src alpha) / 255. Half over white keeps 127 (0x7f) of
    // dst, so blue is 0x40 + 0x7f = 0xbf.
    const Case cases[] = {
        {"clear src leaves dst", 0x00000000, 0x80402010, 0x80402010},
        {"alpha 0 with colour adds it", 0x00000010, 0xff202020, 0xff202030},
        {"opaque src replaces dst", 0xff112233, 0x80402010, 0xff112233},
        {"half over white", 0x80402010, 0xffffffff, 0xffbf9f8f},
        {"half over clear", 0x80402010, 0x00000000, 0x80402010},
        {"rounded to the nearest", 0x7f000000, 0xff808080, 0xff404040},
        {"a channel past its alpha stops at 255", 0x10ff0000, 0xffff0000, 0xffff0000},
    };
    for (const auto& c : cases) EXPECT_EQ(pixelOver(c.src, c.dst), c.want) << c.what;
}

}  // namespace
