/*
 * Checks how player records are decoded and how amounts and names are turned into text for
 * display. Records are parsed either bare or from inside a "me" message, and a missing player is
 * kept apart from a malformed one. Costs are then compared with what a player holds, out to the
 * edges of 64 bits, where plain subtraction would overflow.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/game/entity.hpp"

using namespace game;

TEST(Num, GroupsOfThree) {
    // The smallest 64-bit number has no positive twin, so negating it before grouping would
    // overflow. In -999 no comma may follow the sign.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0"},          {999, "999"},         {1000, "1,000"},     {12345, "12,345"},
        {123456, "123,456"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {-999, "-999"},
        {LLONG_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [n, want] : cases) EXPECT_EQ(Num(n), want) << n;
}

TEST(PlayerRecord, DecodesEveryKey) {
    auto p = ParsePlayer(R"({
        "id": 77, "handle": "Ana", "race": 3,
        "castles": [{"x": 1, "y": 2, "zone": 4}],
        "castle_techs": [{"x": 1, "y": 2, "techs": [5], "researching": [6]}],
        "food": 10, "iron": 11, "gold": 12, "wood": 9000000000, "max_storage": 50000,
        "pop": 5, "max_pop": 20, "score": 300, "tier": 2, "empire": "ABC",
        "idle_workers": [1, 2, 3, 4], "working_workers": [5, 6, 7, 8, 9],
        "power": 12.5, "attack_tier": 3, "settlers_training": 1, "settlers_ready": 2,
        "free_builds": "barn,house", "scout_towers_built": 1,
        "next_scout_tower_cost": {"gold": 500, "wood": 200}, "unread_messages": 4})");
    ASSERT_TRUE(p) << p.error().text();
    // The first star opens the result, the second follows the pointer to the record inside it.
    const Player& m = **p;
    EXPECT_EQ(m.ID, 77);
    EXPECT_EQ(m.Handle, "Ana");
    EXPECT_EQ(m.Race, 3);
    ASSERT_EQ(m.Castles.size(), 1u);
    EXPECT_EQ(m.Castles[0].Zone, 4);
    ASSERT_EQ(m.CastleTechs.size(), 1u);
    EXPECT_EQ(m.CastleTechs[0].Techs, std::vector<int>{5});
    EXPECT_EQ(m.CastleTechs[0].Researching, std::vector<int>{6});
    // Nine billion does not fit in 32 bits, so this also fixes the width of the field.
    EXPECT_EQ(m.Wood, 9000000000LL);
    EXPECT_EQ(m.MaxStorage, 50000);
    EXPECT_EQ(m.MaxPop, 20);
    EXPECT_EQ(m.Tier, 2);
    EXPECT_EQ(m.Empire, "ABC");
    EXPECT_EQ(m.Idle, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(m.Working, (std::vector<int>{5, 6, 7, 8}));  // always four slots
    EXPECT_DOUBLE_EQ(m.Power, 12.5);
    EXPECT_EQ(m.AttackTier, 3);
    EXPECT_EQ(m.Settlers, 1);
    EXPECT_EQ(m.SettlersReady, 2);
    EXPECT_EQ(m.FreeBuilds, "barn,house");
    EXPECT_EQ(m.ScoutTowersBuilt, 1);
    // The order is food, iron, gold, wood; keys missing from the cost count as zero.
    EXPECT_EQ(m.NextScoutTower, (Resources{0, 0, 500, 200}));
    EXPECT_EQ(m.Unread, 4);

    // Short worker lists are padded to four slots.
    auto q = ParsePlayer(R"({"idle_workers": [1]})");
    ASSERT_TRUE(q);
    EXPECT_EQ((*q)->Idle, (std::vector<int>{1, 0, 0, 0}));
    // A list that is absent altogether still gives four zero slots.
    EXPECT_EQ((*q)->Working, (std::vector<int>{0, 0, 0, 0}));
}

// Wide numbers are kept where the field is 64 bits, cut to the range of the
// others; a bad byte in the handle is mended. The record is never refused for them.
TEST(PlayerRecord, WideNumbersAndBadBytes) {
    auto me = MeMessage("{\"type\":\"me\",\"player\":{\"id\":5,\"handle\":\"B\xf6\",\"score\":2147483648,"
                        "\"pop\":5e9,\"max_pop\":-3000000000,\"tier\":1e12,\"unread_messages\":4294967296,"
                        "\"gold\":1e300,\"idle_workers\":[9999999999,1]}}");
    ASSERT_TRUE(me) << me.error().text();
    const Player& p = **me;
    EXPECT_EQ(p.ID, 5);
    // The lone byte F6 is not valid UTF-8 and becomes one replacement character.
    EXPECT_EQ(p.Handle, "B\uFFFD");
    EXPECT_EQ(p.Score, 2147483648LL);
    // Whole numbers written with an exponent are accepted: 5e9 is read as 5,000,000,000.
    EXPECT_EQ(p.Pop, 5'000'000'000LL);
    EXPECT_EQ(p.MaxPop, -3'000'000'000LL);
    EXPECT_EQ(p.Tier, INT_MAX);
    // 4294967296 is 2 to the power 32, which a plain narrowing cast would turn into 0; it has to
    // stop at the top of the range instead.
    EXPECT_EQ(p.Unread, INT_MAX);
    EXPECT_EQ(p.Gold, INT64_MAX);
    EXPECT_EQ(p.Idle, (std::vector<int>{INT_MAX, 1, 0, 0}));
    // An id past 64 bits is still a broken record.
    EXPECT_FALSE(ParsePlayer(R"({"id":9.3e18})"));
}

TEST(PlayerRecord, NoPlayerAndBadInput) {
    // Empty input and a JSON null both mean that there is no player, which callers can tell from
    // broken data by the error.
    for (const char* raw : {"", "null"}) {
        auto p = ParsePlayer(raw);
        ASSERT_FALSE(p) << raw;
        EXPECT_TRUE(p.error().is(ErrNoPlayer));
        EXPECT_EQ(p.error().text(), "no player");
    }
    for (const char* raw : {R"({"type":"me","player":null})", R"({"type":"me"})"}) {
        auto p = MeMessage(raw);
        ASSERT_FALSE(p) << raw;
        EXPECT_TRUE(p.error().is(ErrNoPlayer)) << raw;
    }
    EXPECT_FALSE(ParsePlayer(R"({"id":"seven"})"));
    EXPECT_FALSE(ParsePlayer("{"));
    EXPECT_FALSE(MeMessage("[1,2"));
    // The 150,000 braces are never closed, so the text is broken as well as deep. The depth error
    // must win, which means nesting is checked before the end of the text is reached.
    auto deep = MeMessage(R"({"type":"me","player":{"id":5,"x":)" + std::string(150000, '{') + "}");
    ASSERT_FALSE(deep);
    EXPECT_TRUE(deep.error().is(platform::ErrJSONTooDeep));
    auto me = MeMessage(R"({"type":"me","player":{"id":5,"handle":"Bo"}})");
    ASSERT_TRUE(me);
    EXPECT_EQ((*me)->Handle, "Bo");
}

TEST(PlayerRecord, AffordAndMissing) {
    Player p;
    p.Food = 100;
    p.Iron = 50;
    p.Gold = 500;
    p.Wood = 40;
    // Holding exactly the cost is enough. Without a player even a free cost cannot be paid.
    EXPECT_TRUE(CanAfford(&p, {100, 50, 500, 40}));
    EXPECT_FALSE(CanAfford(&p, {101, 0, 0, 0}));
    EXPECT_FALSE(CanAfford(nullptr, {}));

    // Gold falls short by 2000 - 500 = 1,500 and food by 120 - 100 = 20, while iron and wood are
    // covered. Gold is named before food, and wood before iron below, so the text does not follow
    // the field order.
    EXPECT_EQ(Missing(&p, {120, 10, 2000, 0}), (std::vector<std::string>{"1,500 gold", "20 food"}));
    EXPECT_EQ(Missing(&p, {1, 51, 1, 41}), (std::vector<std::string>{"1 wood", "1 iron"}));
    EXPECT_TRUE(Missing(&p, {100, 50, 500, 40}).empty());
    EXPECT_EQ(Missing(nullptr, {}), std::vector<std::string>{"everything"});

    // Amounts at the edges: the shortfall stops at the largest number.
    struct Edge {
        std::int64_t have, need;
        std::vector<std::string> want;
    };
    // From -1 up to the maximum the gap is 2 to the power 63, one more than fits, so it is capped.
    // The last row has no shortfall, though subtracting its numbers would overflow.
    const Edge edges[] = {
        {-1, INT64_MAX, {"9,223,372,036,854,775,807 gold"}},
        {INT64_MIN, INT64_MAX, {"9,223,372,036,854,775,807 gold"}},
        {INT64_MIN, 0, {"9,223,372,036,854,775,807 gold"}},
        {INT64_MIN, INT64_MIN + 1, {"1 gold"}},
        {INT64_MAX, INT64_MIN, {}},
    };
    for (const auto& e : edges) {
        Player q;
        q.Gold = e.have;
        EXPECT_EQ(Missing(&q, {0, 0, e.need, 0}), e.want) << e.have << " of " << e.need;
    }
    EXPECT_TRUE(Resources{}.IsZero());
    EXPECT_FALSE((Resources{0, 0, 0, 1}).IsZero());
}

TEST(EntityName, OnlySafeNamesAreShown) {
    Entity e;
    e.Name = "  Stonehold ";
    EXPECT_EQ(e.DisplayName(), "Stonehold");
    // A name with markup is dropped whole rather than escaped, so it looks the same as having no
    // name.
    e.Name = "<script>";
    EXPECT_EQ(e.DisplayName(), "");
    e.Name = "";
    EXPECT_EQ(e.DisplayName(), "");
}
