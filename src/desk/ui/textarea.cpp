/*
 * Wraps a text into visual lines and lets an editor move, select and paint on them. layoutText
 * cuts decoded runes into ranges, and textArea::layout caches the latest result with the runes it
 * was cut from; key moves, mouse hits and painting read that one cache. draw stores the wrapping
 * width in lineW, which update hands to nav, so keys follow the width last drawn. Positions are
 * rune indexes, turned back into UTF-8 for measuring and painting.
 */
#include "desk/ui/textarea.hpp"

#include <algorithm>
#include <cmath>

#include "platform/utf8.hpp"

namespace desk {

namespace utf8 = platform::utf8;

namespace {

double runesWidth(std::u32string_view runes, int from, int to, double size) {
    // A reversed range must stop here: its negative length, cast to size_t, would measure the rest
    // of the text.
    if (to <= from) return 0;
    return textWidth(utf8::encode(runes.substr(std::size_t(from), std::size_t(to - from))), size);
}

}  // namespace

std::vector<vline> layoutText(std::u32string_view runes, double size, double w) {
    std::vector<vline> out;
    int n = int(runes.size());
    int p = 0;
    for (;;) {
        int j = p;
        while (j < n && runes[std::size_t(j)] != U'\n') ++j;
        // An empty paragraph still gets a line, so the result is never empty and callers may index
        // what lineOf returns.
        if (j == p) out.push_back({p, p});
        int s = p;
        while (s < j) {
            // The longest run from s that fits ends at lo: found by doubling,
            // then halving (a longer run is never narrower), so a line costs a
            // few measurements of about its own length, not one per rune.
            auto fits = [&](int k) { return runesWidth(runes, s, k, size) <= w; };
            // Runes up to lo fit, and hi is a length known not to fit, or j + 1. If 10 of 30 runes
            // fit, the probes 1, 3, 7 pass and 15 fails; halving then tries 11, 9 and 10 and ends
            // with lo at 10.
            int lo = s, hi = j + 1, step = 1;
            while (lo + step <= j) {
                if (!fits(lo + step)) {
                    hi = lo + step;
                    break;
                }
                lo += step;
                step *= 2;
            }
            while (hi - lo > 1) {
                int mid = lo + (hi - lo) / 2;
                if (fits(mid)) lo = mid;
                else hi = mid;
            }
            int brk = -1;
            // The space stays at the end of the line it closes: "ab cd" with room for four runes
            // becomes {0, 3} and {3, 5}.
            for (int k = lo; k > s; --k)
                if (runes[std::size_t(k - 1)] == U' ') {
                    brk = k;
                    break;
                }
            // Takes one rune even when none fits, or s would never advance.
            int e = std::max(lo, s + 1);
            if (e >= j) {
                out.push_back({s, j});
                break;
            }
            int end = brk > 0 ? brk : e;
            out.push_back({s, end});
            s = end;
        }
        if (j >= n) break;
        p = j + 1;
    }
    return out;
}

int lineOf(const std::vector<vline>& lines, int caret) {
    // Searching from the back puts a caret on a soft boundary on the later line. A caret on a
    // newline stays on the line before it, as the next one starts a rune further.
    for (int i = int(lines.size()) - 1; i >= 1; --i)
        if (lines[std::size_t(i)].start <= caret) return i;
    return 0;
}

int softEnd(std::u32string_view runes, const std::vector<vline>& lines, int k) {
    const vline& l = lines[std::size_t(k)];
    // A soft wrap leaves no gap between the lines, while a newline leaves one rune. For {0, 3} and
    // {3, 5} of "ab cd" the result is 2, since lineOf would put 3 on the next line.
    bool continued = std::size_t(k + 1) < lines.size() && lines[std::size_t(k + 1)].start == l.end;
    if (continued && l.end > l.start && runes[std::size_t(l.end - 1)] == U' ') return l.end - 1;
    return l.end;
}

const std::vector<vline>& textArea::layout(double w) {
    if (lay.w != w || lay.text != text) {
        lay.text = text;
        lay.w = w;
        lay.runes = utf8::decode(text);
        lay.lines = layoutText(lay.runes, size, w);
    }
    return lay.lines;
}

lineNav textArea::nav(double w) {
    // The functions hold this and w, so they must not outlive the text area. Each asks layout
    // again, so a changed text is wrapped anew before it is used.
    lineNav n;
    n.lineStart = [this, w](int caret) {
        const auto& ls = layout(w);
        return ls[std::size_t(lineOf(ls, caret))].start;
    };
    n.lineEnd = [this, w](int caret) {
        const auto& ls = layout(w);
        return softEnd(lay.runes, ls, lineOf(ls, caret));
    };
    n.vertical = [this, w](int caret, int dir, double& wantX) {
        const auto& ls = layout(w);
        int k = lineOf(ls, caret), t = k + dir;
        if (t < 0) return 0;
        if (t >= int(ls.size())) return int(lay.runes.size());
        const vline& lk = ls[std::size_t(k)];
        // A negative wantX means no column is held yet. Once set it is left alone, so passing
        // through a short line does not lose the column.
        if (wantX < 0) wantX = runesWidth(lay.runes, lk.start, std::min(caret, lk.end), size);
        const vline& lt = ls[std::size_t(t)];
        std::u32string_view row(lay.runes.data() + lt.start, std::size_t(lt.end - lt.start));
        return std::min(lt.start + indexAtX(row, size, wantX), softEnd(lay.runes, ls, t));
    };
    return n;
}

void textArea::update() {
    if (!focused) return;
    double w = lineW > 0 ? lineW : 400;
    lineNav n = nav(w);
    ed.keys(text, editOpts{max, true, false, &n});
}

void textArea::draw(clipView dst, const rect& r, bool blink) {
    dst.fill(r.x, r.y, r.w, r.h, colBG);
    dst.stroke(r.x, r.y, r.w, r.h, 1, focused ? colGold : colLine);
    lineW = r.w - 20;
    ed.sync(text);
    const auto& ls = layout(lineW);
    const std::u32string& runes = lay.runes;
    const double tx = r.x + 8, ty = r.y + 6;

    auto rowAt = [&](int py) {
        // With floor a point just above the first line gives -1 rather than 0, and so reaches the
        // line scrolled off above.
        int row = int(std::floor((py - ty) / lineH)) + ed.scrollLine;
        return std::clamp(row, 0, int(ls.size()) - 1);
    };
    if (focused)
        ed.mouse(runes,
                 [&](int px, int py) {
                     int row = rowAt(py);
                     const vline& l = ls[std::size_t(row)];
                     std::u32string_view s(runes.data() + l.start, std::size_t(l.end - l.start));
                     return std::min(l.start + indexAtX(s, size, px - tx), softEnd(runes, ls, row));
                 },
                 r);

    int ck = lineOf(ls, ed.caret);
    int rows = std::max(1, int(std::floor((r.h - 12) / lineH)));
    // Scrolls just far enough to show the caret's line; the clamp after it pulls the view back
    // when the text has become shorter.
    if (ck < ed.scrollLine) ed.scrollLine = ck;
    if (ck >= ed.scrollLine + rows) ed.scrollLine = ck - rows + 1;
    ed.scrollLine = std::clamp(ed.scrollLine, 0, std::max(0, int(ls.size()) - rows));

    clipView box = dst.clip({r.x + 1, r.y + 1, r.w - 2, r.h - 2});
    auto [lo, hi] = ed.sel();
    for (int i = 0; i < rows && ed.scrollLine + i < int(ls.size()); ++i) {
        const vline& l = ls[std::size_t(ed.scrollLine + i)];
        double top = ty + lineH * i;
        if (focused && ed.hasSel()) {
            int a = std::max(lo, l.start), b = std::min(hi, l.end);
            if (a < b)
                box.fill(tx + runesWidth(runes, l.start, a, size), top, runesWidth(runes, a, b, size), 17, colSelect);
        }
        box.text(utf8::encode(std::u32string_view(runes).substr(std::size_t(l.start), std::size_t(l.end - l.start))),
                 tx, top, size, colText);
    }
    int vis = ck - ed.scrollLine;
    if (focused && blink && vis >= 0 && vis < rows) {
        const vline& l = ls[std::size_t(ck)];
        double cx = tx + runesWidth(runes, l.start, std::min(ed.caret, int(runes.size())), size);
        box.fill(cx, ty + lineH * vis, 1, 16, colGold);
    }
}

}  // namespace desk
