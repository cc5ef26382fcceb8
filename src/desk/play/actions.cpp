// The side panel's action lists: the build choices for a ground cell in the
// player's territory, the sections of a selected entity, the lookups they
// share, and the right-click order on the map.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/auth/account.hpp"
#include "desk/play/panel.hpp"
#include "core/game/orders/works.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/ui/formats.hpp"
#include "platform/jsonrec.hpp"

namespace desk {

namespace {

int castleRadius(const game::Catalog* cat) { return cat ? cat->Book.Castle.Radius : 0; }

bool within(int x, int y, int cx, int cy, int r) {
    return std::abs(static_cast<long long>(x) - cx) <= r && std::abs(static_cast<long long>(y) - cy) <= r;
}

}  // namespace

std::string actionLists::techName(int id) const {
    if (ps.session->catalog())
        if (const auto* t = ps.session->catalog()->TechByID(id)) return t->Name;
    return "tech " + std::to_string(id);
}

bool actionLists::inMyTerritory(const game::Player* p, int x, int y) const {
    if (!p || !ps.session->catalog()) return false;
    const int r = castleRadius(ps.session->catalog().get());
    return std::any_of(p->Castles.begin(), p->Castles.end(), [&](const game::XY& c) { return within(x, y, c.X, c.Y, r); });
}

std::optional<game::Entity> actionLists::castleFor(const game::Player* p, int x, int y) const {
    if (!p || !ps.session->catalog()) return std::nullopt;
    const int r = castleRadius(ps.session->catalog().get());
    std::optional<game::Entity> best;
    // The walk only copies; no map call happens inside it.
    ps.session->map().Each([&](const game::Entity& e) {
        if (e.Owner != p->ID || e.Class != "building" || ps.session->catalog()->Role(e.Type) != "castle") return;
        if (!within(x, y, e.X, e.Y, r)) return;
        if (!best || e.ID < best->ID) best = e;
    });
    return best;
}

void actionLists::drawActions(Game& game, Image& dst, double x, double y) {
    const double a = game.h - y - 44;
    if (a < 40) return;
    ps.side.setListArea({x, y, 310, a});
    auto me = ps.player();
    if (!ps.session->catalog() || !me) {
        drawText(dst, "Loading the game rules...", x + 18, y + 6, 13, colDim);
        return;
    }
    panel p(ps, dst, ps.side.listArea(), me.get(), ps.side.scroll());
    if (auto e = ps.session->map().Get(ps.cam.sel())) entityActions(p, *e);
    else if (ps.cam.selCell().ok) cellActions(p, ps.cam.selCell().x, ps.cam.selCell().y);
    ps.side.listEnds(p.y);
}

void actionLists::cellActions(panel& p, int x, int y) {
    if (!inMyTerritory(p.me, x, y)) {
        p.heading("Open ground");
        p.note("You can build only inside the green outline around one of your castles.", colDim);
        return;
    }
    ps.terrainPart.terrainCellActions(p, x, y);
    p.heading("Build here");
    const std::string buildTime = durationText(ps.session->catalog()->Book.Economy.BuildSeconds);
    for (const auto& o : ps.session->catalog()->Buildable(p.me->Race)) {
        game::Resources cost = o.Role == "scout_tower" ? p.me->NextScoutTower : o.Price();
        const bool free = ps.session->catalog()->FreeBuild(o.Role, p.me);
        if (free) cost = {};
        const std::string why = need(p.me, cost);
        if (!p.item(o.Name, cost, free ? "free the first time, ready at once" : buildTime, why.empty(), why,
                    ps.worksPart.bonusBadges(o.Role, x, y)))
            continue;
        const int type = o.ID;
        const std::string name = o.Name;
        ps.sendOrder(game::orders::Build{type, x, y}, [name](playScene& s, const game::orders::Build::Answer& built) {
            s.say("Building " + withArticle(name) + ".");
            if (built.Entity != 0) {
                s.cam.select(built.Entity);
                s.cam.clearCell();
            }
            s.refreshMe();
        });
    }
}

void actionLists::entityActions(panel& p, const game::Entity& e) {
    if (e.Class == "nature" && inMyTerritory(p.me, e.X, e.Y)) return ps.terrainPart.natureActions(p, e);
    const game::CatObject* o = ps.session->catalog()->Object(e.Type);
    if (!o || e.Class == "nature" || e.Class == "reservation") return;
    if (ps.activityPart.activityPage(p, e)) return;
    if (ps.isSuper() && e.MaxEnergy > 0) ps.adminPart.fillEnergyRow(p, e);
    if (e.Class == "unit") ps.markers.unitTrip(p, e);
    if (e.Owner == p.me->ID) {
        if (e.Class == "unit") {
            p.heading("Orders");
            p.note("Right-click a free cell to send this unit there.", colDim);
            p.note("Right-click an enemy unit or building to attack it.", colDim);
        }
        if (e.Class == "building") {
            ps.worksPart.buildingActions(p, e, *o);
            ps.demolitionPart.demolishAction(p, e, o);
        }
    } else {
        p.heading("Not yours");
        p.note("With one of your units selected, right-click this to attack it.", colDim);
        if (ps.isSuper()) ps.adminPart.adminTimers(p, e);
    }
    ps.activityPart.activityButton(p, e);
}

void actionLists::orderAt(const rect& mr, int mx, int my) {
    auto me = ps.player();
    if (!me || !ps.session->catalog()) return;
    auto unit = ps.session->map().Get(ps.cam.sel());
    if (!unit || unit->Class != "unit" || unit->Owner != me->ID) return;
    auto [x, y] = ps.cam.cellAt(mr, mx, my);
    if (!ps.session->map().Visible(x, y)) return ps.sayBad("You cannot see that place.");
    std::optional<game::Entity> target;
    bool taken = false;
    for (const auto& e : ps.session->map().At(x, y)) {
        if (e.Class == "reservation") continue;
        taken = true;
        if (!target && (e.Class == "unit" || e.Class == "building") && e.Owner != me->ID) target = e;
    }
    if (target) return ps.troopPart.confirmAttack(*unit, *target);
    if (taken) return ps.sayBad("That place is taken.");
    ps.troopPart.moveTo(*unit, x, y);
}

}  // namespace desk
