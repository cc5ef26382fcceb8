/*
 * Draws into small in-memory images and reads single pixels back to check fills, shared
 * sub-images, scaled draws, PNG round trips, text and mask blending. Colours are premultiplied
 * throughout, so translucent ones are either built with premultiply() or written with channels no
 * larger than their alpha. The two mask blend tests compare the image code with blendRef, a plain
 * scalar version of the same rule, and demand equal bytes. The text test has to load its font
 * before it measures or draws.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/embed.hpp"
#include "platform/gfx/image.hpp"
#include "platform/gfx/text.hpp"

using namespace platform::gfx;

TEST(Image, FillRectCoversPixelCentresAndBlendsTranslucentColours) {
    Image img(10, 10);
    img.fill({10, 20, 30, 255});
    img.fillRect(2.4, 2.6, 3, 2, {200, 0, 0, 255});
    // Centres 2.5..4.5 horizontally, 3.5 vertically (2.6 + 2 = 4.6).
    EXPECT_EQ(img.at(2, 3), (Color{200, 0, 0, 255}));
    EXPECT_EQ(img.at(4, 3), (Color{200, 0, 0, 255}));
    // The rectangle spans 2.4 to 5.4, and this column's centre at 5.5 lies just outside.
    EXPECT_EQ(img.at(5, 3), (Color{10, 20, 30, 255}));
    // Vertically it spans 2.6 to 4.6: the centre of row 2, at 2.5, is out, while that of row 4, at
    // 4.5, is in.
    EXPECT_EQ(img.at(2, 2), (Color{10, 20, 30, 255}));
    EXPECT_EQ(img.at(2, 4), (Color{200, 0, 0, 255}));
    img.fillRect(0, 0, 1, 1, premultiply(255, 255, 255, 128));
    auto c = img.at(0, 0);
    // Source-over on premultiplied values: 128 from the white plus 10 * 127 / 255, about 4, from
    // the ground gives 132.
    EXPECT_NEAR(c.r, 128 + 10 * 127 / 255, 2);
    EXPECT_EQ(c.a, 255);
}

TEST(Image, SubImagesShareAndClipTheirPixels) {
    Image img(8, 8);
    // The part covers columns and rows 2 to 5 of img and writes into the same pixels, so its fills
    // show up in the parent.
    Image part = img.sub({2, 2, 4, 4});
    EXPECT_EQ(part.width(), 4);
    part.fill({1, 2, 3, 255});
    EXPECT_EQ(img.at(2, 2), (Color{1, 2, 3, 255}));
    EXPECT_EQ(img.at(6, 6), Color{});
    // Coordinates are relative to the part, and the fill is clipped to the part's bounds, not the
    // parent's.
    part.fillRect(-10, -10, 100, 100, {9, 9, 9, 255});
    EXPECT_EQ(img.at(1, 1), Color{});
    // A rectangle running past the parent is cut to it: from column 6 of 8 only two remain.
    EXPECT_EQ(img.sub({6, 6, 10, 10}).width(), 2);
}

TEST(Image, ScaledAndTintedDraw) {
    Image src(2, 2);
    src.fill({255, 255, 255, 255});
    Image dst(10, 10);
    DrawOptions op;
    // The scale applies first and the shift after it, so two source pixels cover 1 to 7, which is
    // destination pixels 1 to 6. In the other order the shift would be scaled to 3.
    op.geo.scale(3, 3).translate(1, 1);
    op.scale = ColorScale::of({0, 128, 0, 128});
    dst.draw(src, op);
    EXPECT_EQ(dst.at(1, 1), (Color{0, 128, 0, 128}));
    EXPECT_EQ(dst.at(6, 6), (Color{0, 128, 0, 128}));
    EXPECT_EQ(dst.at(7, 7), Color{});
    EXPECT_EQ(dst.at(0, 0), Color{});
}

TEST(Image, PngRoundTripKeepsPixels) {
    Image img(3, 2);
    img.set(0, 0, {255, 0, 0, 255});
    // PNG stores straight alpha, so a translucent pixel tests the conversion both out of and back
    // into premultiplied form.
    img.set(2, 1, premultiply(0, 0, 255, 128));
    for (auto effort : {pngEffort::small, pngEffort::fast}) {
        auto png = encodePNG(img, false, effort);
        ASSERT_TRUE(png) << png.error().text();
        auto back = decodeImage(*png, "x.png");
        ASSERT_TRUE(back) << back.error().text();
        EXPECT_EQ(back->at(0, 0), (Color{255, 0, 0, 255}));
        EXPECT_EQ(back->at(2, 1), img.at(2, 1));
        EXPECT_EQ(back->at(1, 0), Color{});
    }
    // Undecodable bytes come back as a false result that the caller can test.
    EXPECT_FALSE(decodeImage(std::vector<std::uint8_t>{1, 2, 3}, "bad.png"));
}

// Both encoders, opaque and with alpha, over rows that differ: the cheap
// filter of the quick one must still give back every pixel.
TEST(Image, PngRoundTripAtEveryEffort) {
    // The blue value x * y reaches 36 * 22 = 792 and wraps in its byte, so neighbouring rows
    // differ in more than a constant step.
    Image img(37, 23);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.set(x, y, premultiply(std::uint8_t(x * 7), std::uint8_t(y * 11), std::uint8_t(x * y), 255));
    for (auto effort : {pngEffort::small, pngEffort::fast}) {
        SCOPED_TRACE(effort == pngEffort::fast ? "fast" : "small");
        auto png = encodePNG(img, true, effort);
        ASSERT_TRUE(png) << png.error().text();
        auto back = decodeImage(*png, "x.png");
        ASSERT_TRUE(back) << back.error().text();
        ASSERT_EQ(back->width(), 37);
        ASSERT_EQ(back->height(), 23);
        // Mismatches are counted, so a broken encoder gives one failure and not one for each
        // pixel.
        int differ = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) differ += back->at(x, y) != img.at(x, y);
        EXPECT_EQ(differ, 0);
    }
}

TEST(Text, MeasuresGrowWithSizeAndDrawInk) {
    // The measurements below depend on this font, so the test stops here if it does not load.
    ASSERT_TRUE(loadFont(platform::embeddedFile("fonts/Mplus1-Regular.otf")));
    EXPECT_EQ(textAdvance("", 16), 0);
    double a = textAdvance("Quorvane", 16), b = textAdvance("Quorvane", 32);
    EXPECT_GT(a, 30);
    EXPECT_NEAR(b, 2 * a, a * 0.1);
    EXPECT_NE(textAdvance("x", 11.5), textAdvance("x", 11)) << "half-pixel sizes are faces of their own";
    Image img(200, 40);
    renderText(img, "Hello", 2, 2, 20, {255, 255, 255, 255});
    // A new image starts clear, so any pixel with alpha was put there by the text.
    int ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) ink += img.at(x, y).a > 0;
    EXPECT_GT(ink, 50);
}

namespace {
// Coverage of a colour over a pixel, one channel at a time: the reference the
// fast text blend must match exactly.
platform::gfx::Color blendRef(platform::gfx::Color c, unsigned cov, platform::gfx::Color d) {
    // Maps coverage 0..255 to 0..256, so full coverage keeps a channel exact after the shift by 8.
    // Coverage 128 gives k = 129, and a channel of 200 becomes 200 * 129 >> 8 = 100.
    unsigned k = cov + (cov >> 7);
    auto sc = [&](unsigned ch) { return k >= 256 ? ch : ch * k >> 8; };
    unsigned sr = sc(c.r), sg = sc(c.g), sb = sc(c.b), sa = sc(c.a);
    if (sa == 255) return {std::uint8_t(sr), std::uint8_t(sg), std::uint8_t(sb), 255};
    // Low coverage can round a faint colour away entirely: a channel of 1 at coverage 100 gives
    // 100 >> 8 = 0, and the ground stays as it was.
    if (sa == 0 && sr == 0 && sg == 0 && sb == 0) return d;
    // Rounded x * y / 255 without a division: 200 * 100 gives 78, from 78.43.
    auto mul = [](unsigned x, unsigned y) {
        unsigned t = x * y + 128;
        return (t + (t >> 8)) >> 8;
    };
    unsigned inv = 255 - sa;
    // While s is no larger than sa the sum cannot pass 255, whatever the ground holds, because
    // mul(dd, inv) is at most inv.
    auto ch = [&](unsigned s, unsigned dd) { return std::uint8_t(std::min(255u, s + mul(dd, inv))); };
    return {ch(sr, d.r), ch(sg, d.g), ch(sb, d.b), ch(sa, d.a)};
}
}  // namespace

TEST(ImageBlend, MaskBlendMatchesTheChannelByChannelRule) {
    using platform::gfx::Color;
    const Color colours[] = {{0xea, 0xe0, 0xc8, 0xff}, {0xd4, 0xaa, 0x4f, 0xff}, {0x2f, 0x56, 0x8f, 0xc0},
                             {0, 0, 0, 0x80}, {0xff, 0xff, 0xff, 0xff}, {0x10, 0x20, 0x30, 0x30}};
    const Color grounds[] = {{0x17, 0x15, 0x12, 0xff}, {0, 0, 0, 0}, {0xff, 0xff, 0xff, 0xff}, {0x40, 0x20, 0x10, 0x80}};
    std::uint8_t mask[256];
    // Pixel i gets coverage i, so one row 256 wide runs through every coverage value.
    for (int i = 0; i < 256; ++i) mask[i] = std::uint8_t(i);
    for (auto c : colours)
        for (auto gnd : grounds) {
            platform::gfx::Image img(256, 1);
            img.fill(gnd);
            img.blendMask(mask, 256, 1, 256, 0, 0, c);
            for (int i = 0; i < 256; ++i) {
                Color want = blendRef(c, unsigned(i), gnd), got = img.at(i, 0);
                ASSERT_EQ(got, want) << "coverage " << i << " colour " << int(c.r) << "," << int(c.a);
            }
        }
}

// Every coverage over every value a ground's channel may hold, also grounds
// whose channels exceed their alpha (nothing outside guarantees a
// premultiplied canvas): the fast blend keeps the rule without saturating.
TEST(ImageBlend, MaskBlendKeepsTheRuleOverEveryGroundValue) {
    using platform::gfx::Color;
    const Color colours[] = {{0xea, 0xe0, 0xc8, 0xff}, {0x2f, 0x56, 0x8f, 0xc0}, {0x01, 0x00, 0x01, 0x01},
                             {0, 0, 0, 0}, {0x7f, 0x80, 0x00, 0x80}};
    // Each row: every coverage once, then whole-coverage runs (the opaque shortcut).
    constexpr int w = 256 + 24, h = 256;
    // Filling with 255 first leaves the last 24 columns at full coverage once the loop has written
    // the first 256.
    std::vector<std::uint8_t> mask(std::size_t(w) * h, 255);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 256; ++i) mask[std::size_t(y) * w + i] = std::uint8_t(i);
    for (auto c : colours) {
        // Over the 256 rows each ground channel takes every byte value once; alpha does too, since
        // 7 is odd. Row 200 has red 200 over alpha 1400 mod 256 = 120, a channel above its alpha.
        platform::gfx::Image img(w + 3, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w + 3; ++x)
                img.set(x, y, {std::uint8_t(y), std::uint8_t(255 - y), std::uint8_t(y ^ 0x5a), std::uint8_t(y * 7)});
        // Three pixels in, so the rows' vector steps start off the image's own alignment.
        img.blendMask(mask.data(), w, h, w, 3, 0, c);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The blend has overwritten the image, so the ground is computed again and must
                // use the same formula as the fill above.
                Color gnd{std::uint8_t(y), std::uint8_t(255 - y), std::uint8_t(y ^ 0x5a), std::uint8_t(y * 7)};
                Color want = blendRef(c, mask[std::size_t(y) * w + x], gnd), got = img.at(x + 3, y);
                ASSERT_EQ(got, want) << "coverage " << int(mask[std::size_t(y) * w + x]) << " ground " << y
                                     << " colour " << int(c.r) << "," << int(c.a);
            }
    }
}
