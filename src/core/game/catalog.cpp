/*
 * Loads a world's rule book with two requests and answers questions from it. LoadCatalog fills a
 * Catalog and hands it out as a pointer to const, so the lookups need no locking among readers.
 * Fixed tables here link building roles to resources, nature nodes, worker kinds and menu order,
 * and the lookups join them with the loaded rules. Unknown roles, ids or kinds mostly give zero,
 * empty or null instead of an error.
 */
#include "core/game/catalog.hpp"

#include <algorithm>
#include <cstdint>

#include "core/game/http.hpp"
#include "core/game/model.hpp"
#include "core/game/worlds.hpp"
#include "platform/sat.hpp"

namespace game {
namespace {
// The shape of the "/api/catalog" answer. Objects come as a list and upgrades as lists of any
// length; LoadCatalog reshapes both for lookup.
struct CatalogAnswer {
    std::vector<CatObject> Objects;
    std::vector<Tech> Techs;
    std::map<std::string, std::vector<Upgrade>> Upgrades;
};
}  // namespace
}  // namespace game

QV_JSON_FIELDS(game::CatalogAnswer, field("objects", &game::CatalogAnswer::Objects),
               field("techs", &game::CatalogAnswer::Techs), field("upgrades", &game::CatalogAnswer::Upgrades))

namespace game {

platform::Expect<CatalogPtr> LoadCatalog(const platform::Context& ctx, const World& w) {
    // The explicit view selects the overload that does the work.
    return LoadCatalog(ctx, std::string_view(w.URL));
}

platform::Expect<CatalogPtr> LoadCatalog(const platform::Context& ctx, std::string_view worldURL) {
    while (worldURL.ends_with('/')) worldURL.remove_suffix(1);
    const std::string base(worldURL);
    CatalogAnswer a;
    QV_TRY_STATUS(Do(ctx, "GET", base + "/api/catalog", "", nullptr, into(a)));
    auto c = std::make_shared<Catalog>();
    // If an id occurs twice, the later object wins.
    for (auto& o : a.Objects) c->Objects.insert_or_assign(o.ID, std::move(o));
    c->Techs = std::move(a.Techs);
    for (auto& [role, steps] : a.Upgrades) {
        // Exactly two steps are stored per role. Missing ones stay zero upgrades and extra ones
        // are ignored.
        std::array<Upgrade, 2> two{};
        for (size_t i = 0; i < two.size() && i < steps.size(); ++i) two[i] = steps[i];
        c->Upgrades[role] = two;
    }
    // The rules go straight into the new catalog. If this request fails, the catalog is dropped,
    // so no caller sees objects without rules.
    QV_TRY_STATUS(Do(ctx, "GET", base + "/api/rules?bare=1", "", nullptr, into(c->Book)));
    return CatalogPtr(std::move(c));
}

// std::less<> lets find take a string_view without building a string.
const std::map<std::string, SiteInfo, std::less<>> siteInfo = {
    {"gold_mine", {"gold", NatureGold}},
    {"iron_mine", {"iron", NatureIron}},
    {"windmill", {"food", NatureBerry}},
    {"sawmill", {"wood", NatureTree}},
};

// The order is the numbering of the kinds, and workerSlot follows it. Reordering the rows changes
// the meaning of each kind number.
const std::array<WorkerKind, 4> Workers = {{
    {"Farmer", "farmer", "windmill"},
    {"Gold miner", "gold_miner", "gold_mine"},
    {"Iron miner", "iron_miner", "iron_mine"},
    {"Lumberjack", "lumberjack", "sawmill"},
}};

const std::array<const char*, 17> buildOrder = {
    "house", "barn",     "windmill", "sawmill", "gold_mine", "iron_mine",   "hotel",  "market", "barracks",
    "archery", "stable", "workshop", "lab",     "armory",    "scout_tower", "bunker", "gate",
};

int WorkerKindAt(std::string_view role) {
    for (size_t i = 0; i < Workers.size(); ++i)
        if (role == Workers[i].Site) return static_cast<int>(i) + 1;
    return 0;
}

bool IsWorkSite(std::string_view role) { return siteInfo.find(role) != siteInfo.end(); }

std::string SiteResource(std::string_view role) {
    auto it = siteInfo.find(role);
    return it == siteInfo.end() ? std::string() : std::string(it->second.Resource);
}

int SiteNode(std::string_view role) {
    auto it = siteInfo.find(role);
    return it == siteInfo.end() ? 0 : it->second.Node;
}

// The idle and working counts of a kind. The player's lists have another order than the kinds:
// kind 2, the gold miner, is at slot 2, and kind 3 at slot 1. A list too short for the slot counts
// as 0.
std::pair<int, int> WorkersOfKind(const Player* p, int kind) {
    if (!p || kind < 1 || kind > 4) return {0, 0};
    size_t slot = static_cast<size_t>(workerSlot[kind - 1]);
    int idle = slot < p->Idle.size() ? p->Idle[slot] : 0;
    int working = slot < p->Working.size() ? p->Working[slot] : 0;
    return {idle, working};
}

const CatObject* Catalog::Object(int id) const {
    auto it = Objects.find(id);
    return it == Objects.end() ? nullptr : &it->second;
}

std::string Catalog::Role(int id) const {
    const CatObject* o = Object(id);
    return o ? o->Role : std::string();
}

const CatObject* Object(const Catalog* c, int id) { return c ? c->Object(id) : nullptr; }
std::string Role(const Catalog* c, int id) { return c ? c->Role(id) : std::string(); }

static size_t buildPlace(std::string_view role) {
    auto it = std::find(buildOrder.begin(), buildOrder.end(), role);
    return static_cast<size_t>(it - buildOrder.begin());  // 17 when not listed
}

std::vector<CatObject> Catalog::Buildable(int race) const {
    std::vector<CatObject> out;
    for (const auto& [id, o] : Objects)
        if (o.Kind == "building" && o.Buildable && o.Race == race) out.push_back(o);
    std::stable_sort(out.begin(), out.end(), [](const CatObject& a, const CatObject& b) {
        // Roles missing from the menu order share place 17, so they come last, by id.
        auto pa = buildPlace(a.Role), pb = buildPlace(b.Role);
        return pa != pb ? pa < pb : a.ID < b.ID;
    });
    return out;
}

std::vector<CatObject> Catalog::TrainableAt(std::string_view role, int race) const {
    std::vector<CatObject> out;
    auto fits = [&](const CatObject& o) { return o.Kind == "unit" && o.Buildable && o.Race == race; };
    // The castle's units come from the objects themselves by role; other buildings follow the
    // order of the rule book's list.
    if (role == "castle") {
        for (const auto& [id, o] : Objects)  // ascending id
            if (fits(o) && (o.Role == "king" || o.Role == "thief")) out.push_back(o);
        return out;
    }
    auto it = Book.Training.TrainableAt.find(std::string(role));
    if (it == Book.Training.TrainableAt.end()) return out;
    for (int id : it->second)
        if (const CatObject* o = Object(id); o && fits(*o)) out.push_back(*o);
    return out;
}

bool Catalog::Trains(std::string_view role) const {
    return role == "castle" || Book.Training.TrainableAt.contains(std::string(role));
}

// The tier is the unit's place among units of its own race in the training list. In the list 10,
// 20, 11, where 20 is of another race, unit 11 has tier 2. The list order therefore matters.
int Catalog::UnitTier(int id) const {
    const CatObject* unit = Object(id);
    if (!unit) return 0;
    for (const auto& [role, ids] : Book.Training.TrainableAt) {
        int count = 0;
        for (int other : ids) {
            const CatObject* o = Object(other);
            if (o && o->Race == unit->Race) ++count;
            if (other == id) return count;
        }
    }
    return 0;
}

int Catalog::TierTech(int tier) const {
    const auto& t = Book.Training;
    if (!t.RequireMilitaryScience || tier <= 1) return 0;
    // Tier 1 needs no tech, so the list starts at tier 2: tier 3 reads entry 1.
    size_t at = static_cast<size_t>(tier - 2);
    return at < t.TierTechs.size() ? t.TierTechs[at] : 0;
}

int Catalog::TrainSeconds(std::string_view role) const {
    const auto& t = Book.Training;
    auto it = t.SecondsByKind.find(std::string(role));
    return it != t.SecondsByKind.end() ? it->second : t.SecondsDefault;
}

int Catalog::QueueLimit(std::string_view role) const {
    return role == "castle" ? Book.Training.MaxCastleQueue : Book.Training.MaxQueue;
}

Resources Catalog::WorkerCost(int kind) const {
    if (kind < 1 || kind > 4) return {};
    const auto& cost = Book.Economy.Workers.Cost;
    auto it = cost.find(Workers[kind - 1].Key);
    return it == cost.end() ? Resources{} : it->second;
}

// Counts only workers beyond the starting ones: flat at first, then rising by a step each, then
// capped. With 5 starting, a flat count of 10, base 60 and step 5, having 18 gives n = 13 and 60 +
// 3 * 5 = 75 seconds.
int Catalog::WorkerSeconds(int have) const {
    const auto& w = Book.Economy.Workers;
    std::int64_t n = std::int64_t(have) - w.StartingWorkers;
    if (n > w.CapCount) return w.CapSeconds;
    if (n > w.FlatCount) {
        using platform::satAdd, platform::satMul;
        const std::int64_t s = satAdd<std::int64_t>(w.BaseSeconds, satMul<std::int64_t>(w.StepSeconds, n - w.FlatCount));
        return static_cast<int>(std::clamp<std::int64_t>(s, INT32_MIN, INT32_MAX));
    }
    return w.BaseSeconds;
}

int Catalog::WorkSlots(int level) const {
    // Levels outside 1 to 3 are pulled to the nearest, so level 0 gets the slots of level 1.
    level = std::clamp(level, 1, 3);
    const auto& s = Book.Buildings.WorkSlots;
    size_t at = static_cast<size_t>(level - 1);
    return at < s.size() ? s[at] : 0;
}

bool Catalog::FreeBuild(std::string_view role, const Player* player) const {
    const auto& free = Book.Buildings.FreeFirstBuild;
    auto it = free.find(std::string(role));
    if (it == free.end() || !player) return false;
    // The rule book gives a mark for the role; finding it anywhere in the player's FreeBuilds
    // means the free build is used up.
    return player->FreeBuilds.find(it->second) == std::string::npos;
}

std::optional<Upgrade> Catalog::UpgradeOf(std::string_view role, int level) const {
    if (level != 1 && level != 2) return std::nullopt;
    auto it = Upgrades.find(std::string(role));
    if (it == Upgrades.end()) return std::nullopt;
    // Level 1 reads entry 0, the step to level 2. Level 3 was turned away above.
    return it->second[static_cast<size_t>(level - 1)];
}

const Tech* Catalog::TechByID(int id) const {
    for (const auto& t : Techs)
        if (t.ID == id) return &t;
    return nullptr;
}

bool Catalog::HasWaterBonus(std::string_view role) const {
    const auto& c = Book.Economy.Collection;
    return c.WaterBonusPct > 0 && c.WaterBonusRadius > 0 &&
           std::find(c.WaterBonusRoles.begin(), c.WaterBonusRoles.end(), role) != c.WaterBonusRoles.end();
}

// Hourly income in three parts. With an interval of 600 s, base 10, divisor 2, 3 workers, 4 nodes
// and a bonus of 1, f is 6, Workers is 30 / 2 * 6 = 90 and Nodes is 12 / 2 * 6 = 36. A water bonus
// of 25 percent adds 31.5.
Income Catalog::SiteIncome(std::string_view role, int workers, int nodes, bool water) const {
    const auto& c = Book.Economy.Collection;
    auto site = siteInfo.find(role);
    if (site == siteInfo.end() || c.IntervalSeconds <= 0 || c.Divisor <= 0 || workers <= 0) return {};
    double f = 3600.0 / c.IntervalSeconds;
    auto mult = c.BonusMultiplier.find(site->second.Resource);
    std::int64_t bonus = mult == c.BonusMultiplier.end() ? 0 : mult->second;
    Income in;
    using platform::satMul;
    in.Workers = double(satMul<std::int64_t>(workers, c.BasePerWorker)) / c.Divisor * f;
    in.Nodes = double(satMul(satMul<std::int64_t>(workers, nodes), bonus)) / c.Divisor * f;
    if (water && HasWaterBonus(role)) in.Water = (in.Workers + in.Nodes) * c.WaterBonusPct / 100.0;
    return in;
}

double Catalog::CollectionMinutes() const { return Book.Economy.Collection.IntervalSeconds / 60.0; }

std::pair<int, bool> Catalog::NodesAround(const Map& m, std::string_view role, int x, int y) const {
    int node = SiteNode(role);
    if (node == 0) return {0, false};
    bool bonus = HasWaterBonus(role);
    // The search widens only for water; nodes still count only within one cell, as checked below.
    int radius = bonus ? std::max(Book.Economy.Collection.WaterBonusRadius, 1) : 1;
    int count = 0;
    bool water = false;
    for (const auto& [cell, type] : m.NatureNear(x, y, radius)) {
        auto [cx, cy] = cell;
        // Widened to 64 bits before subtracting, so that far apart coordinates cannot overflow.
        std::int64_t dx = std::int64_t(cx) - x, dy = std::int64_t(cy) - y;
        if (type == node && dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) ++count;
        if (type == NatureWater && bonus) water = true;
    }
    return {count, water};
}

}  // namespace game
