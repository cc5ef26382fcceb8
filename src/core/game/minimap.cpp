/*
 * Turns a minimap answer and the user's camera into what the screen shows, keeping no state
 * between calls. MmWorld gives the size in cells, MmLayout fits it into a screen box and clamps
 * the caller's camera, and the resulting view feeds the counts, the hit test, the camera box and
 * WantDetail. DetailCovers and DetailDue then decide whether the fields from DetailFields are due,
 * with the times kept by the caller. A detail raster goes through DecodeRaster into the ground and
 * occupant pictures. World y grows upward and screen y downward, so conversions subtract y.
 */
#include "core/game/minimap.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

#include "core/game/answers.hpp"
#include "core/game/model.hpp"
#include "platform/encode.hpp"

namespace game {

// The rows must stay in MmKey order, because the key itself is the index.
const std::array<MmKindRow, MmKeyCount> MmKinds{{
    {"self", "Yours", {255, 216, 31, 255}},
    {"ally", "Allies", {61, 224, 74, 255}},
    {"nap", "NAP pacts", {85, 168, 255, 255}},
    {"enemy", "Enemies", {240, 72, 60, 255}},
    {"neutral", "Others", {220, 220, 220, 255}},
    {"nature", "Nature", {154, 122, 88, 255}},
}};

MmKey MmKind(std::string_view rel) {
    if (rel == "self") return MmSelf;
    if (rel == "ally" || rel == "member") return MmAlly;
    if (rel == "nap") return MmNap;
    if (rel == "enemy") return MmEnemy;
    // The world's own castles read as nature.
    if (rel == "nature" || rel == "admin") return MmNature;
    return MmNeutral;
}

// The range check also covers MmNone, which is -1 and would index before the table.
Rgba MmColor(int key) { return MmKinds[key >= 0 && key < MmKeyCount ? key : MmNeutral].colour; }

// At alpha 160 the colour {255, 216, 31} becomes {160, 135, 19, 160}; the divisions round down, so
// no channel exceeds the alpha.
Rgba WithAlpha(Rgba c, int a) {
    a = std::clamp(a, 0, 255);
    auto k = [a](std::uint8_t v) { return std::uint8_t(v * a / 255); };
    return {k(c.r), k(c.g), k(c.b), std::uint8_t(a)};
}

MmSize MmWorld(const Minimap& m) {
    if (m.Zones.empty()) return {};
    // Starting at the lowest value is only sound because empty zones returned above. With a
    // largest GX of 3 and a span of 100 the width is 400.
    std::int64_t cols = std::numeric_limits<std::int64_t>::min(), rows = cols;
    for (const auto& z : m.Zones) {
        cols = std::max<std::int64_t>(cols, z.GX);
        rows = std::max<std::int64_t>(rows, z.GY);
    }
    // Spans and grid positions are 32-bit: the products fit in 64 bits.
    return {std::int64_t(m.SpanX) * (cols + 1), std::int64_t(m.SpanY) * (rows + 1)};
}

MmView MmLayout(const MmBox& sq, MmSize world, MmCamera& cam) {
    const double w = double(world.w), h = double(world.h);
    // A picture with no room (a tiny window) is laid out like a world of one cell.
    if (w <= 1 || h <= 1 || !(sq.w > 0) || !(sq.h > 0)) return {1, 1, sq.x, sq.y + sq.h};
    MmView v;
    v.fit = std::min(sq.w / w, sq.h / h);
    double s = cam.scale;
    // The negated test also catches NaN. The cap comes after the fit, so a tiny world stays at
    // MmMaxScale: 100 cells in 600 px fit at 6 but are drawn at 3.
    if (!(s > 0) || s < v.fit) s = v.fit;
    s = std::min(s, MmMaxScale);
    cam.scale = s;
    auto centre = [s](double c, double size, double screen) {
        // A world narrower than the view is centred. Otherwise the centre stays half a view from
        // each edge: 1000 cells in 400 px at scale 2 allow 100 to 900.
        if (size <= screen / s) return size / 2;
        const double half = screen / (2 * s);
        return std::clamp(c, half, size - half);
    };
    cam.cx = centre(cam.cx, w, sq.w);
    cam.cy = centre(cam.cy, h, sq.h);
    v.scale = s;
    v.ox = sq.x + sq.w / 2 - cam.cx * s;
    v.oy = sq.y + sq.h / 2 + cam.cy * s;
    return v;
}

void MmZoomAt(const MmBox& sq, MmSize world, MmCamera& cam, double factor, double px, double py) {
    // Laying out first clamps cam and gives the scale really on screen, so the zoom starts from
    // what the user sees. The new centre may lie past an edge until the next MmLayout.
    const MmView v = MmLayout(sq, world, cam);
    const double next = std::max(v.fit, std::min(MmMaxScale, v.scale * factor));
    // The world point under the mouse, less the mouse's distance from the middle at the new scale.
    // With sq.x 0, width 400, ox 0 and scale 1, doubling at px 300 gives 300 - 100 / 2 = 250.
    cam.cx = (px - v.ox) / v.scale - (px - (sq.x + sq.w / 2)) / next;
    cam.cy = (v.oy - py) / v.scale + (py - (sq.y + sq.h / 2)) / next;
    cam.scale = next;
}

namespace {
bool never(platform::Clock::time_point t) { return t == platform::Clock::time_point{}; }

// A centre in cells, cut toward zero and kept where the box arithmetic cannot overflow.
std::int64_t cellOf(double c) {
    constexpr double lim = 1e15;
    // Only NaN differs from itself; it must go before the cast, as clamping would not remove it.
    if (!(c == c)) return 0;
    return std::int64_t(std::trunc(std::clamp(c, -lim, lim)));
}
}  // namespace

bool OverviewDue(bool busy, bool connected, bool held, platform::Clock::time_point now,
                 platform::Clock::time_point at) {
    if (busy || !connected) return false;
    return !held || never(at) || now - at >= MmRefresh;
}

std::vector<std::int64_t> MinimapOwners(const Map& m, std::size_t limit) {
    std::vector<std::int64_t> out;
    std::unordered_set<std::int64_t> seen;
    m.Each([&](const Entity& e) {
        // Reaching the limit does not stop Each, it only ignores the rest. Since Each has no fixed
        // order, which owners make the cut can vary.
        if (out.size() >= limit || e.Owner <= 0) return;
        if (seen.insert(e.Owner).second) out.push_back(e.Owner);
    });
    return out;
}

Fields OverviewFields(const std::vector<std::int64_t>& owners) {
    return {{"entities", owners.empty() ? platform::json(nullptr) : platform::json(owners)}};
}

MmWant WantDetail(const MmBox& sq, const MmView& v, const MmCamera& cam) {
    MmWant w;
    // Below one pixel a cell no detail is wanted, and the remaining fields keep their defaults.
    if (!(v.scale >= 1)) return w;
    w.want = true;
    w.hw = cellOf(std::floor(sq.w / 2 / v.scale));
    w.hh = cellOf(std::floor(sq.h / 2 / v.scale));
    w.x = cellOf(cam.cx);
    w.y = cellOf(cam.cy);
    // The box adds the margin on each side: centre 500 and half width 100 give 336 to 664.
    w.box = {w.x - w.hw - MmMargin, w.y - w.hh - MmMargin, w.x + w.hw + MmMargin, w.y + w.hh + MmMargin};
    w.block = v.scale >= 2 ? 1 : 2;
    return w;
}

bool DetailCovers(bool heldTiles, int dBlock, const std::array<std::int64_t, 4>& dBox, const MmWant& w) {
    // The view is tested without its margin, so at an unchanged zoom the camera can move up to 64
    // cells before a held detail stops covering it.
    return heldTiles && dBlock != 0 && w.x - w.hw >= dBox[0] && w.x + w.hw <= dBox[2] && w.y - w.hh >= dBox[1] &&
           w.y + w.hh <= dBox[3];
}

bool DetailDue(const MmWant& w, bool dBusy, bool connected, platform::Clock::time_point now,
               platform::Clock::time_point dAt, bool covers, int dBlock) {
    if (!w.want || dBusy || !connected) return false;
    // The gap comes before the cover test, so even an uncovered view waits while the user drags or
    // zooms.
    if (!never(dAt) && now - dAt < MmDetailGap) return false;
    return !covers || w.block != dBlock || never(dAt) || now - dAt >= MmDetailAge;
}

// The half sizes include the margin, so the request describes the same cells as w.box, which
// DetailCovers later compares against.
Fields DetailFields(const MmWant& w) {
    return {{"detail", true},
            {"x", w.x},
            {"y", w.y},
            {"n", w.hw + MmMargin},
            {"half_h", w.hh + MmMargin},
            {"block", w.block}};
}

namespace {
// Adding 0.5 aims at the middle of the castle's cell instead of its corner.
std::pair<double, double> centreOf(const MinimapCastle& c, const MmView& v) {
    return {v.ox + (c.X + 0.5) * v.scale, v.oy - (c.Y + 0.5) * v.scale};
}
}  // namespace

std::array<int, MmKeyCount> MmCounts(const Minimap& m, const MmBox& sq, const MmView& v) {
    std::array<int, MmKeyCount> n{};
    for (const auto& c : m.Castles) {
        auto [px, py] = centreOf(c, v);
        // Cutting goes toward zero, so with sq.x at 0 a centre at -0.4 still counts as inside.
        if (sq.has(std::trunc(px), std::trunc(py))) ++n[MmKind(c.Rel)];
    }
    return n;
}

std::optional<std::size_t> NearestCastle(const Minimap& m, MmHidden hidden, const MmBox& sq, const MmView& v,
                                         double mx, double my) {
    if (!sq.has(mx, my)) return std::nullopt;
    std::optional<std::size_t> best;
    // Starting at the 8 px limit lets one strict comparison enforce both the reach and the rule
    // that the first castle wins a tie.
    double bestD = 8;
    for (std::size_t i = 0; i < m.Castles.size(); ++i) {
        const auto& c = m.Castles[i];
        if (MmIsHidden(hidden, MmKind(c.Rel))) continue;
        auto [px, py] = centreOf(c, v);
        const double d = std::hypot(px - mx, py - my);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

std::optional<MmBox> CameraBox(const MmBox& sq, const MmView& v, double camX, double camY, double halfW,
                               double halfH) {
    const double left = std::max(v.ox + (camX - halfW) * v.scale, sq.x);
    const double top = std::max(v.oy - (camY + halfH) * v.scale, sq.y);
    const double right = std::min(v.ox + (camX + halfW) * v.scale, sq.x + sq.w);
    const double bottom = std::min(v.oy - (camY - halfH) * v.scale, sq.y + sq.h);
    if (!(right - left > 0) || !(bottom - top > 0)) return std::nullopt;
    // The minimum size is applied after clipping, so a 3 px sliver at the right edge grows to 7
    // and reaches 4 px beyond sq.
    return MmBox{left, top, std::max(right - left, 7.0), std::max(bottom - top, 7.0)};
}

const MinimapZone* ZoneAt(const Minimap& m, double wx, double wy) {
    // The bounds also reject NaN and keep the casts below within 64 bits.
    if (m.SpanX <= 0 || m.SpanY <= 0 || !(std::abs(wx) < 1e15) || !(std::abs(wy) < 1e15)) return nullptr;
    // Rounding down puts -0.5 in cell -1, where a plain cast would give 0.
    const auto fx = std::int64_t(std::floor(wx)), fy = std::int64_t(std::floor(wy));
    for (const auto& z : m.Zones) {
        const std::int64_t x0 = std::int64_t(z.GX) * m.SpanX, y0 = std::int64_t(z.GY) * m.SpanY;
        // The far edge is outside, so neighbouring zones do not overlap: GX 2 with span 100 holds
        // 200 to 299.
        if (x0 <= fx && fx < x0 + m.SpanX && y0 <= fy && fy < y0 + m.SpanY) return &z;
    }
    return nullptr;
}

std::string TipName(const Minimap& m, const MinimapCastle& c) {
    if (c.Owner == 0) return "Nature";
    // Owners is keyed by the id's decimal text, hence the conversion.
    auto it = m.Owners.find(std::to_string(c.Owner));
    if (it == m.Owners.end()) return "player " + std::to_string(c.Owner);
    std::string s = it->second.Handle;
    if (!it->second.Empire.empty()) s += " [" + it->second.Empire + "]";
    return s;
}

std::string TipDetail(const Minimap& m, const MinimapCastle& c) {
    std::string s = std::string(MmKinds[MmKind(c.Rel)].label) + "  (" + std::to_string(c.X) + ", " +
                    std::to_string(c.Y) + ")";
    // Positive spans are needed for the divisions; without them, or without a matching zone, the
    // line ends after the coordinates.
    if (m.SpanX > 0 && m.SpanY > 0) {
        const int gx = c.X / m.SpanX, gy = c.Y / m.SpanY;
        for (const auto& z : m.Zones)
            if (z.GX == gx && z.GY == gy) {
                s += ", zone " + std::to_string(z.Number);
                break;
            }
    }
    return s;
}

std::string ZoomText(double scale) {
    char buf[48];
    std::snprintf(buf, sizeof buf, scale >= 1 ? "%.1f px a tile" : "%.2f px a tile", scale);
    return buf;
}

std::optional<std::vector<std::uint8_t>> DecodeRaster(const MinimapTiles& t) {
    // Each side is capped before anything is multiplied: the product then fits
    // easily, and a shape like 6,000,000 x 1 never becomes a picture.
    if (t.W < 1 || t.H < 1 || t.W > MaxRasterSide || t.H > MaxRasterSide || t.Block < 1) return std::nullopt;
    // At the largest sides this is 4096 * 4096, or 16,777,216 bytes.
    const std::size_t n = std::size_t(t.W) * std::size_t(t.H);
    // Padded Base64 of n bytes is exactly this long; anything else is refused unread.
    if (t.Data.size() != (n + 2) / 3 * 4) return std::nullopt;
    auto bytes = platform::base64Decode(t.Data);
    // The length check alone is not enough: 16 characters can hold 10, 11 or 12 bytes depending on
    // the padding, so the decoded size is compared too.
    if (!bytes || bytes->size() != n) return std::nullopt;
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

Rgba TileGround(std::uint8_t b) {
    static constexpr Rgba ground[5] = {
        {0, 0, 0, 0}, {60, 72, 44, 255}, {28, 74, 36, 255}, {42, 88, 146, 255}, {184, 144, 48, 255}};
    // The low three bits can reach 7, so the remainder keeps the index in the table: 5 is
    // transparent, 6 and 7 look like 1 and 2.
    return ground[(b & 7) % 5];
}

Rgba TileOccupant(std::uint8_t b, MmHidden hidden, int hover) {
    // Bits 3 to 5 hold the occupant. Byte 0x4A gives code 1, so key 0, and its set bit 6 makes it
    // opaque.
    int code = (b >> 3) & 7;
    if (code == 0) return {};
    if (code == 7) code = 6;
    const int key = code - 1;  // occupant codes 1 to 6 are the legend's keys in order
    if (MmIsHidden(hidden, key)) return {};
    // Hovering over a legend key dims the other occupants to 64, whatever their top bits say;
    // otherwise either top bit gives full alpha and neither gives 160.
    const int alpha = hover != MmNone && hover != key ? 64 : (b & 0xC0) ? 255 : 160;
    return WithAlpha(MmColor(key), alpha);
}

namespace {
template <class F>
std::vector<Rgba> picture(const std::vector<std::uint8_t>& raw, int w, int h, F colour) {
    std::vector<Rgba> out;
    // A raster that does not match w x h gives an empty picture, which keeps the indexing below in
    // bounds.
    if (w < 1 || h < 1 || raw.size() != std::size_t(w) * std::size_t(h)) return out;
    out.resize(raw.size());
    // The raster runs south to north; the picture has north at the top.
    for (int r = 0; r < h; ++r)
        for (int k = 0; k < w; ++k)
            out[std::size_t(h - 1 - r) * w + k] = colour(raw[std::size_t(r) * w + k]);
    return out;
}
}  // namespace

std::vector<Rgba> GroundPixels(const std::vector<std::uint8_t>& raw, int w, int h) {
    return picture(raw, w, h, TileGround);
}

std::vector<Rgba> OccupantPixels(const std::vector<std::uint8_t>& raw, int w, int h, MmHidden hidden, int hover) {
    // Capturing by reference is fine because picture finishes with the lambda before this returns.
    return picture(raw, w, h, [&](std::uint8_t b) { return TileOccupant(b, hidden, hover); });
}

}  // namespace game
