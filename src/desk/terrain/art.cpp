#include "desk/terrain/art.hpp"
#include "desk/terrain/art_store.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>

#include "desk/assets.hpp"
#include "desk/terrain/iso_tiles.hpp"
#include "platform/gfx/app.hpp"
#include "platform/gfx/pixel.hpp"

namespace terrain {

namespace gfxBudget = platform::gfx::budget;

namespace gfx = platform::gfx;

bool tileSets::add(int type, std::int64_t x, std::int64_t y) {
    switch (type) {
        case ironID: iron.insert(tileKey(x, y)); return false;
        case goldID: gold.insert(tileKey(x, y)); return false;
        case waterID: water.insert(tileKey(x, y)); return true;
        default: return false;
    }
}

std::uint8_t tileSets::waterMask(std::int64_t x, std::int64_t y) const {
    return MaskOf([&](int dx, int dy) { return isWater(x + dx, y - dy); });
}

Kind kindGrid::at(int x, int y) const {
    if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return Grass;
    return k[std::size_t(y - y0) * w + (x - x0)];
}

KindAt kindGrid::neighbours(int x, int y) const {
    return [this, x, y](int dx, int dy) { return at(x + dx, y - dy); };
}

namespace {

// Cells of one resource within a padded rectangle, one flag a cell.
struct resFlags {
    int x0, y0, w, h;
    std::vector<std::uint8_t> at;
    bool any = false;
    resFlags(const std::unordered_set<std::uint64_t>& set, int x0_, int y0_, int w_, int h_)
        : x0(x0_), y0(y0_), w(w_), h(h_), at(std::size_t(w_) * h_) {
        for (std::uint64_t k : set) {
            const std::int64_t x = std::int32_t(std::uint32_t(k >> 32)), y = std::int32_t(std::uint32_t(k));
            if (x < x0 || y < y0 || x >= std::int64_t(x0) + w || y >= std::int64_t(y0) + h) continue;
            at[std::size_t(y - y0) * w + std::size_t(x - x0)] = 1;
            any = true;
        }
    }
    // Flags grown by one cell on both axes (a 3 x 3 box): twice makes the 5 x 5 box.
    static std::vector<std::uint8_t> grown(const std::vector<std::uint8_t>& in, int w, int h) {
        std::vector<std::uint8_t> rows(in.size()), out(in.size());
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* s = in.data() + std::size_t(y) * w;
            std::uint8_t* d = rows.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) d[x] = std::uint8_t(s[x] | (x > 0 ? s[x - 1] : 0) | (x + 1 < w ? s[x + 1] : 0));
        }
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* m = rows.data() + std::size_t(y) * w;
            const std::uint8_t* u = y > 0 ? m - w : m;
            const std::uint8_t* v = y + 1 < h ? m + w : m;
            std::uint8_t* d = out.data() + std::size_t(y) * w;
            for (int x = 0; x < w; ++x) d[x] = std::uint8_t(u[x] | m[x] | v[x]);
        }
        return out;
    }
};

}  // namespace

kindGrid buildKinds(const tileSets& ts, int x0, int y0, int x1, int y1) {
    kindGrid g;
    g.x0 = x0, g.y0 = y0, g.w = std::max(0, x1 - x0 + 1), g.h = std::max(0, y1 - y0 + 1);
    g.k.assign(std::size_t(g.w) * g.h, Grass);
    g.water.assign(std::size_t(g.w) * g.h, 0);
    if (ts.water.empty() && ts.iron.empty() && ts.gold.empty()) return g;
    // Flags over the grid and the farthest reach around it, so that each
    // cell's kind reads arrays rather than the sets.
    constexpr int pad = 2;
    const int px = x0 - pad, py = y0 - pad, pw = g.w + 2 * pad, ph = g.h + 2 * pad;
    const resFlags water(ts.water, px, py, pw, ph), iron(ts.iron, px, py, pw, ph), gold(ts.gold, px, py, pw, ph);
    // Per resource, "one within 1" and "one within 2" on both axes; none when it is absent.
    const resFlags* res[3] = {&gold, &iron, &water};
    std::vector<std::uint8_t> near[3][2];
    for (int i = 0; i < 3; ++i)
        if (res[i]->any) {
            near[i][0] = resFlags::grown(res[i]->at, pw, ph);
            near[i][1] = resFlags::grown(near[i][0], pw, ph);
        }
    static constexpr Kind kinds[3] = {Gold, Iron, Lush};
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            const std::size_t p = std::size_t(y + pad) * pw + std::size_t(x + pad);
            const int r = Reach(x0 + x, y0 + y) - 1;
            Kind kind = Grass;
            for (int i = 0; i < 3; ++i)
                if (res[i]->any && near[i][r][p]) {
                    kind = kinds[i];
                    break;
                }
            g.k[std::size_t(y) * g.w + x] = kind;
            g.water[std::size_t(y) * g.w + x] = water.at[p];
        }
    return g;
}

std::uint32_t kindGrid::key(int variant, int x, int y) const {
    std::uint32_t key = std::uint32_t(variant) & 3;
    if (x - 1 >= x0 && y - 1 >= y0 && x + 1 < x0 + w && y + 1 < y0 + h) {
        // Rows from the upper left: the cell above on the screen is y + 1.
        for (int dy = -1; dy <= 1; ++dy) {
            const Kind* row = k.data() + std::size_t(y - dy - y0) * w + std::size_t(x - 1 - x0);
            for (int dx = 0; dx < 3; ++dx) key = (key << 2) | (std::uint32_t(row[dx]) & 3);
        }
        return key;
    }
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) key = (key << 2) | (std::uint32_t(at(x + dx, y - dy)) & 3);
    return key;
}

bool kindGrid::isWater(int x, int y) const {
    if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return false;
    return water[std::size_t(y - y0) * w + (x - x0)] != 0;
}

std::uint32_t groundKey(int variant, const KindAt& kindAt) {
    std::uint32_t key = std::uint32_t(variant) & 3;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) key = (key << 2) | (std::uint32_t(kindAt(dx, dy)) & 3);
    return key;
}

groundCache::groundCache(const groundCache& o) : cap_(o.cap_), pass_(o.pass_), lru_(o.lru_) {
    for (auto it = lru_.begin(); it != lru_.end(); ++it) at_[it->key] = it;
    held_.add(o.held_.bytes());
}

groundCache& groundCache::operator=(const groundCache& o) {
    if (this != &o) {
        groundCache c(o);
        *this = std::move(c);
    }
    return *this;
}

std::size_t groundCache::capacity() const {
    return cap_ > 0 ? cap_ : gfxBudget::limit(gfxBudget::Cache::GroundTiles);
}

namespace {
std::size_t groundBytes(const Image& img) { return std::size_t(img.width()) * std::size_t(img.height()) * 4; }
}  // namespace

void groundCache::trim(std::size_t room) {
    const std::size_t cap = capacity();
    // What the current or the last pass drew stays: a view needing more than
    // the budget would otherwise evict, while drawing, pictures it wants again
    // later in the same pass. Outside passes (pass 0) nothing is held back.
    while (!lru_.empty() && held_.bytes() + room > cap && (pass_ == 0 || lru_.back().pass + 1 < pass_)) {
        held_.drop(groundBytes(lru_.back().img));
        at_.erase(lru_.back().key);
        lru_.pop_back();
    }
}

void groundCache::beginPass() {
    ++pass_;
    trim(0);
}

const Image* groundCache::find(std::uint32_t key) {
    auto it = at_.find(key);
    if (it == at_.end()) return nullptr;
    lru_.splice(lru_.begin(), lru_, it->second);
    it->second->pass = pass_;
    return &it->second->img;
}

const Image& groundCache::put(std::uint32_t key, Image img) {
    if (auto it = at_.find(key); it != at_.end()) {
        held_.drop(groundBytes(it->second->img));
        held_.add(groundBytes(img));
        it->second->img = std::move(img);
        it->second->pass = pass_;
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->img;
    }
    trim(groundBytes(img));
    held_.add(groundBytes(img));
    lru_.push_front({key, std::move(img), pass_});
    at_[key] = lru_.begin();
    return lru_.front().img;
}

Image drawable(const Picture& p) {
    Image img(p.w, p.h);
    for (int y = 0; y < p.h; ++y) {
        auto* row = img.row(y);
        for (int x = 0; x < p.w; ++x) {
            RGBA c = p.at(x, y);
            gfx::Color q = gfx::premultiply(c.r, c.g, c.b, c.a);
            row[x] = std::uint32_t(q.r) | (std::uint32_t(q.g) << 8) | (std::uint32_t(q.b) << 16) | (std::uint32_t(q.a) << 24);
        }
    }
    return img;
}

namespace {
const char* const waterAtlasNames[4] = {"water_a.png", "water_b.png", "water_iso_a.png", "water_iso_b.png"};
}  // namespace

Image waterAtlasImage(int which) {
    if (which < 0 || which > 3) return {};
    std::string path = std::string("assets/terrain/") + waterAtlasNames[which];
    auto bytes = desk::openAsset(path);
    if (bytes.empty()) return {};
    // Our own atlases are taller than any picture from outside may be.
    auto img = gfx::decodeImage(bytes, path, 8192);
    return img ? *img : Image{};
}

std::function<Image(int which)> decodeWaterAtlas = waterAtlasImage;

Image blendGround(bool iso, int variant, const KindAt& kindAt) {
    return drawable(BlendTile(variant, kindAt, iso ? isoTile : flatTile));
}

std::function<Image(std::uint32_t key, bool iso, int variant, const KindAt& kindAt)> bakeBlend =
    [](std::uint32_t, bool iso, int variant, const KindAt& kindAt) { return blendGround(iso, variant, kindAt); };

namespace {

// A piece cut from atlas which (decoded again if let go), as a copy of its own.
const Image* cutPiece(terrainArt& art, int which, Image& slot, gfx::IRect r) {
    const std::size_t bytes = std::size_t(r.w) * std::size_t(r.h) * 4;
    if (art.waterHeld.over(bytes)) {
        for (auto* kind : {&art.pieces, &art.isoPieces})
            for (auto& frame : *kind)
                for (auto& p : frame) p = Image{};
        art.waterHeld.clear();
    }
    Image& atlas = which < 2 ? art.atlas[std::size_t(which)] : art.isoAtlas[std::size_t(which - 2)];
    if (atlas.empty()) atlas = decodeWaterAtlas(which);
    if (atlas.empty()) return nullptr;
    const Image from = atlas.sub(r);
    slot = Image(r.w, r.h);
    for (int y = 0; y < r.h; ++y) std::memcpy(slot.row(y), from.row(y), std::size_t(r.w) * 4);
    art.waterHeld.add(bytes);
    art.lastCut[std::size_t(which)] = platform::steadyNow();
    return &slot;
}
}  // namespace

const Image* terrainArt::piece(int frame, int i, int v) {
    if (frame < 0 || frame > 1 || i < 0 || i >= Tiles() || v < 0 || v >= WaterVariants) return nullptr;
    auto& slots = pieces[frame];
    if (slots.empty()) return nullptr;
    Image& s = slots[std::size_t(i) + std::size_t(Tiles()) * v];
    if (s.empty()) {
        auto p = AtlasPos(i, v);
        return cutPiece(*this, frame, s, {p.col * PieceSize, p.row * PieceSize, PieceSize, PieceSize});
    }
    return &s;
}

const Image* terrainArt::isoPiece(int frame, int i, int v) {
    if (frame < 0 || frame > 1 || i < 0 || i >= Tiles() || v < 0 || v >= WaterVariants) return nullptr;
    auto& slots = isoPieces[frame];
    if (slots.empty()) return nullptr;
    Image& s = slots[std::size_t(i) + std::size_t(Tiles()) * v];
    if (s.empty()) {
        auto p = AtlasPos(i, v);
        return cutPiece(*this, 2 + frame, s, {p.col * IsoPW, p.row * IsoPH, IsoPW, IsoPH});
    }
    return &s;
}

Image terrainArt::groundImage(int variant, const KindAt& kindAt) { return ground1(false, variant, kindAt); }
Image terrainArt::groundIsoImage(int variant, const KindAt& kindAt) { return ground1(true, variant, kindAt); }

const Image& terrainArt::groundAt(bool iso, const kindGrid& kinds, int x, int y) {
    const int variant = TileVariant(x, y);
    const std::uint32_t key = kinds.key(variant, x, y) | (iso ? 0x80000000u : 0);
    if (const Image* img = ground.find(key)) return *img;
    return ground1(iso, variant, kinds.neighbours(x, y));
}

const Image& terrainArt::ground1(bool iso, int variant, const KindAt& kindAt) {
    const std::uint32_t isoBit = iso ? 0x80000000u : 0;
    const std::uint32_t key = groundKey(variant, kindAt) | isoBit;
    if (const Image* img = ground.find(key)) return *img;
    if (baked < maxBakes) {
        ++baked;
        return ground.put(key, bakeBlend(key, iso, variant, kindAt));
    }
    // Over the budget: the plain tile of the cell's own kind until a later pass bakes the blend.
    ++stopgaps;
    const Kind own = kindAt(0, 0);
    const std::uint32_t plainKey = groundKey(variant, [own](int, int) { return own; }) | isoBit;
    if (const Image* img = ground.find(plainKey)) return *img;
    return ground.put(plainKey, drawable(iso ? GroundTileIso(own, variant) : GroundTile(own, variant)));
}

std::shared_ptr<terrainArt> loadTerrainArt() {
    auto art = std::make_shared<terrainArt>();
    const std::size_t slots = std::size_t(Tiles()) * WaterVariants;
    // The atlases are decoded when a piece is first cut, not here: decoding
    // all four held the first map of a visit back by a second or two.
    auto present = [](int which) {
        return !desk::openAsset(std::string("assets/terrain/") + waterAtlasNames[which]).empty();
    };
    for (int f = 0; f < 2; ++f) {
        if (!present(f)) return nullptr;
        art->pieces[f].assign(slots, Image{});
    }
    if (present(2) && present(3))
        for (int f = 0; f < 2; ++f) art->isoPieces[f].assign(slots, Image{});
    art->lastCut.fill(platform::steadyNow());
    return art;
}

terrainArt* artStore::get() {
    if (!loaded) {
        loaded = true;
        art = loadTerrainArt();
    }
    return art.get();
}

namespace {

int snap(double v) { return int(std::floor(v + 0.5 + 0.000001)); }

}  // namespace

void drawScaled(Image& dst, const Image& src, double ox, double oy, double kx, double ky, int ax, int ay) {
    const int sw = src.width(), sh = src.height();
    int X0 = std::max(ax, int(std::floor(ox))), X1 = std::min(ax + dst.width(), int(std::ceil(ox + sw * kx)));
    int Y0 = std::max(ay, int(std::floor(oy))), Y1 = std::min(ay + dst.height(), int(std::ceil(oy + sh * ky)));
    if (X0 >= X1 || Y0 >= Y1) return;
    thread_local std::vector<int> cols;
    cols.resize(std::size_t(X1 - X0));
    for (int X = X0; X < X1; ++X) cols[X - X0] = int(std::floor((X + 0.5 - ox) / kx));
    for (int Y = Y0; Y < Y1; ++Y) {
        int sy = int(std::floor((Y + 0.5 - oy) / ky));
        if (sy < 0 || sy >= sh) continue;
        const auto* s = src.row(sy);
        auto* d = dst.row(Y - ay) + (X0 - ax);  // d[X - X0] is pixel X
        for (int X = X0; X < X1; ++X) {
            int sx = cols[X - X0];
            if (sx < 0 || sx >= sw) continue;
            d[X - X0] = platform::gfx::pixelOver(s[sx], d[X - X0]);
        }
    }
}

namespace {

// img scaled to w x h: destination pixel i of w takes source pixel ((2i + 1) sw) / (2w).
void scaleGround(Image& out, const Image& img) {
    const int w = out.width(), h = out.height(), sw = img.width(), sh = img.height();
    for (int y = 0; y < h; ++y) {
        const auto* s = img.row(int((std::int64_t(2 * y + 1) * sh) / (2 * std::int64_t(h))));
        auto* d = out.row(y);
        for (int x = 0; x < w; ++x) d[x] = s[(std::int64_t(2 * x + 1) * sw) / (2 * std::int64_t(w))];
    }
}

}  // namespace

const Image& groundScales::of(const Image& img, int w, int h) {
    const auto now = platform::steadyNow();
    const key k{img.row(0), w, h};
    if (auto it = map_.find(k); it != map_.end()) {
        it->second.used = now;
        return it->second.out;
    }
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    if (held_.over(bytes)) map_.clear(), held_.clear();
    entry e{img, Image(w, h), now};
    scaleGround(e.out, img);
    held_.add(bytes);
    return map_.emplace(k, std::move(e)).first->second.out;
}

void groundScales::sweep(platform::Clock::time_point now) {
    for (auto it = map_.begin(); it != map_.end();)
        if (now - it->second.used > std::chrono::seconds(2)) {
            held_.drop(std::size_t(it->second.out.width()) * std::size_t(it->second.out.height()) * 4);
            it = map_.erase(it);
        } else {
            ++it;
        }
}

snapRect snapCell(double sx, double sy, double cell) {
    return {snap(sx - cell / 2), snap(sy - cell / 2), snap(sx + cell / 2), snap(sy + cell / 2)};
}

void drawGroundIn(Image& dst, const Image& img, const snapRect& r, groundScales* scales) {
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (w <= 0 || h <= 0 || img.empty()) return;
    const int X0 = std::max(0, r.x0), X1 = std::min(dst.width(), r.x1);
    const int Y0 = std::max(0, r.y0), Y1 = std::min(dst.height(), r.y1);
    if (X0 >= X1 || Y0 >= Y1) return;
    Image own;
    if (!scales) own = Image(w, h), scaleGround(own, img);
    const Image& t = scales ? scales->of(img, w, h) : own;
    for (int Y = Y0; Y < Y1; ++Y) std::memcpy(dst.row(Y) + X0, t.row(Y - r.y0) + (X0 - r.x0), std::size_t(X1 - X0) * 4);
}

void drawTile(Image& dst, const Image& img, double sx, double sy, double cell, bool opaque) {
    snapRect r = snapCell(sx, sy, cell);
    if (opaque) return drawGroundIn(dst, img, r);
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    if (w <= 0 || h <= 0 || img.empty()) return;
    const int sw = img.width(), sh = img.height();
    int X0 = std::max(0, r.x0), X1 = std::min(dst.width(), r.x1);
    int Y0 = std::max(0, r.y0), Y1 = std::min(dst.height(), r.y1);
    if (X0 >= X1 || Y0 >= Y1) return;
    // Whole-number sampling: destination pixel i of w takes source pixel ((2i + 1) sw) / (2w).
    thread_local std::vector<int> cols;
    cols.resize(std::size_t(X1 - X0));
    for (int X = X0; X < X1; ++X) cols[X - X0] = int((std::int64_t(2 * (X - r.x0) + 1) * sw) / (2 * std::int64_t(w)));
    // Local pointers: stores to the picture may alias the column table as far
    // as the compiler knows, which would reload it for every pixel.
    const int* col = cols.data();
    const int n = X1 - X0;
    for (int Y = Y0; Y < Y1; ++Y) {
        const auto* s = img.row(int((std::int64_t(2 * (Y - r.y0) + 1) * sh) / (2 * std::int64_t(h))));
        auto* d = dst.row(Y) + X0;
        for (int i = 0; i < n; ++i) d[i] = platform::gfx::pixelOver(s[col[i]], d[i]);
    }
}

namespace {

// The first and last diamond pixel of each row of an isometric tile.
struct diamondRows {
    int first[IsoH], last[IsoH];
    diamondRows() {
        for (int y = 0; y < IsoH; ++y) {
            first[y] = IsoW, last[y] = -1;
            for (int x = 0; x < IsoW; ++x)
                if (IsoInside(x, y)) first[y] = std::min(first[y], x), last[y] = x;
        }
    }
};
const diamondRows& diamond() {
    static const diamondRows d;
    return d;
}

}  // namespace

namespace {

// std::floor and std::ceil without SSE4.1 are calls; the ground pass makes
// dozens a cell. Same results for the screen's range, the library beyond it.
inline int floorFast(double v) {
    if (!(v > -1e9 && v < 1e9)) return int(std::clamp(std::floor(v), -2e9, 2e9));
    const int i = int(v);
    return double(i) > v ? i - 1 : i;
}
inline int ceilFast(double v) {
    if (!(v > -1e9 && v < 1e9)) return int(std::clamp(std::ceil(v), -2e9, 2e9));
    const int i = int(v);
    return double(i) < v ? i + 1 : i;
}

// What drawing a ground diamond at scale k needs that depends only on the
// fractions of its origin: the source column of each pixel and the source row
// of each line, counted from the origin's whole pixel. (X + 0.5 - ox) and
// (j + 0.5 - fx) are the same number for X = floor(ox) + j, so the tables
// give the very pixels the per-cell arithmetic gave. Within a frame the
// fractions repeat along the diagonals.
struct isoTables {
    double k = -1;
    int nw = 0, nh = 0;
    std::array<double, IsoH> left{}, right{};  // a * k and (b + 1) * k of each source row
    std::unordered_map<std::uint64_t, std::vector<int>> cols, rows;

    static std::vector<int> sampled(int n, double f, double k) {
        std::vector<int> out(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) out[j] = floorFast((j + 0.5 - f) / k);
        return out;
    }
    const std::vector<int>& of(std::unordered_map<std::uint64_t, std::vector<int>>& m, int n, double f) {
        std::uint64_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        if (auto it = m.find(bits); it != m.end()) return it->second;
        if (m.size() >= 4096) m.clear();  // fractions of a long pan
        return m.emplace(bits, sampled(n, f, k)).first->second;
    }
};

// A ground picture sampled for one scale and one pair of origin fractions:
// what drawIsoGround writes at each pixel of its box, row i column j from the
// origin's whole pixel. Reading it back is a copy of short runs, where
// sampling the 112 x 56 picture straight reads a scattered pixel or two from
// each of many cache lines of a picture the cache rarely still holds.
// An entry holds its source, so no other picture can take the source's
// address while the entry lives.
struct isoStamp {
    Image src;
    std::vector<std::uint32_t> px;
};
struct isoStampKey {
    const std::uint32_t* p;
    std::uint64_t k, fx, fy;
    bool operator==(const isoStampKey&) const = default;
};
struct isoStampHash {
    std::size_t operator()(const isoStampKey& q) const {
        std::size_t h = reinterpret_cast<std::uintptr_t>(q.p) >> 4;
        for (std::uint64_t v : {q.k, q.fx, q.fy}) h = (h ^ std::size_t(v ^ (v >> 29))) * 0x100000001b3ULL;
        return h;
    }
};

// Runs of a few dozen pixels: a call to memcpy costs more than the copy.
inline void copyRun(std::uint32_t* d, const std::uint32_t* s, int n) {
    for (; n >= 4; n -= 4, d += 4, s += 4) std::memcpy(d, s, 16);
    for (; n > 0; --n) *d++ = *s++;
}

inline std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

isoTables& isoTablesFor(double k) {
    thread_local isoTables t;
    if (t.k != k) {
        t.k = k;
        t.nw = ceilFast(IsoW * k) + 2, t.nh = ceilFast(IsoH * k) + 2;
        t.cols.clear(), t.rows.clear();
        const diamondRows& dr = diamond();
        for (int r = 0; r < IsoH; ++r) t.left[r] = dr.first[r] * k, t.right[r] = (dr.last[r] + 1) * k;
    }
    return t;
}

}  // namespace

void drawIsoGround(Image& dst, const Image& img, double sx, double sy, double tw, isoGroundSlot* slot, int ax, int ay) {
    const double k = tw / IsoW * 1.02;
    const double ox = sx - IsoW / 2 * k, oy = sy - IsoH / 2 * k;
    if (img.width() != IsoW || img.height() != IsoH) return drawScaled(dst, img, ox, oy, k, k, ax, ay);
    // Ground tiles are opaque inside the diamond and clear outside it: each row
    // copies the pixels that fall on the diamond and leaves the rest alone.
    const diamondRows& dr = diamond();
    const int nx = floorFast(ox), ny = floorFast(oy);
    const int Y0 = std::max(ay, ny), Y1 = std::min(ay + dst.height(), ceilFast(oy + IsoH * k));
    const int XB = std::max(ax, nx), XE = std::min(ax + dst.width(), ceilFast(ox + IsoW * k));
    if (XB >= XE || Y0 >= Y1) return;
    isoTables& geo = isoTablesFor(k);
    const int nw = geo.nw, nh = geo.nh;
    const double fx = ox - nx, fy = oy - ny;
    const int* rows = geo.of(geo.rows, nh, fy).data();
    // Held to the GroundStamps budget, which the threads that draw share; a
    // thread drops its own whole when one more would pass it.
    thread_local std::unordered_map<isoStampKey, isoStamp, isoStampHash> stamps;
    thread_local gfxBudget::held stampHeld{gfxBudget::Cache::GroundStamps};
    thread_local std::uint64_t stampGen = 1;  // counts the clearings: a slot of an older one is stale
    const isoStampKey key{img.row(0), bitsOf(k), bitsOf(fx), bitsOf(fy)};
    // A cell's picture is sampled once and kept only when the cell drew the
    // same one at the same fractions last time: a panning view, whose
    // fractions change every frame, samples straight from the picture.
    const bool again = slot && slot->p == key.p && slot->k == key.k && slot->fx == key.fx && slot->fy == key.fy;
    const std::uint32_t* px = again && slot->gen == stampGen ? slot->px : nullptr;
    if (!px && again) {
        auto it = stamps.find(key);
        if (it == stamps.end()) {
            const std::size_t n = std::size_t(nw) * nh;
            if (gfxBudget::used(gfxBudget::Cache::GroundStamps) + n * 4 > gfxBudget::limit(gfxBudget::Cache::GroundStamps))
                stamps.clear(), stampHeld.clear(), ++stampGen;
            isoStamp st{img, std::vector<std::uint32_t>(n)};
            const int* c = geo.of(geo.cols, nw, fx).data();
            for (int i = 0; i < nh; ++i) {
                const int r = rows[i];
                if (r < 0 || r >= IsoH || dr.first[r] > dr.last[r]) continue;
                const int a = dr.first[r], b = dr.last[r];
                const auto* s = img.row(r);
                std::uint32_t* o = st.px.data() + std::size_t(i) * nw;
                for (int j = 0; j < nw; ++j) o[j] = s[std::clamp(c[j], a, b)];
            }
            stampHeld.add(n * 4);
            it = stamps.emplace(key, std::move(st)).first;
        }
        px = it->second.px.data();
    }
    if (slot) *slot = {key.p, key.k, key.fx, key.fy, px, stampGen};
    // Screen row Y's source row r and the columns X0..X1 that fall on the diamond; false when none.
    auto span = [&](int Y, int& r, int& X0, int& X1) {
        r = rows[Y - ny];
        if (r < 0 || r >= IsoH || dr.first[r] > dr.last[r]) return false;
        X0 = std::max(XB, ceilFast(ox + geo.left[r] - 0.5));
        X1 = std::min({XE - 1, ceilFast(ox + geo.right[r] - 0.5) - 1, nx + nw - 1});
        return X0 <= X1;
    };
    const int YE = std::min(Y1, ny + nh);
    if (!px) {
        const int* c = geo.of(geo.cols, nw, fx).data() - nx;  // c[X]: the source column of pixel X
        for (int Y = Y0, r, X0, X1; Y < YE; ++Y) {
            if (!span(Y, r, X0, X1)) continue;
            const int a = dr.first[r], b = dr.last[r];
            const auto* s = img.row(r);
            auto* d = dst.row(Y - ay);
            for (int X = X0; X <= X1; ++X) d[X - ax] = s[std::clamp(c[X], a, b)];
        }
        return;
    }
    for (int Y = Y0, r, X0, X1; Y < YE; ++Y)
        if (span(Y, r, X0, X1))
            copyRun(dst.row(Y - ay) + (X0 - ax), px + std::size_t(Y - ny) * nw + (X0 - nx), X1 - X0 + 1);
}

void drawIsoWater(Image& dst, terrainArt& art, int frame, const tileSets& ts, int x, int y, double sx, double sy,
                  double tw, int ax, int ay) {
    const Image* p = art.isoPiece(frame, TileIndex(ts.waterMask(x, y)), WaterVariantOf(x, y));
    if (!p) return;
    const double k = 1.02 * tw / IsoW;
    drawScaled(dst, *p, sx - IsoPW / 2 * k, sy - IsoPH / 2 * k, k, k, ax, ay);
}

void endGroundPass(terrainArt& art, const tileSets& ts, int x0, int y0, int x1, int y1, std::uint64_t tick) {
    if (art.baked > 0) platform::gfx::redrawInTicks(1);
    const auto now = platform::steadyNow();
    art.scales.sweep(now);
    for (int which = 0; which < 4; ++which) {
        Image& atlas = which < 2 ? art.atlas[std::size_t(which)] : art.isoAtlas[std::size_t(which - 2)];
        if (!atlas.empty() && now - art.lastCut[std::size_t(which)] > std::chrono::seconds(3)) {
            atlas = Image{};
            platform::gfx::budget::releaseFreed();
        }
    }
    for (std::uint64_t k : ts.water) {
        const auto x = std::int32_t(std::uint32_t(k >> 32)), y = std::int32_t(std::uint32_t(k));
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
            platform::gfx::redrawInTicks(std::int64_t(waterTicks - tick % waterTicks));
            return;
        }
    }
}

}  // namespace terrain
