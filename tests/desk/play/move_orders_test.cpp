// Moving and attacking: the words of confirmations, toasts and fight reports,
// the orders' fields, the re-asks after a refusal, and a move and an attack
// end to end against the local world.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include "core/game/answers.hpp"
#include "desk/play/move_orders.hpp"
#include "fake/util.hpp"
#include "fake/world_army.hpp"
#include "common/village_rig.hpp"
#include "platform/clock.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(OrderWords, EnergyWarningUnderAThird) {
    struct {
        std::int64_t after, max;
        std::string want;
    } cases[] = {
        {30, 100, "This leaves it with 30 of 100 energy: under a third."},
        {33, 100, "This leaves it with 33 of 100 energy: under a third."},
        {34, 100, ""},
        {33, 99, ""},  // exactly a third
        {-5, 100, "This leaves it with -5 of 100 energy: under a third."},
        {0, 0, ""},
        {-10, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(energyWarning(c.after, c.max), c.want) << c.after << " of " << c.max;
        EXPECT_EQ(lowEnergy(c.after, c.max), !c.want.empty()) << c.after << " of " << c.max;
    }
    struct {
        double s;
        int want;
    } secs[] = {{12.1, 13}, {59.1, 60}, {12.0, 12}, {0.001, 1}, {0, 0}, {-3.5, 0},
                {std::nan(""), 0}, {1e300, std::numeric_limits<int>::max()}};
    for (const auto& c : secs) EXPECT_EQ(ceilSec(c.s), c.want) << c.s;
}

// The attack's question: its two lines, then a warning for each thing the
// world's check found, in the order tier, mark, energy.
TEST(OrderWords, TheAttackQuestionWarnsOfTierMarkAndEnergy) {
    const std::string line1 = "Attack the Barracks with the Swordsman?", line2 = "Cost: 20 energy. Time: at once.";
    const std::string tier = "This player is above your attack tier. Attacking them raises your attack tier";
    const std::string low = "This leaves it with 10 of 100 energy: under a third.";
    struct {
        const char* what;
        int energy, max;
        bool outside;
        int raiseTo;
        const char *mark, *handle;  // no mark: null
        std::vector<std::string> warnings;
    } cases[] = {
        {"nothing to warn of", 100, 100, false, 0, nullptr, nullptr, {}},
        {"above the tier, raised to 4", 100, 100, true, 4, nullptr, nullptr,
         {tier + " to 4, so stronger players may attack you too."}},
        {"above the tier, no tier given", 100, 100, true, 0, nullptr, nullptr,
         {tier + ", so stronger players may attack you too."}},
        {"a tier given but not above it", 100, 100, false, 4, nullptr, nullptr, {}},
        {"marked by name", 100, 100, false, 0, "do_not_attack", "Mira",
         {"Your empire has marked Mira as do not attack."}},
        {"marked without a name", 100, 100, false, 0, "friendly", "", {"Your empire has marked this player as friendly."}},
        {"left under a third", 30, 100, false, 0, nullptr, nullptr, {low}},
        {"all three, in order", 30, 100, true, 2, "friendly", "Mira",
         {tier + " to 2, so stronger players may attack you too.", "Your empire has marked Mira as friendly.", low}},
        {"no maximum: no energy warning", 0, 0, false, 0, nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        game::AttackCheck check;
        check.EnergyCost = 20;
        check.UnitEnergy = c.energy;
        check.MaxEnergy = c.max;
        check.OutsideTier = c.outside;
        check.RaiseTo = c.raiseTo;
        if (c.mark) check.Marked = game::AttackMark{c.mark, c.handle};
        const orderQuestion q = attackQuestionFor("Barracks", "Swordsman", check);
        EXPECT_EQ(q.title, "Attack?") << c.what;
        EXPECT_EQ(q.lines, (std::vector<std::string>{line1, line2})) << c.what;
        EXPECT_EQ(q.warnings, c.warnings) << c.what;
    }
}

TEST(OrderWords, AttackSentenceTakesTheFirstRuleThatApplies) {
    auto report = [](auto&& set) {
        game::AttackReport r;
        r.Damage = 20, r.TargetHP = 10, r.AttackerHP = 97, r.Loyalty = 75;
        set(r);
        return r;
    };
    struct {
        const char* name;
        game::AttackReport r;
        std::string want;
    } cases[] = {
        {"conquest before death", report([](auto& r) { r.Conquered = r.AttackerDied = r.TargetKilled = true; }),
         "The King conquered the Fort!"},
        {"both destroyed", report([](auto& r) { r.AttackerDied = r.TargetKilled = true; }),
         "The King and the Fort destroyed each other."},
        {"attacker destroyed", report([](auto& r) { r.AttackerDied = true; }), "The King was destroyed by the Fort."},
        {"target destroyed", report([](auto& r) { r.TargetKilled = true; r.Stolen = game::Resources{.Gold = 5}; }),
         "The King destroyed the Fort."},
        {"stolen", report([](auto& r) {
             r.Stolen = game::Resources{.Food = 4, .Iron = 3, .Gold = 1500, .Wood = 2};
             r.LoyaltyDamage = 5;
         }),
         "The King stole 1,500 gold, 2 wood, 3 iron and 4 food."},
        {"nothing stolen falls through to loyalty", report([](auto& r) {
             r.Stolen = game::Resources{};
             r.LoyaltyDamage = 25;
         }),
         "The castle's loyalty fell by 25 to 75."},
        {"nothing stolen and no loyalty lost", report([](auto& r) { r.Stolen = game::Resources{}; }),
         "The King hit the Fort for 20: it has 10 hit points left (the King has 97)."},
        {"no loyalty lost", report([](auto&) {}),
         "The King hit the Fort for 20: it has 10 hit points left (the King has 97)."},
    };
    for (const auto& c : cases) EXPECT_EQ(attackSentence("King", "Fort", c.r), c.want) << c.name;
}

// A fight with no bonus of either kind, no recoil and no energy spent, in
// which the attacker lost nothing.
game::AttackReport quietFight(bool unitDefender) {
    game::AttackReport r;
    r.Damage = 12, r.TargetHP = 88, r.AttackerHP = 50;
    game::FightDetail f;
    f.AttackerName = "Grunt", f.DefenderName = unitDefender ? "Warden" : "Hall";
    f.AttackerRace = 2, f.DefenderRace = 1;
    f.AttackerClass = "infantry", f.DefenderClass = "cavalry";
    f.AttackerHP = 50, f.DefenderHP = 100, f.DefenderIsUnit = unitDefender;
    f.BaseAttack = 12, f.BaseDefense = 10, f.AttackAfterRace = 12, f.DefenseAfterRace = 10;
    f.FinalAttack = 12, f.FinalDefense = 10, f.Ratio = unitDefender ? 1.2 : 1, f.DamagePct = 99.5;
    r.Fight = f;
    return r;
}

std::string races(int n) { return n == 1 ? "Elves" : n == 2 ? "Goblins" : "?"; }

TEST(FightReport, ABuildingDefenderHasNoRaceOrClass) {
    const auto lines = combatLines("a", "b", quietFight(false), races);
    const std::vector<std::string> want = {
        "Attacker: Grunt (Goblins, infantry troops), 50 hit points.",
        "Defender: Hall (a building), 100 hit points.",
        "Base attack 12, base defense 10.",
        "No race bonus for the attacker.",
        "No race bonus for the defender.",
        "No troop bonus for the attacker.",
        "No troop bonus for the defender.",
        "Final attack 12. A building takes the standard ratio, 1.00.",
        "Damage: 100% of the attack = 12.",
        "The Hall goes from 100 to 88 hit points.",
    };
    EXPECT_EQ(lines, want);
    for (const auto& l : lines) {
        EXPECT_EQ(l.find("Elves"), std::string::npos) << l;
        EXPECT_EQ(l.find("cavalry"), std::string::npos) << l;
    }
}

TEST(FightReport, LinesComeAndGoWithWhatHappened) {
    // Ten lines when the attacker kept its hit points, eleven when it lost some.
    auto r = quietFight(true);
    EXPECT_EQ(combatLines("a", "b", r, races).size(), 10u);
    r.AttackerHP = 45;
    auto lines = combatLines("a", "b", r, races);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[1], "Defender: Warden (Elves, cavalry troops), 100 hit points.");
    EXPECT_EQ(lines[7], "Final attack 12 against final defense 10: ratio 1.20.");
    EXPECT_EQ(lines[10], "The Grunt goes from 50 to 45 hit points.");

    // Every line: both bonuses of both kinds, recoil, energy, both destroyed.
    auto& f = *r.Fight;
    f.RaceBonusAttack = f.RaceBonusDefense = f.TypeBonusAttack = f.TypeBonusDefense = true;
    f.RacePct = 10, f.TypePct = 20, f.AttackAfterRace = 13, f.DefenseAfterRace = 11, f.FinalAttack = 16,
    f.FinalDefense = 13, f.EnergyCost = 10, f.Ratio = 16.0 / 13;
    r.Recoil = 4, r.TargetKilled = r.AttackerDied = true;
    lines = combatLines("a", "b", r, races);
    const std::vector<std::string> want = {
        "Attacker: Grunt (Goblins, infantry troops), 50 hit points.",
        "Defender: Warden (Elves, cavalry troops), 100 hit points.",
        "Base attack 12, base defense 10.",
        "Race bonus: the Goblins beat the Elves. Attack 12 + 10% = 13.",
        "Race bonus: the Elves beat the Goblins. Defense 10 + 10% = 11.",
        "Troop bonus: infantry troops beat cavalry troops. Attack 13 + 20% = 16.",
        "Troop bonus: cavalry troops beat infantry troops. Defense 11 + 20% = 13.",
        "Final attack 16 against final defense 13: ratio 1.23.",
        "Damage: 100% of the attack = 12.",
        "Recoil: the attacker takes 4 damage.",
        "The attack costs 10 energy.",
        "The Warden is destroyed.",
        "The Grunt is destroyed.",
    };
    EXPECT_EQ(lines, want);
}

TEST(FightReport, TroopWordsAndTheShortReport) {
    struct {
        const char* cls;
        const char* want;
    } words[] = {{"", "no class"}, {"none", "no class"}, {"other", "special"}, {"cavalry", "cavalry"}};
    for (const auto& c : words) EXPECT_EQ(troopClass(c.cls), c.want) << c.cls;

    // Without the fight's arithmetic: who fought and the sentence, with the names given.
    game::AttackReport r;
    r.TargetKilled = true;
    EXPECT_EQ(combatLines("Sylvan King", "Goblin Grunt", r, races),
              (std::vector<std::string>{"Attacker: Sylvan King", "Defender: Goblin Grunt",
                                        "The Sylvan King destroyed the Goblin Grunt."}));
}

class MoveOrders : public Village {
protected:
    // Answers the newest order of this op with this result (the world itself is
    // silent). It waits for the order to reach the world and reads its id there:
    // an order the screen sends on its own meanwhile must not take the answer.
    void answer(const std::string& op, json result) {
        std::int64_t id = -1;
        ASSERT_TRUE(until([&] {
            auto all = sentOps(op);
            if (all.empty()) return false;
            id = all.back().value("id", std::int64_t(-1));
            return !answered.contains(id);
        })) << op;
        answered.insert(id);
        result["type"] = "result";
        result["id"] = id;
        srv.push(result.dump());
        // The socket keeps order: once an order sent now has the answer pushed after
        // this one, the client has taken this one too (another order's answer from
        // before the silence may have come meanwhile, so the count in flight says nothing).
        auto heard = std::make_shared<std::atomic<bool>>(false);
        const std::size_t before = sent("rig_barrier");
        ps->command("rig_barrier", {}, [heard](const game::Result&) { *heard = true; });
        ASSERT_TRUE(until([&] { return sent("rig_barrier") > before; })) << op;
        const std::int64_t barrier = lastSent("rig_barrier").value("id", std::int64_t(-1));
        answered.insert(barrier);
        srv.push(json{{"type", "result"}, {"id", barrier}, {"ok", true}}.dump());
        ASSERT_TRUE(until([&] { return heard->load(); })) << op;
    }
    // The world falls silent: the orders it was sent before are its own to have answered.
    void silenceWorld() {
        for (const auto& t : srv.received())
            if (auto j = json::parse(t, nullptr, false); j.is_object() && j.contains("op"))
                answered.insert(j.value("id", std::int64_t(-1)));
        world->silence(true);
    }
    // A move by mouse while the world is silent: its quote answered with quote, then the way chosen.
    void walk(const game::Entity& unit, int x, int y, const json& quote, const std::string& way) {
        ASSERT_NO_FATAL_FAILURE(orderAt(unit.ID, x, y));
        ASSERT_NO_FATAL_FAILURE(answer("move_options", {{"ok", true}, {"data", quote}}));
        ASSERT_TRUE(dlg().isOpen());
        clickDialog(way);
    }
    // An attack by mouse while the world is silent: its check answered with check, then "Attack".
    void strike(const game::Entity& unit, const game::Entity& target, const json& check) {
        ASSERT_NO_FATAL_FAILURE(orderAt(unit.ID, target.X, target.Y));
        ASSERT_NO_FATAL_FAILURE(answer("attack_check", {{"ok", true}, {"data", check}}));
        ASSERT_TRUE(dlg().isOpen() && dlg().shown()->title == "Attack?");
        clickDialog("Attack");
    }
    // An attack by mouse against the world: each question it asks answered "Attack" until the fight shows.
    void fight(const game::Entity& unit, const game::Entity& target) {
        ASSERT_NO_FATAL_FAILURE(orderAt(unit.ID, target.X, target.Y));
        ASSERT_TRUE(until([&] {
            if (dlg().isOpen() && dlg().shown()->title == "The fight") return true;
            if (dlg().isOpen() && (dlg().shown()->title == "Attack?" || dlg().shown()->title == "Attack anyway?"))
                clickDialog("Attack");
            return false;
        })) << notices().toast().text;
    }
    std::set<std::int64_t> answered;
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        if (dlg().isOpen())
            for (const auto& b : dlg().shown()->buttons) out.push_back(b.label);
        return out;
    }
    // A unit of this owner on its way, and the marker on its goal.
    std::pair<std::optional<game::Entity>, std::optional<game::Entity>> marching(std::int64_t owner) {
        std::optional<game::Entity> unit, marker;
        session()->map().Each([&](const game::Entity& e) {
            if (e.Class == "unit" && e.Move && e.Owner == owner) unit = e;
        });
        if (!unit) return {};
        session()->map().Each([&](const game::Entity& e) {
            if (e.Class == "reservation" && e.Owner == owner && e.X == unit->Move->ToX && e.Y == unit->Move->ToY)
                marker = e;
        });
        return {unit, marker};
    }
    // The dialog's lines that show on the screen: a bright pixel in the line's band.
    int linesDrawn() {
        const auto& d = *dlg().shown();
        const double w = d.width(), h = d.height(), x = (g->w - w) / 2, y = (g->h - h) / 2;
        int n = 0;
        for (std::size_t i = 0; i < d.lines.size(); ++i) {
            bool lit = false;
            for (int py = int(y + 54 + 20.0 * double(i)); py < int(y + 70 + 20.0 * double(i)) && !lit; ++py)
                for (int px = int(x + 20); px < int(x + w - 20) && !lit; ++px) lit = screen.at(px, py).r > 150;
            n += lit;
        }
        return n;
    }
};

game::MoveQuote quote(bool plainOK, bool teleport, bool bunker) {
    game::MoveQuote q;
    q.Plain = {.Distance = 10, .Duration = 59'900'000'000, .EnergyCost = 20, .Instant = false};
    q.PlainOK = plainOK;
    q.UnitEnergy = plainOK ? 80 : 12;
    if (teleport) q.Teleport = game::TeleportQuote{.Distance = 30, .Seconds = 59.1, .EnergyCost = 5, .EnergyBefore = 12, .EnergyAfter = 7};
    if (bunker) q.BunkerRisk = game::BunkerRisk{};
    return q;
}

// The same quote as the world sends it.
json quoteJSON(bool plainOK, bool teleport, bool bunker) {
    json q = {{"plain", {{"distance", 10}, {"duration", 59'900'000'000}, {"energy_cost", 20}, {"instant", false}}},
              {"plain_ok", plainOK},
              {"unit_energy", plainOK ? 80 : 12}};
    if (teleport)
        q["teleport"] = {{"distance", 30}, {"seconds", 59.1}, {"energy_cost", 5}, {"energy_before", 12}, {"energy_after", 7}};
    if (bunker) q["bunker_risk"] = json::object();
    return q;
}

// The question before a move, from the world's quote alone.
TEST(OrderWords, TheMoveQuestionOffersWhatTheQuoteAllows) {
    struct Case {
        const char* name;
        game::MoveQuote q;
        std::string title;
        bool walk, teleport;
        std::vector<std::string> lines;
        std::vector<std::string> warnings;
    } cases[] = {
        {"walk and teleporter", quote(true, true, false), "Move?", true, true,
         {"Move the unit to 3, 4?", "Cost: 20 energy. Time: 59s.",
          "Through the teleporter: 1m 00s, 5 energy (it keeps 7)."},
         {}},
        {"walk only, into a bunker's reach", quote(true, false, true), "Move?", true, false,
         {"Move the unit to 3, 4?", "Cost: 20 energy. Time: 59s."}, {"A bunker could shoot this unit there."}},
        {"teleporter only, leaving it tired", quote(false, true, false), "Move?", false, true,
         {"Move the unit to 3, 4?", "On foot it costs 20 energy and takes 59s,", "but it has only 12.",
          "Through the teleporter: 1m 00s, 5 energy (it keeps 7)."},
         {"This leaves it with 7 of 100 energy: under a third."}},
        {"neither", quote(false, false, true), "It cannot go there", false, false,
         {"Move the unit to 3, 4?", "On foot it costs 20 energy and takes 59s,", "but it has only 12.",
          "Wait for its energy to come back."},
         {"A bunker could shoot this unit there."}},
    };
    for (const auto& c : cases) {
        const auto ask = desk::moveQuestionFor("unit", 100, 3, 4, c.q);
        EXPECT_EQ(ask.title, c.title) << c.name;
        EXPECT_EQ(ask.walk, c.walk) << c.name;
        EXPECT_EQ(ask.teleport, c.teleport) << c.name;
        EXPECT_EQ(ask.lines, c.lines) << c.name;
        EXPECT_EQ(ask.warnings, c.warnings) << c.name;
        EXPECT_EQ(ask.bunker, c.q.BunkerRisk.has_value()) << c.name;
    }
    // A walk that leaves it under a third warns first; the bunker's own words follow.
    auto q = quote(true, true, true);
    q.UnitEnergy = 45;
    q.BunkerRisk->Message = "The bunker could shoot it.";
    auto ask = desk::moveQuestionFor("unit", 100, 3, 4, q);
    // The teleporter's warning only when the walk is out.
    EXPECT_EQ(ask.warnings, (std::vector<std::string>{"This leaves it with 25 of 100 energy: under a third.",
                                                      "The bunker could shoot it."}));
    // An instant walk takes no time.
    q = quote(true, false, false);
    q.Plain.Instant = true;
    EXPECT_EQ(desk::moveQuestionFor("unit", 100, 3, 4, q).lines[1], "Cost: 20 energy. Time: no time.");
}

// The dialog shows the question's ways as buttons and its warnings after its lines:
// the king ordered to a free cell, the world's quote as each case gives it.
TEST_F(MoveOrders, TheMoveConfirmationShowsTheQuestion) {
    enterVillage();
    silenceWorld();
    const auto king = ofType(32);
    struct Case {
        json q;
        std::vector<std::string> buttons;
        int warnFrom;
    } cases[] = {
        {quoteJSON(true, true, false), {"Move", "Teleport", "Cancel"}, 0},
        {quoteJSON(true, false, true), {"Move", "Cancel"}, 3},
        {quoteJSON(false, true, false), {"Teleport", "Cancel"}, 5},
        {quoteJSON(false, false, true), {"Close"}, 0},
    };
    for (const auto& c : cases) {
        ASSERT_NO_FATAL_FAILURE(orderAt(king.ID, 11, 11));
        ASSERT_NO_FATAL_FAILURE(answer("move_options", {{"ok", true}, {"data", c.q}}));
        ASSERT_TRUE(dlg().isOpen());
        EXPECT_EQ(labels(), c.buttons);
        EXPECT_EQ(dlg().shown()->warnFrom, c.warnFrom);
        tap(gfx::Key::Escape);
    }
}

TEST(FightReport, RacesAreNamedFromTheObjectListOrByTheirNumberBeforeIt) {
    auto assets = LoadAssets();
    ASSERT_TRUE(assets);
    auto r = quietFight(true);
    r.Fight->DefenderRace = 99;
    auto named = [&](const Assets* a) {
        return combatLines("Goblin Grunt", "Glade Warden", r, [a](int race) { return raceWord(a, race); });
    };
    const auto lines = named(assets->get());
    EXPECT_EQ(lines[0], "Attacker: Grunt (Goblin, infantry troops), 50 hit points.");
    EXPECT_EQ(lines[1], "Defender: Warden (?, cavalry troops), 100 hit points.");
    // Before the object list exists a race is its number.
    const auto bare = named(nullptr);
    EXPECT_EQ(bare[0], "Attacker: Grunt (race 2, infantry troops), 50 hit points.");
    EXPECT_EQ(bare[1], "Defender: Warden (race 99, cavalry troops), 100 hit points.");
}

TEST(OrderDialog, AWarningReadsAsOneIndentedBlock) {
    ASSERT_TRUE(loadFontOnce());
    playDialog dlg;
    const std::string longWarning =
        "This warning goes on and on about the many dangers of the road ahead, the bunkers that line it, the "
        "tired legs of the unit and the long way home again.";
    const int pieces = countLines({longWarning, "Short."});
    ASSERT_GE(pieces, 4);
    desk::askOrder(dlg, "Demolish?", {"Tear it down?"}, {longWarning, "Short."}, {{"Cancel", nullptr}});
    ASSERT_TRUE(dlg.isOpen());
    const auto& l = dlg.shown()->lines;
    ASSERT_EQ(l.size(), 1u + pieces);
    EXPECT_TRUE(l[1].starts_with("! This warning"));
    for (int i = 2; i < pieces; ++i) EXPECT_TRUE(l[i].starts_with("  ") && l[i][2] != ' ') << l[i];
    EXPECT_EQ(l.back(), "! Short.");
    EXPECT_EQ(dlg.shown()->warnFrom, 2);
    desk::askOrder(dlg, "Demolish?", {"Tear it down?"}, {}, {{"Cancel", nullptr}});
    EXPECT_EQ(dlg.shown()->warnFrom, 0);
}

TEST_F(MoveOrders, OrdersCarryTheirFlagsAndRefusalsAskAgain) {
    enterVillage();
    silenceWorld();
    const auto king = ofType(32), grunt = ofType(56);

    // Unset move flags stay off the wire; attack flags always go. A walk by mouse,
    // its quote offering the walk alone and no bunker.
    const json plain = quoteJSON(true, false, false);
    walk(king, 11, 11, plain, "Move");
    ASSERT_TRUE(until([&] { return sentOps("move").size() == 1; }));
    auto f = sentOps("move")[0];
    EXPECT_EQ(f.size(), 5u) << f.dump();
    EXPECT_FALSE(f.contains("teleport"));
    EXPECT_FALSE(f.contains("confirm_bunker"));
    EXPECT_EQ(f["entity"], king.ID);
    EXPECT_EQ(f["x"], 11);
    EXPECT_EQ(f["y"], 11);

    struct {
        const char* name;
        json data;
        std::string toast;
    } done[] = {
        {"a walk of 12.1 s", {{"distance", 4}, {"seconds", 12.1}, {"energy_cost", 8}}, "On its way: 4 cells, 13s, 8 energy."},
        {"at once", {{"distance", 40}, {"seconds", 0}, {"energy_cost", 3}, {"instant", true}}, "Arriving at once (3 energy)."},
        {"unreadable", "nonsense", "On its way: 0 cells, 0s, 0 energy."},
    };
    for (const auto& c : done) {
        answer("move", {{"ok", true}, {"data", c.data}});
        EXPECT_EQ(notices().toast().text, c.toast) << c.name;
        EXPECT_FALSE(notices().toast().bad) << c.name;
        walk(king, 11, 11, plain, "Move");
    }
    answer("move", {{"ok", false}, {"error", "occupied"}, {"message", "world: something is in the way there"}});
    EXPECT_EQ(notices().toast().text, "Something is in the way there.");
    EXPECT_TRUE(notices().toast().bad);

    // A bunker's reach: the default words, and "Move anyway" keeps the teleport flag.
    walk(king, 11, 11, quoteJSON(true, true, false), "Teleport");
    answer("move", {{"ok", false}, {"error", "bunker_risk"}, {"detail", {{"message", 5}}}});
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Move into a bunker's reach?");
    EXPECT_EQ(dlg().shown()->lines, std::vector<std::string>{"A bunker could shoot this unit there."});
    EXPECT_EQ(labels(), (std::vector<std::string>{"Move anyway", "Cancel"}));
    ASSERT_TRUE(until([&] { return sentOps("move").size() == 5; }));
    clickDialog("Move anyway");
    ASSERT_TRUE(until([&] { return sentOps("move").size() == 6; }));
    f = sentOps("move").back();
    EXPECT_EQ(f["teleport"], true);
    EXPECT_EQ(f["confirm_bunker"], true);

    // An attack refused twice, then sent with both flags; its check asked for neither.
    const json clear = {{"energy_cost", 10}, {"unit_energy", 80}, {"max_energy", 100}};
    const json both = {{"energy_cost", 10}, {"unit_energy", 80}, {"max_energy", 100}, {"outside_tier", true},
                       {"marked", {{"mark", "war"}, {"handle", "Grimtooth"}}}};
    strike(king, grunt, clear);
    ASSERT_TRUE(until([&] { return sentOps("attack").size() == 1; }));
    f = sentOps("attack")[0];
    EXPECT_EQ(f["confirm"], false);
    EXPECT_EQ(f["confirm_marked"], false);
    EXPECT_EQ(f["target"], grunt.ID);
    answer("attack", {{"ok", false}, {"error", "marked_target"}, {"detail", {{"mark", "do_not_attack"}}}});
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Attack anyway?");
    EXPECT_EQ(dlg().shown()->lines, std::vector<std::string>{"Your empire has marked This player as do not attack."});
    clickDialog("Attack");
    ASSERT_TRUE(until([&] { return sentOps("attack").size() == 2; }));
    f = sentOps("attack")[1];
    EXPECT_EQ(f["confirm"], false);
    EXPECT_EQ(f["confirm_marked"], true);
    answer("attack", {{"ok", false}, {"error", "outside_attack_tier"}});
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->lines, (std::vector<std::string>{"This player is above your attack tier.",
                                                        "Attacking them raises your attack tier",
                                                        "so stronger players may attack you too."}));
    clickDialog("Attack");
    ASSERT_TRUE(until([&] { return sentOps("attack").size() == 3; }));
    f = sentOps("attack")[2];
    EXPECT_EQ(f["confirm"], true);
    EXPECT_EQ(f["confirm_marked"], true);
    // With a tier to name, the middle line names it; the earlier flags stay as they were.
    answer("attack", {{"ok", false}, {"error", "outside_attack_tier"}, {"raise_to", 4}});
    EXPECT_EQ(dlg().shown()->lines[1], "Attacking them raises your attack tier to 4,");
    tap(gfx::Key::Escape);
    strike(king, grunt, clear);
    answer("attack", {{"ok", false}, {"error", "marked_target"}, {"detail", {{"handle", "Grimtooth"}, {"mark", "war"}}}});
    EXPECT_EQ(dlg().shown()->lines[0], "Your empire has marked Grimtooth as war.");
    tap(gfx::Key::Escape);
    // An answer that cannot be read still reports the fight, from zeros, in the short form.
    const auto attacks = sentOps("attack").size();
    strike(king, grunt, both);
    ASSERT_TRUE(until([&] { return sentOps("attack").size() == attacks + 1; }));
    EXPECT_EQ(sentOps("attack").back()["confirm"], true);
    EXPECT_EQ(sentOps("attack").back()["confirm_marked"], true);
    answer("attack", {{"ok", true}, {"data", {{"damage", "lots"}}}});
    EXPECT_EQ(notices().toast().text,
              "The Sylvan King hit the Goblin Grunt for 0: it has 0 hit points left (the Sylvan King has 0).");
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "The fight");
    EXPECT_EQ(dlg().shown()->lines, (std::vector<std::string>{"Attacker: Sylvan King", "Defender: Goblin Grunt",
                                                        notices().toast().text}));
    tap(gfx::Key::Escape);
    // Any other refusal is a warning toast.
    strike(king, grunt, both);
    answer("attack", {{"ok", false}, {"error", "out_of_range"}});
    EXPECT_EQ(notices().toast().text, "The server refused (out_of_range).");
    EXPECT_FALSE(dlg().isOpen());
}

TEST_F(MoveOrders, AttackQuotesWarnAboutTierMarkAndEnergy) {
    enterVillage();
    silenceWorld();
    const auto king = ofType(32), grunt = ofType(56);
    ASSERT_NO_FATAL_FAILURE(orderAt(king.ID, grunt.X, grunt.Y));
    ASSERT_TRUE(until([&] { return sentOps("attack_check").size() == 1; }));
    EXPECT_EQ(sentOps("attack_check")[0].size(), 4u);
    answer("attack_check", {{"ok", true},
            {"data", {{"energy_cost", 10}, {"unit_energy", 40}, {"max_energy", 100}, {"outside_tier", true},
                      {"marked", {{"mark", "do_not_attack"}, {"handle", ""}}}}}});
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Attack?");
    EXPECT_EQ(labels(), (std::vector<std::string>{"Attack", "Cancel"}));
    std::string all;
    for (const auto& l : dlg().shown()->lines)
        all += l.starts_with("! ") || l.starts_with("  ") ? l.substr(2) + " " : l + "\n";
    EXPECT_EQ(all,
              "Attack the Goblin Grunt with the Sylvan King?\nCost: 10 energy. Time: at once.\n"
              "This player is above your attack tier. Attacking them raises your attack tier, so stronger players "
              "may attack you too. Your empire has marked this player as do not attack. This leaves it with 30 of "
              "100 energy: under a third. ");
    EXPECT_EQ(dlg().shown()->warnFrom, 3);
    // "Attack" sends the flags the quote asked for.
    clickDialog("Attack");
    ASSERT_TRUE(until([&] { return sentOps("attack").size() == 1; }));
    auto f = sentOps("attack")[0];
    EXPECT_EQ(f["confirm"], true);
    EXPECT_EQ(f["confirm_marked"], true);

    struct {
        const char* name;
        json result;
        std::string toast;
    } bad[] = {
        {"refused", {{"ok", false}, {"error", "not_found"}}, "That is not here any more."},
        {"unreadable", {{"ok", true}, {"data", {{"energy_cost", "ten"}}}}, "The answer could not be read."},
    };
    for (const auto& c : bad) {
        if (dlg().isOpen()) tap(gfx::Key::Escape);
        ASSERT_NO_FATAL_FAILURE(orderAt(king.ID, grunt.X, grunt.Y));
        answer("attack_check", c.result);
        EXPECT_EQ(notices().toast().text, c.toast) << c.name;
        EXPECT_FALSE(dlg().isOpen()) << c.name;
    }
    ASSERT_NO_FATAL_FAILURE(orderAt(king.ID, 11, 11));
    answer("move_options", {{"ok", true}, {"data", json::array()}});
    EXPECT_EQ(notices().toast().text, "The answer could not be read.");
    EXPECT_FALSE(dlg().isOpen());
}

TEST_F(MoveOrders, AnAttackEndToEndAgainstTheLocalWorld) {
    enterVillage();
    const auto king = ofType(32), grunt = ofType(56);
    ASSERT_NO_FATAL_FAILURE(selectThing(king.ID));
    ps->centreOn(grunt.X, grunt.Y);
    tick();
    ASSERT_NO_FATAL_FAILURE(orderAt(king.ID, grunt.X, grunt.Y));
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "Attack?"; })) << notices().toast().text;
    EXPECT_EQ(dlg().shown()->lines[0], "Attack the Goblin Grunt with the Sylvan King?");
    EXPECT_EQ(dlg().shown()->lines[1], "Cost: 10 energy. Time: at once.");
    EXPECT_EQ(dlg().shown()->warnFrom, 3);
    EXPECT_TRUE(dlg().shown()->lines[2].starts_with("! This player is above your attack tier."));
    // The player is in no empire, so no empire has marked anyone.
    for (const auto& l : dlg().shown()->lines) EXPECT_EQ(l.find("marked"), std::string::npos) << l;
    tick();
    shoot("attack_confirm.png");

    clickDialog("Attack");
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "The fight"; })) << notices().toast().text;
    auto f = sentOps("attack").back();
    EXPECT_EQ(f["confirm"], true);
    EXPECT_EQ(f["confirm_marked"], false);
    // The king (18, +10% against goblins) against a grunt of 10 defense: 20 damage, 3 back.
    EXPECT_EQ(notices().toast().text,
              "The Sylvan King hit the Goblin Grunt for 20: it has 10 hit points left (the Sylvan King has 97).");
    const std::vector<std::string> want = {
        "Attacker: Sylvan King (Elf, no class troops), 100 hit points.",
        "Defender: Goblin Grunt (Goblin, infantry troops), 30 hit points.",
        "Base attack 18, base defense 10.",
        "Race bonus: the Elf beat the Goblin. Attack 18 + 10% = 20.",
        "No race bonus for the defender.",
        "No troop bonus for the attacker.",
        "No troop bonus for the defender.",
        "Final attack 20 against final defense 10: ratio 2.00.",
        "Damage: 100% of the attack = 20.",
        "Recoil: the attacker takes 3 damage.",
        "The attack costs 10 energy.",
        "The Goblin Grunt goes from 30 to 10 hit points.",
        "The Sylvan King goes from 100 to 97 hit points.",
    };
    ASSERT_TRUE(g->assets);
    EXPECT_EQ(dlg().shown()->lines, want);
    EXPECT_TRUE(dlg().shown()->reveal);
    EXPECT_EQ(dlg().shown()->width(), 560);
    EXPECT_EQ(labels(), std::vector<std::string>{"OK"});
    // The map follows: the grunt is hurt, the king tired.
    ASSERT_TRUE(until([&] {
        auto e = session()->map().Get(grunt.ID);
        return e && e->HP == 10;
    }));
    // One line at once, one more each half second: 30 ticks of the frame loop, whatever the clock.
    g->frame = dlg().shown()->openedAt - 1;
    struct {
        std::uint64_t after;  // ticks, the one drawn among them
        int lines;
    } pace[] = {{1, 1}, {29, 1}, {1, 2}, {90, 5}, {240, 13}, {600, 13}};
    for (const auto& p : pace) {
        g->frame += p.after - 1;
        tick();
        EXPECT_EQ(linesDrawn(), p.lines) << "after another " << p.after << " ticks";
    }
    shoot("fight_report.png");
    clickDialog("OK");
    EXPECT_FALSE(dlg().isOpen());

    // Again, now in an empire that marks the grunt's owner after the question was asked:
    // the tier was raised, so only the mark is asked about; the grunt falls.
    ASSERT_NO_FATAL_FAILURE(orderAt(king.ID, grunt.X, grunt.Y));
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "Attack?"; })) << notices().toast().text;
    world->empires().join(fake::WorldEmpires::me, "GV", "D", false);
    world->empires().markPlayer("GV", fake::neighbourID, "do_not_attack");
    clickDialog("Attack");
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "Attack anyway?"; }));
    EXPECT_EQ(dlg().shown()->lines, std::vector<std::string>{"Your empire has marked Grimtooth as do not attack."});
    clickDialog("Attack");
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "The fight"; })) << notices().toast().text;
    EXPECT_EQ(notices().toast().text, "The Sylvan King destroyed the Goblin Grunt.");
    EXPECT_EQ(dlg().shown()->lines[11], "The Goblin Grunt is destroyed.");
    ASSERT_TRUE(until([&] { return !session()->map().Get(grunt.ID); }));

    // A marcher that falls takes the marker on its goal with it.
    auto [marcher, marker] = marching(fake::neighbourID);
    ASSERT_TRUE(marcher && marker);
    for (int blow = 0; blow < 5 && session()->map().Get(marcher->ID); ++blow) {
        const auto hp = session()->map().Get(marcher->ID)->HP;
        tap(gfx::Key::Escape);
        ASSERT_NO_FATAL_FAILURE(fight(king, *session()->map().Get(marcher->ID)));
        // The map hears of the blow on the link's own thread.
        ASSERT_TRUE(until([&] {
            auto e = session()->map().Get(marcher->ID);
            return !e || e->HP < hp;
        }));
    }
    EXPECT_EQ(notices().toast().text, "The Sylvan King destroyed the Goblin Grunt.");
    ASSERT_TRUE(until([&] { return !session()->map().Get(marcher->ID) && !session()->map().Get(marker->ID); }));
}

TEST_F(MoveOrders, AMoveEndToEndWalksOnTheServersClock) {
    enterVillage();
    const auto guard = ofType(19);
    ASSERT_EQ(guard.MaxEnergy, 100);
    ASSERT_NO_FATAL_FAILURE(selectThing(guard.ID));
    ps->centreOn(11, 11);
    tick();
    ASSERT_NO_FATAL_FAILURE(orderAt(guard.ID, 11, 11));
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "Move?"; })) << notices().toast().text;
    EXPECT_EQ(dlg().shown()->lines[0], "Move the Glade Warden to 11, 11?");
    EXPECT_EQ(dlg().shown()->lines[1], "Cost: 4 energy. Time: 6s.");
    // The tired guard would keep about 32 of 100.
    ASSERT_EQ(dlg().shown()->lines.size(), 3u);
    EXPECT_TRUE(dlg().shown()->lines[2].starts_with("! This leaves it with 3")) << dlg().shown()->lines[2];
    EXPECT_EQ(labels(), (std::vector<std::string>{"Move", "Cancel"}));
    tick();
    shoot("move_confirm.png");
    clickDialog("Move");
    ASSERT_TRUE(until([&] { return notices().toast().text == "On its way: 2 cells, 6s, 4 energy."; }))
        << notices().toast().text;
    ASSERT_TRUE(until([&] {
        auto e = session()->map().Get(guard.ID);
        return e && e->Move && e->Move->ToX == 11 && e->Move->ToY == 11;
    }));
    EXPECT_EQ(session()->map().Get(guard.ID)->X, guard.X);  // still on its way
    // Once the world's clock has passed the arrival, the guard stands there.
    fake::clockShiftMs += 7000;
    ps->refreshMe();
    const bool arrived = until([&] {
        auto e = session()->map().Get(guard.ID);
        return e && e->X == 11 && e->Y == 11 && !e->Move;
    });
    fake::clockShiftMs -= 7000;
    EXPECT_TRUE(arrived);

    // Too far for the energy it has left: the world's quote says so, and nothing is offered.
    ASSERT_NO_FATAL_FAILURE(orderAt(guard.ID, 30, 30));
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "It cannot go there"; }))
        << notices().toast().text;
    EXPECT_EQ(dlg().shown()->lines[1], "On foot it costs 38 energy and takes 57s,");
    EXPECT_EQ(dlg().shown()->lines.back(), "Wait for its energy to come back.");
    EXPECT_EQ(labels(), std::vector<std::string>{"Close"});
    tap(gfx::Key::Escape);

    // A unit that keeps no account of energy (a marcher of the village's) may always walk.
    std::optional<game::Entity> fresh;
    session()->map().Each([&](const game::Entity& e) {
        if (e.Class == "unit" && e.Owner == 7 && e.MaxEnergy == 0) fresh = e;
    });
    ASSERT_TRUE(fresh);
    ASSERT_NO_FATAL_FAILURE(orderAt(fresh->ID, 12, 12));
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "Move?"; })) << notices().toast().text;
    EXPECT_EQ(labels(), (std::vector<std::string>{"Move", "Cancel"}));
    EXPECT_EQ(dlg().shown()->warnFrom, 0);
    tap(gfx::Key::Escape);

    // Into the bunker's reach: the quote warns, and "Move" says the player knows.
    const auto king = ofType(32);
    // The dialog's lines from one on as one text; indent is the width of a warning's inset.
    auto joined = [&](std::size_t from, std::size_t indent) {
        std::string all;
        for (std::size_t i = from; i < dlg().shown()->lines.size(); ++i)
            all += (all.empty() ? "" : " ") + dlg().shown()->lines[i].substr(i == from ? 0 : indent);
        return all;
    };
    ASSERT_NO_FATAL_FAILURE(orderAt(king.ID, 19, 11));
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "Move?"; })) << notices().toast().text;
    EXPECT_EQ(dlg().shown()->warnFrom, 3);
    EXPECT_EQ(joined(2, 2), "! The Goblin Bunker at 21, 12 could shoot this unit there.");
    clickDialog("Move");
    ASSERT_TRUE(until([&] { return notices().toast().text == "On its way: 8 cells, 24s, 16 energy."; }))
        << notices().toast().text;
    EXPECT_EQ(sentOps("move").back()["confirm_bunker"], true);
    // Asked without that (the quote the world gave knew of no bunker), the world refuses until the player says so.
    silenceWorld();
    ASSERT_NO_FATAL_FAILURE(orderAt(king.ID, 19, 10));
    ASSERT_NO_FATAL_FAILURE(answer("move_options", {{"ok", true}, {"data", quoteJSON(true, false, false)}}));
    world->silence(false);
    clickDialog("Move");
    ASSERT_TRUE(until([&] { return dlg().isOpen() && dlg().shown()->title == "Move into a bunker's reach?"; }))
        << notices().toast().text;
    EXPECT_EQ(joined(0, 0), "The Goblin Bunker at 21, 12 could shoot this unit there.");
    const auto said = notices().toast().until;  // the first move's toast says the same
    clickDialog("Move anyway");
    ASSERT_TRUE(until([&] {
        return notices().toast().until != said && notices().toast().text == "On its way: 8 cells, 24s, 16 energy.";
    })) << notices().toast().text;
    EXPECT_EQ(sentOps("move").back()["confirm_bunker"], true);
    EXPECT_EQ(sentOps("move").back()["y"], 10);

    // Every trip ends on the same clock, and a marcher's marker goes with its trip.
    auto [marcher, marker] = marching(fake::neighbourID);
    ASSERT_TRUE(marcher && marker);
    fake::clockShiftMs += 3'600'000;
    ps->refreshMe();
    const bool ended = until([&] {
        auto e = session()->map().Get(marcher->ID);
        return e && !e->Move && e->X == marcher->Move->ToX && e->Y == marcher->Move->ToY &&
               !session()->map().Get(marker->ID);
    });
    fake::clockShiftMs -= 3'600'000;
    EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace playtest
