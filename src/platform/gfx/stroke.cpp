// Polylines: many connected segments stroked as one shape.
#include "platform/gfx/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace platform::gfx {

namespace {
// Coordinates beyond this are off any image; kept here their squares stay finite.
constexpr double polyFar = 1e15;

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
    thread_local std::vector<std::uint8_t> mask;
    mask.assign(std::size_t(bw) * std::size_t(bh), 0);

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
        // Along the segment (0 at a, 1 at b) and the signed distance across
        // it both step by a constant from pixel to pixel.
        const double inv = len2 > 0 ? 1 / len2 : 0, invLen = len2 > 0 ? 1 / std::sqrt(len2) : 0;
        const int ry0 = int(std::clamp(std::floor(std::min(a.y, b.y) - reach), 0.0, double(bh)));
        const int ry1 = int(std::clamp(std::ceil(std::max(a.y, b.y) + reach), 0.0, double(bh)));
        for (int ry = ry0; ry < ry1; ++ry) {
            const double py = ry + 0.5;
            // The part of the segment within reach of this row, grown by the reach.
            double xa = std::min(a.x, b.x), xb = std::max(a.x, b.x);
            if (sy != 0) {
                const double ta = std::clamp((py - reach - a.y) / sy, 0.0, 1.0);
                const double tb = std::clamp((py + reach - a.y) / sy, 0.0, 1.0);
                xa = a.x + std::min(ta, tb) * sx, xb = a.x + std::max(ta, tb) * sx;
                if (xa > xb) std::swap(xa, xb);
            }
            const int rx0 = int(std::clamp(std::floor(xa - reach), 0.0, double(bw)));
            const int rx1 = int(std::clamp(std::ceil(xb + reach), 0.0, double(bw)));
            std::uint8_t* m = mask.data() + std::size_t(ry) * std::size_t(bw);
            const double qy = py - a.y, qx = rx0 + 0.5 - a.x;
            double along = (qx * sx + qy * sy) * inv, across = (qx * sy - qy * sx) * invLen;
            const double stepAlong = sx * inv, stepAcross = sy * invLen;
            for (int rx = rx0; rx < rx1; ++rx, along += stepAlong, across += stepAcross) {
                double d = std::abs(across);
                if (d >= reach) continue;
                if (!(along > 0 && along < 1)) {
                    // Beyond an end: the distance to that end (round joins and caps).
                    const double ex = rx + 0.5 - (along <= 0 ? a.x : b.x), ey = py - (along <= 0 ? a.y : b.y);
                    const double d2 = ex * ex + ey * ey;
                    if (d2 >= reach2) continue;
                    d = std::sqrt(d2);
                }
                const double cov = d <= hw - 0.5 ? 1 : reach - d;
                m[rx] = std::max(m[rx], std::uint8_t(cov * 255 + 0.5));
            }
        }
    }
    img.blendMask(mask.data(), bw, bh, bw, bx0, by0, c);
}

}  // namespace platform::gfx
