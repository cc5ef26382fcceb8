// Numbers at the edges of their range, as a hostile world sent them: each
// once overflowed (undefined behaviour, and a wrong number on screen).
#include <gtest/gtest.h>

#include <climits>

#include "common/hostile.hpp"
#include "desk/play/works.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/settlers.hpp"
#include "desk/social/moderation.hpp"
#include "platform/jsonrec.hpp"

using nlohmann::json;
using namespace desk;

TEST(HostileNumbers, CostsEnergySanctionsAndZonesSaturate) {
    {
        auto f = json::parse(qvtest::hostile("play-need-overflow.json"));
        auto me = platform::decode<game::Player>(f.at("player"));
        auto cost = platform::decode<game::Resources>(f.at("cost"));
        ASSERT_TRUE(me && cost);
        EXPECT_EQ(need(&*me, *cost), "Needs " + game::Num(LLONG_MAX) + " gold more");
    }
    {
        auto f = json::parse(qvtest::hostile("play-energy-overflow.json"));
        auto e = platform::decode<game::Entity>(f.at("entity"));
        ASSERT_TRUE(e);
        e->Energy = 3;
        // Asked at the start of time about a refill at its end: nothing has come back.
        EXPECT_EQ(desk::energyAt(*e, f.at("now").get<std::int64_t>()), 0);
        e->EnergyAt = 1;
        EXPECT_EQ(desk::energyAt(*e, LLONG_MAX), e->MaxEnergy);
    }
    {
        auto f = json::parse(qvtest::hostile("social-sanction-until-overflow.json"));
        std::int64_t until = f.at("sanctions").at(0).at("until").get<std::int64_t>();
        EXPECT_EQ(sanctionUntil(until, 1'700'000'000'000), "under a minute left");
        EXPECT_EQ(sanctionUntil(LLONG_MAX, LLONG_MIN), std::to_string(LLONG_MAX / 3600000 / 24) + " days left");
    }
    {
        auto f = json::parse(qvtest::hostile("play-settler-gx-overflow.json"));
        auto zones = platform::decode<game::SettlerZones>(f);
        ASSERT_TRUE(zones);
        auto m = makeSettlerMap(game::Entity{}, *zones);
        ASSERT_NE(m.zoneAt(1), nullptr);
        EXPECT_EQ(m.zoneAt(1)->GX, INT_MAX);
    }
}

// The zone map finds each mark's zone through an index made once per
// answer; the first zone of a number is the one found.
TEST(HostileNumbers, SettlerZonesAreFoundByNumber) {
    game::SettlerZones list;
    for (int i = 0; i < 50000; ++i) {
        game::SettlerZone z;
        z.Number = i;
        z.GX = i % 250;
        z.GY = i / 250;
        list.Zones.push_back(z);
    }
    game::SettlerZone twin;
    twin.Number = 7;
    twin.GX = -1;
    list.Zones.push_back(twin);
    auto m = makeSettlerMap(game::Entity{}, std::move(list));
    for (int n : {0, 7, 49999}) {
        ASSERT_NE(m.zoneAt(n), nullptr) << n;
        EXPECT_EQ(m.zoneAt(n)->GX, n % 250) << n;
    }
    EXPECT_EQ(m.zoneAt(50000), nullptr);
    EXPECT_EQ(m.zoneAt(-1), nullptr);
}
