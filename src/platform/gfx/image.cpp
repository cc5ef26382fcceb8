#include "platform/gfx/image.hpp"

#include <algorithm>
#include <cmath>

namespace platform::gfx {

namespace {
inline std::uint32_t pack(Color c) {
    return std::uint32_t(c.r) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16) | (std::uint32_t(c.a) << 24);
}
inline Color unpack(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}
// x * y / 255, rounded, for 8-bit values.
inline std::uint32_t mul255(std::uint32_t x, std::uint32_t y) {
    std::uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}
// Source-over for premultiplied pixels.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    std::uint32_t sa = src >> 24;
    if (sa == 255) return src;
    if (sa == 0 && (src & 0xffffff) == 0) return dst;
    std::uint32_t inv = 255 - sa;
    std::uint32_t r = (src & 0xff) + mul255(dst & 0xff, inv);
    std::uint32_t g = ((src >> 8) & 0xff) + mul255((dst >> 8) & 0xff, inv);
    std::uint32_t b = ((src >> 16) & 0xff) + mul255((dst >> 16) & 0xff, inv);
    std::uint32_t a = sa + mul255(dst >> 24, inv);
    return std::min(r, 255u) | (std::min(g, 255u) << 8) | (std::min(b, 255u) << 16) | (std::min(a, 255u) << 24);
}
inline std::uint32_t scalePx(std::uint32_t v, const ColorScale& s) {
    auto ch = [](std::uint32_t c, float f) { return std::uint32_t(std::clamp(c * f + 0.5f, 0.f, 255.f)); };
    std::uint32_t a = ch(v >> 24, s.a);
    std::uint32_t r = std::min(ch(v & 0xff, s.r), a), g = std::min(ch((v >> 8) & 0xff, s.g), a),
                  b = std::min(ch((v >> 16) & 0xff, s.b), a);
    return r | (g << 8) | (b << 16) | (a << 24);
}
// Scales a pixel by coverage 0..256.
inline std::uint32_t coverPx(std::uint32_t v, std::uint32_t cov) {
    if (cov >= 256) return v;
    std::uint32_t r = ((v & 0xff) * cov) >> 8, g = (((v >> 8) & 0xff) * cov) >> 8, b = (((v >> 16) & 0xff) * cov) >> 8,
                  a = ((v >> 24) * cov) >> 8;
    return r | (g << 8) | (b << 16) | (a << 24);
}
}  // namespace

Color premultiply(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return {std::uint8_t(mul255(r, a)), std::uint8_t(mul255(g, a)), std::uint8_t(mul255(b, a)), a};
}

GeoM& GeoM::translate(double x, double y) {
    tx += x;
    ty += y;
    return *this;
}
GeoM& GeoM::scale(double sx, double sy) {
    a *= sx; c *= sx; tx *= sx;
    b *= sy; d *= sy; ty *= sy;
    return *this;
}
GeoM& GeoM::rotate(double t) {
    GeoM r{std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 0, 0};
    return concat(r);
}
GeoM& GeoM::concat(const GeoM& o) {
    GeoM n;
    n.a = o.a * a + o.c * b;
    n.c = o.a * c + o.c * d;
    n.tx = o.a * tx + o.c * ty + o.tx;
    n.b = o.b * a + o.d * b;
    n.d = o.b * c + o.d * d;
    n.ty = o.b * tx + o.d * ty + o.ty;
    *this = n;
    return *this;
}
bool GeoM::invert(GeoM& out) const {
    double det = a * d - b * c;
    if (std::abs(det) < 1e-12) return false;
    out.a = d / det;
    out.b = -b / det;
    out.c = -c / det;
    out.d = a / det;
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}
void GeoM::apply(double x, double y, double& ox, double& oy) const {
    ox = a * x + c * y + tx;
    oy = b * x + d * y + ty;
}

ColorScale ColorScale::of(Color c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }

Image::Image(int w, int h) : px_(std::make_shared<Pixels>()), bounds_{0, 0, std::max(w, 0), std::max(h, 0)} {
    px_->w = bounds_.w;
    px_->h = bounds_.h;
    px_->p.assign(std::size_t(bounds_.w) * bounds_.h, 0);
}

Image Image::sub(IRect r) const {
    Image s;
    if (!px_) return s;
    int x0 = std::clamp(bounds_.x + r.x, bounds_.x, bounds_.x + bounds_.w);
    int y0 = std::clamp(bounds_.y + r.y, bounds_.y, bounds_.y + bounds_.h);
    int x1 = std::clamp(bounds_.x + r.x + r.w, x0, bounds_.x + bounds_.w);
    int y1 = std::clamp(bounds_.y + r.y + r.h, y0, bounds_.y + bounds_.h);
    s.px_ = px_;
    s.bounds_ = {x0, y0, x1 - x0, y1 - y0};
    return s;
}

std::uint32_t* Image::row(int y) { return px_->p.data() + std::size_t(bounds_.y + y) * px_->w + bounds_.x; }
const std::uint32_t* Image::row(int y) const {
    return px_->p.data() + std::size_t(bounds_.y + y) * px_->w + bounds_.x;
}

Color Image::at(int x, int y) const {
    if (empty() || x < 0 || y < 0 || x >= bounds_.w || y >= bounds_.h) return {};
    return unpack(row(y)[x]);
}

void Image::set(int x, int y, Color c) {
    if (empty() || x < 0 || y < 0 || x >= bounds_.w || y >= bounds_.h) return;
    row(y)[x] = pack(c);
}

void Image::clear() { fill({}); }

void Image::fill(Color c) {
    if (empty()) return;
    auto v = pack(c);
    for (int y = 0; y < bounds_.h; ++y) std::fill_n(row(y), bounds_.w, v);
}

void Image::fillRect(double x, double y, double w, double h, Color c) {
    if (empty() || (c.a == 0 && c.r == 0 && c.g == 0 && c.b == 0)) return;
    // Pixels whose centres lie inside the rectangle.
    int x0 = std::max(0, int(std::ceil(x - 0.5))), x1 = std::min(bounds_.w, int(std::ceil(x + w - 0.5)));
    int y0 = std::max(0, int(std::ceil(y - 0.5))), y1 = std::min(bounds_.h, int(std::ceil(y + h - 0.5)));
    if (x0 >= x1 || y0 >= y1) return;
    auto v = pack(c);
    for (int yy = y0; yy < y1; ++yy) {
        auto* p = row(yy);
        if (c.a == 255)
            std::fill(p + x0, p + x1, v);
        else
            for (int xx = x0; xx < x1; ++xx) p[xx] = over(v, p[xx]);
    }
}

void Image::draw(const Image& src, double x, double y) {
    DrawOptions op;
    op.geo.translate(x, y);
    draw(src, op);
}

void Image::draw(const Image& src, const DrawOptions& op) {
    if (empty() || src.empty()) return;
    const int sw = src.width(), sh = src.height();
    const GeoM& g = op.geo;
    const bool plainScale = op.scale.identity();
    // Fast path: whole-pixel translation.
    if (g.a == 1 && g.d == 1 && g.b == 0 && g.c == 0 && g.tx == std::floor(g.tx) && g.ty == std::floor(g.ty)) {
        int ox = int(g.tx), oy = int(g.ty);
        int x0 = std::max(0, ox), y0 = std::max(0, oy);
        int x1 = std::min(width(), ox + sw), y1 = std::min(height(), oy + sh);
        for (int yy = y0; yy < y1; ++yy) {
            auto* d = row(yy);
            const auto* s = src.row(yy - oy);
            for (int xx = x0; xx < x1; ++xx) {
                auto v = s[xx - ox];
                if (!plainScale) v = scalePx(v, op.scale);
                d[xx] = over(v, d[xx]);
            }
        }
        return;
    }
    GeoM inv;
    if (!g.invert(inv)) return;
    // Bounding box of the transformed source on the destination.
    double xs[4], ys[4];
    g.apply(0, 0, xs[0], ys[0]);
    g.apply(sw, 0, xs[1], ys[1]);
    g.apply(0, sh, xs[2], ys[2]);
    g.apply(sw, sh, xs[3], ys[3]);
    int x0 = std::max(0, int(std::floor(*std::min_element(xs, xs + 4))));
    int x1 = std::min(width(), int(std::ceil(*std::max_element(xs, xs + 4))));
    int y0 = std::max(0, int(std::floor(*std::min_element(ys, ys + 4))));
    int y1 = std::min(height(), int(std::ceil(*std::max_element(ys, ys + 4))));
    const bool linear = op.filter == Filter::Linear;
    auto sample = [&](double sx, double sy) -> std::uint32_t {
        if (!linear) {
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= sw || iy >= sh) return 0;
            return src.row(iy)[ix];
        }
        double fx = sx - 0.5, fy = sy - 0.5;
        int ix = int(std::floor(fx)), iy = int(std::floor(fy));
        if (ix < -1 || iy < -1 || ix >= sw || iy >= sh) return 0;
        std::uint32_t wx = std::uint32_t((fx - ix) * 256), wy = std::uint32_t((fy - iy) * 256);
        auto px = [&](int xx, int yy) -> std::uint32_t {
            xx = std::clamp(xx, 0, sw - 1);
            yy = std::clamp(yy, 0, sh - 1);
            return src.row(yy)[xx];
        };
        std::uint32_t p00 = px(ix, iy), p10 = px(ix + 1, iy), p01 = px(ix, iy + 1), p11 = px(ix + 1, iy + 1);
        std::uint32_t out = 0;
        for (int sh8 = 0; sh8 < 32; sh8 += 8) {
            std::uint32_t a = (p00 >> sh8) & 0xff, b = (p10 >> sh8) & 0xff, c = (p01 >> sh8) & 0xff,
                          d = (p11 >> sh8) & 0xff;
            std::uint32_t top = a * (256 - wx) + b * wx, bot = c * (256 - wx) + d * wx;
            std::uint32_t v = (top * (256 - wy) + bot * wy + (1u << 15)) >> 16;
            out |= std::min(v, 255u) << sh8;
        }
        return out;
    };
    for (int yy = y0; yy < y1; ++yy) {
        auto* d = row(yy);
        double cy = yy + 0.5;
        double sx = inv.a * (x0 + 0.5) + inv.c * cy + inv.tx;
        double sy = inv.b * (x0 + 0.5) + inv.d * cy + inv.ty;
        for (int xx = x0; xx < x1; ++xx, sx += inv.a, sy += inv.b) {
            if (sx < -1 || sy < -1 || sx >= sw + 1 || sy >= sh + 1) continue;
            auto v = sample(sx, sy);
            if (v == 0) continue;
            if (!plainScale) v = scalePx(v, op.scale);
            d[xx] = over(v, d[xx]);
        }
    }
}

void Image::strokeLine(double x0, double y0, double x1, double y1, double width, Color c) {
    if (empty() || width <= 0) return;
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    if (len < 1e-9) return;
    double ux = dx / len, uy = dy / len, hw = width / 2;
    int bx0 = std::max(0, int(std::floor(std::min(x0, x1) - hw - 1)));
    int bx1 = std::min(this->width(), int(std::ceil(std::max(x0, x1) + hw + 1)));
    int by0 = std::max(0, int(std::floor(std::min(y0, y1) - hw - 1)));
    int by1 = std::min(height(), int(std::ceil(std::max(y0, y1) + hw + 1)));
    auto v = pack(c);
    for (int y = by0; y < by1; ++y) {
        auto* p = row(y);
        for (int x = bx0; x < bx1; ++x) {
            double px = x + 0.5 - x0, py = y + 0.5 - y0;
            double along = px * ux + py * uy, across = std::abs(-px * uy + py * ux);
            double ca = std::clamp(hw + 0.5 - across, 0.0, 1.0);
            double cl = std::clamp(std::min(along + 0.5, len - along + 0.5), 0.0, 1.0);
            auto cov = std::uint32_t(ca * cl * 256);
            if (cov) p[x] = over(coverPx(v, cov), p[x]);
        }
    }
}

void Image::blendMask(const std::uint8_t* mask, int mw, int mh, int stride, int x, int y, Color c) {
    if (empty()) return;
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width(), x + mw), y1 = std::min(height(), y + mh);
    auto v = pack(c);
    // Text is most of a frame's pixels: a premultiplied colour is blended two
    // channels at a time (red with blue, green with alpha), with the same
    // rounding as coverPx and over; no channel can carry into the next.
    if (c.r <= c.a && c.g <= c.a && c.b <= c.a) {
        constexpr std::uint32_t lanes = 0x00ff00ff;
        const std::uint32_t vrb = v & lanes, vga = (v >> 8) & lanes;
        for (int yy = y0; yy < y1; ++yy) {
            auto* d = row(yy);
            const auto* m = mask + std::size_t(yy - y) * stride;
            for (int xx = x0; xx < x1; ++xx) {
                std::uint32_t cov = m[xx - x];
                if (!cov) continue;
                std::uint32_t c2 = cov + (cov >> 7);
                std::uint32_t src = c2 >= 256 ? v : ((vrb * c2 >> 8) & lanes) | (((vga * c2 >> 8) & lanes) << 8);
                std::uint32_t sa = src >> 24;
                if (sa == 255) {
                    d[xx] = src;
                    continue;
                }
                if (src == 0) continue;
                std::uint32_t inv = 255 - sa, dst = d[xx];
                std::uint32_t t = (dst & lanes) * inv + 0x00800080;
                std::uint32_t rb = ((t + ((t >> 8) & lanes)) >> 8) & lanes;
                t = ((dst >> 8) & lanes) * inv + 0x00800080;
                std::uint32_t ga = ((t + ((t >> 8) & lanes)) >> 8) & lanes;
                d[xx] = src + (rb | (ga << 8));
            }
        }
        return;
    }
    for (int yy = y0; yy < y1; ++yy) {
        auto* d = row(yy);
        const auto* m = mask + std::size_t(yy - y) * stride;
        for (int xx = x0; xx < x1; ++xx) {
            std::uint32_t cov = m[xx - x];
            if (!cov) continue;
            d[xx] = over(coverPx(v, cov + (cov >> 7)), d[xx]);
        }
    }
}

std::vector<std::uint8_t> Image::rgba() const {
    std::vector<std::uint8_t> out(std::size_t(width()) * height() * 4);
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) {
            auto c = unpack(row(y)[x]);
            auto* o = &out[(std::size_t(y) * width() + x) * 4];
            o[0] = c.r; o[1] = c.g; o[2] = c.b; o[3] = c.a;
        }
    return out;
}

std::vector<std::uint8_t> Image::straightRGBA(bool flatten) const {
    auto out = rgba();
    for (std::size_t i = 0; i < out.size(); i += 4) {
        std::uint32_t a = out[i + 3];
        if (flatten) {
            out[i + 3] = 255;  // premultiplied over black is the colour itself
        } else if (a && a < 255) {
            for (int k = 0; k < 3; ++k) out[i + k] = std::uint8_t(std::min(255u, (out[i + k] * 255u + a / 2) / a));
        }
    }
    return out;
}

}  // namespace platform::gfx
