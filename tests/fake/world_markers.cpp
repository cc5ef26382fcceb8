/*
 * Puts a few marching units into the entity list and answers orders about them by searching that
 * same list, where the state of the marches is kept. A march is two entities, a unit with "move"
 * and "set_out" and a "reservation" on its target cell. No id links the two, so they are paired by
 * owner and cell. "marker" reads such a pair and "admin_finish" takes it apart, while "goto" only
 * clamps coordinates. Times are worked out from the clock on request; passing time alone changes
 * no entity here.
 */
#include "fake/world_markers.hpp"

#include <algorithm>
#include <cmath>

#include "fake/util.hpp"
#include "fake/world_ws.hpp"

namespace fake {

using nlohmann::json;

namespace {

// The ground the local world has made so far; "goto" elsewhere lands on its edge.
constexpr int groundLo = -10, groundHi = 40;

// One row of the starting table. The marker and the unit have their own ids, and (x, y) is the
// place on the map now, apart from where the trip began and ends.
struct marcher {
    std::int64_t unit, marker, owner;
    int type, hp, maxHP;
    int fromX, fromY, x, y, toX, toY;
    std::int64_t tripMs, doneMs;  // the whole trip, and how much of it lies behind
};

// The player's scout heading out, an ally's warden passing through, and a
// rival's grunt marching on the castle at (10, 10).
const marcher marchers[] = {
    {900, 901, 7, 19, 100, 100, 11, 9, 8, 7, 5, 6, 600'000, 240'000},
    {902, 903, allyID, 19, 80, 100, 1, 18, 4, 15, 7, 13, 900'000, 300'000},
    {904, 905, 8, 56, 45, 60, 19, 13, 16, 11, 13, 10, 500'000, 200'000},
};



std::string handleOf(std::int64_t owner, const json& me) {
    if (owner == me.value("id", std::int64_t(0))) return me.value("handle", std::string("you"));
    if (owner == allyID) return "Willow";
    if (owner == 8) return "Grimtooth";
    return "player " + std::to_string(owner);
}

// The catalog is built on the first call and kept for later ones. A type it does not list is
// called "Unit".
std::string unitName(int type) {
    static const json cat = villageCatalogJSON();
    for (const auto& o : cat["objects"])
        if (o["id"] == type) return o["name"];
    return "Unit";
}

// The pointer leads into ents itself, so it can be written through, but it must not be used after
// an element is added or erased.
json* findEntityById(json& ents, std::int64_t id) {
    for (auto& e : ents)
        if (e["id"] == id) return &e;
    return nullptr;
}

// The unit marching to a marker: same owner, bound for the marker's cell.
json* unitFor(json& ents, const json& mark) {
    for (auto& e : ents)
        if (e["class"] == "unit" && e["owner"] == mark["owner"] && e.contains("move") &&
            e["move"]["to_x"] == mark["x"] && e["move"]["to_y"] == mark["y"])
            return &e;
    // Null is an ordinary result: a marker may stand without a marching unit, and callers check
    // for it.
    return nullptr;
}

// Builds the answer for one marker from three sources: the marker gives place and owner, me
// decides whether it is "own", and the paired unit gives times and health.
json markerData(json& ents, const json& mark, const json& me) {
    const std::int64_t owner = mark["owner"];
    const std::int64_t now = nowMs();
    json d = {{"tier", owner == me.value("id", std::int64_t(0)) ? "own" : owner == allyID ? "ally" : "other"},
              {"x", mark["x"]},
              {"y", mark["y"]},
              {"owner", {{"handle", handleOf(owner, me)}}}};
    if (owner == allyID) d["empire"] = {{"tag", "WIL"}, {"name", "Willow Court"}};
    if (owner == 8) d["empire"] = {{"tag", "GRM"}, {"name", "Grim Horde"}};
    json* u = unitFor(ents, mark);
    if (!u) {
        // With no unit bound for the cell, the troop counts as arriving now, and the unit, start
        // and percent keys are left out.
        d["arrives_at"] = now;
        d["eta_seconds"] = 0;
        return d;
    }
    const std::int64_t arrives = (*u)["move"]["arrives_at"];
    d["arrives_at"] = arrives;
    // An arrival time already past gives 0 seconds rather than a negative count.
    d["eta_seconds"] = std::max<double>(0, double(arrives - now) / 1000);
    d["unit"] = {{"id", (*u)["id"]}, {"name", unitName((*u)["type"])}, {"hp", u->value("hp", 0)},
                 {"max_hp", u->value("max_hp", 0)}};
    // The world keeps where each troop set out and when; the client never sees these keys.
    if (u->contains("set_out")) {
        const json& s = (*u)["set_out"];
        d["from"] = {{"x", s["x"]}, {"y", s["y"]}};
        const double whole = double(arrives - s["at"].get<std::int64_t>());
        // A trip of no length counts as done, which also avoids dividing by zero. Unit 900 has
        // 240,000 of 600,000 ms behind it at the start, so it shows 40 percent.
        const double done = whole > 0 ? double(now - s["at"].get<std::int64_t>()) / whole : 1;
        d["percent_done"] = int(std::clamp(done, 0.0, 1.0) * 100);
    }
    return d;
}

}  // namespace

// Call this once on a map: the ids are fixed, so a second call would add the same ids again.
void addMarchers(json& ents) {
    const std::int64_t now = nowMs();
    for (const auto& m : marchers) {
        json u = {{"id", m.unit},  {"class", "unit"}, {"type", m.type},  {"x", m.x},
                  {"y", m.y},      {"owner", m.owner}, {"zone", 1},      {"hp", m.hp},
                  {"max_hp", m.maxHP}};
        // The table holds durations, turned here into clock times. For unit 900 the arrival is now
        // + 360,000 ms and the start, in "set_out", is now - 240,000 ms, which keeps the whole
        // trip at 600,000.
        const std::int64_t arrives = now + (m.tripMs - m.doneMs);
        u["move"] = {{"to_x", m.toX}, {"to_y", m.toY}, {"arrives_at", arrives}};
        u["set_out"] = {{"x", m.fromX}, {"y", m.fromY}, {"at", now - m.doneMs}};
        ents.push_back(u);
        ents.push_back({{"id", m.marker}, {"class", "reservation"}, {"type", 0}, {"x", m.toX},
                        {"y", m.toY}, {"owner", m.owner}, {"zone", 1}});
    }
}

std::optional<std::vector<json>> markerOrder(const std::string& op, const json& order, json& ents, const json& me) {
    const json& id = order["id"];
    if (op == "goto") {
        // A missing coordinate becomes null and so fails the whole-number check below, like text
        // or 5.5.
        const json& x = order.contains("x") ? order["x"] : json(), &y = order.contains("y") ? order["y"] : json();
        if (!x.is_number_integer() || !y.is_number_integer())
            return std::vector{refusedFrame(id, "bad_request", "Give whole numbers for x and y.")};
        const std::int64_t tx = x, ty = y;
        // Asking for (50, 5) gives (40, 5) with "moved" true; a target inside the ground comes
        // back unchanged with "moved" false.
        const std::int64_t gx = std::clamp<std::int64_t>(tx, groundLo, groundHi);
        const std::int64_t gy = std::clamp<std::int64_t>(ty, groundLo, groundHi);
        return std::vector{okFrame(id, {{"x", gx}, {"y", gy}, {"moved", gx != tx || gy != ty}})};
    }
    // "admin_finish" also has uses other than "move"; those return nullopt, which tells the caller
    // that the order was not handled here.
    if (op != "marker" && !(op == "admin_finish" && order.value("text", "") == "move")) return std::nullopt;
    const std::int64_t which = order.value("entity", std::int64_t(0));
    json* e = findEntityById(ents, which);
    if (op == "marker") {
        if (!e || (*e)["class"] != "reservation")
            return std::vector{refusedFrame(id, "not_found", "Those troops are no longer on their way.")};
        return std::vector{okFrame(id, markerData(ents, *e, me))};
    }
    // An admin's "arrive now", given the marker or the unit on its way.
    json mark, unit;
    if (e && (*e)["class"] == "reservation") {
        // Copies, not pointers, since the erase below shifts the elements of ents and the frames
        // still need the old marker.
        mark = *e;
        if (json* u = unitFor(ents, mark)) unit = *u;
    } else if (e && (*e)["class"] == "unit" && e->contains("move")) {
        unit = *e;
        for (const auto& r : ents)
            if (r["class"] == "reservation" && r["owner"] == unit["owner"] && r["x"] == unit["move"]["to_x"] &&
                r["y"] == unit["move"]["to_y"])
                mark = r;
    } else {
        return std::vector{refusedFrame(id, "not_found", "Nothing of that is on its way.")};
    }
    // The order's own answer comes first, then the changes. Either half may be null: a marker
    // without a unit is just removed, and a unit without a marker just arrives.
    std::vector<json> frames{okFrame(id, json::object())};
    if (!mark.is_null()) {
        for (auto it = ents.begin(); it != ents.end(); ++it)
            if ((*it)["id"] == mark["id"]) {
                ents.erase(it);
                break;
            }
        frames.push_back({{"type", "change"}, {"kind", "remove"}, {"entity", mark}});
    }
    if (!unit.is_null()) {
        // Looked up afresh by id because erasing the marker may have moved the unit within the
        // array.
        json* u = findEntityById(ents, unit["id"]);
        (*u)["x"] = unit["move"]["to_x"];
        (*u)["y"] = unit["move"]["to_y"];
        // Without "move" the unit no longer pairs with a marker, and finishing it a second time is
        // refused as not on its way.
        u->erase("move");
        u->erase("set_out");
        frames.push_back({{"type", "change"}, {"kind", "add"}, {"entity", *u}});
    }
    return frames;
}

}  // namespace fake
