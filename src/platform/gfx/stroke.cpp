// Polylines: many connected segments stroked as one shape.
#include "platform/gfx/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::gfx {

namespace {
// Coordinates beyond this are off any image; kept here their squares stay finite.
constexpr double polyFar = 1e15;

// The most column entries of segments listed at once.
constexpr std::size_t polyBandSegs = 1 << 16;

// Four rows of a column at once.
constexpr int polyLanes = 4;
typedef float polyRows __attribute__((vector_size(16)));

// A segment from (ax, ay) along (sx, sy); inv is 1 / its squared length (0
// for a point), invX 1 / sx (0 for an upright one).
struct polySeg {
    double ax, ay, sx, sy, inv, invX;
};

// Cuts the segment a-b to the box [lo, hi] on both axes (Liang-Barsky);
// false when nothing of it is inside.
bool polyClip(PointF& a, PointF& b, double lo, double hiX, double hiY) {
    const double sx = b.x - a.x, sy = b.y - a.y;
    double t0 = 0, t1 = 1;
    const double p[4] = {-sx, sx, -sy, sy}, q[4] = {a.x - lo, hiX - a.x, a.y - lo, hiY - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    const PointF a0 = a;
    if (t1 < 1) b = {a0.x + t1 * sx, a0.y + t1 * sy};
    if (t0 > 0) a = {a0.x + t0 * sx, a0.y + t0 * sy};
    return true;
}
}  // namespace

void strokePolyline(Image& img, std::span<const PointF> pts, double dx, double dy, double width, Color c) {
    if (img.empty() || !(width > 0) || pts.size() < 2) return;
    const double hw = width / 2, reach = hw + 0.5, reach2 = reach * reach;
    auto at = [&](std::size_t i, PointF& out) {
        out = {pts[i].x + dx, pts[i].y + dy};
        if (!std::isfinite(out.x) || !std::isfinite(out.y)) return false;
        out.x = std::clamp(out.x, -polyFar, polyFar);
        out.y = std::clamp(out.y, -polyFar, polyFar);
        return true;
    };
    // The box the stroke can touch: every finite point grown by its reach, in the image.
    double lx = polyFar, ly = polyFar, hx = -polyFar, hy = -polyFar;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        PointF q;
        if (!at(i, q)) continue;
        lx = std::min(lx, q.x), ly = std::min(ly, q.y), hx = std::max(hx, q.x), hy = std::max(hy, q.y);
    }
    if (lx > hx) return;
    const int bx0 = int(std::clamp(std::floor(lx - reach), 0.0, double(img.width())));
    const int bx1 = int(std::clamp(std::ceil(hx + reach), 0.0, double(img.width())));
    const int by0 = int(std::clamp(std::floor(ly - reach), 0.0, double(img.height())));
    const int by1 = int(std::clamp(std::ceil(hy + reach), 0.0, double(img.height())));
    if (bx0 >= bx1 || by0 >= by1) return;
    const int bw = bx1 - bx0, bh = by1 - by0;

    // The segments inside the box, in mask coordinates.
    thread_local std::vector<polySeg> segs;
    segs.clear();
    PointF prev;
    bool prevOK = at(0, prev);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        PointF a = prev, b;
        const bool ok = at(i, b);
        const bool segOK = ok && prevOK;
        prev = b;
        prevOK = ok;
        if (!segOK) continue;
        a.x -= bx0, a.y -= by0, b.x -= bx0, b.y -= by0;
        // Only what lies within reach of the mask matters.
        if (!polyClip(a, b, -reach - 1, bw + reach + 1, bh + reach + 1)) continue;
        const double sx = b.x - a.x, sy = b.y - a.y, len2 = sx * sx + sy * sy;
        // A segment too short to have a direction is its first point.
        segs.push_back({a.x, a.y, sx, sy, len2 > 1e-12 ? 1 / len2 : 0, std::abs(sx) > 1e-9 ? 1 / sx : 0});
    }

    // Each column's segments: those within reach of its pixel centres.
    auto colsOf = [&](const polySeg& s, int& c0, int& c1) {
        c0 = int(std::clamp(std::floor(std::min(s.ax, s.ax + s.sx) - reach), 0.0, double(bw)));
        c1 = int(std::clamp(std::ceil(std::max(s.ax, s.ax + s.sx) + reach), 0.0, double(bw)));
    };
    thread_local std::vector<std::uint32_t> perCol, colStart, colSegs;
    perCol.assign(std::size_t(bw), 0);
    for (const auto& s : segs) {
        int c0, c1;
        colsOf(s, c0, c1);
        for (int cx = c0; cx < c1; ++cx) ++perCol[std::size_t(cx)];
    }

    // Column by column: each pixel's squared distance to the nearest segment
    // (round joins and caps come with it), four rows at a time, then its
    // coverage, once.
    thread_local std::vector<std::uint8_t> mask;
    thread_local std::vector<float> near2;
    mask.assign(std::size_t(bw) * std::size_t(bh), 0);
    const float reachF = float(reach), far2 = float(reach2);
    near2.assign(std::size_t(bh) + polyLanes, far2);
    // Columns go in bands of a bounded list of segments: many long segments
    // back and forth (a hostile series) cost time, not memory.
    for (int b0 = 0, b1 = 0; b0 < bw; b0 = b1) {
        std::size_t n = 0;
        for (b1 = b0; b1 < bw && (b1 == b0 || n + perCol[std::size_t(b1)] <= polyBandSegs); ++b1)
            n += perCol[std::size_t(b1)];
        colStart.assign(std::size_t(b1 - b0) + 2, 0);
        for (std::size_t i = 0; i < std::size_t(b1 - b0); ++i) colStart[i + 2] = perCol[std::size_t(b0) + i];
        for (std::size_t i = 2; i < colStart.size(); ++i) colStart[i] += colStart[i - 1];
        colSegs.resize(n);
        for (std::uint32_t i = 0; i < segs.size(); ++i) {
            int c0, c1;
            colsOf(segs[i], c0, c1);
            for (int cx = std::max(c0, b0); cx < std::min(c1, b1); ++cx)
                colSegs[colStart[std::size_t(cx - b0) + 1]++] = i;
        }
        for (int cx = b0; cx < b1; ++cx) {
            const double px = cx + 0.5;
            int lo = bh, hi = 0;
            for (std::uint32_t k = colStart[std::size_t(cx - b0)]; k < colStart[std::size_t(cx - b0) + 1]; ++k) {
                const polySeg& s = segs[colSegs[k]];
                // The rows within reach: the segment's run inside this
                // column's reach, grown by the reach.
                double ya = s.ay, yb = s.ay + s.sy;
                if (s.invX != 0) {
                    const double ta = std::clamp((px - reach - s.ax) * s.invX, 0.0, 1.0);
                    const double tb = std::clamp((px + reach - s.ax) * s.invX, 0.0, 1.0);
                    ya = s.ay + ta * s.sy, yb = s.ay + tb * s.sy;
                }
                // Whole groups of four rows, always the same four (a store
                // read back at another offset stalls); the few past the end
                // land in near2's spare tail.
                const int r0 = int(std::clamp(std::floor(std::min(ya, yb) - reach), 0.0, double(bh))) / polyLanes * polyLanes;
                const int r1 = int(std::clamp(std::ceil(std::max(ya, yb) + reach), 0.0, double(bh)));
                const int r1g = r0 + (r1 - r0 + polyLanes - 1) / polyLanes * polyLanes;
                lo = std::min(lo, r0), hi = std::max(hi, r1g);
                const float qx = float(px - s.ax), sx = float(s.sx), sy = float(s.sy), inv = float(s.inv);
                const polyRows zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
                for (int ry = r0; ry < r1g; ry += polyLanes) {
                    const float y0 = float(ry + 0.5 - s.ay);
                    const polyRows qy = {y0, y0 + 1, y0 + 2, y0 + 3};
                    polyRows t = (qx * sx + qy * sy) * inv;
                    t = t < zero ? zero : t;
                    t = t > one ? one : t;
                    const polyRows ex = qx - t * sx, ey = qy - t * sy, d2 = ex * ex + ey * ey;
                    polyRows cur;
                    std::memcpy(&cur, &near2[std::size_t(ry)], sizeof cur);
                    cur = d2 < cur ? d2 : cur;
                    std::memcpy(&near2[std::size_t(ry)], &cur, sizeof cur);
                }
            }
            for (int ry = lo; ry < hi; ++ry) {
                float& d2 = near2[std::size_t(ry)];
                if (d2 < far2 && ry < bh) {
                    const float cov = std::min(1.0f, reachF - std::sqrt(d2));
                    mask[std::size_t(ry) * std::size_t(bw) + std::size_t(cx)] = std::uint8_t(cov * 255 + 0.5f);
                }
                d2 = far2;
            }
        }
    }
    img.blendMask(mask.data(), bw, bh, bw, bx0, by0, c);
}

}  // namespace platform::gfx
