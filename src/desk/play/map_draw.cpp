#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <utility>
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
#include "platform/clock.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {

// The flat view's terrain: ground tiles and animated water under everything else.
void drawTerrain(mapView& view, const camera& cam, const Game& game, Image& dst, const rect& mr,
                 const terrain::tileSets& ts) {
    terrain::terrainArt* art = view.art().get();
    if (!art) {
        dst.fill(colGrassA);
        return;
    }
    terrain::flatView v;
    v.cell = cam.cell();
    std::tie(v.xl, v.yb) = cam.cellAt(mr, int(mr.x), int(mr.y + mr.h));
    std::tie(v.xr, v.yt) = cam.cellAt(mr, int(mr.x + mr.w), int(mr.y));
    v.screenOf = [&](int x, int y) { return cam.screenOf(mr, x, y); };
    v.tick = game.frame;
    terrain::drawFlat(*art, dst, ts, v, colGrassA, &view.ground().chunks);
    terrain::endGroundPass(*art, ts, v.xl - 1, v.yb - 1, v.xr + 1, v.yt + 1, v.tick);
}

// Until the first map arrives, the words say what the empty ground waits for.
void drawMapWait(const game::Map& m, Image& dst, const rect& mr) {
    if (m.Len() != 0) return;
    const char* t = "Loading the map\u2026";
    drawText(dst, t, mr.x + (mr.w - textWidth(t, 20)) / 2, mr.y + mr.h / 2 - 10, 20, colGold);
}

}  // namespace

using namespace mapparts;

void mapPainter::drawMap(Image& dst, const rect& mr) {
    const Game& game = g_;
    const double cell = cam_.cell();
    cam_.nextMarkFrame();
    // Construction dims and timers count down on the server's clock, one reading a frame.
    std::int64_t now = session_.map().ServerNow();
    rect lr{0, 0, mr.w, mr.h};  // dst is the map area itself
    terrain::tileSets ts;
    // Kept from frame to frame, so a busy map is not sorted into new vectors each time.
    thread_local std::vector<game::Entity> nature, other, buildings, units, marks, all;
    for (auto* v : {&nature, &other, &buildings, &units, &marks, &all}) v->clear();
    // The ground kept in chunks reaches a chunk past the edges, and a cell's
    // ground depends on the resources two cells around it: those count there too.
    const double groundReach = 6 + std::max(terrain::flatChunkCells(cell), int(terrain::isoChunkPixels / cell) + 1);
    session_.map().Each([&](const game::Entity& e) {
        auto [sx, sy] = cam_.screenOf(lr, e.X, e.Y);
        auto outside = [&](double k) {
            return sx < lr.x - k * cell || sx > lr.x + lr.w + k * cell || sy < lr.y - k * cell ||
                   sy > lr.y + lr.h + k * cell;
        };
        if (outside(groundReach)) return;
        if (ts.add(e.Type, e.X, e.Y)) return;  // water is terrain, not a thing
        if (outside(1)) return;
        if (e.Class == "unit") units.push_back(e);
        else if (e.Class == "nature") nature.push_back(e);
        else if (e.Class == "building") buildings.push_back(e);
        else if (e.Class == "reservation") marks.push_back(e);
        else other.push_back(e);
    });
    auto p = session_.player();
    if (cam_.iso()) {
        for (auto* v : {&nature, &other, &buildings, &units}) all.insert(all.end(), v->begin(), v->end());
        drawMapIso(dst, lr, ts, all, marks, p.get(), now);
        drawMapWait(session_.map(), dst, lr);
        return;
    }
    drawTerrain(view_, cam_, game, dst, lr, ts);
    drawTerritory(dst, lr);
    if (auto sc = cam_.selectedCell(session_.map()); sc.ok) {
        auto [sx, sy] = cam_.screenOf(lr, sc.x, sc.y);
        strokeRect(dst, sx - cell / 2, sy - cell / 2, cell, cell, 2, colGold);
    }
    for (auto* v : {&nature, &other, &buildings, &units})
        for (const auto& e : *v) drawEntity(dst, lr, e, p.get(), now);
    if (cell >= 8)
        for (const auto& u : units)
            if (u.Move) {
                auto [sx, sy] = cam_.screenOf(lr, u.X, u.Y);
                markers_.drawUnitRing(dst, sx, sy, 0.42 * cell, 0.42 * cell);
            }
    view_.fog().draw(dst, lr, cam_, session_.map(), game.frame);
    markers_.drawMarkers(
        dst, marks, [&](int x, int y) { return cam_.screenOf(lr, x, y); }, 0.42 * cell, 0.42 * cell);
    drawMapWait(session_.map(), dst, lr);
}

void mapPainter::drawEntity(Image& dst, const rect& mr, const game::Entity& e, const game::Player* me,
                            std::int64_t nowMs) {
    const Game& game = g_;
    const double cell = cam_.cell();
    auto [sx, sy] = cam_.screenOf(mr, e.X, e.Y);
    double x = sx - cell / 2, y = sy - cell / 2;
    const gfx::Image* spr = game.assets ? game.assets->SpriteAt(e.Type, e.X, e.Y) : nullptr;
    if (spr) spr = view_.scaledSprite(spr, int(std::lround(cell)), g_.frame);
    if (spr) drawSprite(dst, *spr, x, y, nowMs < e.ReadyAt);
    else fillRect(dst, x + 2, y + 2, cell - 4, cell - 4, colPanel2);
    if (e.Owner != 0 && cell >= 10) fillRect(dst, x + 1, y + cell - 3, cell - 2, 3, stripeColour(e.Owner, me));
    drawTimers(dst, e, sx, y, cell, me, nowMs);
    names_.drawCastleLabel(dst, e, sx, y);
    // Last, so that a badge or label never hides how hurt it is.
    if (hasHitPoints(e) && e.HP < e.MaxHP && cell >= 28) drawHP(dst, e, x + 3, y + 3, cell - 6);
}

}  // namespace desk
