/*
 * Builds PNG files byte by byte and answers picture requests with them. A request's last path
 * segment goes through serveImages to fixedPicture, which makes the picture anew, and solidPNG is
 * pixelPNG with one colour everywhere. pixelPNG gathers the rows, wraps them in an uncompressed
 * zlib stream and frames the result with chunk, which relies on be32 and crc32.
 */
#include "fake/images.hpp"

#include <array>
#include <cstdint>
#include <functional>

namespace fake {

namespace {

// The CRC-32 that PNG uses, over s from index from on, one table lookup per byte; no bytes give 0.
std::uint32_t crc32(const std::string& s, std::size_t from) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = from; i < s.size(); ++i) c = table[(c ^ std::uint8_t(s[i])) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// Appends v high byte first, the order PNG and the zlib checksum need.
void be32(std::string& out, std::uint32_t v) {
    for (int k = 3; k >= 0; --k) out += char((v >> (8 * k)) & 0xff);
}

// The length counts data alone, while the checksum covers the type as well.
void chunk(std::string& out, const char* type, const std::string& data) {
    be32(out, std::uint32_t(data.size()));
    std::string body = type + data;
    out += body;
    be32(out, crc32(body, 0));
}

}  // namespace

std::string solidPNG(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    return pixelPNG(w, h, [&](int, int) { return std::array<unsigned char, 3>{r, g, b}; });
}

std::string pixelPNG(int w, int h, const std::function<std::array<unsigned char, 3>(int x, int y)>& at) {
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < w; ++x) {
            const auto px = at(x, y);
            raw += {char(px[0]), char(px[1]), char(px[2])};
        }
    }
    // zlib stream of stored blocks.
    std::string z = "\x78\x01";
    // A stored block's length has 16 bits, hence the 65535 limit: a 600 by 300 picture has 300 *
    // 1801 = 540300 raw bytes and takes nine blocks. Empty input still gets one final block.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n >= raw.size();
        z += char(last ? 1 : 0);
        z += char(n & 0xff);
        z += char(n >> 8);
        // The length's complement follows it, low byte first, as deflate requires.
        z += char(~n & 0xff);
        z += char((~n >> 8) & 0xff);
        z.append(raw, at, n);
        at += n;
        if (last) break;
    }
    // Adler-32 over the raw rows, not over the block headers.
    std::uint32_t a = 1, b2 = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b2 = (b2 + a) % 65521;
    }
    be32(z, (b2 << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    be32(ihdr, std::uint32_t(w));
    be32(ihdr, std::uint32_t(h));
    ihdr += {8, 2, 0, 0, 0};  // 8-bit RGB
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    return png;
}

void serveImages(Server& s) {
    s.route("GET", "/api/images/*", [](const Request& r) { return fixedPicture(r.path.substr(r.path.rfind('/') + 1)); });
}

Reply fixedPicture(const std::string& id) {
    if (id == picSmall) return Reply::text(200, solidPNG(64, 48, 0x30, 0x90, 0xe0), "image/png");
    if (id == picGIF) {
        static const unsigned char gif[] = {
            'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0, 0, 0, 0, 0, 0x21, 0xf9, 4, 0, 0, 0,
            0, 0, 0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b};
        return Reply::text(200, std::string(reinterpret_cast<const char*>(gif), sizeof gif), "image/gif");
    }
    if (id == picWide) return Reply::text(200, solidPNG(600, 300, 0xe0, 0x60, 0x30), "image/png");
    if (id == picHeavy) return Reply::text(200, solidPNG(1000, 520, 0xe0, 0x60, 0x30), "image/png");
    if (id == picOversize) return Reply::text(200, solidPNG(3000, 20, 0x80, 0x80, 0x80), "image/png");
    if (id == picCorrupt) {
        // The first 40 bytes keep the signature and the size header; the damage starts at the last
        // letter of the IDAT type.
        std::string bad = solidPNG(64, 48, 0, 0, 0);
        for (std::size_t i = 40; i < bad.size(); ++i) bad[i] = char(i * 37);
        return Reply::text(200, bad, "image/png");
    }
    return Reply::json(404, {{"error", "not_found"}});
}

}  // namespace fake
