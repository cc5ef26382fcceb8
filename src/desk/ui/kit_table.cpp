// The pane widgets that show many values at once: tables, dropdowns, meters
// and sparklines (the time-series chart is in kit_chart.cpp).
#include <algorithm>
#include <cmath>

#include "desk/ui/jsonx.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
constexpr double headH = 26;    // the header band (24) and its seam
constexpr double lineH = 17;    // one wrapped line of a cell
constexpr int maxCols = 32;     // column boundaries kept on the stack
}  // namespace

tableClick pane::table(std::span<const std::string> heads, std::span<const double> fr, std::span<const trow> rows) {
    nl();
    int n = std::min<int>(int(fr.size()), maxCols - 1);
    double b[maxCols];
    b[0] = 0;
    for (int i = 0; i < n; ++i) b[i + 1] = b[i] + fr[i] * w;
    const double x0 = x;

    double top = windowY(y);
    if (shows(top, 24)) {
        dst.fill(x0, top, w, 24, colPanel2);
        for (int i = 0; i < n && i < int(heads.size()); ++i)
            dst.text(fit(heads[i], 12, b[i + 1] - b[i] - 8), x0 + b[i] + 6, top + 5, 12, colDim);
    }
    y += headH;

    tableClick out;
    for (int ri = 0; ri < int(rows.size()); ++ri) {
        const trow& row = rows[ri];
        top = windowY(y);
        double spanB[2] = {0, w};
        const double* cols = row.span ? spanB : b;
        int nc = row.span ? 1 : n;
        int cells = std::min<int>(nc, int(row.cells.size()));

        std::size_t lines = 1;
        for (int j = 0; j < cells; ++j)
            if (!row.cells[j].btn)
                lines = std::max(lines, wrapCached(row.cells[j].t, 13, cols[j + 1] - cols[j] - 12).size());
        double h = lines == 1 ? 30 : lineH * double(lines) + 10;

        if (shows(top, h)) {
            dst.fill(x0, top, w, h - 1, row.sel ? colPanel2 : row.hot ? colHotRow : colPanel);
            for (int j = 0; j < cells; ++j) {
                const cell& c = row.cells[j];
                double cw = cols[j + 1] - cols[j], cellX = x0 + cols[j] + 6;
                if (c.btn) {
                    double bw = std::min(cw - 10, textWidth(c.t, 12) + 16);
                    rect br{cellX, top + 4, bw, 22};
                    dst.fill(br.x, br.y, br.w, br.h, hover(br) ? colButtonH : kindFace(c.kind));
                    dst.stroke(br.x, br.y, br.w, br.h, 1, colLine);
                    dst.text(fit(c.t, 12, bw - 10), cellX + 8, top + 8, 12, colText);
                    if (hit(br)) out = {ri, j};
                } else {
                    const auto& ls = wrapCached(c.t, 13, cw - 12);
                    Color col = c.c.value_or(colText);
                    for (std::size_t k = 0; k < ls.size(); ++k)
                        dst.text(ls[k], cellX, top + 7 + lineH * double(k), 13, col);
                }
            }
            if (out.row < 0 && hit({x0, top, w, h})) out = {ri, -1};
        }
        y += h;
    }
    if (rows.empty()) y += 2;
    return out;
}

std::pair<std::string, bool> pane::dropdown(std::string_view id, std::string_view caption, std::span<const opt> opts,
                                            std::string_view def) {
    auto it = ui().kit.sel.find(id);
    if (it == ui().kit.sel.end()) it = ui().kit.sel.emplace(std::string(id), std::string(def)).first;
    std::string cur = it->second;

    std::string_view shown = cur;
    for (const auto& o : opts)
        if (o.v == cur) shown = o.t;
    std::string lbl;
    if (!caption.empty()) {
        lbl += caption;
        lbl += ": ";
    }
    lbl += shown;
    lbl += "  v";
    auto oit = ui().kit.open.find(id);
    if (oit == ui().kit.open.end()) oit = ui().kit.open.emplace(std::string(id), false).first;
    if (button(lbl, true)) oit->second = !oit->second;
    if (!oit->second) return {cur, false};

    nl();
    bool changed = false;
    for (const auto& o : opts) {
        if (button(o.t, true, o.v == cur ? "good" : "")) {
            changed = o.v != cur;
            ui().kit.sel[std::string(id)] = o.v;
            ui().kit.open[std::string(id)] = false;
            cur = o.v;
        }
    }
    nl();
    return {cur, changed};
}

void pane::meter(double frac, double bw, Color c) {
    rect m = place(bw, 12);
    if (!shows(m)) return;
    double f = std::clamp(frac, 0.0, 1.0);
    dst.fill(m.x, m.y + 2, bw, 8, colBG);
    dst.fill(m.x, m.y + 2, bw * f, 8, c);
    dst.stroke(m.x, m.y + 2, bw, 8, 1, colLine);
}

void pane::spark(std::span<const double> vals, double bw) {
    rect a = place(bw, 22);
    if (!shows(a) || vals.size() < 2) return;
    double top = 0.01;
    for (double v : vals) top = std::max(top, v);
    double n1 = double(vals.size() - 1);
    for (std::size_t i = 1; i < vals.size(); ++i) {
        double xa = a.x + double(i - 1) * bw / n1, xb = a.x + double(i) * bw / n1;
        double ya = a.y + 21 - vals[i - 1] * 20 / top, yb = a.y + 21 - vals[i] * 20 / top;
        dst.line(xa, ya, xb, yb, 1.2, colGold);
    }
}

}  // namespace desk
