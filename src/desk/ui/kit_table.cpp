// The kit's tables: rows drawn each frame or kept across frames, columns that
// give way to what their values need, and words broken to fit (the dropdown,
// meter and sparkline are in kit_widgets.cpp, the time-series chart in
// kit_chart.cpp).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/table_rows.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/editor.hpp"
#include "platform/gfx/app.hpp"
#include "platform/gfx/text.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace {
constexpr double headH = 26;    // the header band (24) and its seam
constexpr double lineH = 17;    // one wrapped line of a cell
constexpr int maxCols = 32;     // column boundaries kept on the stack
constexpr double cellPad = 12;  // a text cell's text starts 6 px in and stops 6 px short
constexpr double headPad = 8;   // a title starts 6 px in and stops 2 px short
// Widths summed from fractions are off by a hair: a text that a column was
// given exactly the width for still fits it.
constexpr double slack = 0.5;
// What a column cw wide leaves a text cell's text.
double roomIn(double cw) { return cw - cellPad + slack; }
// No column asks for more than this, and no more of a text than this is measured
// for what it asks: a text of megabytes from a server costs what a page would.
constexpr double needMost = 4096;
constexpr std::size_t measuredBytes = 4096;
// A word is broken into at most this many lines; a longer one (no value a
// person reads, a server's garbage) ends cut with "...".
constexpr std::size_t brokenLinesMost = 32;

double rowHeight(std::size_t lines) { return lines <= 1 ? 30 : lineH * double(lines) + 10; }

// At most an em a byte: a text that fits its column even so is not measured.
double boundOf(std::string_view t, double size) { return double(t.size()) * size; }

// Whether the text lies on one line within w.
bool oneLineFits(std::string_view t, double size, double w) {
    return boundOf(t, size) <= w || platform::gfx::textPrefix(t, size, w).whole;
}

// What a text asks of its column, measured: its widest word, and its widest
// line with the words as wrapping joins them (advances add up).
colNeed measureText(std::string_view t) {
    std::string_view s = t.substr(0, measuredBytes);
    while (s.size() < t.size() && !s.empty() && (static_cast<unsigned char>(t[s.size()]) & 0xc0) == 0x80)
        s.remove_suffix(1);
    double space = -1;  // measured once a line has a second word
    colNeed out;
    double line = 0;
    bool lineEmpty = true;
    std::size_t i = 0, after = 0;
    auto spaceAt = [&](std::size_t at) {
        after = at;
        return breakRune(platform::utf8::next(s, after));
    };
    while (i < s.size()) {
        if (s[i] == '\n') {
            line = 0;
            lineEmpty = true;
            ++i;
            continue;
        }
        if (spaceAt(i)) {
            i = after;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && s[j] != '\n' && !spaceAt(j)) j = after;
        const std::string_view word = s.substr(i, j - i);
        const auto part = platform::gfx::textPrefix(word, 13, needMost);
        const double ww = part.whole ? part.advance : needMost;
        out.must = std::max(out.must, ww);
        if (!lineEmpty && space < 0) space = textWidth(" ", 13);
        line += (lineEmpty ? 0 : space) + ww;
        lineEmpty = false;
        out.want = std::max(out.want, line);
        i = j;
    }
    if (s.size() < t.size()) {
        out.want = needMost;
        out.whole = false;
    }
    out.must = std::min(out.must, needMost) + cellPad;
    out.want = std::min(std::max(out.want, out.must - cellPad), needMost) + cellPad;
    return out;
}

// A text's digest: two 64-bit halves from one pass, under keys drawn once a
// run, so that a server cannot make two values of its own choosing meet.
struct textDigest {
    std::uint64_t h = 0, check = 0;
};
textDigest digestOf(std::string_view t) {
    static const std::array<std::uint64_t, 4> key = [] {
        std::random_device rd;
        std::array<std::uint64_t, 4> k{};
        for (auto& v : k) v = (std::uint64_t(rd()) << 32 | rd()) | 1;
        return k;
    }();
    auto mix = [](std::uint64_t a, std::uint64_t b) {
        const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
        return std::uint64_t(r) ^ std::uint64_t(r >> 64);
    };
    std::uint64_t a = key[0] ^ t.size(), b = key[1];
    const char* p = t.data();
    std::size_t n = t.size();
    auto step = [&](std::uint64_t x, std::uint64_t y) {
        a = mix(a ^ x, key[2] ^ y);
        b = mix(b ^ y, key[3] ^ x);
    };
    for (; n >= 16; p += 16, n -= 16) {
        std::uint64_t x, y;
        std::memcpy(&x, p, 8);
        std::memcpy(&y, p + 8, 8);
        step(x, y);
    }
    char tail[16] = {};
    if (n > 0) std::memcpy(tail, p, n);
    std::uint64_t x, y;
    std::memcpy(&x, tail, 8);
    std::memcpy(&y, tail + 8, 8);
    step(x ^ n, y);
    return {mix(a ^ key[1], b ^ key[0]), mix(b ^ key[2], a ^ key[3])};
}

}  // namespace

// What a table built every frame finds of a text that it must measure: what
// it asks of a column, and the lines it takes in the last two rooms it was
// laid out in.
struct keptText {
    colNeed need;
    bool measured = false;
    struct linesIn {
        double room = -1;
        bool fits = false;
        std::size_t n = 0;
    } at[2];
};
// The tables built each frame keep what they found of their long values
// across frames, found by the value's digest wherever it stands (a row put on
// top, a table before it that comes or goes): each value is measured and
// broken once. A record holds the digest, never the text; what no table asked
// for in a frame and the one before goes at a frame's end, once it is a
// quarter of what is kept (or all of it).
struct tableMeasures {
    struct rec {
        std::uint64_t h = 0, check = 0;
        std::size_t size = 0;
        std::uint64_t frame = 0;  // the kit frame that last asked for it
        keptText text;
    };
    // The records in the order they were first asked for (a deque: a record
    // handed out stays put), and an index over them by digest: the digest's
    // top half and the record's place + 1 (0: a free slot), a power of two
    // long, at most half full.
    std::deque<rec> recs;
    struct slot {
        std::uint32_t tag = 0, at = 0;
    };
    std::vector<slot> index;
    // The place after the record found last, not asked before in this frame:
    // a frame asks in the order the last did.
    std::size_t next = 0;
    std::uint64_t frame = 0;
    std::size_t asked = 0;  // records asked for in that frame

    void reindex() {
        std::size_t cap = 64;
        while (cap < 2 * (recs.size() + 1)) cap *= 2;
        index.assign(cap, {});
        for (std::size_t i = 0; i < recs.size(); ++i) place(recs[i].h, i);
    }
    slot& slotOf(std::uint64_t h) {
        const std::size_t mask = index.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask)
            if (index[i].at == 0 || (index[i].tag == std::uint32_t(h >> 32) && recs[index[i].at - 1].h == h))
                return index[i];
    }
    void place(std::uint64_t h, std::size_t i) { slotOf(h) = {std::uint32_t(h >> 32), std::uint32_t(i + 1)}; }
    // The record of the digest h, and whether it is new.
    std::pair<rec*, bool> find(std::uint64_t h) {
        if (next < recs.size() && recs[next].h == h) return {&recs[next++], false};
        if (2 * (recs.size() + 1) > index.size()) reindex();
        slot& s = slotOf(h);
        if (s.at != 0) {
            // A value asked again in this frame leaves the order where it was.
            rec& r = recs[s.at - 1];
            if (r.frame != frame) next = s.at;
            return {&r, false};
        }
        recs.emplace_back().h = h;
        s = {std::uint32_t(h >> 32), std::uint32_t(recs.size())};
        next = recs.size();
        return {&recs.back(), true};
    }
};

void fitTableMeasures(tableMeasures& m, std::uint64_t frame) {
    const std::size_t used = m.frame == frame ? m.asked : 0, unused = m.recs.size() - used;
    if (unused == 0 || (used > 0 && 4 * unused < m.recs.size())) return;
    if (std::erase_if(m.recs, [&](const auto& r) { return r.frame + 1 < frame; }) > 0) m.reindex();
}

namespace {

// The kit's records, while a table built each frame is drawn; null outside one.
tableMeasures* drawing = nullptr;

// The kept record of t, in the table being drawn; null outside one.
keptText* keptOf(std::string_view t) {
    if (!drawing) return nullptr;
    auto& m = *drawing;
    const auto d = digestOf(t);
    auto [r, fresh] = m.find(d.h);
    const bool counted = !fresh && r->frame == m.frame;
    if (fresh || r->check != d.check || r->size != t.size()) {
        r->check = d.check;
        r->size = t.size();
        r->text = {};
    }
    if (!counted) {
        r->frame = m.frame;
        ++m.asked;
    }
    return &r->text;
}

// The kit's records, made the first time, set to this frame.
tableMeasures& measuresNow() {
    auto& kit = ui().kit;
    if (!kit.measures) kit.measures = std::make_shared<tableMeasures>();
    auto& m = *kit.measures;
    if (m.frame != kit.wrap.frame) {
        m.frame = kit.wrap.frame;
        m.asked = 0;
        m.next = 0;
    }
    return m;
}

// What a cell asks of a column; keep: measured through the kept texts (the
// text's kept record left in found, when asked).
colNeed cellNeed(const cell& c, bool keep, keptText** found = nullptr) {
    if (c.btn) {
        // A button is its label's width and 26 more (its face and the cell's margins).
        const auto label = platform::gfx::textPrefix(c.t, 12, needMost);
        const double w = std::min(label.whole ? label.advance : needMost, needMost) + 26;
        return {w, w};
    }
    keptText* k = keep ? keptOf(c.t) : nullptr;
    if (found) *found = k;
    if (!k) return measureText(c.t);
    if (!k->measured) {
        k->need = measureText(c.t);
        k->measured = true;
    }
    return k->need;
}

void addNeed(colNeed& to, const colNeed& c) {
    to.must = std::max(to.must, c.must);
    to.want = std::max(to.want, c.want);
    to.whole = to.whole && c.whole;
}

// Adds what the row's cells ask to need; with bounds, what the texts that fit
// at an em a byte ask to those bounds instead (else they go to need too).
// found: the row's cells' kept records, as they are looked up.
void addNeeds(const trow& row, const double* base, int n, colNeed* need, colNeed* bounds, bool keep,
              keptText** found = nullptr) {
    if (row.span) return;
    const int cells = std::min<int>(n, int(row.cells.size()));
    for (int j = 0; j < cells; ++j) {
        const cell& c = row.cells[std::size_t(j)];
        if (const double b = boundOf(c.t, 13) + cellPad; bounds && !c.btn && b <= base[j])
            addNeed(bounds[j], {b, b});
        else
            addNeed(need[j], cellNeed(c, keep, found ? found + j : nullptr));
    }
}

// Adds what the texts of the row that fit at an em a byte ask, measured.
void addBoundedNeeds(const trow& row, const double* base, int n, colNeed* need) {
    if (row.span) return;
    const int cells = std::min<int>(n, int(row.cells.size()));
    for (int j = 0; j < cells; ++j) {
        const cell& c = row.cells[std::size_t(j)];
        if (!c.btn && boundOf(c.t, 13) + cellPad <= base[j]) addNeed(need[j], cellNeed(c, true));
    }
}

// A title is drawn on one line: the column asks for all of it.
void addHeadNeeds(std::span<const std::string> heads, int n, colNeed* need) {
    for (int i = 0; i < n && i < int(heads.size()); ++i) {
        if (heads[std::size_t(i)].empty()) continue;
        const double w = std::min(textWidth(heads[std::size_t(i)], 12), needMost) + headPad;
        need[i].must = std::max(need[i].must, w);
        need[i].want = std::max(need[i].want, w);
    }
}

// A cell's boundaries: a spanning row has one column as wide as the table.
// fits: every word of the column fits it (none need be broken).
struct columns {
    const double* b;
    int n;
    const bool* fits;
};

// Whether a wrapped line is a word wider than room: wrapping puts a word
// after another only where it fits, so only a line of one word can be.
bool wordTooWide(std::string_view line, double room) { return !hasBreak(line) && !oneLineFits(line, 13, room); }

// A text's lines in a column cw wide: wrapped at blanks, and a word wider
// than the column broken.
std::vector<std::string> textLines(std::string_view t, double cw, bool fits, bool cached) {
    const double room = roomIn(cw);
    if (!hasBreak(t)) {
        if (fits || oneLineFits(t, 13, room)) return {std::string(t)};
        return breakWord(t, 13, room, brokenLinesMost);
    }
    std::vector<std::string> lines = cached ? wrapCached(t, 13, room) : wrap(t, 13, room);
    if (fits || std::none_of(lines.begin(), lines.end(), [room](const std::string& l) { return wordTooWide(l, room); }))
        return lines;
    std::vector<std::string> out;
    out.reserve(lines.size());
    for (auto& l : lines) {
        if (!wordTooWide(l, room)) {
            out.push_back(std::move(l));
            continue;
        }
        for (auto& piece : breakWord(l, 13, room, brokenLinesMost)) out.push_back(std::move(piece));
    }
    return out;
}

// How many lines a text cell takes: as textLines, without copying a kept
// wrap. keep: a text that must be measured for it (a word wider than its
// column at an em a byte, or a column whose words may not all fit) is
// counted once at a room and kept.
std::size_t lineCount(std::string_view t, double cw, bool fits, bool keep, keptText* known) {
    const double room = roomIn(cw);
    auto counted = [&](const keptText* k) -> const keptText::linesIn* {
        for (const auto& a : k->at)
            if (a.room == room && a.fits == fits) return &a;
        return nullptr;
    };
    if (const auto* a = known ? counted(known) : nullptr) return a->n;
    const bool one = !hasBreak(t);
    // Within the room at an em a byte: one line, unless it holds a line's end.
    if ((one && fits) || (boundOf(t, 13) <= room && (one || t.find('\n') == std::string_view::npos))) return 1;
    keptText* k = known ? known : keep ? keptOf(t) : nullptr;
    if (const auto* a = k ? counted(k) : nullptr) return a->n;
    std::size_t n = 0;
    if (one) {
        n = oneLineFits(t, 13, room) ? 1 : breakWord(t, 13, room, brokenLinesMost).size();
    } else {
        std::vector<std::string> own;
        const auto& lines = keep ? wrapCached(t, 13, room) : (own = wrap(t, 13, room));
        if (fits) {
            n = lines.size();
        } else {
            for (const auto& l : lines) n += wordTooWide(l, room) ? breakWord(l, 13, room, brokenLinesMost).size() : 1;
        }
    }
    if (k) {
        k->at[1] = k->at[0];
        k->at[0] = {room, fits, n};
    }
    return n;
}

// The cells of a row as drawn: wrapped lines, or a button's width and cut
// label; cached: the lines come through the kit's wrap cache.
tableRows::drawnRow cutRow(const trow& row, columns cols, bool cached) {
    tableRows::drawnRow out;
    const int cells = std::min<int>(cols.n, int(row.cells.size()));
    out.cells.resize(std::size_t(cells));
    for (int j = 0; j < cells; ++j) {
        const cell& c = row.cells[std::size_t(j)];
        const double cw = cols.b[j + 1] - cols.b[j];
        auto& o = out.cells[std::size_t(j)];
        if (c.btn) {
            const auto label = platform::gfx::textPrefix(c.t, 12, cw);
            o.bw = label.whole ? std::min(cw - 10, label.advance + 16) : cw - 10;
            o.lines = {fit(c.t, 12, o.bw - 10)};
        } else {
            o.lines = textLines(c.t, cw, cols.fits[j], cached);
        }
    }
    return out;
}

// found: the row's cells' kept records, where they were looked up already.
std::size_t rowLines(const trow& row, columns cols, bool cached, keptText* const* found = nullptr) {
    const int cells = std::min<int>(cols.n, int(row.cells.size()));
    std::size_t lines = 1;
    for (int j = 0; j < cells; ++j)
        if (!row.cells[std::size_t(j)].btn)
            lines = std::max(lines, lineCount(row.cells[std::size_t(j)].t, cols.b[j + 1] - cols.b[j], cols.fits[j],
                                              cached, found ? found[j] : nullptr));
    return lines;
}

// The columns' boundaries for the needs, and the columns whose words all fit
// them (known only where every word was measured).
void placeColumns(std::span<const double> fr, double w, const colNeed* need, int n, double* b, bool* fits) {
    const auto widths = fitColumns(fr.first(std::size_t(n)), w, std::span<const colNeed>(need, std::size_t(n)));
    b[0] = 0;
    for (int i = 0; i < n; ++i) {
        b[i + 1] = b[i] + widths[std::size_t(i)];
        fits[i] = need[i].whole && widths[std::size_t(i)] + slack >= need[i].must;
    }
}

}  // namespace

std::vector<double> fitColumns(std::span<const double> fr, double w, std::span<const colNeed> need) {
    const std::size_t n = fr.size();
    std::vector<double> cw(n), deficit(n), room(n);
    for (std::size_t i = 0; i < n; ++i) cw[i] = fr[i] * w;
    auto must = [&](std::size_t i) { return i < need.size() ? need[i].must : 0.0; };
    auto want = [&](std::size_t i) { return i < need.size() ? std::max(need[i].want, need[i].must) : 0.0; };
    // Moves width from the columns with room, each giving in proportion to
    // its room, to those short of it: the narrowest needs first and whole, so
    // that where the room runs out it is the widest word that breaks.
    std::vector<std::size_t> order;
    auto shift = [&](auto lacks, auto spare) {
        double d = 0, a = 0;
        order.clear();
        for (std::size_t i = 0; i < n; ++i) {
            deficit[i] = std::max(0.0, lacks(i) - cw[i]);
            room[i] = std::max(0.0, cw[i] - spare(i));
            d += deficit[i];
            a += room[i];
            if (deficit[i] > 0) order.push_back(i);
        }
        if (d <= 0 || a <= 0) return;
        const double moved = std::min(d, a);
        for (std::size_t i = 0; i < n; ++i) cw[i] -= room[i] * moved / a;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return lacks(x) < lacks(y); });
        double left = moved;
        for (std::size_t i : order) {
            const double give = std::min(deficit[i], left);
            cw[i] += give;
            left -= give;
        }
    };
    // A word or title that would be cut takes first what no value of the
    // others uses, then what wrapping their text further frees. A table
    // whose every word fits keeps the fractions' widths.
    shift(must, want);
    shift(must, must);
    return cw;
}

std::vector<std::string> breakWord(std::string_view word, double size, double w, std::size_t most) {
    std::vector<std::string> out;
    while (!word.empty()) {
        const auto part = platform::gfx::textPrefix(word, size, w);
        if (part.whole) {
            out.emplace_back(word);
            break;
        }
        if (most > 0 && out.size() + 1 >= most) {
            out.push_back(fit(word, size, w));
            break;
        }
        // What fits, at least one rune; ended after a dot, colon, dash or
        // slash when one falls late in it, and never inside a run of dots.
        std::size_t end = part.bytes, soft = 0;
        if (end == 0) platform::utf8::next(word, end);
        auto inDots = [&](std::size_t i) {
            return word[i] == '.' && ((i > 0 && word[i - 1] == '.') || (i + 1 < word.size() && word[i + 1] == '.'));
        };
        for (std::size_t i = 0; i < end; ++i)
            if ((word[i] == '.' || word[i] == ':' || word[i] == '-' || word[i] == '/') && !inDots(i)) soft = i + 1;
        // Only in the line's latter half: a break early in it leaves a stub.
        if (soft * 2 >= end) end = soft;
        std::size_t keep = end;
        while (keep > 0 && keep < word.size() && word[keep] == '.' && word[keep - 1] == '.') --keep;
        if (keep > 0) end = keep;
        out.emplace_back(word.substr(0, end));
        word.remove_prefix(end);
    }
    return out;
}

// The header band and its titles; the cursor moves under it.
static void tableHead(pane& p, std::span<const std::string> heads, const double* b, int n) {
    const double top = p.windowY(p.y);
    if (p.shows(top, 24)) {
        p.dst.fill(p.x, top, p.w, 24, colPanel2);
        for (int i = 0; i < n && i < int(heads.size()); ++i)
            p.dst.text(fit(heads[i], 12, b[i + 1] - b[i] - headPad + slack), p.x + b[i] + 6, top + 5, 12, colDim);
    }
    p.y += headH;
}

// Draws one row at the window's top and tests its clicks.
static void tableRow(pane& p, const trow& row, columns cols, const tableRows::drawnRow& d, double top, double h,
                     int ri, tableClick& out) {
    const double x0 = p.x;
    p.dst.fill(x0, top, p.w, h - 1, row.sel ? colPanel2 : row.hot ? colHotRow : colPanel);
    // A row is found by the words of its first cell, a button cell by its label.
    if (!d.cells.empty() && !d.cells[0].lines.empty()) p.drawnButton(d.cells[0].lines.front(), {x0, top, p.w, h});
    for (std::size_t j = 0; j < d.cells.size(); ++j) {
        const cell& c = row.cells[j];
        const auto& dc = d.cells[j];
        const double cellX = x0 + cols.b[j] + 6;
        if (c.btn) {
            rect br{cellX, top + 4, dc.bw, 22};
            p.dst.fill(br.x, br.y, br.w, br.h, p.hover(br) ? colButtonH : kindFace(c.kind));
            p.dst.stroke(br.x, br.y, br.w, br.h, 1, colLine);
            p.dst.text(dc.lines.front(), cellX + 8, top + 8, 12, colText);
            p.drawnButton(dc.lines.front(), br);
            if (p.hit(br)) out = {ri, int(j)};
        } else {
            const Color col = c.c.value_or(colText);
            // Only the lines inside the pane's view are drawn.
            std::size_t k = top + 7 < p.clip.y ? std::size_t((p.clip.y - top - 7) / lineH) : 0;
            const double cw = cols.b[j + 1] - cols.b[j];
            for (; k < dc.lines.size(); ++k) {
                const double ly = top + 7 + lineH * double(k);
                if (ly > p.clip.y + p.clip.h) break;
                p.dst.text(fit(dc.lines[k], 13, roomIn(cw)), cellX, ly, 13, col);
            }
        }
    }
    if (out.row < 0 && p.hit({x0, top, p.w, h})) out = {ri, -1};
}

tableClick pane::table(std::span<const std::string> heads, std::span<const double> fr, std::span<const trow> rows) {
    nl();
    const int n = std::min<int>(int(fr.size()), maxCols - 1);
    double base[maxCols], b[maxCols];
    bool fits[maxCols];
    colNeed need[maxCols] = {};
    for (int i = 0; i < n; ++i) base[i] = fr[std::size_t(i)] * w;
    addHeadNeeds(heads, n, need);
    // A text that fits its column even at an em a byte asks that bound
    // unmeasured: it fits however it measures. But a column short of room
    // takes it by what the others' values use of theirs, so then those texts
    // are measured too.
    drawing = &measuresNow();
    colNeed bounds[maxCols] = {};
    std::vector<keptText*> found(rows.size() * std::size_t(n));
    for (std::size_t ri = 0; ri < rows.size(); ++ri)
        addNeeds(rows[ri], base, n, need, bounds, true, found.data() + ri * std::size_t(n));
    bool short_ = false;
    for (int i = 0; i < n; ++i) short_ = short_ || need[i].must > base[i];
    if (short_) {
        for (const auto& row : rows) addBoundedNeeds(row, base, n, need);
    } else {
        for (int i = 0; i < n; ++i) addNeed(need[i], bounds[i]);
    }
    placeColumns(fr, w, need, n, b, fits);
    tableHead(*this, heads, b, n);

    tableClick out;
    const double spanB[2] = {0, w};
    const bool spanFits[1] = {false};
    for (int ri = 0; ri < int(rows.size()); ++ri) {
        const trow& row = rows[ri];
        const double top = windowY(y);
        const columns cols = row.span ? columns{spanB, 1, spanFits} : columns{b, n, fits};
        keptText* const* known = row.span ? nullptr : found.data() + std::size_t(ri) * std::size_t(n);
        const double h = rowHeight(rowLines(row, cols, true, known));
        if (shows(top, h)) tableRow(*this, row, cols, cutRow(row, cols, true), top, h, ri, out);
        y += h;
    }
    drawing = nullptr;
    if (rows.empty()) y += 2;
    return out;
}

namespace {

// What a row costs a step of a kept table: its cells' bytes, at most `most`
// of each, and a cell's own work.
std::size_t rowWork(const trow& row, int n, std::size_t most) {
    const int cells = row.span ? std::min<int>(1, int(row.cells.size())) : std::min<int>(n, int(row.cells.size()));
    std::size_t work = 0;
    for (int j = 0; j < cells; ++j) work += std::min(row.cells[std::size_t(j)].t.size(), most) + tableCellWork;
    return work;
}

// Lays out rows into pl after those it holds, up to row `to`, a step's work.
void layOutStep(tableRows::placing& pl, std::span<const trow> rows, std::size_t to) {
    const int n = int(pl.cols.size()) - 1;
    bool fits[maxCols];
    std::copy(pl.fits.begin(), pl.fits.end(), fits);
    const double spanB[2] = {0, pl.w};
    const bool spanFits[1] = {false};
    const columns cols{pl.cols.data(), n, fits}, span{spanB, 1, spanFits};
    auto& tops = pl.tops;
    for (std::size_t i = tops.size() - 1, work = 0; i < to && work < tableStepWork; ++i) {
        const trow& row = rows[i];
        tops.push_back(tops.back() + rowHeight(rowLines(row, row.span ? span : cols, false)));
        work += rowWork(row, n, SIZE_MAX);
    }
}

}  // namespace

tableClick keptTable(pane& p, std::span<const std::string> heads, std::span<const double> fr, tableRows& kept) {
    p.nl();
    const double w = p.w;
    const rect& clip = p.clip;
    const int n = std::min<int>(int(fr.size()), maxCols - 1);
    double base[maxCols], b[maxCols];
    bool fits[maxCols];
    for (int i = 0; i < n; ++i) base[i] = fr[std::size_t(i)] * w;

    const auto& rows = kept.rows;
    auto& lay = kept.laid;
    // What the rows ask of the columns is measured again for a new width or
    // fractions, a step a frame ahead of the layout; the rows laid out before
    // show until they are laid out again (unless the columns are others).
    if (lay.w != int(w) || !std::equal(fr.begin(), fr.end(), lay.fr.begin(), lay.fr.end())) {
        if (lay.fr.size() != fr.size()) lay = {};
        lay.w = int(w);
        lay.fr.assign(fr.begin(), fr.end());
        lay.need.assign(std::size_t(n), colNeed{});
        lay.measured = 0;
        lay.placed.clear();
        lay.next = {};
    }
    for (std::size_t work = 0; lay.measured < rows.size() && work < tableStepWork; ++lay.measured) {
        addNeeds(rows[lay.measured], base, n, lay.need.data(), nullptr, false);
        work += rowWork(rows[lay.measured], n, measuredBytes);
    }
    colNeed need[maxCols] = {};
    std::copy(lay.need.begin(), lay.need.end(), need);
    addHeadNeeds(heads, n, need);
    // The columns are placed for the first rows measured, then once all are:
    // the rows are laid out again only when that moved them, not with each
    // step of rows. A word measured meanwhile that its column does not fit is
    // broken all the same.
    placeColumns(fr, w, need, n, b, fits);
    if (lay.placed.empty() || lay.measured == rows.size()) lay.placed.assign(b, b + n + 1);
    std::copy(lay.placed.begin(), lay.placed.end(), b);
    for (int i = 0; i < n; ++i) fits[i] = need[i].whole && b[i + 1] - b[i] + slack >= need[i].must;

    // The rows are laid out for where the columns go: into those shown while
    // they are for it (or hold no row yet), else into the next, which is
    // shown once it holds every row.
    auto& shown = lay.shown;
    if (shown.tops.size() == 1 && !std::equal(b, b + n + 1, shown.cols.begin(), shown.cols.end())) {
        shown.cols.assign(b, b + n + 1);
        lay.drawn.clear();
    }
    tableRows::placing* into = &shown;
    if (std::equal(b, b + n + 1, shown.cols.begin(), shown.cols.end())) {
        lay.next = {};
    } else {
        if (!std::equal(b, b + n + 1, lay.next.cols.begin(), lay.next.cols.end())) {
            lay.next = {};
            lay.next.cols.assign(b, b + n + 1);
        }
        into = &lay.next;
    }
    // A column is held to fit only while each measure that laid rows into it
    // said so: back at a width whose rows are laid out, a measure begun again
    // knows nothing yet of the rows it has not reached, and the rows drawn
    // are cut as they were laid out.
    if (into->tops.size() == 1 || into->fits.size() != std::size_t(n)) {
        into->fits.assign(fits, fits + n);
        into->w = w;
    } else {
        for (int i = 0; i < n; ++i) into->fits[std::size_t(i)] = into->fits[std::size_t(i)] && fits[i];
    }
    layOutStep(*into, rows, lay.measured);

    // The rows' top in the content, under the header band.
    const double rowsY = p.y + headH;
    if (into == &lay.next && lay.next.tops.size() == rows.size() + 1) {
        // The row at the view's top keeps its place there (or the table's
        // end, where the view is under it).
        const auto& was = shown.tops;
        const auto& now = lay.next.tops;
        const double viewTop = clip.y - p.windowY(rowsY);
        double shift = 0;
        if (viewTop > 0 && was.size() > 1) {
            if (viewTop >= was.back()) {
                shift = now[was.size() - 1] - was.back();
            } else {
                const auto at = std::size_t(std::upper_bound(was.begin(), was.end(), viewTop) - was.begin()) - 1;
                const double down = std::min(viewTop - was[at], now[at + 1] - now[at] - 1);
                shift = now[at] + down - viewTop;
            }
        }
        p.scroll += shift;
        if (p.sc) p.sc->y += shift;
        shown = std::move(lay.next);
        lay.next = {};
        lay.drawn.clear();
    }
    if (!kept.done()) platform::gfx::redrawInTicks(1);

    // Drawn as shown: its columns and their titles.
    const int sn = int(shown.cols.size()) - 1;
    bool shownFits[maxCols];
    std::copy(shown.fits.begin(), shown.fits.end(), shownFits);
    tableHead(p, heads, shown.cols.data(), sn);
    const double spanB[2] = {0, shown.w};
    const bool spanFits[1] = {false};
    auto colsOf = [&](const trow& row) {
        return row.span ? columns{spanB, 1, spanFits} : columns{shown.cols.data(), sn, shownFits};
    };
    const auto& tops = shown.tops;
    const std::size_t laid = tops.size() - 1;

    tableClick out;
    const std::uint64_t frame = ui().kit.wrap.frame;
    // The first row whose band reaches into the view, then those down to its bottom.
    const double viewTop = clip.y - p.windowY(p.y), viewBottom = viewTop + clip.h;
    auto first = std::upper_bound(tops.begin(), tops.end() - 1, viewTop);
    std::size_t ri = first == tops.begin() ? 0 : std::size_t(first - tops.begin()) - 1;
    for (; ri < laid && tops[ri] < viewBottom; ++ri) {
        const double top = p.windowY(p.y + tops[ri]), h = tops[ri + 1] - tops[ri];
        if (!p.shows(top, h)) continue;
        auto it = lay.drawn.find(ri);
        if (it == lay.drawn.end()) it = lay.drawn.emplace(ri, cutRow(rows[ri], colsOf(rows[ri]), false)).first;
        it->second.frame = frame;
        tableRow(p, rows[ri], colsOf(rows[ri]), it->second, top, h, int(ri), out);
    }
    // The cut lines of rows long out of view go.
    constexpr std::size_t keptRows = 400;
    if (lay.drawn.size() > keptRows)
        std::erase_if(lay.drawn, [&](const auto& e) { return e.second.frame + 1 < frame; });
    p.y += tops.back();
    if (rows.empty()) p.y += 2;
    return out;
}

}  // namespace desk
