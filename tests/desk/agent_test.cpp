/*
 * Runs the client's HTTP transport wrapper against a local fake server. SetUp makes the curl
 * transport the global one, fixes the device fingerprint and then calls desk::useClientAgent(),
 * which wraps whatever transport is in place, so that order matters. Tests send through
 * http::transport() and compare what the server recorded with what the caller gave. The upgrade
 * hook bumps a counter, which shows how often a 426 answer was noticed.
 */
#include "common/hooks.hpp"
#include "desk/agent.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "desk/version.hpp"
#include "fake/server.hpp"
#include "platform/http.hpp"
#include "common/refused_url.hpp"

namespace {

namespace http = platform::http;

class Agent : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.replace(http::transport, http::setTransport, http::curlTransport());
        hooks.replace(desk::deviceFingerprint, [] { return std::string("0123456789abcdef01234567"); });
        desk::setUpgradeHook([this] { ++upgrades; });
        desk::useClientAgent();
        ASSERT_TRUE(srv.start());
    }
    void TearDown() override {
        // The hook's lambda captures this fixture, so it is taken out before the fixture is
        // destroyed.
        desk::setUpgradeHook(nullptr);
        hooks.restore();
    }

    platform::Expect<http::Response> get(const std::string& path, http::Headers h = {}) {
        http::Request r;
        r.url = srv.url() + path;
        r.headers = std::move(h);
        return http::transport()->roundTrip(r);
    }

    fake::Server srv;
    std::atomic<int> upgrades{0};
    qvtest::ScopedHooks hooks;
};

TEST_F(Agent, StampsRequestsWithoutAUserAgentOfTheirOwn) {
    srv.reply("GET", "/a", fake::Reply::text(200, "ok"));
    http::Request r;
    r.url = srv.url() + "/a";
    r.headers.set("X-Keep", "1");
    ASSERT_TRUE(http::transport()->roundTrip(r));
    EXPECT_FALSE(r.headers.has("User-Agent"));  // the caller's request is left alone
    EXPECT_FALSE(r.headers.has("X-QV-Device"));

    http::Headers empty;
    empty.set("User-Agent", "");
    ASSERT_TRUE(get("/a", empty));

    http::Headers own;
    own.set("User-Agent", "probe/1");
    ASSERT_TRUE(get("/a", own));

    auto seen = srv.requests("/a");
    ASSERT_EQ(seen.size(), 3u);
    // Requests 0 and 1 had no User-Agent and an empty one: both count as having none and get the
    // client's name and device.
    for (int i : {0, 1}) {
        EXPECT_EQ(seen[i].header("User-Agent"), "Quorvane/" + desk::ThisVersionName());
        EXPECT_EQ(seen[i].header("X-QV-Device"), "0123456789abcdef01234567");
    }
    EXPECT_EQ(seen[0].header("X-Keep"), "1");
    EXPECT_EQ(seen[2].header("User-Agent"), "probe/1");
    EXPECT_FALSE(seen[2].has("X-QV-Device"));
}

TEST_F(Agent, WrapsOnlyOnce) {
    auto once = http::transport();
    // A second call has to leave the same pointer in place, with curl directly beneath it.
    desk::useClientAgent();
    EXPECT_EQ(http::transport(), once);
    auto agent = std::dynamic_pointer_cast<desk::agentTransport>(once);
    ASSERT_TRUE(agent);
    EXPECT_EQ(agent->next, http::curlTransport());
}

TEST_F(Agent, EveryAnswer426RunsTheHookOnce) {
    srv.route("*", "/*", [](const fake::Request& r) {
        if (r.path == "/fine") return fake::Reply::json(200, {{"ok", true}});
        return fake::Reply::json(426, {{"error", "client_outdated"}});
    });
    auto first = get("/api/worlds");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 426);  // still an ordinary answer
    EXPECT_EQ(upgrades, 1);

    http::Headers own;
    own.set("User-Agent", "probe/1");
    // A request with its own User-Agent is not stamped, yet its 426 still counts: 1 becomes 2.
    ASSERT_TRUE(get("/downloads/x", own));
    EXPECT_EQ(upgrades, 2);

    ASSERT_TRUE(get("/fine"));
    EXPECT_EQ(upgrades, 2);

    desk::setUpgradeHook(nullptr);
    ASSERT_TRUE(get("/api/worlds"));  // no hook: nothing runs
    EXPECT_EQ(upgrades, 2);
}

TEST_F(Agent, TransportErrorsPassUnchanged) {
    std::string url = qvtest::refusedURL() + "/";
    http::Request r;
    r.url = url;
    // The same refused address is tried with and without the wrapper, so the failure is known to
    // come from curl itself.
    auto direct = http::curlTransport()->roundTrip(r);
    auto wrapped = http::transport()->roundTrip(r);
    ASSERT_FALSE(direct);
    ASSERT_FALSE(wrapped);
    EXPECT_NE(wrapped.error().as<http::NetError>(), nullptr);
    EXPECT_EQ(upgrades, 0);
}

}  // namespace
