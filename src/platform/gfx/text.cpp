#include "platform/gfx/text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <utf8proc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/budget.hpp"
#include "platform/utf8.hpp"

namespace platform::gfx {

namespace {
struct glyph {
    double advance = 0;
    int left = 0, top = 0, w = 0, h = 0, stride = 0;
    std::vector<std::uint8_t> mask;
};

struct sizeInfo {
    double ascent = 0, height = 0;
    std::unordered_map<char32_t, glyph> glyphs;
    std::size_t bytes = 0;     // of its glyphs, roughly
    std::uint64_t lastUse = 0;
};

// One typeface and the size it is set to.
struct faceState {
    FT_Face face = nullptr;
    int currentHalfPx = -1;
    bool has(char32_t r) const { return face && FT_Get_Char_Index(face, FT_ULong(r)) != 0; }
    void setSize(int hp) {
        if (currentHalfPx == hp) return;
        FT_Set_Char_Size(face, 0, FT_F26Dot6(hp * 32), 72, 72);
        currentHalfPx = hp;
    }
};

// A line as it is drawn: its glyphs with their pen offsets, and its advance.
// Kept by text and size, so a label redrawn every frame is neither decoded,
// composed nor looked up glyph by glyph again.
//
// A line drawn again at the same place is drawn from one coverage mask of all
// its glyphs: one blend instead of one per glyph. The mask fits the pixel each
// glyph lands on, which depends on the fraction of the pen's x; a line keeps
// masks for two such placements (a label and its copy elsewhere). A mask is
// made for a placement missed twice with no hit between, so a placement that
// comes and goes (a field while it has the focus) is drawn glyph by glyph and
// a steady frame makes none.
struct lineMask {
    std::vector<std::uint8_t> px;
    int left = 0, top = 0, w = 0, h = 0, stride = 0;  // from (floor(x), baseline)
    // Each glyph's pixel offset from floor(x) when the mask was made.
    std::vector<int> at;
    // The fractions of x that surely give the same offsets (away from ties).
    double lo = 1, hi = 0;
    std::uint32_t lastUse = 0;
    bool made = false;
};
struct shapedLine {
    std::vector<std::pair<const glyph*, double>> glyphs;
    double advance = 0;
    // Two glyphs cover one pixel (blending their sum once is not blending each
    // in turn), or the line is too long to keep: drawn glyph by glyph.
    bool glyphByGlyph = false;
    std::uint32_t draws = 0;
    std::uint64_t lastUse = 0;
    std::size_t bytes = 0;  // charged to the lines' account: the map's node, the text, the places
    // Fractions of x missed since the last hit (NaN: none).
    double missed[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    lineMask masks[2];
};
struct lineKey {
    int hp = 0;
    std::string text;
};
struct lineKeyView {
    int hp = 0;
    std::string_view text;
};
struct lineHash {
    using is_transparent = void;
    std::size_t operator()(const lineKeyView& k) const {
        return std::hash<std::string_view>{}(k.text) * 31 + std::size_t(k.hp);
    }
    std::size_t operator()(const lineKey& k) const { return (*this)(lineKeyView{k.hp, k.text}); }
};
struct lineEq {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        return a.hp == b.hp && std::string_view(a.text) == std::string_view(b.text);
    }
};
// The lines are held to their budget by dropping those drawn longest ago
// (with their masks). The lines' masks together are held to the text masks'
// budget: all are dropped (and made again as drawn) when full. The glyphs are
// held to theirs by dropping the sizes drawn longest ago, with their lines.
using budget::Cache;

// The main face and the one that fills in the runes it lacks (other scripts).
struct fontState {
    std::uint64_t laidOut = 0;  // runes looked up to measure or draw
    FT_Library lib = nullptr;
    faceState main, fallback;
    std::unordered_map<int, sizeInfo> sizes;  // glyphs are never removed while lines point at them
    std::unordered_map<lineKey, shapedLine, lineHash, lineEq> lines;
    std::size_t maskBytes = 0, glyphBytes = 0, lineBytes = 0;
    std::uint64_t useClock = 0, lineClock = 0, seenShrinks = 0;
};

fontState& fs() {
    static fontState s;
    return s;
}

int halfPx(double size) { return std::max(1, int(std::lround(size * 2))); }

void chargeMasks(std::ptrdiff_t bytes) {
    fs().maskBytes += bytes;
    budget::charge(Cache::TextMasks, bytes);
}

void chargeGlyphs(std::ptrdiff_t bytes) {
    fs().glyphBytes += bytes;
    budget::charge(Cache::Glyphs, bytes);
}

void chargeLine(shapedLine& line, std::ptrdiff_t bytes) {
    line.bytes += bytes;
    fs().lineBytes += bytes;
    budget::charge(Cache::TextLines, bytes);
}

// What a kept line holds besides its masks' pixels.
std::size_t keptLineBytes(const lineKey& k, const shapedLine& line) {
    constexpr std::size_t smallText = 15;  // kept inside the string itself
    std::size_t b = sizeof(std::pair<const lineKey, shapedLine>) + 4 * sizeof(void*);  // the node and its bucket
    if (k.text.capacity() > smallText) b += k.text.capacity() + 1;
    b += line.glyphs.capacity() * sizeof(line.glyphs[0]);
    for (const auto& m : line.masks) b += m.at.capacity() * sizeof(m.at[0]);
    return b;
}

// Forgets every line (and its masks).
void dropLines() {
    auto& s = fs();
    s.lines.clear();
    chargeMasks(-std::ptrdiff_t(s.maskBytes));
    budget::charge(Cache::TextLines, -std::ptrdiff_t(s.lineBytes));
    s.lineBytes = 0;
}

// Drops the lines drawn longest ago, with their masks, until more bytes fit
// the lines' budget with a quarter of it to spare.
void fitLines(std::size_t more) {
    auto& s = fs();
    const std::size_t lim = budget::limit(Cache::TextLines);
    if (s.lineBytes + more <= lim) return;
    std::vector<std::pair<std::uint64_t, decltype(s.lines)::iterator>> byAge;
    byAge.reserve(s.lines.size());
    for (auto it = s.lines.begin(); it != s.lines.end(); ++it) byAge.emplace_back(it->second.lastUse, it);
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [use, it] : byAge) {
        if (s.lineBytes + more <= lim * 3 / 4) break;
        for (auto& m : it->second.masks) chargeMasks(-std::ptrdiff_t(m.px.capacity()));
        chargeLine(it->second, -std::ptrdiff_t(it->second.bytes));
        s.lines.erase(it);
    }
}

// Drops the sizes drawn longest ago, and every line (lines point at glyphs),
// until the glyphs fit their budget; the size keep stays.
void fitGlyphs(int keep) {
    auto& s = fs();
    const std::size_t lim = budget::limit(Cache::Glyphs);
    if (s.glyphBytes <= lim) return;
    dropLines();
    while (s.glyphBytes > lim * 3 / 4) {
        auto oldest = s.sizes.end();
        for (auto it = s.sizes.begin(); it != s.sizes.end(); ++it)
            if (it->first != keep && !it->second.glyphs.empty() &&
                (oldest == s.sizes.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == s.sizes.end()) return;
        chargeGlyphs(-std::ptrdiff_t(oldest->second.bytes));
        s.sizes.erase(oldest);
    }
}

sizeInfo& sizeFor(int hp) {
    auto& s = fs();
    auto it = s.sizes.find(hp);
    if (it != s.sizes.end()) {
        it->second.lastUse = ++s.useClock;
        return it->second;
    }
    sizeInfo info;
    // The screens are laid out for a line whose ascent is 0.9 em and whose
    // height is 1.15 em; this face's own ascender (1.16 em) would set every
    // label visibly low in its box.
    info.ascent = hp / 2.0 * 0.9;
    info.height = hp / 2.0 * 1.15;
    info.lastUse = ++s.useClock;
    return s.sizes.emplace(hp, std::move(info)).first->second;
}

const glyph& glyphFor(int hp, sizeInfo& si, char32_t r) {
    auto it = si.glyphs.find(r);
    if (it != si.glyphs.end()) return it->second;
    auto& s = fs();
    // Glyph by glyph: a rune the main face lacks comes from the fallback face;
    // one that neither has shows the main face's missing-glyph box.
    faceState& f = !s.main.has(r) && s.fallback.has(r) ? s.fallback : s.main;
    f.setSize(hp);
    glyph g;
    if (FT_Load_Char(f.face, r, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
        auto* slot = f.face->glyph;
        g.advance = slot->linearHoriAdvance / 65536.0;  // unrounded, so sizes scale smoothly
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.w = int(slot->bitmap.width);
        g.h = int(slot->bitmap.rows);
        // Rows padded with no coverage to a multiple of eight pixels: the blend
        // then runs whole vector steps, and the padding leaves pixels unchanged.
        g.stride = (g.w + 7) / 8 * 8;
        g.mask.assign(std::size_t(g.stride) * g.h, 0);
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) g.mask[std::size_t(y) * g.stride + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    }
    const std::size_t bytes = g.mask.capacity() + sizeof(glyph) + 32;  // the map's node besides
    si.bytes += bytes;
    chargeGlyphs(std::ptrdiff_t(bytes));
    return si.glyphs.emplace(r, std::move(g)).first->second;
}
}  // namespace

namespace {
Status openFace(faceState& f, std::span<const std::uint8_t> bytes) {
    auto& s = fs();
    if (f.face) return {};
    if (!s.lib && FT_Init_FreeType(&s.lib) != 0) return fail("font: cannot start FreeType");
    if (FT_New_Memory_Face(s.lib, bytes.data(), FT_Long(bytes.size()), 0, &f.face) != 0) {
        f.face = nullptr;
        return fail("font: cannot read the typeface");
    }
    f.currentHalfPx = -1;
    // Glyphs cached before this face came may now come from it.
    dropLines();
    s.sizes.clear();
    chargeGlyphs(-std::ptrdiff_t(s.glyphBytes));
    return {};
}

bool composable(std::string_view text) {
    for (unsigned char c : text)
        if (c >= 0x80) return true;
    return false;
}

// The text in composed form (NFC) where that changes it; ASCII is left alone
// without a copy. A composed rune that no face has is drawn as its parts.
std::string_view composed(std::string_view text, std::string& buf) {
    if (!composable(text)) return text;
    utf8proc_uint8_t* out = nullptr;
    auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()), utf8proc_ssize_t(text.size()), &out,
                          utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n < 0) {
        std::free(out);
        return text;  // invalid UTF-8: drawn rune by rune as it is
    }
    std::string nfc(reinterpret_cast<const char*>(out), std::size_t(n));
    std::free(out);
    auto& s = fs();
    buf.clear();
    for (std::size_t i = 0; i < nfc.size();) {
        char32_t r = utf8::next(nfc, i);
        if (r < 0x80 || s.main.has(r) || s.fallback.has(r)) {
            utf8::append(buf, r);
            continue;
        }
        utf8proc_int32_t parts[8];
        int last = 0;
        auto m = utf8proc_decompose_char(utf8proc_int32_t(r), parts, 8, UTF8PROC_DECOMPOSE, &last);
        if (m <= 0 || m > 8) utf8::append(buf, r);
        else
            for (int k = 0; k < int(m); ++k) utf8::append(buf, char32_t(parts[k]));
    }
    return buf;
}
}  // namespace

Status loadFont(std::span<const std::uint8_t> bytes) { return openFace(fs().main, bytes); }
Status loadFallbackFont(std::span<const std::uint8_t> bytes) { return openFace(fs().fallback, bytes); }

bool fontLoaded() { return fs().main.face != nullptr; }

namespace {
// The line's glyphs: from the cache, else laid out into tmp and, when keep, cached.
shapedLine& shaped(std::string_view text, int hp, bool keep, shapedLine& tmp) {
    auto& s = fs();
    if (auto it = s.lines.find(lineKeyView{hp, text}); it != s.lines.end()) {
        it->second.lastUse = ++s.lineClock;
        return it->second;
    }
    shapedLine& line = tmp;
    line.glyphs.clear();
    line.advance = 0;
    std::string buf;
    std::string_view t = composed(text, buf);
    auto& si = sizeFor(hp);
    for (std::size_t i = 0; i < t.size();) {
        char32_t r = utf8::next(t, i);
        if (r == '\n' || r == '\r' || r == '\t') r = ' ';
        ++s.laidOut;
        const glyph& g = glyphFor(hp, si, r);
        line.glyphs.emplace_back(&g, line.advance);
        line.advance += g.advance;
    }
    if (!keep) return line;
    line.glyphs.shrink_to_fit();  // kept for long: no room to grow
    lineKey key{hp, std::string(text)};
    const std::size_t bytes = keptLineBytes(key, line);
    fitLines(bytes);
    shapedLine& kept = s.lines.emplace(std::move(key), std::move(line)).first->second;
    kept.lastUse = ++s.lineClock;
    kept.bytes = 0;
    chargeLine(kept, std::ptrdiff_t(bytes));
    return kept;
}

bool draws(const glyph& g) { return g.w > 0 && g.h > 0; }

void dropMask(shapedLine& line, lineMask& m) {
    chargeMasks(-std::ptrdiff_t(m.px.capacity()));
    chargeLine(line, -std::ptrdiff_t(m.at.capacity() * sizeof(m.at[0])));
    m = lineMask{};
}

// Makes m the line's coverage with the pen at x (reusing its buffer); false
// when two glyphs' ink meets or the mask would be too large to keep.
bool makeMask(shapedLine& line, lineMask& m, double x) {
    auto& s = fs();
    const double fx = std::floor(x);
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    m.made = false;
    const std::size_t atBefore = m.at.capacity();
    m.at.resize(line.glyphs.size());
    chargeLine(line, std::ptrdiff_t((m.at.capacity() - atBefore) * sizeof(m.at[0])));
    m.lo = 0;
    m.hi = 1;
    for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
        const auto& [g, off] = line.glyphs[i];
        m.at[i] = int(std::lround(x + off) - std::lround(fx));
        if (!draws(*g)) continue;
        // lround(f + off) stays at[i] while f + off is within half a pixel of it.
        constexpr double margin = 1e-6;
        m.lo = std::max(m.lo, m.at[i] - 0.5 - off + margin);
        m.hi = std::min(m.hi, m.at[i] + 0.5 - off - margin);
        x0 = std::min(x0, m.at[i] + g->left);
        x1 = std::max(x1, m.at[i] + g->left + g->w);
        y0 = std::min(y0, -g->top);
        y1 = std::max(y1, g->h - g->top);
    }
    m.w = m.h = m.stride = 0;
    if (x0 < x1) {
        m.left = x0;
        m.top = y0;
        m.w = x1 - x0;
        m.h = y1 - y0;
        m.stride = (m.w + 7) / 8 * 8;
        std::size_t bytes = std::size_t(m.stride) * std::size_t(m.h);
        const std::size_t lim = budget::limit(Cache::TextMasks);
        if (bytes > lim / 16) return false;
        if (s.maskBytes - m.px.capacity() + bytes > lim) {
            for (auto& [k, l] : s.lines)
                for (auto& other : l.masks)
                    if (&other != &m) dropMask(l, other);
        }
        chargeMasks(-std::ptrdiff_t(m.px.capacity()));
        m.px.assign(bytes, 0);
        chargeMasks(std::ptrdiff_t(m.px.capacity()));
        for (std::size_t i = 0; i < line.glyphs.size(); ++i) {
            const glyph& g = *line.glyphs[i].first;
            if (!draws(g)) continue;
            std::uint8_t* d = m.px.data() + std::size_t(-g.top - y0) * m.stride + (m.at[i] + g.left - x0);
            for (int r = 0; r < g.h; ++r, d += m.stride) {
                const std::uint8_t* src = g.mask.data() + std::size_t(r) * g.stride;
                for (int k = 0; k < g.w; ++k) {
                    if (!src[k]) continue;
                    if (d[k]) return false;
                    d[k] = src[k];
                }
            }
        }
    }
    m.made = true;
    return true;
}

bool samePlaces(const shapedLine& line, const lineMask& m, double x) {
    const long fx = std::lround(std::floor(x));
    for (std::size_t i = 0; i < line.glyphs.size(); ++i)
        if (draws(*line.glyphs[i].first) && std::lround(x + line.glyphs[i].second) - fx != m.at[i]) return false;
    return true;
}

// The line's mask for the pen at x, made when worth it; null to draw glyph by glyph.
const lineMask* maskFor(shapedLine& line, double x) {
    if (line.glyphByGlyph || !(std::abs(x) < 1e6)) return nullptr;
    const double f = x - std::floor(x);
    ++line.draws;
    for (auto& m : line.masks)
        // Near the ends (a glyph's pen near a tie) the offsets themselves are compared.
        if (m.made && ((m.lo <= f && f < m.hi) || (m.lo - 1e-5 < f && f < m.hi + 1e-5 && samePlaces(line, m, x)))) {
            m.lastUse = line.draws;
            line.missed[0] = line.missed[1] = std::numeric_limits<double>::quiet_NaN();
            return &m;
        }
    if (f != line.missed[0] && f != line.missed[1]) {
        line.missed[1] = line.missed[0];
        line.missed[0] = f;
        return nullptr;
    }
    (f == line.missed[0] ? line.missed[0] : line.missed[1]) = std::numeric_limits<double>::quiet_NaN();
    lineMask& m = !line.masks[0].made                           ? line.masks[0]
                  : !line.masks[1].made                         ? line.masks[1]
                  : line.masks[0].lastUse <= line.masks[1].lastUse ? line.masks[0]
                                                                 : line.masks[1];
    if (!makeMask(line, m, x)) {
        line.glyphByGlyph = true;
        for (auto& k : line.masks) dropMask(line, k);
        return nullptr;
    }
    m.lastUse = line.draws;
    return &m;
}
}  // namespace

// Measuring alone (wrapping measures prefix after prefix) does not fill the
// line cache; drawn lines do.
double textAdvance(std::string_view text, double size) {
    if (text.empty() || !fontLoaded()) return 0;
    thread_local shapedLine tmp;
    return shaped(text, halfPx(size), false, tmp).advance;
}

std::uint64_t runesLaidOut() { return fs().laidOut; }

textPart textPrefix(std::string_view text, double size, double room) {
    textPart out;
    if (!fontLoaded() || text.empty()) {
        out.bytes = text.size();
        out.whole = true;
        return out;
    }
    auto& s = fs();
    const int hp = halfPx(size);
    auto& si = sizeFor(hp);
    auto adv = [&](char32_t r) {
        if (r == '\n' || r == '\r' || r == '\t') r = ' ';
        ++s.laidOut;
        return glyphFor(hp, si, r).advance;
    };
    std::string piece, buf;
    std::size_t i = 0;
    while (i < text.size()) {
        // One character at a time: composing never reaches across one, so
        // the sum of the characters' advances is the advance of the whole.
        std::size_t end = i;
        char32_t first = utf8::next(text, end);
        double w = 0;
        if (first < 0x80 && (end == text.size() || static_cast<unsigned char>(text[end]) < 0x80)) {
            w = adv(first);
        } else {
            utf8proc_int32_t state = 0;
            char32_t prev = first;
            while (end < text.size()) {
                std::size_t k = end;
                char32_t r = utf8::next(text, k);
                if (utf8proc_grapheme_break_stateful(utf8proc_int32_t(prev), utf8proc_int32_t(r), &state)) break;
                prev = r;
                end = k;
            }
            piece.assign(text.substr(i, end - i));
            std::string_view t = composed(piece, buf);
            for (std::size_t k = 0; k < t.size();) w += adv(utf8::next(t, k));
        }
        if (out.advance + w > room) return out;
        out.advance += w;
        out.bytes = end;
        i = end;
    }
    out.whole = true;
    return out;
}

double lineHeight(double size) { return fontLoaded() ? sizeFor(halfPx(size)).height : size; }
double ascent(double size) { return fontLoaded() ? sizeFor(halfPx(size)).ascent : size; }

void renderText(Image& dst, std::string_view text, double x, double y, double size, Color c) {
    if (text.empty() || !fontLoaded()) return;
    int hp = halfPx(size);
    auto& s = fs();
    // The window shrank: what no longer fits goes.
    if (const auto k = budget::shrinks(); k != s.seenShrinks) {
        s.seenShrinks = k;
        if (s.maskBytes > budget::limit(Cache::TextMasks)) dropLines();
        fitLines(0);
    }
    fitGlyphs(hp);
    const sizeInfo& si = sizeFor(hp);
    int base = int(std::lround(y + si.ascent));
    if (y + si.height * 2 < 0 || y - size > dst.height()) return;  // wholly outside the target
    // A long text is laid out only as far as the target shows it (a glyph's
    // ink may reach past its advance: some room is left for that).
    constexpr std::size_t longText = 256;
    if (text.size() > longText) text = text.substr(0, textPrefix(text, size, dst.width() - x + 2 * size).bytes);
    if (text.empty()) return;
    shapedLine tmp;
    shapedLine& line = shaped(text, hp, true, tmp);
    if (const lineMask* m = maskFor(line, x)) {
        if (m->w > 0)
            dst.blendMask(m->px.data(), m->stride, m->h, m->stride, int(std::floor(x)) + m->left, base + m->top, c);
        return;
    }
    for (const auto& [gp, off] : line.glyphs) {
        const glyph& g = *gp;
        if (g.w > 0 && g.h > 0)
            dst.blendMask(g.mask.data(), g.stride, g.h, g.stride, int(std::lround(x + off)) + g.left, base - g.top, c);
    }
}

void forgetTextLines() { dropLines(); }

void forgetGlyphs() {
    auto& s = fs();
    dropLines();
    s.sizes.clear();
    chargeGlyphs(-std::ptrdiff_t(s.glyphBytes));
}

}  // namespace platform::gfx
