#include "desk/play/fog.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/game/model.hpp"
#include "desk/play/camera.hpp"
#include "platform/gfx/app.hpp"
#include "platform/gfx/pixel.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace fog {

float hash(std::uint32_t ix, std::uint32_t iy) {
    std::uint32_t h = ix * 374761393u + iy * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

namespace {
// Without SSE4.1 std::floor is a call; three octaves a block make it count.
inline std::int64_t floorTo(double v) {
    const auto i = std::int64_t(v);
    return double(i) > v ? i - 1 : i;
}
}  // namespace

float noise(double x, double y) {
    const std::int64_t fx0 = floorTo(x), fy0 = floorTo(y);
    const auto ix = std::uint32_t(fx0), iy = std::uint32_t(fy0);
    const float fx = float(x - double(fx0)), fy = float(y - double(fy0));
    const float u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
    const float a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
    return (1 - v) * (a + (b - a) * u) + v * (c + (d - c) * u);
}

float smoothstep(float lo, float hi, float x) {
    if (x <= lo) return 0;
    if (x >= hi) return 1;
    const float t = (x - lo) / (hi - lo);
    return t * t * (3 - 2 * t);
}

void blur(float* g, float* tmp, int w, int h) {
    static constexpr float k[5] = {0.06f, 0.24f, 0.40f, 0.24f, 0.06f};
    auto cx = [w](int x) { return std::clamp(x, 0, w - 1); };
    auto cy = [h](int y) { return std::clamp(y, 0, h - 1); };
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) {
            const float* row = g + std::size_t(y) * w;
            float* out = tmp + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) {
                float s = 0;
                for (int i = -2; i <= 2; ++i) s += k[i + 2] * row[cx(x + i)];
                out[x] = s;
            }
        }
        for (int y = 0; y < h; ++y) {
            float* out = g + std::size_t(y) * w;
            const float* r[5];
            for (int i = -2; i <= 2; ++i) r[i + 2] = tmp + std::size_t(cy(y + i)) * w;
            for (int x = 0; x < w; ++x) {
                float s = 0;
                for (int i = 0; i < 5; ++i) s += k[i] * r[i][x];
                out[x] = s;
            }
        }
    }
}

std::uint32_t block(float f, float nz) {
    const float a = smoothstep(0.3f, 0.78f, f + 0.7f * (nz - 0.5f));
    const float e = smoothstep(0.02f, 0.3f, a);  // 1 inside the mist, rising at its rim
    // Brightest where the mist thins at its edge.
    const float shade = std::clamp(1.5f * (nz - 0.3f) + 0.12f + e * (1 - a) * 0.35f, 0.0f, 1.0f);
    const float al = (0.74f + 0.12f * nz) * a;
    const auto r = std::uint32_t((12 + 58 * shade) * al), gr = std::uint32_t((15 + 66 * shade) * al),
               b = std::uint32_t((28 + 82 * shade) * al), alpha = std::uint32_t(255 * al);
    return r | (gr << 8) | (b << 16) | (alpha << 24);
}

namespace {

// a and b mixed with w/256 of b, each channel.
inline std::uint32_t lerpPx(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t iw = 256 - w;
    const std::uint32_t rb = (((a & 0x00ff00ff) * iw + (b & 0x00ff00ff) * w) >> 8) & 0x00ff00ff;
    const std::uint32_t ag = ((((a >> 8) & 0x00ff00ff) * iw + ((b >> 8) & 0x00ff00ff) * w) >> 8) & 0x00ff00ff;
    return rb | (ag << 8);
}

// A linear enlargement by five puts the centres of output pixels 5i .. 5i + 4
// at source positions i - 0.4, i - 0.2, i, i + 0.2 and i + 0.4: mixes of a
// pixel with its left neighbour (the first two) or its right one.
constexpr int tapOff[step] = {-1, -1, 0, 0, 0};
constexpr std::uint32_t tapW[step] = {154, 205, 0, 51, 102};  // of the second pixel, in 256ths

}  // namespace

bool clearAnyway(float f, float o1) {
    // The brightest the two finer octaves can make the noise: both at 1.
    const float most = 0.5f * o1 + 0.32f + 0.18f;
    return f + 0.7f * (most - 0.5f) < 0.3f - 1e-4f;
}

// Two pixels at a time for the blend that touches every pixel under the mist,
// in 16-bit lanes (SSE2 has no 32-bit multiply).
typedef std::uint8_t b8 __attribute__((vector_size(8)));
typedef std::uint16_t w8 __attribute__((vector_size(16)));

inline void over2(const std::uint32_t* src, std::uint32_t* dst) {
    b8 sb, db;
    std::memcpy(&sb, src, sizeof sb);
    std::memcpy(&db, dst, sizeof db);
    const w8 s = __builtin_convertvector(sb, w8), d = __builtin_convertvector(db, w8);
    const w8 inv = 255 - __builtin_shuffle(s, w8{3, 3, 3, 3, 7, 7, 7, 7});
    w8 t = d * inv + 128;
    t = (t + (t >> 8)) >> 8;
    const b8 out = __builtin_convertvector(s + t, b8);
    std::memcpy(dst, &out, sizeof out);
}

namespace {
typedef std::uint8_t b16 __attribute__((vector_size(16)));
typedef std::uint16_t w16 __attribute__((vector_size(32)));

// over2 four pixels at a time (one instruction a step with AVX2).
inline void over4(const std::uint32_t* src, std::uint32_t* dst) {
    b16 sb, db;
    std::memcpy(&sb, src, sizeof sb);
    std::memcpy(&db, dst, sizeof db);
    const w16 s = __builtin_convertvector(sb, w16), d = __builtin_convertvector(db, w16);
    const w16 inv = 255 - __builtin_shuffle(s, w16{3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15});
    w16 t = d * inv + 128;
    t = (t + (t >> 8)) >> 8;
    const b16 out = __builtin_convertvector(s + t, b16);
    std::memcpy(dst, &out, sizeof out);
}
}  // namespace

namespace {

// Eight pixels as 32 bytes and as 32 16-bit lanes: a mix of two pixels with
// 256ths never passes 255 x 256, so it is exact in 16 bits.
typedef std::uint32_t px8 __attribute__((vector_size(32)));
typedef std::int32_t idx8 __attribute__((vector_size(32)));
typedef std::uint8_t by32 __attribute__((vector_size(32)));
typedef std::uint16_t wd32 __attribute__((vector_size(64)));

// lerpPx on eight pairs, each with its own weight (in all four channels of its lanes).
// (By reference: these are wider than the registers of the build for any processor.)
inline void lerp8(px8& out, const px8& a, const px8& b, const wd32& w) {
    const wd32 wa = __builtin_convertvector(by32(a), wd32), wb = __builtin_convertvector(by32(b), wd32);
    out = px8(__builtin_convertvector((wa * (256 - w) + wb * w) >> 8, by32));
}

// Row of mid = a mixed with w/256 of b, n pixels; whether any has mist.
inline bool mixRows(std::uint32_t* mid, const std::uint32_t* a, const std::uint32_t* b, int n, std::uint32_t w) {
    const wd32 ws = wd32{} + std::uint16_t(w);
    px8 any8{};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        px8 va, vb;
        std::memcpy(&va, a + i, sizeof va);
        std::memcpy(&vb, b + i, sizeof vb);
        px8 m;
        lerp8(m, va, vb, ws);
        std::memcpy(mid + i, &m, sizeof m);
        any8 |= m;
    }
    std::uint32_t any = 0;
    for (int l = 0; l < 8; ++l) any |= any8[l];
    for (; i < n; ++i) any |= mid[i] = lerpPx(a[i], b[i], w);
    return any != 0;
}

// Eight blocks enlarge to forty pixels, five vectors of eight. Vector v reads
// eight source pixels from the block first[v] on; each output pixel mixes
// two of them (left and right, as indices into those eight) with its weight.
struct enlargeTaps {
    int first[5];
    idx8 left[5], right[5];
    wd32 w[5];
};
const enlargeTaps enlargeTable = [] {
    enlargeTaps t{};
    for (int v = 0; v < 5; ++v) {
        t.first[v] = 8 * v / step;
        for (int q = 0; q < 8; ++q) {
            const int p = 8 * v + q, blk = p / step, k = p % step;
            // Block blk's neighbours lie at blk, blk + 1 (its own) and blk + 2 in mid.
            t.left[v][q] = blk + (k < 2 ? 0 : 1) - t.first[v];
            t.right[v][q] = blk + (k < 2 ? 1 : k == 2 ? 1 : 2) - t.first[v];
            for (int c = 0; c < 4; ++c) t.w[v][4 * q + c] = std::uint16_t(tapW[k]);
        }
    }
    return t;
}();
// How far past the last block's right neighbour enlargeOver reads.
constexpr int enlargeSpare = 8;

// lerp8 left in 16-bit lanes and put over eight pixels of dst, as over4 does.
inline void lerpOver8(std::uint32_t* dst, const px8& a, const px8& b, const wd32& w) {
    const wd32 wa = __builtin_convertvector(by32(a), wd32), wb = __builtin_convertvector(by32(b), wd32);
    const wd32 s = (wa * (256 - w) + wb * w) >> 8;
    px8 dp;
    std::memcpy(&dp, dst, sizeof dp);
    const wd32 d = __builtin_convertvector(by32(dp), wd32);
    const wd32 inv = 255 - __builtin_shuffle(s, wd32{3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                                     19, 19, 19, 19, 23, 23, 23, 23, 27, 27, 27, 27, 31, 31, 31, 31});
    wd32 t = d * inv + 128;
    t = (t + (t >> 8)) >> 8;
    const px8 out = px8(__builtin_convertvector(s + t, by32));
    std::memcpy(dst, &out, sizeof out);
}

// Premultiplied src over dst for the pixels xa .. xe - 1.
inline void overSpan(const std::uint32_t* src, std::uint32_t* dst, int xa, int xe) {
    int x = xa;
    for (; x + 4 <= xe; x += 4) over4(src + x, dst + x);
    for (; x + 2 <= xe; x += 2) over2(src + x, dst + x);
    for (; x < xe; ++x) dst[x] = gfx::pixelOver(src[x], dst[x]);
}

// Enlarges the blocks from .. to - 1 of the vertically mixed row mid (block
// i's left neighbour at mid[i]; block i covers dst pixels ox + 5i .. ox + 5i + 4)
// and puts them over the pixels of d within x0 .. x1 - 1. Eight blocks wholly
// inside go straight over d; the rest pass through line (indexed as d).
inline void enlargeOver(const std::uint32_t* mid, std::uint32_t* line, std::uint32_t* d, int ox, int x0, int x1,
                        int from, int to) {
    int i = from;
    for (; i + 8 <= to; i += 8) {
        const int px = ox + i * step;
        const bool inside = px >= x0 && px + 8 * step <= x1;
        std::uint32_t* o = inside ? d + px : line + px;
        for (int v = 0; v < 5; ++v) {
            px8 win;
            std::memcpy(&win, mid + i + enlargeTable.first[v], sizeof win);
            const px8 l = __builtin_shuffle(win, enlargeTable.left[v]);
            const px8 r = __builtin_shuffle(win, enlargeTable.right[v]);
            if (inside) {
                lerpOver8(o + 8 * v, l, r, enlargeTable.w[v]);
            } else {
                px8 p;
                lerp8(p, l, r, enlargeTable.w[v]);
                std::memcpy(o + 8 * v, &p, sizeof p);
            }
        }
        if (!inside) overSpan(line, d, std::max(x0, px), std::min(x1, px + 8 * step));
    }
    for (int b = i; b < to; ++b) {
        const std::uint32_t l = mid[b], c = mid[b + 1], r = mid[b + 2];
        std::uint32_t* o = line + ox + b * step;
        o[0] = lerpPx(l, c, tapW[0]), o[1] = lerpPx(l, c, tapW[1]), o[2] = c;
        o[3] = lerpPx(c, r, tapW[3]), o[4] = lerpPx(c, r, tapW[4]);
    }
    overSpan(line, d, std::max(x0, ox + i * step), std::min(x1, ox + to * step));
}

inline void drawScaledWith(Image& dst, const Image& src, int ox, int oy) {
    const int sw = src.width(), sh = src.height();
    const int x0 = std::max(0, ox), x1 = std::min(dst.width(), ox + sw * step);
    const int y0 = std::max(0, oy), y1 = std::min(dst.height(), oy + sh * step);
    if (x0 >= x1 || y0 >= y1) return;
    thread_local std::vector<std::uint32_t> mid, line;
    // With a copy of the edge pixel on either side, and room for enlargeOver's reads past them.
    mid.resize(std::size_t(sw) + 2 + enlargeSpare);
    line.resize(std::size_t(sw) * step);
    const int i0 = (x0 - ox) / step, i1 = (x1 - 1 - ox) / step;
    for (int y = y0; y < y1; ++y) {
        const int j = (y - oy) / step, k = (y - oy) % step;
        const std::uint32_t* a = src.row(std::clamp(j + tapOff[k], 0, sh - 1));
        const std::uint32_t* b = src.row(std::clamp(j + tapOff[k] + 1, 0, sh - 1));
        if (!mixRows(mid.data() + 1, a, b, sw, tapW[k])) continue;  // a clear row: everything in sight
        mid[0] = mid[1], mid[sw + 1] = mid[sw];
        std::uint32_t* d = dst.row(y);
        std::uint32_t* s = line.data() - ox;
        // Only runs of blocks with mist in reach are enlarged and blended: a
        // clear pixel over dst leaves dst as it is.
        for (int i = i0; i <= i1;) {
            if (!(mid[i] | mid[i + 1] | mid[i + 2])) {
                ++i;
                continue;
            }
            const int from = i;
            for (; i <= i1 && (mid[i] | mid[i + 1] | mid[i + 2]); ++i) {}
            enlargeOver(mid.data(), s, d, ox, x0, x1, from, i);
        }
    }
}
}  // namespace

namespace {

// The world point a block's centre pixel shows, as the scene's camera maps it.
inline void worldOfPixel(const blockSampler& s, double px, double py, double& wx, double& wy) {
    const double ex = px - s.mx, ey = py - s.my;
    double rx, ry;
    if (!s.iso) {
        rx = ex / s.cell, ry = -ey / s.cell;
    } else {
        const double tw = isoScale * s.cell, th = tw / 2;
        rx = ex / tw - ey / th, ry = -ex / tw - ey / th;
    }
    wx = s.cx + rx, wy = s.cy + ry;  // cell centres lie on whole numbers
}

// The blurred grid at world point (wx, wy), mixed from its four nearest cells.
inline float coverAt(const blockSampler& s, double wx, double wy) {
    const double gxMax = s.gw - 1 - 0.000001, gyMax = s.gh - 1 - 0.000001;
    const double gx = std::clamp(wx - double(s.gx0), 0.0, gxMax), gy = std::clamp(wy - double(s.gy0), 0.0, gyMax);
    const int ix = int(gx), iy = int(gy);
    const float fx = float(gx - ix), fy = float(gy - iy);
    const float* r0 = s.grid + std::size_t(iy) * s.gw + ix;
    const float* r1 = r0 + s.gw;
    return (1 - fy) * (r0[0] * (1 - fx) + r0[1] * fx) + fy * (r1[0] * (1 - fx) + r1[1] * fx);
}

// Three octaves drifting in different directions: octave o's lattice
// coordinates for world point (wx, wy).
inline double octaveX(double wx, double t, int o) {
    switch (o) {
    case 0: return 0.8 * wx + t;
    case 1: return 1.9 * wx - 1.4 * t + 17;
    default: return 4.3 * wx + 0.8 * t + 31;
    }
}
inline double octaveY(double wy, double t, int o) {
    switch (o) {
    case 0: return 0.8 * wy - 0.6 * t;
    case 1: return 1.9 * wy + t + 5;
    default: return 4.3 * wy - 1.1 * t + 9;
    }
}

inline std::uint32_t blockAt(const blockSampler& s, double wx, double wy) {
    const float f = coverAt(s, wx, wy);
    const double t = s.t;
    const float o1 = noise(octaveX(wx, t, 0), octaveY(wy, t, 0));
    if (clearAnyway(f, o1)) return 0;
    const float o2 = noise(octaveX(wx, t, 1), octaveY(wy, t, 1));
    const float o3 = noise(octaveX(wx, t, 2), octaveY(wy, t, 2));
    return block(f, 0.5f * o1 + 0.32f * o2 + 0.18f * o3);
}

// Eight lanes of the same arithmetic (SSE2 and AVX2 round each operation as
// the scalar code does; nothing here may be contracted or reordered).
// (They pass between inline functions only, so the ABI of wide vectors on
// processors without AVX does not matter.)
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double d8 __attribute__((vector_size(64)));
typedef float f8 __attribute__((vector_size(32)));
typedef std::int64_t l8 __attribute__((vector_size(64)));
typedef std::int32_t i8 __attribute__((vector_size(32)));
typedef std::uint32_t u8 __attribute__((vector_size(32)));

constexpr std::uint32_t hashX = 374761393u, hashY = 668265263u;

// hash's second half, from its first product h = ix * hashX + iy * hashY.
inline f8 hashOf8(const u8& first) {
    const u8 h = (first ^ (first >> 13)) * 1274126177u;
    return __builtin_convertvector(i8((h ^ (h >> 16)) & 0xFFFFu), f8) / 65535.0f;
}

// floor of each lane, as whole numbers and as doubles; every lane lies
// within noiseSafe, where the 32-bit conversions are exact.
inline void floor8(const d8& x, i8& whole, d8& down) {
    const d8 t = __builtin_convertvector(__builtin_convertvector(x, i8), d8);
    down = t + d8(l8(t > x) & l8(d8{} - 1.0));  // -1 where truncation went up
    whole = __builtin_convertvector(down, i8);
}

inline f8 noise8(const d8& x, const d8& y) {
    i8 fx0, fy0;
    d8 dx0, dy0;
    floor8(x, fx0, dx0);
    floor8(y, fy0, dy0);
    const u8 ix = u8(fx0), iy = u8(fy0);
    const f8 fx = __builtin_convertvector(x - dx0, f8);
    const f8 fy = __builtin_convertvector(y - dy0, f8);
    const f8 u = fx * fx * (3 - 2 * fx), v = fy * fy * (3 - 2 * fy);
    // The neighbours' first products differ by the multipliers (wrapping alike).
    const u8 h = ix * hashX + iy * hashY;
    const f8 a = hashOf8(h), b = hashOf8(h + hashX), c = hashOf8(h + hashY);
    const f8 d = hashOf8(h + (hashX + hashY));
    return (1 - v) * (a + (b - a) * u) + v * (c + (d - c) * u);
}

inline f8 select8(const i8& m, const f8& a, const f8& b) { return f8((i8(a) & m) | (i8(b) & ~m)); }

inline f8 smooth8(float lo, float hi, const f8& x) {
    const f8 t = (x - lo) / (hi - lo);
    const f8 r = t * t * (3 - 2 * t);
    return select8(x <= lo, f8{} + 0.0f, select8(x >= hi, f8{} + 1.0f, r));
}

inline f8 clamp01(const f8& v) { return select8(v < 0.0f, f8{} + 0.0f, select8(1.0f < v, f8{} + 1.0f, v)); }

inline u8 block8(const f8& f, const f8& nz) {
    const f8 a = smooth8(0.3f, 0.78f, f + 0.7f * (nz - 0.5f));
    const f8 e = smooth8(0.02f, 0.3f, a);
    const f8 shade = clamp01(1.5f * (nz - 0.3f) + 0.12f + e * (1 - a) * 0.35f);
    const f8 al = (0.74f + 0.12f * nz) * a;
    const u8 r = u8(__builtin_convertvector((12 + 58 * shade) * al, i8));
    const u8 g = u8(__builtin_convertvector((15 + 66 * shade) * al, i8));
    const u8 b = u8(__builtin_convertvector((28 + 82 * shade) * al, i8));
    const u8 alpha = u8(__builtin_convertvector(255 * al, i8));
    return r | (g << 8) | (b << 16) | (alpha << 24);
}

// Lanes clear whatever the finer octaves, as clearAnyway has it.
inline i8 clear8(const f8& f, const f8& o1) {
    const f8 most = 0.5f * o1 + 0.32f + 0.18f;
    return f + 0.7f * (most - 0.5f) < 0.3f - 1e-4f;
}

inline f8 load8(const float* p) {
    f8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void store8(std::uint32_t* p, const u8& v) { std::memcpy(p, &v, sizeof v); }

}  // namespace

void blockRowOneByOne(std::uint32_t* out, int from, int n, int j, int px0, int py0, const blockSampler& s) {
    for (int i = from; i < n; ++i) {
        double wx, wy;
        worldOfPixel(s, px0 + step * i + 2, py0 + step * j + 2, wx, wy);
        out[i] = blockAt(s, wx, wy);
    }
}

namespace {
// Noise inputs within this go eight at a time: their floors fit 32 bits.
constexpr double noiseSafe = 2e9;

inline bool all8(const i8& m) {
    std::int32_t a = -1;
    for (int l = 0; l < 8; ++l) a &= m[l];
    return a != 0;
}

// The pixel row j's centres lie on.
inline double rowPixel(int py0, int j) { return double(py0 + step * j + 2); }

// The flat view: the world's x follows the column and its y the row, so each
// octave's lattice x (its floor, its smoothed fraction) is found once per
// column and its lattice y once per row. Along a lattice row the noise is
// mixed in x once per block column (a + (b - a) u, as noise has it), and kept
// while the blocks' rows stay between that lattice row and the next.
inline const float* latticeRow(blockPainter& p, int o, std::uint32_t iy, std::uint32_t keep, int n8) {
    for (int k = 0; k < 2; ++k)
        if (p.latticeSet[o][k] && p.latticeY[o][k] == iy) return p.lattice.data() + std::size_t(2 * o + k) * n8;
    const int k = p.latticeSet[o][0] && p.latticeY[o][0] == keep ? 1 : 0;
    p.latticeSet[o][k] = true, p.latticeY[o][k] = iy;
    float* row = p.lattice.data() + std::size_t(2 * o + k) * n8;
    const std::uint32_t hy = iy * hashY;
    for (int i = 0; i < n8; i += 8) {
        u8 hx;
        std::memcpy(&hx, p.colHash[o].data() + i, sizeof hx);
        const u8 h = hx + hy;
        const f8 a = hashOf8(h), b = hashOf8(h + hashX);
        const f8 mixed = a + (b - a) * load8(p.colU[o].data() + i);
        std::memcpy(row + i, &mixed, sizeof mixed);
    }
    return row;
}

// One octave of row j: its lattice y and its smoothed fraction, as noise finds them.
struct octaveRow {
    std::uint32_t iy;
    float v;
};
inline octaveRow octaveRowAt(double y) {
    const std::int64_t fy0 = floorTo(y);
    const float fy = float(y - double(fy0));
    return {std::uint32_t(fy0), fy * fy * (3 - 2 * fy)};
}

inline void flatRow(blockPainter& p, std::uint32_t* out, const float* cov, int n8, int j, int py0,
                    const blockSampler& s) {
    const double wy = s.cy + -(rowPixel(py0, j) - s.my) / s.cell;
    octaveRow r[3];
    const float* rows[3][2];
    for (int o = 0; o < 3; ++o) r[o] = octaveRowAt(octaveY(wy, s.t, o));
    auto fetch = [&](int o) {
        rows[o][0] = latticeRow(p, o, r[o].iy, r[o].iy + 1, n8);
        rows[o][1] = latticeRow(p, o, r[o].iy + 1, r[o].iy, n8);
    };
    auto at = [&](int o, int i) {
        const float v = r[o].v;
        return (1 - v) * load8(rows[o][0] + i) + v * load8(rows[o][1] + i);
    };
    fetch(0);
    float* first = p.first.data();
    bool any = false;
    for (int i = 0; i < n8; i += 8) {
        const f8 o1 = at(0, i);
        std::memcpy(first + i, &o1, sizeof o1);
        any |= !all8(clear8(load8(cov + i), o1));
    }
    if (!any) {
        std::memset(out, 0, sizeof *out * std::size_t(n8));
        return;
    }
    fetch(1), fetch(2);
    for (int i = 0; i < n8; i += 8) {
        const f8 f = load8(cov + i), o1 = load8(first + i);
        const i8 clear = clear8(f, o1);
        if (all8(clear)) {
            store8(out + i, u8{});
            continue;
        }
        store8(out + i, block8(f, 0.5f * o1 + 0.32f * at(1, i) + 0.18f * at(2, i)) & ~u8(clear));
    }
}

// The isometric view: both world coordinates change along a row; each block
// finds its lattice cells afresh, eight at a time.
inline void isoRow(blockPainter& p, std::uint32_t* out, const float* cov, int n8, int j, int px0, int py0,
                   const blockSampler& s) {
    const double tw = isoScale * s.cell, t = s.t;
    const double down = (rowPixel(py0, j) - s.my) / (tw / 2);
    // Every lattice coordinate moves one way along the row (each rounding
    // keeps the order), so the row's two ends bound them all.
    for (int i : {0, n8 - 1}) {
        const double across = p.colWorld[std::size_t(i)];
        const double wx = s.cx + (across - down), wy = s.cy + (-across - down);
        for (int o = 0; o < 3; ++o)
            for (double v : {octaveX(wx, t, o), octaveY(wy, t, o)})
                if (!(v < noiseSafe && v > -noiseSafe)) return blockRowOneByOne(out, 0, n8, j, px0, py0, s);
    }
    const d8 downs = d8{} + down;
    for (int i = 0; i < n8; i += 8) {
        d8 across;
        std::memcpy(&across, p.colWorld.data() + i, sizeof across);
        const d8 wx = s.cx + (across - downs), wy = s.cy + (-across - downs);
        const f8 f = load8(cov + i);
        const f8 o1 = noise8(0.8 * wx + t, 0.8 * wy - 0.6 * t);
        const i8 clear = clear8(f, o1);
        if (all8(clear)) {
            store8(out + i, u8{});
            continue;
        }
        const f8 o2 = noise8(1.9 * wx - 1.4 * t + 17, 1.9 * wy + t + 5);
        const f8 o3 = noise8(4.3 * wx + 0.8 * t + 31, 4.3 * wy - 1.1 * t + 9);
        store8(out + i, block8(f, 0.5f * o1 + 0.32f * o2 + 0.18f * o3) & ~u8(clear));
    }
}

inline void paintWith(blockPainter& p, Image& layer, int px0, int py0, const blockSampler& s, bool sameCover) {
    const int n = layer.width(), h = layer.height(), n8 = (n + 7) & ~7;
    const double tw = isoScale * s.cell;
    // Per column: the world's x (flat) or the column's share of both world
    // coordinates (isometric), as worldOfPixel finds them.
    p.colWorld.resize(std::size_t(n8));
    for (int i = 0; i < n8; ++i) {
        const double ex = double(px0 + step * i + 2) - s.mx;
        p.colWorld[std::size_t(i)] = s.iso ? ex / tw : s.cx + ex / s.cell;
    }
    if (!sameCover || p.coverW != n8 || p.coverH != h) {
        p.cover.resize(std::size_t(n8) * h);
        p.coverW = n8, p.coverH = h;
        for (int j = 0; j < h; ++j) {
            float* cov = p.cover.data() + std::size_t(j) * n8;
            const double ey = rowPixel(py0, j) - s.my;
            if (!s.iso) {
                const double wy = s.cy + -ey / s.cell;
                for (int i = 0; i < n8; ++i) cov[i] = coverAt(s, p.colWorld[std::size_t(i)], wy);
            } else {
                const double down = ey / (tw / 2);
                for (int i = 0; i < n8; ++i) {
                    const double across = p.colWorld[std::size_t(i)];
                    cov[i] = coverAt(s, s.cx + (across - down), s.cy + (-across - down));
                }
            }
        }
    }
    p.line.resize(std::size_t(n8));
    if (!s.iso) {
        for (int o = 0; o < 3; ++o) {
            p.colHash[o].resize(std::size_t(n8));
            p.colU[o].resize(std::size_t(n8));
            for (int i = 0; i < n8; ++i) {
                const double x = octaveX(p.colWorld[std::size_t(i)], s.t, o);
                const std::int64_t fx0 = floorTo(x);
                const float fx = float(x - double(fx0));
                p.colHash[o][std::size_t(i)] = std::uint32_t(fx0) * hashX;
                p.colU[o][std::size_t(i)] = fx * fx * (3 - 2 * fx);
            }
            p.latticeSet[o][0] = p.latticeSet[o][1] = false;
        }
        p.lattice.resize(std::size_t(6) * n8);
        p.first.resize(std::size_t(n8));
    }
    for (int j = 0; j < h; ++j) {
        const float* cov = p.cover.data() + std::size_t(j) * n8;
        if (s.iso) isoRow(p, p.line.data(), cov, n8, j, px0, py0, s);
        else flatRow(p, p.line.data(), cov, n8, j, py0, s);
        std::memcpy(layer.row(j), p.line.data(), sizeof(std::uint32_t) * std::size_t(n));
    }
}

// The mist's loops built for processors with AVX2 and for any, and the
// enlargement once more for AVX-512 (its 16-bit lanes fill one register).
// Whole-number and single rounded operations only, so all give the same pixels.
const bool fogHasAVX2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
const bool fogHasAVX512 = fogHasAVX2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
loops fogLoops = fogHasAVX512 ? loops::avx512 : fogHasAVX2 ? loops::avx2 : loops::any;

__attribute__((target("avx2"), flatten)) void paintAVX2(blockPainter& p, Image& layer, int px0, int py0,
                                                        const blockSampler& s, bool sameCover) {
    paintWith(p, layer, px0, py0, s, sameCover);
}
__attribute__((flatten)) void paintAny(blockPainter& p, Image& layer, int px0, int py0, const blockSampler& s,
                                       bool sameCover) {
    paintWith(p, layer, px0, py0, s, sameCover);
}
__attribute__((target("avx512f,avx512bw"), flatten)) void drawScaledAVX512(Image& dst, const Image& src, int ox,
                                                                         int oy) {
    drawScaledWith(dst, src, ox, oy);
}
__attribute__((target("avx2"), flatten)) void drawScaledAVX2(Image& dst, const Image& src, int ox, int oy) {
    drawScaledWith(dst, src, ox, oy);
}
__attribute__((flatten)) void drawScaledAny(Image& dst, const Image& src, int ox, int oy) {
    drawScaledWith(dst, src, ox, oy);
}

}  // namespace

bool hasLoops(loops l) { return l == loops::any || (l == loops::avx2 && fogHasAVX2) || (l == loops::avx512 && fogHasAVX512); }

void useLoops(loops l) {
    if (l == loops::avx512 && !fogHasAVX512) l = loops::avx2;
    if (l == loops::avx2 && !fogHasAVX2) l = loops::any;
    fogLoops = l;
}

void blockPainter::paint(Image& layer, int px0, int py0, const blockSampler& s, bool sameCover) {
    if (fogLoops != loops::any) paintAVX2(*this, layer, px0, py0, s, sameCover);
    else paintAny(*this, layer, px0, py0, s, sameCover);
}

void drawScaled(Image& dst, const Image& src, int ox, int oy) {
    if (fogLoops == loops::avx512) drawScaledAVX512(dst, src, ox, oy);
    else if (fogLoops == loops::avx2) drawScaledAVX2(dst, src, ox, oy);
    else drawScaledAny(dst, src, ox, oy);
}

}  // namespace fog

void mapFog::draw(Image& dst, const rect& mr, const camera& cam, const game::Map& map, std::uint64_t tick) {
    if (mr.w < fog::step || mr.h < fog::step) return;
    // The cells drawn, as the map pass of the view draws them.
    int x1, y1, x2, y2;
    if (cam.iso()) {
        const int R = isoViewCells(mr, cam.cell());
        const int hx = int(std::floor(cam.cx())), hy = int(std::floor(cam.cy()));
        x1 = hx - R - 1, x2 = hx + R + 1, y1 = hy - R - 1, y2 = hy + R + 1;
    } else {
        auto [ax, ay] = cam.cellAt(mr, int(mr.x), int(mr.y + mr.h));
        auto [bx, by] = cam.cellAt(mr, int(mr.x + mr.w), int(mr.y));
        x1 = ax - 1, y1 = ay - 1, x2 = bx + 1, y2 = by + 1;
    }
    // Without fog of war only cells left or below the world are unseen.
    if (!map.Fog() && std::int64_t(x1) - 3 >= 0 && std::int64_t(y1) - 3 >= 0) return;
    const std::int64_t gw64 = std::int64_t(x2) - x1 + 7, gh64 = std::int64_t(y2) - y1 + 7;
    if (gw64 <= 0 || gh64 <= 0 || gw64 * gh64 > fog::maxCells) return;
    const int gw = int(gw64), gh = int(gh64);
    const std::size_t n = std::size_t(gw) * gh;
    if (grid.size() < 2 * n) grid.resize(2 * n);
    fogInputs& in = next;
    in.unseen.resize(n);
    // Filled before the blur: the map's lock is taken per cell, never held across the mist.
    bool any = false;
    const std::int64_t gx0 = std::int64_t(x1) - 3, gy0 = std::int64_t(y1) - 3;
    for (int j = 0; j < gh; ++j)
        for (int i = 0; i < gw; ++i) {
            const std::int64_t x = gx0 + i, y = gy0 + j;
            const bool unseen = x < 0 || y < 0 || !map.Visible(int(x), int(y));
            in.unseen[std::size_t(j) * gw + i] = unseen;
            any |= unseen;
        }
    if (!any) return;
    platform::gfx::redrawInTicks(platform::gfx::motionTicks);
    const int bw = int(std::ceil(mr.w / fog::step)), bh = int(std::ceil(mr.h / fog::step));
    const int px0 = int(std::floor(mr.x)), py0 = int(std::floor(mr.y));
    in.t = 0.0035 * double(tick);
    in.cx = cam.cx(), in.cy = cam.cy(), in.cell = cam.cell(), in.iso = cam.iso();
    in.mx = mr.x + mr.w / 2, in.my = mr.y + mr.h / 2;
    in.px0 = px0, in.py0 = py0, in.bw = bw, in.bh = bh;
    in.gw = gw, in.gh = gh, in.gx0 = gx0, in.gy0 = gy0;
    // The same camera, drift and cells seen sample the same picture: a frame
    // drawn again before the mist moves (a unit moved, a button lit) keeps it.
    const bool sameSize = layer.width() == bw && layer.height() == bh;
    if (!(in == drawn && sameSize)) {
        // Only the drift moved (a still camera over still cells): the grid
        // and each block's share of it stay as they were.
        const double t = in.t;
        in.t = drawn.t;
        const bool sameCover = sameSize && in == drawn;
        in.t = t;
        float* g = grid.data();
        if (!sameCover) {
            for (std::size_t k = 0; k < n; ++k) g[k] = in.unseen[k] ? 1.0f : 0.0f;
            fog::blur(g, g + n, gw, gh);
        }
        if (!sameSize) layer = Image(bw, bh);
        fog::blockSampler smp;
        smp.iso = cam.iso(), smp.cell = cam.cell(), smp.cx = cam.cx(), smp.cy = cam.cy();
        smp.mx = in.mx, smp.my = in.my;
        smp.grid = g, smp.gw = gw, smp.gh = gh, smp.gx0 = gx0, smp.gy0 = gy0;
        smp.t = in.t;
        painter.paint(layer, px0, py0, smp, sameCover);
        std::swap(drawn, in);
    }
    fog::drawScaled(dst, layer, px0, py0);
}

}  // namespace desk
