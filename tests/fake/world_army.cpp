/*
 * Resolves the army orders against the world's entity list and hands back the frames to send.
 * armyOrder picks a handler by op; the handler finds the unit through unitOf, or unit and target
 * through sidesOf, and answers with one refusal frame or with its result. The two asking ops only
 * quote costs and risks, while move and attack spend energy and edit entities in place. A walk is
 * stored as a goal and an arrival time, so the unit stays on its old cell until armyArrivals is
 * called at or after that time. Arrivals and attacks end in dropMarkers, which may rebuild the
 * list.
 */
#include "fake/world_army.hpp"

#include "fake/util.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace fake {

using nlohmann::json;

namespace {

// A walk of 5 cells costs 10 energy and takes 15000 ms, on the same millisecond clock as now.
constexpr int walkEnergyPerCell = 2;
constexpr std::int64_t walkMsPerCell = 3000;
constexpr int attackEnergy = 10;
// Inclusive, in the steps that cells counts: a target 8 cells off can be hit, one 9 off cannot.
constexpr int attackRange = 8;
constexpr int bunkerReach = 2;
// Percent added for an edge in race and in class; attack applies them one after the other, so the
// second works on the already raised value.
constexpr int racePct = 10, typePct = 20;



// The pointer leads into the array itself, so edits through it change the world; it is good only
// until the list is rebuilt.
json* find(json& ents, std::int64_t id) {
    for (auto& e : ents)
        if (e.value("id", std::int64_t(0)) == id) return &e;
    return nullptr;
}

// The catalog must hold "objects": a lookup on const json does not create a missing key. An
// unknown type gives null, which the three readers below turn into an empty string or 0.
const json* object(const json& catalog, int type) {
    for (const auto& o : catalog["objects"])
        if (o.value("id", 0) == type) return &o;
    return nullptr;
}

std::string role(const json& catalog, const json& e) {
    const json* o = object(catalog, e.value("type", 0));
    return o ? o->value("role", "") : "";
}

std::string name(const json& catalog, const json& e) {
    const json* o = object(catalog, e.value("type", 0));
    return o ? o->value("name", "") : "";
}

int race(const json& catalog, const json& e) {
    const json* o = object(catalog, e.value("type", 0));
    return o ? o->value("race", 0) : 0;
}

// Distance with diagonal steps counted as one: from 2,3 to 5,10 it is max(3, 7) = 7.
int cells(const json& a, int x, int y) {
    return std::max(std::abs(a.value("x", 0) - x), std::abs(a.value("y", 0) - y));
}

// Energy grows at its rate since it was counted, up to the maximum.
int energyNow(const json& e, std::int64_t now) {
    // With energy 40, a rate of 0.5 per second and 10000 ms gone by, this gives 40 + 5 = 45.
    // Without a time of counting (energy_at 0 or missing) nothing grows, and the cast to int drops
    // a started point.
    double v = e.value("energy", 0);
    if (auto at = e.value("energy_at", std::int64_t(0)); at > 0) v += double(now - at) * e.value("energy_rate", 0.0) / 1000;
    return int(std::clamp(v, 0.0, double(std::max(e.value("max_energy", 0), 0))));
}

// A unit without a maximum (one just trained, say) keeps no account of energy.
bool tired(const json& e, int cost, std::int64_t now) { return e.value("max_energy", 0) > 0 && energyNow(e, now) < cost; }

// The growth up to now is booked first and the count restarts at now; leaving energy_at as it was
// would credit the same time twice. Callers test tired beforehand, which keeps the result from
// going below zero.
void spend(json& e, int amount, std::int64_t now) {
    if (e.value("max_energy", 0) <= 0) return;
    e["energy"] = energyNow(e, now) - amount;
    e["energy_at"] = now;
}

// An entity without hit points of its own counts as having 100.
std::int64_t hp(const json& e) { return e.value("hp", std::int64_t(100)); }

// Troop classes and strengths by role.
std::string troopClassOf(const std::string& r) {
    // "none" and "other" appear in no pair of classBeats, so a king gains and suffers no class
    // bonus.
    if (r == "soldier") return "infantry";
    if (r == "mounted") return "cavalry";
    if (r == "siege") return "siege";
    if (r == "king") return "none";
    return "other";
}
int attackOf(const std::string& r) { return r == "mounted" ? 20 : r == "king" ? 18 : r == "siege" ? 24 : 14; }
// The unit flag picks the scale: walls for buildings, 15 when the role is not listed, and the much
// lower troop values for units.
int defenseOf(const std::string& r, bool unit) {
    if (!unit) return r == "castle" ? 40 : r == "bunker" ? 30 : 15;
    return r == "king" ? 12 : r == "mounted" ? 11 : 10;
}
// Elves outfight goblins; cavalry rides down infantry, infantry overruns siege.
bool raceBeats(int a, int b) { return a == 1 && b == 2; }
// An empty class, which attack uses for a building, neither beats nor is beaten.
bool classBeats(const std::string& a, const std::string& b) {
    return (a == "cavalry" && b == "infantry") || (a == "infantry" && b == "siege");
}

// A unit of the player: the order's own entity, or the refusal to send.
struct ownUnit {
    // Set exactly when refused is empty, so callers test refused before they touch it.
    json* unit = nullptr;
    std::optional<json> refused;
};
// A missing entity is "not_found"; one that exists but belongs to someone else, or is no unit, is
// "forbidden".
ownUnit unitOf(const json& m, json& ents, const json& me) {
    const json& id = m["id"];
    json* u = find(ents, m.value("entity", std::int64_t(0)));
    if (!u) return {nullptr, refusedFrame(id, "not_found", "")};
    if ((*u)["owner"] != me["id"] || (*u)["class"] != "unit")
        return {nullptr, refusedFrame(id, "forbidden", "")};
    return {u, std::nullopt};
}

// The first enemy bunker whose reach covers the cell, as the warning words it.
std::string bunkerNear(const json& ents, const json& me, const json& catalog, int x, int y) {
    // Only the goal is tested, not the cells on the way. With a reach of 2, a bunker at 10,10
    // covers 8 to 12 on both axes. Buildings of owner 0 raise no warning, and an empty string
    // means no risk.
    for (const auto& e : ents)
        if (e["owner"] != me["id"] && e.value("owner", 0) != 0 && e["class"] == "building" &&
            role(catalog, e) == "bunker" && cells(e, x, y) <= bunkerReach)
            return "The " + name(catalog, e) + " at " + std::to_string(e.value("x", 0)) + ", " +
                   std::to_string(e.value("y", 0)) + " could shoot this unit there.";
    return "";
}

// Reservations do not block, nor does the unit itself, so an order to its own cell passes. A unit
// on the march still holds the cell it set out from, as its x and y change only on arrival.
bool occupied(const json& ents, const json& unit, int x, int y) {
    for (const auto& e : ents)
        if (e.value("x", 0) == x && e.value("y", 0) == y && e["class"] != "reservation" && e["id"] != unit["id"])
            return true;
    return false;
}

// The markers on the goals of these trips ({owner, x, y} each) leave the map;
// the frames that say so.
std::vector<json> dropMarkers(json& ents, const std::vector<json>& trips) {
    std::vector<json> out;
    // With no trips the list stays as it is, and pointers into it stay good.
    if (trips.empty()) return out;
    json kept = json::array();
    for (auto& e : ents) {
        // The owner has to match too, so another player's marker on the same cell stays.
        const bool marker = e["class"] == "reservation" && std::any_of(trips.begin(), trips.end(), [&](const json& r) {
                                return r["owner"] == e["owner"] && r["x"] == e["x"] && r["y"] == e["y"];
                            });
        if (marker) out.push_back({{"type", "change"}, {"kind", "remove"}, {"entity", {{"id", e["id"]}}}});
        else kept.push_back(std::move(e));
    }
    // Elements were moved into a new array, so pointers and references taken from the old one must
    // not be used after this.
    ents = std::move(kept);
    return out;
}

// Reads "move", so it has to be called while the unit still carries it.
json tripOf(const json& unit) {
    return {{"owner", unit["owner"]}, {"x", unit["move"]["to_x"]}, {"y", unit["move"]["to_y"]}};
}

// Quotes the price of a walk without spending or starting anything; the distance and cost are
// worked out just as move does it.
std::vector<json> moveOptions(const json& m, json& ents, const json& me, const json& catalog, std::int64_t now) {
    auto [u, no] = unitOf(m, ents, me);
    if (no) return {*no};
    const int x = m.value("x", 0), y = m.value("y", 0), d = cells(*u, x, y);
    const int cost = d * walkEnergyPerCell, energy = energyNow(*u, now);
    // Duration is in nanoseconds: 3 cells are 9000 ms, sent as 9000000000, which needs the 64-bit
    // product. For a unit without a maximum, unit_energy reads 0 while plain_ok is still true,
    // because tired exempts it.
    json q = {{"plain",
               {{"Distance", d},
                {"Duration", std::int64_t(d) * walkMsPerCell * 1'000'000},
                {"EnergyCost", cost},
                {"Instant", d == 0}}},
              {"plain_ok", !tired(*u, cost, now)},
              {"unit_energy", energy}};
    if (auto risk = bunkerNear(ents, me, catalog, x, y); !risk.empty()) q["bunker_risk"] = {{"message", risk}};
    return {okFrame(m["id"], q)};
}

// The refusals all come before spend, so a refused order costs nothing and leaves the unit's walk
// alone. An accepted one overwrites whatever trip the unit was on.
std::vector<json> move(const json& m, json& ents, const json& me, const json& catalog, std::int64_t now) {
    const json& id = m["id"];
    auto [u, no] = unitOf(m, ents, me);
    if (no) return {*no};
    const int x = m.value("x", 0), y = m.value("y", 0), d = cells(*u, x, y);
    if (m.contains("teleport")) return {refusedFrame(id, "no_teleporter", "There is no teleporter on the way.")};
    if (occupied(ents, *u, x, y)) return {refusedFrame(id, "occupied", "Something is in the way there.")};
    const int cost = d * walkEnergyPerCell;
    if (tired(*u, cost, now)) return {refusedFrame(id, "not_enough_energy", "The unit has too little energy.")};
    // The bunker only asks for a second look: the same order sent again with confirm_bunker goes
    // through.
    if (auto risk = bunkerNear(ents, me, catalog, x, y); !risk.empty() && !m.value("confirm_bunker", false)) {
        json r = refusedFrame(id, "bunker_risk", "");
        r["detail"] = {{"message", risk}};
        return {r};
    }
    // Energy and trip are written before the frames are built, because the update frame carries a
    // copy of the whole entity.
    spend(*u, cost, now);
    const std::int64_t ms = std::int64_t(d) * walkMsPerCell;
    (*u)["move"] = {{"to_x", x}, {"to_y", y}, {"arrives_at", now + ms}};
    // Here the time is in seconds, unlike the nanoseconds of move_options: 4 cells give 12.0
    // seconds and 8 energy.
    return {okFrame(id, {{"distance", d}, {"seconds", double(ms) / 1000}, {"energy_cost", cost}, {"instant", false}}),
            json{{"type", "change"}, {"kind", "update"}, {"entity", *u}}};
}

// The target of an attack order, or the refusal to send.
struct fightSides {
    // Both pointers lead into the entity list and are set only when refused is empty.
    json* unit = nullptr;
    json* target = nullptr;
    std::optional<json> refused;
};
// Shared by attack_check and attack, so both refuse the same targets in the same order. A target
// that is neither unit nor building, such as a reservation, counts as not found.
fightSides sidesOf(const json& m, json& ents, const json& me, std::int64_t now) {
    const json& id = m["id"];
    auto [u, no] = unitOf(m, ents, me);
    if (no) return {nullptr, nullptr, no};
    json* t = find(ents, m.value("target", std::int64_t(0)));
    if (!t || ((*t)["class"] != "unit" && (*t)["class"] != "building"))
        return {nullptr, nullptr, refusedFrame(id, "not_found", "")};
    if ((*t)["owner"] == me["id"]) return {nullptr, nullptr, refusedFrame(id, "own_target", "That is one of your own.")};
    if (cells(*u, (*t).value("x", 0), (*t).value("y", 0)) > attackRange)
        return {nullptr, nullptr, refusedFrame(id, "out_of_range", "The target is too far away.")};
    return {u, t, std::nullopt};
}

int tierOf(const json& me) { return me.value("attack_tier", 1); }
// Only the neighbour has a tier here. A player starts at 1, below its 2, and is outside until a
// confirmed attack raises attack_tier; later attacks then pass without the question.
bool outsideTier(const json& target, const json& me) {
    return target.value("owner", std::int64_t(0)) == neighbourID && neighbourTier > tierOf(me);
}
// The mark of the player's empire on the target's owner, null when it has none
// (always so for a player in no empire).
json armyMarkOn(const json& target, const json& marks) {
    // The first mark on the owner wins. Only the neighbour's handle is known, so a mark on anyone
    // else comes with an empty one.
    const std::int64_t owner = target.value("owner", std::int64_t(0));
    for (const auto& mk : marks)
        if (mk.value("player", std::int64_t(0)) == owner)
            return {{"mark", mk.value("mark", "")},
                    {"handle", owner == neighbourID ? neighbourHandle : ""},
                    {"empire", mk.value("empire", "")}};
    return nullptr;
}

// Foretells what attack would ask: "marked" means it wants confirm_marked, "outside_tier" that it
// wants confirm. Too little energy is no refusal here; the client can compare the two figures.
std::vector<json> attackCheck(const json& m, json& ents, const json& me, std::int64_t now, const json& marks) {
    auto s = sidesOf(m, ents, me, now);
    if (s.refused) return {*s.refused};
    json q = {{"energy_cost", attackEnergy},
              {"unit_energy", energyNow(*s.unit, now)},
              {"max_energy", s.unit->value("max_energy", 0)},
              {"outside_tier", outsideTier(*s.target, me)}};
    if (outsideTier(*s.target, me)) q["raise_to"] = neighbourTier;
    if (json mk = armyMarkOn(*s.target, marks); !mk.is_null()) q["marked"] = {{"mark", mk["mark"]}, {"handle", mk["handle"]}};
    return {okFrame(m["id"], q)};
}

// Checks run in the order energy, mark, tier, and the last two have separate flags. A marked
// target outside the tier is therefore refused twice, first until confirm_marked is set and then
// until confirm is. Only after that does anything change.
std::vector<json> attack(const json& m, json& ents, json& me, const json& catalog, std::int64_t now,
                         const json& marks) {
    const json& id = m["id"];
    auto s = sidesOf(m, ents, me, now);
    if (s.refused) return {*s.refused};
    json& u = *s.unit;
    json& t = *s.target;
    if (tired(u, attackEnergy, now)) return {refusedFrame(id, "not_enough_energy", "The unit has too little energy.")};
    if (json mk = armyMarkOn(t, marks); !mk.is_null() && !m.value("confirm_marked", false)) {
        json r = refusedFrame(id, "marked_target", "");
        r["detail"] = std::move(mk);
        return {r};
    }
    // Kept in a variable because raising attack_tier further down would make outsideTier answer
    // false, and the "me" frame still depends on it.
    const bool raise = outsideTier(t, me);
    if (raise && !m.value("confirm", false)) {
        json r = refusedFrame(id, "outside_attack_tier", "");
        r["raise_to"] = neighbourTier;
        return {r};
    }

    const bool unitTarget = t["class"] == "unit";
    const std::string ar = role(catalog, u), tr = role(catalog, t);
    const std::string ac = troopClassOf(ar), tc = unitTarget ? troopClassOf(tr) : "";
    const int araceN = race(catalog, u), traceN = race(catalog, t);
    // Taken before the blow lands, so the hit points recorded are those from before the fight.
    json f = {{"attacker_name", name(catalog, u)},
              {"defender_name", name(catalog, t)},
              {"attacker_race", araceN},
              {"defender_race", traceN},
              {"attacker_class", ac},
              {"defender_class", tc},
              {"attacker_hp_before", hp(u)},
              {"defender_hp_before", hp(t)},
              {"defender_is_unit", unitTarget},
              {"energy_cost", attackEnergy},
              {"race_pct", racePct},
              {"type_pct", typePct}};
    const int baseA = attackOf(ar), baseD = defenseOf(tr, unitTarget);
    // A building gets no bonus of its own, yet an attacker's race bonus counts against it.
    const bool raceA = raceBeats(araceN, traceN), raceD = unitTarget && raceBeats(traceN, araceN);
    // Each bonus is rounded before the next is applied. Race 1 cavalry against race 2 infantry: 20
    // becomes 22, then 26.4, rounded to 26, against a defence of 10.
    const int afterA = raceA ? int(std::lround(baseA * (100 + racePct) / 100.0)) : baseA;
    const int afterD = raceD ? int(std::lround(baseD * (100 + racePct) / 100.0)) : baseD;
    const bool typeA = classBeats(ac, tc), typeD = unitTarget && classBeats(tc, ac);
    const int finalA = typeA ? int(std::lround(afterA * (100 + typePct) / 100.0)) : afterA;
    const int finalD = typeD ? int(std::lround(afterD * (100 + typePct) / 100.0)) : afterD;
    // A building takes the standard ratio whatever its walls.
    const double ratio = unitTarget ? double(finalA) / std::max(finalD, 1) : 1.0;
    // Equal strength deals 60 percent of the final attack. In the example above 26 / 10 gives 156,
    // capped at 100, so the damage is 26 and the recoil 10 * 0.3 = 3. A soldier against a building
    // deals 60 percent of 14, which is 8.4, rounded to 8, and takes no recoil.
    const double pct = std::clamp(60 * ratio, 20.0, 100.0);
    const int damage = int(std::lround(finalA * pct / 100));
    const int recoil = unitTarget ? int(std::lround(finalD * 0.3)) : 0;
    f.update({{"base_attack", baseA},
              {"base_defense", baseD},
              {"race_bonus_attack", raceA},
              {"race_bonus_defense", raceD},
              {"attack_after_race", afterA},
              {"defense_after_race", afterD},
              {"type_bonus_attack", typeA},
              {"type_bonus_defense", typeD},
              {"final_attack", finalA},
              {"final_defense", finalD},
              {"ratio", ratio},
              {"damage_pct", pct}});

    spend(u, attackEnergy, now);
    // Floored at 0, since the checks for a kill below compare with exactly 0.
    const std::int64_t targetHP = std::max<std::int64_t>(0, hp(t) - damage);
    const std::int64_t attackerHP = std::max<std::int64_t>(0, hp(u) - recoil);
    t["hp"] = targetHP;
    u["hp"] = attackerHP;
    // The same 100 that hp assumes, so the update frame carries a maximum beside the new value.
    if (!t.contains("max_hp")) t["max_hp"] = 100;
    if (!u.contains("max_hp")) u["max_hp"] = 100;
    json report = {{"damage", damage},
                   {"recoil", recoil},
                   {"target_hp", targetHP},
                   {"attacker_hp", attackerHP},
                   {"target_killed", targetHP == 0},
                   {"attacker_died", attackerHP == 0},
                   {"attacker_won", damage > recoil},
                   {"final_attack", finalA},
                   {"final_defense", finalD},
                   {"fight", f}};
    // A castle's loyalty falls with each blow; at none it changes hands.
    bool conquered = false;
    // A castle beaten to 0 hit points is removed instead of conquered. Otherwise loyalty goes 100,
    // 75, 50, 25, 0, so an untouched castle changes hands on the fourth blow it survives.
    if (!unitTarget && tr == "castle" && targetHP > 0) {
        const int loyalty = std::max(0, t.value("loyalty", 100) - 25);
        t["loyalty"] = loyalty;
        report["loyalty_damage"] = 25;
        report["loyalty"] = loyalty;
        if (loyalty == 0) {
            conquered = true;
            t["owner"] = me["id"];
        }
    }
    report["conquered"] = conquered;
    std::vector<json> frames;
    // The raise is stored in the caller's player record, so it outlasts this attack.
    if (raise) {
        me["attack_tier"] = neighbourTier;
        report["raised_tier"] = neighbourTier;
    }
    frames.push_back(okFrame(id, report));
    auto changed = [&](json& e, bool gone) {
        if (gone) frames.push_back({{"type", "change"}, {"kind", "remove"}, {"entity", {{"id", e["id"]}}}});
        else frames.push_back({{"type", "change"}, {"kind", "update"}, {"entity", e}});
    };
    // Copied, because u and t refer to elements that the rebuild below moves away; their ids could
    // not be read from there any more.
    const json uid = u["id"], tid = t["id"];
    changed(t, targetHP == 0);
    changed(u, attackerHP == 0);
    if (raise) frames.push_back({{"type", "me"}, {"player", me}});
    // A fallen unit leaves the map, and its marker with it.
    std::vector<json> trips;
    // The trips must be noted while both entities are still in place, before the list is rebuilt.
    for (json* fallen : {targetHP == 0 ? &t : nullptr, attackerHP == 0 ? &u : nullptr})
        if (fallen && fallen->contains("move")) trips.push_back(tripOf(*fallen));
    json kept = json::array();
    for (auto& e : ents)
        if (!((targetHP == 0 && e["id"] == tid) || (attackerHP == 0 && e["id"] == uid))) kept.push_back(std::move(e));
    ents = std::move(kept);
    for (auto& f : dropMarkers(ents, trips)) frames.push_back(std::move(f));
    return frames;
}

}  // namespace

// Ends due walks in two passes: units are set down first, then the markers of all their trips are
// dropped at once, since dropMarkers rebuilds the list and would break this loop.
std::vector<json> armyArrivals(json& ents, std::int64_t now) {
    std::vector<json> out, trips;
    for (auto& e : ents) {
        auto it = e.find("move");
        // A walk ends on the very millisecond of arrives_at, and one without that time ends at the
        // first call.
        if (it == e.end() || !it->is_object() || it->value("arrives_at", std::int64_t(0)) > now) continue;
        // The trip and the goal are read before "move" is erased, as the iterator is dead
        // afterwards.
        trips.push_back(tripOf(e));
        e["x"] = (*it)["to_x"];
        e["y"] = (*it)["to_y"];
        e.erase("move");
        e.erase("set_out");
        out.push_back({{"type", "change"}, {"kind", "update"}, {"entity", e}});
    }
    // The markers of the troops that arrived go with their trips.
    for (auto& f : dropMarkers(ents, trips)) out.push_back(std::move(f));
    return out;
}

// An empty optional means the op is not the army's, which differs from a refusal: that is a frame
// to send like any other.
std::optional<std::vector<json>> armyOrder(const json& m, json& ents, json& me, const json& catalog, std::int64_t now,
                                           const json& marks) {
    const std::string op = m.value("op", "");
    if (op == "move_options") return moveOptions(m, ents, me, catalog, now);
    if (op == "move") return move(m, ents, me, catalog, now);
    if (op == "attack_check") return attackCheck(m, ents, me, now, marks);
    if (op == "attack") return attack(m, ents, me, catalog, now, marks);
    return std::nullopt;
}

}  // namespace fake
