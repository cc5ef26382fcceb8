/*
 * Runs a player's buildings in a world kept as JSON: upgrades, training, staffing, research and
 * the income of work sites. worksOrder checks an order, charges for it and writes down when it
 * will be done; advanceWorks, called with a later time, turns what has come due into workers,
 * units, settlers, techs and resources. Both return the frames to send and share the helpers of
 * view, which find entities and the covering castle, pay costs and fill queues. Nothing here runs
 * on a timer: progress is a comparison of stored times with now. Those times are in milliseconds,
 * while the rules give seconds.
 */
#include "fake/world_works.hpp"
#include "fake/world_population.hpp"

#include "fake/util.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "fake/world_ws.hpp"

namespace fake {

using nlohmann::json;

namespace {

// The order decides which shortage short_ names first, and it matches the slots of the worker
// lists.
const char* const resKeys[] = {"food", "iron", "gold", "wood"};

struct kindInfo {
    const char* key;
    const char* site;
    int slot;  // in the player's worker lists: food, iron, gold, wood
};
// A worker order's type is the index plus one: type 2 is the gold miner, kept in slot 2, and type
// 3 the iron miner, kept in slot 1. Reordering the entries would change what those numbers mean.
constexpr kindInfo kinds[] = {
    {"farmer", "windmill", 0}, {"gold_miner", "gold_mine", 2}, {"iron_miner", "iron_mine", 1}, {"lumberjack", "sawmill", 3}};

// A building that workers can staff: what it yields, the type of nature entity that helps it
// (node) and the worker slot it draws from.
struct siteRes {
    const char* role;
    const char* res;
    int node;
    int slot;
};
constexpr siteRes sites[] = {
    {"gold_mine", "gold", 187, 2}, {"iron_mine", "iron", 186, 1}, {"windmill", "food", 188, 0}, {"sawmill", "wood", 1, 3}};

// Null for a role where nobody works, such as a house; callers use that to pick out the work
// sites.
const siteRes* siteOf(const std::string& role) {
    for (const auto& s : sites)
        if (role == s.role) return &s;
    return nullptr;
}

// A missing key or a value that is not a number reads as 0, and much rests on that: no ready_at
// means built, no research means idle, no tech means no requirement.
std::int64_t num(const json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<std::int64_t>() : 0;
}

// The entity is copied into the frame, so edits made afterwards do not show in it.
json changed(const json& e) { return {{"type", "change"}, {"kind", "update"}, {"entity", e}}; }

// The orders' shared view of the world; every method expects the world's lock held.
struct view {
    Works& w;
    WorksWorld& world;
    std::int64_t now;

    const json* object(std::int64_t type) const {
        for (const auto& o : world.cat["objects"])
            if (num(o, "id") == type) return &o;
        return nullptr;
    }
    std::string role(std::int64_t type) const {
        const json* o = object(type);
        return o ? o->value("role", "") : "";
    }
    // The pointer goes stale when ents grows, so look the entity up again after a push_back.
    json* entity(std::int64_t id) {
        for (auto& e : world.ents)
            if (num(e, "id") == id) return &e;
        return nullptr;
    }
    const json* tech(std::int64_t id) const {
        for (const auto& t : world.cat["techs"])
            if (num(t, "id") == id) return &t;
        return nullptr;
    }
    std::string techName(std::int64_t id) const {
        const json* t = tech(id);
        return t ? t->value("name", "") : "tech " + std::to_string(id);
    }
    bool mine(const json& e) const { return num(e, "owner") == num(world.me, "id"); }
    // An upgrade also sets ready_at ahead, so a building being raised a level counts as not built
    // until then.
    bool built(const json& e) const { return num(e, "ready_at") <= now; }
    // The own castle whose territory covers a cell, lowest id first.
    json* castleFor(std::int64_t x, std::int64_t y) {
        // The territory is a square: with a radius of 5, a castle at (10,10) covers (15,5) but not
        // (16,10).
        const std::int64_t r = num(world.rules["castle"], "radius");
        json* best = nullptr;
        for (auto& e : world.ents) {
            if (!mine(e) || e.value("class", "") != "building" || role(num(e, "type")) != "castle") continue;
            if (std::llabs(num(e, "x") - x) > r || std::llabs(num(e, "y") - y) > r) continue;
            // Where territories overlap, the lowest id wins whatever the order of ents, so an
            // order and its later completion find the same castle while the castles stay the same.
            if (!best || num(e, "id") < num(*best, "id")) best = &e;
        }
        return best;
    }
    static bool holds(const json& list, std::int64_t v) {
        if (!list.is_array()) return false;
        return std::any_of(list.begin(), list.end(), [&](const json& x) { return x.is_number() && x.get<std::int64_t>() == v; });
    }
    bool hasTech(const json* castle, std::int64_t t) const {
        // Tech 0 means no requirement and passes even without a castle.
        return t == 0 || (castle && castle->contains("techs") && holds((*castle)["techs"], t));
    }
    // The first resource the player lacks for cost, or "".
    std::string short_(const json& cost) const {
        // A cost that is not an object counts as free, here and in pay.
        if (!cost.is_object()) return "";
        for (const char* r : resKeys)
            if (num(cost, r) > num(world.me, r)) return r;
        return "";
    }
    // Checks nothing itself: run short_ first, or a store could go below zero.
    void pay(const json& cost) {
        if (!cost.is_object()) return;
        for (const char* r : resKeys) world.me[r] = num(world.me, r) - num(cost, r);
    }
    std::size_t queued(std::int64_t id) { return w.queues[id].size(); }
    // Adds an item after the last one in the building's queue.
    void enqueue(json& building, const char* kind, std::int64_t type, std::int64_t seconds) {
        auto& q = w.queues[num(building, "id")];
        std::int64_t start = now;
        // Items run one after another. With the last one ready at 50000 and now at 20000, a 30
        // second item is ready at 80000. Behind an item already overdue, it starts from now.
        if (!q.empty()) start = std::max(start, num(q.back(), "ready_at"));
        q.push_back({{"kind", kind}, {"type", type}, {"ready_at", start + seconds * 1000}});
        building["queue"] = q.size();
        // The place in the population is taken at the order, not when training ends, so
        // advanceWorks leaves pop alone.
        world.me["pop"] = num(world.me, "pop") + 1;
    }
    int workerSlot(int slot, const char* list) const {
        const json& l = world.me[list];
        return l.is_array() && std::size_t(slot) < l.size() ? l[std::size_t(slot)].get<int>() : 0;
    }
    // d may be negative. A missing list becomes four zeros first, so that the slot exists before
    // it is changed.
    void addWorkers(int slot, const char* list, int d) {
        json& l = world.me[list];
        if (!l.is_array()) l = json::array({0, 0, 0, 0});
        while (l.size() <= std::size_t(slot)) l.push_back(0);
        l[std::size_t(slot)] = l[std::size_t(slot)].get<int>() + d;
    }
    // Training slows as the workforce grows. With 5 starting workers, a base of 30, a flat count
    // of 10 and a step of 2, having 18 workers gives n = 13 and 30 + 2 * 3 = 36 seconds. Above
    // cap_count the time is fixed at cap_seconds.
    std::int64_t workerSeconds(std::int64_t have) const {
        const json& r = world.rules["economy"]["workers"];
        const std::int64_t n = have - num(r, "starting_workers");
        if (n > num(r, "cap_count")) return num(r, "cap_seconds");
        if (n > num(r, "flat_count")) return num(r, "base_seconds") + num(r, "step_seconds") * (n - num(r, "flat_count"));
        return num(r, "base_seconds");
    }
    // A unit's tier: its place among the units of its race in the first list that holds it.
    int tier(std::int64_t unit) const {
        const json* u = object(unit);
        if (!u) return 0;
        // items() walks the roles in key order, so a unit listed under two roles takes its tier
        // from the alphabetically first.
        for (const auto& [role, ids] : world.rules["training"]["trainable_at"].items()) {
            int count = 0;
            for (const auto& id : ids) {
                const json* o = object(id.get<std::int64_t>());
                // Counted before the match below, so tiers start at 1, and 0 is left for a unit in
                // no list.
                if (o && num(*o, "race") == num(*u, "race")) ++count;
                if (id.get<std::int64_t>() == unit) return count;
            }
        }
        return 0;
    }
    std::int64_t tierTech(int t) const {
        const json& tr = world.rules["training"];
        if (!tr.value("require_military_science", false) || t <= 1) return 0;
        const json& list = tr["tier_techs"];
        // Tier 1 needs nothing, so the list starts at tier 2: with 17 and 18 in it, tier 2 needs
        // 17, tier 3 needs 18, and a tier past the end needs nothing.
        return std::size_t(t - 2) < list.size() ? list[std::size_t(t - 2)].get<std::int64_t>() : 0;
    }
    bool trainsAt(const std::string& role, std::int64_t unit) const {
        const json* u = object(unit);
        if (!u || u->value("kind", "") != "unit" || !u->value("buildable", false) || num(*u, "race") != num(world.me, "race"))
            return false;
        // Castle units go by their role and need no entry in the trainable_at lists.
        if (role == "castle") return u->value("role", "") == "king" || u->value("role", "") == "thief";
        const json& at = world.rules["training"]["trainable_at"];
        return at.contains(role) && holds(at[role], unit);
    }
    // A free cell next to (x, y) for a unit that finished training.
    std::pair<std::int64_t, std::int64_t> freeNear(std::int64_t x, std::int64_t y) const {
        // Tries growing squares, up to 5 cells out, lowest y and then lowest x first: beside a
        // lone building at (10,10) the unit lands on (9,9). The building itself keeps its own cell
        // taken.
        for (int r = 1; r < 6; ++r)
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    bool taken = false;
                    for (const auto& e : world.ents)
                        if (num(e, "x") == x + dx && num(e, "y") == y + dy) taken = true;
                    if (!taken) return {x + dx, y + dy};
                }
        // With every cell in reach taken, the unit shares the given cell.
        return {x, y};
    }
};

// The castle techs that the player record lists, kept in step with the castle entity.
void syncCastleTechs(json& me, const json& castle) {
    if (!me.contains("castle_techs") || !me["castle_techs"].is_array()) return;
    // Entries are matched by the castle's cell, and both lists are replaced whole, so call this
    // after the castle has been edited.
    for (auto& ct : me["castle_techs"])
        if (num(ct, "x") == num(castle, "x") && num(ct, "y") == num(castle, "y")) {
            ct["techs"] = castle.value("techs", json::array());
            ct["researching"] = castle.value("researching", json::array());
        }
}

}  // namespace

// Counts the helpful nodes around a cell for a site of this role and tells whether water is in
// reach for its bonus. A role where nobody works gives 0 and false.
std::pair<int, bool> siteBonus(const json& ents, const json& rules, const std::string& role, int x, int y) {
    const siteRes* site = siteOf(role);
    if (!site) return {0, false};
    const json& c = rules["economy"]["collection"];
    const auto& roles = c.value("water_bonus_roles", json::array());
    const bool bonus = num(c, "water_bonus_pct") > 0 && num(c, "water_bonus_radius") > 0 &&
                       std::find(roles.begin(), roles.end(), role) != roles.end();
    // Water may lie farther off than nodes: with a radius of 2, water two cells away brings the
    // bonus, while a node there is not counted.
    const std::int64_t radius = bonus ? std::max<std::int64_t>(num(c, "water_bonus_radius"), 1) : 1;
    std::map<std::pair<std::int64_t, std::int64_t>, bool> counted;
    int nodes = 0;
    bool water = false;
    for (const auto& e : ents) {
        if (e.value("class", "") != "nature") continue;
        const std::int64_t dx = num(e, "x") - x, dy = num(e, "y") - y;
        if ((dx == 0 && dy == 0) || std::llabs(dx) > radius || std::llabs(dy) > radius) continue;
        // Keyed by offset, so two nodes on one cell count once and the total stays within the 8
        // neighbours.
        if (num(e, "type") == site->node && std::llabs(dx) <= 1 && std::llabs(dy) <= 1 && !counted[{dx, dy}]) {
            counted[{dx, dy}] = true;
            ++nodes;
        }
        if (num(e, "type") == 194 && bonus) water = true;
    }
    return {nodes, water};
}

// Goes through training, research, income and the population limit in turn, collecting frames on
// the way. The player's own frame comes once and last, so it carries the totals after all four.
std::vector<json> advanceWorks(Works& w, WorksWorld world, std::int64_t now) {
    view v{w, world, now};
    std::vector<json> frames;
    bool meChanged = false;
    // Training that is done.
    for (auto& [id, q] : w.queues) {
        json* b = v.entity(id);
        bool done = false;
        // enqueue keeps the items in order of ready_at, so the loop can stop at the first one not
        // yet due. Several may finish in one call.
        while (!q.empty() && num(q.front(), "ready_at") <= now) {
            // Copied, because the erase below would leave a reference dangling.
            const json item = q.front();
            q.erase(q.begin());
            done = true;
            const std::string kind = item.value("kind", "");
            const std::int64_t type = num(item, "type");
            if (kind == "worker" && type >= 1 && type <= 4) {
                v.addWorkers(kinds[type - 1].slot, "idle_workers", 1);
            } else if (kind == "unit" && b) {
                auto [x, y] = v.freeNear(num(*b, "x"), num(*b, "y"));
                json u = {{"id", world.nextEntity++}, {"class", "unit"}, {"type", type}, {"x", x}, {"y", y},
                          {"owner", world.me["id"]}, {"zone", b->value("zone", 1)}, {"hp", 60}, {"max_hp", 60},
                          {"upkeep", 12}};
                world.ents.push_back(u);
                b = v.entity(id);  // the push may have moved it
                frames.push_back({{"type", "change"}, {"kind", "add"}, {"entity", u}});
            } else {
                world.me["settlers_training"] = std::max<std::int64_t>(num(world.me, "settlers_training") - 1, 0);
                world.me["settlers_ready"] = num(world.me, "settlers_ready") + 1;
                ++w.readySettlers[id];
            }
            meChanged = true;
        }
        // One frame for the building however many items finished, with the count still waiting.
        if (done && b) {
            (*b)["queue"] = q.size();
            frames.push_back(changed(*b));
        }
    }
    // Research that is done: the castle covering the armory has the tech.
    for (auto& e : world.ents) {
        const std::int64_t t = num(e, "research");
        // Another player's research is done in that player's turn.
        if (t == 0 || num(e, "research_at") > now || !v.mine(e)) continue;
        // Cleared before the copy is taken, so the frame shows the armory idle and a later call
        // does not finish the same tech again.
        e["research"] = 0;
        e["research_at"] = 0;
        const json armory = e;
        frames.push_back(changed(armory));
        if (json* c = v.castleFor(num(armory, "x"), num(armory, "y"))) {
            json& techs = (*c)["techs"];
            if (!techs.is_array()) techs = json::array();
            if (!view::holds(techs, t)) techs.push_back(t);
            json& busy = (*c)["researching"];
            if (busy.is_array()) busy.erase(std::remove(busy.begin(), busy.end(), json(t)), busy.end());
            // Both lists of the castle are up to date by now, so the player record receives the
            // finished state.
            syncCastleTechs(world.me, *c);
            frames.push_back(changed(*c));
        }
        meChanged = true;
    }
    // Collections since the last look, into the stores up to their size.
    const json& c = world.rules["economy"]["collection"];
    const std::int64_t every = num(c, "interval_seconds") * 1000, divisor = num(c, "divisor");
    // The first call starts the clock and pays nothing for the time before it.
    if (w.collectedAt == 0) w.collectedAt = now;
    if (every > 0 && divisor > 0 && now - w.collectedAt >= every) {
        const std::int64_t times = (now - w.collectedAt) / every;
        // Moves on by whole intervals and keeps the rest: 150 seconds at an interval of 60 pay 2
        // times, and 30 seconds carry over to the next call.
        w.collectedAt += times * every;
        const std::int64_t most = num(world.me, "max_storage");
        for (const auto& e : world.ents) {
            if (!v.mine(e) || e.value("class", "") != "building" || !v.built(e)) continue;
            const siteRes* site = siteOf(v.role(num(e, "type")));
            const std::int64_t workers = num(e, "workers");
            if (!site || workers <= 0) continue;
            // 4 workers at a base of 10, with bonus 2, multiplier 5 and divisor 10, bring (40 +
            // 40) / 10 = 8 each time. A water bonus of 25 percent makes that 10.
            double each = double(workers * num(c, "base_per_worker") +
                                 workers * num(e, "bonus") * num(c["bonus_multiplier"], site->res)) /
                          double(divisor);
            const auto& roles = c.value("water_bonus_roles", json::array());
            if (e.value("water", false) && std::find(roles.begin(), roles.end(), site->role) != roles.end())
                each += each * double(num(c, "water_bonus_pct")) / 100;
            const std::int64_t have = num(world.me, site->res);
            // The fraction is dropped after multiplying by times, not before: 1.5 collected twice
            // gives 3. What does not fit under max_storage is lost.
            world.me[site->res] = std::min(most, have + std::int64_t(each * double(times)));
            // A store that was already full has not changed, so it causes no player frame.
            meChanged = meChanged || world.me[site->res] != have;
        }
    }
    // A house finished (or raised a level) since the last look.
    if (auto limit = populationLimit(world, now); limit && *limit != num(world.me, "max_pop")) {
        world.me["max_pop"] = *limit;
        meChanged = true;
    }
    if (meChanged) frames.push_back({{"type", "me"}, {"player", world.me}});
    return frames;
}

// Adds up what the player's castles and houses allow. The entity whose id is without is left out,
// so a caller can ask for the limit as if it were gone. nullopt means the rules set no such limit.
std::optional<std::int64_t> populationLimit(const WorksWorld& world, std::int64_t now, std::int64_t without) {
    const auto eco = world.rules.find("economy");
    if (eco == world.rules.end() || !eco->is_object()) return std::nullopt;
    const auto found = eco->find("population");
    if (found == eco->end() || !found->is_object()) return std::nullopt;
    const json& rule = *found;
    std::map<std::int64_t, std::string> roles;
    for (const auto& o : world.cat["objects"]) roles[num(o, "id")] = o.value("role", "");
    std::int64_t limit = 0;
    for (const auto& e : world.ents) {
        if (num(e, "owner") != num(world.me, "id") || e.value("class", "") != "building" || num(e, "id") == without)
            continue;
        const std::string& role = roles[num(e, "type")];
        // An unfinished house already shows its new level, so one is taken off. At 5 per level, a
        // house going from 1 to 2 gives 5 until ready_at and 10 after; a new one gives 0 at first.
        const std::int64_t level = std::max<std::int64_t>(num(e, "level"), 1) - (num(e, "ready_at") > now ? 1 : 0);
        if (role == "castle") limit += num(rule, "per_castle");
        else if (role == "house") limit += num(rule, "per_house_level") * level;
    }
    return limit;
}

// Refusals return before anything is paid, so a refused order costs nothing. The checks narrow
// down: the building exists, is the player's, is finished, and then what the op itself asks for.
// ents does not grow here, so the entity pointers hold to the end.
std::optional<std::vector<json>> worksOrder(Works& w, WorksWorld world, const json& m, std::int64_t now) {
    static const char* const ops[] = {"upgrade", "train_worker", "train_settler", "workers", "train", "queue", "research"};
    const std::string op = m.value("op", "");
    if (std::none_of(std::begin(ops), std::end(ops), [&](const char* o) { return op == o; })) return std::nullopt;
    view v{w, world, now};
    const json& id = m["id"];
    json* b = v.entity(num(m, "entity"));
    if (!b) return std::vector<json>{refusedFrame(id, "not_found", "")};
    if (!v.mine(*b) || b->value("class", "") != "building") return std::vector<json>{refusedFrame(id, "forbidden", "")};
    const std::string role = v.role(num(*b, "type"));
    const json& training = world.rules["training"];
    const std::int64_t pop = num(world.me, "pop"), maxPop = num(world.me, "max_pop");
    // Builds its frames from the state at the moment of the call, so it has to come after the
    // edits. The answer goes first, then the building, then the player.
    auto done = [&](json data = json::object()) {
        return std::vector<json>{okFrame(id, std::move(data)), changed(*b), json{{"type", "me"}, {"player", world.me}}};
    };
    auto notEnough = [&](const json& cost) -> std::optional<std::vector<json>> {
        const std::string r = v.short_(cost);
        if (r.empty()) return std::nullopt;
        return std::vector<json>{refusedFrame(id, "not_enough_resources", "You do not have enough " + r + ".")};
    };

    // Answered ahead of the under_construction check, so the queue can be read while the building
    // is being raised. now goes along so that each ready_at can be measured against the same
    // clock.
    if (op == "queue") {
        json items = json::array();
        for (const auto& item : w.queues[num(*b, "id")]) items.push_back(item);
        return std::vector<json>{okFrame(
            id, {{"items", items}, {"now", now}, {"ready_settlers", w.readySettlers[num(*b, "id")]}})};
    }
    // This holds back a building under upgrade too. Items queued earlier still finish, since
    // advanceWorks does not ask whether their building is built.
    if (!v.built(*b)) return std::vector<json>{refusedFrame(id, "under_construction", "That building is not finished yet.")};

    if (op == "upgrade") {
        const std::int64_t level = std::max<std::int64_t>(num(*b, "level"), 1);
        const json& ups = world.cat["upgrades"];
        if (role == "castle" || !ups.contains(role) || level >= 3 || ups[role].size() < std::size_t(level))
            return std::vector<json>{refusedFrame(id, "max_level", "That building cannot be upgraded further.")};
        // Step 0 leads from level 1 to 2 and step 1 from 2 to 3, so level - 1 picks the step.
        const json& u = ups[role][std::size_t(level - 1)];
        if (const std::int64_t t = num(u, "tech"); t != 0 && !v.hasTech(v.castleFor(num(*b, "x"), num(*b, "y")), t))
            return std::vector<json>{refusedFrame(id, "needs_tech", "Research " + v.techName(t) + " first.")};
        if (auto no = notEnough(u["cost"])) return no;
        // The new level is written at once with ready_at ahead of now, so code that counts levels
        // has to look at ready_at as well, as populationLimit does.
        v.pay(u["cost"]);
        (*b)["level"] = level + 1;
        (*b)["ready_at"] = now + num(u, "seconds") * 1000;
        return done();
    }
    if (op == "train_worker" || op == "train_settler" || op == "train") {
        const bool castle = role == "castle";
        if (op != "train" && !castle) return std::vector<json>{refusedFrame(id, "forbidden", "Only a castle trains that.")};
        const std::int64_t type = num(m, "type");
        if (op == "train_worker" && (type < 1 || type > 4))
            return std::vector<json>{refusedFrame(id, "bad_request", "There is no such worker.")};
        if (op == "train" && !v.trainsAt(role, type))
            return std::vector<json>{refusedFrame(id, "forbidden", "That building does not train that.")};
        // pop already includes those in the queues, so finished training cannot carry it past the
        // limit.
        if (pop >= maxPop) return std::vector<json>{refusedFrame(id, "population_full", "Your population is full.")};
        const std::int64_t castles = world.me["castles"].size();
        const std::int64_t most = num(world.rules["settlers"], "max_castles");
        // Castles held and settlers in training count together: with a limit of 3, two castles and
        // one settler in training, the next is refused. A limit of 0 turns the check off.
        if (op == "train_settler" && most > 0 && castles + num(world.me, "settlers_training") >= most)
            return std::vector<json>{refusedFrame(id, "castle_limit", "You hold as many castles as you may.")};
        const std::int64_t limit = num(training, castle ? "max_castle_queue" : "max_queue");
        // Settlers are not held back by a long queue, yet each takes a place in it that counts
        // against workers and units.
        if (op != "train_settler" && std::int64_t(v.queued(num(*b, "id"))) >= limit)
            return std::vector<json>{refusedFrame(id, "queue_full", "That queue is full.")};
        // Castle units have no tier, so tier techs concern the other buildings that train.
        if (op == "train" && !castle)
            if (const std::int64_t t = v.tierTech(v.tier(type));
                t != 0 && !v.hasTech(v.castleFor(num(*b, "x"), num(*b, "y")), t))
                return std::vector<json>{refusedFrame(id, "needs_tech", "Research " + v.techName(t) + " first.")};
        // A kind without a price gets an empty cost and is free. For train, object(type) is not
        // null below, because trainsAt has already refused unknown types.
        json cost = json::object();
        if (op == "train_worker") cost = world.rules["economy"]["workers"]["cost"].value(kinds[type - 1].key, json::object());
        else if (op == "train_settler") cost = world.rules["settlers"].value("cost", json::object());
        else cost = v.object(type)->value("cost", json::object());
        if (auto no = notEnough(cost)) return no;
        v.pay(cost);
        if (op == "train_worker") {
            const int slot = kinds[type - 1].slot;
            // Workers still in the queue are not counted, so several ordered in a row take the
            // same time each until one of them finishes.
            const std::int64_t have = v.workerSlot(slot, "idle_workers") + v.workerSlot(slot, "working_workers");
            v.enqueue(*b, "worker", type, v.workerSeconds(have));
        } else if (op == "train_settler") {
            world.me["settlers_training"] = num(world.me, "settlers_training") + 1;
            v.enqueue(*b, "settler", 0, num(world.rules["settlers"], "seconds"));
        } else {
            const std::string unitRole = v.object(type)->value("role", "");
            // The time goes by the unit's role, not its type; a role without an entry takes
            // seconds_default.
            const json& by = training["seconds_by_kind"];
            const std::int64_t seconds = by.contains(unitRole) ? by[unitRole].get<std::int64_t>() : num(training, "seconds_default");
            v.enqueue(*b, "unit", type, seconds);
        }
        w.used[num(*b, "id")] = true;
        return done();
    }
    if (op == "workers") {
        const siteRes* site = siteOf(role);
        if (!site) return std::vector<json>{refusedFrame(id, "forbidden", "Nobody works there.")};
        const json& slots = world.rules["buildings"]["work_slots"];
        // The list starts at level 1, so level 2 reads slots[1]. A level past its end has room for
        // nobody.
        const std::size_t level = std::size_t(std::clamp<std::int64_t>(num(*b, "level"), 1, 3));
        const std::int64_t room = slots.size() >= level ? slots[level - 1].get<std::int64_t>() : 0;
        // n is the number wanted at work, not a difference, and now_ is the number there now, not
        // a time. Going from 2 to n = 5 needs 3 idle workers and moves 3 between the lists.
        // Lowering n makes the difference negative, which passes the idle check.
        const std::int64_t n = num(m, "n"), now_ = num(*b, "workers");
        if (n < 0 || n > room) return std::vector<json>{refusedFrame(id, "no_room", "That many workers do not fit there.")};
        if (n - now_ > v.workerSlot(site->slot, "idle_workers"))
            return std::vector<json>{refusedFrame(id, "no_idle_workers", "You do not have that many idle workers.")};
        v.addWorkers(site->slot, "idle_workers", int(now_ - n));
        v.addWorkers(site->slot, "working_workers", int(n - now_));
        (*b)["workers"] = n;
        if (n > 0) w.used[num(*b, "id")] = true;
        return done();
    }
    // research
    if (role != "armory") return std::vector<json>{refusedFrame(id, "forbidden", "Only an armory researches.")};
    const json* t = v.tech(num(m, "type"));
    // 0 means no tech elsewhere, so an entry with that id cannot be researched.
    if (!t || num(*t, "id") == 0) return std::vector<json>{refusedFrame(id, "not_found", "")};
    const std::int64_t tid = num(*t, "id");
    json* castle = v.castleFor(num(*b, "x"), num(*b, "y"));
    if (!castle) return std::vector<json>{refusedFrame(id, "outside_territory", "That armory serves no castle.")};
    if (num(*b, "research") != 0) return std::vector<json>{refusedFrame(id, "busy", "That armory is busy.")};
    if (v.hasTech(castle, tid)) return std::vector<json>{refusedFrame(id, "already_researched", "That is known already.")};
    // Keeps a second armory of the same castle from starting what the first is working on.
    if (castle->contains("researching") && view::holds((*castle)["researching"], tid))
        return std::vector<json>{refusedFrame(id, "busy", "That is being researched already.")};
    if (num(*b, "level") < num(*t, "armory_level"))
        return std::vector<json>{refusedFrame(id, "armory_level", "Upgrade the armory first.")};
    // Each prerequisite must be known to this castle; knowing it at another castle of the player
    // does not help.
    for (const auto& n : t->value("needs", json::array()))
        if (!v.hasTech(castle, n.get<std::int64_t>()))
            return std::vector<json>{refusedFrame(id, "needs_tech", "Research " + v.techName(n.get<std::int64_t>()) + " first.")};
    if (auto no = notEnough((*t)["cost"])) return no;
    v.pay((*t)["cost"]);
    (*b)["research"] = tid;
    (*b)["research_at"] = now + num(*t, "seconds") * 1000;
    w.used[num(*b, "id")] = true;
    // The armory holds the tech and its time, while this list lets the castle's other armories see
    // that it is taken.
    json& busy = (*castle)["researching"];
    if (!busy.is_array()) busy = json::array();
    busy.push_back(tid);
    // Has to run before done, so that the player frame carries the new list.
    syncCastleTechs(world.me, *castle);
    auto out = done();
    // done reports the armory and the player, so the castle needs a frame of its own.
    out.push_back(changed(*castle));
    return out;
}

// The ids tie in with the other village tables: 17 and 18 are the tier techs of villageRulesJSON,
// and 11 opens the second step of villageUpgradesJSON. needs forms chains: 33 asks for 32, which
// asks for 31.
json villageTechsJSON() {
    // needs should be an array even when empty: {17} turns into one, but {} would turn into null,
    // hence json::array() in the entries without any.
    auto tech = [](int id, const char* name, json cost, int seconds, json needs, int level, const char* effect) {
        return json{{"id", id},         {"name", name},          {"cost", std::move(cost)}, {"seconds", seconds},
                    {"needs", needs},   {"armory_level", level}, {"effect", effect}};
    };
    // Every tech lies in one of the research window's groups (resource 1-10,
    // houses 11-16, military 17-20, troop buildings 21-30, terrain 31-33), so a
    // player of this world sees the whole tree there.
    return {tech(17, "Military science", {{"gold", 100}}, 600, json::array(), 1, "Trains spearmen."),
            tech(18, "Tactics", {{"gold", 200}, {"iron", 50}}, 1200, {17}, 2, "Trains bladedancers."),
            tech(11, "Masonry", {{"wood", 150}, {"gold", 50}}, 900, json::array(), 1, "Buildings may rise to level 3."),
            tech(3, "Forestry", {{"wood", 100}}, 300, json::array(), 1, ""),
            tech(21, "Drill yards", {{"wood", 250}, {"gold", 150}}, 900, {17}, 2, "Troop buildings hold more recruits."),
            tech(2, "Deep shafts", {{"wood", 120}, {"gold", 80}}, 600, json::array(), 1, "Mines hold more workers."),
            tech(12, "Granaries", {{"wood", 200}}, 900, {2}, 1, "Barns keep more food."),
            tech(31, "Woodcraft", {{"gold", 150}}, 300, json::array(), 1, "Trees in the castle's area can be cleared."),
            tech(32, "Lake digging", {{"gold", 200}, {"wood", 100}}, 600, {31}, 1, "Lake tiles can be dug."),
            tech(33, "Joined waters", {{"gold", 300}}, 900, {32}, 2, "Dug tiles may touch other water.")};
}

json villageUpgradesJSON() {
    // worksOrder picks the step by the current level minus one, so the second one, from level 2 to
    // 3, is the one that needs tech 11.
    json steps = {{{"cost", {{"wood", 100}, {"gold", 50}}}, {"seconds", 120}, {"tech", 0}},
                  {{"cost", {{"wood", 250}, {"gold", 150}}}, {"seconds", 300}, {"tech", 11}}};
    json out = json::object();
    // These roles share the same two steps. A role left out, such as the castle, is answered with
    // max_level.
    for (const char* role : {"house", "barn", "windmill", "sawmill", "gold_mine", "iron_mine", "barracks", "armory"})
        out[role] = steps;
    return out;
}

// Starts from rulesJSON and replaces single entries, so whatever is not named here keeps the value
// it has there.
json villageRulesJSON() {
    json r = rulesJSON();
    // The village's castle and its two houses give its 20.
    r["economy"]["population"] = {{"per_castle", 10}, {"per_house_level", 5}};
    // The order sets the tiers: if the three units are of one race, 19 is tier 1, 20 is tier 2 and
    // 21 is tier 3. The next line gives the techs from tier 2 on.
    r["training"]["trainable_at"] = {{"barracks", {19, 20, 21}}};
    r["training"]["tier_techs"] = {17, 18};
    r["training"]["seconds_by_kind"] = {{"soldier", 90}};
    // The keys have to match those in kinds, since worksOrder looks the price up by them and takes
    // a missing one as free.
    r["economy"]["workers"]["cost"] = {{"farmer", {{"food", 30}}},
                                       {"gold_miner", {{"food", 30}, {"gold", 10}}},
                                       {"iron_miner", {{"food", 30}, {"gold", 10}}},
                                       {"lumberjack", {{"food", 30}}}};
    return r;
}

}  // namespace fake
