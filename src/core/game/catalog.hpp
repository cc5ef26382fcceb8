// The world's rule book: objects, techs, upgrades and rules, with the lookups
// that let the screens refuse an order early and show costs, times and income.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game/entity.hpp"
#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace game {

class Map;
struct World;

// One object of the world: a unit, a building or a kind of nature.
struct CatObject {
    int ID = 0;
    std::string Name;
    int Race = 0;
    std::string Kind;  // "unit", "building" or "nature"
    std::string Role;
    std::string Slug;
    bool Buildable = false;
    std::optional<Resources> Cost;  // none: free
    std::string Description;

    Resources Price() const { return Cost ? *Cost : Resources{}; }
};

struct Tech {
    int ID = 0;
    std::string Name;
    Resources Cost;
    int Seconds = 0;
    std::vector<int> Needs;
    int ArmoryLevel = 0;
    std::string Effect;
};

struct Upgrade {
    Resources Cost;
    int Seconds = 0;
    int Tech = 0;  // the tech it needs, 0 for none
};

struct Collection {
    int IntervalSeconds = 0;
    int BasePerWorker = 0;
    int Divisor = 0;
    std::map<std::string, int> BonusMultiplier;
    int WaterBonusPct = 0;
    int WaterBonusRadius = 0;
    std::vector<std::string> WaterBonusRoles;
};

struct WorkerRules {
    std::map<std::string, Resources> Cost;
    int StartingWorkers = 0;
    int BaseSeconds = 0;
    int FlatCount = 0;
    int StepSeconds = 0;
    int CapCount = 0;
    int CapSeconds = 0;
};

struct EconomyRules {
    int BuildSeconds = 0;
    game::Collection Collection;
    WorkerRules Workers;
};

struct BuildingRules {
    std::vector<int> WorkSlots;  // levels 1, 2 and 3
    std::map<std::string, std::string> FreeFirstBuild;
};

struct TrainingRules {
    std::map<std::string, std::vector<int>> TrainableAt;
    int SecondsDefault = 0;
    std::map<std::string, int> SecondsByKind;
    int MaxQueue = 0;
    int MaxCastleQueue = 0;
    bool RequireMilitaryScience = false;
    std::vector<int> TierTechs;
};

struct SettlerRules {
    Resources Cost;
    int Seconds = 0;
    int MaxCastles = 0;
};

struct TerrainRules {
    int ClearTreeTech = 0;
    int DigWaterTech = 0;
    int DigConnectedTech = 0;
    int DugWaterMax = 0;
};

struct CastleRules {
    int Radius = 0;
};

// The world's rules.
struct Book {
    EconomyRules Economy;
    BuildingRules Buildings;
    TrainingRules Training;
    SettlerRules Settlers;
    TerrainRules Terrain;
    CastleRules Castle;
};

// The hourly income of one production site.
struct Income {
    double Workers = 0;
    double Nodes = 0;
    double Water = 0;

    double Total() const { return Workers + Nodes + Water; }
    Income Add(const Income& o) const { return {Workers + o.Workers, Nodes + o.Nodes, Water + o.Water}; }
};

// The rule book; read-only once loaded.
struct Catalog {
    std::map<int, CatObject> Objects;
    std::vector<game::Tech> Techs;
    std::map<std::string, std::array<Upgrade, 2>> Upgrades;  // [0]: level 1 to 2, [1]: 2 to 3
    game::Book Book;

    // The object with that id, or null.
    const CatObject* Object(int id) const;
    // That object's role, or "".
    std::string Role(int id) const;
    // The buildings a race may build, in build-menu order.
    std::vector<CatObject> Buildable(int race) const;
    // The units a building of that role trains for a race.
    std::vector<CatObject> TrainableAt(std::string_view role, int race) const;
    bool Trains(std::string_view role) const;
    // A unit's tier, 0 when unknown.
    int UnitTier(int id) const;
    // The tech that training a unit of that tier needs, 0 for none.
    int TierTech(int tier) const;
    int TrainSeconds(std::string_view role) const;
    int QueueLimit(std::string_view role) const;
    Resources WorkerCost(int kind) const;
    // Seconds to train the next worker when the player has `have`.
    int WorkerSeconds(int have) const;
    int WorkSlots(int level) const;
    // Whether the player's first building of that role is free.
    bool FreeBuild(std::string_view role, const Player* player) const;
    // The upgrade from level 1 or 2 to the next, if the role has upgrades.
    std::optional<Upgrade> UpgradeOf(std::string_view role, int level) const;
    const game::Tech* TechByID(int id) const;
    bool HasWaterBonus(std::string_view role) const;
    Income SiteIncome(std::string_view role, int workers, int nodes, bool water) const;
    double CollectionMinutes() const;
    // Nature nodes a site at (x, y) feeds on, and whether water lies close
    // enough for its bonus. Not to be called from inside a walk of m.
    std::pair<int, bool> NodesAround(const Map& m, std::string_view role, int x, int y) const;
};

using CatalogPtr = std::shared_ptr<const Catalog>;

// Lookups that also accept a missing catalog.
const CatObject* Object(const Catalog* c, int id);
std::string Role(const Catalog* c, int id);

// Loads the rule book of the world at worldURL ("/api/catalog", then
// "/api/rules?bare=1", both without a token); the first failure is returned.
platform::Expect<CatalogPtr> LoadCatalog(const platform::Context& ctx, std::string_view worldURL);
// The same for a world of the list.
platform::Expect<CatalogPtr> LoadCatalog(const platform::Context& ctx, const World& w);

// Nature node types.
inline constexpr int NatureTree = 1;
inline constexpr int NatureIron = 186;
inline constexpr int NatureGold = 187;
inline constexpr int NatureBerry = 188;
inline constexpr int NatureWater = 194;

// A production site: the resource it yields and the node type it feeds on.
struct SiteInfo {
    const char* Resource;
    int Node;
};
// Production sites by building role.
extern const std::map<std::string, SiteInfo, std::less<>> siteInfo;

// A worker kind; kinds are numbered 1 to 4 in the order of Workers.
struct WorkerKind {
    const char* Name;
    const char* Key;   // key of its cost in the rule book
    const char* Site;  // the building role where it works
};
extern const std::array<WorkerKind, 4> Workers;
// For kinds 1 to 4, the slot in the player's worker lists (food, iron, gold, wood).
inline constexpr std::array<int, 4> workerSlot = {0, 2, 1, 3};
// The building roles in build-menu order.
extern const std::array<const char*, 17> buildOrder;

// The worker kind (1 to 4) that works at a role, 0 for none.
int WorkerKindAt(std::string_view role);
bool IsWorkSite(std::string_view role);
std::string SiteResource(std::string_view role);
int SiteNode(std::string_view role);

}  // namespace game

QV_JSON_FIELDS(game::CatObject, field("id", &game::CatObject::ID), field("name", &game::CatObject::Name),
               field("race", &game::CatObject::Race), field("kind", &game::CatObject::Kind),
               field("role", &game::CatObject::Role), field("slug", &game::CatObject::Slug),
               field("buildable", &game::CatObject::Buildable), field("cost", &game::CatObject::Cost),
               field("description", &game::CatObject::Description))
QV_JSON_FIELDS(game::Tech, field("id", &game::Tech::ID), field("name", &game::Tech::Name),
               field("cost", &game::Tech::Cost), field("seconds", &game::Tech::Seconds),
               field("needs", &game::Tech::Needs), field("armory_level", &game::Tech::ArmoryLevel),
               field("effect", &game::Tech::Effect))
QV_JSON_FIELDS(game::Upgrade, field("cost", &game::Upgrade::Cost), field("seconds", &game::Upgrade::Seconds),
               field("tech", &game::Upgrade::Tech))
QV_JSON_FIELDS(game::Collection, field("interval_seconds", &game::Collection::IntervalSeconds),
               field("base_per_worker", &game::Collection::BasePerWorker),
               field("divisor", &game::Collection::Divisor),
               field("bonus_multiplier", &game::Collection::BonusMultiplier),
               field("water_bonus_pct", &game::Collection::WaterBonusPct),
               field("water_bonus_radius", &game::Collection::WaterBonusRadius),
               field("water_bonus_roles", &game::Collection::WaterBonusRoles))
QV_JSON_FIELDS(game::WorkerRules, field("cost", &game::WorkerRules::Cost),
               field("starting_workers", &game::WorkerRules::StartingWorkers),
               field("base_seconds", &game::WorkerRules::BaseSeconds),
               field("flat_count", &game::WorkerRules::FlatCount),
               field("step_seconds", &game::WorkerRules::StepSeconds),
               field("cap_count", &game::WorkerRules::CapCount),
               field("cap_seconds", &game::WorkerRules::CapSeconds))
QV_JSON_FIELDS(game::EconomyRules, field("build_seconds", &game::EconomyRules::BuildSeconds),
               field("collection", &game::EconomyRules::Collection), field("workers", &game::EconomyRules::Workers))
QV_JSON_FIELDS(game::BuildingRules, field("work_slots", &game::BuildingRules::WorkSlots),
               field("free_first_build", &game::BuildingRules::FreeFirstBuild))
QV_JSON_FIELDS(game::TrainingRules, field("trainable_at", &game::TrainingRules::TrainableAt),
               field("seconds_default", &game::TrainingRules::SecondsDefault),
               field("seconds_by_kind", &game::TrainingRules::SecondsByKind),
               field("max_queue", &game::TrainingRules::MaxQueue),
               field("max_castle_queue", &game::TrainingRules::MaxCastleQueue),
               field("require_military_science", &game::TrainingRules::RequireMilitaryScience),
               field("tier_techs", &game::TrainingRules::TierTechs))
QV_JSON_FIELDS(game::SettlerRules, field("cost", &game::SettlerRules::Cost),
               field("seconds", &game::SettlerRules::Seconds), field("max_castles", &game::SettlerRules::MaxCastles))
QV_JSON_FIELDS(game::TerrainRules, field("clear_tree_tech", &game::TerrainRules::ClearTreeTech),
               field("dig_water_tech", &game::TerrainRules::DigWaterTech),
               field("dig_connected_tech", &game::TerrainRules::DigConnectedTech),
               field("dug_water_max", &game::TerrainRules::DugWaterMax))
QV_JSON_FIELDS(game::CastleRules, field("radius", &game::CastleRules::Radius))
QV_JSON_FIELDS(game::Book, field("economy", &game::Book::Economy), field("buildings", &game::Book::Buildings),
               field("training", &game::Book::Training), field("settlers", &game::Book::Settlers),
               field("terrain", &game::Book::Terrain), field("castle", &game::Book::Castle))
