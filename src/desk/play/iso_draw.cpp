// The isometric view: its projection and the map pass that draws ground and
// water per cell, territory, the selection, the things back to front, the fog
// and the markers.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "desk/assets.hpp"
#include "desk/play/map_parts.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/terrain/art.hpp"

namespace desk {

namespace gfx = platform::gfx;
using namespace mapparts;

// The isometric ground pass's picture and everything it was drawn from: the
// camera, the map box, the cells' kinds and water, the water's animation
// frame. A frame that finds all of them the same copies the picture instead
// of drawing some ten thousand diamonds. Kept only from a pass that baked no
// blend, so every cell showed its final picture.
struct isoGroundLayer {
    double cell = 0, cx = 0, cy = 0;
    double lastCell = 0, lastCx = 0, lastCy = 0;  // the camera of the last pass, kept or not
    rect mr;
    int frame = -1, kx0 = 0, ky0 = 0, kw = 0, kh = 0;
    std::vector<terrain::Kind> kinds;
    std::vector<std::uint8_t> water;
    Image pic;

    bool same(const playScene& ps, const rect& r, int fr, const terrain::kindGrid& k) const {
        return !pic.empty() && cell == ps.cell && cx == ps.cx && cy == ps.cy && mr.x == r.x && mr.y == r.y &&
               mr.w == r.w && mr.h == r.h && frame == fr && kx0 == k.x0 && ky0 == k.y0 && kw == k.w && kh == k.h &&
               kinds == k.k && water == k.water;
    }
};

namespace {

// Copies the whole-pixel box of r between two pictures of the same size.
void copyBox(Image& to, const Image& from, const rect& r) {
    const int x0 = std::max(0, int(std::floor(r.x))), y0 = std::max(0, int(std::floor(r.y)));
    const int x1 = std::min({to.width(), from.width(), int(std::ceil(r.x + r.w))});
    const int y1 = std::min({to.height(), from.height(), int(std::ceil(r.y + r.h))});
    if (x0 >= x1) return;
    for (int y = y0; y < y1; ++y) std::memcpy(to.row(y) + x0, from.row(y) + x0, std::size_t(x1 - x0) * 4);
}

// Drawn later on one diagonal: units over buildings over everything else.
int classRank(const std::string& cls) {
    if (cls == "unit") return 2;
    if (cls == "building") return 1;
    return 0;
}

}  // namespace

std::pair<double, double> playScene::isoDims() const {
    const double tw = isoScale * cell;
    return {tw, tw / 2};
}

std::pair<double, double> playScene::isoScreen(const rect& mr, int x, int y) const {
    auto [tw, th] = isoDims();
    const double dx = x - cx, dy = y - cy;
    return {mr.x + mr.w / 2 + (dx - dy) * tw / 2, mr.y + mr.h / 2 - (dx + dy) * th / 2};
}

std::pair<double, double> playScene::isoRel(const rect& mr, double px, double py) const {
    auto [tw, th] = isoDims();
    const double X = px - (mr.x + mr.w / 2), Y = py - (mr.y + mr.h / 2);
    return {X / tw - Y / th, -X / tw - Y / th};
}

int isoViewCells(const rect& mr, double cell) {
    const double tw = isoScale * cell, th = tw / 2;
    return int(std::ceil((mr.w / 2) / tw + (mr.h / 2) / th));
}

void isoOrder(std::vector<game::Entity>& ents) {
    // A larger x + y lies higher on the screen, so further back.
    std::stable_sort(ents.begin(), ents.end(), [](const game::Entity& a, const game::Entity& b) {
        const auto da = isoDepth(a.X, a.Y), db = isoDepth(b.X, b.Y);
        if (da != db) return da > db;
        return classRank(a.Class) < classRank(b.Class);
    });
}

void strokeDiamond(Image& dst, double sx, double sy, double tw, double th, double w, Color c) {
    dst.strokeLine(sx, sy - th / 2, sx + tw / 2, sy, w, c);
    dst.strokeLine(sx + tw / 2, sy, sx, sy + th / 2, w, c);
    dst.strokeLine(sx, sy + th / 2, sx - tw / 2, sy, w, c);
    dst.strokeLine(sx - tw / 2, sy, sx, sy - th / 2, w, c);
}

void playScene::drawMapIso(Game& game, Image& dst, const rect& mr, const terrain::tileSets& ts,
                           std::vector<game::Entity>& ents, const std::vector<game::Entity>& resv,
                           const game::Player* me, std::int64_t nowMs) {
    auto [tw, th] = isoDims();
    const int R = isoViewCells(mr, cell);
    const int hx = int(std::floor(cx)), hy = int(std::floor(cy));
    const int x0 = hx - R - 1, x1 = hx + R + 1, y0 = hy - R - 1, y1 = hy + R + 1;
    terrain::terrainArt* art = terrain::terrainArtOf(game);
    if (!art || cell < 10) {
        fillRect(dst, mr.x, mr.y, mr.w, mr.h, colGrassA);
    } else {
        art->baked = 0;
        terrain::kindGrid kinds = terrain::buildKinds(ts, x0 - 1, y0 - 1, x1 + 1, y1 + 1);
        const int frame = int((game.frame / terrain::waterTicks) % 2);
        if (isoGround && isoGround->same(*this, mr, frame, kinds) && isoGround->pic.width() == dst.width() &&
            isoGround->pic.height() == dst.height()) {
            copyBox(dst, isoGround->pic, mr);
        } else {
            // Cell by cell, so a later cell's ground covers what an earlier water piece spilled onto it.
            // The order is by x + y, then y: one row of diamonds across the screen
            // after another, so the canvas lines being written stay in the cache.
            // Any two cells whose pictures overlap (water reaches 1.24 diamonds
            // sideways) keep the order of rows by y then x: cells this order swaps
            // lie at least 1.5 diamonds apart.
            thread_local std::vector<terrain::isoGroundSlot> slots;
            const std::size_t side = std::size_t(x1 - x0 + 1);
            if (slots.size() != (2 * side - 1) * side) slots.assign((2 * side - 1) * side, {});
            for (int s = x0 + y0; s <= x1 + y1; ++s)
                for (int y = std::max(y0, s - x1), ye = std::min(y1, s - x0); y <= ye; ++y) {
                    const int x = s - y;
                    auto [sx, sy] = isoScreen(mr, x, y);
                    if (sx < mr.x - tw || sx > mr.x + mr.w + tw || sy < mr.y - th || sy > mr.y + mr.h + th) continue;
                    // Slots by position in the view, in drawing order.
                    terrain::drawIsoGround(dst, art->groundAt(true, kinds, x, y), sx, sy, tw,
                                           &slots[std::size_t(s - x0 - y0) * side + std::size_t(y - y0)]);
                    if (kinds.isWater(x, y)) terrain::drawIsoWater(dst, *art, frame, ts, x, y, sx, sy, tw);
                }
            if (!isoGround) isoGround = std::make_shared<isoGroundLayer>();
            // Kept once the camera stands still: a panning view would copy a picture a frame for nothing.
            const bool still = isoGround->lastCell == cell && isoGround->lastCx == cx && isoGround->lastCy == cy;
            isoGround->lastCell = cell, isoGround->lastCx = cx, isoGround->lastCy = cy;
            if (art->baked == 0 && still) {
                auto& l = *isoGround;
                l.cell = cell, l.cx = cx, l.cy = cy, l.mr = mr, l.frame = frame;
                l.kx0 = kinds.x0, l.ky0 = kinds.y0, l.kw = kinds.w, l.kh = kinds.h;
                l.kinds = std::move(kinds.k), l.water = std::move(kinds.water);
                if (l.pic.width() != dst.width() || l.pic.height() != dst.height()) l.pic = Image(dst.width(), dst.height());
                copyBox(l.pic, dst, mr);
            } else {
                isoGround->pic = Image();  // half-baked or moving: not worth keeping
            }
        }
        terrain::endGroundPass(*art, ts, x0, y0, x1, y1, game.frame);
    }
    drawTerritory(dst, mr);
    if (auto sc = selectedCell(); sc.ok) {
        auto [sx, sy] = isoScreen(mr, sc.x, sc.y);
        strokeDiamond(dst, sx, sy, tw, th, 2, colGold);
    }
    isoOrder(ents);
    // The rings of moving units lie under every sprite.
    for (const auto& e : ents)
        if (e.Class == "unit" && e.Move) {
            auto [sx, sy] = isoScreen(mr, e.X, e.Y);
            drawUnitRing(dst, sx, sy, 0.36 * tw, 0.36 * th);
        }
    for (const auto& e : ents) drawEntityIso(game, dst, mr, e, me, nowMs);
    drawFog(game, dst, mr);
    drawMarkers(dst, resv, [&](int x, int y) { return isoScreen(mr, x, y); }, 0.36 * tw, 0.36 * th);
}

void playScene::drawEntityIso(Game& game, Image& dst, const rect& mr, const game::Entity& e, const game::Player* me,
                              std::int64_t nowMs) {
    auto [tw, th] = isoDims();
    auto [sx, sy] = isoScreen(mr, e.X, e.Y);
    // The picture stands on the diamond's bottom corner.
    const double base = sy + th / 2, size = cell, top = base - size;
    const gfx::Image* spr = game.assets ? game.assets->SpriteAt(e.Type, e.X, e.Y) : nullptr;
    if (spr) spr = scaledSprite(spr, int(std::lround(size)));
    if (spr) drawSprite(dst, *spr, sx - size / 2, top, nowMs < e.ReadyAt);
    else strokeDiamond(dst, sx, sy, 0.8 * tw, 0.8 * th, 1, colDim);
    if (e.Owner != 0 && cell >= 10) fillRect(dst, sx - tw / 4, base - 3, th, 3, stripeColour(e.Owner, me));
    drawTimers(dst, e, sx, top, size, me, nowMs);
    drawCastleLabel(dst, e, sx, top);
    if (hasHP(e) && e.HP < e.MaxHP && cell >= 28) drawHP(dst, e, sx - tw / 3, top + 2, 2 * tw / 3);
}

}  // namespace desk
