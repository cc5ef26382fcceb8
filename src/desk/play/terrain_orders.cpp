// Terrain orders: the side panel's tree, dug-tile and empty-cell sections, their
// confirmations, the order itself, and the castle answers they rest on.
#include "desk/play/terrain_orders.hpp"

#include <cstdio>
#include "platform/json.hpp"

#include "desk/play/panel.hpp"
#include "core/game/orders/terrain.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_terrain.hpp"
#include "desk/play/session.hpp"
#include "desk/play/works.hpp"

namespace desk {

// Shows what terrain work a castle allows and turns a pressed button into an order. The section
// methods first call terrainOf, which finds the castle covering the cell, returns its cached entry
// and sends a request when that entry is new or too old. The entry may still lack an answer, so
// they draw nothing until info is set. A press passes through confirmTerrain to terrainOrder, and
// a finished order ages the entry so that the next terrainOf asks again.
terrainState* terrainOrders::terrainOf(const game::Player& me, int x, int y) {
    if (!session_.catalog()) return nullptr;
    auto key = terrainKey(me, session_.catalog()->Book.Castle.Radius, x, y);
    if (!key) return nullptr;
    terrainState& st = terrain_[*key];
    const auto now = platform::steadyNow();
    // While busy is set no second request goes out for the castle, however often the panel asks.
    // An entry stamped at 10 s is asked again only after 15 s.
    if (!st.busy && (st.at == platform::Clock::time_point{} || now - st.at > terrainMaxAge)) {
        st.busy = true;
        st.at = now;
        line_.send(
            *this, game::orders::TerrainInfo{x, y},
            [k = *key](terrainOrders& to, game::orders::Answered<game::TerrainInfo> info) {
                // The entry is looked up again by its key, so the callback holds no pointer into
                // terrain_ while the request is on its way.
                terrainState& t = to.terrain_[k];
                t.busy = false;
                // The age now counts from the answer. A failed one keeps the old info and also
                // waits out terrainMaxAge before the next try.
                t.at = platform::steadyNow();
                if (info) t.info = std::move(*info);
            },
            game::orders::Quietly());
    }
    return &st;
}

// Only the time is reset: info stays, so the panel goes on showing the old answer until a new one
// arrives. A castle that was never asked about gets no entry here.
void terrainOrders::terrainAge(int x, int y) {
    auto me = session_.player();
    if (!me || !session_.catalog()) return;
    if (auto key = terrainKey(*me, session_.catalog()->Book.Castle.Radius, x, y))
        if (auto it = terrain_.find(*key); it != terrain_.end()) it->second.at = {};
}

void terrainOrders::terrainOrder(const std::string& op, int x, int y, const std::string& done) {
    // The cell stays selected whatever the change leaves on it (a filled lake or
    // a cleared tree is gone, and its ground shows in its place), unless the
    // player has selected something else meanwhile.
    auto keepCell = line_.follow(line_.about(cam_, selectionOf), *this,
                                 [x, y](terrainOrders& to) { to.cam_.selectCell({x, y, true}); });
    line_.send(*this, game::orders::Terrain{op, x, y},
               [x, y, done, keepCell](terrainOrders& to, const game::orders::Done&) {
                   to.notices_.say(done);
                   // The order changed the castle's dug or cleared cells, so the cached lists no
                   // longer hold.
                   to.terrainAge(x, y);
                   keepCell();
               });
}

// The callback takes its own copies of op and done because q ends with this call while the dialog
// stays open. It holds this object weakly, so a press after the object is gone does nothing.
void terrainOrders::confirmTerrain(terrainQuestion q, int x, int y) {
    dlg_.ask(std::move(q.title), std::move(q.lines),
             {{std::move(q.verb),
               [self = line_.weak(*this), op = q.op, x, y, done = q.done] {
                   if (auto to = self.lock()) to->terrainOrder(op, x, y, done);
               }},
              {"Cancel", nullptr}});
}

// Needs p.me to be set. Other nature types return before terrainOf, so they cause no request.
void terrainOrders::natureActions(panel& p, const game::Entity& e) {
    if (e.Type != game::NatureTree && e.Type != game::NatureWater) return;
    terrainState* st = terrainOf(*p.me, e.X, e.Y);
    if (!st || !st->info) return;
    const auto sec = terrainSectionsFor(*st->info, e.Type, e.X, e.Y);
    const int x = e.X, y = e.Y;
    if (e.Type == game::NatureTree) {
        p.heading("Tree");
        if (!sec.treeClear) {
            p.note("Research " + techLabel(session_.catalog().get(), session_.catalog()->Book.Terrain.ClearTreeTech) + " at an armory to clear trees in this castle's area.",
                   colDim);
            return;
        }
        if (p.buttons({"Clear this tree"}, {true}) == 0) confirmTerrain(terrainQuestionFor(terrainChange::clear, x, y), x, y);
        return;
    }
    // Water that is not in the castle's dug list gets no section at all.
    if (!sec.fill) return;
    p.heading("Lake tile you dug");
    if (p.buttons({"Fill this tile"}, {sec.fillEnabled}) == 0)
        confirmTerrain(terrainQuestionFor(terrainChange::fill, x, y), x, y);
}

void terrainOrders::terrainCellActions(panel& p, int x, int y) {
    terrainState* st = terrainOf(*p.me, x, y);
    if (!st || !st->info) return;
    const auto& t = *st->info;
    // Type 0 stands for an empty cell and selects the dig and plant flags.
    const auto sec = terrainSectionsFor(t, 0, x, y);
    if (!sec.cell) return;
    p.heading("Terrain");
    if (sec.dig) {
        p.note("Lake tiles you dug here: " + std::to_string(t.Dug.size()) + " of " + std::to_string(t.DugMax) + ".",
               colDim);
        // At the limit the button stays visible but disabled, and the count above it tells why.
        if (p.buttons({"Dig a lake tile"}, {sec.digEnabled}) == 0) {
            // An empty name means the castle may dig beside other water, and the question then
            // leaves out its warning line.
            const std::string apart =
                t.CanDigNextTo ? "" : techLabel(session_.catalog().get(), session_.catalog()->Book.Terrain.DigConnectedTech);
            confirmTerrain(terrainQuestionFor(terrainChange::dig, x, y, apart), x, y);
        }
    }
    if (sec.plant && p.buttons({"Plant a tree back"}, {true}) == 0)
        confirmTerrain(terrainQuestionFor(terrainChange::plant, x, y), x, y);
}

std::pair<std::string, std::string> terrainOrders::waterText(std::string name, std::string description,
                                                             const game::Entity& e) const {
    std::optional<knownArea> known;
    // The held view bounds what is known of the map. Without one, known stays empty and
    // waterKindOf skips its edge test.
    if (auto v = cam_.heldView()) known = knownArea{v->x, v->y, v->x2, v->y2};
    return waterTextFor(waterKindOf(session_.map(), e.X, e.Y, known), std::move(name), std::move(description));
}

}  // namespace desk
