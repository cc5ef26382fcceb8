// The pane: a scroll area whose flow cursor lays widgets out in rows and
// tests the frame's click inside its rectangle.
#include <algorithm>

#include "desk/ui/context.hpp"
#include "desk/ui/kit.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

namespace {
constexpr double padTop = 12;    // and this far below its top
constexpr double padBottom = 12;  // below the last row
constexpr double itemGap = 8;    // between the items of a row
constexpr double rowGap = 6;     // between rows
constexpr double wheelStep = 54;  // pixels per wheel notch
}  // namespace

pane::pane(Image& target, std::string_view id, const rect& r, scrollState& sc)
    : scrollArea(target, r, paneContent(r).x, paneContent(r).w, sc.y), id(id), sc(&sc) {
    y = padTop;
}

pane beginPane(Image& dst, std::string_view id, const rect& r) {
    scrollState& sc = ui().kit.scroll(id);
    if (const double m = wheelIn(r); m != 0 && !ui().kit.modal) sc.y -= wheelStep * m;
    sc.y = std::clamp(sc.y, 0.0, std::max(0.0, sc.h - r.h));
    return pane(dst, id, r, sc);
}

void pane::end() {
    nl();
    double h = y + padBottom;
    sc->h = h;
    if (h <= clip.h) return;
    double bx = clip.x + clip.w - 6;
    dst.fill(bx, clip.y, 6, clip.h, colPanel2);
    double t = std::max(24.0, clip.h / h * clip.h);
    dst.fill(bx, clip.y + (clip.h - t) * scroll / (h - clip.h), 6, t, colLine);
}

rect pane::place(double iw, double ih) {
    if (cx > 0 && cx + iw > w) nl();
    rect out{x + cx, windowY(y) + dy, iw, ih};
    // A lowered item reaches further down: the next row starts below it.
    rowH = std::max(rowH, dy + ih);
    dy = 0;
    cx += iw + itemGap;
    return out;
}

bool pane::hit(const rect& rt) {
    if (ui().kit.modal || !clickOn(rt)) return false;
    ui().kit.consumed = true;
    return true;
}

bool pane::hover(const rect& rt) const { return !ui().kit.modal && pointerOn(rt); }

rect pane::abs(double bx, double by, double bw, double bh) const { return {x + bx, windowY(by), bw, bh}; }

void pane::nl() {
    if (cx <= 0 && rowH <= 0) return;
    y += rowH + rowGap;
    cx = 0;
    rowH = 0;
}

void pane::gap(double n) {
    nl();
    y += n;
}

}  // namespace desk
