/*
 * Turns the rule book, the player record and the entities into the short texts and figures the
 * panel and tooltips show. The functions ending in Why test one obstacle after another and return
 * the first as a sentence, so an empty string means the action is allowed. Techs are looked up on
 * the castle covering a building, which is why callers find that castle first and pass it in, null
 * included. For income, siteIncomes sums the sites on the map and incomeLines then joins that sum
 * with the player's own record. Nothing is remembered between calls.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/game/model.hpp"
#include "desk/play/orders.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/formats.hpp"
#include "platform/sat.hpp"

namespace desk {

namespace {

bool holds(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// A resource's slot in the player's worker lists and its production building.
struct resInfo {
    const char* key;
    // Index into the player's Working list. It does not follow the order of the table below, so it
    // must be read from the entry and not from its position.
    int slot;
    const char* site;
};
constexpr resInfo resources[] = {
    {"gold", 2, "gold_mine"}, {"iron", 1, "iron_mine"}, {"food", 0, "windmill"}, {"wood", 3, "sawmill"}};

// The result points into the constant table, so it stays valid; null means the resource is
// unknown.
const resInfo* resOf(std::string_view key) {
    for (const auto& r : resources)
        if (key == r.key) return &r;
    return nullptr;
}

std::int64_t stockOf(const game::Player& p, std::string_view res) {
    if (res == "gold") return p.Gold;
    if (res == "iron") return p.Iron;
    if (res == "food") return p.Food;
    if (res == "wood") return p.Wood;
    return 0;
}

std::string perHour(double v) { return signedAmt(v) + " / hour"; }

// Names the first missing tech in the order of t.Needs, or gives "" when none is missing. Without
// a castle that is the first nonzero need.
std::string neededFirst(const game::Catalog& c, const game::Tech& t, const game::Entity* castle) {
    for (int n : t.Needs)
        if (!hasTech(castle, n)) return "Needs " + techLabel(&c, n);
    return "";
}

std::string armoryLevelWhy(const game::Entity& armory, const game::Tech& t) {
    if (armory.Level >= t.ArmoryLevel) return "";
    return "Needs an armory of level " + std::to_string(t.ArmoryLevel);
}

}  // namespace

std::int64_t wholeSeconds(double s) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(s)) return 0;
    // 2^63 is the first double past the range; everything below it converts exactly.
    if (s >= 0x1p63) return std::numeric_limits<std::int64_t>::max();
    // Strictly less, because -2^63 itself still fits the integer.
    if (s < -0x1p63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(s);
}

std::int64_t secondsUntil(std::int64_t at, std::int64_t now) {
    // The times are in milliseconds. Subtracting them as doubles avoids the overflow that two
    // far-apart 64-bit values could cause. 1500 ms ahead gives 2, and 1500 ms past gives -1, since
    // ceil rounds towards the later second.
    return wholeSeconds(std::ceil((static_cast<double>(at) - static_cast<double>(now)) / 1000.0));
}

std::string shortNum(double v) {
    char buf[64];
    // Without a format or precision, to_chars picks the shortest text that reads back exactly; it
    // writes no terminating zero, so the string is built from the end pointer.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

std::string techLabel(const game::Catalog* c, int id) {
    if (c)
        if (const auto* t = c->TechByID(id)) return t->Name;
    return "tech " + std::to_string(id);
}

namespace {

// The territory is a square with its edge included, not a circle: with r 5 around (10, 10), the
// corner (15, 5) is inside and (16, 10) is outside. The widening keeps the difference of two
// extreme ints from overflowing.
bool within(int x, int y, int cx, int cy, int r) {
    return std::abs(static_cast<long long>(x) - cx) <= r && std::abs(static_cast<long long>(y) - cy) <= r;
}

}  // namespace

// Goes by the castle positions in the player record, whereas castleCovering walks the map's
// entities, so the two can differ for a castle the map does not hold.
bool inTerritory(const game::Catalog* c, const game::Player* p, int x, int y) {
    if (!p || !c) return false;
    const int r = c->Book.Castle.Radius;
    return std::any_of(p->Castles.begin(), p->Castles.end(),
                       [&](const game::XY& at) { return within(x, y, at.X, at.Y, r); });
}

std::optional<game::Entity> castleCovering(const game::Catalog* c, const game::Map& m, const game::Player* p, int x,
                                           int y) {
    if (!p || !c) return std::nullopt;
    const int r = c->Book.Castle.Radius;
    std::optional<game::Entity> best;
    // The walk only copies; no map call happens inside it.
    m.Each([&](const game::Entity& e) {
        if (e.Owner != p->ID || e.Class != "building" || c->Role(e.Type) != "castle") return;
        if (!within(x, y, e.X, e.Y, r)) return;
        // Taking the lowest id makes the choice independent of the order in which the map is
        // walked, where territories overlap.
        if (!best || e.ID < best->ID) best = e;
    });
    return best;
}

int energyAt(const game::Entity& e, std::int64_t serverNow) {
    double v = e.Energy;
    // EnergyRate is per second and the times are in milliseconds: 10 energy at rate 0.5 counted
    // 4000 ms ago gives 12. An EnergyAt of 0 or less means no growth is added.
    if (e.EnergyAt > 0) v += static_cast<double>(platform::satSub(serverNow, e.EnergyAt)) * e.EnergyRate / 1000.0;
    // The maximum is raised to at least 0 because std::clamp is undefined when its upper bound
    // lies below the lower one.
    v = std::clamp(v, 0.0, static_cast<double>(std::max(e.MaxEnergy, 0)));
    return static_cast<int>(v);
}

bool hasHitPoints(const game::Entity& e) { return e.MaxHP > 0 && e.Class != "nature"; }

bool hasTech(const game::Entity* castle, int tech) { return tech == 0 || (castle && holds(castle->Techs, tech)); }

std::string upgradeWhy(const game::Catalog& c, const game::Player& p, const game::Upgrade& u,
                       const game::Entity* castle) {
    // Here the price is checked before the tech, unlike in the functions below, where it comes
    // last; a player short of both reads about the price.
    std::string why = need(&p, u.Cost);
    if (why.empty() && u.Tech != 0 && !hasTech(castle, u.Tech)) why = "Needs " + techLabel(&c, u.Tech);
    return why;
}

std::string workerWhy(const game::Catalog& c, const game::Player& p, const game::Entity& castle, int kind) {
    if (p.Pop >= p.MaxPop) return "Population is full";
    if (castle.Queue >= c.QueueLimit("castle")) return "The queue is full";
    return need(&p, c.WorkerCost(kind));
}

std::string settlerWhy(const game::Catalog& c, const game::Player& p) {
    if (p.Pop >= p.MaxPop) return "Population is full";
    const int most = c.Book.Settlers.MaxCastles;
    // Settlers count as castles to come: 2 castles and 1 settler already reach a limit of 3. A
    // limit of 0 or less means there is none.
    if (most > 0 && std::int64_t(p.Castles.size()) + p.Settlers >= most) return "You hold as many castles as you may";
    return need(&p, c.Book.Settlers.Cost);
}

std::string unitWhy(const game::Catalog& c, const game::Player& p, const game::Entity& building,
                    std::string_view role, const game::CatObject& unit, const game::Entity* castle) {
    if (p.Pop >= p.MaxPop) return "Population is full";
    if (building.Queue >= c.QueueLimit(role)) return "The queue is full";
    // Units trained in a castle skip the tier check. Elsewhere the unit's tier decides the tech,
    // and tech 0 asks for nothing.
    if (role != "castle") {
        const int t = c.TierTech(c.UnitTier(unit.ID));
        if (t != 0 && !hasTech(castle, t)) return "Needs " + techLabel(&c, t);
    }
    return need(&p, unit.Price());
}

std::string researchWhy(const game::Catalog& c, const game::Player& p, const game::Entity& armory,
                        const game::Entity* castle, const game::Tech& t) {
    // The order decides which reason is read: the armory's own work, then the same tech under way
    // in the covering castle, then the armory's level, the needed techs and last the price.
    if (armory.Research != 0) return "This armory is busy";
    if (castle && holds(castle->Researching, t.ID)) return "Being researched already";
    if (auto why = armoryLevelWhy(armory, t); !why.empty()) return why;
    if (auto why = neededFirst(c, t, castle); !why.empty()) return why;
    return need(&p, t.Cost);
}

std::string techPageWhy(const game::Catalog& c, const game::Player& p, const game::Entity& armory,
                        const game::Entity* castle, const game::Tech& t) {
    // Must come first, or a finished tech would show some other reason, or none, and look open to
    // research.
    if (hasTech(castle, t.ID)) return "Already researched";
    return researchWhy(c, p, armory, castle, t);
}

int workerTarget(int workers, int d, int slots, int idle) {
    // Widened so that a count near the int limits cannot overflow when the step is added.
    const std::int64_t want = std::int64_t(workers) + d;
    if (d < 0) return int(std::max<std::int64_t>(want, 0));
    // Workers already at the site belong to the pool that can be used, hence idle + workers: with
    // 3 here, 2 idle and 8 slots, +5 gives 5.
    return int(std::min({want, std::int64_t(slots), std::int64_t(idle) + workers}));
}

std::string queueLineName(const game::Catalog* c, const game::QueueItem& item) {
    // The range test guards the table index, as kinds count from 1. Whatever matches neither a
    // worker kind nor a known unit falls through to "Settler".
    if (item.Kind == "worker" && item.Type >= 1 && item.Type <= 4) return game::Workers[item.Type - 1].Name;
    if (item.Kind == "unit")
        if (const auto* o = game::Object(c, item.Type)) return o->Name;
    return "Settler";
}

std::string queueLine(const game::Catalog* c, const game::QueueItem& item, std::size_t i, std::int64_t now) {
    return std::to_string(i + 1) + ". " + queueLineName(c, item) + "  " + durationText(secondsUntil(item.ReadyAt, now));
}

std::vector<prodRow> productionRows(const game::Catalog& c, const game::Entity& site, std::string_view role) {
    const std::string res = game::SiteResource(role);
    const int node = game::SiteNode(role);
    std::vector<prodRow> out;
    if (site.Workers <= 0) {
        out.push_back({.l = "No workers here, so nothing is made.", .c = colDim});
        // With nobody at work the rows would all be zero, so the yield of a single worker, bonuses
        // included, is shown instead.
        const double one = c.SiteIncome(role, 1, site.Bonus, site.Water).Total();
        if (one > 0) out.push_back({.l = "Each worker would make " + amt(one) + " " + res + " / hour.", .c = colDim});
        return out;
    }
    const game::Income in = c.SiteIncome(role, site.Workers, site.Bonus, site.Water);
    const auto kv = prodRow::KeyValue;
    out.push_back({kv, prodRow::NoMark, "Workers (" + std::to_string(site.Workers) + ")", perHour(in.Workers), colText});
    if (site.Bonus > 0)
        out.push_back({kv, prodRow::NodeIcon, natureWord(node, site.Bonus) + " beside it", perHour(in.Nodes), colGood});
    else out.push_back({kv, prodRow::NodeIcon, "No " + naturePlural(node) + " beside it", "+0", colDim});
    if (site.Water)
        out.push_back({kv, prodRow::WaterTint,
                       "Water near (" + std::to_string(c.Book.Economy.Collection.WaterBonusPct) + "% faster)",
                       perHour(in.Water), colGood});
    out.push_back({.kind = prodRow::Rule});
    out.push_back({kv, prodRow::ResourceIcon, "Total", perHour(in.Total()), colGold});
    // Income is per hour and the interval in minutes, hence the division by 60: 120 an hour
    // collected every 10 minutes comes to about 20 each time.
    const double minutes = c.CollectionMinutes();
    out.push_back({.l = "Collected every " + shortNum(minutes) + " minutes: about " + amt(minutes * in.Total() / 60) +
                        " " + res + " each time.",
                   .c = colDim});
    return out;
}

std::string naturePlural(int type) {
    switch (type) {
        case game::NatureTree: return "trees";
        case game::NatureIron: return "iron nodes";
        case game::NatureGold: return "gold nodes";
        case game::NatureBerry: return "berry bushes";
        default: return "nodes";
    }
}

std::string natureWord(int type, int n) {
    // Zero takes the plural as well: "0 trees".
    if (n != 1) return std::to_string(n) + " " + naturePlural(type);
    switch (type) {
        case game::NatureTree: return "1 tree";
        case game::NatureIron: return "1 iron node";
        case game::NatureGold: return "1 gold node";
        case game::NatureBerry: return "1 berry bush";
        default: return "1 node";
    }
}

siteTotals siteIncomes(const game::Catalog& c, const game::Map& m, const game::Player& p, std::int64_t now) {
    siteTotals t;
    m.Each([&](const game::Entity& e) {
        if (e.Owner != p.ID) return;
        if (e.Class == "unit") {
            // Upkeep is divided by 24 to get an hourly figure: 48 adds 2 food an hour.
            t.eaten += e.Upkeep / 24;
            return;
        }
        // A site still being built or upgraded makes nothing, nor does one without workers; a
        // ReadyAt equal to now already counts as finished.
        if (e.Class != "building" || (e.ReadyAt > 0 && e.ReadyAt > now) || e.Workers == 0) return;
        const std::string role = c.Role(e.Type);
        const std::string res = game::SiteResource(role);
        if (res.empty()) return;
        // The map's [] creates a zero entry for a resource met for the first time, so the sums
        // need no setup.
        t.income[res] = t.income[res].Add(c.SiteIncome(role, e.Workers, e.Bonus, e.Water));
        t.workers[res] = platform::satAdd<std::int64_t>(t.workers[res], e.Workers);
        t.nodes[res] = platform::satAdd<std::int64_t>(t.nodes[res], e.Bonus);
    });
    return t;
}

std::vector<tipLine> incomeLines(const game::Catalog& c, const game::Player& p, const siteTotals& t,
                                 std::string_view res) {
    std::vector<tipLine> out;
    const resInfo* info = resOf(res);
    if (!info) return out;
    const std::string key(res);
    // Returns a copy, or a zero value when the resource has no site on the map; t is const, so []
    // could not be used.
    auto find = [&](const auto& map) {
        auto it = map.find(key);
        return it == map.end() ? typename std::decay_t<decltype(map)>::mapped_type{} : it->second;
    };
    const game::Income in = find(t.income);
    const std::int64_t counted = find(t.workers), nodes = find(t.nodes);
    const std::size_t slot = std::size_t(info->slot);
    // A Working list too short for the slot counts as no workers.
    const int workers = slot < p.Working.size() ? p.Working[slot] : 0;
    // The base comes from all the player's workers at this resource, without bonuses, because some
    // may stand at sites the map does not hold.
    const double base = c.SiteIncome(info->site, workers, 0, false).Workers;
    const std::int64_t have = stockOf(p, res);
    // Node and water shares come from the sites seen on the map. in.Workers is left out, since
    // base already covers those workers.
    const double net = in.Nodes + base + in.Water;
    const double upkeep = res == "food" ? t.eaten : 0;
    const double made = net - upkeep;

    std::string title = key;
    // Relies on an ASCII lower-case first letter, which holds because resOf matched the key
    // against the table.
    title[0] = char(title[0] - 'a' + 'A');
    out.push_back({title + " income", perHour(made), colGold});
    if (net != 0 || upkeep != 0) {
        out.push_back({"Workers (" + std::to_string(workers) + ")", signedAmt(base), colText});
        if (in.Nodes > 0) out.push_back({"Nodes (" + std::to_string(nodes) + ")", signedAmt(in.Nodes), colGood});
        if (in.Water > 0) out.push_back({"Water bonus", signedAmt(in.Water), colGood});
        if (upkeep > 0) out.push_back({"Troops eat", signedAmt(-upkeep), colBad});
        // Fewer workers counted on the map than in the record means the bonuses of some sites are
        // not part of the total.
        if (counted < workers) out.push_back({"Off-screen sites: no bonus counted", "", colDim});
    } else {
        out.push_back({"Nothing is being made yet.", "", colDim});
    }
    out.push_back({"Stored", game::Num(have) + " / " + game::Num(p.MaxStorage), colText});
    if (made > 0 && have < p.MaxStorage) {
        const double room = static_cast<double>(p.MaxStorage) - static_cast<double>(have);
        // Hours become seconds: room for 500 at 250 an hour gives 7200. A tiny rate gives a huge
        // quotient, which wholeSeconds holds within range.
        out.push_back({"Full in", durationText(wholeSeconds(room / made * 3600)), colDim});
    } else if (made < 0 && have > 0) {
        // made is negative here, so the sign is turned to get a positive time: 100 stored at -50
        // an hour lasts 7200 seconds.
        out.push_back({"Runs out in", durationText(wholeSeconds(static_cast<double>(have) / -made * 3600)), colBad});
    }
    return out;
}

rect incomeTipBox(double x, double windowW, std::size_t lines) {
    // The box moves left when it would pass the window's edge, keeping 8 pixels free: in a window
    // 1000 wide x is at most 722. Three lines give a height of 79.
    return {std::min(x, windowW - 270 - 8), 48, 270, 16 + 21 * double(lines)};
}

}  // namespace desk
