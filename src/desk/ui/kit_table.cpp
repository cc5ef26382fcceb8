// The pane widgets that show many values at once: tables, dropdowns, meters
// and sparklines (the time-series chart is in kit_chart.cpp).
#include <algorithm>
#include <cmath>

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

double rowHeight(std::size_t lines) { return lines <= 1 ? 30 : lineH * double(lines) + 10; }

// Whether t holds white space, where wrapping may break it: a text without
// any is one line however wide, and need not be measured.
bool breaks(std::string_view t) {
    for (std::size_t i = 0; i < t.size();) {
        auto b = static_cast<unsigned char>(t[i]);
        if (b < 0x80) {
            if (b <= 0x20) return true;
            ++i;
        } else if (isSpaceRune(platform::utf8::next(t, i))) {
            return true;
        }
    }
    return false;
}

// A cell's column boundaries: a spanning row has one column as wide as the table.
struct columns {
    const double* b;
    int n;
};

// The cells of a row as drawn: wrapped lines (cut to the column as they are
// drawn), or a button's width and cut label; cached: the lines come through
// the kit's wrap cache.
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
        } else if (!breaks(c.t)) {
            o.lines = {c.t};
        } else {
            o.lines = cached ? wrapCached(c.t, 13, cw - 12) : wrap(c.t, 13, cw - 12);
        }
    }
    return out;
}

}  // namespace

// The header band and its titles; the cursor moves under it.
static void tableHead(pane& p, std::span<const std::string> heads, const double* b, int n) {
    const double top = p.windowY(p.y);
    if (p.shows(top, 24)) {
        p.dst.fill(p.x, top, p.w, 24, colPanel2);
        for (int i = 0; i < n && i < int(heads.size()); ++i)
            p.dst.text(fit(heads[i], 12, b[i + 1] - b[i] - 8), p.x + b[i] + 6, top + 5, 12, colDim);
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
                p.dst.text(fit(dc.lines[k], 13, cw - 12), cellX, ly, 13, col);
            }
        }
    }
    if (out.row < 0 && p.hit({x0, top, p.w, h})) out = {ri, -1};
}

tableClick pane::table(std::span<const std::string> heads, std::span<const double> fr, std::span<const trow> rows) {
    nl();
    int n = std::min<int>(int(fr.size()), maxCols - 1);
    double b[maxCols];
    b[0] = 0;
    for (int i = 0; i < n; ++i) b[i + 1] = b[i] + fr[i] * w;
    tableHead(*this, heads, b, n);

    tableClick out;
    const double spanB[2] = {0, w};
    for (int ri = 0; ri < int(rows.size()); ++ri) {
        const trow& row = rows[ri];
        const double top = windowY(y);
        const columns cols = row.span ? columns{spanB, 1} : columns{b, n};
        const int cells = std::min<int>(cols.n, int(row.cells.size()));

        std::size_t lines = 1;
        for (int j = 0; j < cells; ++j)
            if (!row.cells[j].btn && breaks(row.cells[j].t))
                lines = std::max(lines, wrapCached(row.cells[j].t, 13, cols.b[j + 1] - cols.b[j] - 12).size());
        const double h = rowHeight(lines);
        if (shows(top, h)) tableRow(*this, row, cols, cutRow(row, cols, true), top, h, ri, out);
        y += h;
    }
    if (rows.empty()) y += 2;
    return out;
}

tableClick keptTable(pane& p, std::span<const std::string> heads, std::span<const double> fr, tableRows& kept) {
    p.nl();
    const double w = p.w;
    const rect& clip = p.clip;
    auto windowY = [&](double cy) { return p.windowY(cy); };
    auto shows = [&](double top, double h) { return p.shows(top, h); };
    double& y = p.y;
    int n = std::min<int>(int(fr.size()), maxCols - 1);
    double b[maxCols];
    b[0] = 0;
    for (int i = 0; i < n; ++i) b[i + 1] = b[i] + fr[i] * w;
    tableHead(p, heads, b, n);

    const auto& rows = kept.rows;
    auto& lay = kept.laid;
    const double spanB[2] = {0, w};
    auto colsOf = [&](const trow& row) { return row.span ? columns{spanB, 1} : columns{b, n}; };
    // The rows are laid out once for the width and the columns, in steps.
    if (lay.w != int(w) || !std::equal(fr.begin(), fr.end(), lay.fr.begin(), lay.fr.end())) {
        lay = {};
        lay.w = int(w);
        lay.fr.assign(fr.begin(), fr.end());
        lay.tops = {0};
    }
    for (std::size_t i = lay.tops.size() - 1, to = std::min(rows.size(), i + tableRowSteps); i < to; ++i) {
        const trow& row = rows[i];
        const columns cols = colsOf(row);
        const int cells = std::min<int>(cols.n, int(row.cells.size()));
        std::size_t lines = 1;
        for (int j = 0; j < cells; ++j)
            if (!row.cells[j].btn && breaks(row.cells[j].t))
                lines = std::max(lines, wrap(row.cells[j].t, 13, cols.b[j + 1] - cols.b[j] - 12).size());
        lay.tops.push_back(lay.tops.back() + rowHeight(lines));
    }
    const std::size_t laid = lay.tops.size() - 1;
    if (!kept.done()) platform::gfx::redrawInTicks(1);

    tableClick out;
    const std::uint64_t frame = ui().kit.wrap.frame;
    // The first row whose band reaches into the view, then those down to its bottom.
    const double viewTop = clip.y - windowY(y), viewBottom = viewTop + clip.h;
    auto first = std::upper_bound(lay.tops.begin(), lay.tops.end() - 1, viewTop);
    std::size_t ri = first == lay.tops.begin() ? 0 : std::size_t(first - lay.tops.begin()) - 1;
    for (; ri < laid && lay.tops[ri] < viewBottom; ++ri) {
        const double top = windowY(y + lay.tops[ri]), h = lay.tops[ri + 1] - lay.tops[ri];
        if (!shows(top, h)) continue;
        auto it = lay.drawn.find(ri);
        if (it == lay.drawn.end()) it = lay.drawn.emplace(ri, cutRow(rows[ri], colsOf(rows[ri]), false)).first;
        it->second.frame = frame;
        tableRow(p, rows[ri], colsOf(rows[ri]), it->second, top, h, int(ri), out);
    }
    // The cut lines of rows long out of view go.
    constexpr std::size_t keptRows = 400;
    if (lay.drawn.size() > keptRows)
        std::erase_if(lay.drawn, [&](const auto& e) { return e.second.frame + 1 < frame; });
    y += lay.tops.back();
    if (rows.empty()) y += 2;
    return out;
}

}  // namespace desk
