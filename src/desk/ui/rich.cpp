/*
 * Turns marked-up text into lines with link spans, breaks them into blocks for a width and paints
 * them with hover and click tests; coordinate links in plain text and picture loading stand beside
 * that. parseRich, richLayout and drawRich run in that order, and drawRich needs the very lines
 * its blocks were laid out from, since a block names its line by index. Spans count runes of the
 * decoded text, not bytes. loadPicture asks pictureSize for the header's dimensions before it lets
 * the decoder run.
 */
#include "desk/ui/rich.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "desk/ui/marks/rich_marks.hpp"
#include "desk/ui/editor.hpp"
#include "platform/gfx/image.hpp"
#include "platform/gfx/picture.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace utf8 = platform::utf8;

namespace {

// At most five digits a number keeps toInt within an int. Blanks stay outside the groups: "{ -12 ,
// 7 }" gives "-12" and "7".
const RE2& coordRe() {
    static const RE2 re(R"(\{\s*(-?\d{1,5})\s*,\s*(-?\d{1,5})\s*\})");
    return re;
}

// Does not check its digits, so callers pass only numbers a pattern has matched. "-42" skips the
// sign, builds 4, then 42, and returns -42.
int toInt(std::string_view s) {
    int v = 0;
    bool neg = !s.empty() && s[0] == '-';
    for (char c : s.substr(neg ? 1 : 0)) v = v * 10 + (c - '0');
    return neg ? -v : v;
}

bool isBlank(std::string_view s) { return trimSpace(s).empty(); }

void append(richLine& l, std::string_view s) { l.text += utf8::decode(s); }

// A link span over shown text appended to the line.
void appendLink(richLine& l, std::string_view shown, richSpan sp) {
    // Measured on the decoded text before and after appending: a four-letter link after "Go " gets
    // [3, 7).
    sp.from = int(l.text.size());
    append(l, shown);
    sp.to = int(l.text.size());
    l.spans.push_back(std::move(sp));
}

}  // namespace

// The match is exact, case included; for "Chat" there is no tab, and parseRich leaves such a mark
// as plain text.
std::optional<int> appTab(std::string_view name) {
    static constexpr std::pair<std::string_view, int> tabs[] = {
        {"chat", 0}, {"mail", 1}, {"forum", 2}, {"rankings", 3}, {"empire", 4}};
    for (auto [n, i] : tabs)
        if (n == name) return i;
    return std::nullopt;
}

bool okWebTarget(std::string_view t) {
    if (t.size() < 11 || t.size() > 300 || !t.starts_with("https://")) return false;
    if (t.find_first_of(" \t\"'<>\\") != std::string_view::npos) return false;
    // No user name or password in the address: "https://bank.example@evil.example/"
    // shows one site and opens another.
    std::string_view host = t.substr(8, t.find_first_of("/?#", 8) - 8);
    return host.find('@') == std::string_view::npos && !host.empty();
}

std::vector<richLine> parseRich(std::string_view src) {
    std::vector<richLine> out;
    for (std::string_view line : richLines(src)) {
        richLine cur;
        bool emittedPic = false;
        // The end of what has been taken over so far. The pointer arithmetic needs each mark's
        // whole to be a view into line, and the marks to come left to right.
        const char* prev = line.data();
        forEachRichMark(line, [&](const richMark& m) {
            append(cur, std::string_view(prev, std::size_t(m.whole.data() - prev)));
            prev = m.whole.data() + m.whole.size();
            if (m.coord) {
                richSpan s{0, 0, "coord", "", toInt(m.x), toInt(m.y)};
                appendLink(cur, "{" + std::to_string(s.x) + "," + std::to_string(s.y) + "}", s);
                return;
            }
            // Pictures by the store's own rule, so the panel counts as used what shows here.
            if (std::string id = richPicture(m); !id.empty()) {
                // A picture stands on a line of its own, so text before it is flushed first:
                // "a![p](img:0123abcd)b" becomes three lines, "a", the picture and "b".
                if (!cur.text.empty()) out.push_back(std::exchange(cur, richLine{}));
                richLine p;
                p.imgID = std::move(id);
                p.imgAlt = std::string(m.words);
                out.push_back(std::move(p));
                emittedPic = true;
                return;
            }
            std::string t = trimSpace(m.target);
            std::optional<int> tab = t.starts_with("app:") ? appTab(std::string_view(t).substr(4)) : std::nullopt;
            if (!m.bang && okWebTarget(t)) {
                // Blank words would leave nothing to click, so the address itself is shown.
                appendLink(cur, isBlank(m.words) ? std::string_view(t) : m.words, richSpan{0, 0, "web", t, 0, 0});
            } else if (!m.bang && tab) {
                std::string name = t.substr(4);
                appendLink(cur, isBlank(m.words) ? std::string_view(name) : m.words, richSpan{0, 0, "app", name, 0, 0});
            } else {
                // A mark that fits no rule stays visible as it was typed.
                append(cur, m.whole);
            }
        });
        append(cur, std::string_view(prev, std::size_t(line.data() + line.size() - prev)));
        // An empty source line keeps its row, but one that ends in a picture gets no blank row
        // after it.
        if (!cur.text.empty() || !emittedPic) out.push_back(std::move(cur));
    }
    return out;
}

std::vector<std::string> wrapAnywhere(std::string_view s, double size, double w) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < s.size();) {
        char32_t r = utf8::next(s, i);
        std::string next = cur;
        utf8::append(next, r);
        // A rune wider than w still gets a piece to itself, because an empty cur is never flushed.
        // With room for three equal runes "abcdefg" gives "abc", "def", "g"; empty input gives no
        // pieces.
        if (!cur.empty() && textWidth(next, size) > w) {
            out.push_back(std::move(cur));
            cur.clear();
            utf8::append(cur, r);
        } else {
            cur = std::move(next);
        }
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

bool hoveringIn(const rect& r, const rect& clip) {
    auto [mx, my] = ui().cursorPos();
    return r.has(mx, my) && clip.has(mx, my);
}

std::pair<std::vector<richBlock>, double> richLayout(const std::vector<richLine>& lines, double w, const picLookup& pic) {
    std::vector<richBlock> out;
    double y = 0;
    for (int i = 0; i < int(lines.size()); ++i) {
        const richLine& l = lines[std::size_t(i)];
        richBlock b;
        b.y = y;
        b.line = i;
        if (!l.imgID.empty()) {
            b.pic = true;
            const picState& p = pic(l.imgID);
            if (p.img && p.w > 0 && p.h > 0) {
                // Shrinks to fit the width and 260 pixels of height, and never enlarges: 1040 by
                // 520 at w 520 gives k 0.5 and a block of 268, the 8 being margin.
                double k = std::min({1.0, w / p.w, 260.0 / p.h});
                b.h = p.h * k + 8;
            } else {
                // The placeholder's height. Once the picture has loaded the block's height can
                // differ, so the lines must be laid out again.
                b.h = 72 + 8;
            }
        } else {
            b.vs = layoutText(l.text, richSize, w);
            // An empty line has to keep the height of one row.
            b.h = richLineH * double(std::max<std::size_t>(1, b.vs.size()));
        }
        y += b.h;
        out.push_back(std::move(b));
    }
    return {std::move(out), y};
}

namespace {

// from must not lie past the end of t, or substr throws; a to before from gives "".
std::string runesText(const std::u32string& t, int from, int to) {
    return utf8::encode(std::u32string_view(t).substr(std::size_t(from), std::size_t(std::max(0, to - from))));
}

// Walks the row from left to right, plain stretch then link, moving x0 on by each measured width.
// Spans are cut to the row, so a wrapped link works on each row it touches: [5, 12) over rows [0,
// 8) and [8, 15) is drawn as [5, 8) and [8, 12). The spans must be in ascending order, as
// parseRich leaves them.
void drawRichLine(clipView& dst, const richLine& l, const vline& v, double x0, double y, bool live, const rect& clip,
                  const std::function<void(const richSpan&)>& onClick) {
    int a = v.start;
    for (const auto& sp : l.spans) {
        int from = std::max(sp.from, v.start), to = std::min(sp.to, v.end);
        if (from >= to) continue;
        std::string plain = runesText(l.text, a, from);
        dst.text(plain, x0, y, richSize, colText);
        x0 += textWidth(plain, richSize);
        std::string link = runesText(l.text, from, to);
        double lw = textWidth(link, richSize);
        rect box{x0, y, lw, 20};
        dst.text(link, x0, y, richSize, live && hoveringIn(box, clip) ? colLinkHover : colGold);
        dst.fill(x0, y + 17, lw, 1, colGold);
        // A scrolled row can reach beyond the clip; the second test keeps its hidden part from
        // taking clicks.
        if (live && clicked(box) && clicked(clip) && onClick)
            onClick(sp);
        x0 += lw;
        a = to;
    }
    dst.text(runesText(l.text, a, v.end), x0, y, richSize, colText);
}

}  // namespace

void drawRich(clipView dst, const std::vector<richLine>& lines, const std::vector<richBlock>& blocks, bool live,
              const rect& body, double sc, const picLookup& pic, const std::function<void(const richSpan&)>& onClick) {
    clipView v = dst.clip(body);
    for (const auto& b : blocks) {
        double top = body.y + b.y - sc;
        // Only blocks wholly outside body are skipped, so their pictures are not looked up either;
        // the clipped view cuts those that show in part.
        if (top + b.h <= body.y || top >= body.y + body.h) continue;
        const richLine& l = lines[std::size_t(b.line)];
        if (b.pic) {
            const picState& p = pic(l.imgID);
            // The blocks should have been laid out at this same width, or a picture's scale here
            // may not match the height reserved for it.
            double bw = body.w - 12;
            if (p.img && p.w > 0 && p.h > 0) {
                double k = std::min({1.0, bw / p.w, 260.0 / p.h});
                v.picture(*p.img, body.x + (bw - p.w * k) / 2, top + 4, k);
            } else {
                v.fill(body.x, top + 4, bw, b.h - 8, colBG);
                v.stroke(body.x, top + 4, bw, b.h - 8, 1, colLine);
                v.text(p.failed ? "(picture not available)" : "Loading picture...", body.x + 12,
                       top + 4 + (b.h - 8 - 16) / 2, 14, colDim);
            }
            continue;
        }
        for (std::size_t i = 0; i < b.vs.size(); ++i) {
            double y = top + richLineH * double(i);
            if (y + richLineH <= body.y || y >= body.y + body.h) continue;
            drawRichLine(v, l, b.vs[i], body.x, y, live, body, onClick);
        }
    }
}

std::string normCoords(std::string_view s) {
    if (s.find('{') == std::string_view::npos) return std::string(s);
    std::string out(s);
    // Puts back only the two numbers: "{ 3 , -4 }" becomes "{3,-4}".
    RE2::GlobalReplace(&out, coordRe(), R"({\1,\2})");
    return out;
}

// The pieces joined give the line back unchanged: "at {1,2} now" is cut into "at ", "{1,2}" and "
// now". A line without a brace, an empty one included, is one plain piece.
std::vector<coordSeg> splitCoords(std::string_view line) {
    std::vector<coordSeg> out;
    if (line.find('{') == std::string_view::npos) {
        out.push_back({std::string(line), 0, 0, false});
        return out;
    }
    re2::StringPiece in(line.data(), line.size());
    re2::StringPiece g[3];
    std::size_t pos = 0;
    // A match is at least as long as "{1,2}", so pos advances each round and the loop ends.
    while (pos < line.size() && coordRe().Match(in, pos, line.size(), RE2::UNANCHORED, g, 3)) {
        std::size_t at = std::size_t(g[0].data() - line.data());
        if (at > pos) out.push_back({std::string(line.substr(pos, at - pos)), 0, 0, false});
        out.push_back({std::string(g[0].data(), g[0].size()), toInt({g[1].data(), g[1].size()}),
                       toInt({g[2].data(), g[2].size()}), true});
        pos = at + g[0].size();
    }
    if (pos < line.size()) out.push_back({std::string(line.substr(pos)), 0, 0, false});
    return out;
}

std::optional<std::pair<int, int>> drawCoordLine(clipView dst, std::string_view line, Color c, bool live, double x,
                                                 double y, double size, const rect& clip) {
    // Without a coordGo handler a coordinate could lead nowhere, so it is drawn as ordinary text.
    if (!ui().coordGo || line.find('{') == std::string_view::npos) {
        dst.text(line, x, y, size, c);
        return std::nullopt;
    }
    auto segs = splitCoords(line);
    std::optional<std::pair<int, int>> hit;
    for (const auto& s : segs) {
        double w = textWidth(s.text, size);
        if (!s.link) {
            dst.text(s.text, x, y, size, c);
        } else {
            rect box{x, y, w, size + 5};
            dst.text(s.text, x, y, size, live && hoveringIn(box, clip) ? colLinkHover : colGold);
            dst.fill(x, y + size + 2, w, 1, colGold);
            if (live && clicked(box) && clicked(clip))
                hit = std::pair{s.x, s.y};
        }
        x += w;
    }
    return hit;
}

namespace {

// These put numbers together byte by byte, whatever the machine's own order or alignment; the
// caller checks the bounds. Bytes 01 02 are 258 to be16 and 513 to le16.
std::uint32_t be16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t be32(const std::uint8_t* p) { return be16(p) << 16 | be16(p + 2); }
std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[1]) << 8 | p[0]; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p + 2) << 16 | le16(p); }

}  // namespace

platform::Expect<std::pair<int, int>> pictureSize(std::span<const std::uint8_t> b) {
    auto bad = [] { return platform::fail("the picture cannot be shown"); };
    std::size_t n = b.size();
    const std::uint8_t* p = b.data();
    auto is = [&](std::size_t at, std::string_view sig) { return n >= at + sig.size() && std::memcmp(p + at, sig.data(), sig.size()) == 0; };
    // Width and height are big-endian at 16 and 20, hence the 24 bytes. Capping at 1 << 30 keeps a
    // huge value positive as an int, so loadPicture still sees it as too large.
    if (n >= 24 && is(0, "\x89PNG\r\n\x1a\n") && is(12, "IHDR"))
        return std::pair{int(std::min<std::uint32_t>(be32(p + 16), 1u << 30)),
                         int(std::min<std::uint32_t>(be32(p + 20), 1u << 30))};
    if (n >= 10 && (is(0, "GIF87a") || is(0, "GIF89a")))
        return std::pair{int(le16(p + 6)), int(le16(p + 8))};
    if (n >= 4 && p[0] == 0xff && p[1] == 0xd8) {
        // JPEG: walk the segments to the first start-of-frame.
        std::size_t i = 2;
        while (i + 4 <= n) {
            if (p[i] != 0xff) return bad();
            std::uint8_t m = p[i + 1];
            // Extra 0xff bytes may pad the space before a marker; step over one and look again.
            if (m == 0xff) {
                ++i;
                continue;
            }
            // These markers carry no length field, so only their two bytes are skipped.
            if (m == 0xd8 || m == 0x01 || (m >= 0xd0 && m <= 0xd7)) {
                i += 2;
                continue;
            }
            std::size_t len = be16(p + i + 2);
            // The three excluded codes lie in the same range but do not start a frame, so they
            // hold no dimensions.
            bool sof = m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
            if (sof) {
                if (i + 9 > n) return bad();
                // The frame stores height before width; the pair is width first.
                return std::pair{int(be16(p + i + 7)), int(be16(p + i + 5))};
            }
            // The length counts its own two bytes but not the marker's: a segment at 2 with length
            // 16 is followed by one at 20.
            if (len < 2) return bad();
            i += 2 + len;
        }
        return bad();
    }
    if (n >= 8 && ((p[0] == 'I' && p[1] == 'I' && le16(p + 2) == 42) || (p[0] == 'M' && p[1] == 'M' && be16(p + 2) == 42))) {
        bool le = p[0] == 'I';
        auto u16 = [&](std::size_t o) { return le ? le16(p + o) : be16(p + o); };
        auto u32 = [&](std::size_t o) { return le ? le32(p + o) : be32(p + o); };
        // The header gives the directory's offset: a two-byte count, then 12-byte entries. With
        // ifd 8 they start at 10, 22, 34.
        std::size_t ifd = u32(4);
        if (ifd + 2 > n) return bad();
        std::size_t count = u16(ifd);
        long w = -1, h = -1;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t e = ifd + 2 + 12 * k;
            if (e + 12 > n) return bad();
            std::uint32_t tag = u16(e), type = u16(e + 2);
            // Type 3 is a 16-bit value in the first half of the four-byte slot; read as 32 bits in
            // big-endian order it would come out shifted.
            std::uint32_t v = type == 3 ? u16(e + 8) : u32(e + 8);
            if (tag == 256) w = v;
            if (tag == 257) h = v;
        }
        if (w < 0 || h < 0) return bad();
        return std::pair{int(std::min<long>(w, 1 << 30)), int(std::min<long>(h, 1 << 30))};
    }
    return bad();
}

platform::Expect<Image> loadPicture(std::span<const std::uint8_t> bytes, const platform::Context& ctx) {
    auto size = pictureSize(bytes);
    // Refuses on the header alone, so a picture claiming 30000 by 30000 costs no decoding.
    if (!size || size->first <= 0 || size->second <= 0 || size->first > maxPicSide || size->second > maxPicSide)
        return platform::fail("the picture cannot be shown");
    // Only decoders that bound their work see a world's bytes: PNG and JPEG.
    auto img = platform::gfx::decodePicture(bytes, maxPicSide, ctx.withTimeout(picDecodeLimit));
    // The decoded size is checked again, since the header was read by separate code.
    if (!img || img->width() <= 0 || img->height() <= 0 || img->width() > maxPicSide || img->height() > maxPicSide)
        return platform::fail("the picture cannot be shown");
    return std::move(*img);
}

}  // namespace desk
