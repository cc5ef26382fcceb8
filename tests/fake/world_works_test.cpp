// The local world's buildings at work, which the play screen's tests lean on:
// every order refused for the reason and with the code a real world gives,
// queues that run one after another on the world's clock, research that
// lands in the castle, and collections into the stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <nlohmann/json.hpp>

#include "common/fake_village.hpp"
#include "fake/world_population.hpp"
#include "fake/world_settlers.hpp"

namespace {

using nlohmann::json;

// Times in these tests are offsets from this moment in milliseconds, so t0 + 60'000 is one minute
// into the village's life.
constexpr std::int64_t t0 = qvtest::villageT0;

// Orders go straight to worksOrder, without the advance that Play::text runs before it handles an
// order. A test that needs a queue, a research or a collection to have landed therefore calls
// advance() itself with the time it wants.
struct village : qvtest::fakeVillage {
    // The result frame of an order.
    json order(json m, std::int64_t now = t0) {
        // The order is taken by value, so adding the id leaves the caller's json alone.
        m["id"] = 1;
        auto out = fake::worksOrder(works, world(), m, now);
        // EXPECT rather than ASSERT, because an ASSERT can only return from a function without a
        // result. The next line therefore has to cope with a missing answer itself.
        EXPECT_TRUE(out && !out->empty());
        return out && !out->empty() ? out->front() : json();
    }
    std::vector<json> advance(std::int64_t now) { return fake::advanceWorks(works, world(), now); }
};

// A row holds a name, an optional change to the village, the order and the code expected back. In
// the village's catalogue type 2 is the castle, 5 the barracks, 9 the armory, 12 the windmill and
// 14 the gold mine. The rows empty stocks, raise levels and fill queues, so they are written for a
// fresh village each; a change carried over would alter the codes of later rows.
TEST(LocalWorks, OrdersAreRefusedWithTheWorldsCodes) {
    const std::vector<qvtest::orderCase<village>> cases = {
        {"no such building", nullptr, [](village&) { return json{{"op", "upgrade"}, {"entity", 99999}}; }, "not_found"},
        {"someone else's", nullptr,
         [](village& v) {
             // Owner 8 is the neighbour and 7 the village's player, so the building found exists
             // but belongs to someone else.
             for (auto& e : v.ents)
                 if (e["owner"] == 8 && e["class"] == "building") return json{{"op", "upgrade"}, {"entity", e["id"]}};
             return json();
         },
         "forbidden"},
        {"still being built", nullptr, [](village& v) { return json{{"op", "workers"}, {"entity", v.id(14)}, {"n", 1}}; },
         "under_construction"},
        {"upgrade", nullptr, [](village& v) { return json{{"op", "upgrade"}, {"entity", v.id(12)}}; }, ""},
        {"upgrade past its tech", [](village& v) { (*v.of(12))["level"] = 2; },
         [](village& v) { return json{{"op", "upgrade"}, {"entity", v.id(12)}}; }, "needs_tech"},
        {"upgrade at the top", [](village& v) { (*v.of(12))["level"] = 3; },
         [](village& v) { return json{{"op", "upgrade"}, {"entity", v.id(12)}}; }, "max_level"},
        {"a castle is not upgraded here", nullptr, [](village& v) { return json{{"op", "upgrade"}, {"entity", v.id(2)}}; },
         "max_level"},
        {"upgrade without the wood", [](village& v) { v.me["wood"] = 10; },
         [](village& v) { return json{{"op", "upgrade"}, {"entity", v.id(12)}}; }, "not_enough_resources"},
        {"a worker", nullptr,
         [](village& v) { return json{{"op", "train_worker"}, {"entity", v.id(2)}, {"type", 2}}; }, ""},
        {"no such worker", nullptr,
         [](village& v) { return json{{"op", "train_worker"}, {"entity", v.id(2)}, {"type", 9}}; }, "bad_request"},
        {"workers come from castles", nullptr,
         [](village& v) { return json{{"op", "train_worker"}, {"entity", v.id(5)}, {"type", 1}}; }, "forbidden"},
        {"population before the queue",
         [](village& v) {
             // Breaks two limits at once, the population and the castle's queue. The expected
             // population_full then pins the order of the checks, not just their presence.
             v.me["pop"] = v.me["max_pop"];
             // Empty objects will do, as this row needs only the queue's length: two items reach
             // the rule book's max_castle_queue of 2.
             v.works.queues[v.id(2)] = {json::object(), json::object()};
         },
         [](village& v) { return json{{"op", "train_worker"}, {"entity", v.id(2)}, {"type", 1}}; }, "population_full"},
        {"a full castle queue", [](village& v) { v.works.queues[v.id(2)] = {json::object(), json::object()}; },
         [](village& v) { return json{{"op", "train_worker"}, {"entity", v.id(2)}, {"type", 1}}; }, "queue_full"},
        {"a settler ignores the queue", [](village& v) { v.works.queues[v.id(2)] = {json::object(), json::object()}; },
         [](village& v) { return json{{"op", "train_settler"}, {"entity", v.id(2)}}; }, ""},
        {"the castle limit", [](village& v) { v.me["settlers_training"] = 4; },
         [](village& v) { return json{{"op", "train_settler"}, {"entity", v.id(2)}}; }, "castle_limit"},
        {"a tier-1 unit", nullptr, [](village& v) { return json{{"op", "train"}, {"entity", v.id(5)}, {"type", 19}}; },
         ""},
        {"a tier-2 unit without its tech", nullptr,
         [](village& v) { return json{{"op", "train"}, {"entity", v.id(5)}, {"type", 20}}; }, "needs_tech"},
        {"a unit of another race", nullptr,
         [](village& v) { return json{{"op", "train"}, {"entity", v.id(5)}, {"type", 56}}; }, "forbidden"},
        {"the castle trains its thief with no tech", nullptr,
         [](village& v) { return json{{"op", "train"}, {"entity", v.id(2)}, {"type", 35}}; }, ""},
        {"workers to a site", nullptr, [](village& v) { return json{{"op", "workers"}, {"entity", v.id(12)}, {"n", 2}}; },
         ""},
        {"more workers than places", nullptr,
         [](village& v) { return json{{"op", "workers"}, {"entity", v.id(12)}, {"n", 3}}; }, "no_room"},
        {"more workers than are idle", [](village& v) { v.me["idle_workers"][0] = 0; },
         [](village& v) { return json{{"op", "workers"}, {"entity", v.id(12)}, {"n", 2}}; }, "no_idle_workers"},
        {"research", nullptr, [](village& v) { return json{{"op", "research"}, {"entity", v.id(9)}, {"type", 17}}; },
         ""},
        {"research in a busy armory", [](village& v) { (*v.of(9))["research"] = 3; },
         [](village& v) { return json{{"op", "research"}, {"entity", v.id(9)}, {"type", 17}}; }, "busy"},
        {"research on a low armory", nullptr,
         [](village& v) { return json{{"op", "research"}, {"entity", v.id(9)}, {"type", 18}}; }, "armory_level"},
        {"research before its needs", [](village& v) { (*v.of(9))["level"] = 2; },
         [](village& v) { return json{{"op", "research"}, {"entity", v.id(9)}, {"type", 18}}; }, "needs_tech"},
        {"research known already", [](village& v) { (*v.of(2))["techs"] = {17}; },
         [](village& v) { return json{{"op", "research"}, {"entity", v.id(9)}, {"type", 17}}; },
         "already_researched"},
        {"research without the gold", [](village& v) { v.me["gold"] = 0; },
         [](village& v) { return json{{"op", "research"}, {"entity", v.id(9)}, {"type", 17}}; },
         "not_enough_resources"},
    };
    qvtest::expectOrderCodes(cases);
    // Ops of other parts are not the works'.
    village v;
    // Called directly because order() expects at least one frame. An empty optional is how
    // Play::text learns that it must offer the order to the next handler.
    EXPECT_FALSE(fake::worksOrder(v.works, v.world(), json{{"id", 1}, {"op", "build"}}, t0));
}

TEST(LocalWorks, QueuesRunInTurnOnTheWorldsClock) {
    village v;
    const std::int64_t castle = v.id(2);
    const auto food = v.me["food"].get<std::int64_t>();
    const int idleFarmers = v.me["idle_workers"][0];
    ASSERT_TRUE(v.order({{"op", "train_worker"}, {"entity", castle}, {"type", 1}}).value("ok", false));
    ASSERT_TRUE(v.order({{"op", "train_worker"}, {"entity", castle}, {"type", 1}}, t0 + 10'000).value("ok", false));
    // Two farmers at 30 food each. Nothing has been advanced yet, so the price is taken when the
    // order is given, not when the worker is ready.
    EXPECT_EQ(v.me["food"], food - 60);
    // The count on the castle's entity includes the worker now in training, not only those waiting
    // behind it.
    EXPECT_EQ((*v.of(2))["queue"], 2);
    // The second starts when the first is done, 60 s each.
    json q = v.order({{"op", "queue"}, {"entity", castle}}, t0 + 20'000);
    // Stops the test here if the size is wrong, since the checks below index both items.
    ASSERT_EQ(q["data"]["items"].size(), 2u);
    EXPECT_EQ(q["data"]["now"], t0 + 20'000);
    EXPECT_EQ(q["data"]["items"][0]["ready_at"], t0 + 60'000);
    // The second was ordered at t0 + 10'000 but starts only at t0 + 60'000, when the first is
    // done, so it is ready at 60'000 + 60'000 and not at 70'000.
    EXPECT_EQ(q["data"]["items"][1]["ready_at"], t0 + 120'000);
    // One millisecond early nothing may come out; at ready_at itself the worker is due, so the
    // bound is inclusive.
    v.advance(t0 + 59'999);
    EXPECT_EQ(v.me["idle_workers"][0], idleFarmers);
    v.advance(t0 + 60'000);
    EXPECT_EQ(v.me["idle_workers"][0], idleFarmers + 1);
    EXPECT_EQ((*v.of(2))["queue"], 1);
    v.advance(t0 + 120'000);
    EXPECT_EQ(v.me["idle_workers"][0], idleFarmers + 2);
    EXPECT_EQ((*v.of(2))["queue"], 0);

    // A unit comes out beside its barracks.
    const std::size_t before = v.ents.size();
    ASSERT_TRUE(v.order({{"op", "train"}, {"entity", v.id(5)}, {"type", 19}}, t0 + 200'000).value("ok", false));
    v.advance(t0 + 290'000);
    // New entities go to the end of the list, so with exactly one more than before, back() is the
    // trained unit.
    ASSERT_EQ(v.ents.size(), before + 1);
    EXPECT_EQ(v.ents.back()["type"], 19);
    EXPECT_EQ(v.ents.back()["owner"], 7);
    EXPECT_LE(std::abs(v.ents.back()["x"].get<int>() - (*v.of(5))["x"].get<int>()), 1);
}

TEST(LocalWorks, ResearchLandsInTheCastleAndSitesCollect) {
    village v;
    v.advance(t0);  // the first look starts the collections
    ASSERT_TRUE(v.order({{"op", "research"}, {"entity", v.id(9)}, {"type", 17}}).value("ok", false));
    // The armory takes the order, but the list of running research is kept on the castle.
    EXPECT_EQ((*v.of(2))["researching"], json({17}));
    // Read after the research is paid for and before any collection, so the later difference is
    // the windmill's yield alone.
    const auto food = v.me["food"].get<std::int64_t>();
    // Ten minutes later: Military science is the castle's, and the windmill
    // (one farmer, one bush, water near) has collected once: (10 + 6) x 1.1.
    v.advance(t0 + 600'000);
    EXPECT_EQ((*v.of(2))["techs"], json({17}));
    EXPECT_EQ((*v.of(2))["researching"], json::array());
    EXPECT_EQ((*v.of(9))["research"], 0);
    // 10 for the farmer plus 6 for the bush is 16, and the water's 10 percent makes 17.6, of which
    // the whole part, 17, is stored.
    EXPECT_EQ(v.me["food"], food + 17);
    // The tier-2 unit may now be trained; the store never overflows.
    EXPECT_TRUE(v.order({{"op", "train"}, {"entity", v.id(5)}, {"type", 20}}, t0 + 600'000).value("ok", false));
    // The tier-2 unit cost 30 food, leaving food - 13. Nine more intervals of 17 would bring 153
    // and end at food + 140, so the store's limit must cut the income at food + 20.
    v.me["max_storage"] = food + 20;
    v.advance(t0 + 6'000'000);
    EXPECT_EQ(v.me["food"], food + 20);
}

}  // namespace

namespace populationTest {

using nlohmann::json;

// The house the village's player builds at (6, 10), finished at done.
void addHouse(qvtest::fakeVillage& v, std::int64_t done) {
    // Put straight into the map, without a build order: nothing is paid and max_pop stays as it
    // was, so only advance() can raise the limit. Taking the id from the village's counter keeps
    // it unique.
    v.ents.push_back({{"id", v.next++}, {"class", "building"}, {"type", 3}, {"x", 6}, {"y", 10}, {"owner", 7},
                      {"zone", 1}, {"level", 1}, {"ready_at", done}});
}

// The expected limits add up as 10 for the castle and 5 for each level of a house: 10 + 5 + 5 is
// 20 at the start. A new house counts from its ready_at on, while one being upgraded keeps
// counting at its old level until the work is done.
TEST(LocalPopulation, TheLimitFollowsTheHouses) {
    struct step {
        const char* name;
        std::function<void(village&)> change;
        std::int64_t at;
        std::int64_t limit;
    };
    auto upgrade = [](village& v) { EXPECT_TRUE(v.order({{"op", "upgrade"}, {"entity", v.id(3)}})["ok"]); };
    auto demolish = [](village& v) {
        // Demolition belongs to the settlers' orders, which keep their own state. A fresh one per
        // call is enough here, while the works and the map are the village's own.
        fake::Settling settling;
        const json order = {{"id", 1}, {"op", "demolish"}, {"entity", v.id(3)}};
        auto out = fake::settlingOrder(settling, v.works, v.world(), order, t0);
        // A failed ASSERT leaves only this lambda; the step that called it still goes on to its
        // own checks.
        ASSERT_TRUE(out && !out->empty());
        EXPECT_TRUE(out->front()["ok"]) << out->front().dump();
        EXPECT_EQ(out->front()["data"]["pop_after"], 15) << "the quote tells the limit the world then sets";
    };
    const std::vector<step> steps = {
        {"the village as it starts: a castle and two houses", nullptr, t0, 20},
        {"a house still being built", [](village& v) { addHouse(v, t0 + 60'000); }, t0, 20},
        {"a house finished", [](village& v) { addHouse(v, t0 + 60'000); }, t0 + 60'000, 25},
        {"a house being upgraded", upgrade, t0 + 1'000, 20},
        {"a house upgraded", upgrade, t0 + 120'000, 25},
        {"a house demolished", demolish, t0, 15},
        {"a house demolished and a new one built",
         [&](village& v) {
             demolish(v);
             addHouse(v, t0 + 60'000);
         },
         t0 + 60'000, 20},
    };
    for (const auto& s : steps) {
        village v;
        // The first step has no change, and calling an empty std::function would throw.
        if (s.change) s.change(v);
        // Taken after the change and before advance(), because an order may already have set the
        // new limit. A player record is demanded below only when advance() itself had to move it.
        const std::int64_t before = v.me["max_pop"];
        const auto frames = v.advance(s.at);
        EXPECT_EQ(v.me["max_pop"], s.limit) << s.name;
        const bool told = std::any_of(frames.begin(), frames.end(), [](const json& f) { return f["type"] == "me"; });
        if (before != s.limit) {
            EXPECT_TRUE(told) << s.name << ": the player's record is sent again";
        }
    }
}

// Checks the small rule book and the village's alike, so that no tech or upgrade waits for a tech
// that nobody can research.
TEST(LocalRuleBook, EveryPrerequisiteIsATechOfTheBook) {
    for (const json& cat : {fake::catalogJSON(), fake::villageCatalogJSON()}) {
        std::set<std::int64_t> ids;
        // The ids are gathered in a pass of their own, so a tech may need one that is listed after
        // it.
        for (const auto& t : cat["techs"]) ids.insert(t["id"].get<std::int64_t>());
        for (const auto& t : cat["techs"])
            for (const auto& need : t["needs"])
                EXPECT_TRUE(ids.contains(need.get<std::int64_t>())) << t["name"] << " needs " << need;
        for (const auto& [role, steps] : cat["upgrades"].items())
            for (const auto& u : steps)
                if (u["tech"] != 0) {
                    // A step whose tech is 0 needs none and was passed over above, as 0 is not
                    // expected among the ids.
                    EXPECT_TRUE(ids.contains(u["tech"].get<std::int64_t>())) << role;
                }
    }
}

}  // namespace populationTest
