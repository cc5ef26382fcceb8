// The pane: a scrolling region with a flow cursor that lays widgets out and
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
constexpr double barRoom = 36;   // margins and the scroll bar's lane
constexpr double wheelStep = 54;  // pixels per wheel notch
}  // namespace

pane beginPane(Image& dst, std::string_view id, const rect& r) {
    pane p;
    p.id = id;
    p.r = r;
    p.dst = clipView(dst).clip(r);
    p.sc = &ui().kit.scroll(id);
    p.w = r.w - barRoom;
    p.cy = padTop;
    if (const double m = wheelIn(r); m != 0 && !ui().kit.modal) p.sc->y -= wheelStep * m;
    p.sc->y = std::clamp(p.sc->y, 0.0, std::max(0.0, p.sc->h - r.h));
    return p;
}

void pane::end() {
    nl();
    double h = cy + padBottom;
    sc->h = h;
    if (h <= r.h) return;
    double x = r.x + r.w - 6;
    dst.fill(x, r.y, 6, r.h, colPanel2);
    double t = std::max(24.0, r.h / h * r.h);
    dst.fill(x, r.y + (r.h - t) * sc->y / (h - r.h), 6, t, colLine);
}

rect pane::place(double iw, double ih) {
    if (cx > 0 && cx + iw > w) nl();
    rect out{r.x + panePadLeft + cx, r.y + cy - sc->y + dy, iw, ih};
    dy = 0;
    cx += iw + itemGap;
    rowH = std::max(rowH, ih);
    return out;
}

bool pane::hit(const rect& rt) {
    if (ui().kit.modal || !clicked(rt) || !clicked(r)) return false;
    ui().kit.consumed = true;
    return true;
}

bool pane::hover(const rect& rt) const {
    if (ui().kit.modal) return false;
    auto [mx, my] = ui().cursorPos();
    return rt.has(mx, my) && r.has(mx, my);
}

rect pane::abs(double x, double y, double bw, double bh) const {
    return {r.x + panePadLeft + x, r.y + y - sc->y, bw, bh};
}

bool pane::vis(const rect& rt) const { return rt.y + rt.h > r.y && rt.y < r.y + r.h; }

void pane::nl() {
    if (cx <= 0 && rowH <= 0) return;
    cy += rowH + rowGap;
    cx = 0;
    rowH = 0;
}

void pane::gap(double n) {
    nl();
    cy += n;
}

}  // namespace desk
