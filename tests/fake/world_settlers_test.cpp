// The local world's demolitions, terrain changes and settlers, order by order:
// the codes a real world refuses with and the state each change leaves.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "common/fake_village.hpp"
#include "fake/world_settlers.hpp"

namespace worldSettlersTest {

using nlohmann::json;

// The settling orders sent through frames and the workers orders below use this one instant, so no
// building ages between two steps of a test.
constexpr std::int64_t settleT0 = qvtest::villageT0;

// A village that keeps its dug tiles, cleared trees and zones from one order to the next, so a
// test can build on the changes it made earlier.
struct settleVillage : qvtest::fakeVillage {
    fake::Settling settling;

    std::vector<json> frames(json m) {
        // The handlers read the id from a const object without a default, so it has to be there
        // before the order is sent.
        m["id"] = 1;
        auto out = fake::settlingOrder(settling, works, world(), m, settleT0);
        // A missing answer fails the test here, but an empty list is still returned, so the caller
        // does not read through an empty optional.
        EXPECT_TRUE(out && !out->empty());
        return out ? *out : std::vector<json>{};
    }
    // Keeps just the first frame, which is the ok or the refusal. Tests that look at the map
    // changes sent along use frames instead.
    json order(json m) {
        auto f = frames(std::move(m));
        return f.empty() ? json() : f.front();
    }
    // Looks at the map itself and not at the castle's dug list, so a test can tell that both were
    // updated.
    bool waterAt(int x, int y) {
        for (const auto& e : ents)
            if (e["x"] == x && e["y"] == y && e["type"] == 194) return true;
        return false;
    }
};

TEST(LocalSettling, OrdersAreRefusedWithTheWorldsCodes) {
    // Each case gives a name, an optional change to the village, the order to send and the code
    // expected, where an empty code means accepted. The order is built from the village because
    // entity ids are looked up there.
    const std::vector<qvtest::orderCase<settleVillage>> cases = {
        {"a castle is never demolished", nullptr,
         [](settleVillage& v) { return json{{"op", "demolish_info"}, {"entity", v.id(2)}}; }, "forbidden"},
        {"no such building", nullptr, [](settleVillage&) { return json{{"op", "demolish"}, {"entity", 4242}}; },
         "not_found"},
        {"a busy building", nullptr, [](settleVillage& v) { return json{{"op", "demolish"}, {"entity", v.id(12)}}; },
         "busy"},
        {"an idle house", nullptr, [](settleVillage& v) { return json{{"op", "demolish"}, {"entity", v.id(3)}}; }, ""},
        {"terrain outside every castle", nullptr,
         [](settleVillage&) { return json{{"op", "terrain_info"}, {"x", 40}, {"y", 40}}; }, "outside_territory"},
        {"digging without its tech", [](settleVillage& v) { v.rules["terrain"]["dig_water_tech"] = 32; },
         [](settleVillage&) { return json{{"op", "terrain"}, {"text", "dig_water"}, {"x", 12}, {"y", 12}}; },
         "needs_tech"},
        {"digging beside water without joining", [](settleVillage& v) {
             // The water at (13, 13) touches (12, 12) only at a corner, which shows that diagonals
             // count. The joining tech must not be 0, as 0 would mean that nothing is required.
             v.rules["terrain"]["dig_connected_tech"] = 33;
             v.ents.push_back({{"id", 9000}, {"class", "nature"}, {"type", 194}, {"x", 13}, {"y", 13}, {"owner", 0}});
         },
         [](settleVillage&) { return json{{"op", "terrain"}, {"text", "dig_water"}, {"x", 12}, {"y", 12}}; },
         "touches_water"},
        {"planting where nothing was cleared", nullptr,
         [](settleVillage&) { return json{{"op", "terrain"}, {"text", "plant_tree"}, {"x", 12}, {"y", 12}}; },
         "bad_request"},
        {"zones without a settler", nullptr,
         [](settleVillage& v) { return json{{"op", "settler_zones"}, {"entity", v.id(2)}}; }, "no_settler"},
        {"a far zone unconfirmed", [](settleVillage& v) { v.works.readySettlers[v.id(2)] = 1; },
         [](settleVillage& v) { return json{{"op", "send_settler"}, {"entity", v.id(2)}, {"n", 4}}; }, "settler_far"},
        {"a far zone confirmed", [](settleVillage& v) { v.works.readySettlers[v.id(2)] = 1; },
         [](settleVillage& v) {
             // The same order as the case before, plus the confirmation, so the flag alone turns
             // the refusal into a founding.
             return json{{"op", "send_settler"}, {"entity", v.id(2)}, {"n", 4}, {"confirm_far", true}};
         },
         ""},
        {"a closed zone", [](settleVillage& v) { v.works.readySettlers[v.id(2)] = 1; },
         [](settleVillage& v) { return json{{"op", "send_settler"}, {"entity", v.id(2)}, {"n", 3}}; }, "zone_closed"},
        {"at the castle limit", [](settleVillage& v) {
             // A settler is ready and zone 2 is open, which leaves the limit as the reason to
             // refuse: one castle held against a limit of 1.
             v.works.readySettlers[v.id(2)] = 1;
             v.rules["settlers"]["max_castles"] = 1;
         },
         [](settleVillage& v) { return json{{"op", "send_settler"}, {"entity", v.id(2)}, {"n", 2}}; }, "castle_limit"},
    };
    qvtest::expectOrderCodes(cases);
}

TEST(LocalSettling, QuotesFollowTheBuildingsHistory) {
    settleVillage v;
    const std::int64_t house = v.id(3);
    json q = v.order({{"op", "demolish_info"}, {"entity", house}})["data"];
    EXPECT_EQ(q["reason"], "fresh");
    EXPECT_EQ(q["percent"], 100);
    // At 100 percent the refund is the full wood cost of the house.
    EXPECT_EQ(q["refund"]["wood"], 50);
    // A sawmill whose workers came and went has been used: half comes back.
    v.ents.push_back({{"id", 900}, {"class", "building"}, {"type", 13}, {"x", 6}, {"y", 8}, {"owner", 7},
                      {"zone", 1}, {"level", 1}, {"workers", 0}});
    v.me["idle_workers"] = {0, 0, 0, 2};  // two lumberjacks
    const std::int64_t mill = v.id(13);
    // Workers are not an op of settlingOrder, so this goes to worksOrder with the same works,
    // entities and record. The next quote then sees what it changed.
    auto workers = [&](int n) {
        auto out = fake::worksOrder(v.works, {v.ents, v.me, v.next, v.cat, v.rules},
                                    {{"id", 2}, {"op", "workers"}, {"entity", mill}, {"n", n}}, settleT0);
        // Prints the refusal itself, since the ASSERT_TRUE around the call would show no more than
        // false.
        if (out && !out->empty() && !out->front().value("ok", false)) ADD_FAILURE() << out->front().dump();
        return out && !out->empty() && out->front().value("ok", false);
    };
    EXPECT_EQ(v.order({{"op", "demolish_info"}, {"entity", mill}})["data"]["reason"], "fresh");
    ASSERT_TRUE(workers(2));
    q = v.order({{"op", "demolish_info"}, {"entity", mill}})["data"];
    // While the two workers are inside, the mill is busy; the quote is still answered, because
    // only the real demolition refuses.
    EXPECT_EQ(q["busy"], true);
    EXPECT_EQ(q["busy_why"], "workers");
    ASSERT_TRUE(workers(0));
    q = v.order({{"op", "demolish_info"}, {"entity", mill}})["data"];
    EXPECT_EQ(q["busy"], false);
    // Taking the workers out clears the busy state but not the mark of use, so the mill does not
    // go back to fresh.
    EXPECT_EQ(q["reason"], "used");
    EXPECT_EQ(q["percent"], 50);
    EXPECT_EQ(q["refund"]["wood"], 30);
    (*v.of(3))["level"] = 2;
    q = v.order({{"op", "demolish_info"}, {"entity", house}})["data"];
    // The same house was fresh at 100 percent above. The level is checked before anything else, so
    // level 2 alone brings the refund to nothing.
    EXPECT_EQ(q["reason"], "upgraded");
    EXPECT_EQ(q["percent"], 0);
    // A barn's storage goes with it: stock above the new limit is named as lost.
    v.ents.push_back({{"id", 9200}, {"class", "building"}, {"type", 11}, {"x", 12}, {"y", 9}, {"owner", 7}});
    // The barn takes 1000 with it, so 1500 becomes 500, and of the 1000 gold in stock 500 no
    // longer fits.
    v.me["max_storage"] = 1500;
    v.me["gold"] = 1000;
    q = v.order({{"op", "demolish_info"}, {"entity", 9200}})["data"];
    EXPECT_EQ(q["storage_after"], 500);
    EXPECT_EQ(q["lost"]["gold"], 500);
    // Too many people for the houses left.
    v.me["pop"] = 18;
    q = v.order({{"op", "demolish_info"}, {"entity", house}})["data"];
    EXPECT_EQ(q["busy"], true);
    // Population is the last reason tried, so seeing it here also shows that no queue, worker,
    // research or settler holds the house.
    EXPECT_EQ(q["busy_why"], "population");
}

TEST(LocalSettling, TerrainChangesTheMapAndTheCastlesAnswer) {
    settleVillage v;
    // Asks anew on each call, so the checks below see the current lists. The answer covers the
    // whole castle, not just the cell (12, 12).
    auto info = [&] { return v.order({{"op", "terrain_info"}, {"x", 12}, {"y", 12}})["data"]; };
    EXPECT_EQ(info()["dug_max"], 3);
    // No two of these cells touch, so the digging does not depend on the rule about joining water.
    for (auto [x, y] : {std::pair{12, 12}, {8, 14}, {6, 6}})
        EXPECT_EQ(v.order({{"op", "terrain"}, {"text", "dig_water"}, {"x", x}, {"y", y}})["ok"], true) << x << "," << y;
    EXPECT_TRUE(v.waterAt(12, 12));
    EXPECT_EQ(info()["dug"].size(), 3u);
    // The cell is free and apart from the other tiles; it is refused because three of three are
    // already dug.
    EXPECT_EQ(v.order({{"op", "terrain"}, {"text", "dig_water"}, {"x", 13}, {"y", 6}})["error"], "limit");
    auto f = v.frames({{"op", "terrain"}, {"text", "fill_water"}, {"x", 12}, {"y", 12}});
    // The answer and the map change, with no player record, because terrain orders leave the
    // record as it was.
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1]["kind"], "remove");
    EXPECT_FALSE(v.waterAt(12, 12));
    // The filled tile no longer counts, so the castle could dig one more.
    EXPECT_EQ(info()["dug"].size(), 2u);

    // A tree cleared can be planted back on its cell, and only there.
    v.ents.push_back({{"id", 9100}, {"class", "nature"}, {"type", 1}, {"x", 6}, {"y", 13}, {"owner", 0}});
    EXPECT_EQ(v.order({{"op", "terrain"}, {"text", "clear_tree"}, {"x", 6}, {"y", 13}})["ok"], true);
    EXPECT_EQ(info()["cleared"][0]["x"], 6);
    EXPECT_EQ(v.order({{"op", "terrain"}, {"text", "plant_tree"}, {"x", 6}, {"y", 13}})["ok"], true);
    // Planting takes the cell off the list, so planting there again would need another clearing
    // first.
    EXPECT_TRUE(info()["cleared"].empty());
}

}  // namespace worldSettlersTest
