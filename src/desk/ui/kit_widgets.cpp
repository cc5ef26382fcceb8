// The widgets a pane lays out: text blocks, headings, key-value rows, tags,
// buttons, links, inputs, checkboxes, dropdowns, meters and sparklines.
#include <algorithm>

#include "desk/ui/drawn_buttons.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/rich.hpp"
#include "desk/ui/context.hpp"

namespace desk {

void drawSelectedButton(clipView dst, const rect& b, std::string_view label, double size) {
    dst.fill(b.x, b.y, b.w, b.h, colButtonH);
    dst.stroke(b.x, b.y, b.w, b.h, 2, colGold);
    // Vertical centring counts the text as size + 4 high: in a button 30 high at size 14 the
    // offset is (30 - 14 - 4) / 2 = 6, the same as the fixed one in pane::button.
    dst.text(label, b.x + (b.w - textWidth(label, size)) / 2, b.y + (b.h - size - 4) / 2, size, colText);
}

Color kindFace(std::string_view kind) {
    if (kind == "good") return colGoodBg;
    if (kind == "danger") return colDanger;
    return colButton;
}

// Draws only the lines that show but moves y past all of them, so what follows stands in the same
// place however much was skipped. Three lines at size 14 are 19 high each: the returned height is
// 57 and y grows by 59.
rect pane::textBlockW(std::string_view s, double size, Color c, double bw) {
    nl();
    // Coordinates are written one way ({x,y}) so that they wrap and link alike.
    std::string norm;
    // norm lives outside this block because s becomes a view of it and is still read after the
    // block ends.
    if (s.find('{') != std::string_view::npos) {
        norm = normCoords(s);
        s = norm;
    }
    const auto& lines = wrapCached(s, size, bw);
    double lh = size + 5;
    const double y0 = windowY(y);
    double bh = double(lines.size()) * lh;
    // Only the lines that overlap the pane are drawn; the block is placed whole.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double top = y0 + double(i) * lh;
        // Tops only grow, so once one lies below the clip no later line can show; a line above the
        // clip is merely skipped.
        if (top >= clip.y + clip.h) break;
        if (!shows(top, lh)) continue;
        if (auto go = drawCoordLine(dst, lines[i], c, !ui().kit.modal, x, top, size, clip); go && ui().coordGo) {
            ui().kit.consumed = true;
            ui().coordGo(go->first, go->second);
        }
    }
    y += bh + 2;
    return {x, y0, w, bh};
}

void pane::h2(std::string_view s) {
    gap(4);
    text(s, 24, colGold);
}

void pane::h3(std::string_view s) {
    gap(10);
    text(s, 17, colGold);
}

void pane::h3W(std::string_view s, double bw) {
    gap(10);
    textBlockW(s, 17, colGold, bw);
}

void pane::status(std::string_view s, bool isBad) {
    if (s.empty()) return;
    text(s, 14, isBad ? colBad : colGood);
}

// The key is drawn with the first line of the wrapped value and goes out of sight with it. It is
// fitted to 164 of the 170 pixels before the value; a value of three lines moves y by 3 * 19 + 3 =
// 60.
void pane::kv(std::string_view k, std::string_view v) {
    nl();
    const auto& lines = wrapCached(v, 14, w - 178);
    const double y0 = windowY(y);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double top = y0 + 19 * double(i);
        if (!shows(top, 19)) continue;
        if (i == 0) dst.text(fit(k, 13, 164), x, top + 1, 13, colDim);
        dst.text(lines[i], x + 170, top, 14, colText);
    }
    y += 19 * double(lines.size()) + 3;
}

void pane::tag(std::string_view s, Color c) {
    // Room is taken before the visibility test, here and in the widgets below, so one out of sight
    // still holds its place.
    rect t = place(textWidth(s, 12) + 14, 22);
    if (!shows(t)) return;
    dst.stroke(t.x, t.y, t.w, t.h, 1, c);
    dst.text(s, t.x + 7, t.y + 4, 12, c);
}

void pane::label(std::string_view s, Color c) {
    rect t = place(textWidth(s, 14) + 4, 24);
    if (!shows(t)) return;
    dst.text(s, t.x, t.y + 3, 14, c);
}

// True only for a button that shows, is enabled, is not of the selected kind and is hit. For the
// face, disabled wins over hover, and hover over the kind.
bool pane::button(std::string_view lbl, bool enabled, std::string_view kind) {
    double tw = textWidth(lbl, 14);
    rect b = place(tw + 26, 30);
    if (!shows(b)) return false;
    drawnButton(lbl, b);
    if (kind == selectedKind) {
        drawSelectedButton(dst, b, lbl, 14);
        return false;
    }
    Color face = !enabled ? colPanel2 : hover(b) ? colButtonH : kindFace(kind);
    dst.fill(b.x, b.y, b.w, b.h, face);
    dst.stroke(b.x, b.y, b.w, b.h, 1, colLine);
    dst.text(lbl, b.x + 13, b.y + 6, 14, enabled ? colText : colDim);
    return enabled && hit(b);
}

bool pane::link(std::string_view lbl) {
    double tw = textWidth(lbl, 14);
    rect l = place(tw + 4, 24);
    if (!shows(l)) return false;
    dst.text(lbl, l.x, l.y + 3, 14, colGold);
    dst.fill(l.x, l.y + 22, tw, 1, colGold);
    return hit(l);
}

desk::field& pane::input(std::string_view fid, std::string_view lbl, double iw, int max) {
    auto& f = ui().kit.field(fid, lbl, max);
    rect p = place(iw, 52);
    rect box{p.x, p.y + 20, iw, 30};
    // Only the box takes the click, not the 20 pixels above it. Focus moves before f.focused is
    // worked out, so a clicked input is drawn focused in the same call.
    if (hit(box)) ui().kit.focus = fid;
    f.focused = ui().kit.focus == fid;
    if (shows(p)) {
        ui().kit.order.emplace_back(fid);
        drawnButton(fid, box);  // a click there gives it the keyboard, as on a button
        f.draw(dst, box, blinkOn());
    }
    return f;
}

bool pane::checkbox(std::string_view cid, std::string_view lbl, bool def) {
    auto it = ui().kit.checks.find(cid);
    // def counts only the first time cid is seen; after that the stored state decides.
    if (it == ui().kit.checks.end()) it = ui().kit.checks.emplace(std::string(cid), def).first;
    rect p = place(textWidth(lbl, 14) + 34, 26);
    if (shows(p)) {
        dst.fill(p.x, p.y + 3, 20, 20, colBG);
        dst.stroke(p.x, p.y + 3, 20, 20, 1, colLine);
        if (it->second) dst.fill(p.x + 4, p.y + 7, 12, 12, colGold);
        dst.text(lbl, p.x + 28, p.y + 4, 14, colText);
    }
    // Flipped after drawing, so the tick changes on the next draw while the returned value is
    // already the new one.
    if (hit(p)) it->second = !it->second;
    return it->second;
}

// The choice and the open state are kept in ui().kit under id, so def counts only on first use.
// Returns the value now chosen and whether this call changed it; picking the current option again
// closes the list and gives false.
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
    // Toggled before the test below, so the options appear or vanish in the same call as the
    // click.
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
    // At bw 200 a frac of 0.25 fills 50 pixels, and 1.7 fills the whole bar.
    double f = std::clamp(frac, 0.0, 1.0);
    dst.fill(m.x, m.y + 2, bw, 8, colBG);
    dst.fill(m.x, m.y + 2, bw * f, 8, c);
    dst.stroke(m.x, m.y + 2, bw, 8, 1, colLine);
}

void pane::spark(std::span<const double> vals, double bw) {
    rect a = place(bw, 22);
    // One value would make n1 zero, and none would wrap size() - 1 round.
    if (!shows(a) || vals.size() < 2) return;
    // Starting above zero keeps an all-zero series from dividing by zero; it is drawn flat along
    // the bottom.
    double top = 0.01;
    for (double v : vals) top = std::max(top, v);
    double n1 = double(vals.size() - 1);
    for (std::size_t i = 1; i < vals.size(); ++i) {
        double xa = a.x + double(i - 1) * bw / n1, xb = a.x + double(i) * bw / n1;
        // Heights are scaled from zero to the largest value: 0, 5 and 10 land at a.y + 21, a.y +
        // 11 and a.y + 1.
        double ya = a.y + 21 - vals[i - 1] * 20 / top, yb = a.y + 21 - vals[i] * 20 / top;
        dst.line(xa, ya, xb, yb, 1.2, colGold);
    }
}

}  // namespace desk
