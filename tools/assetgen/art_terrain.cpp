// The pictures of assets/terrain/: the four plain ground tiles and the water
// atlases (flat and isometric, animation frames a and b).
//
// A water piece is painted from distance fields over its cell's 3 x 3
// neighbourhood: the water is the union of the water cells, opened (rounded)
// and held a few pixels off the land; from it outward come the foam, a dark
// line, the wet edge, the sandy bank and a dithered green fringe. Everything
// outside the water depends only on what lies near the pixel, so the margins
// of neighbouring pieces paint the same pixels where they overlap, and no
// piece paints over a water neighbour's own square.
#include "art_terrain.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "desk/terrain/blend.hpp"
#include "desk/terrain/ground.hpp"
#include "desk/terrain/rng.hpp"

namespace ag {

namespace {

constexpr int T = terrain::TileSize;  // 75
constexpr int Piece = 107, Margin = 16;
constexpr int Pad = 48;  // the fields reach this far past the piece
constexpr int G = Piece + 2 * Pad;
constexpr float Inf = 1e9f;
constexpr float Inset = 5, Round = 12, Fringe = 14;

// Felzenszwalb's squared distance transform of one line.
void edt1(const float* f, float* d, int n, int* v, float* z) {
    int k = 0;
    v[0] = 0;
    z[0] = -Inf, z[1] = Inf;
    for (int q = 1; q < n; ++q) {
        float s;
        for (;;) {
            s = ((f[q] + float(q) * q) - (f[v[k]] + float(v[k]) * v[k])) / (2.0f * q - 2.0f * v[k]);
            if (s <= z[k] && k > 0) --k;
            else break;
        }
        if (s <= z[k]) {  // k == 0
            v[0] = q;
            z[0] = -Inf, z[1] = Inf;
            continue;
        }
        ++k;
        v[k] = q, z[k] = s, z[k + 1] = Inf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        d[q] = float(q - v[k]) * float(q - v[k]) + f[v[k]];
    }
}

// The distance of every grid pixel to the nearest pixel with feat set.
std::vector<float> distanceTo(const std::vector<std::uint8_t>& feat) {
    std::vector<float> f(G * G), out(G * G);
    for (int i = 0; i < G * G; ++i) f[i] = feat[i] ? 0 : Inf;
    std::vector<float> a(G), b(G), z(G + 1);
    std::vector<int> v(G);
    for (int x = 0; x < G; ++x) {
        for (int y = 0; y < G; ++y) a[y] = f[y * G + x];
        edt1(a.data(), b.data(), G, v.data(), z.data());
        for (int y = 0; y < G; ++y) f[y * G + x] = b[y];
    }
    for (int y = 0; y < G; ++y) {
        edt1(&f[y * G], b.data(), G, v.data(), z.data());
        for (int x = 0; x < G; ++x) out[y * G + x] = b[x] >= Inf / 2 ? Inf : std::sqrt(b[x]);
    }
    return out;
}

int cellOf(int piecePx) { return std::clamp(int(std::floor((piecePx - Margin + 0.5) / T)), -1, 1); }

bool waterCell(std::uint8_t m, int cx, int cy) {
    if (cx == 0 && cy == 0) return true;
    static constexpr struct {
        std::uint8_t bit;
        int dx, dy;
    } bits[8] = {{terrain::N, 0, -1}, {terrain::E, 1, 0},  {terrain::S, 0, 1},  {terrain::W, -1, 0},
                 {terrain::NE, 1, -1}, {terrain::SE, 1, 1}, {terrain::SW, -1, 1}, {terrain::NW, -1, -1}};
    for (const auto& b : bits)
        if (b.dx == cx && b.dy == cy) return (m & b.bit) != 0;
    return false;
}

struct Fields {
    std::vector<std::uint8_t> water;  // inside the shaped water
    std::vector<float> in, out;       // distance to the shore from inside and from outside
};

Fields fieldsOf(std::uint8_t m) {
    std::vector<std::uint8_t> land(G * G);
    for (int gy = 0; gy < G; ++gy)
        for (int gx = 0; gx < G; ++gx) land[gy * G + gx] = !waterCell(m, cellOf(gx - Pad), cellOf(gy - Pad));
    auto d1 = distanceTo(land);
    std::vector<std::uint8_t> core(G * G), notWater(G * G);
    for (int i = 0; i < G * G; ++i) core[i] = d1[i] >= Inset + Round;
    auto d2 = distanceTo(core);
    Fields f;
    f.water.resize(G * G);
    for (int i = 0; i < G * G; ++i) {
        f.water[i] = d2[i] <= Round;
        notWater[i] = !f.water[i];
    }
    f.in = distanceTo(notWater);
    f.out = distanceTo(f.water);
    return f;
}

Col rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

const Col deep = rgb(30, 80, 128), shallow1 = rgb(40, 100, 150), shallow2 = rgb(54, 122, 170),
          pond2 = rgb(66, 138, 184), foam = rgb(226, 240, 244), darkLine = rgb(16, 44, 80), wet = rgb(58, 56, 40),
          sandWet = rgb(141, 121, 80), sandDry = rgb(180, 160, 109), fringe = rgb(40, 66, 30),
          ripple = rgb(112, 172, 208), glint = rgb(178, 218, 236);

double bay(int x, int y) { return terrain::dither(((x % T) + T) % T, ((y % T) + T) % T); }

// The light on the water of one variant and frame, in cell pixels (0..74).
struct Sparkle {
    std::vector<std::uint8_t> px;  // 0 none, 1 ripple, 2 glint
};
Sparkle sparkleOf(int variant, int frame) {
    Sparkle s;
    s.px.assign(T * T, 0);
    terrain::Rand r(7000 + 31 * variant);
    for (int i = 0; i < 14; ++i) {
        int x = 3 + r.draw(T - 12), y = 3 + r.draw(T - 6), n = 3 + r.draw(4);
        int shift = r.draw(3) + 1;  // the other frame moves it along
        if (frame == 1) x += shift, n = std::max(2, n - 1);
        for (int k = 0; k < n; ++k) s.px[y * T + x + k] = 1;
    }
    terrain::Rand g(9100 + 17 * variant + frame);
    for (int i = 0; i < 6; ++i) s.px[(3 + g.draw(T - 6)) * T + 3 + g.draw(T - 6)] = 2;
    return s;
}

// One flat piece (107 x 107) of a canonical mask.
Image flatPiece(std::uint8_t m, const Fields& f, const Sparkle& sp) {
    Image img(Piece, Piece);
    bool pond = (m & (terrain::N | terrain::E | terrain::S | terrain::W)) == 0;
    for (int py = 0; py < Piece; ++py)
        for (int px = 0; px < Piece; ++px) {
            int cx = cellOf(px), cy = cellOf(py);
            bool own = cx == 0 && cy == 0;
            if (!own && waterCell(m, cx, cy)) continue;  // a water neighbour paints its own square
            int i = (py + Pad) * G + px + Pad;
            int lx = px - Margin, ly = py - Margin;
            double dith = bay(lx, ly);
            Col c;
            if (f.water[i]) {
                float d = f.in[i] + float(dith - 0.5) * 1.5f;
                if (d < 1.6f) c = foam;
                else if (d < 5) c = pond ? pond2 : shallow2;
                else if (d < 10) c = pond ? shallow2 : shallow1;
                else c = deep;
                if (own && d >= 4) {
                    auto s = sp.px[ly * T + lx];
                    if (s == 1) c = ripple;
                    else if (s == 2) c = glint;
                }
            } else {
                float d = f.out[i];
                if (d < 1.3f) c = darkLine;
                else if (d < 2.6f) c = wet;
                else if (d < 8) c = mix(sandWet, sandDry, (d - 2.6f) / 5.4f);
                else if (d < Fringe && (Fringe - d) / (Fringe - 8) > dith) c = fringe;
                else continue;
            }
            auto* o = img.at(px, py);
            o[0] = std::uint8_t(std::lround(c.r * 255)), o[1] = std::uint8_t(std::lround(c.g * 255));
            o[2] = std::uint8_t(std::lround(c.b * 255)), o[3] = 255;
        }
    return img;
}

// The isometric piece (160 x 80): the flat piece seen through the diamond's projection.
Image isoPiece(const Image& flat) {
    Image img(160, 80);
    for (int iy = 0; iy < 80; ++iy)
        for (int ix = 0; ix < 160; ++ix) {
            double X = (ix + 0.5 - 80) / 112, Y = (iy + 0.5 - 40) / 56;
            double u = (X - Y + 0.5) * T + Margin, v = (X + Y + 0.5) * T + Margin;
            int fx = int(std::floor(u)), fy = int(std::floor(v));
            if (fx < 0 || fy < 0 || fx >= Piece || fy >= Piece) continue;
            std::copy_n(flat.at(fx, fy), 4, img.at(ix, iy));
        }
    return img;
}

void blit(Image& dst, const Image& src, int ox, int oy) {
    for (int y = 0; y < src.h; ++y) std::copy_n(src.at(0, y), src.w * 4, dst.at(ox, oy + y));
}

}  // namespace

std::vector<Picture> drawTerrain() {
    std::vector<Picture> out;
    const char* names[4] = {"ground_grass.png", "ground_lush.png", "ground_iron.png", "ground_gold.png"};
    for (int k = 0; k < 4; ++k) {
        const auto& t = terrain::GroundTile(terrain::Kind(k), 0);
        Image img(t.w, t.h);
        img.px = t.px;
        out.push_back({names[k], std::move(img)});
    }
    const auto& masks = terrain::canonMasks();
    std::vector<Fields> fields;
    for (auto m : masks) fields.push_back(fieldsOf(m));
    const int rows = terrain::AtlasRows * terrain::WaterVariants;
    for (int frame = 0; frame < 2; ++frame) {
        Image flat(terrain::AtlasCols * Piece, rows * Piece), iso(terrain::AtlasCols * 160, rows * 80);
        for (int v = 0; v < terrain::WaterVariants; ++v) {
            Sparkle sp = sparkleOf(v, frame);
            for (int i = 0; i < int(masks.size()); ++i) {
                auto pos = terrain::AtlasPos(i, v);
                Image p = flatPiece(masks[i], fields[i], sp);
                blit(flat, p, pos.col * Piece, pos.row * Piece);
                blit(iso, isoPiece(p), pos.col * 160, pos.row * 80);
            }
        }
        out.push_back({frame ? "water_b.png" : "water_a.png", std::move(flat)});
        out.push_back({frame ? "water_iso_b.png" : "water_iso_a.png", std::move(iso)});
    }
    return out;
}

}  // namespace ag
