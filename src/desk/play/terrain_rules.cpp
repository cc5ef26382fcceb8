// The terrain rules apart from the screen: whose castle a cell belongs to,
// which sections show, and the water kinds.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <set>

#include "core/game/catalog.hpp"
#include "core/game/model.hpp"
#include "desk/play/terrain_orders.hpp"

#include <cstdio>
#include "platform/sat.hpp"

namespace desk {

// Holds the terrain decisions that need no screen: every function works from its arguments and
// keeps no state. terrainKey picks the castle whose answer applies, terrainSectionsFor turns that
// answer into flags, and terrainQuestionFor words the chosen change; waterKindOf measures a body
// of water for waterTextFor to describe. Where castle areas overlap, the first castle in the list
// wins. With radius 5 a castle at (10, 10) covers 5 to 15 on both axes, and the differences are
// taken in long long so that far coordinates cannot overflow.
std::optional<std::pair<int, int>> terrainKey(const game::Player& me, int radius, int x, int y) {
    for (const auto& c : me.Castles)
        if (std::llabs(static_cast<long long>(x) - c.X) <= radius && std::llabs(static_cast<long long>(y) - c.Y) <= radius)
            return std::pair{c.X, c.Y};
    return std::nullopt;
}

bool inList(const std::vector<game::XY>& list, int x, int y) {
    return std::any_of(list.begin(), list.end(), [&](const game::XY& c) { return c.X == x && c.Y == y; });
}

// Flood fills from (x, y) while widening a bounding box, then compares the box with the number of
// cells found. A cell without water gives none.
std::pair<waterKind, int> waterKindOf(const game::Map& m, int x, int y, const std::optional<knownArea>& known) {
    std::set<std::pair<int, int>> water;
    // The walk only fills the local set; nothing of the map is called inside it.
    m.Each([&](const game::Entity& e) {
        if (e.Type == game::NatureWater && e.Class == "nature") water.insert({e.X, e.Y});
    });
    if (!water.contains({x, y})) return {waterKind::none, 0};
    std::set<std::pair<int, int>> seen{{x, y}};
    std::deque<std::pair<int, int>> todo{{x, y}};
    int x0 = x, y0 = y, x1 = x, y1 = y;
    while (!todo.empty()) {
        auto [cx, cy] = todo.front();
        todo.pop_front();
        // All eight neighbours count, so tiles that touch only at a corner are one body. The cell
        // itself is in seen already and is skipped.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                // The saturating add keeps a cell at the limit of int from overflowing.
                std::pair<int, int> n{platform::satAdd(cx, dx), platform::satAdd(cy, dy)};
                if (!water.contains(n) || seen.contains(n)) continue;
                seen.insert(n);
                todo.push_back(n);
                x0 = std::min(x0, n.first), x1 = std::max(x1, n.first);
                y0 = std::min(y0, n.second), y1 = std::max(y1, n.second);
                // A tenth cell cannot fit in a 3 x 3 lake, so the walk stops there. This comes
                // before the edge test: a body this big is a river even if part of it lies out of
                // view.
                if (seen.size() > std::size_t(maxLakeSide * maxLakeSide)) return {waterKind::river, 0};
            }
    }
    // The box and a ring of one cell around it must be known. With x1 = 5 and x2 = 5 the column at
    // 6 is unknown and may hold more water, so no kind is given.
    if (known && (static_cast<long long>(x0) - 1 < known->x0 || static_cast<long long>(y0) - 1 < known->y0 ||
                  static_cast<long long>(x1) + 1 > known->x2 || static_cast<long long>(y1) + 1 > known->y2))
        return {waterKind::none, 0};
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // A lake is a completely filled square. Four cells in a 2 x 2 box make a lake of side 2; three
    // cells in the same box, or a 3 x 1 strip, make a river.
    if (w == h && w <= maxLakeSide && seen.size() == std::size_t(w * h)) return {waterKind::lake, w};
    return {waterKind::river, 0};
}

std::pair<std::string, std::string> waterTextFor(std::pair<waterKind, int> kind, std::string name,
                                                 std::string description) {
    if (kind.first == waterKind::lake)
        return {"Lake (" + std::to_string(kind.second) + " x " + std::to_string(kind.second) + ")",
                "A lake. Nothing can be built on water and no troop can cross it."};
    if (kind.first == waterKind::river)
        return {"River", "A river. Nothing can be built on water and no troop can cross it."};
    return {std::move(name), std::move(description)};
}

terrainSections terrainSectionsFor(const game::TerrainInfo& t, int natureType, int x, int y) {
    terrainSections s;
    if (natureType == game::NatureTree) {
        s.treeClear = t.CanClear;
        return s;
    }
    if (natureType == game::NatureWater) {
        s.fill = inList(t.Dug, x, y);
        // The section shows for any dug tile, but its button works only while the castle may dig.
        s.fillEnabled = s.fill && t.CanDig;
        return s;
    }
    if (natureType != 0) return s;
    // Planting hangs on the right to clear, and only cells the castle has cleared qualify.
    s.plant = t.CanClear && inList(t.Cleared, x, y);
    s.dig = t.CanDig;
    // With DugMax 4, three dug tiles leave the button enabled and four disable it, while dig keeps
    // the section visible.
    s.digEnabled = t.CanDig && int(t.Dug.size()) < t.DugMax;
    s.cell = s.dig || s.plant;
    return s;
}

namespace {

// fmt must hold exactly two %d, for x and then y. Text beyond 199 characters is cut off.
std::string atCell(const char* fmt, int x, int y) {
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, x, y);
    return buf;
}

}  // namespace

terrainQuestion terrainQuestionFor(terrainChange c, int x, int y, const std::string& apartTech) {
    switch (c) {
    case terrainChange::dig: {
        terrainQuestion q{"Dig a lake tile?",
                          {atCell("Dig a lake tile at %d, %d?", x, y), "It costs nothing, and you can fill it again later."},
                          "Dig",
                          "dig_water",
                          "The lake tile is dug."};
        // Only digging uses apartTech; the other changes ignore it.
        if (!apartTech.empty()) q.lines.push_back("(Without " + apartTech + " a tile may not touch other water.)");
        return q;
    }
    case terrainChange::fill:
        return {"Fill this lake tile?",
                {atCell("The lake tile at %d, %d becomes ground again.", x, y),
                 "It costs nothing, and you can dig it again later."},
                "Fill tile",
                "fill_water",
                "The tile is filled."};
    case terrainChange::clear:
        return {"Clear this tree?",
                {atCell("The tree at %d, %d is removed (the sawmills beside it lose its bonus).", x, y),
                 "It costs nothing, and you can plant it back later."},
                "Clear tree",
                "clear_tree",
                "The tree is cleared."};
    case terrainChange::plant:
        return {"Plant a tree?", {atCell("Plant a tree at %d, %d, where you cleared one?", x, y)}, "Plant", "plant_tree",
                "The tree is planted."};
    }
    // Reached only by a value outside the enum, and gives an empty question.
    return {};
}

}  // namespace desk
