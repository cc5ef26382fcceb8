// The social window's HTTP calls: address, bearer, answers that are not
// objects, server refusals, time-outs, and the link probe on failures that
// no server answered; a call on its way when the player leaves the world.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>

#include "core/game/http.hpp"
#include "desk/social/rest.hpp"
#include "common/social_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// One route is served six different replies in turn; each row names the reply, whether the call
// must report an error, whether it must ask for a link probe, and the answer left behind. The 403
// row is the one that separates the two flags: the server did answer, so the call fails but wants
// no probe.
TEST_F(Social, RestCallsReadObjectsAndTellServerAnswersFromOtherFailures) {
    struct Case {
        std::string what;
        fake::Reply reply;
        bool fails, probe;
        json answer;
    } cases[] = {
        {"an object", fake::Reply::json(200, {{"zones", {1, 2}}}), false, false, {{"zones", {1, 2}}}},
        {"JSON null is an empty object", fake::Reply::text(200, "null", "application/json"), false, false,
         json::object()},
        {"an empty body", fake::Reply::text(200, "", "application/json"), true, true, json::object()},
        {"a list", fake::Reply::json(200, {1, 2}), true, true, json::object()},
        {"a refusal", fake::Reply::json(403, {{"error", "forbidden"}, {"message", "world: not yours"}}), true, false,
         json::object()},
        {"no answer at all", fake::Reply::dropped(), true, true, json::object()},
    };
    // Each pass sets the reply for the same path again before calling, so the call must see its
    // own row's reply and not the previous one.
    for (const auto& c : cases) {
        srv.reply("GET", "/api/x", c.reply);
        // The three trailing slashes test the joining of base and path: the target checked after
        // the loop must be exactly "/api/x".
        auto out = desk::restCall(platform::Context::background(), "GET", desk::restURL(srv.url() + "///", "/api/x"),
                                  "tok", nullptr);
        EXPECT_EQ(bool(out.err), c.fails) << c.what;
        EXPECT_EQ(out.probe, c.probe) << c.what;
        // The answer is dereferenced on failures too, so restCall must hand back an empty object
        // there, not a null pointer.
        EXPECT_EQ(*out.answer, c.answer) << c.what;
    }
    auto got = srv.requests("/api/x");
    // Stops the test here if nothing arrived, since back() on an empty list is undefined.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().target, "/api/x");
    EXPECT_EQ(got.back().header("Authorization"), "Bearer tok");
}

TEST_F(Social, RestSendsItsBodyAsJSONAndGivesUpAtItsDeadline) {
    srv.reply("POST", "/api/empire/create", fake::Reply::json(200, {{"ok", true}}));
    json body = {{"name", "Oak"}};
    auto out = desk::restCall(platform::Context::background(), "POST", srv.url() + "/api/empire/create", "tok", &body);
    ASSERT_FALSE(out.err) << out.err.text();
    auto req = srv.requests("/api/empire/create").back();
    EXPECT_EQ(req.json(), body);
    EXPECT_EQ(req.header("Content-Type"), "application/json");
    // A world that never answers: the call ends at the caller's deadline (its own is 20 s).
    srv.reply("GET", "/api/slow", fake::Reply::held());
    // The 10 s bound leaves a slow machine ample room over the 300 ms deadline, yet stays below
    // the call's own 20 s, so a call that ignored the caller's deadline would fail it.
    auto t0 = std::chrono::steady_clock::now();
    auto slow = desk::restCall(platform::Context::background().withTimeout(300ms), "GET", srv.url() + "/api/slow", "tok",
                               nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 10s);
    ASSERT_TRUE(slow.err);
    EXPECT_TRUE(slow.probe);
    EXPECT_TRUE(desk::restMsg(slow.err).starts_with("The world could not be reached: ")) << desk::restMsg(slow.err);
}

TEST_F(Social, TheScreensRestProbesTheLinkOnlyWhenNoServerAnswered) {
    // The world's address may end in "/".
    w.URL = srv.url() + "/";
    enterVillage();
    auto probes = std::make_shared<std::atomic<int>>(0);
    // The original is captured before the replacement takes effect, so the counting wrapper passes
    // the call on instead of calling itself. It goes in after enterVillage(), which keeps calls
    // made while entering out of the count.
    hooks.replace(desk::gameWhoAmI, [probes, real = desk::gameWhoAmI](const platform::Context& ctx, const game::World& wd,
                                                                        std::string_view tok) {
        ++*probes;
        return real(ctx, wd, tok);
    });
    srv.reply("GET", "/api/refused", fake::Reply::json(404, {{"error", "not_found"}}));
    // A 200 whose body is cut-off JSON: it cannot be parsed, so it counts as no proper answer.
    srv.reply("GET", "/api/broken", fake::Reply::text(200, "{", "application/json"));
    std::string said;
    bool done = false;
    // The callback writes to locals by reference, so the wait below must see it finish before the
    // test goes on.
    ps->rest("GET", "/api/refused", std::nullopt, [&](const json& a, const platform::Error& err) {
        said = desk::restMsg(err);
        done = true;
    });
    ASSERT_TRUE(until([&] { return done; }));
    EXPECT_EQ(said, "Not found");
    EXPECT_EQ(probes->load(), 0);
    // No callback: the call is made all the same and its failure still probes the link.
    ps->rest("GET", "/api/broken", std::nullopt, nullptr);
    // The counter rises before the real call runs, so the count alone could end the wait with the
    // probe still under way; probing() must be false as well.
    ASSERT_TRUE(until([&] { return probes->load() == 1 && !session()->probing(); }));
    EXPECT_EQ(srv.requests("/api/broken").size(), 1u);
    EXPECT_EQ(srv.requests("/api/broken")[0].target, "/api/broken");
}

TEST_F(Social, LeavingTheWorldDoesNotCancelACallOnItsWay) {
    enterVillage();
    auto arrived = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::promise<void>>();
    // share() makes the future copyable, which lets the handler itself be copied.
    srv.route("POST", "/api/slow", [arrived, go = release->get_future().share()](const fake::Request&) {
        *arrived = true;
        // The wait is capped and its result ignored, so the handler replies after 10 s at most
        // even if the release never comes.
        go.wait_for(10s);
        return fake::Reply::json(200, {{"ok", true}});
    });
    // Empty until the callback runs; this tells "not called yet" from "called without an error".
    std::optional<platform::Error> got;
    json answer;
    ps->rest("POST", "/api/slow", json{{"title", "Hi"}}, [&](const json& a, const platform::Error& err) {
        got = err;
        answer = a;
    });
    // Closing before the request has reached the server would not test a call on its way. The
    // order is arrive, close, release, then wait for the callback.
    ASSERT_TRUE(until([&] { return arrived->load(); }));
    ps->close();
    release->set_value();
    ASSERT_TRUE(until([&] { return got.has_value(); }));
    EXPECT_FALSE(*got) << got->text();
    EXPECT_EQ(answer["ok"], true);
}

}  // namespace
}  // namespace socialtest
