#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

#include "desk/assets.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/terrain/art.hpp"
#include "platform/clock.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {

// Owner stripes of other players, by owner id mod 6.
constexpr Color ownerColors[6] = {{224, 90, 74, 255},  {74, 138, 224, 255}, {224, 194, 58, 255},
                                  {176, 90, 224, 255}, {58, 200, 200, 255}, {224, 138, 58, 255}};

Color stripeColour(std::int64_t owner, const game::Player* me) {
    if (me && owner == me->ID) return colMine;
    return ownerColors[((owner % 6) + 6) % 6];
}

// The flat view's terrain: ground tiles and animated water under everything else.
void drawTerrain(const playScene& ps, Game& game, Image& dst, const rect& mr, const terrain::tileSets& ts) {
    terrain::terrainArt* art = terrain::terrainArtOf(game);
    if (!art) {
        dst.fill(colGrassA);
        return;
    }
    terrain::flatView v;
    v.cell = ps.cell;
    std::tie(v.xl, v.yb) = ps.cellAt(mr, int(mr.x), int(mr.y + mr.h));
    std::tie(v.xr, v.yt) = ps.cellAt(mr, int(mr.x + mr.w), int(mr.y));
    v.screenOf = [&](int x, int y) { return ps.screenOf(mr, x, y); };
    v.tick = game.frame;
    terrain::drawFlat(*art, dst, ts, v, colGrassA);
}

// A filled diamond of the isometric view, row by row.
void fillDiamond(Image& dst, double sx, double sy, double tw, double th, Color c) {
    int rows = std::max(1, int(std::ceil(th)));
    for (int i = 0; i < rows; ++i) {
        double t = (i + 0.5) / rows;  // 0 at the top corner, 1 at the bottom
        double half = (t < 0.5 ? t : 1 - t) * tw;
        fillRect(dst, sx - half, sy - th / 2 + th * i / rows, 2 * half, th / rows + 0.5, c);
    }
}

// A sprite already scaled to its size, at whole pixels.
void drawSprite(Image& dst, const gfx::Image& spr, double x, double y, bool building) {
    gfx::DrawOptions op;
    op.geo.translate(std::floor(x + 0.5), std::floor(y + 0.5));
    if (building) op.scale = {0.45f, 0.45f, 0.45f, 0.45f};
    dst.draw(spr, op);
}

void drawHP(Image& dst, const game::Entity& e, double x, double y, double w) {
    fillRect(dst, x, y, w, 4, Color{0, 0, 0, 192});
    fillRect(dst, x, y, w * std::clamp(double(e.HP) / e.MaxHP, 0.0, 1.0), 4, colGood);
}

}  // namespace

const Image* playScene::scaledSprite(const Image* spr, int size) {
    if (size <= 0) return nullptr;
    auto key = std::pair<const void*, int>{spr, size};
    if (auto it = scaledSprites.find(key); it != scaledSprites.end()) return &it->second;
    if (scaledSprites.size() > 512) scaledSprites.clear();  // zooming through many sizes
    Image out(size, size);
    gfx::DrawOptions op;
    op.geo.scale(size / double(spr->width()), size / double(spr->height()));
    op.filter = gfx::Filter::Linear;
    out.draw(*spr, op);
    return &scaledSprites.emplace(key, std::move(out)).first->second;
}

void playScene::draw(Game& game, Image& dst) {
    click kept = pendingClick;
    bool down = linkBlocks();
    if (down || dlg) pendingClick.ok = false;
    // A click on the open social window is its own and no layer's under it.
    const click socClick = pendingClick;
    const bool socHit = soc.open && pendingClick.ok && socialRect(game).has(pendingClick.x, pendingClick.y);
    if (socHit) pendingClick.ok = false;
    updateThreats();
    // The open drop-downs take the clicks that land on them; nothing under them sees those.
    const click navClick = pendingClick;
    if (pendingClick.ok && navCovers(pendingClick.x, pendingClick.y)) pendingClick.ok = false;
    rect mr = mapRect(game);
    Image mapDst = dst.sub({int(mr.x), int(mr.y), int(mr.w), int(mr.h)});
    drawMap(game, mapDst, mr);
    // The world map covers the box: a click on the overlay must not reach it.
    if (!wm.open) drawVisionToggle(dst);
    drawTopBar(game, dst);
    drawSide(game, dst);
    if (socHit) pendingClick = socClick;
    drawSocial(game, dst);
    if (socHit) pendingClick.ok = false;
    drawWorldMap(game, dst);
    drawMapButton(dst);
    drawNavButtons(dst);
    // Later layers (research and settlers before the social window, feedback
    // after the world map) are drawn in that order once they exist.
    drawStatus(game, dst, mr);
    drawIncomeTip(dst);
    drawToast(dst, mr);
    pendingClick = navClick;
    drawNavMenus(dst);
    pendingClick = kept;
    if (down) {
        drawLink(game, dst);
        return;
    }
    drawDialog(game, dst);
}

void playScene::drawMap(Game& game, Image& dst, const rect& mr) {
    mapMarks = std::move(mapMarksCur);
    mapMarksCur.clear();
    std::int64_t now = platform::unixMillis();
    rect lr{0, 0, mr.w, mr.h};  // dst is the map area itself
    terrain::tileSets ts;
    std::vector<game::Entity> nature, other, buildings, units, marks;
    m->Each([&](const game::Entity& e) {
        auto [sx, sy] = screenOf(lr, e.X, e.Y);
        auto outside = [&](double k) {
            return sx < lr.x - k * cell || sx > lr.x + lr.w + k * cell || sy < lr.y - k * cell ||
                   sy > lr.y + lr.h + k * cell;
        };
        if (outside(3)) return;
        if (ts.add(e.Type, e.X, e.Y)) return;  // water is terrain, not a thing
        if (outside(1)) return;
        if (e.Class == "unit") units.push_back(e);
        else if (e.Class == "nature") nature.push_back(e);
        else if (e.Class == "building") buildings.push_back(e);
        else if (e.Class == "reservation") marks.push_back(e);
        else other.push_back(e);
    });
    auto p = player();
    if (iso) {
        std::vector<game::Entity> all;
        all.reserve(nature.size() + other.size() + buildings.size() + units.size());
        for (auto* v : {&nature, &other, &buildings, &units}) all.insert(all.end(), v->begin(), v->end());
        dst.fill(colGrassA);
        double tw = isoScale * cell, th = tw / 2;
        for (auto key : ts.water) {
            auto [sx, sy] = screenOf(lr, int(std::int32_t(key >> 32)), int(std::int32_t(key)));
            fillDiamond(dst, sx, sy, tw, th, colWater);
        }
        drawMapIso(game, dst, lr, all, p.get(), now);
        return;
    }
    drawTerrain(*this, game, dst, lr, ts);
    if (auto sc = selectedCell(); sc.ok) {
        auto [sx, sy] = screenOf(lr, sc.x, sc.y);
        strokeRect(dst, sx - cell / 2, sy - cell / 2, cell, cell, 2, colGold);
    }
    for (auto* v : {&nature, &other, &buildings, &units})
        for (const auto& e : *v) drawEntity(game, dst, lr, e, p.get(), now);
    if (cell >= 8)
        for (const auto& u : units)
            if (u.Move) {
                auto [sx, sy] = screenOf(lr, u.X, u.Y);
                drawUnitRing(dst, sx, sy, 0.42 * cell, 0.42 * cell);
            }
    drawMarkers(dst, marks, [&](int x, int y) { return screenOf(lr, x, y); }, 0.42 * cell, 0.42 * cell);
}

void playScene::drawEntity(Game& game, Image& dst, const rect& mr, const game::Entity& e, const game::Player* me,
                           std::int64_t nowMs) {
    auto [sx, sy] = screenOf(mr, e.X, e.Y);
    double x = sx - cell / 2, y = sy - cell / 2;
    const gfx::Image* spr = game.assets ? game.assets->SpriteAt(e.Type, e.X, e.Y) : nullptr;
    if (spr) spr = scaledSprite(spr, int(std::lround(cell)));
    if (spr) drawSprite(dst, *spr, x, y, nowMs < e.ReadyAt);
    else fillRect(dst, x + 2, y + 2, cell - 4, cell - 4, colPanel2);
    if (e.Owner != 0 && cell >= 10) fillRect(dst, x + 1, y + cell - 3, cell - 2, 3, stripeColour(e.Owner, me));
    if (hasHP(e) && e.HP < e.MaxHP && cell >= 28) drawHP(dst, e, x + 3, y + 3, cell - 6);
}

void playScene::drawMapIso(Game& game, Image& dst, const rect& mr, std::vector<game::Entity>& ents,
                           const game::Player* me, std::int64_t nowMs) {
    double tw = isoScale * cell, th = tw / 2;
    if (auto sc = selectedCell(); sc.ok) {
        auto [sx, sy] = screenOf(mr, sc.x, sc.y);
        dst.strokeLine(sx, sy - th / 2, sx + tw / 2, sy, 2, colGold);
        dst.strokeLine(sx + tw / 2, sy, sx, sy + th / 2, 2, colGold);
        dst.strokeLine(sx, sy + th / 2, sx - tw / 2, sy, 2, colGold);
        dst.strokeLine(sx - tw / 2, sy, sx, sy - th / 2, 2, colGold);
    }
    // Back to front: cells further north-east lie higher on the screen.
    std::stable_sort(ents.begin(), ents.end(),
                     [](const game::Entity& a, const game::Entity& b) { return isoDepth(a.X, a.Y) > isoDepth(b.X, b.Y); });
    for (const auto& e : ents) {
        auto [sx, sy] = screenOf(mr, e.X, e.Y);
        double size = tw, x = sx - size / 2, y = sy + th / 2 - size;
        const gfx::Image* spr = game.assets ? game.assets->SpriteAt(e.Type, e.X, e.Y) : nullptr;
        if (spr) spr = scaledSprite(spr, int(std::lround(size)));
        if (spr) drawSprite(dst, *spr, x, y, nowMs < e.ReadyAt);
        else fillDiamond(dst, sx, sy, tw * 0.8, th * 0.8, colPanel2);
        if (e.Owner != 0 && cell >= 10)
            fillRect(dst, sx - tw / 4, sy + th / 2 - 3, tw / 2, 3, stripeColour(e.Owner, me));
        if (hasHP(e) && e.HP < e.MaxHP && cell >= 28) drawHP(dst, e, sx - tw / 4, y + 3, tw / 2);
    }
}

}  // namespace desk
