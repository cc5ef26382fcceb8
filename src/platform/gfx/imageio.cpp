// Decoding pictures through SDL_image; encoding PNG through libpng.
#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/gfx/image.hpp"

namespace platform::gfx {

namespace {
// IMG_Init runs once per process even when threads decode at the same time; later calls only pass
// the flag. GIF has no flag here because SDL_image reads it without an outside library.
void initImageLib() {
    static std::once_flag once;
    std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_TIF); });
}


enum class kind { png, gif, jpeg, tiff };

// What a parser learns before decoding. The sides start at 0, which readHeader refuses.
struct header {
    kind k;
    std::uint32_t w = 0, h = 0;
};

// Bytes are combined by shifts, so the result doesn't depend on the machine's byte order or
// alignment: 01 02 gives 258 in be16 and 513 in le16. None of the four checks bounds; the caller
// must have done so.
std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[1]) << 8 | p[0]; }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le32(const std::uint8_t* p) { return le16(p + 2) << 16 | le16(p); }

// The 24 bytes asked for are 8 of signature, 4 of chunk length, 4 of chunk type and 4 for each
// side.
Expect<header> pngHeader(std::span<const std::uint8_t> b) {
    // Signature, then the first chunk must be IHDR with 13 bytes.
    if (b.size() < 24 || be32(b.data() + 8) != 13 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return fail("image: the PNG header is damaged");
    return header{kind::png, be32(b.data() + 16), be32(b.data() + 20)};
}

// The logical screen, and the first frame (the one decoded) inside it.
Expect<header> gifHeader(std::span<const std::uint8_t> b) {
    auto bad = [] { return fail("image: the GIF header is damaged"); };
    if (b.size() < 13) return bad();
    header h{kind::gif, le16(b.data() + 6), le16(b.data() + 8)};
    // The 6-byte signature and the 7-byte screen descriptor end here.
    std::size_t i = 13;
    // The low three bits n stand for 2^(n+1) colours of 3 bytes: n = 7 gives 3 << 8 = 768 bytes to
    // skip.
    if (b[10] & 0x80) i += 3u << ((b[10] & 7) + 1);  // the global colour table
    while (i < b.size()) {
        if (b[i] == 0x2c) {  // an image descriptor
            if (i + 10 > b.size()) return bad();
            // A frame may be larger than the screen, so the larger side counts: a 300 wide frame
            // on a 100 wide screen is checked as 300.
            h.w = std::max(h.w, le16(b.data() + i + 5));
            h.h = std::max(h.h, le16(b.data() + i + 7));
            return h;
        }
        if (b[i] != 0x21 || i + 2 > b.size()) return bad();  // only extensions come before it
        // Past the introducer and the label come sub-blocks, each a length byte followed by that
        // many bytes, until a zero length.
        i += 2;
        while (i < b.size() && b[i] != 0) i += b[i] + 1u;  // the extension's sub-blocks
        // Steps over the zero length. If the data ran out instead, i is now past the end and the
        // outer loop stops, which reports damage.
        ++i;
    }
    return bad();
}

// The first frame header (SOFn) gives the size; other segments are skipped.
Expect<header> jpegHeader(std::span<const std::uint8_t> b) {
    auto bad = [] { return fail("image: the JPEG header is damaged"); };
    // Starts after the two-byte start marker, which readHeader has already matched.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xff) return bad();
        std::uint8_t m = b[i + 1];
        // Moves by one byte only, since the next 0xff may itself begin the marker.
        if (m == 0xff) {  // fill byte
            ++i;
            continue;
        }
        if (m == 0x01 || (m >= 0xd0 && m <= 0xd7)) {  // markers without a segment
            i += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker, so 16 here moves i by 18 below.
        std::uint32_t len = be16(b.data() + i + 2);
        if (len < 2) return bad();
        // C4, C8 and CC lie in the same range but are not frame headers.
        if (m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc) {
            // Marker, length, precision, height and width take 2 + 2 + 1 + 2 + 2 = 9 bytes; the
            // length covers the last 7.
            if (len < 7 || i + 9 > b.size()) return bad();
            // Height is stored before width, hence the later offset for w.
            return header{kind::jpeg, be16(b.data() + i + 7), be16(b.data() + i + 5)};
        }
        if (m == 0xda || m == 0xd9) return bad();  // data or the end before any frame header
        i += 2 + len;
    }
    return bad();
}

// Width and length from the first directory (the one decoded).
Expect<header> tiffHeader(std::span<const std::uint8_t> b) {
    auto bad = [] { return fail("image: the TIFF header is damaged"); };
    if (b.size() < 8) return bad();
    const bool le = b[0] == 'I';
    // Both readers follow the file's byte order and check no bounds, so each range is tested
    // before they are used.
    auto u16 = [&](std::size_t at) { return le ? le16(b.data() + at) : be16(b.data() + at); };
    auto u32 = [&](std::size_t at) { return le ? le32(b.data() + at) : be32(b.data() + at); };
    if (u16(2) != 42) return bad();  // classic TIFF only
    std::size_t dir = u32(4);
    if (dir < 8 || dir + 2 > b.size()) return bad();
    // Entries are 12 bytes: tag, type, count and a 4-byte value field. The check below covers the
    // whole table, so the loop needs none.
    std::size_t n = u16(dir);
    if (dir + 2 + n * 12 > b.size()) return bad();
    header h{kind::tiff};
    bool haveW = false, haveH = false;
    for (std::size_t e = dir + 2; e < dir + 2 + n * 12; e += 12) {
        std::uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
        if ((tag != 256 && tag != 257) || count != 1) continue;
        // A 16-bit value (type 3) fills only the first two bytes of its field. Read as 32 bits in
        // a big-endian file, 640 would become 640 << 16.
        std::uint32_t v = type == 3 ? u16(e + 8) : type == 4 ? u32(e + 8) : 0;
        if (type != 3 && type != 4) return bad();
        (tag == 256 ? h.w : h.h) = v;
        (tag == 256 ? haveW : haveH) = true;
    }
    if (!haveW || !haveH) return bad();
    return h;
}

// The kind and size of a picture from its first bytes; other kinds are refused.
Expect<header> readHeader(std::span<const std::uint8_t> b, SDL_RWops* rw, std::uint32_t maxSide) {
    const auto* p = b.data();
    // Stays a failure unless a branch replaces it. Each branch tests the length before comparing
    // bytes, and both the signature and SDL_image's own probe must agree.
    Expect<header> h = fail("image: not a PNG, GIF, JPEG or TIFF picture");
    if (b.size() >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && IMG_isPNG(rw)) h = pngHeader(b);
    else if (b.size() >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0) && IMG_isGIF(rw))
        h = gifHeader(b);
    else if (b.size() >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff && IMG_isJPG(rw)) h = jpegHeader(b);
    else if (b.size() >= 4 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0) && IMG_isTIF(rw))
        h = tiffHeader(b);
    if (!h) return h;
    // The limit is inclusive: with 2048, a side of 2048 passes, while 2049 or 0 is refused.
    if (h->w == 0 || h->h == 0 || h->w > maxSide || h->h > maxSide)
        return fail("image: a picture of " + std::to_string(h->w) + " by " + std::to_string(h->h) +
                    " pixels is not shown (at most " + std::to_string(maxSide) + " a side)");
    return h;
}

// Calls the loader of the kind already checked, so SDL_image doesn't choose a format itself. The
// caller frees the surface; null means failure.
SDL_Surface* load(kind k, SDL_RWops* rw) {
    switch (k) {
        case kind::png: return IMG_LoadPNG_RW(rw);
        case kind::gif: return IMG_LoadGIF_RW(rw);
        case kind::jpeg: return IMG_LoadJPG_RW(rw);
        case kind::tiff: return IMG_LoadTIF_RW(rw);
    }
    return nullptr;
}
}  // namespace

Expect<Image> decodeImage(std::span<const std::uint8_t> bytes, std::string_view nameHint, std::uint32_t maxSide) {
    initImageLib();
    if (bytes.empty()) return fail("image: no data");
    // SDL takes the size as an int, so the cast below must not overflow.
    if (bytes.size() > std::size_t(INT_MAX)) return fail("image: too large");
    // The stream reads the caller's bytes in place, so they must outlive it. Both paths after
    // readHeader close it.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return fail(std::string("image: ") + SDL_GetError());
    // The content decides the format, and the header's size is checked before anything is decoded.
    auto head = readHeader(bytes, rw, maxSide);
    if (!head) {
        SDL_RWclose(rw);
        return fail(head.error());
    }
    SDL_Surface* s = load(head->k, rw);
    SDL_RWclose(rw);
    if (!s) return fail(std::string("image: cannot decode ") + std::string(nameHint) + ": " + IMG_GetError());
    // Tests the real surface against the limit again before a second buffer is allocated for the
    // conversion.
    if (s->w <= 0 || s->h <= 0 || s->w > int(maxSide) || s->h > int(maxSide)) {
        SDL_FreeSurface(s);
        return fail("image: the decoded picture has another size than its header");
    }
    // RGBA32 means the bytes R, G, B, A in memory order on any machine, as the loop below indexes
    // them. The result is a new surface, so s can go at once.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!c) return fail(std::string("image: ") + SDL_GetError());
    Image img(c->w, c->h);
    SDL_LockSurface(c);
    for (int y = 0; y < c->h; ++y) {
        // Rows are found by pitch, since a surface may pad them beyond w * 4 bytes.
        const auto* src = static_cast<const std::uint8_t*>(c->pixels) + std::size_t(y) * c->pitch;
        auto* dst = img.row(y);
        for (int x = 0; x < c->w; ++x) {
            auto p = premultiply(src[x * 4], src[x * 4 + 1], src[x * 4 + 2], src[x * 4 + 3]);
            // Red goes in the lowest byte: 1, 2, 3, 4 packs to 0x04030201.
            dst[x] = std::uint32_t(p.r) | (std::uint32_t(p.g) << 8) | (std::uint32_t(p.b) << 16) |
                     (std::uint32_t(p.a) << 24);
        }
    }
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return img;
}

namespace {
// Shared state of the callbacks, given to libpng as both its error and its I/O pointer. The byte
// vector belongs to encodePNG.
struct pngOut {
    std::vector<std::uint8_t>* bytes = nullptr;
    std::string why;
    std::jmp_buf jump;
};

// libpng requires that an error handler never returns. The message is copied first, then control
// jumps back to the setjmp in writePNG.
void pngOutFail(png_structp png, png_const_charp msg) {
    auto* o = static_cast<pngOut*>(png_get_error_ptr(png));
    o->why = msg;
    std::longjmp(o->jump, 1);
}
void pngOutWarn(png_structp, png_const_charp) {}
void pngOutWrite(png_structp png, png_bytep p, png_size_t n) {
    auto* o = static_cast<pngOut*>(png_get_io_ptr(png));
    o->bytes->insert(o->bytes->end(), p, p + n);
}
// Must exist although it does nothing: given null, libpng would use its default flush, which
// treats the I/O pointer as a FILE.
void pngOutFlush(png_structp) {}

// Everything that must be destroyed lives outside the frame setjmp returns to.
struct pngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Runs on every way out of encodePNG, including after a jump, and copes with either pointer
    // still being null.
    ~pngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// Returns false on failure, with o.why set if libpng reported an error. The vectors and structs
// come from the caller because longjmp skips destructors and leaves changed locals of this frame
// undefined.
bool writePNG(pngOut& o, pngWriter& w, const std::vector<std::uint8_t>& px, std::vector<png_bytep>& rows, int width,
              int height, bool opaque, pngEffort effort) {
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &o, pngOutFail, pngOutWarn);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    // Gives 0 when first passed and 1 when pngOutFail jumps here, so it must come before the
    // writing calls.
    if (setjmp(o.jump)) return false;
    png_set_write_fn(w.png, &o, pngOutWrite, pngOutFlush);
    if (effort == pngEffort::fast) {
        // One cheap filter and the fastest deflate: about a fifth of the time
        // for files a little larger, which is what a picture taken every few
        // frames wants.
        png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
        png_set_compression_level(w.png, 1);
    }
    png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(w.png, w.info);
    // Opaque rows keep their fourth byte in memory; libpng drops it.
    if (opaque) png_set_filler(w.png, 0, PNG_FILLER_AFTER);
    // libpng wants a pointer to each row. Rows are packed, so at width 3 the second starts at byte
    // 12.
    rows.resize(std::size_t(height));
    for (int y = 0; y < height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(px.data() + std::size_t(y) * std::size_t(width) * 4);
    png_write_image(w.png, rows.data());
    png_write_end(w.png, nullptr);
    return true;
}
}  // namespace

Expect<std::vector<std::uint8_t>> encodePNG(const Image& img, bool opaque, pngEffort effort) {
    if (img.empty()) return fail("image: nothing to encode");
    // Four bytes a pixel even when opaque, as writePNG's row step expects.
    const auto px = img.straightRGBA(opaque);
    std::vector<std::uint8_t> out;
    std::vector<png_bytep> rows;
    pngOut o;
    o.bytes = &out;
    pngWriter w;
    // An empty reason means that a libpng struct could not be created, hence "no memory".
    if (!writePNG(o, w, px, rows, img.width(), img.height(), opaque, effort) || out.empty())
        return fail("image: cannot encode PNG: " + (o.why.empty() ? std::string("no memory") : o.why));
    return out;
}

Status savePNG(const Image& img, const std::string& path, bool opaque, pngEffort effort) {
    // Encoding comes before fopen, because "wb" empties a file already at that path.
    QV_TRY(auto png, encodePNG(img, opaque, effort));
    std::FILE* f = std::fopen(path.c_str(), "wb");  // 0666 before the umask
    if (!f) return fail("image: cannot create " + path);
    bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first in the expression so that it runs even after a short write. It also
    // flushes buffered bytes, so a full disk may show up only here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) return fail("image: cannot write " + path);
    return {};
}

}  // namespace platform::gfx
