/*
 * Carries out a player's orders to tear down buildings, change terrain and send settlers, working
 * on JSON state the caller owns. settlingOrder wraps that state in a view and hands it by op to
 * one of three handlers, which run their checks in order and answer with a refusal frame before
 * the map or the player record is touched. An accepted change returns the ok frame first, then the
 * map change, then the player record if it changed. The info ops share their computed answer with
 * the orders that act on it. Pointers into the entity list go stale when it grows or shrinks, so
 * handlers copy what they need first.
 */
#include "fake/world_settlers.hpp"
#include "fake/world_population.hpp"

#include "fake/util.hpp"
#include "fake/world_minimap.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace fake {

using nlohmann::json;

namespace {

// A missing key, a null or a value of another type reads as 0, so callers can test optional fields
// such as research or workers without checking for them first.
std::int64_t sNum(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}
// Copies the whole player record at the moment of the call, so it has to be built after the last
// change to the record.
json sMe(const json& me) { return {{"type", "me"}, {"player", me}}; }

constexpr const char* sResKeys[] = {"food", "iron", "gold", "wood"};
// 86,400,000 ms; the clock passed in as now and a building's built_at are compared in
// milliseconds.
constexpr std::int64_t dayMs = 24LL * 3600 * 1000;
// Standing castles are recognised by their catalogue role, and castleType is used just to found
// one. The catalogue must therefore give that type the role "castle", or castleAt would not find
// the new castle.
constexpr int treeType = 1, waterType = 194, castleType = 2;

// Bundles references for the length of one order and owns nothing, so it must not outlive the
// settlingOrder call whose parameters it points at.
struct settleView {
    Settling& s;
    Works& w;
    WorksWorld& world;
    std::int64_t now;

    const json* object(std::int64_t type) const {
        for (const auto& o : world.cat["objects"])
            if (sNum(o, "id") == type) return &o;
        return nullptr;
    }
    // A type that is not in the catalogue, or that has no role there, gives an empty string and so
    // matches none of the roles tested here.
    std::string role(std::int64_t type) const {
        const json* o = object(type);
        return o ? o->value("role", "") : "";
    }
    // The pointer leads into the entity array itself, so edits through it change the map, and a
    // push_back or erase on that array makes it stale.
    json* entity(std::int64_t id) {
        for (auto& e : world.ents)
            if (sNum(e, "id") == id) return &e;
        return nullptr;
    }
    // A missing owner reads as 0, the same as the owner of planted trees and dug water, so this
    // holds only while the player's own id is not 0.
    bool mine(const json& e) const { return sNum(e, "owner") == sNum(world.me, "id"); }
    // The first of the player's castles (in the record's order) whose area holds the cell.
    json* castleAt(std::int64_t x, std::int64_t y) {
        // The area is a square with both edges included: with radius 8, a castle at x 10 holds
        // columns 2 to 18.
        const std::int64_t r = sNum(world.rules["castle"], "radius");
        for (const auto& c : world.me["castles"]) {
            if (std::llabs(sNum(c, "x") - x) > r || std::llabs(sNum(c, "y") - y) > r) continue;
            for (auto& e : world.ents)
                if (mine(e) && sNum(e, "x") == sNum(c, "x") && sNum(e, "y") == sNum(c, "y") &&
                    role(sNum(e, "type")) == "castle")
                    return &e;
        }
        return nullptr;
    }
    // Tech 0 in the rules means that nothing is required, so it passes even without a castle.
    // Otherwise the number has to stand in the castle entity's own techs list.
    bool hasTech(const json* castle, std::int64_t t) const {
        if (t == 0) return true;
        if (!castle || !castle->contains("techs")) return false;
        const json& l = (*castle)["techs"];
        return std::any_of(l.begin(), l.end(), [&](const json& v) { return v.is_number() && v.get<std::int64_t>() == t; });
    }
    // Collects whatever stands on the cell, of any class or owner, so an empty result is what the
    // handlers take as free ground.
    std::vector<json*> at(std::int64_t x, std::int64_t y) {
        std::vector<json*> out;
        for (auto& e : world.ents)
            if (sNum(e, "x") == x && sNum(e, "y") == y) out.push_back(&e);
        return out;
    }
    // Besides building the answer, this gives a castle seen for the first time its two empty
    // arrays. terrainOrder calls it before taking references to those lists, so that it finds
    // arrays and not nulls.
    json info(const json& castle) {
        const json& t = world.rules["terrain"];
        const std::int64_t id = sNum(castle, "id");
        if (!s.dug.contains(id)) s.dug[id] = json::array();
        if (!s.cleared.contains(id)) s.cleared[id] = json::array();
        return {{"castle", id},
                {"dug", s.dug[id]},
                {"cleared", s.cleared[id]},
                {"dug_max", sNum(t, "dug_water_max")},
                {"can_clear", hasTech(&castle, sNum(t, "clear_tree_tech"))},
                {"can_dig", hasTech(&castle, sNum(t, "dig_water_tech"))},
                {"can_dig_next_to", hasTech(&castle, sNum(t, "dig_connected_tech"))}};
    }
};

bool holdsCell(const json& list, std::int64_t x, std::int64_t y) {
    return std::any_of(list.begin(), list.end(), [&](const json& c) { return sNum(c, "x") == x && sNum(c, "y") == y; });
}
// Builds a new list without the cell, which also removes duplicates of it, and leaves the list an
// empty array when nothing remains.
void dropCell(json& list, std::int64_t x, std::int64_t y) {
    json out = json::array();
    for (const auto& c : list)
        if (sNum(c, "x") != x || sNum(c, "y") != y) out.push_back(c);
    list = out;
}

// The demolition quote of a building of the player.
json quote(settleView& v, const json& b) {
    const std::int64_t id = sNum(b, "id");
    const std::string role = v.role(sNum(b, "type"));
    const json* o = v.object(sNum(b, "type"));
    const json cost = o && o->contains("cost") ? (*o)["cost"] : json::object();
    json q = {{"busy", false}, {"percent", 0}, {"reason", ""}, {"refund", json::object()}, {"lost", json::object()}};
    q["pop_now"] = sNum(v.world.me, "pop");
    // The limit is asked for with this building's id. If there is no answer, the record's max_pop
    // is used, less 5 for a house: 20 would become 15.
    const auto limit = populationLimit(v.world, v.now, id);
    q["pop_after"] = limit ? *limit : sNum(v.world.me, "max_pop") - (role == "house" ? 5 : 0);
    q["storage_after"] = sNum(v.world.me, "max_storage") - (role == "barn" ? 1000 : 0);
    // The first match names the reason, so a building with both a queue and workers reports the
    // queue. Population comes last, and applies when fewer people could live here afterwards than
    // do now.
    if (!v.w.queues[id].empty()) q["busy_why"] = "queue";
    else if (sNum(b, "workers") > 0) q["busy_why"] = "workers";
    else if (sNum(b, "research") != 0) q["busy_why"] = "research";
    else if (v.w.readySettlers[id] > 0) q["busy_why"] = "settlers";
    else if (sNum(q, "pop_after") < sNum(q, "pop_now")) q["busy_why"] = "population";
    q["busy"] = q.contains("busy_why");
    bool anyCost = false;
    for (const char* r : sResKeys) anyCost = anyCost || sNum(cost, r) > 0;
    // The order decides the refund: an upgraded or free building gives nothing back, even if it is
    // new. A missing level counts as 1. Use or an age of more than a day halves the refund, and a
    // building without built_at counts as fresh.
    if (std::max<std::int64_t>(sNum(b, "level"), 1) > 1) q["reason"] = "upgraded";
    else if (!anyCost) q["reason"] = "free";
    else if (v.w.used[id]) q["reason"] = "used", q["percent"] = 50;
    else if (b.contains("built_at") && v.now - sNum(b, "built_at") > dayMs) q["reason"] = "old", q["percent"] = 50;
    else q["reason"] = "fresh", q["percent"] = 100;
    for (const char* r : sResKeys) {
        // Integer division rounds down, so a cost of 25 at 50 percent gives back 12. Zero amounts
        // are left out of the answer.
        if (const std::int64_t back = sNum(cost, r) * sNum(q, "percent") / 100; back > 0) q["refund"][r] = back;
        // Compares the stock held now with the storage left afterwards: 1000 gold against 500
        // names 500 as lost.
        if (const std::int64_t over = sNum(v.world.me, r) - sNum(q, "storage_after"); over > 0) q["lost"][r] = over;
    }
    return q;
}

// The quote op stops after the ownership and castle checks, so it answers for a busy building too
// and shows why it is busy; the real order refuses that building.
std::optional<std::vector<json>> demolishOrder(settleView& v, const std::string& op, const json& m) {
    const json& id = m["id"];
    json* b = v.entity(sNum(m, "entity"));
    if (!b) return std::vector<json>{refusedFrame(id, "not_found", "That building is gone.")};
    if (!v.mine(*b) || b->value("class", "") != "building")
        return std::vector<json>{refusedFrame(id, "forbidden", "That is not your building.")};
    if (v.role(sNum(*b, "type")) == "castle")
        return std::vector<json>{refusedFrame(id, "forbidden", "A castle cannot be demolished.")};
    json q = quote(v, *b);
    if (op == "demolish_info") return std::vector<json>{okFrame(id, q)};
    if (q["busy"]) return std::vector<json>{refusedFrame(id, "busy", "That building is still in use.")};
    const std::int64_t storage = sNum(q, "storage_after");
    // The refund is added before the cap, so what does not fit into the remaining storage is
    // dropped: 480 wood plus a refund of 50 under a cap of 500 ends at 500.
    for (const char* r : sResKeys)
        v.world.me[r] = std::min(storage, sNum(v.world.me, r) + sNum(q["refund"], r));
    v.world.me["max_storage"] = storage;
    v.world.me["max_pop"] = sNum(q, "pop_after");
    // Copied before the erase, which moves later entities down and would leave b pointing at
    // another one. The remove frame needs the full entity as well.
    const json gone = *b;
    auto& ents = v.world.ents;
    for (std::size_t i = 0; i < ents.size(); ++i)
        if (sNum(ents[i], "id") == sNum(gone, "id")) {
            ents.erase(i);
            break;
        }
    return std::vector<json>{okFrame(id, q), json{{"type", "change"}, {"kind", "remove"}, {"entity", gone}},
                             sMe(v.world.me)};
}

// The castle whose area holds the cell decides the techs, the digging limit and the lists used.
// With overlapping areas that is the first castle in the player's record.
std::optional<std::vector<json>> terrainOrder(settleView& v, const std::string& op, const json& m) {
    const json& id = m["id"];
    const std::int64_t x = sNum(m, "x"), y = sNum(m, "y");
    json* castle = v.castleAt(x, y);
    if (!castle) return std::vector<json>{refusedFrame(id, "outside_territory", "That cell is outside your castles' areas.")};
    json info = v.info(*castle);
    if (op == "terrain_info") return std::vector<json>{okFrame(id, info)};
    const std::int64_t cid = sNum(*castle, "id");
    json& dug = v.s.dug[cid];
    json& cleared = v.s.cleared[cid];
    const std::string what = m.value("text", "");
    auto here = v.at(x, y);
    // Both type and class must match, so a building with the same type number is not mistaken for
    // a tree or water.
    auto natureOf = [&](int type) -> json* {
        for (json* e : here)
            if (sNum(*e, "type") == type && e->value("class", "") == "nature") return e;
        return nullptr;
    };
    // Takes its copy first, since e points into the array being erased from. The pointers in here
    // are stale afterwards, so this has to be the last step of a change.
    auto remove = [&](json* e) {
        const json gone = *e;
        auto& ents = v.world.ents;
        for (std::size_t i = 0; i < ents.size(); ++i)
            if (sNum(ents[i], "id") == sNum(gone, "id")) {
                ents.erase(i);
                break;
            }
        return json{{"type", "change"}, {"kind", "remove"}, {"entity", gone}};
    };
    auto add = [&](int type) {
        // The new entity takes the castle's zone. That is read before the push_back, which may
        // move the array and leave the castle pointer stale.
        json e = {{"id", v.world.nextEntity++}, {"class", "nature"}, {"type", type}, {"x", x}, {"y", y}, {"owner", 0},
                  {"zone", sNum(*castle, "zone")}};
        v.world.ents.push_back(e);
        return json{{"type", "change"}, {"kind", "add"}, {"entity", e}};
    };
    if (what == "clear_tree") {
        if (!info["can_clear"]) return std::vector<json>{refusedFrame(id, "needs_tech", "Research tree clearing first.")};
        json* tree = natureOf(treeType);
        if (!tree) return std::vector<json>{refusedFrame(id, "bad_request", "There is no tree there.")};
        cleared.push_back({{"x", x}, {"y", y}});
        return std::vector<json>{okFrame(id), remove(tree)};
    }
    if (what == "plant_tree") {
        // Planting undoes an earlier clearing: it needs the same tech and a cell on this castle's
        // cleared list. The cell then leaves the list, so one clearing allows one planting.
        if (!info["can_clear"] || !holdsCell(cleared, x, y))
            return std::vector<json>{refusedFrame(id, "bad_request", "You did not clear a tree there.")};
        if (!here.empty()) return std::vector<json>{refusedFrame(id, "occupied", "Something is in the way there.")};
        dropCell(cleared, x, y);
        return std::vector<json>{okFrame(id), add(treeType)};
    }
    if (what == "dig_water") {
        if (!info["can_dig"]) return std::vector<json>{refusedFrame(id, "needs_tech", "Research lake digging first.")};
        // Counts the tiles currently on the list, so filling one makes room again. With a limit of
        // 3, the fourth tile is refused.
        if (sNum(info, "dug_max") <= std::int64_t(dug.size()))
            return std::vector<json>{refusedFrame(id, "limit", "This castle has dug as many lake tiles as it may.")};
        if (!here.empty()) return std::vector<json>{refusedFrame(id, "occupied", "Something is in the way there.")};
        // Without the joining tech, the eight neighbours are searched, diagonals included. The
        // centre cell is scanned too, but it is already known to be empty.
        if (!info["can_dig_next_to"])
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    for (json* e : v.at(x + dx, y + dy))
                        if (sNum(*e, "type") == waterType)
                            return std::vector<json>{refusedFrame(id, "touches_water", "A new tile may not touch other water.")};
        dug.push_back({{"x", x}, {"y", y}});
        return std::vector<json>{okFrame(id), add(waterType)};
    }
    if (what == "fill_water") {
        json* water = natureOf(waterType);
        // Both are needed: the list proves that this castle dug the tile, and the entity is what
        // gets removed. Natural lakes are never on the list and so cannot be filled.
        if (!holdsCell(dug, x, y) || !water)
            return std::vector<json>{refusedFrame(id, "bad_request", "You did not dig a lake tile there.")};
        dropCell(dug, x, y);
        return std::vector<json>{okFrame(id), remove(water)};
    }
    return std::vector<json>{refusedFrame(id, "bad_request", "Unknown terrain change.")};
}

std::optional<std::vector<json>> settlerOrder(settleView& v, const std::string& op, const json& m) {
    const json& id = m["id"];
    json* b = v.entity(sNum(m, "entity"));
    if (!b) return std::vector<json>{refusedFrame(id, "not_found", "That castle is gone.")};
    if (!v.mine(*b) || v.role(sNum(*b, "type")) != "castle")
        return std::vector<json>{refusedFrame(id, "forbidden", "That is not your castle.")};
    const std::int64_t cid = sNum(*b, "id");
    if (v.w.readySettlers[cid] <= 0) return std::vector<json>{refusedFrame(id, "no_settler", "No settler waits here.")};
    // A local copy, so the zone pointer picked from it below stays valid while the world changes.
    const json zones = v.s.zones.empty() ? zonesJSON() : v.s.zones;
    const std::int64_t castles = std::int64_t(v.world.me["castles"].size());
    const std::int64_t limit = sNum(v.world.rules["settlers"], "max_castles");
    if (op == "settler_zones") {
        json marks = json::array();
        for (const auto& c : v.world.me["castles"])
            marks.push_back({{"zone", sNum(c, "zone")},
                             {"col", (sNum(c, "x") % v.s.zoneSide) * 4 / v.s.zoneSide},
                             {"row", (sNum(c, "y") % v.s.zoneSide) * 4 / v.s.zoneSide},
                             {"kind", "mine"}});
        return std::vector<json>{okFrame(id, {{"zones", zones},
                                              {"ready", v.w.readySettlers[cid]},
                                              {"castles", castles},
                                              {"limit", limit},
                                              {"empire", v.world.me.value("empire", "")},
                                              {"marks", marks},
                                              {"size", 4}})};
    }
    const std::int64_t n = sNum(m, "n");
    const json* zone = nullptr;
    for (const auto& z : zones)
        if (sNum(z, "number") == n) zone = &z;
    if (!zone) return std::vector<json>{refusedFrame(id, "bad_request", "There is no such zone.")};
    // A limit of 0, or none in the rules, means no limit. This comes before the zone's own checks,
    // so a player at the limit hears of that first.
    if (limit > 0 && castles >= limit)
        return std::vector<json>{refusedFrame(id, "castle_limit", "You hold as many castles as you may.")};
    if (!zone->value("eligible", false))
        return std::vector<json>{refusedFrame(id, "zone_closed", "A settler of yours cannot go to that zone.")};
    if (zone->value("far", false) && !m.value("confirm_far", false))
        return std::vector<json>{refusedFrame(id, "settler_far", "That zone is very far from your castles.")};
    // The first free cell from the zone's middle, walking outwards along its row.
    const std::int64_t side = v.s.zoneSide;
    // With a side of 40, the zone at grid (1, 1) starts the search at (60, 60). If that cell is
    // taken, (61, 60) is tried next.
    const std::int64_t y = sNum(*zone, "gy") * side + side / 2;
    std::int64_t x = sNum(*zone, "gx") * side + side / 2;
    while (!v.at(x, y).empty()) ++x;
    json castle = {{"id", v.world.nextEntity++}, {"class", "building"}, {"type", castleType}, {"x", x}, {"y", y},
                   {"owner", sNum(v.world.me, "id")}, {"zone", n}, {"level", 1}, {"hp", 1000}, {"max_hp", 1000}};
    v.world.ents.push_back(castle);
    // The record must repeat the entity's exact cell, because castleAt pairs the two by position.
    v.world.me["castles"].push_back({{"x", x}, {"y", y}, {"zone", n}});
    v.world.me["castle_techs"].push_back({{"x", x}, {"y", y}, {"techs", json::array()}, {"researching", json::array()}});
    --v.w.readySettlers[cid];
    // The record's total falls along with this castle's own count, but is held at 0 if it was
    // missing or already spent.
    v.world.me["settlers_ready"] = std::max<std::int64_t>(sNum(v.world.me, "settlers_ready") - 1, 0);
    return std::vector<json>{okFrame(id, {{"zone", n}, {"x", x}, {"y", y}}),
                             json{{"type", "change"}, {"kind", "add"}, {"entity", castle}}, sMe(v.world.me)};
}

}  // namespace

// The four zones form a 2 by 2 grid. Flags such as far are set just where they apply, so readers
// must supply a default for the rest.
json zonesJSON() {
    auto zone = [](int n, int gx, int gy, bool eligible, const char* reason) {
        return json{{"number", n}, {"gx", gx},       {"gy", gy},     {"eligible", eligible}, {"reason", reason},
                    {"percent", 20 * n}, {"players", n}, {"villages", 3}, {"name", zoneNameOf(n)}};
    };
    json z = json::array();
    z.push_back(zone(1, 0, 0, true, ""));
    z.back()["default"] = true;
    z.back()["mine"] = 1;
    z.push_back(zone(2, 1, 0, true, ""));
    z.back()["recommended"] = true;
    z.push_back(zone(3, 0, 1, false, "it is full"));
    z.back()["enemy_warn"] = true;
    z.back()["enemies"] = 3;
    z.push_back(zone(4, 1, 1, true, ""));
    z.back()["far"] = true;
    return z;
}

std::optional<std::vector<json>> settlingOrder(Settling& s, Works& w, WorksWorld world, const json& m,
                                                std::int64_t now) {
    const std::string op = m.value("op", "");
    // The view refers to the world parameter of this call, so the handlers have to return finished
    // frames and keep no part of it.
    settleView v{s, w, world, now};
    if (op == "demolish_info" || op == "demolish") return demolishOrder(v, op, m);
    if (op == "terrain_info" || op == "terrain") return terrainOrder(v, op, m);
    if (op == "settler_zones" || op == "send_settler") return settlerOrder(v, op, m);
    return std::nullopt;
}

}  // namespace fake
