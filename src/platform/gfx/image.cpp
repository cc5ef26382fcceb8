#include "platform/gfx/image.hpp"

#include "platform/gfx/pixel.hpp"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace platform::gfx {

namespace {
inline std::uint32_t pack(Color c) {
    return std::uint32_t(c.r) | (std::uint32_t(c.g) << 8) | (std::uint32_t(c.b) << 16) | (std::uint32_t(c.a) << 24);
}
inline Color unpack(std::uint32_t v) {
    return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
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

// Blends colour v (premultiplied) over n pixels at the coverages of m:
// src = v * k >> 8 with k = cov + cov/128, then src + dst * (255 - src.a) / 255
// rounded, saturating. Two channels at a time in plain code (red with blue,
// green with alpha; none can carry into the next), four pixels at a time
// with SSE2.
inline void maskRowScalar(std::uint32_t* d, const std::uint8_t* m, int n, std::uint32_t v) {
    constexpr std::uint32_t lanes = 0x00ff00ff;
    const std::uint32_t vrb = v & lanes, vga = (v >> 8) & lanes;
    for (int i = 0; i < n; ++i) {
        std::uint32_t cov = m[i];
        if (!cov) continue;
        std::uint32_t c2 = cov + (cov >> 7);
        std::uint32_t src = c2 >= 256 ? v : ((vrb * c2 >> 8) & lanes) | (((vga * c2 >> 8) & lanes) << 8);
        std::uint32_t sa = src >> 24;
        if (sa == 255) {
            d[i] = src;
            continue;
        }
        if (src == 0) continue;
        std::uint32_t inv = 255 - sa, dst = d[i];
        std::uint32_t t = (dst & lanes) * inv + 0x00800080;
        std::uint32_t rb = ((t + ((t >> 8) & lanes)) >> 8) & lanes;
        t = ((dst >> 8) & lanes) * inv + 0x00800080;
        std::uint32_t ga = ((t + ((t >> 8) & lanes)) >> 8) & lanes;
        d[i] = src + (rb | (ga << 8));
    }
}

#if defined(__SSE2__)
// Four pixels at a time; returns how far it got.
inline int maskRow4(std::uint32_t* d, const std::uint8_t* m, int n, std::uint32_t v) {
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
    const __m128i col = _mm_unpacklo_epi8(_mm_set1_epi32(int(v)), zero);  // two pixels of 16-bit lanes
    const bool opaque = (v >> 24) == 255;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint32_t cov4;
        std::memcpy(&cov4, m + i, 4);
        if (!cov4) continue;
        if (opaque && cov4 == 0xffffffffu) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_set1_epi32(int(v)));
            continue;
        }
        // Each pixel's coverage in its four channel lanes.
        __m128i k = _mm_cvtsi32_si128(int(cov4));
        k = _mm_unpacklo_epi8(k, k);
        k = _mm_unpacklo_epi16(k, k);
        __m128i klo = _mm_unpacklo_epi8(k, zero), khi = _mm_unpackhi_epi8(k, zero);
        klo = _mm_add_epi16(klo, _mm_srli_epi16(klo, 7));
        khi = _mm_add_epi16(khi, _mm_srli_epi16(khi, 7));
        __m128i slo = _mm_srli_epi16(_mm_mullo_epi16(col, klo), 8), shi = _mm_srli_epi16(_mm_mullo_epi16(col, khi), 8);
        // 255 - source alpha, spread over the pixel's lanes.
        __m128i alo = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff));
        __m128i ahi = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff));
        __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        __m128i tlo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), alo), c128);
        __m128i thi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), ahi), c128);
        tlo = _mm_srli_epi16(_mm_add_epi16(tlo, _mm_srli_epi16(tlo, 8)), 8);
        thi = _mm_srli_epi16(_mm_add_epi16(thi, _mm_srli_epi16(thi, 8)), 8);
        __m128i out = _mm_packus_epi16(_mm_add_epi16(slo, tlo), _mm_add_epi16(shi, thi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
    return i;
}

// The same, eight pixels at a time, where the processor has AVX2. Each
// pixel keeps its 32-bit lane, red with blue and green with alpha in its two
// 16-bit halves (as in the plain code), so that no step shuffles bytes across
// lanes: x * y / 255 rounded is (t * 257) >> 16 with t = x * y + 128, and the
// sum src + dst * (255 - src.a) / 255 cannot pass 255 when src is
// premultiplied, so it needs no saturation.
__attribute__((target("avx2"))) inline int maskRow8(std::uint32_t* d, const std::uint8_t* m, int n, std::uint32_t v) {
    const __m256i lanes = _mm256_set1_epi32(0x00ff00ff), c255 = _mm256_set1_epi16(255),
                  c128 = _mm256_set1_epi16(128), c257 = _mm256_set1_epi16(257);
    // The colour's channels and alpha times 256: mulhi(c << 8, k) is c * k >> 8.
    const __m256i rb = _mm256_slli_epi16(_mm256_set1_epi32(int(v & 0x00ff00ff)), 8);
    const __m256i ga = _mm256_slli_epi16(_mm256_set1_epi32(int((v >> 8) & 0x00ff00ff)), 8);
    const __m256i al = _mm256_set1_epi16(short((v >> 24) << 8));
    const bool opaque = (v >> 24) == 255;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t cov8;
        std::memcpy(&cov8, m + i, 8);
        if (!cov8) continue;
        if (opaque && cov8 == ~std::uint64_t(0)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_set1_epi32(int(v)));
            continue;
        }
        // Each pixel's coverage k = cov + cov / 128 in both halves of its lane.
        __m256i k = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(cov8)));
        k = _mm256_or_si256(k, _mm256_slli_epi32(k, 16));
        k = _mm256_add_epi16(k, _mm256_srli_epi16(k, 7));
        __m256i srb = _mm256_mulhi_epu16(rb, k), sga = _mm256_mulhi_epu16(ga, k);
        __m256i inv = _mm256_sub_epi16(c255, _mm256_mulhi_epu16(al, k));
        __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        __m256i trb = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(dv, lanes), inv), c128);
        __m256i tga = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(dv, 8), inv), c128);
        trb = _mm256_add_epi16(srb, _mm256_mulhi_epu16(trb, c257));
        tga = _mm256_add_epi16(sga, _mm256_mulhi_epu16(tga, c257));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_or_si256(trb, _mm256_slli_epi16(tga, 8)));
    }
    return i;
}

// A whole glyph: the rows' constants set once, the steps inlined.
__attribute__((target("avx2"))) void maskRect8(std::uint32_t* d, std::size_t dstride, const std::uint8_t* m,
                                               std::size_t mstride, int n, int h, std::uint32_t v) {
    for (int r = 0; r < h; ++r, d += dstride, m += mstride) {
        int i = maskRow8(d, m, n, v);
        if (i < n) i += maskRow4(d + i, m + i, n - i, v);
        maskRowScalar(d + i, m + i, n - i, v);
    }
}

// Asked during static start-up, so the processor probe is run first.
const bool haveAVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// Callers whose masks allow it (glyphs) pad rows to a multiple of eight with
// no coverage, so that rows rarely end in a scalar tail.
inline void maskRow(std::uint32_t* d, const std::uint8_t* m, int n, std::uint32_t v) {
    int i = 0;
#if defined(__SSE2__)
    if (haveAVX2) i = maskRow8(d, m, n, v);
    i += maskRow4(d + i, m + i, n - i, v);
#endif
    maskRowScalar(d + i, m + i, n - i, v);
}

// src over dst for n premultiplied pixels, the rounding of pixelOver(). For small
// sprites pixman's set-up for each call costs more than the pixels, so these
// are blended here: sprites are mostly wholly clear or wholly opaque, and four
// such pixels at a time are skipped or copied; the rest blend four at a time.
#if defined(__SSE2__)
// Four pixels of src over dst.
inline __m128i over4(__m128i sv, __m128i dv) {
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
    const __m128i amask = _mm_set1_epi32(int(0xff000000u));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sv, zero)) == 0xffff) return dv;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, amask), amask)) == 0xffff) return sv;
    __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    __m128i alo = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff));
    __m128i ahi = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff));
    __m128i tlo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(dv, zero), alo), c128);
    __m128i thi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(dv, zero), ahi), c128);
    tlo = _mm_srli_epi16(_mm_add_epi16(tlo, _mm_srli_epi16(tlo, 8)), 8);
    thi = _mm_srli_epi16(_mm_add_epi16(thi, _mm_srli_epi16(thi, 8)), 8);
    return _mm_packus_epi16(_mm_add_epi16(slo, tlo), _mm_add_epi16(shi, thi));
}
#endif

inline void overRow(std::uint32_t* d, const std::uint32_t* s, int n) {
#if defined(__SSE2__)
    if (n >= 4) {
        // The last four pixels are blended first from the row as it was, so a
        // row that is not a whole number of steps needs no scalar tail: the
        // steps before may overlap them and write the same values.
        auto load = [](const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        const __m128i last = over4(load(s + n - 4), load(d + n - 4));
        for (int i = 0; i + 4 < n; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), over4(load(s + i), load(d + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 4), last);
        return;
    }
#endif
    for (int i = 0; i < n; ++i) d[i] = pixelOver(s[i], d[i]);
}
// The most pixels a draw blends with overRow rather than through pixman.
constexpr int smallDraw = 64 * 64;

// pixman pictures over our pixels (nothing is copied). Making one costs more
// than drawing a small sprite, so each thread keeps the recent ones, found by
// address and shape: a picture over the same memory with the same shape is
// the same picture whichever Image owns that memory now. Only untransformed
// uses share them; a transformed source gets a picture of its own.
pixman_image_t* makePix(const std::uint32_t* bits, int w, int h, int stridePx) {
    return pixman_image_create_bits(PIXMAN_a8b8g8r8, w, h, const_cast<std::uint32_t*>(bits), stridePx * 4);
}

struct pixCache {
    struct entry {
        const std::uint32_t* bits = nullptr;
        int w = 0, h = 0, stride = 0;
        pixman_image_t* p = nullptr;
    };
    static constexpr std::size_t size = 256;
    entry e[size];
    pixman_image_t* get(const std::uint32_t* bits, int w, int h, int stridePx) {
        auto k = reinterpret_cast<std::uintptr_t>(bits);
        std::size_t i = ((k >> 4) ^ (k >> 12) ^ std::size_t(w) * 31 ^ std::size_t(h) * 131) % size;
        entry& x = e[i];
        if (x.p && x.bits == bits && x.w == w && x.h == h && x.stride == stridePx) return x.p;
        if (x.p) pixman_image_unref(x.p);
        x = {bits, w, h, stridePx, makePix(bits, w, h, stridePx)};
        return x.p;
    }
    ~pixCache() {
        for (auto& x : e)
            if (x.p) pixman_image_unref(x.p);
    }
};

// A kept picture, held for one draw: the cache may drop it meanwhile (two
// pictures of a draw can share a slot), the hold keeps it alive.
struct held {
    pixman_image_t* p;
    explicit held(pixman_image_t* q) : p(pixman_image_ref(q)) {}
    held(const held&) = delete;
    held& operator=(const held&) = delete;
    ~held() { pixman_image_unref(p); }
};

pixman_image_t* cached(const std::uint32_t* bits, int w, int h, int stridePx) {
    thread_local pixCache c;
    return c.get(bits, w, h, stridePx);
}
pixman_image_t* cached(const Image& img) { return cached(img.row(0), img.width(), img.height(), img.stride()); }

// A picture of one's own, released at the end of the draw that made it.
struct pixView {
    pixman_image_t* p = nullptr;
    explicit pixView(const Image& img) : p(makePix(img.row(0), img.width(), img.height(), img.stride())) {}
    pixView(const pixView&) = delete;
    pixView& operator=(const pixView&) = delete;
    ~pixView() {
        if (p) pixman_image_unref(p);
    }
};

struct solidView {
    pixman_image_t* p = nullptr;
    explicit solidView(Color c) {
        pixman_color_t pc{std::uint16_t(c.r * 257), std::uint16_t(c.g * 257), std::uint16_t(c.b * 257),
                          std::uint16_t(c.a * 257)};
        p = pixman_image_create_solid_fill(&pc);
    }
    solidView(const solidView&) = delete;
    solidView& operator=(const solidView&) = delete;
    ~solidView() {
        if (p) pixman_image_unref(p);
    }
};

// A colour scale that is one factor of at most 1 on every channel is a fade:
// pixman draws it through a solid mask of that alpha. The mask holds the
// factor to 1/255, so a channel may land one step from the float product.
bool isFade(const ColorScale& s) { return s.r == s.a && s.g == s.a && s.b == s.a && s.a >= 0 && s.a <= 1; }

// Scales a run of pixels channel by channel: pixman has no per-channel
// multiply of a picture, so tints go through this loop before compositing.
void scaleRun(std::uint32_t* p, int n, const ColorScale& s) {
    for (int i = 0; i < n; ++i) p[i] = scalePx(p[i], s);
}

// Scratch pixels for a tinted draw; grown once and reused, so a steady frame
// allocates nothing here.
std::vector<std::uint32_t>& scratch(std::size_t n) {
    thread_local std::vector<std::uint32_t> buf;
    if (buf.size() < n) buf.resize(n);
    return buf;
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

// Sets a rectangle of this view to v with pixman's vector stores (a plain
// loop of 32-bit stores was most of a kit frame).
void Image::fillPixels(int x, int y, int w, int h, std::uint32_t v) {
    if (!pixman_fill(px_->p.data(), px_->w, 32, bounds_.x + x, bounds_.y + y, w, h, v))
        for (int yy = y; yy < y + h; ++yy) std::fill_n(row(yy) + x, w, v);
}

void Image::fill(Color c) {
    if (empty()) return;
    fillPixels(0, 0, bounds_.w, bounds_.h, pack(c));
}

void Image::fillRect(double x, double y, double w, double h, Color c) {
    if (empty() || (c.a == 0 && c.r == 0 && c.g == 0 && c.b == 0)) return;
    // Pixels whose centres lie inside the rectangle.
    int x0 = std::max(0, int(std::ceil(x - 0.5))), x1 = std::min(bounds_.w, int(std::ceil(x + w - 0.5)));
    int y0 = std::max(0, int(std::ceil(y - 0.5))), y1 = std::min(bounds_.h, int(std::ceil(y + h - 0.5)));
    if (x0 >= x1 || y0 >= y1) return;
    if (c.a == 255) {
        fillPixels(x0, y0, x1 - x0, y1 - y0, pack(c));
        return;
    }
    solidView sc(c);
    pixman_image_composite32(PIXMAN_OP_OVER, sc.p, nullptr, held(cached(*this)).p, 0, 0, 0, 0, x0, y0, x1 - x0, y1 - y0);
}

void Image::draw(const Image& src, double x, double y) {
    DrawOptions op;
    op.geo.translate(x, y);
    draw(src, op);
}

void Image::draw(const Image& src, const DrawOptions& op) {
    if (empty() || src.empty()) return;
    const GeoM& g = op.geo;
    if (g.b != 0 || g.c != 0) {
        drawSkewed(src, op);
        return;
    }
    const int sw = src.width(), sh = src.height();
    const bool plain = op.scale.identity(), fade = !plain && isFade(op.scale);
    const bool whole = g.a == 1 && g.d == 1 && g.tx == std::floor(g.tx) && g.ty == std::floor(g.ty);
    // The destination pixels the source may cover.
    int x0, y0, x1, y1;
    GeoM inv;
    if (whole) {
        x0 = int(g.tx), y0 = int(g.ty), x1 = x0 + sw, y1 = y0 + sh;
    } else {
        if (!g.invert(inv)) return;
        // pixman's 16.16 fixed point holds about +-32,767: beyond it (a picture
        // shrunk to nearly nothing) the pixel-by-pixel path draws instead.
        constexpr double fixedMost = 30000;
        if (std::abs(inv.a) > fixedMost || std::abs(inv.d) > fixedMost || std::abs(inv.tx) > fixedMost ||
            std::abs(inv.ty) > fixedMost) {
            drawSkewed(src, op);
            return;
        }
        double ax = g.tx, bx = g.a * sw + g.tx, ay = g.ty, by = g.d * sh + g.ty;
        x0 = int(std::floor(std::min(ax, bx))), x1 = int(std::ceil(std::max(ax, bx)));
        y0 = int(std::floor(std::min(ay, by))), y1 = int(std::ceil(std::max(ay, by)));
    }
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width()), y1 = std::min(y1, height());
    const bool linear = !whole && op.filter == Filter::Linear;
    if (linear) {
        // Linear sampling repeats the edge pixels for half a source pixel past
        // the edge and stops there, so scaled tiles meet without seams.
        auto inside = [](double k, double o, int p, int n) {
            double s = k * (p + 0.5) + o;
            return s >= -0.5 && s < n + 0.5;
        };
        while (x0 < x1 && !inside(inv.a, inv.tx, x0, sw)) ++x0;
        while (x1 > x0 && !inside(inv.a, inv.tx, x1 - 1, sw)) --x1;
        while (y0 < y1 && !inside(inv.d, inv.ty, y0, sh)) ++y0;
        while (y1 > y0 && !inside(inv.d, inv.ty, y1 - 1, sh)) --y1;
    }
    if (x0 >= x1 || y0 >= y1) return;
    const int w = x1 - x0, h = y1 - y0;

    if (plain && whole && w * h <= smallDraw) {
        const int sx = x0 - int(g.tx), sy = y0 - int(g.ty);
        for (int yy = 0; yy < h; ++yy) overRow(row(y0 + yy) + x0, src.row(sy + yy) + sx, w);
        return;
    }
    held dh(cached(*this));
    pixman_image_t* d = dh.p;
    pixman_image_t* sp = nullptr;
    std::optional<pixView> own;
    std::optional<held> srcHold;
    int sx = x0, sy = y0;
    if (whole) {
        sp = srcHold.emplace(cached(src)).p;
        sx = x0 - int(g.tx), sy = y0 - int(g.ty);
    } else {
        own.emplace(src);
        sp = own->p;
        // pixman maps destination pixel centres to the source in 16.16 fixed
        // point. Nearest takes the pixel left of an exact edge where we take the
        // one right of it, hence one step added. Linear weights are 7-bit in
        // pixman (ours were 8-bit): a channel may differ by one or two.
        pixman_fixed_t e = linear ? 0 : pixman_fixed_e;
        pixman_transform_t t{{{pixman_double_to_fixed(inv.a), 0, pixman_double_to_fixed(inv.tx) + e},
                              {0, pixman_double_to_fixed(inv.d), pixman_double_to_fixed(inv.ty) + e},
                              {0, 0, pixman_fixed_1}}};
        pixman_image_set_transform(sp, &t);
        pixman_image_set_filter(sp, linear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(sp, linear ? PIXMAN_REPEAT_PAD : PIXMAN_REPEAT_NONE);
    }
    if (plain) {
        pixman_image_composite32(PIXMAN_OP_OVER, sp, nullptr, d, sx, sy, 0, 0, x0, y0, w, h);
        return;
    }
    if (fade) {
        auto m = std::uint8_t(std::lround(op.scale.a * 255));
        if (m == 0) return;
        solidView mask({0, 0, 0, m});
        pixman_image_composite32(PIXMAN_OP_OVER, sp, mask.p, d, sx, sy, 0, 0, x0, y0, w, h);
        return;
    }
    // A tint: the covered source pixels into scratch, scaled there, then over.
    auto& buf = scratch(std::size_t(w) * h);
    held th(cached(buf.data(), w, h, w));
    pixman_image_t* tmp = th.p;
    pixman_image_composite32(PIXMAN_OP_SRC, sp, nullptr, tmp, sx, sy, 0, 0, 0, 0, w, h);
    scaleRun(buf.data(), w * h, op.scale);
    pixman_image_composite32(PIXMAN_OP_OVER, tmp, nullptr, d, 0, 0, 0, 0, x0, y0, w, h);
}

// A rotated or sheared draw (or one beyond pixman's fixed point), pixel by
// pixel: nothing on screen needs it often.
void Image::drawSkewed(const Image& src, const DrawOptions& op) {
    if (empty() || src.empty()) return;
    const int sw = src.width(), sh = src.height();
    const GeoM& g = op.geo;
    const bool plainScale = op.scale.identity();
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
            d[xx] = pixelOver(v, d[xx]);
        }
    }
}

void Image::strokeLine(double x0, double y0, double x1, double y1, double width, Color c) {
    if (empty() || !(width > 0)) return;
    // A wild end (from outside data) is no line rather than an overflowing box.
    if (!std::isfinite(x0 + y0 + x1 + y1 + width)) return;
    double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    if (len < 1e-9) return;
    double ux = dx / len, uy = dy / len, hw = width / 2;
    auto inside = [](double v, int hi) { return int(std::clamp(v, 0.0, double(hi))); };
    int bx0 = inside(std::floor(std::min(x0, x1) - hw - 1), this->width());
    int bx1 = inside(std::ceil(std::max(x0, x1) + hw + 1), this->width());
    int by0 = inside(std::floor(std::min(y0, y1) - hw - 1), height());
    int by1 = inside(std::ceil(std::max(y0, y1) + hw + 1), height());
    auto v = pack(c);
    for (int y = by0; y < by1; ++y) {
        auto* p = row(y);
        for (int x = bx0; x < bx1; ++x) {
            double px = x + 0.5 - x0, py = y + 0.5 - y0;
            double along = px * ux + py * uy, across = std::abs(-px * uy + py * ux);
            double ca = std::clamp(hw + 0.5 - across, 0.0, 1.0);
            double cl = std::clamp(std::min(along + 0.5, len - along + 0.5), 0.0, 1.0);
            auto cov = std::uint32_t(ca * cl * 256);
            if (cov) p[x] = pixelOver(coverPx(v, cov), p[x]);
        }
    }
}

void Image::blendMask(const std::uint8_t* mask, int mw, int mh, int stride, int x, int y, Color c) {
    if (empty()) return;
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width(), x + mw), y1 = std::min(height(), y + mh);
    auto v = pack(c);
    // Text is most of a frame's pixels: a premultiplied colour goes through
    // maskRow, four pixels at a time, with the same rounding as coverPx and
    // over (the tests hold it to that rule exactly).
    if (c.r <= c.a && c.g <= c.a && c.b <= c.a) {
        if (x0 >= x1) return;
        const std::uint8_t* m0 = mask + std::size_t(y0 - y) * stride + (x0 - x);
#if defined(__SSE2__)
        if (haveAVX2) {
            if (y0 < y1) maskRect8(row(y0) + x0, std::size_t(px_->w), m0, std::size_t(stride), x1 - x0, y1 - y0, v);
            return;
        }
#endif
        for (int yy = y0; yy < y1; ++yy) maskRow(row(yy) + x0, m0 + std::size_t(yy - y0) * stride, x1 - x0, v);
        return;
    }
    for (int yy = y0; yy < y1; ++yy) {
        auto* d = row(yy);
        const auto* m = mask + std::size_t(yy - y) * stride;
        for (int xx = x0; xx < x1; ++xx) {
            std::uint32_t cov = m[xx - x];
            if (!cov) continue;
            d[xx] = pixelOver(coverPx(v, cov + (cov >> 7)), d[xx]);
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
