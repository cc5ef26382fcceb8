// The local world's activity logs and its super admin's orders: rights checked
// as a real world checks them, and finishes that really complete the timers.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "common/fake_village.hpp"
#include "fake/world_admin.hpp"

namespace {

using nlohmann::json;

constexpr std::int64_t adminT0 = qvtest::villageT0;

// Joins the shared village with a log of its own, so orders sent through one instance change the
// same works and entities that the test reads back.
struct adminVillage : qvtest::fakeVillage {
    fake::ActivityLog log;

    // Sends one order and returns all its frames, with the id that the answers echo filled in. A
    // failed expectation does not stop the test, so an unanswered order gives an empty list
    // instead of dereferencing an empty optional.
    std::vector<json> send(json m, bool super, std::int64_t now = adminT0) {
        m["id"] = 1;
        auto out = fake::adminOrder(log, works, world(), m, {.superAdmin = super}, now);
        EXPECT_TRUE(out && !out->empty()) << m.dump();
        return out ? *out : std::vector<json>{};
    }
    json result(json m, bool super, std::int64_t now = adminT0) {
        auto f = send(std::move(m), super, now);
        return f.empty() ? json() : f.front();
    }
    // Starts ordinary work through worksOrder, which is given no log, so it leaves no note there.
    // The result is dereferenced at once, so pass only ops that worksOrder answers.
    json works_(json m, std::int64_t now = adminT0) {
        m["id"] = 1;
        return fake::worksOrder(works, world(), m, now)->front();
    }
};

// Each row sends one order and compares the error code. Rows without rights also pin the order of
// the checks: finishing the already standing building 2 is "forbidden" for a plain sender but
// "bad_request" for a super admin.
TEST(LocalAdmin, OnlyASuperAdminsOrdersAreTakenAndOnlyStaffReadOthersLogs) {
    struct Case {
        const char* name;
        // A function rather than ready JSON, because entity ids come from the village, which is
        // made anew for each row so that no order affects the next.
        std::function<json(adminVillage&)> order;
        bool super;
        const char* code;  // "" for success
    };
    const std::vector<Case> cases = {
        {"finish a build", [](adminVillage& v) { return json{{"op", "admin_finish"}, {"entity", v.id(2)}, {"text", "build"}, {"n", 0}}; }, false, "forbidden"},
        {"finish training", [](adminVillage& v) { return json{{"op", "admin_finish"}, {"entity", v.id(2)}, {"text", "train"}, {"n", 0}}; }, false, "forbidden"},
        {"finish research", [](adminVillage& v) { return json{{"op", "admin_finish"}, {"entity", v.id(9)}, {"text", "research"}, {"n", 0}}; }, false, "forbidden"},
        {"arrive", [](adminVillage&) { return json{{"op", "admin_finish"}, {"entity", 904}, {"text", "move"}, {"n", 0}}; }, false, "forbidden"},
        {"fill energy", [](adminVillage&) { return json{{"op", "admin_finish"}, {"entity", 904}, {"text", "energy"}}; }, false, "forbidden"},
        {"grant", [](adminVillage&) { return json{{"op", "admin_grant"}, {"resources", {{"gold", 5}}}}; }, false, "forbidden"},
        {"grant nothing", [](adminVillage&) { return json{{"op", "admin_grant"}, {"resources", {{"gold", 0}}}}; }, true, "bad_request"},
        {"grant a stone", [](adminVillage&) { return json{{"op", "admin_grant"}, {"resources", {{"stone", 5}}}}; }, true, "bad_request"},
        {"finish a finished build", [](adminVillage& v) { return json{{"op", "admin_finish"}, {"entity", v.id(2)}, {"text", "build"}, {"n", 0}}; }, true, "bad_request"},
        {"finish an empty queue", [](adminVillage& v) { return json{{"op", "admin_finish"}, {"entity", v.id(2)}, {"text", "train"}, {"n", 0}}; }, true, "not_found"},
        {"own log", [](adminVillage& v) { return json{{"op", "activity"}, {"entity", v.id(2)}}; }, false, ""},
        {"a neighbour's log", [](adminVillage& v) { return json{{"op", "activity"}, {"entity", v.id(39, 8)}}; }, false, "forbidden"},
        {"a neighbour's log, read by staff", [](adminVillage& v) { return json{{"op", "activity"}, {"entity", v.id(39, 8)}}; }, true, ""},
        {"the log of a tree", [](adminVillage& v) { return json{{"op", "activity"}, {"entity", v.id(1, 0)}}; }, true, "not_found"},
    };
    for (const auto& k : cases) {
        adminVillage v;
        const json r = v.result(k.order(v), k.super);
        EXPECT_EQ(r.value("ok", false), std::string(k.code).empty()) << k.name << ": " << r.dump();
        // Success has no "error" key, so value falls back to "" and matches the empty code.
        EXPECT_EQ(r.value("error", ""), k.code) << k.name;
    }
    adminVillage v;
    // An op outside the three must give nullopt even from a sender without rights, because the op
    // is checked before the rights.
    EXPECT_FALSE(fake::adminOrder(v.log, v.works, v.world(), json{{"id", 1}, {"op", "train"}}, {}, adminT0));
}

// Runs the orders on one village with now fixed at adminT0, so a timer can complete only because
// an order moved it, not because time passed.
TEST(LocalAdmin, FinishesCompleteTheTimersAndLeaveAnEntryInTheLog) {
    adminVillage v;
    const std::int64_t castle = v.id(2);
    // Copied as an int before the orders, for the comparison afterwards; index 2 is the worker
    // type trained second.
    const int idle = v.me["idle_workers"][2];
    // Two workers in the castle's queue: the second (a gold miner) is finished first, at once.
    for (int type : {1, 2}) {
        const json r = v.works_({{"op", "train_worker"}, {"entity", castle}, {"type", type}});
        ASSERT_TRUE(r.value("ok", false)) << r.dump();
    }
    ASSERT_TRUE(v.result({{"op", "admin_finish"}, {"entity", castle}, {"text", "train"}, {"n", 1}}, true).value("ok", false));
    // Entry 1, the type 2 worker, went ahead of entry 0 and completed, while type 1 still waits.
    // The size is asserted before [0] is read.
    ASSERT_EQ(v.works.queues[castle].size(), 1u);
    EXPECT_EQ(v.works.queues[castle][0]["type"], 1);
    EXPECT_EQ(v.me["idle_workers"][2], idle + 1);

    // Research lands in the castle at once.
    ASSERT_TRUE(v.works_({{"op", "research"}, {"entity", v.id(9)}, {"type", 17}}).value("ok", false));
    ASSERT_TRUE(v.result({{"op", "admin_finish"}, {"entity", v.id(9)}, {"text", "research"}, {"n", 0}}, true).value("ok", false));
    // 0 means nothing in progress: the research was completed, not just made due.
    EXPECT_EQ((*v.of(9))["research"], 0);

    // A building under construction stands at once; its change goes out.
    (*v.of(3))["ready_at"] = adminT0 + 60'000;
    auto frames = v.send({{"op", "admin_finish"}, {"entity", v.id(3)}, {"text", "build"}, {"n", 0}}, true);
    // The answer and the entity's change must both be there before frames[1] is read; its ready_at
    // has come back from one minute ahead to now.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1]["entity"]["ready_at"], adminT0);

    // Energy fills to the maximum.
    json& king = *v.of(32);
    king["energy"] = 1;
    king["max_energy"] = 10;
    ASSERT_TRUE(v.result({{"op", "admin_finish"}, {"entity", king["id"]}, {"text", "energy"}}, true).value("ok", false));
    EXPECT_EQ(king["energy"], 10);
    EXPECT_EQ(king["energy_at"], adminT0);

    // A grant is held to the store's limit.
    v.me["max_storage"] = 1200;
    v.me["gold"] = 1000;
    ASSERT_TRUE(v.result({{"op", "admin_grant"}, {"resources", {{"gold", 500}}}}, true).value("ok", false));
    EXPECT_EQ(v.me["gold"], 1200);

    // The castle's log, newest first.
    const json log = v.result({{"op", "activity"}, {"entity", castle}}, false)["data"];
    // Only the training note is here: the research, building and energy notes went to their own
    // entities' logs, and a grant writes none.
    ASSERT_EQ(log["lines"].size(), 1u);
    EXPECT_EQ(log["lines"][0]["text"], "Training finished at once by an administrator.");
    EXPECT_EQ(log["kept"], fake::ActivityLog::kept);
    EXPECT_EQ(log["name"], "Sylvan Citadel");
}

}  // namespace
