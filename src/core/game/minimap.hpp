// The world map's arithmetic, apart from any drawing: relations and their
// legend keys, the world's size, the layout and zoom of the picture, when the
// overview and the detail are asked for, the counts, the castle under the
// mouse, the camera's box, and the tile raster of a detail answer.
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game/result.hpp"
#include "platform/context.hpp"

namespace game {

struct Minimap;
struct MinimapCastle;
struct MinimapTiles;
struct MinimapZone;
class Map;

// Legend keys, in the legend's order.
enum MmKey : int { MmSelf = 0, MmAlly, MmNap, MmEnemy, MmNeutral, MmNature, MmKeyCount, MmNone = -1 };

// A colour with premultiplied alpha.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

struct MmKindRow {
    const char* key;
    const char* label;
    Rgba colour;
};
extern const std::array<MmKindRow, MmKeyCount> MmKinds;

// The legend key of a castle's relation word; unknown words are "neutral".
MmKey MmKind(std::string_view rel);
// The key's colour; the "neutral" one for anything that is not a key.
Rgba MmColor(int key);
// c at alpha a, premultiplied (each channel times a / 255, whole numbers).
Rgba WithAlpha(Rgba c, int a);
// A set of hidden keys as bits (bit k: key k hidden).
using MmHidden = unsigned;
inline bool MmIsHidden(MmHidden h, int key) { return key >= 0 && key < MmKeyCount && (h >> key) & 1u; }

// The world in cells: span times (1 + the largest grid position); 0 by 0 without zones.
struct MmSize {
    std::int64_t w = 0, h = 0;
};
MmSize MmWorld(const Minimap& m);

// A screen rectangle (left and top edges inside).
struct MmBox {
    double x = 0, y = 0, w = 0, h = 0;
    bool has(double px, double py) const { return x <= px && px < x + w && y <= py && py < y + h; }
};

// Where the picture stands: world (wx, wy) is drawn at (ox + wx * scale, oy - wy * scale).
struct MmView {
    double scale = 1, fit = 1, ox = 0, oy = 0;
};
// The user's zoom and centre; scale 0 or less fits the whole world.
struct MmCamera {
    double scale = 0, cx = 0, cy = 0;
};

inline constexpr double MmMaxScale = 3;
// Lays the world out in sq and stores the clamped scale and centre in cam.
MmView MmLayout(const MmBox& sq, MmSize world, MmCamera& cam);
// Zooms by factor about the screen point (px, py), which keeps its world point.
void MmZoomAt(const MmBox& sq, MmSize world, MmCamera& cam, double factor, double px, double py);

// Overview: asked for at once without one held, else every 10 s.
inline constexpr auto MmRefresh = std::chrono::seconds(10);
inline constexpr std::size_t MmMaxOwners = 300;
bool OverviewDue(bool busy, bool connected, bool held, platform::Clock::time_point now,
                 platform::Clock::time_point at);
// The owners of the map model's entities (above 0, once each, in the order met), at most limit.
std::vector<std::int64_t> MinimapOwners(const Map& m, std::size_t limit = MmMaxOwners);
// The overview's fields: the owner list, or null when it is empty.
Fields OverviewFields(const std::vector<std::int64_t>& owners);

// Detail: at most every 1.5 s, again after 15 s, with 64 cells around the view.
inline constexpr auto MmDetailGap = std::chrono::milliseconds(1500);
inline constexpr auto MmDetailAge = std::chrono::seconds(15);
inline constexpr int MmMargin = 64;
struct MmWant {
    bool want = false;
    std::int64_t x = 0, y = 0, hw = 0, hh = 0;  // centre cell, half the view in cells
    std::array<std::int64_t, 4> box{};          // x0, y0, x1, y1
    int block = 2;
};
MmWant WantDetail(const MmBox& sq, const MmView& v, const MmCamera& cam);
// Whether a held detail (with tiles, asked for as dBox with dBlock) covers the wanted view.
bool DetailCovers(bool heldTiles, int dBlock, const std::array<std::int64_t, 4>& dBox, const MmWant& w);
bool DetailDue(const MmWant& w, bool dBusy, bool connected, platform::Clock::time_point now,
               platform::Clock::time_point dAt, bool covers, int dBlock);
Fields DetailFields(const MmWant& w);

// Castles per key whose centre, cut to whole pixels, lies in sq; hidden keys count too.
std::array<int, MmKeyCount> MmCounts(const Minimap& m, const MmBox& sq, const MmView& v);
// The castle shown nearest (mx, my), closer than 8 px, the first on ties; none
// when the mouse is outside sq. Hidden castles are not shown.
std::optional<std::size_t> NearestCastle(const Minimap& m, MmHidden hidden, const MmBox& sq, const MmView& v,
                                         double mx, double my);
// The play camera's box on the picture (half sizes in cells), at least 7 by 7
// pixels; none when the view lies wholly outside sq.
std::optional<MmBox> CameraBox(const MmBox& sq, const MmView& v, double camX, double camY, double halfW,
                               double halfH);
// The first zone (in the answer's order) holding world point (wx, wy); none without positive spans.
const MinimapZone* ZoneAt(const Minimap& m, double wx, double wy);
// The tooltip's two lines.
std::string TipName(const Minimap& m, const MinimapCastle& c);
std::string TipDetail(const Minimap& m, const MinimapCastle& c);
// "1.5 px a tile" at 1 or more, else two decimals.
std::string ZoomText(double scale);

// The tile raster: each side at most this many blocks.
inline constexpr int MaxRasterSide = 4096;
// The raster's bytes, south row first; none for bad Base64, a side outside 1
// to MaxRasterSide, a block below 1, or a byte count other than w x h.
std::optional<std::vector<std::uint8_t>> DecodeRaster(const MinimapTiles& t);
// One pixel per block, north row first.
std::vector<Rgba> GroundPixels(const std::vector<std::uint8_t>& raw, int w, int h);
std::vector<Rgba> OccupantPixels(const std::vector<std::uint8_t>& raw, int w, int h, MmHidden hidden, int hover);
// The colour of one byte's ground, and its occupant (transparent when none or hidden).
Rgba TileGround(std::uint8_t b);
Rgba TileOccupant(std::uint8_t b, MmHidden hidden, int hover);

}  // namespace game
