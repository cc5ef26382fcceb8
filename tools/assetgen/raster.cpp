/*
 * Shapes built by the factory functions report a signed distance and a bounding box; composite
 * shapes answer by combining the distances of the shapes they hold. Canvas::fill walks the samples
 * inside a shape's box, turns each distance into inside, outline or nothing, and blends the colour
 * from a Paint into a premultiplied buffer. Later fills land on top of earlier ones, while
 * silhouette and fade work on whatever the buffer holds at that moment, so call order shapes the
 * picture. resolve averages the samples into a straight-alpha image and leaves the canvas
 * unchanged.
 */
#include "raster.hpp"

#include <algorithm>
#include <cmath>

namespace ag {

Col Canvas::defaultOutline = hex(0x1c1620);

// Red sits in bits 16 to 23, so 0x1c1620 gives 28/255, 22/255 and 32/255; bits above 23 are
// ignored.
Col hex(std::uint32_t rgb, float a) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}
// t is not clamped here, so callers keep it within 0..1 to avoid channels leaving their range.
Col mix(Col a, Col b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
// The target takes c's own alpha, so only brightness moves: f = -0.25 turns a channel of 0.8 into
// 0.6.
Col tone(Col c, float f) {
    Col to = f > 0 ? Col{1, 1, 1, c.a} : Col{0, 0, 0, c.a};
    return mix(c, to, std::min(1.0f, std::fabs(f)));
}
Col alpha(Col c, float a) { return {c.r, c.g, c.b, a}; }

namespace {

float dot(V a, V b) { return a.x * b.x + a.y * b.y; }
float len(V a) { return std::sqrt(dot(a, a)); }
float clampf(float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); }

struct Circle : Shape {
    V c;
    float r;
    float dist(float x, float y) const override { return len(V{x, y} - c) - r; }
    Box box() const override { return {c.x - r, c.y - r, c.x + r, c.y + r}; }
};

struct Ellipse : Shape {
    V c;
    float rx, ry, ca, sa;
    float dist(float x, float y) const override {
        float dx = x - c.x, dy = y - c.y;
        // Rotate the offset into the ellipse's own axes, where the plain axis-aligned formula
        // holds.
        float lx = dx * ca + dy * sa, ly = -dx * sa + dy * ca;
        float k0 = std::sqrt((lx / rx) * (lx / rx) + (ly / ry) * (ly / ry));
        float k1 = std::sqrt((lx / (rx * rx)) * (lx / (rx * rx)) + (ly / (ry * ry)) * (ly / (ry * ry)));
        if (k1 < 1e-6f) return -std::min(rx, ry);
        // An estimate, not the exact distance: k0 is 1 on the edge, and dividing by the gradient
        // term k1 scales the result to pixels. With rx = ry = 2 and a point 4 from the centre, k0
        // = 2 and k1 = 1, giving 2. Near the centre k1 goes to zero, hence the early return above.
        return k0 * (k0 - 1) / k1;
    }
    Box box() const override {
        // The larger radius is used both ways so that the box holds at any rotation.
        float m = std::max(rx, ry);
        return {c.x - m, c.y - m, c.x + m, c.y + m};
    }
};

// Needs at least one point, since dist reads v[0]. The outline closes itself from the last point
// to the first.
struct Poly : Shape {
    std::vector<V> v;
    Box bb;
    float dist(float x, float y) const override {
        V p{x, y};
        // d stays a squared distance through the loop, so a single square root at the end is
        // enough.
        float d = dot(p - v[0], p - v[0]);
        float s = 1;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            V e = v[j] - v[i], w = p - v[i];
            float ee = dot(e, e);
            // A repeated point makes a zero-length edge; the ee test avoids dividing by zero and
            // measures to the point itself.
            V b = w - e * (ee > 0 ? clampf(dot(w, e) / ee, 0, 1) : 0);
            d = std::min(d, dot(b, b));
            // Flip the sign for each edge crossed by a horizontal ray from p, so an odd number of
            // crossings means inside. The >= and < pair counts a vertex shared by two edges once.
            bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    }
    Box box() const override { return bb; }
};

struct RectS : Shape {
    float cx, cy, hx, hy, rad;
    float dist(float x, float y) const override {
        float qx = std::fabs(x - cx) - hx + rad, qy = std::fabs(y - cy) - hy + rad;
        float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
        // The first term measures outside the core left after removing the corner radius, the
        // second measures inside it. With hx = 5, hy = 3 and rad = 1, the centre has q = (-4, -2)
        // and yields -2 - 1 = -3.
        return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - rad;
    }
    Box box() const override { return {cx - hx, cy - hy, cx + hx, cy + hy}; }
};

struct Capsule : Shape {
    V a, b;
    float r0, r1;
    float dist(float x, float y) const override {
        V p{x, y}, ba = b - a, pa = p - a;
        float bb = dot(ba, ba);
        // t is the nearest position along the segment, and the radius is interpolated with it.
        // When both ends coincide t stays 0, leaving a circle of radius r0.
        float t = bb > 0 ? clampf(dot(pa, ba) / bb, 0, 1) : 0;
        return len(pa - ba * t) - (r0 + (r1 - r0) * t);
    }
    Box box() const override {
        float m = std::max(r0, r1);
        return {std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, std::max(a.x, b.x) + m, std::max(a.y, b.y) + m};
    }
};

struct Arc : Shape {
    V c;
    float radius, a0, a1, r;  // radians, a0 < a1
    float dist(float x, float y) const override {
        // atan2 returns -pi..pi, so the angle is shifted by whole turns into a0 up to a0 + tau
        // before comparing. For an arc from 270 to 390 degrees, a point at -10 becomes 350 and
        // counts as within the span.
        float ang = std::atan2(y - c.y, x - c.x);
        const float tau = 6.2831853f;
        while (ang < a0) ang += tau;
        while (ang >= a0 + tau) ang -= tau;
        if (ang <= a1) return std::fabs(len(V{x, y} - c) - radius) - r;
        // Beyond the span the nearest point of the arc is one of its ends, which gives round caps
        // of radius r.
        V e0{c.x + std::cos(a0) * radius, c.y + std::sin(a0) * radius};
        V e1{c.x + std::cos(a1) * radius, c.y + std::sin(a1) * radius};
        return std::min(len(V{x, y} - e0), len(V{x, y} - e1)) - r;
    }
    Box box() const override {
        float m = radius + r;
        return {c.x - m, c.y - m, c.x + m, c.y + m};
    }
};

struct Union : Shape {
    std::vector<SP> parts;
    Box bb;
    float dist(float x, float y) const override {
        float d = 1e9f;
        for (auto& p : parts) d = std::min(d, p->dist(x, y));
        return d;
    }
    Box box() const override { return bb; }
};

struct Sub : Shape {
    SP a, b;
    // Negating b swaps its inside and outside, so max keeps points in a and out of b.
    float dist(float x, float y) const override { return std::max(a->dist(x, y), -b->dist(x, y)); }
    Box box() const override { return a->box(); }
};

struct Inter : Shape {
    SP a, b;
    float dist(float x, float y) const override { return std::max(a->dist(x, y), b->dist(x, y)); }
    Box box() const override {
        Box p = a->box(), q = b->box();
        return {std::max(p.x0, q.x0), std::max(p.y0, q.y0), std::min(p.x1, q.x1), std::min(p.y1, q.y1)};
    }
};

struct Grow : Shape {
    SP s;
    float d;
    // Lowering every distance moves the edge outward by d; a negative d shrinks the shape.
    float dist(float x, float y) const override { return s->dist(x, y) - d; }
    Box box() const override {
        Box b = s->box();
        return {b.x0 - d, b.y0 - d, b.x1 + d, b.y1 + d};
    }
};

struct Ring : Shape {
    SP s;
    float w;
    // Both sides of the old edge become positive, so the band reaches w / 2 each way; the box
    // below allows a full w.
    float dist(float x, float y) const override { return std::fabs(s->dist(x, y)) - w / 2; }
    Box box() const override {
        Box b = s->box();
        return {b.x0 - w, b.y0 - w, b.x1 + w, b.y1 + w};
    }
};

}  // namespace

SP circle(V c, float r) {
    auto s = std::make_shared<Circle>();
    s->c = c;
    s->r = r;
    return s;
}
SP ellipse(V c, float rx, float ry, float angleDeg) {
    auto s = std::make_shared<Ellipse>();
    s->c = c;
    s->rx = rx;
    s->ry = ry;
    float a = angleDeg * 3.14159265f / 180.0f;
    s->ca = std::cos(a);
    s->sa = std::sin(a);
    return s;
}
SP poly(std::vector<V> pts) {
    auto s = std::make_shared<Poly>();
    // Starts inverted so that the first point sets all four sides. The loop must run before pts is
    // moved away.
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (V p : pts) b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
    s->v = std::move(pts);
    s->bb = b;
    return s;
}
SP rect(float x, float y, float w, float h, float radius) {
    auto s = std::make_shared<RectS>();
    s->cx = x + w / 2;
    s->cy = y + h / 2;
    s->hx = w / 2;
    s->hy = h / 2;
    // Limited to half the shorter side, as a larger radius would make the core's half sizes
    // negative.
    s->rad = std::min(radius, std::min(w, h) / 2);
    return s;
}
SP capsule(V a, V b, float r0, float r1) {
    auto s = std::make_shared<Capsule>();
    s->a = a;
    s->b = b;
    s->r0 = r0;
    // A negative r1, the default, means the same radius at both ends.
    s->r1 = r1 < 0 ? r0 : r1;
    return s;
}
// Segments overlap at the joints, which rounds them, and the union paints an overlap once even
// with a translucent colour. A single point becomes a dot.
SP polyline(const std::vector<V>& pts, float r) {
    std::vector<SP> parts;
    for (std::size_t i = 1; i < pts.size(); ++i) parts.push_back(capsule(pts[i - 1], pts[i], r));
    if (pts.size() == 1) parts.push_back(circle(pts[0], r));
    return unite(std::move(parts));
}
SP arc(V c, float radius, float a0, float a1, float r) {
    auto s = std::make_shared<Arc>();
    s->c = c;
    s->radius = radius;
    const float k = 3.14159265f / 180.0f;
    s->a0 = a0 * k;
    s->a1 = a1 * k;
    // Arc::dist relies on a0 not exceeding a1, so callers may give the angles in either order.
    if (s->a1 < s->a0) std::swap(s->a0, s->a1);
    s->r = r;
    return s;
}
SP unite(std::vector<SP> parts) {
    auto s = std::make_shared<Union>();
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (auto& p : parts) {
        // Cached here so that box() need not visit the parts again.
        Box q = p->box();
        b = {std::min(b.x0, q.x0), std::min(b.y0, q.y0), std::max(b.x1, q.x1), std::max(b.y1, q.y1)};
    }
    s->parts = std::move(parts);
    s->bb = b;
    return s;
}
SP subtract(SP a, SP b) {
    auto s = std::make_shared<Sub>();
    s->a = std::move(a);
    s->b = std::move(b);
    return s;
}
SP intersect(SP a, SP b) {
    auto s = std::make_shared<Inter>();
    s->a = std::move(a);
    s->b = std::move(b);
    return s;
}
SP grow(SP s0, float d) {
    auto s = std::make_shared<Grow>();
    s->s = std::move(s0);
    s->d = d;
    return s;
}
SP ring(SP s0, float w) {
    auto s = std::make_shared<Ring>();
    s->s = std::move(s0);
    s->w = w;
    return s;
}
// The start point a is not added, so the caller pushes it, and chained curves don't repeat their
// joints. With n = 2, a = (0,0), c = (1,2) and b = (2,0), it appends (1,1) and (2,0).
void bez(std::vector<V>& out, V a, V c, V b, int n) {
    for (int i = 1; i <= n; ++i) {
        float t = static_cast<float>(i) / n, u = 1 - t;
        out.push_back({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
    }
}

Paint flat(Col c) {
    Paint p;
    p.c = c;
    return p;
}
Paint lit(Col c, float light, float rim, float rimDark) {
    Paint p;
    p.c = c;
    p.light = light;
    p.rim = rim;
    p.rimDark = rimDark;
    return p;
}
Paint grad(Col a, V p0, Col b, V p1) {
    Paint p;
    p.c = a;
    p.c2 = b;
    p.p0 = p0;
    p.p1 = p1;
    p.grad = true;
    return p;
}

// px_ is sized from W_ and H_, so those members must stay declared before it.
Canvas::Canvas(int w, int h, int ss)
    : w_(w), h_(h), ss_(ss), W_(w * ss), H_(h * ss), px_(static_cast<std::size_t>(W_) * H_, P{0, 0, 0, 0}) {}

// c is straight and d premultiplied, so only c is multiplied by its alpha. Half-transparent red
// over an empty sample stores r = 0.5, a = 0.5.
void Canvas::blend(P& d, Col c) const {
    float a = c.a;
    d.r = c.r * a + d.r * (1 - a);
    d.g = c.g * a + d.g * (1 - a);
    d.b = c.b * a + d.b * (1 - a);
    d.a = a + d.a * (1 - a);
}

void Canvas::fill(const SP& s, const Paint& p, float ow, Col olc) {
    Box b = s->box();
    float m = ow + 1;
    int x0 = std::max(0, static_cast<int>(std::floor((b.x0 - m) * ss_)));
    int y0 = std::max(0, static_cast<int>(std::floor((b.y0 - m) * ss_)));
    int x1 = std::min(W_, static_cast<int>(std::ceil((b.x1 + m) * ss_)));
    int y1 = std::min(H_, static_cast<int>(std::ceil((b.y1 + m) * ss_)));
    // At least 1, so that the light calculation never divides by zero on a thin box.
    float bw = std::max(1.0f, b.x1 - b.x0), bh = std::max(1.0f, b.y1 - b.y0);
    V gd = p.p1 - p.p0;
    float gl = dot(gd, gd);
    for (int sy = y0; sy < y1; ++sy) {
        // Samples are taken at their centres: with ss_ = 4 the first lies at 0.125 output pixels.
        float y = (sy + 0.5f) / ss_;
        for (int sx = x0; sx < x1; ++sx) {
            float x = (sx + 0.5f) / ss_;
            float d = s->dist(x, y);
            if (d >= ow || (ow <= 0 && d >= 0)) continue;
            P& dst = px_[static_cast<std::size_t>(sy) * W_ + sx];
            // A sample gets either the outline or the paint, so a translucent fill shows no
            // outline colour through it.
            if (d >= 0) {
                blend(dst, olc);
                continue;
            }
            Col c = p.c;
            // Project onto the p0 to p1 line and clamp, so colours stay constant past either end.
            // Equal points leave the plain colour.
            if (p.grad && gl > 0) c = mix(p.c, p.c2, clampf(dot(V{x, y} - p.p0, gd) / gl, 0, 1));
            if (p.light != 0) {
                float t = ((x - b.x0) / bw + (y - b.y0) / bh) / 2;
                // Runs from +light at the box's top-left corner through 0 at its centre to -light
                // at the bottom right.
                c = tone(c, p.light * (1 - 2 * clampf(t, 0, 1)));
            }
            // Darkening is full at the edge and fades to none at depth rim: with rim = 4, rimDark
            // = 0.25 and d = -1, the tone is -0.1875.
            if (p.rim > 0 && -d < p.rim) c = tone(c, -p.rimDark * (1 + d / p.rim));
            blend(dst, c);
        }
    }
}

void Canvas::silhouette(float w, Col c) {
    int R = static_cast<int>(std::ceil(w * ss_));
    // Offsets are in samples: w = 1.5 at ss_ = 4 gives a disc of radius 6, so R2 is 36.
    float R2 = w * ss_ * w * ss_;
    std::vector<std::pair<int, int>> offs;
    for (int dy = -R; dy <= R; ++dy)
        for (int dx = -R; dx <= R; ++dx)
            if (dx * dx + dy * dy <= R2) offs.push_back({dx, dy});
    std::vector<std::uint8_t> mask(px_.size());
    // Only samples at least half opaque cast the band, and the mask is fixed beforehand so the
    // band cannot spread from itself.
    for (std::size_t i = 0; i < px_.size(); ++i) mask[i] = px_[i].a >= 0.5f;
    std::vector<P> out = px_;
    for (int y = 0; y < H_; ++y)
        for (int x = 0; x < W_; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * W_ + x;
            if (px_[i].a >= 0.999f) continue;
            bool near = false;
            for (auto [dx, dy] : offs) {
                int X = x + dx, Y = y + dy;
                if (X < 0 || Y < 0 || X >= W_ || Y >= H_) continue;
                if (mask[static_cast<std::size_t>(Y) * W_ + X]) {
                    near = true;
                    break;
                }
            }
            if (!near) continue;
            P& d = out[i];
            // Only the share not yet covered takes the band's colour, which places it beneath: a
            // sample with alpha 0.6 receives 0.4 of it.
            float k = 1 - d.a;
            d.r += c.r * c.a * k;
            d.g += c.g * c.a * k;
            d.b += c.b * c.a * k;
            d.a += c.a * k;
        }
    px_ = std::move(out);
}

// The samples are premultiplied, so colour must scale with alpha, or resolve would divide by a
// smaller alpha and brighten it.
void Canvas::fade(float a) {
    for (auto& p : px_) {
        p.r *= a;
        p.g *= a;
        p.b *= a;
        p.a *= a;
    }
}

Image Canvas::resolve() const {
    Image img(w_, h_);
    float n = static_cast<float>(ss_ * ss_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int j = 0; j < ss_; ++j)
                for (int i = 0; i < ss_; ++i) {
                    const P& p = px_[static_cast<std::size_t>(y * ss_ + j) * W_ + x * ss_ + i];
                    r += p.r;
                    g += p.g;
                    b += p.b;
                    a += p.a;
                }
            std::uint8_t* o = img.at(x, y);
            // Leaves the pixel at the zeros Image starts with and avoids dividing by zero.
            if (a <= 0) continue;
            auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(clampf(v, 0, 1) * 255)); };
            // Dividing by summed alpha undoes the premultiplication, so empty samples don't darken
            // edges. If 8 of 16 samples are opaque red, red is 8/8 = 255 and alpha is 8/16, stored
            // as 128.
            o[0] = q(r / a);
            o[1] = q(g / a);
            o[2] = q(b / a);
            o[3] = q(a / n);
        }
    return img;
}

}  // namespace ag
