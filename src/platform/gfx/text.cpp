#include "platform/gfx/text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/utf8.hpp"

namespace platform::gfx {

namespace {
struct glyph {
    double advance = 0;
    int left = 0, top = 0, w = 0, h = 0;
    std::vector<std::uint8_t> mask;
};

struct sizeInfo {
    double ascent = 0, height = 0;
    std::unordered_map<char32_t, glyph> glyphs;
};

struct fontState {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    int currentHalfPx = -1;
    std::unordered_map<int, sizeInfo> sizes;
};

fontState& fs() {
    static fontState s;
    return s;
}

int halfPx(double size) { return std::max(1, int(std::lround(size * 2))); }

sizeInfo& sizeFor(int hp) {
    auto& s = fs();
    auto it = s.sizes.find(hp);
    if (it != s.sizes.end()) return it->second;
    FT_Set_Char_Size(s.face, 0, FT_F26Dot6(hp * 32), 72, 72);
    s.currentHalfPx = hp;
    sizeInfo info;
    // The screens are laid out for a line whose ascent is 0.9 em and whose
    // height is 1.15 em; this face's own ascender (1.16 em) would set every
    // label visibly low in its box.
    info.ascent = hp / 2.0 * 0.9;
    info.height = hp / 2.0 * 1.15;
    return s.sizes.emplace(hp, std::move(info)).first->second;
}

const glyph& glyphFor(int hp, sizeInfo& si, char32_t r) {
    auto it = si.glyphs.find(r);
    if (it != si.glyphs.end()) return it->second;
    auto& s = fs();
    if (s.currentHalfPx != hp) {
        FT_Set_Char_Size(s.face, 0, FT_F26Dot6(hp * 32), 72, 72);
        s.currentHalfPx = hp;
    }
    glyph g;
    if (FT_Load_Char(s.face, r, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        auto* slot = s.face->glyph;
        g.advance = slot->linearHoriAdvance / 65536.0;  // unrounded, so sizes scale smoothly
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.w = int(slot->bitmap.width);
        g.h = int(slot->bitmap.rows);
        g.mask.resize(std::size_t(g.w) * g.h);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) g.mask[std::size_t(y) * g.w + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    }
    return si.glyphs.emplace(r, std::move(g)).first->second;
}
}  // namespace

Status loadFont(std::span<const std::uint8_t> bytes) {
    auto& s = fs();
    if (s.face) return {};
    if (FT_Init_FreeType(&s.lib) != 0) return fail("font: cannot start FreeType");
    if (FT_New_Memory_Face(s.lib, bytes.data(), FT_Long(bytes.size()), 0, &s.face) != 0) {
        s.face = nullptr;
        return fail("font: cannot read the typeface");
    }
    return {};
}

bool fontLoaded() { return fs().face != nullptr; }

double textAdvance(std::string_view text, double size) {
    if (text.empty() || !fontLoaded()) return 0;
    int hp = halfPx(size);
    auto& si = sizeFor(hp);
    double w = 0;
    for (std::size_t i = 0; i < text.size();) w += glyphFor(hp, si, utf8::next(text, i)).advance;
    return w;
}

double lineHeight(double size) { return fontLoaded() ? sizeFor(halfPx(size)).height : size; }
double ascent(double size) { return fontLoaded() ? sizeFor(halfPx(size)).ascent : size; }

void renderText(Image& dst, std::string_view text, double x, double y, double size, Color c) {
    if (text.empty() || !fontLoaded()) return;
    int hp = halfPx(size);
    auto& si = sizeFor(hp);
    double pen = x;
    int base = int(std::lround(y + si.ascent));
    for (std::size_t i = 0; i < text.size();) {
        char32_t r = utf8::next(text, i);
        if (r == '\n' || r == '\r' || r == '\t') r = ' ';
        const auto& g = glyphFor(hp, si, r);
        if (g.w > 0 && g.h > 0)
            dst.blendMask(g.mask.data(), g.w, g.h, g.w, int(std::lround(pen)) + g.left, base - g.top, c);
        pen += g.advance;
    }
}

}  // namespace platform::gfx
