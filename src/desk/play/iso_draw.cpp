// The isometric view: the map pass that draws ground and
// water per cell, territory, the selection, the things back to front, the fog
// and the markers.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "desk/assets.hpp"
#include "desk/play/ground_layers.hpp"
#include "desk/play/map_parts.hpp"
#include "desk/game.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/map_view.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/part_castle_names.hpp"
#include "desk/play/part_map.hpp"
#include "desk/play/session.hpp"
#include "desk/play/works.hpp"
#include "desk/terrain/art.hpp"

namespace desk {

namespace gfx = platform::gfx;
using namespace mapparts;

namespace {

// Drawn later on one diagonal: units over buildings over everything else.
int classRank(const std::string& cls) {
    if (cls == "unit") return 2;
    if (cls == "building") return 1;
    return 0;
}

}  // namespace

// How far from the centre cell either map coordinate can run before it leaves the view. The corner
// of mr is the farthest point, and there the half width in tiles and the half height in tiles add
// up: for 800 by 400 with tiles of 100 by 50 that is 4 + 4 = 8. The cell size must be above zero.
int isoViewCells(const rect& mr, double cell) {
    const double tw = isoScale * cell, th = tw / 2;
    return int(std::ceil((mr.w / 2) / tw + (mr.h / 2) / th));
}

// The sort is stable, so two things of equal depth and rank keep the order in which they came.
void isoOrder(std::vector<game::Entity>& ents) {
    // A larger x + y lies higher on the screen, so further back.
    std::stable_sort(ents.begin(), ents.end(), [](const game::Entity& a, const game::Entity& b) {
        const auto da = isoDepth(a.X, a.Y), db = isoDepth(b.X, b.Y);
        if (da != db) return da > db;
        return classRank(a.Class) < classRank(b.Class);
    });
}

// (sx, sy) is the centre, tw and th the full width and height: 100 by 50 around (200, 100) has its
// top at (200, 75) and its right corner at (250, 100).
void strokeDiamond(Image& dst, double sx, double sy, double tw, double th, double w, Color c) {
    dst.strokeLine(sx, sy - th / 2, sx + tw / 2, sy, w, c);
    dst.strokeLine(sx + tw / 2, sy, sx, sy + th / 2, w, c);
    dst.strokeLine(sx, sy + th / 2, sx - tw / 2, sy, w, c);
    dst.strokeLine(sx - tw / 2, sy, sx, sy - th / 2, w, c);
}

// Sorts the caller's ents in place. Each pass paints over the ones before it, so the fog covers
// the things while the markers stay above the fog.
void mapPainter::drawMapIso(Image& dst, const rect& mr, const terrain::tileSets& ts,
                            std::vector<game::Entity>& ents, const std::vector<game::Entity>& resv,
                            const game::Player* me, std::int64_t nowMs) {
    const double cell = cam_.cell();
    auto [tw, th] = cam_.isoDims();
    const int R = isoViewCells(mr, cell);
    const int hx = int(std::floor(cam_.cx())), hy = int(std::floor(cam_.cy()));
    // One cell more than R on each side makes up for the fraction floor cuts off: a centre at 10.7
    // with R = 8 gives 1 to 19.
    const int x0 = hx - R - 1, x1 = hx + R + 1, y0 = hy - R - 1, y1 = hy + R + 1;
    terrain::terrainArt* art = view_.art().get();
    if (!art || cell < 10) {
        fillRect(dst, mr.x, mr.y, mr.w, mr.h, colGrassA);
    } else {
        // Kept in chunks anchored to the world; dst is the map area itself.
        terrain::isoView v;
        // isoScreen answers in dst's coordinates, but the ground is drawn into an area cut out at
        // the corner of mr, so that corner is taken off: 350 with mr.x at 200 becomes 150.
        std::tie(v.ox, v.oy) = cam_.isoScreen(mr, 0, 0);
        v.ox -= mr.x, v.oy -= mr.y;
        v.tw = tw;
        v.tick = g_.frame;
        Image area = dst.sub({int(mr.x), int(mr.y), int(mr.w), int(mr.h)});
        terrain::drawIsoTerrain(*art, area, ts, v, colGrassA, &view_.ground().chunks);
        terrain::endGroundPass(*art, ts, x0, y0, x1, y1, g_.frame);
    }
    drawTerritory(dst, mr);
    // Drawn before the things, so a sprite standing on the selected cell covers the outline.
    if (auto sc = cam_.selectedCell(session_.map()); sc.ok) {
        auto [sx, sy] = cam_.isoScreen(mr, sc.x, sc.y);
        strokeDiamond(dst, sx, sy, tw, th, 2, colGold);
    }
    isoOrder(ents);
    // The rings of moving units lie under every sprite.
    for (const auto& e : ents)
        if (e.Class == "unit" && e.Move) {
            auto [sx, sy] = cam_.isoScreen(mr, e.X, e.Y);
            markers_.drawUnitRing(dst, sx, sy, 0.36 * tw, 0.36 * th);
        }
    for (const auto& e : ents) drawEntityIso(dst, mr, e, me, nowMs);
    view_.fog().draw(dst, mr, cam_, session_.map(), g_.frame);
    markers_.drawMarkers(dst, resv, [&](int x, int y) { return cam_.isoScreen(mr, x, y); }, 0.36 * tw, 0.36 * th);
}

void mapPainter::drawEntityIso(Image& dst, const rect& mr, const game::Entity& e, const game::Player* me,
                               std::int64_t nowMs) {
    // Heights are worked out from the base upwards: with sy = 100, th = 40 and a cell of 60 the
    // base is 120 and the top 60. The marks below come after the sprite so that they lie on it.
    const double cell = cam_.cell();
    auto [tw, th] = cam_.isoDims();
    auto [sx, sy] = cam_.isoScreen(mr, e.X, e.Y);
    // The picture stands on the diamond's bottom corner.
    const double base = sy + th / 2, size = cell, top = base - size;
    const gfx::Image* spr = g_.assets ? g_.assets->SpriteAt(e.Type, e.X, e.Y) : nullptr;
    // Scaled to whole pixels, while the position below keeps the exact size. A null result falls
    // back to the outline.
    if (spr) spr = view_.scaledSprite(spr, int(std::lround(size)), g_.frame);
    if (spr) drawSprite(dst, *spr, sx - size / 2, top, nowMs < e.ReadyAt);
    else strokeDiamond(dst, sx, sy, 0.8 * tw, 0.8 * th, 1, colDim);
    // Starting a quarter tile left of the centre, a stripe th wide is centred because a tile is
    // twice as wide as it is high. Owner 0 gets none.
    if (e.Owner != 0 && cell >= 10) fillRect(dst, sx - tw / 4, base - 3, th, 3, stripeColour(e.Owner, me));
    drawTimers(dst, e, sx, top, size, me, nowMs);
    names_.drawCastleLabel(dst, e, sx, top);
    // Shown only once hit points are missing, across the middle two thirds of the tile: for tw =
    // 90 it runs 60 wide from sx - 30.
    if (hasHitPoints(e) && e.HP < e.MaxHP && cell >= 28) drawHP(dst, e, sx - tw / 3, top + 2, 2 * tw / 3);
}

}  // namespace desk
