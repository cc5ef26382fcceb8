/*
 * Checks the rule book of a world: what can be built and trained, what workers cost and earn, and
 * how the whole is loaded. Most tests take a Catalog made in memory by sample(), change a few
 * numbers in their own copy and compare the answers with values worked out by hand. The income
 * tests also place entities on a Map to count the resources around a site. The LoadCatalog tests
 * instead fetch both parts over HTTP from a fake server, whose ids and numbers are separate from
 * those of sample().
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/game/catalog.hpp"
#include "core/game/http.hpp"
#include "core/game/model.hpp"
#include "core/game/worlds.hpp"
#include "fake/server.hpp"
#include "fake/world_ws.hpp"

using namespace game;
using nlohmann::json;

namespace {

// Fields not named here, the price among them, keep their defaults; a later test counts on such an
// object costing nothing.
CatObject obj(int id, const char* kind, const char* role, int race, bool buildable = true) {
    CatObject o;
    o.ID = id;
    o.Kind = kind;
    o.Role = role;
    o.Race = race;
    o.Buildable = buildable;
    return o;
}

// A rule book shaped after the examples of the rules it follows.
Catalog sample() {
    Catalog c;
    // Several entries are here to be left out by the lookups: barn 35 and thief 43 are not
    // buildable, and 11, 36 and 42 belong to race 2. The ids are out of order so that sorting
    // shows.
    for (auto o : {obj(30, "building", "gate", 1), obj(31, "building", "market", 1), obj(32, "building", "house", 1),
                   obj(33, "building", "house", 1), obj(34, "building", "tavern", 1),
                   obj(35, "building", "barn", 1, false), obj(36, "building", "barn", 2), obj(10, "unit", "spear", 1),
                   obj(11, "unit", "spear", 2), obj(12, "unit", "knight", 1), obj(7, "unit", "archer", 1),
                   obj(40, "unit", "thief", 1), obj(41, "unit", "king", 1), obj(42, "unit", "king", 2),
                   obj(43, "unit", "thief", 1, false), obj(44, "unit", "scout", 1)})
        c.Objects[o.ID] = o;
    // Id 99 names no object. The castle lists a scout it is not expected to offer, and the stable
    // has an empty list, which differs from having no entry, as with "lab".
    c.Book.Training.TrainableAt = {{"barracks", {10, 11, 12}}, {"archery", {12, 7, 99}}, {"castle", {44}},
                                   {"stable", {}}};
    c.Book.Training.SecondsDefault = 60;
    c.Book.Training.SecondsByKind = {{"knight", 300}};
    c.Book.Training.MaxQueue = 5;
    c.Book.Training.MaxCastleQueue = 2;
    c.Book.Training.TierTechs = {500, 501};
    auto& w = c.Book.Economy.Workers;
    // Two of the four worker kinds have a cost; the gold miner and the lumberjack are left without
    // one on purpose.
    w.Cost = {{"farmer", {10, 0, 0, 0}}, {"iron_miner", {0, 0, 5, 0}}};
    w.StartingWorkers = 3;
    w.FlatCount = 2;
    w.CapCount = 10;
    w.BaseSeconds = 60;
    w.StepSeconds = 30;
    w.CapSeconds = 600;
    c.Book.Buildings.WorkSlots = {2, 4, 6};
    // The value is the word looked for among the player's used free builds. The empty word for
    // "hotel" is the edge case.
    c.Book.Buildings.FreeFirstBuild = {{"barn", "barn"}, {"house", "house"}, {"hotel", ""}};
    // The first entry is the upgrade for level 1, the second for level 2, which also needs tech 9.
    c.Upgrades["barn"] = {Upgrade{{1, 2, 3, 4}, 100, 0}, Upgrade{{5, 6, 7, 8}, 200, 9}};
    auto& col = c.Book.Economy.Collection;
    col.IntervalSeconds = 600;
    col.BasePerWorker = 10;
    col.Divisor = 1;
    col.BonusMultiplier = {{"gold", 5}};
    col.WaterBonusPct = 10;
    col.WaterBonusRadius = 3;
    col.WaterBonusRoles = {"gold_mine"};
    Tech t;
    t.ID = 500;
    t.Name = "Military science";
    // Two techs share id 500 and differ in name, so a lookup shows which of them it takes.
    c.Techs = {t, t};
    c.Techs[1].Name = "second";
    return c;
}

// Keeps the order of the list, so comparing the ids checks the sorting as well as the choice.
std::vector<int> idsOf(const std::vector<CatObject>& v) {
    std::vector<int> out;
    for (auto& o : v) out.push_back(o.ID);
    return out;
}

}  // namespace

TEST(CatalogLookup, BuildMenuAndTraining) {
    Catalog c = sample();
    // House objects by ascending id, then market, gate, then a role outside the menu.
    EXPECT_EQ(idsOf(c.Buildable(1)), (std::vector<int>{32, 33, 31, 30, 34}));
    // Race 2 also has units 11 and 42, but units do not belong in the build menu.
    EXPECT_EQ(idsOf(c.Buildable(2)), (std::vector<int>{36}));
    EXPECT_TRUE(c.Buildable(3).empty());

    // The castle trains the race's buildable kings and thieves, whatever its list says.
    EXPECT_EQ(idsOf(c.TrainableAt("castle", 1)), (std::vector<int>{40, 41}));
    // Race 2 has no thief, so its king stands alone.
    EXPECT_EQ(idsOf(c.TrainableAt("castle", 2)), (std::vector<int>{42}));
    // Other buildings keep their list's order and skip unknown ids and other races.
    EXPECT_EQ(idsOf(c.TrainableAt("archery", 1)), (std::vector<int>{12, 7}));
    // The list is 10, 11, 12; spear 11 is of race 2 and drops out without disturbing the order of
    // the others.
    EXPECT_EQ(idsOf(c.TrainableAt("barracks", 1)), (std::vector<int>{10, 12}));
    EXPECT_TRUE(c.TrainableAt("lab", 1).empty());

    // What counts is having an entry, not what it holds: the stable's list is empty and it still
    // trains, while "lab" has no entry.
    for (auto [role, trains] : std::vector<std::pair<const char*, bool>>{
             {"castle", true}, {"barracks", true}, {"stable", true}, {"lab", false}})
        EXPECT_EQ(c.Trains(role), trains) << role;

    // The knight has a time of its own; the spear falls back to the default. The castle likewise
    // has its own queue limit.
    EXPECT_EQ(c.TrainSeconds("knight"), 300);
    EXPECT_EQ(c.TrainSeconds("spear"), 60);
    EXPECT_EQ(c.QueueLimit("castle"), 2);
    EXPECT_EQ(c.QueueLimit("barracks"), 5);
}

TEST(CatalogLookup, TiersAndTechs) {
    Catalog c;
    for (auto o : {obj(10, "unit", "a", 1), obj(11, "unit", "b", 2), obj(12, "unit", "c", 1)}) c.Objects[o.ID] = o;
    c.Book.Training.TrainableAt = {{"barracks", {10, 11, 12}}};
    // The tier is the unit's place among those of its own race in the list, counted from 1. In 10,
    // 11, 12 unit 11 is of race 2, so 12 is the second of race 1 and not the third. An id without
    // an object has tier 0.
    EXPECT_EQ(c.UnitTier(12), 2);
    EXPECT_EQ(c.UnitTier(10), 1);
    EXPECT_EQ(c.UnitTier(11), 1);
    EXPECT_EQ(c.UnitTier(99), 0);
    c.Objects[13] = obj(13, "unit", "d", 1);
    EXPECT_EQ(c.UnitTier(13), 0);  // known but in no list

    c.Book.Training.TierTechs = {500, 501};
    EXPECT_EQ(c.TierTech(2), 0);  // switched off
    c.Book.Training.RequireMilitaryScience = true;
    // Techs start at tier 2: tier 2 takes the first entry, 500, and tier 3 the second, 501. Tiers
    // below 2 or past the end of the list need none.
    const std::vector<std::pair<int, int>> tiers = {{0, 0}, {1, 0}, {2, 500}, {3, 501}, {4, 0}};
    for (auto [tier, tech] : tiers) EXPECT_EQ(c.TierTech(tier), tech) << tier;

    Catalog s = sample();
    ASSERT_NE(s.TechByID(500), nullptr);
    EXPECT_EQ(s.TechByID(500)->Name, "Military science");  // the first of that id
    EXPECT_EQ(s.TechByID(1), nullptr);
}

TEST(CatalogLookup, WorkersSlotsFreeBuildsUpgrades) {
    Catalog c = sample();
    // The first 3 + 2 workers leave the time at 60. With 6 there is one step, 60 + 30 = 90; with
    // 13 there are 8, 60 + 8 * 30 = 300. Worker 14 is 11 past the starting 3, over the cap count
    // of 10, so the time jumps to 600.
    const std::vector<std::pair<int, int>> seconds = {{4, 60}, {5, 60}, {6, 90}, {13, 300}, {14, 600}, {0, 60}};
    for (auto [have, want] : seconds) EXPECT_EQ(c.WorkerSeconds(have), want) << have;

    // Kinds count from 1: 1 is the farmer, 3 the iron miner. Numbers outside 1 to 4 cost nothing
    // rather than reading past the table.
    EXPECT_EQ(c.WorkerCost(1), (Resources{10, 0, 0, 0}));
    EXPECT_EQ(c.WorkerCost(3), (Resources{0, 0, 5, 0}));
    EXPECT_TRUE(c.WorkerCost(2).IsZero());  // no cost under its key
    EXPECT_TRUE(c.WorkerCost(0).IsZero());
    EXPECT_TRUE(c.WorkerCost(5).IsZero());

    // Level 1 takes the first of 2, 4, 6. Levels below 1 are held to the first entry and levels
    // past the end to the last; an empty list gives 0.
    const std::vector<std::pair<int, int>> slots = {{-1, 2}, {0, 2}, {1, 2}, {2, 4}, {3, 6}, {7, 6}};
    for (auto [level, want] : slots) EXPECT_EQ(c.WorkSlots(level), want) << level;
    Catalog empty;
    EXPECT_EQ(empty.WorkSlots(2), 0);

    Player p;
    // This text names the free builds already used up, so "barn" is gone and "house" is still to
    // be had. Without a player nothing is free.
    p.FreeBuilds = "barn";
    EXPECT_FALSE(c.FreeBuild("house", nullptr));
    EXPECT_FALSE(c.FreeBuild("market", &p));  // no entry
    EXPECT_FALSE(c.FreeBuild("barn", &p));    // used already
    EXPECT_TRUE(c.FreeBuild("house", &p));
    EXPECT_FALSE(c.FreeBuild("hotel", &p));   // an empty entry is always contained

    // Levels count from 1. Level 0, a level past the last entry and a role without upgrades all
    // give no value.
    auto up = c.UpgradeOf("barn", 1);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->Seconds, 100);
    ASSERT_TRUE(c.UpgradeOf("barn", 2));
    EXPECT_EQ(c.UpgradeOf("barn", 2)->Tech, 9);
    EXPECT_FALSE(c.UpgradeOf("barn", 3));
    EXPECT_FALSE(c.UpgradeOf("barn", 0));
    EXPECT_FALSE(c.UpgradeOf("house", 1));

    EXPECT_EQ(c.Object(40)->Role, "thief");
    EXPECT_EQ(c.Role(41), "king");
    EXPECT_EQ(c.Role(1000), "");
    // The free functions take a catalog pointer that may be null and then answer as for an unknown
    // id.
    EXPECT_EQ(Object(nullptr, 40), nullptr);
    EXPECT_EQ(Role(nullptr, 40), "");
    EXPECT_EQ(Role(&c, 40), "thief");
    EXPECT_TRUE(obj(1, "unit", "x", 1).Price().IsZero());
}

// A long row of workers at a slow step takes more seconds than an int holds:
// the time stops at the largest, never wraps round to a negative one.
TEST(CatalogLookup, WorkerSecondsHoldAtTheTop) {
    Catalog c = sample();
    auto& w = c.Book.Economy.Workers;
    w.StartingWorkers = 0;
    w.FlatCount = 0;
    // With the cap out of reach the steps are really multiplied out: INT_MAX * 30 must stop at
    // INT_MAX.
    w.CapCount = INT_MAX;
    w.StepSeconds = 30;
    EXPECT_EQ(c.WorkerSeconds(INT_MAX), INT_MAX);
    w.StepSeconds = INT_MAX;
    // Here even the count of steps leaves the int range: -1 less INT_MIN twice is 4294967295. A
    // negative step stops at the lower end, INT_MIN, in the same way.
    w.FlatCount = INT_MIN;
    w.StartingWorkers = INT_MIN;
    w.BaseSeconds = INT_MAX;
    EXPECT_EQ(c.WorkerSeconds(-1), INT_MAX);
    w.StepSeconds = INT_MIN;
    EXPECT_EQ(c.WorkerSeconds(-1), INT_MIN);
}

TEST(CatalogTables, KindsSitesAndSlots) {
    // The last number is the place in the player's idle and working counts, which does not follow
    // the kind: the gold miner is kind 2 at index 2, the iron miner kind 3 at index 1.
    const std::vector<std::tuple<int, const char*, const char*, int>> kinds = {
        {1, "Farmer", "windmill", 0}, {2, "Gold miner", "gold_mine", 2},
        {3, "Iron miner", "iron_mine", 1}, {4, "Lumberjack", "sawmill", 3}};
    for (auto [kind, name, site, slot] : kinds) {
        EXPECT_STREQ(Workers[kind - 1].Name, name);
        EXPECT_EQ(WorkerKindAt(site), kind);
        EXPECT_EQ(workerSlot[kind - 1], slot);
        EXPECT_TRUE(IsWorkSite(site));
    }
    // A role that is no work site gives 0 or an empty text from each of these lookups.
    EXPECT_EQ(WorkerKindAt("barn"), 0);
    EXPECT_EQ(SiteResource("iron_mine"), "iron");
    EXPECT_EQ(SiteNode("windmill"), NatureBerry);
    EXPECT_EQ(SiteNode("sawmill"), NatureTree);
    EXPECT_EQ(SiteResource("barn"), "");
    EXPECT_EQ(SiteNode("barn"), 0);

    Player p;
    p.Idle = {1, 2, 3, 4};
    p.Working = {5, 6, 7, 8};
    // The pair is idle, then working: index 1 of the two lists holds 2 and 6.
    EXPECT_EQ(WorkersOfKind(&p, 3), std::make_pair(2, 6));  // iron miners: slot 1
    EXPECT_EQ(WorkersOfKind(&p, 2), std::make_pair(3, 7));
    EXPECT_EQ(WorkersOfKind(&p, 5), std::make_pair(0, 0));
    EXPECT_EQ(WorkersOfKind(nullptr, 1), std::make_pair(0, 0));
}

TEST(CatalogIncome, SiteIncome) {
    Catalog c = sample();
    // Income is per hour, and an interval of 600 seconds makes 6 collections. Workers bring 2 * 10
    // * 6 = 120, nodes 2 * 3 * 5 * 6 = 180, and water adds 10 percent of that 300, which is 30.
    Income in = c.SiteIncome("gold_mine", 2, 3, true);
    EXPECT_DOUBLE_EQ(in.Workers, 120);
    EXPECT_DOUBLE_EQ(in.Nodes, 180);
    EXPECT_DOUBLE_EQ(in.Water, 30);
    EXPECT_DOUBLE_EQ(in.Total(), 330);
    EXPECT_DOUBLE_EQ(in.Add(in).Total(), 660);

    struct Case {
        const char* name;
        std::function<void(Catalog&)> change;
        const char* role;
        int workers, nodes;
        bool water;
        double total;
    };
    // Iron has no multiplier, so its nodes add nothing and 120 remains. A zero interval or divisor
    // gives 0 instead of a division by zero. With divisor 4, one worker and one node make (60 +
    // 30) / 4 = 22.5, so fractions are kept.
    const std::vector<Case> cases = {
        {"no workers", nullptr, "gold_mine", 0, 3, true, 0},
        {"not a site", nullptr, "barn", 2, 3, true, 0},
        {"no water flag", nullptr, "gold_mine", 2, 3, false, 300},
        {"role without water bonus", nullptr, "iron_mine", 2, 3, true, 120},
        {"no interval", [](Catalog& k) { k.Book.Economy.Collection.IntervalSeconds = 0; }, "gold_mine", 2, 3, true, 0},
        {"no divisor", [](Catalog& k) { k.Book.Economy.Collection.Divisor = 0; }, "gold_mine", 2, 3, true, 0},
        {"divisor 4", [](Catalog& k) { k.Book.Economy.Collection.Divisor = 4; }, "gold_mine", 1, 1, false, 22.5},
        {"no radius", [](Catalog& k) { k.Book.Economy.Collection.WaterBonusRadius = 0; }, "gold_mine", 2, 3, true, 300},
    };
    for (const auto& k : cases) {
        // Each case changes a fresh copy, so no change carries over into the next.
        Catalog d = sample();
        if (k.change) k.change(d);
        EXPECT_DOUBLE_EQ(d.SiteIncome(k.role, k.workers, k.nodes, k.water).Total(), k.total) << k.name;
    }
    EXPECT_DOUBLE_EQ(c.CollectionMinutes(), 10);
}

// Rule-book numbers and worker counts near the top of 32 bits never give a
// negative income; a larger count never gives less.
TEST(CatalogIncome, SiteIncomeAtTheEdges) {
    Catalog d = sample();
    for (auto& [res, mult] : d.Book.Economy.Collection.BonusMultiplier) mult = INT_MAX;
    d.Book.Economy.Collection.BasePerWorker = INT_MAX;
    struct Case {
        int workers, nodes;
    };
    // The order matters: the first three rows have the same workers and growing nodes, so each
    // total is compared with the one before. The last row has a single worker and stays out of
    // that comparison.
    const Case cases[] = {{INT_MAX, 1}, {INT_MAX, 3}, {INT_MAX, INT_MAX}, {1, INT_MAX}};
    double last = 0;
    for (const auto& k : cases) {
        Income in = d.SiteIncome("gold_mine", k.workers, k.nodes, true);
        EXPECT_GT(in.Workers, 0) << k.workers << " x " << k.nodes;
        EXPECT_GT(in.Nodes, 0) << k.workers << " x " << k.nodes;
        EXPECT_GT(in.Water, 0) << k.workers << " x " << k.nodes;
        if (k.workers == INT_MAX) {
            // Equal is allowed, so an income that has reached a ceiling may stay there.
            EXPECT_GE(in.Total(), last) << k.nodes;
            last = in.Total();
        }
    }
}

TEST(CatalogIncome, NodesAround) {
    Catalog c = sample();
    Map m;
    auto nature = [](int id, int x, int y, int type) {
        return json{{"id", id}, {"class", "nature"}, {"x", x}, {"y", y}, {"type", type}};
    };
    // Around 10,10 only entities 1 and 2 count as gold: 3 is two cells away, 4 lies on the site's
    // own cell and 7 is a unit despite its type. Water 5 is three away on both axes and still
    // within radius 3, so a diagonal counts as the larger of the two distances.
    json ents = {nature(1, 11, 10, NatureGold), nature(2, 9, 9, NatureGold),  nature(3, 12, 10, NatureGold),
                 nature(4, 10, 10, NatureGold), nature(5, 13, 13, NatureWater), nature(6, 11, 11, NatureIron),
                 json{{"id", 7}, {"class", "unit"}, {"x", 10}, {"y", 11}, {"type", NatureGold}}};
    // The entities go in as the text of a snapshot frame; were it refused, the counts below would
    // mean nothing.
    ASSERT_TRUE(m.Apply("snapshot", json{{"entities", ents}}.dump()));
    // Gold on the eight neighbours only; water three cells away counts for the bonus.
    EXPECT_EQ(c.NodesAround(m, "gold_mine", 10, 10), std::make_pair(2, true));
    // Without the water bonus the search stays at one cell.
    EXPECT_EQ(c.NodesAround(m, "iron_mine", 10, 10), std::make_pair(1, false));
    EXPECT_EQ(c.NodesAround(m, "barn", 10, 10), std::make_pair(0, false));
    // Water three cells away now lies outside the radius, while the count of gold stays the same.
    c.Book.Economy.Collection.WaterBonusRadius = 2;
    EXPECT_EQ(c.NodesAround(m, "gold_mine", 10, 10), std::make_pair(2, false));
}

TEST(LoadCatalog, LoadsBothPartsWithoutAToken) {
    fake::Server srv;
    fake::servePlay(srv);
    ASSERT_TRUE(srv.start());
    // The time limit makes a load that hangs fail instead of blocking the test run.
    auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(20));
    // The address ends in a slash, yet the paths checked below begin with a single one.
    auto c = LoadCatalog(ctx, World{.URL = srv.url() + "/"});
    ASSERT_TRUE(c) << c.error().text();
    const Catalog& k = **c;
    EXPECT_EQ(k.Role(110), "king");
    EXPECT_EQ(k.Object(101)->Price(), (Resources{0, 0, 0, 50}));
    EXPECT_TRUE(k.Object(110)->Price().IsZero());
    ASSERT_NE(k.TechByID(500), nullptr);
    EXPECT_EQ(k.TechByID(500)->Effect, "Trains knights.");
    ASSERT_TRUE(k.UpgradeOf("house", 2));
    EXPECT_EQ(k.UpgradeOf("house", 2)->Tech, 500);
    EXPECT_EQ(k.Book.Castle.Radius, 4);
    EXPECT_EQ(k.UnitTier(113), 2);
    EXPECT_EQ(k.TierTech(2), 500);
    EXPECT_EQ(idsOf(k.TrainableAt("castle", 1)), (std::vector<int>{110, 111}));
    EXPECT_DOUBLE_EQ(k.SiteIncome("gold_mine", 2, 3, true).Total(), 330);

    // The catalog is asked for first and the rules second; the next test relies on this order.
    auto reqs = srv.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].target, "/api/catalog");
    EXPECT_EQ(reqs[1].target, "/api/rules?bare=1");
    for (const auto& r : reqs) EXPECT_FALSE(r.has("Authorization")) << r.target;
}

TEST(LoadCatalog, AnyFailedPartFailsTheWhole) {
    fake::Server srv;
    fake::servePlay(srv);
    ASSERT_TRUE(srv.start());
    auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(20));

    // The reply is set for the path alone and also answers the request with its query. The catalog
    // still loads here, so the failure comes from the second part, and the server's error code
    // must reach the caller.
    srv.reply("GET", "/api/rules", fake::Reply::json(500, {{"error", "rules_down"}}));
    auto c = LoadCatalog(ctx, srv.url());
    ASSERT_FALSE(c);
    ASSERT_NE(c.error().as<Error>(), nullptr);
    EXPECT_EQ(c.error().as<Error>()->Code, "rules_down");

    // A reply with status 200 can fail too: a word where a number belongs is refused, not read as
    // zero.
    srv.reply("GET", "/api/rules", fake::Reply::json(200, {{"training", {{"max_queue", "five"}}}}));
    EXPECT_FALSE(LoadCatalog(ctx, srv.url()));

    // Forgets the requests of the loads above, so the count at the end covers this last load
    // alone.
    srv.clearRequests();
    srv.reply("GET", "/api/catalog", fake::Reply::json(404, {{"error", "not_found"}}));
    c = LoadCatalog(ctx, srv.url());
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().as<Error>()->Status, 404);
    EXPECT_EQ(srv.requestCount(), 1u);  // the rules are not asked for
}
