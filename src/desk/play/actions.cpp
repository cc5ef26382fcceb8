// The side panel's action lists: the build choices for a ground cell in the
// player's territory, the sections of a selected entity, and the right-click
// order on the map.
#include "core/auth/account.hpp"
#include "core/game/orders/works.hpp"
#include "desk/game.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/markers.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/part_actions.hpp"
#include "desk/play/part_activity.hpp"
#include "desk/play/part_admin.hpp"
#include "desk/play/part_demolish.hpp"
#include "desk/play/part_terrain.hpp"
#include "desk/play/part_troops.hpp"
#include "desk/play/part_works.hpp"
#include "desk/play/session.hpp"
#include "desk/play/side_panel.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/formats.hpp"

namespace desk {

void actionLists::drawActions(Image& dst, double x, double y) {
    // The list takes what is left of the window below y, less 44: a height of 720 with y at 300
    // leaves 376. Under 40 nothing is drawn.
    const double a = g_.h - y - 44;
    if (a < 40) return;
    side_.setListArea({x, y, 310, a});
    auto me = session_.player();
    if (!session_.catalog() || !me) {
        drawText(dst, "Loading the game rules...", x + 18, y + 6, 13, colDim);
        return;
    }
    panel p(g_.assets.get(), dst, side_.listArea(), me.get(), side_.scroll());
    // A selected entity goes before a selected cell. An id the map no longer holds gives nothing
    // here, so the cell still gets its turn.
    if (auto e = session_.map().Get(cam_.sel())) entityActions(p, *e);
    else if (cam_.selCell().ok) cellActions(p, cam_.selCell().x, cam_.selCell().y);
    side_.listEnds(p.y);
}

void actionLists::cellActions(panel& p, int x, int y) {
    const game::Catalog* cat = session_.catalog().get();
    if (!inTerritory(cat, p.me, x, y)) {
        p.heading("Open ground");
        p.note("You can build only inside the green outline around one of your castles.", colDim);
        return;
    }
    with_.terrain.terrainCellActions(p, x, y);
    p.heading("Build here");
    const std::string buildTime = durationText(cat->Book.Economy.BuildSeconds);
    for (const auto& o : cat->Buildable(p.me->Race)) {
        // A scout tower's price comes from the player's record, the others' from the catalogue. A
        // free build clears either one before need looks at it, so the row is judged by what will
        // really be paid.
        game::Resources cost = o.Role == "scout_tower" ? p.me->NextScoutTower : o.Price();
        const bool free = cat->FreeBuild(o.Role, p.me);
        if (free) cost = {};
        const std::string why = need(p.me, cost);
        if (!p.item(o.Name, cost, free ? "free the first time, ready at once" : buildTime, why.empty(), why,
                    with_.works.bonusBadges(o.Role, x, y)))
            continue;
        // The callback keeps its own copy of the name, so it does not depend on the loop's
        // reference o when the answer comes.
        const int type = o.ID;
        const std::string name = o.Name;
        // The new building is selected only while the cell it was built on still is.
        auto selectIt = line_.follow(line_.about(cam_, selectionOf), *this, [](actionLists& l, std::int64_t built) {
            l.cam_.select(built);
            l.cam_.clearCell();
        });
        line_.send(*this, game::orders::Build{type, x, y},
                   [name, selectIt](actionLists& l, const game::orders::Build::Answer& built) {
                       l.notices_.say("Building " + withArticle(name) + ".");
                       // An answer with entity 0 has nothing to select, but the notice and the
                       // refresh still happen.
                       if (built.Entity != 0) selectIt(built.Entity);
                       // The prices, the free builds and what the player can afford are all worked
                       // out from the player's record, which a build has just made out of date.
                       l.session_.refreshMe();
                   });
    }
}

// The order of the exits matters. Nature inside the player's territory gets the terrain rows;
// elsewhere it gets none, like reservations and types the catalogue does not know. The code after
// the second return can therefore rely on o.
void actionLists::entityActions(panel& p, const game::Entity& e) {
    if (e.Class == "nature" && inTerritory(session_.catalog().get(), p.me, e.X, e.Y))
        return with_.terrain.natureActions(p, e);
    const game::CatObject* o = session_.catalog()->Object(e.Type);
    if (!o || e.Class == "nature" || e.Class == "reservation") return;
    // An open activity page takes the place of all the rows below, including its own button.
    if (with_.activity.activityPage(p, e)) return;
    if (superAdmin_() && e.MaxEnergy > 0) with_.admin.fillEnergyRow(p, e);
    if (e.Class == "unit") markers_.unitTrip(p, e);
    if (e.Owner == p.me->ID) {
        if (e.Class == "unit") {
            p.heading("Orders");
            p.note("Right-click a free cell to send this unit there.", colDim);
            p.note("Right-click an enemy unit or building to attack it.", colDim);
        }
        if (e.Class == "building") {
            with_.works.buildingActions(p, e, *o);
            with_.demolition.demolishAction(p, e, o);
        }
    } else {
        p.heading("Not yours");
        p.note("With one of your units selected, right-click this to attack it.", colDim);
        if (superAdmin_()) with_.works.adminTimers(p, e);
    }
    with_.activity.activityButton(p, e);
}

// Gives an order only when the selected entity is the player's own unit; other selections are
// ignored without a notice. The clicked cell then decides between an attack, a refusal and a move.
void actionLists::orderAt(const rect& mr, int mx, int my) {
    auto me = session_.player();
    if (!me || !session_.catalog()) return;
    auto unit = session_.map().Get(cam_.sel());
    if (!unit || unit->Class != "unit" || unit->Owner != me->ID) return;
    auto [x, y] = cam_.cellAt(mr, mx, my);
    // Tested before the cell's contents, so a hidden cell gets the same answer whether or not
    // something stands there.
    if (!session_.map().Visible(x, y)) return notices_.sayBad("You cannot see that place.");
    std::optional<game::Entity> target;
    bool taken = false;
    // Reservations are skipped, so a cell holding nothing else counts as free. Anything else takes
    // the cell, but only the first unit or building of another owner becomes the target. Nature or
    // the player's own building leaves target empty and taken true.
    for (const auto& e : session_.map().At(x, y)) {
        if (e.Class == "reservation") continue;
        taken = true;
        if (!target && (e.Class == "unit" || e.Class == "building") && e.Owner != me->ID) target = e;
    }
    // Must come before the test of taken, which is true for every target as well.
    if (target) return with_.troops.confirmAttack(*unit, *target);
    if (taken) return notices_.sayBad("That place is taken.");
    with_.troops.moveTo(*unit, x, y);
}

}  // namespace desk
