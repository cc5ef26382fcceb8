// The answers of moves and attacks: the quote's walk whose keys are its field
// names, and the loose reading of a move's and an attack's answer.
#include <gtest/gtest.h>

#include <functional>

#include "core/game/answers.hpp"

namespace game {
namespace {

using nlohmann::json;

// The quote's own keys are matched to field names with case ignored, so "DISTANCE", "duration" and
// "EnergyCost" in one object fill Distance, Duration and EnergyCost.
TEST(MoveQuote, TheWalksKeysAreItsFieldNamesInAnyCase) {
    auto q = ParseMoveQuote(json::parse(R"({"plain":{"DISTANCE":4,"duration":12100000000,"EnergyCost":8,)"
                                        R"("instant":true},"plain_ok":true,"unit_energy":40})"));
    ASSERT_TRUE(q) << q.error().text();
    EXPECT_EQ(q->Plain.Distance, 4);
    // 12,100,000,000 is beyond what 32 bits can hold, so narrowing Duration to a 32-bit type would
    // fail here.
    EXPECT_EQ(q->Plain.Duration, 12'100'000'000);
    EXPECT_EQ(q->Plain.EnergyCost, 8);
    EXPECT_TRUE(q->Plain.Instant);
    EXPECT_TRUE(q->PlainOK);
    EXPECT_EQ(q->UnitEnergy, 40);
    // Teleport and BunkerRisk are optional: a key that is missing leaves them empty rather than
    // filled with zeros, so a caller has to test them before use.
    EXPECT_FALSE(q->Teleport);
    EXPECT_FALSE(q->BunkerRisk);

    // The wire's usual spelling is not the walk's: "energy_cost" fills nothing there,
    // while the teleporter's own keys are spelt that way.
    q = ParseMoveQuote(json::parse(R"({"plain":{"energy_cost":8,"Distance":2},)"
                                   R"("teleport":{"energy_cost":3,"energy_after":5,"seconds":59.1},"bunker_risk":null})"));
    ASSERT_TRUE(q) << q.error().text();
    // The 8 sent as "energy_cost" is dropped without an error, and the cost reads as 0 while the
    // parse as a whole succeeds.
    EXPECT_EQ(q->Plain.EnergyCost, 0);
    EXPECT_EQ(q->Plain.Distance, 2);
    ASSERT_TRUE(q->Teleport);
    EXPECT_EQ(q->Teleport->EnergyCost, 3);
    EXPECT_EQ(q->Teleport->EnergyAfter, 5);
    EXPECT_DOUBLE_EQ(q->Teleport->Seconds, 59.1);
    // An explicit null reads the same as the missing key in the first quote.
    EXPECT_FALSE(q->BunkerRisk);
}

TEST(MoveQuote, QuotesThatCannotBeReadSayWhich) {
    // Both lambdas take error() without testing for success first, so a row added to the table
    // must hold data that fails to parse.
    auto moveQuote = [](const json& d) { return ParseMoveQuote(d).error().text(); };
    auto attackCheck = [](const json& d) { return ParseAttackCheck(d).error().text(); };
    struct {
        const char* name;
        json data;
        // The two lambdas have different types; std::function lets them share one column.
        std::function<std::string(const json&)> parse;
        const char* lead;
    } cases[] = {
        {"no data", nullptr, moveQuote, "move quote: "},
        {"a list", json::array(), moveQuote, "move quote: "},
        {"a wrong type inside the walk", json::parse(R"({"plain":{"Duration":"long"}})"), moveQuote, "move quote: "},
        {"an attack quote's cost as text", json::parse(R"({"energy_cost":"ten"})"), attackCheck, "attack check: "},
    };
    for (const auto& c : cases) EXPECT_TRUE(c.parse(c.data).starts_with(c.lead)) << c.name << ": " << c.parse(c.data);

    // An attack check with no tier to raise to still parses, and RaiseTo stays 0.
    auto check = ParseAttackCheck(json::parse(R"({"outside_tier":true,"marked":{"mark":"war","handle":""}})"));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->OutsideTier);
    EXPECT_EQ(check->RaiseTo, 0);
    ASSERT_TRUE(check->Marked);
    EXPECT_EQ(check->Marked->Mark, "war");
}

// ReadMoveDone and ReadAttackReport return the record itself, with no error to test, so bad input
// shows only as fields left at their defaults.
TEST(MoveQuote, MoveAndAttackAnswersKeepEveryFieldThatDecodes) {
    auto done = ReadMoveDone(json::parse(R"({"distance":5,"seconds":12.1,"energy_cost":"x","instant":true})"));
    EXPECT_EQ(done.Distance, 5);
    EXPECT_DOUBLE_EQ(done.Seconds, 12.1);
    EXPECT_EQ(done.EnergyCost, 0);
    EXPECT_TRUE(done.Instant);  // after the bad field, still read
    // A list has no named fields to take, so the record comes back with its defaults.
    auto none = ReadMoveDone(json::parse("[1,2]"));
    EXPECT_EQ(none.Distance, 0);

    auto rep = ReadAttackReport(json::parse(
        R"({"damage":20,"recoil":3,"target_killed":true,"stolen":{"gold":1500},)"
        R"("fight":{"attacker_name":"Sylvan King","defender_is_unit":true,"ratio":2.0}})"));
    EXPECT_EQ(rep.Damage, 20);
    EXPECT_EQ(rep.Recoil, 3);
    EXPECT_TRUE(rep.TargetKilled);
    ASSERT_TRUE(rep.Stolen);
    EXPECT_EQ(rep.Stolen->Gold, 1500);
    ASSERT_TRUE(rep.Fight);
    EXPECT_EQ(rep.Fight->AttackerName, "Sylvan King");
    EXPECT_TRUE(rep.Fight->DefenderIsUnit);
    EXPECT_EQ(ReadAttackReport(nullptr).Damage, 0);
    // One field of the wrong type stays zero; the others, before and after it, count.
    auto odd = ReadAttackReport(json::parse(R"({"recoil":3,"damage":"lots","target_hp":10,"target_killed":true})"));
    EXPECT_EQ(odd.Damage, 0);
    EXPECT_EQ(odd.Recoil, 3);
    EXPECT_EQ(odd.TargetHP, 10);
    EXPECT_TRUE(odd.TargetKilled);
}

}  // namespace
}  // namespace game
