// Compositing against the rules the pictures were drawn by before: whole
// pixel draws and tints exactly, fades and linear sampling within rounding,
// nearest sampling picking the same source pixels, and the vector glyph blend
// at every width, offset and clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/gfx/image.hpp"

using namespace platform::gfx;

namespace {

unsigned mul255(unsigned x, unsigned y) {
    unsigned t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// Premultiplied source-over, channel by channel.
Color overRef(Color s, Color d) {
    unsigned inv = 255 - s.a;
    auto ch = [&](unsigned sc, unsigned dc) { return std::uint8_t(std::min(255u, sc + mul255(dc, inv))); };
    return {ch(s.r, d.r), ch(s.g, d.g), ch(s.b, d.b), ch(s.a, d.a)};
}

Color scaleRef(Color c, ColorScale s) {
    auto ch = [](unsigned v, float f) { return unsigned(std::clamp(v * f + 0.5f, 0.f, 255.f)); };
    unsigned a = ch(c.a, s.a);
    return {std::uint8_t(std::min(ch(c.r, s.r), a)), std::uint8_t(std::min(ch(c.g, s.g), a)),
            std::uint8_t(std::min(ch(c.b, s.b), a)), std::uint8_t(a)};
}

// A premultiplied colour from a random word, with runs of clear and opaque pixels.
Color randomPixel(std::mt19937& rng) {
    unsigned k = rng() % 4;
    if (k == 0) return {};
    unsigned a = k == 1 ? 255 : rng() % 256;
    return premultiply(std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(a));
}

Image randomImage(std::mt19937& rng, int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.set(x, y, randomPixel(rng));
    return img;
}

int maxDiff(Color a, Color b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

}  // namespace

// Whole-pixel draws, plain or tinted, partly off the target: every pixel as
// the per-pixel rule has it, and nothing outside the source's place touched.
TEST(Composite, WholePixelDrawsMatchTheRuleExactly) {
    struct tc {
        const char* name;
        int sw, sh, x, y;
        ColorScale scale;
    };
    // Small sprites and large pictures take different ways.
    const tc cases[] = {
        {"plain inside", 13, 9, 3, 4, {}},
        {"plain off the top left", 13, 9, -5, -2, {}},
        {"plain off the bottom right", 13, 9, 20, 15, {}},
        {"plain large", 70, 70, -3, -4, {}},
        {"tint", 13, 9, 2, 1, {1.0f, 0.5f, 0.25f, 1.0f}},
        {"tint brightening, held to alpha", 13, 9, 2, 1, {1.8f, 1.0f, 0.4f, 0.7f}},
    };
    std::mt19937 rng(7);
    for (const auto& c : cases) {
        const int dw = c.sw + 14, dh = c.sh + 10;
        Image src = randomImage(rng, c.sw, c.sh), dst = randomImage(rng, dw, dh), want(dw, dh);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                Color d = dst.at(x, y);
                int sx = x - c.x, sy = y - c.y;
                if (sx >= 0 && sy >= 0 && sx < c.sw && sy < c.sh) {
                    Color s = src.at(sx, sy);
                    if (!c.scale.identity()) s = scaleRef(s, c.scale);
                    d = overRef(s, d);
                }
                want.set(x, y, d);
            }
        DrawOptions op;
        op.geo.translate(c.x, c.y);
        op.scale = c.scale;
        dst.draw(src, op);
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) ASSERT_EQ(dst.at(x, y), want.at(x, y)) << c.name << " at " << x << "," << y;
    }
}

// A fade (one factor on every channel) goes through a mask held to 1/255.
TEST(Composite, FadeIsTheScaledOverWithinOneStep) {
    std::mt19937 rng(11);
    for (float f : {0.45f, 0.5f, 0.1f, 0.99f}) {
        Image src = randomImage(rng, 16, 16), dst = randomImage(rng, 16, 16);
        std::vector<Color> ground;
        for (int i = 0; i < 256; ++i) ground.push_back(dst.at(i % 16, i / 16));
        DrawOptions op;
        op.scale = {f, f, f, f};
        dst.draw(src, op);
        for (int i = 0; i < 256; ++i) {
            Color want = overRef(scaleRef(src.at(i % 16, i / 16), op.scale), ground[std::size_t(i)]);
            ASSERT_LE(maxDiff(dst.at(i % 16, i / 16), want), 1) << "factor " << f << " pixel " << i;
        }
    }
}

// Nearest sampling takes the source pixel whose span holds the destination
// pixel's centre; at an exact edge, the one right of it.
TEST(Composite, NearestScalingPicksTheSamePixels) {
    Image src(8, 1);
    for (int x = 0; x < 8; ++x) src.set(x, 0, {std::uint8_t(x * 30), 0, 0, 255});
    struct tc {
        double scale, tx;
        std::vector<int> want;  // source column per destination pixel, -1 for none
    };
    const tc cases[] = {
        {0.5, 0, {1, 3, 5, 7, -1}},         // centres land on exact edges
        {0.25, 0, {2, 6, -1}},
        {2, 0, {0, 0, 1, 1, 2, 2, 3, 3}},
        {1.5, 0.25, {0, 0, 1, 2, 2, 3}},
        {2, -3, {1, 2, 2, 3, 3}},
    };
    for (const auto& c : cases) {
        Image dst(int(c.want.size()), 1);
        DrawOptions op;
        op.geo.scale(c.scale, 1).translate(c.tx, 0);
        dst.draw(src, op);
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            Color want = c.want[i] < 0 ? Color{} : src.at(c.want[i], 0);
            EXPECT_EQ(dst.at(int(i), 0), want) << "scale " << c.scale << " +" << c.tx << " pixel " << i;
        }
    }
    // Shrunk past what 16.16 fixed point holds: still the pixel under the centre.
    Image wide(40000, 1);
    wide.set(20000, 0, {0, 90, 0, 255});
    Image one(1, 1);
    DrawOptions op;
    op.geo.scale(1.0 / 40000, 1);
    one.draw(wide, op);
    EXPECT_EQ(one.at(0, 0), (Color{0, 90, 0, 255}));
}

// Linear sampling: opaque tiles scaled side by side leave no seam, the edge
// repeats for half a source pixel and stops there, and a part of a larger
// picture never takes colour from the pixels around it.
TEST(Composite, LinearScalingKeepsEdgesAndStaysInsideItsPart) {
    Image sheet(6, 2);
    sheet.fill({255, 0, 0, 255});                    // the neighbours
    sheet.sub({2, 0, 2, 2}).fill({0, 0, 200, 255});  // the part drawn
    Image part = sheet.sub({2, 0, 2, 2});
    Image dst(20, 20);
    DrawOptions op;
    op.filter = Filter::Linear;
    op.geo.scale(3, 3).translate(2.5, 2.5);  // covers 2.5 .. 8.5
    dst.draw(part, op);
    for (int y = 2; y <= 8; ++y)
        for (int x = 2; x <= 8; ++x) EXPECT_EQ(dst.at(x, y), (Color{0, 0, 200, 255})) << x << "," << y;
    // Half a source pixel (1.5 destination pixels) past the edge nothing is drawn.
    EXPECT_EQ(dst.at(1, 5), Color{});
    EXPECT_EQ(dst.at(10, 5), Color{});
    EXPECT_EQ(dst.at(5, 10), Color{});

    // A gradient stays within rounding of the 8-bit-weight interpolation.
    Image grad(2, 1);
    grad.set(0, 0, {0, 0, 0, 255});
    grad.set(1, 0, {255, 255, 255, 255});
    Image out(8, 1);
    DrawOptions lin;
    lin.filter = Filter::Linear;
    lin.geo.scale(4, 1);
    out.draw(grad, lin);
    for (int x = 0; x < 8; ++x) {
        double f = std::clamp((x + 0.5) / 4 - 0.5, 0.0, 1.0);
        EXPECT_NEAR(out.at(x, 0).r, 255 * f, 2) << x;
    }
}

// Pictures freed and made again at the same address and shape (the pixman
// pictures kept per thread are found by both) still draw their own pixels.
TEST(Composite, ReusedMemoryDrawsItsOwnPixels) {
    Image dst(4, 4);
    for (int i = 0; i < 50; ++i) {
        Image src(4, 4);
        src.fill({std::uint8_t(i), 0, 0, 255});
        dst.draw(src, 0, 0);
        ASSERT_EQ(dst.at(3, 3), (Color{std::uint8_t(i), 0, 0, 255})) << i;
        Image target(4, 4);
        target.fillRect(0, 0, 4, 4, {0, std::uint8_t(i), 0, 128});
        ASSERT_EQ(target.at(2, 2), (Color{0, std::uint8_t(i), 0, 128})) << i;
    }
}

// The glyph blend runs eight, four and one pixel at a time: every width,
// offset and clip, full and partial coverage, opaque and translucent
// colours, against the pixel-by-pixel rule.
TEST(Composite, MaskBlendAtEveryWidthAndClip) {
    std::mt19937 rng(3);
    const Color colours[] = {{0xea, 0xe0, 0xc8, 0xff}, {0x10, 0x20, 0x30, 0x30}};
    for (Color c : colours)
        for (int w = 1; w <= 37; ++w)
            for (int x : {-3, 0, 5, 30}) {
                const int h = 3, stride = w + 5;
                std::vector<std::uint8_t> mask(std::size_t(stride) * h);
                for (auto& m : mask) {
                    unsigned k = rng() % 3;
                    m = k == 0 ? 0 : k == 1 ? 255 : std::uint8_t(rng());
                }
                Image img = randomImage(rng, 40, 5);
                std::vector<Color> ground;
                for (int i = 0; i < 200; ++i) ground.push_back(img.at(i % 40, i / 40));
                img.blendMask(mask.data(), w, h, stride, x, 1, c);
                for (int i = 0; i < 200; ++i) {
                    int px = i % 40, py = i / 40, mx = px - x, my = py - 1;
                    Color want = ground[std::size_t(i)];
                    if (mx >= 0 && mx < w && my >= 0 && my < h) {
                        unsigned cov = mask[std::size_t(my) * stride + mx], k = cov + (cov >> 7);
                        auto sc = [&](unsigned ch) { return std::uint8_t(ch * k >> 8); };
                        Color s{sc(c.r), sc(c.g), sc(c.b), sc(c.a)};
                        if (cov) want = overRef(s, want);
                    }
                    ASSERT_EQ(img.at(px, py), want) << "width " << w << " at " << x << " pixel " << px << "," << py;
                }
            }
}

// Many tinted draws onto targets of many shapes: a target's picture and the
// tint's scratch picture may meet in one slot of the per-thread cache, and
// the draw must still end right.
TEST(Composite, TintedDrawsOntoManyShapesEndRight) {
    std::mt19937 rng(5);
    const ColorScale tint{0.25f, 1.0f, 0.5f, 1.0f};
    Image src = randomImage(rng, 5, 4);
    for (int i = 0; i < 3000; ++i) {
        const int w = 5 + i % 61, h = 4 + i / 61 % 47;
        Image dst(w, h);
        dst.fill({10, 20, 30, 255});
        DrawOptions op;
        op.geo.translate(w - 5, h - 4);
        op.scale = tint;
        dst.draw(src, op);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x)
                ASSERT_EQ(dst.at(w - 5 + x, h - 4 + y), overRef(scaleRef(src.at(x, y), tint), {10, 20, 30, 255}))
                    << "draw " << i << " pixel " << x << "," << y;
    }
}
