// Terrain orders: the side panel's tree, dug-tile and empty-cell sections, their
// confirmations, the order itself, and the castle answers they rest on.
#include "desk/play/terrain_orders.hpp"

#include <cstdio>
#include "platform/json.hpp"

#include "desk/play/panel.hpp"
#include "core/game/orders/terrain.hpp"
#include "desk/play/play_scene.hpp"

namespace desk {

namespace {

std::string terrainAt(const char* fmt, int x, int y) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, x, y);
    return buf;
}

}  // namespace

terrainState* terrainOrders::terrainOf(const game::Player& me, int x, int y) {
    if (!ps.session->catalog()) return nullptr;
    auto key = terrainKey(me, ps.session->catalog()->Book.Castle.Radius, x, y);
    if (!key) return nullptr;
    terrainState& st = terrain[*key];
    const auto now = platform::steadyNow();
    if (!st.busy && (st.at == platform::Clock::time_point{} || now - st.at > terrainMaxAge)) {
        st.busy = true;
        st.at = now;
        ps.sendOrder(
            game::orders::TerrainInfo{x, y},
            [k = *key](playScene& s, game::orders::Answered<game::TerrainInfo> info) {
                terrainState& t = s.terrainPart.terrain[k];
                t.busy = false;
                t.at = platform::steadyNow();
                if (info) t.info = std::move(*info);
            },
            game::orders::Quietly());
    }
    return &st;
}

void terrainOrders::terrainAge(int x, int y) {
    auto me = ps.player();
    if (!me || !ps.session->catalog()) return;
    if (auto key = terrainKey(*me, ps.session->catalog()->Book.Castle.Radius, x, y))
        if (auto it = terrain.find(*key); it != terrain.end()) it->second.at = {};
}

void terrainOrders::terrainOrder(const std::string& op, int x, int y, const std::string& done) {
    ps.sendOrder(game::orders::Terrain{op, x, y}, [x, y, done](playScene& s, const game::orders::Done&) {
        s.say(done);
        s.terrainPart.terrainAge(x, y);
        // The cell stays selected whatever the change leaves on it (a filled
        // lake or a cleared tree is gone, and its ground shows in its place).
        s.cam.selectCell({x, y, true});
    });
}

void terrainOrders::confirmTerrain(std::string title, std::vector<std::string> lines, std::string verb, std::string op,
                                   int x, int y, std::string done) {
    ps.ask(std::move(title), std::move(lines),
           {{std::move(verb),
             [self = ps.weak_from_this(), op, x, y, done] {
                 if (auto s = self.lock()) s->terrainPart.terrainOrder(op, x, y, done);
             }},
            {"Cancel", nullptr}});
}

void terrainOrders::natureActions(panel& p, const game::Entity& e) {
    if (e.Type != game::NatureTree && e.Type != game::NatureWater) return;
    terrainState* st = terrainOf(*p.me, e.X, e.Y);
    if (!st || !st->info) return;
    const auto sec = terrainSectionsFor(*st->info, e.Type, e.X, e.Y);
    const int x = e.X, y = e.Y;
    if (e.Type == game::NatureTree) {
        p.heading("Tree");
        if (!sec.treeClear) {
            p.note("Research " + ps.actionPart.techName(ps.session->catalog()->Book.Terrain.ClearTreeTech) + " at an armory to clear trees in this castle's area.",
                   colDim);
            return;
        }
        if (p.buttons({"Clear this tree"}, {true}) == 0)
            confirmTerrain("Clear this tree?",
                           {terrainAt("The tree at %d, %d is removed (the sawmills beside it lose its bonus).", x, y),
                            "It costs nothing, and you can plant it back later."},
                           "Clear tree", "clear_tree", x, y, "The tree is cleared.");
        return;
    }
    if (!sec.fill) return;
    p.heading("Lake tile you dug");
    if (p.buttons({"Fill this tile"}, {sec.fillEnabled}) == 0)
        confirmTerrain("Fill this lake tile?",
                       {terrainAt("The lake tile at %d, %d becomes ground again.", x, y),
                        "It costs nothing, and you can dig it again later."},
                       "Fill tile", "fill_water", x, y, "The tile is filled.");
}

void terrainOrders::terrainCellActions(panel& p, int x, int y) {
    terrainState* st = terrainOf(*p.me, x, y);
    if (!st || !st->info) return;
    const auto& t = *st->info;
    const auto sec = terrainSectionsFor(t, 0, x, y);
    if (!sec.cell) return;
    p.heading("Terrain");
    if (sec.dig) {
        p.note("Lake tiles you dug here: " + std::to_string(t.Dug.size()) + " of " + std::to_string(t.DugMax) + ".",
               colDim);
        if (p.buttons({"Dig a lake tile"}, {sec.digEnabled}) == 0) {
            std::vector<std::string> lines{terrainAt("Dig a lake tile at %d, %d?", x, y),
                                           "It costs nothing, and you can fill it again later."};
            if (!t.CanDigNextTo)
                lines.push_back("(Without " + ps.actionPart.techName(ps.session->catalog()->Book.Terrain.DigConnectedTech) +
                                " a tile may not touch other water.)");
            confirmTerrain("Dig a lake tile?", std::move(lines), "Dig", "dig_water", x, y, "The lake tile is dug.");
        }
    }
    if (sec.plant && p.buttons({"Plant a tree back"}, {true}) == 0)
        confirmTerrain("Plant a tree?", {terrainAt("Plant a tree at %d, %d, where you cleared one?", x, y)}, "Plant",
                       "plant_tree", x, y, "The tree is planted.");
}

std::pair<std::string, std::string> terrainOrders::waterText(std::string name, std::string description,
                                                             const game::Entity& e) const {
    std::optional<knownArea> known;
    if (auto v = ps.cam.heldView()) known = knownArea{v->x, v->y, v->x2, v->y2};
    return waterTextFor(waterKindOf(ps.session->map(), e.X, e.Y, known), std::move(name), std::move(description));
}

}  // namespace desk
