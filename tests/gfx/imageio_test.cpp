// Pictures from outside: only PNG, GIF, JPEG and TIFF, and their header's size
// is checked before anything is decoded.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/image.hpp"

using namespace platform::gfx;

namespace {

using bytes = std::vector<std::uint8_t>;

// Big-endian, as PNG stores its numbers: 20000 (0x4e20) becomes 00 00 4e 20. The four bytes must
// already exist, since b is not grown here.
void put32be(bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}
// Little-endian, for the GIF and TIFF fields. Only the low 16 bits of v are kept, so a 32-bit
// value takes a second call with v >> 16.
void put16le(bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        // 0u - (c & 1) is all ones when the low bit is set and zero when it is not, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// Signature, an IHDR of w by h (RGBA, with a correct CRC) and the start of an IDAT: 157 bytes.
bytes pngHeaderOnly(std::uint32_t w, std::uint32_t h) {
    bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // 8 signature + 4 length + 4 type + 13 data + 4 CRC = 33. The list above holds only 16 bytes,
    // so this must come before the writes below.
    b.resize(33);
    put32be(b, 16, w);
    put32be(b, 20, h);
    b[24] = 8;  // bit depth
    b[25] = 6;  // RGBA
    // A PNG chunk's CRC covers its type and data but not its length: 4 + 13 = 17 bytes from offset
    // 12. Computed last, because it depends on every field set above.
    put32be(b, 29, crc32(b.data() + 12, 17));
    bytes idat = {0, 0, 0, 112, 'I', 'D', 'A', 'T', 0x78, 0x9c};
    idat.resize(124, 0);
    b.insert(b.end(), idat.begin(), idat.end());
    return b;
}

// Two pixels, red then blue.
bytes gif2x1() {
    return {'G', 'I', 'F', '8', '9', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0xff,
            0x2c, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0a, 0, 0x3b};
}

// Two grey pixels, black then white, uncompressed.
bytes tiff2x1() {
    bytes b = {'I', 'I', 42, 0, 8, 0, 0, 0, 9, 0};
    // One 12-byte directory entry: tag, type, a count of 1, value. In little-endian a 16-bit value
    // (type 3) fills the low half of the value field, so the same writes serve type 4.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t v) {
        bytes e(12, 0);
        put16le(e, 0, tag);
        put16le(e, 2, type);
        put16le(e, 4, 1);
        put16le(e, 8, v & 0xffff);
        put16le(e, 10, v >> 16);
        b.insert(b.end(), e.begin(), e.end());
    };
    entry(256, 3, 2);    // width
    entry(257, 3, 1);    // length
    entry(258, 3, 8);    // bits per sample
    entry(259, 3, 1);    // no compression
    entry(262, 3, 1);    // black is zero
    // The pixels follow the 10 bytes above, nine entries and a 4-byte end of directory: 10 + 9 *
    // 12 + 4 = 122. Adding an entry changes this offset and the count of 9.
    entry(273, 4, 122);  // strip offset
    entry(277, 3, 1);    // samples per pixel
    entry(278, 3, 1);    // rows per strip
    entry(279, 4, 2);    // strip bytes
    b.insert(b.end(), {0, 0, 0, 0, 0x00, 0xff});
    return b;
}

// Well formed, so it can only be refused for its kind. Its row of 6 bytes is padded to 8, giving
// 54 + 8 = 62.
bytes bmp2x1() {
    bytes b = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0};
    b.resize(54, 0);
    b.insert(b.end(), {0, 0, 255, 255, 0, 0, 0, 0});
    return b;
}

bytes jpeg(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0, 200, 0, 255));
    bytes out(64 * 1024);
    SDL_RWops* rw = SDL_RWFromMem(out.data(), int(out.size()));
    int rc = IMG_SaveJPG_RW(s, rw, 0, 90);
    // The stream's position is the number of bytes written, so it is read before the close. A
    // failed save gives an empty vector, which callers check for.
    out.resize(rc == 0 ? std::size_t(SDL_RWtell(rw)) : 0);
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

// Records the largest block asked of SDL's allocator; passes everything on.
std::atomic<std::size_t> largest{0};
SDL_malloc_func realMalloc;
SDL_calloc_func realCalloc;
SDL_realloc_func realRealloc;
SDL_free_func realFree;
void note(std::size_t n) {
    // A failed exchange reloads was, so the loop ends once n is stored or another thread has
    // recorded something at least as large.
    for (std::size_t was = largest; n > was && !largest.compare_exchange_weak(was, n);) {
    }
}
void* countMalloc(size_t n) {
    note(n);
    return realMalloc(n);
}
void* countCalloc(size_t n, size_t m) {
    note(n * m);
    return realCalloc(n, m);
}
void* countRealloc(void* p, size_t n) {
    note(n);
    return realRealloc(p, n);
}

// Counts for as long as it lives. The real functions are fetched before the counting ones go in,
// since those call through them. Two must not overlap: the second would save the counting
// functions as the real ones, and they would call themselves.
struct allocWatch {
    allocWatch() {
        SDL_GetMemoryFunctions(&realMalloc, &realCalloc, &realRealloc, &realFree);
        SDL_SetMemoryFunctions(countMalloc, countCalloc, countRealloc, realFree);
        largest = 0;
    }
    ~allocWatch() { SDL_SetMemoryFunctions(realMalloc, realCalloc, realRealloc, realFree); }
};

}  // namespace

TEST(DecodeImage, AHugeSizeInTheHeaderIsRefusedBeforeAnyPixelIsAllocated) {
    bytes png = pngHeaderOnly(20000, 20000);
    ASSERT_EQ(png.size(), 157u);
    allocWatch watch;
    auto img = decodeImage(png, "huge.png");
    ASSERT_FALSE(img);
    // The size in the message shows that the header was the reason, not the unusable IDAT after
    // it. As RGBA the pixels would take 1.6 GB, against the 1 MiB allowed below.
    EXPECT_NE(img.error().text().find("20000 by 20000"), std::string::npos) << img.error().text();
    EXPECT_LT(largest.load(), std::size_t(1) << 20);
}

TEST(DecodeImage, OnlyFourKindsAndAtMost2048PixelsASide) {
    bytes wideGif = gif2x1();
    put16le(wideGif, 24, 2049);  // the frame, inside a small screen
    bytes tallTiff = tiff2x1();
    // Past the 10 bytes before the entries and the 12 of the width entry, 8 into the length entry:
    // its value.
    put16le(tallTiff, 10 + 12 + 8, 4096);
    bytes bigJpeg = jpeg(8, 8);
    ASSERT_FALSE(bigJpeg.empty()) << IMG_GetError();
    // Looks for the baseline frame header, ff c0, whose height starts 5 bytes on: 00 08 becomes 0b
    // 08. If it were not found, the picture would stay 8 by 8 and its row would fail.
    for (std::size_t i = 2; i + 9 < bigJpeg.size(); ++i)
        if (bigJpeg[i] == 0xff && bigJpeg[i + 1] == 0xc0) {
            bigJpeg[i + 5] = 0x0b;  // 8 -> 2824 rows
            break;
        }
    bytes xcf = {'g', 'i', 'm', 'p', ' ', 'x', 'c', 'f', ' ', 'f', 'i', 'l', 'e', 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0};
    bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 0, 0, 255, 255, 0, 0};
    struct Case {
        const char* name;
        bytes data;
    } cases[] = {
        {"wide.gif", wideGif},        {"tall.tif", tallTiff},  {"big.jpg", bigJpeg},
        {"zero.png", pngHeaderOnly(0, 5)}, {"x.bmp", bmp2x1()}, {"x.xcf", xcf},
        {"x.tga", tga},               {"cut.gif", bytes(wideGif.begin(), wideGif.begin() + 20)},
    };
    for (const auto& c : cases) {
        auto img = decodeImage(c.data, c.name);
        // The message is built only when the check fails, so img is read only when it holds a
        // picture.
        EXPECT_FALSE(img) << c.name << " decoded as " << img->width() << "x" << img->height();
    }
}

TEST(DecodeImage, SmallPicturesOfTheFourKindsDecode) {
    Image px(3, 2);
    px.fill({0, 0, 255, 255});
    auto png = encodePNG(px, true);
    ASSERT_TRUE(png);
    auto jpg = jpeg(5, 4);
    ASSERT_FALSE(jpg.empty()) << IMG_GetError();
    struct Case {
        const char* name;
        bytes data;
        int w, h;
        Color first;
    } cases[] = {
        {"a.png", *png, 3, 2, {0, 0, 255, 255}},
        {"a.gif", gif2x1(), 2, 1, {255, 0, 0, 255}},
        {"a.tif", tiff2x1(), 2, 1, {0, 0, 0, 255}},
        {"a.jpg", jpg, 5, 4, {0, 200, 0, 255}},
    };
    for (const auto& c : cases) {
        auto img = decodeImage(c.data, c.name);
        ASSERT_TRUE(img) << c.name << ": " << img.error().text();
        EXPECT_EQ(img->width(), c.w) << c.name;
        EXPECT_EQ(img->height(), c.h) << c.name;
        Color got = img->at(0, 0);
        // The slack is for JPEG, which is lossy; the other three share it.
        EXPECT_NEAR(got.r, c.first.r, 8) << c.name;
        EXPECT_NEAR(got.g, c.first.g, 8) << c.name;
        EXPECT_NEAR(got.b, c.first.b, 8) << c.name;
    }
}
