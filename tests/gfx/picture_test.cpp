// Outside pictures through the bounded decoders: what they read and what they refuse.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <string>
#include <vector>

#include "platform/gfx/image.hpp"
#include "platform/gfx/picture.hpp"

using namespace platform::gfx;

namespace {

// A JPEG of w x h pixels of one grey, progressive when asked.
std::vector<std::uint8_t> greyJPEG(int w, int h, std::uint8_t v, bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before the create call, which may already report
    // through it.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    // The defaults depend on the input colour space, so that is set first; the progressive script
    // then replaces the default scans and must precede the start.
    jpeg_set_defaults(&c);
    if (progressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<std::uint8_t> row(std::size_t(w), v);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // The library allocates out and settles its address and size only on finishing, so the copy is
    // made after that and before the free.
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

// Red is the lowest byte of a pixel, as in 0xAABBGGRR.
std::uint8_t redOf(const Image& img, int x, int y) { return std::uint8_t(img.row(y)[x] & 0xff); }

}  // namespace

TEST(Picture, ReadsPNGAndJPEGWithinTheirLimits) {
    auto ctx = platform::Context::background();
    Image src(5, 3);
    src.fillRect(0, 0, 5, 3, Color{200, 10, 20, 255});
    auto png = encodePNG(src, true);
    ASSERT_TRUE(png);
    auto got = decodePicture(*png, 2048, ctx);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->width(), 5);
    EXPECT_EQ(got->height(), 3);
    EXPECT_EQ(redOf(*got, 4, 2), 200);

    // Both codings must read alike; the slack of 2 allows for JPEG's loss.
    for (bool progressive : {false, true}) {
        auto jpg = greyJPEG(16, 8, 128, progressive);
        auto j = decodePicture(jpg, 2048, ctx);
        ASSERT_TRUE(j) << j.error().text();
        EXPECT_EQ(j->width(), 16);
        EXPECT_EQ(j->height(), 8);
        EXPECT_NEAR(redOf(*j, 3, 3), 128, 2);
    }

    // side is the limit handed to decodePicture. The first two rows are one pixel over it: 5 wide
    // against 4, and 16 against 15.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t side;
    };
    // The closing IEND chunk is 12 bytes, so dropping 20 also cuts into the chunk before it.
    auto cut = *png;
    cut.resize(cut.size() - 20);
    auto jcut = greyJPEG(64, 64, 9, false);
    jcut.resize(jcut.size() / 2);
    for (const auto& c : std::vector<Case>{
             {"PNG over the side", *png, 4},
             {"JPEG over the side", greyJPEG(16, 8, 1, false), 15},
             {"PNG cut short", cut, 2048},
             {"JPEG cut short", jcut, 2048},
             {"GIF", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, 2048},
             {"TIFF", {'I', 'I', 42, 0, 8, 0, 0, 0}, 2048},
             {"nothing", {}, 2048},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decodePicture(c.bytes, c.side, ctx));
    }
    // The time limit: a context at its end decodes nothing.
    auto over = ctx.withCancel();
    // The same PNG decoded above under a live context, so only the cancelled one can explain the
    // refusal here.
    over.cancel();
    EXPECT_FALSE(decodePicture(*png, 2048, over));
    EXPECT_FALSE(decodePicture(greyJPEG(16, 8, 1, true), 2048, over));
}
