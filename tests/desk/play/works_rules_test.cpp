// The reasons, targets, names and numbers behind an own building's side-panel
// sections and the income tooltip, checked apart from the drawing.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "core/game/model.hpp"
#include "desk/play/orders.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/formats.hpp"

namespace {

using namespace desk;
using game::Entity;
using game::Player;
using nlohmann::json;

// Race and buildable are the same for each unit here, so cases differ only in id, name, role and
// cost.
game::CatObject unit(int id, const char* name, const char* role, game::Resources cost) {
    game::CatObject o;
    o.ID = id;
    o.Name = name;
    o.Kind = "unit";
    o.Role = role;
    o.Race = 1;
    o.Buildable = true;
    o.Cost = cost;
    return o;
}

// Needs lists tech ids in the order they are checked, and level is the armory level the tech asks
// for.
game::Tech tech(int id, const char* name, game::Resources cost, std::vector<int> needs, int level) {
    game::Tech t;
    t.ID = id;
    t.Name = name;
    t.Cost = cost;
    t.Needs = std::move(needs);
    t.ArmoryLevel = level;
    return t;
}

// The rule book shared by the tests below. Many expected texts are worked out from its numbers, so
// a change here moves results in several tests; a test that needs another rule changes its own
// copy.
game::Catalog book() {
    game::Catalog c;
    for (auto o : {unit(19, "Glade Warden", "soldier", {.Food = 20}), unit(20, "Thornspear", "soldier", {.Food = 30}),
                   unit(21, "Bladedancer", "soldier", {.Gold = 20}), unit(35, "Leafshade Thief", "thief", {.Gold = 60})})
        c.Objects[o.ID] = o;
    auto& t = c.Book.Training;
    // The place in this list is the unit's tier: 19 is tier 1, 20 tier 2 and 21 tier 3. The thief,
    // 35, is not in it.
    t.TrainableAt = {{"barracks", {19, 20, 21}}};
    // Two limits that differ let a queue of 2 be full at a castle and still open at the barracks.
    t.MaxQueue = 5;
    t.MaxCastleQueue = 2;
    t.RequireMilitaryScience = true;
    // Tier 2 asks for the first tech and tier 3 for the second, so tier 1 has no entry.
    t.TierTechs = {500, 501};
    // Only two worker kinds have a cost, which leaves the others to show that a missing cost means
    // free.
    c.Book.Economy.Workers.Cost = {{"farmer", {.Food = 30}}, {"gold_miner", {.Food = 30, .Gold = 10}}};
    c.Book.Settlers = {.Cost = {.Food = 500, .Gold = 500}, .Seconds = 3600, .MaxCastles = 3};
    // Masonry's need of 0 stands for no need at all. Siegecraft lists 502 before 501, and that
    // order decides which one is named when both are unmet.
    c.Techs = {tech(500, "Military science", {.Gold = 100}, {}, 1), tech(501, "Tactics", {.Gold = 200}, {500}, 2),
               tech(502, "Masonry", {.Wood = 150}, {0}, 1), tech(503, "Siegecraft", {.Wood = 10}, {502, 501}, 3)};
    // Collecting every 600 seconds is 6 times an hour, so a worker makes 10 x 6 = 60 an hour. Each
    // node adds 5 x 6 = 30 gold an hour for each worker beside it, and water adds 10% of the sum.
    // Two miners with three nodes and water make 120 + 180 + 30 = 330.
    auto& col = c.Book.Economy.Collection;
    col.IntervalSeconds = 600;
    col.BasePerWorker = 10;
    col.Divisor = 1;
    col.BonusMultiplier = {{"gold", 5}, {"food", 6}};
    col.WaterBonusPct = 10;
    col.WaterBonusRadius = 3;
    col.WaterBonusRoles = {"gold_mine", "windmill"};
    return c;
}

// Stock, population and castle count are all clear of their limits, so a reason appears only for
// what a case changes. The player's id, 7, is the owner used on the map further down.
Player rich() {
    Player p;
    p.ID = 7;
    p.Food = p.Gold = p.Wood = p.Iron = 10'000;
    p.Pop = 3;
    p.MaxPop = 20;
    p.Castles = {{10, 10, 1}};
    p.MaxStorage = 20'000;
    return p;
}

// Hit points show for a thing with a maximum above zero, never for nature.
TEST(WorksRules, HitPointsBelongToThingsWithAMaximumThatAreNotNature) {
    struct {
        const char* cls;
        int maxHP;
        bool want;
    } cases[] = {
        {"building", 100, true}, {"unit", 1, true}, {"building", 0, false},
        {"unit", -5, false},     {"nature", 100, false}, {"", 10, true},
    };
    for (const auto& c : cases) {
        Entity e;
        e.Class = c.cls;
        e.MaxHP = c.maxHP;
        // Half of a maximum of 1 is 0 in whole numbers, so that unit shows its hit points even
        // with none left.
        e.HP = c.maxHP / 2;
        EXPECT_EQ(hasHitPoints(e), c.want) << c.cls << " " << c.maxHP;
    }
}

// The target is the number of workers to ask for, not the change. Adding is limited by the free
// places and by the idle workers, and the result stays between 0 and the places.
TEST(WorksRules, WorkerButtonTargets) {
    struct Case {
        int workers, d, slots, idle, want;
    } cases[] = {
        {0, -5, 4, 3, 0},     {0, -1, 4, 3, 0},      // nothing to take away: both stay at 0 (disabled)
        {3, -5, 4, 3, 0},     {3, -1, 4, 3, 2},      //
        {1, +1, 4, 0, 1},     {1, +5, 4, 0, 1},      // no idle worker: both stay (disabled)
        {2, +5, 5, 10, 5},    {2, +1, 5, 10, 3},     // three free places, ten idle: +5 asks for 2 + 3
        {2, +5, 10, 2, 4},    {6, +1, 4, 9, 4},      // idle ones run out; more inside than places: down to the places
        {std::numeric_limits<int>::max(), +5, std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
         std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::min() + 2, -5, 4, 0, 0},
    };
    // The two rows at the ends of int fail if the step is simply added: the largest value plus 5
    // would overflow, and so would the smallest plus 2 minus 5.
    for (const auto& k : cases)
        EXPECT_EQ(workerTarget(k.workers, k.d, k.slots, k.idle), k.want)
            << k.workers << " " << k.d << " slots " << k.slots << " idle " << k.idle;
}

// A worker's card checks population, then queue, then cost. A settler's card checks population,
// then the castle limit, then cost, and leaves the queue out. Castles held and settlers count
// together: 1 + 2 reaches the limit of 3.
TEST(WorksRules, CastleCardsTestPopulationBeforeQueueAndTheCastleLimit) {
    const game::Catalog c = book();
    struct Case {
        const char* name;
        std::function<void(Player&, Entity&)> change;
        const char* worker;   // the farmer's card
        const char* settler;  // the settler's card
        int castleLimit = 3;
    } cases[] = {
        {"free to train", nullptr, "", ""},
        {"population full with a full queue", [](Player& p, Entity& e) { p.Pop = p.MaxPop; e.Queue = 2; },
         "Population is full", "Population is full"},
        {"a full queue does not stop settlers", [](Player&, Entity& e) { e.Queue = 2; }, "The queue is full", ""},
        {"castles and settlers reach the limit", [](Player& p, Entity&) { p.Settlers = 2; }, "",
         "You hold as many castles as you may"},
        {"population before the castle limit",
         [](Player& p, Entity&) {
             // Both limits are passed here, 1 + 5 against 3 and 21 against 20, so the text shows
             // which is checked first; it also shows that a population above its maximum counts as
             // full.
             p.Settlers = 5;
             p.Pop = 21;
         },
         "Population is full", "Population is full"},
        {"short of food", [](Player& p, Entity&) { p.Food = 10; }, "Needs 20 food more", "Needs 490 food more"},
        {"no castle limit",
         [](Player& p, Entity&) {
             // A limit of 0 means none, so 51 castles and settlers together do not matter and the
             // missing gold is reported. The farmer costs only food and stays free to train.
             p.Settlers = 50;
             p.Gold = 0;
         },
         "", "Needs 500 gold more", 0},
    };
    for (const auto& k : cases) {
        game::Catalog d = c;
        d.Book.Settlers.MaxCastles = k.castleLimit;
        Player p = rich();
        Entity castle;
        // The first case has no change, and calling an empty std::function would throw.
        if (k.change) k.change(p, castle);
        EXPECT_EQ(workerWhy(d, p, castle, 1), k.worker) << k.name;
        EXPECT_EQ(settlerWhy(d, p), k.settler) << k.name;
    }
    // A kind without a cost in the rule book is free.
    Player poor = rich();
    // Kind 4 has no cost entry and so passes with nothing in stock, while kind 2, the gold miner,
    // lacks both of its resources. The text joins them with gold before food.
    poor.Food = poor.Gold = 0;
    EXPECT_EQ(workerWhy(c, poor, Entity{}, 4), "");
    EXPECT_EQ(workerWhy(c, poor, Entity{}, 2), "Needs 10 gold, 30 food more");
}

// The role passed in decides both the tier check and the queue limit. At a castle the tier is not
// asked for, so a null castle does no harm there.
TEST(WorksRules, UnitCardsNeedTheirTierTechOnlyAwayFromTheCastle) {
    const game::Catalog c = book();
    Entity castle, barracks;
    // The covering castle knows only the first tier tech, so tier 2 is open and tier 3 is not.
    castle.Techs = {500};
    const auto& spear = c.Objects.at(20);   // tier 2
    const auto& dancer = c.Objects.at(21);  // tier 3
    const auto& thief = c.Objects.at(35);
    Player p = rich();
    struct Case {
        const char* name;
        const game::CatObject& u;
        std::string role;
        const Entity* castle;
        const char* want;
    } cases[] = {
        {"tier 2 with its tech", spear, "barracks", &castle, ""},
        {"tier 3 needs the second tier tech", dancer, "barracks", &castle, "Needs Tactics"},
        {"no covering castle", spear, "barracks", nullptr, "Needs Military science"},
        {"at a castle no tier counts", dancer, "castle", nullptr, ""},
        {"a thief at a castle", thief, "castle", nullptr, ""},
    };
    for (const auto& k : cases) EXPECT_EQ(unitWhy(c, p, barracks, k.role, k.u, k.castle), k.want) << k.name;

    // The order: population, then the queue limit of the building's kind, then the tech, then the cost.
    p.Pop = p.MaxPop;
    // A queue of 9 is over both limits. The steps below remove one obstacle at a time, and each
    // answer names the next in line.
    barracks.Queue = 9;
    EXPECT_EQ(unitWhy(c, p, barracks, "barracks", dancer, nullptr), "Population is full");
    p.Pop = 0;
    EXPECT_EQ(unitWhy(c, p, barracks, "barracks", dancer, nullptr), "The queue is full");
    barracks.Queue = 2;  // under the barracks' limit of 5, at the castle's limit of 2
    EXPECT_EQ(unitWhy(c, p, barracks, "barracks", dancer, nullptr), "Needs Tactics");
    EXPECT_EQ(unitWhy(c, p, barracks, "castle", thief, nullptr), "The queue is full");
    // Now both the tech and the gold are missing and the tech is named. Once the castle learns
    // 501, the cost of 20 gold is what remains.
    p.Gold = 0;
    EXPECT_EQ(unitWhy(c, p, barracks, "barracks", dancer, &castle), "Needs Tactics");
    castle.Techs.push_back(501);
    EXPECT_EQ(unitWhy(c, p, barracks, "barracks", dancer, &castle), "Needs 20 gold more");
    // Off, the rule asks for no tech at all.
    game::Catalog off = c;
    off.Book.Training.RequireMilitaryScience = false;
    // Gold covers the cost again and no castle is passed, so the empty answer can only come from
    // the switched-off rule.
    p.Gold = 100;
    EXPECT_EQ(unitWhy(off, p, barracks, "barracks", dancer, nullptr), "");
}

// Cost is checked before the tech here, the other way round from the unit cards. An upgrade with
// tech 0 needs none.
TEST(WorksRules, UpgradesNeedTheirTechInTheCoveringCastle) {
    const game::Catalog c = book();
    const game::Upgrade plain{.Cost = {.Wood = 100}, .Seconds = 120, .Tech = 0};
    const game::Upgrade masonry{.Cost = {.Wood = 250}, .Seconds = 300, .Tech = 502};
    // Tech 77 is not in the book, so the reason falls back to its number instead of a name.
    const game::Upgrade unknown{.Cost = {}, .Seconds = 300, .Tech = 77};
    Entity learned, unlearned;
    learned.Techs = {502};
    Player p = rich();
    EXPECT_EQ(upgradeWhy(c, p, plain, nullptr), "");
    EXPECT_EQ(upgradeWhy(c, p, masonry, &learned), "");
    EXPECT_EQ(upgradeWhy(c, p, masonry, &unlearned), "Needs Masonry");
    // Outside every castle's territory no castle's techs count.
    EXPECT_EQ(upgradeWhy(c, p, masonry, nullptr), "Needs Masonry");
    EXPECT_EQ(upgradeWhy(c, p, unknown, nullptr), "Needs tech 77");
    // What is missing in stock comes first.
    p.Wood = 0;
    EXPECT_EQ(upgradeWhy(c, p, masonry, nullptr), "Needs 250 wood more");
}

// The card and the tech's page give the same reason but for a researched tech, where the card's is
// empty and the page says so. The order is busy armory, researched elsewhere, armory level, needs,
// cost, as far as the cases set them against each other.
TEST(WorksRules, ResearchReasonsInTheirOrder) {
    const game::Catalog c = book();
    // These are taken by position, so a tech put in front of them in the book would shift all
    // four.
    const auto& science = c.Techs[0];
    const auto& tactics = c.Techs[1];
    const auto& masonry = c.Techs[2];
    const auto& siege = c.Techs[3];
    Entity castle, armory;
    // Level 1 is enough for the first and third tech and too low for tactics, which asks for 2 and
    // also has an unmet need; the level is named first.
    armory.Level = 1;
    Player p = rich();
    struct Case {
        const char* name;
        std::function<void(Entity&, Entity&, Player&)> change;
        const game::Tech& t;
        bool withCastle;
        const char* card;
        const char* page;
    } cases[] = {
        {"open", nullptr, science, true, "", ""},
        {"a need of 0 only is met", nullptr, masonry, true, "", ""},
        {"researched", [](Entity& c, Entity&, Player&) { c.Techs = {500}; }, science, true, "", "Already researched"},
        {"busy armory", [](Entity&, Entity& a, Player&) { a.Research = 503; }, science, true, "This armory is busy",
         "This armory is busy"},
        {"busy elsewhere", [](Entity& c, Entity&, Player&) { c.Researching = {500}; }, science, true,
         "Being researched already", "Being researched already"},
        {"elsewhere counts only with a castle", [](Entity& c, Entity&, Player&) { c.Researching = {500}; }, science,
         false, "", ""},
        {"armory level before needs", nullptr, tactics, true, "Needs an armory of level 2",
         "Needs an armory of level 2"},
        {"first unmet need",
         [](Entity& c, Entity& a, Player&) {
             // Level 3 clears the armory check. The needs 502 and 501 are then both unmet, and the
             // first in the list, Masonry, is named.
             a.Level = 3;
             c.Techs = {500};
         },
         siege, true, "Needs Masonry", "Needs Masonry"},
        {"no castle: every need unmet", [](Entity&, Entity& a, Player&) { a.Level = 2; }, tactics, false,
         "Needs Military science", "Needs Military science"},
        {"cost last", [](Entity&, Entity&, Player& p) { p.Gold = 50; }, science, true, "Needs 50 gold more",
         "Needs 50 gold more"},
    };
    for (const auto& k : cases) {
        // The change works on copies, so a learned tech or spent gold does not reach the next
        // case.
        Entity c0 = castle, a0 = armory;
        Player p0 = p;
        if (k.change) k.change(c0, a0, p0);
        // Without a castle the case's changes to it are still made, but a null pointer is passed,
        // so they must have no effect.
        const Entity* covering = k.withCastle ? &c0 : nullptr;
        EXPECT_EQ(researchWhy(c, p0, a0, covering, k.t), k.card) << k.name;
        EXPECT_EQ(techPageWhy(c, p0, a0, covering, k.t), k.page) << k.name;
    }
    // A need of 0 is met even with no castle, while a real tech cannot be known without one.
    EXPECT_TRUE(hasTech(nullptr, 0));
    EXPECT_FALSE(hasTech(nullptr, 500));
}

// Whatever cannot be named reads as a settler: a unit not in the catalog, a worker number with no
// kind, an empty kind, or no catalog at all.
TEST(WorksRules, QueueLineNamesAndNatureWords) {
    const game::Catalog c = book();
    struct Case {
        const char* kind;
        int type;
        const char* want;
    } cases[] = {{"worker", 2, "Gold miner"}, {"worker", 4, "Lumberjack"}, {"unit", 20, "Thornspear"},
                 {"unit", 999, "Settler"},    {"settler", 0, "Settler"},   {"worker", 5, "Settler"},
                 {"", 20, "Settler"}};
    for (const auto& k : cases)
        EXPECT_EQ(queueLineName(&c, {.Kind = k.kind, .Type = k.type}), k.want) << k.kind << " " << k.type;
    EXPECT_EQ(queueLineName(nullptr, {.Kind = "unit", .Type = 20}), "Settler");

    // One takes the singular and other counts, 0 included, the plural. A type without a word of
    // its own, such as 42, is called a node.
    struct Word {
        int type, n;
        const char* want;
    } words[] = {{1, 1, "1 tree"},       {1, 3, "3 trees"},           {186, 1, "1 iron node"},
                 {187, 2, "2 gold nodes"}, {188, 1, "1 berry bush"}, {188, 0, "0 berry bushes"},
                 {42, 1, "1 node"},      {42, 2, "2 nodes"}};
    for (const auto& w : words) EXPECT_EQ(natureWord(w.type, w.n), w.want) << w.type << " " << w.n;
}

TEST(WorksRules, NumbersAndTimesHoldAnyServerValue) {
    struct Dec {
        double v;
        const char* want;
    } decs[] = {{2.5, "2.5"}, {10, "10"}, {0.1, "0.1"}, {1.0 / 3, "0.3333333333333333"}, {0, "0"}, {-1.5, "-1.5"}};
    for (const auto& d : decs) EXPECT_EQ(shortNum(d.v), d.want) << d.v;
    // The shortest form reads back as the very same number.
    for (double v : {0.1 + 0.2, 1e-7, 123456.789, 1e300, 5e-324}) {
        // The number must be read back bit for bit, from 1e300 down to 5e-324, the smallest double
        // above zero. A fixed count of decimals would turn the small ones into 0.
        const std::string s = shortNum(v);
        double back = 0;
        std::from_chars(s.data(), s.data() + s.size(), back);
        EXPECT_EQ(back, v) << s;
    }
    constexpr auto most = std::numeric_limits<std::int64_t>::max(), least = std::numeric_limits<std::int64_t>::min();
    // Fractions are cut towards zero, so -2.9 gives -2. Values outside 64 bits are held at the
    // nearest end and NaN gives 0, since casting such a double to an integer is undefined in C++.
    // 2 to the 63rd is one above the largest value, while 2 to the 62nd still fits exactly.
    struct Whole {
        double s;
        std::int64_t want;
    } wholes[] = {{2.9, 2},     {-2.9, -2},   {1e300, most}, {-1e300, least}, {INFINITY, most},
                  {NAN, 0},     {0x1p63, most}, {0x1p62, std::int64_t(1) << 62}};
    for (const auto& w : wholes) EXPECT_EQ(wholeSeconds(w.s), w.want) << w.s;

    // Both times are in milliseconds and the answer is in seconds: 500 left reads 1, and a time
    // 1,000 gone reads -1.
    EXPECT_EQ(secondsUntil(10'500, 10'000), 1);
    EXPECT_EQ(secondsUntil(10'000, 10'000), 0);
    EXPECT_EQ(secondsUntil(9'000, 10'000), -1);
    // The whole 64-bit span, which the difference of the two would overflow.
    EXPECT_GT(secondsUntil(most, least), 18'446'744'073'709'000);
    EXPECT_LT(secondsUntil(least, most), -18'446'744'073'709'000);
}

// The village's food and gold: what the tooltip says, line by line.
TEST(WorksRules, IncomeLines) {
    const game::Catalog c = book();
    using lines = std::vector<std::pair<std::string, std::string>>;
    // Keeps the left and right text of each line and drops the colours, which are checked on their
    // own where they matter.
    auto text = [](const std::vector<tipLine>& v) {
        lines out;
        for (const auto& l : v) out.emplace_back(l.l, l.r);
        return out;
    };

    // Nothing made and nothing eaten.
    Player p = rich();
    // No one works and nothing is eaten, so a single sentence replaces the worker and node lines,
    // and with a rate of 0 there is no time line either.
    p.Working = {0, 0, 0, 0};
    p.Gold = 1234;
    EXPECT_EQ(text(incomeLines(c, p, {}, "gold")),
              (lines{{"Gold income", "+0 / hour"}, {"Nothing is being made yet.", ""}, {"Stored", "1,234 / 20,000"}}));

    // No farmers at work and troops that eat: the food runs out.
    siteTotals eat;
    // The loss shows as -12, but the time uses the exact rate: 100 / 12.5 is 8 hours, where 100 /
    // 12 would give 8h 20m.
    eat.eaten = 12.5;
    p.Food = 100;
    auto food = incomeLines(c, p, eat, "food");
    EXPECT_EQ(text(food), (lines{{"Food income", "-12 / hour"},
                                 {"Workers (0)", "+0"},
                                 {"Troops eat", "-12"},
                                 {"Stored", "100 / 20,000"},
                                 {"Runs out in", "8h 00m"}}));
    EXPECT_EQ(food.back().c, colBad);
    p.Food = 0;
    EXPECT_EQ(incomeLines(c, p, eat, "food").back().l, "Stored") << "an empty store has no time line";

    // Two gold miners on the map beside three nodes and water, one more at a site off the map.
    siteTotals gold;
    // The two miners on the map make 120 + 180 + 30. The player has three at work in all, so the
    // third is counted at the plain 60: workers come to 180 and the total to 390. The room left is
    // 1,000, and 1,000 / 390 hours is 2h 33m with the rest cut off.
    gold.income["gold"] = c.SiteIncome("gold_mine", 2, 3, true);
    gold.workers["gold"] = 2;
    gold.nodes["gold"] = 3;
    // The third entry holds the gold miners. It is one more than the two found on the map, and
    // that difference brings up the line about off-screen sites.
    p.Working = {0, 0, 3, 0};
    p.Gold = 19'000;
    EXPECT_EQ(text(incomeLines(c, p, gold, "gold")), (lines{{"Gold income", "+390 / hour"},
                                                           {"Workers (3)", "+180"},
                                                           {"Nodes (3)", "+180"},
                                                           {"Water bonus", "+30"},
                                                           {"Off-screen sites: no bonus counted", ""},
                                                           {"Stored", "19,000 / 20,000"},
                                                           {"Full in", "2h 33m"}}));
    // A full store says nothing of time.
    p.Gold = 20'000;
    EXPECT_EQ(incomeLines(c, p, gold, "gold").back().l, "Stored");
    // A resource that is not known gives no lines at all, not even a heading.
    EXPECT_TRUE(incomeLines(c, p, gold, "mana").empty());
}

// Dividing a huge store by a rate of 1e-300 goes past what a double can hold. The time must then
// be held at the largest 64-bit number of seconds and still be shown as text.
TEST(WorksRules, TinyAndHugeRatesStayFinite) {
    const game::Catalog c = book();
    Player p = rich();
    p.Working = {0, 0, 0, 0};
    p.Gold = 0;
    p.MaxStorage = std::numeric_limits<std::int64_t>::max();
    siteTotals t;
    t.income["gold"] = {.Workers = 0, .Nodes = 1e-300, .Water = 0};
    auto lines = incomeLines(c, p, t, "gold");
    ASSERT_EQ(lines.back().l, "Full in");
    EXPECT_EQ(lines.back().r, durationText(std::numeric_limits<std::int64_t>::max()));
    // The other way: a store that runs out at a tiny loss.
    t.income["gold"] = {};
    // The gold income is cleared and the upkeep alone drives the food, so the same limit is tested
    // on the way down.
    t.eaten = 1e-300;
    p.Food = std::numeric_limits<std::int64_t>::max();
    lines = incomeLines(c, p, t, "food");
    ASSERT_EQ(lines.back().l, "Runs out in");
    EXPECT_EQ(lines.back().r, durationText(std::numeric_limits<std::int64_t>::max()));
}

// The box keeps 8 free at the window's right edge. At 1280 its left edge can be at most 1002,
// which leaves 270 for the box, and at 900 at most 622. A position that fits is kept, 1002 itself
// included.
TEST(WorksRules, TheTooltipStaysInsideTheWindow) {
    struct Case {
        double x, width, wantX;
    } cases[] = {{300, 1280, 300}, {1200, 1280, 1002}, {880, 900, 622}, {1002, 1280, 1002}};
    for (const auto& k : cases) {
        const rect r = incomeTipBox(k.x, k.width, 5);
        EXPECT_EQ(r.x, k.wantX) << k.x << " in " << k.width;
        EXPECT_LE(r.x + r.w, k.width - 8);
        EXPECT_EQ(r.y, 48);
        // The height is 16 of margin and 21 for each line, so it follows the count passed in.
        EXPECT_EQ(r.h, 16 + 21 * 5);
    }
}

// Only the player's finished sites with workers count; troops add their upkeep.
TEST(WorksRules, SiteIncomesWalkTheMap) {
    const game::Catalog base = book();
    game::Catalog c = base;
    // The id doubles as the x position, so the buildings stand on separate cells. A ready time of
    // 0 means nothing is left to build.
    auto building = [](int id, int type, std::int64_t owner, int workers, int bonus, bool water, std::int64_t ready) {
        return json{{"id", id},           {"class", "building"}, {"type", type}, {"owner", owner}, {"x", id},
                    {"y", 0},             {"workers", workers},  {"bonus", bonus}, {"water", water},
                    {"ready_at", ready}};
    };
    // The shared book has no buildings, so the copy gets them here. Sites are known by their role,
    // which is why the barracks' workers add nothing.
    for (auto [id, role] : {std::pair{14, "gold_mine"}, {12, "windmill"}, {5, "barracks"}}) {
        game::CatObject o;
        o.ID = id;
        o.Kind = "building";
        o.Role = role;
        c.Objects[id] = o;
    }
    const std::int64_t now = 5'000'000;
    json ents = {building(1, 14, 7, 2, 3, true, 0),          // counts in full
                 building(2, 14, 7, 1, 0, false, now - 1),   // just finished: counts
                 building(3, 14, 7, 4, 2, false, now + 1),   // still being built
                 building(4, 14, 8, 4, 2, false, 0),         // someone else's
                 building(5, 12, 7, 0, 1, true, 0),          // no workers
                 building(6, 5, 7, 3, 0, false, 0),          // not a site
                 json{{"id", 7}, {"class", "unit"}, {"type", 19}, {"owner", 7}, {"upkeep", 24}},
                 json{{"id", 8}, {"class", "unit"}, {"type", 19}, {"owner", 7}, {"upkeep", 12}},
                 json{{"id", 9}, {"class", "unit"}, {"type", 19}, {"owner", 8}, {"upkeep", 240}}};
    game::Map m;
    ASSERT_TRUE(m.Apply("snapshot", json{{"entities", ents}}.dump()));
    const auto t = siteIncomes(c, m, rich(), now);
    // The first mine makes 330. The second has one worker, no nodes and no water, so it adds 60.
    // The worker count is 2 + 1 and the node count 3 + 0.
    EXPECT_DOUBLE_EQ(t.income.at("gold").Total(), 330 + 60);
    EXPECT_EQ(t.workers.at("gold"), 3);
    EXPECT_EQ(t.nodes.at("gold"), 3);
    // A site without workers leaves no entry for its resource, not an entry of 0, so a caller must
    // not take the key for granted.
    EXPECT_FALSE(t.income.contains("food"));
    // Upkeep is given by the day and eaten by the hour: (24 + 12) / 24 is 1.5. The other player's
    // 240 is left out.
    EXPECT_DOUBLE_EQ(t.eaten, 1.5);
}

}  // namespace

namespace {

// The position passed in counts from 0 and is shown from 1. The time left is the item's end less
// now, both in milliseconds, so 119,000 reads 1m 59s.
TEST(WorksRules, QueueLinesNameTheItemAndItsTimeLeft) {
    const game::Catalog c = book();
    const std::int64_t now = 1'000'000;
    const std::vector<game::QueueItem> q = {{"worker", 2, now + 59'000}, {"unit", 999, now + 119'000},
                                           {"unit", 20, now - 5'000}};
    EXPECT_EQ(queueLine(&c, q[0], 0, now), "1. Gold miner  59s");
    EXPECT_EQ(queueLine(&c, q[1], 1, now), "2. Settler  1m 59s");
    EXPECT_EQ(queueLine(&c, q[2], 2, now), "3. Thornspear  0s") << "a time gone by reads 0";
}

TEST(WorksRules, ProductionRows) {
    using rows = std::vector<std::pair<std::string, std::string>>;
    // Leaves out the rule between the parts and the total, so places in this list and in the rows
    // themselves differ after the third.
    auto text = [](const std::vector<prodRow>& v) {
        rows out;
        for (const auto& r : v)
            if (r.kind != prodRow::Rule) out.emplace_back(r.l, r.r);
        return out;
    };
    auto site = [](int workers, int bonus, bool water) {
        Entity e;
        e.Workers = workers;
        e.Bonus = bonus;
        e.Water = water;
        return e;
    };
    const game::Catalog c = book();

    // Two miners beside three nodes with water near: 120 + 180 + 30 an hour, collected every 10 minutes.
    const auto full = productionRows(c, site(2, 3, true), "gold_mine");
    // A collection is the hourly total shared over 6 collections: 330 / 6 is 55.
    EXPECT_EQ(text(full), (rows{{"Workers (2)", "+120 / hour"},
                                {"3 gold nodes beside it", "+180 / hour"},
                                {"Water near (10% faster)", "+30 / hour"},
                                {"Total", "+330 / hour"},
                                {"Collected every 10 minutes: about 55 gold each time.", ""}}));
    EXPECT_EQ(full[1].mark, prodRow::NodeIcon);
    EXPECT_EQ(full[2].mark, prodRow::WaterTint);
    // The dividing rule takes place 3 among the raw rows, which puts the total at 4.
    EXPECT_EQ(full[3].kind, prodRow::Rule);
    EXPECT_EQ(full[4].c, colGold);

    // No nodes beside it: the node row says so, dimmed, at +0.
    const auto bare = productionRows(c, site(1, 0, false), "gold_mine");
    EXPECT_EQ(bare[1].l, "No gold nodes beside it");
    EXPECT_EQ(bare[1].r, "+0");
    EXPECT_EQ(bare[1].c, colDim);

    // No workers: what one would make, the nodes' share included.
    EXPECT_EQ(text(productionRows(c, site(0, 2, false), "gold_mine")),
              (rows{{"No workers here, so nothing is made.", ""}, {"Each worker would make 120 gold / hour.", ""}}));
    game::Catalog idle = c;
    // With no interval an hourly rate cannot be worked out, so the sentence on what a worker would
    // make is dropped. Before, it was 60 and 2 x 30 for the nodes, 120 in all.
    idle.Book.Economy.Collection.IntervalSeconds = 0;
    EXPECT_EQ(text(productionRows(idle, site(0, 2, false), "gold_mine")),
              (rows{{"No workers here, so nothing is made.", ""}}));

    // A quarter faster with water, collections every two and a half minutes.
    game::Catalog quick = c;
    // Every 150 seconds is 24 times an hour. One worker makes 240 and the bush adds 6 x 24 = 144;
    // a quarter more on 384 is 480, and 480 / 24 gives the 20 food each time.
    quick.Book.Economy.Collection.WaterBonusPct = 25;
    quick.Book.Economy.Collection.IntervalSeconds = 150;
    const auto fast = text(productionRows(quick, site(1, 1, true), "windmill"));
    EXPECT_EQ(fast[1].first, "1 berry bush beside it");
    EXPECT_EQ(fast[2].first, "Water near (25% faster)");
    EXPECT_EQ(fast.back().first, "Collected every 2.5 minutes: about 20 food each time.");
}

}  // namespace
