/*
 * Places floating windows and moves or resizes them with the mouse. box builds the rectangle from
 * a default, the stored offset and the stored size; drag and grip change those fields. Both note
 * the cursor and the starting values at the press, then work from the whole distance moved until
 * the left button is up. The functions after them keep no state and work out how far one of two
 * windows must shift to leave part of the lower one showing.
 */
#include "desk/ui/winbox.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {
bool leftDown() { return gfx::input().mousePressed(gfx::MouseButton::Left); }
}  // namespace

rect winBox::box(const rect& def, const rect& bounds, double minW, double minH) const {
    double bw = w > 0 && h > 0 ? w : def.w, bh = w > 0 && h > 0 ? h : def.h;
    // The bounds win over the minimum size, so the position limits below cannot cross.
    bw = std::min(std::max(bw, minW), bounds.w);
    bh = std::min(std::max(bh, minH), bounds.h);
    double x = std::max(bounds.x, std::min(def.x + ox, bounds.x + bounds.w - bw));
    double y = std::max(bounds.y, std::min(def.y + oy, bounds.y + bounds.h - bh));
    return {x, y, bw, bh};
}

bool grabs(const rect& r, double headerH, std::span<const rect> held) {
    auto c = clickAt();
    if (!c) return false;
    auto [x, y] = *c;
    if (!(r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + headerH)) return false;
    return std::none_of(held.begin(), held.end(), [&](const rect& h) { return h.has(x, y); });
}

void winBox::drag(const rect& def, const rect& bounds, const rect& r, double headerH, std::span<const rect> held) {
    if (grabs(r, headerH, held)) {
        moving = true;
        auto [x, y] = *clickAt();
        mv = {x, y, ox, oy};
    }
    if (!moving) return;
    if (!leftDown()) {
        moving = false;
        return;
    }
    auto [cx, cy] = ui().cursorPos();
    // Limits the offset itself, not just the drawn position: with bounds 0 to 800, a default x of
    // 400 and a width of 300, ox stays within -400 and 100.
    ox = std::max(bounds.x - def.x, std::min(cx - mv.x + mv.ox, bounds.x + bounds.w - r.w - def.x));
    oy = std::max(bounds.y - def.y, std::min(cy - mv.y + mv.oy, bounds.y + bounds.h - r.h - def.y));
}

void winBox::grip(clipView dst, const rect& bounds, const rect& r, double minW, double minH) {
    double gx = r.x + r.w - 22, gy = r.y + r.h - 22;
    for (int k = 1; k <= 3; ++k) {
        int n = 5 * k;
        for (int s = 0; s < n; ++s) dst.fill(gx + 19 - s, gy + 19 - (n - s), 2, 2, colDim);
    }
    if (clicked({gx, gy, 22, 22})) {
        resizing = true;
        auto [x, y] = *clickAt();
        rs = {x, y, r.w, r.h};
    }
    if (!resizing) return;
    if (!leftDown()) {
        resizing = false;
        return;
    }
    auto [cx, cy] = ui().cursorPos();
    // Here the minimum wins over the bounds, and box cuts the size to the bounds afterwards. Both
    // sides are set together because box ignores them unless both are positive.
    w = std::max(minW, std::min(cx - rs.x + rs.w, bounds.x + bounds.w - r.x));
    h = std::max(minH, std::min(cy - rs.y + rs.h, bounds.y + bounds.h - r.y));
}

bool covers(const rect& a, const rect& b) {
    return a.x <= b.x && a.y <= b.y && a.x + a.w >= b.x + b.w && a.y + a.h >= b.y + b.h;
}

bool exposedOK(double tPos, double tLen, double uPos, double uLen) {
    return tPos - uPos >= exposure || (uPos + uLen) - (tPos + tLen) >= exposure;
}

// Tries the two places where exactly exposure pixels of u show, one at each end, each limited to
// the range. With t at 100, 400 long, and u at 180, 300 long, u may go to 50 or 250 and takes 250,
// the nearer.
double exposeAxis(double tPos, double tLen, double uPos, double uLen, bool moveTop, double lo, double hi) {
    double cur = moveTop ? tPos : uPos;
    if (exposedOK(tPos, tLen, uPos, uLen)) return cur;
    double len = moveTop ? tLen : uLen;
    double cands[2] = {moveTop ? uPos + exposure : tPos - exposure,
                       moveTop ? uPos + uLen - exposure - tLen : tPos + tLen + exposure - uLen};
    double best = 0, bestD = 0;
    bool bestOK = false, have = false;
    for (double c : cands) {
        c = std::max(lo, std::min(c, hi - len));
        bool ok = moveTop ? exposedOK(c, tLen, uPos, uLen) : exposedOK(tPos, tLen, c, uLen);
        double d = std::abs(c - cur);
        // A place that still passes after limiting beats one that does not; otherwise the nearer
        // wins, and a tie keeps the first. If neither passes, the nearer is returned all the same.
        if (!have || (ok && !bestOK) || (ok == bestOK && d < bestD)) {
            best = c;
            bestD = d;
            bestOK = ok;
            have = true;
        }
    }
    return best;
}

std::pair<double, double> keepVisibleShift(const rect& t, const rect& u, const rect& area, bool social) {
    // A partial overlap moves nothing; one window must contain the other.
    if (!covers(t, u) && !covers(u, t)) return {0, 0};
    double x = exposeAxis(t.x, t.w, u.x, u.w, social, area.x, area.x + area.w);
    double y = exposeAxis(t.y, t.h, u.y, u.h, social, area.y, area.y + area.h);
    return social ? std::pair{x - t.x, y - t.y} : std::pair{x - u.x, y - u.y};
}

}  // namespace desk
