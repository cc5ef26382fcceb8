// The Servers tab against the local login server's simulated fleet: the
// overview and its polling, the event filter, an instance's detail with its
// charts, and the refusals.
#include <algorithm>
#include <atomic>

#include "common/console_rig.hpp"
#include "core/auth/client.hpp"
#include "desk/ui/context.hpp"

using namespace consoletest;

namespace {

// Drives the tab without waiting for real time: a test moves sv().at, the time of the last poll, 6
// s back to get past the 5 s limit and then ticks once.
class ServersTabTest : public Console {
protected:
    void openServers() {
        open();
        tab(adminTab::servers);
        // Clicks need the cards' rectangles, so the tab counts as open only once there are some.
        ASSERT_TRUE(until([&] { return !sv().cards.empty(); }));
    }
    serversTab& sv() { return console->servers; }
    // An unknown id records a failure but does not end the test; the caller goes on with an empty
    // rect.
    rect cardOf(const std::string& id) {
        for (const auto& [cid, r] : sv().cards)
            if (cid == id) return r;
        ADD_FAILURE() << "no card " << id;
        return {};
    }
    // The last events request's kind.
    std::string lastKind() const { return login.requests("/api/admin/monitor/events").back().param("kind"); }
    // Polls only when a test asks, and the login server's 40 minutes of history stay 40.
    StandingClocks clocks;
};

TEST_F(ServersTabTest, ShowsTheFleetAndPollsEveryFiveSecondsWhenNothingIsOut) {
    openServers();
    ASSERT_TRUE(sv().overview);
    const json& sum = jm(*sv().overview, "summary");
    EXPECT_EQ(ji(sum, "Instances"), 7);
    EXPECT_EQ(ji(sum, "Stale"), 1);
    EXPECT_EQ(ji(sum, "Down"), 1);
    // Each of the seven instances has a card, the stale and the down one included.
    EXPECT_EQ(sv().cards.size(), 7u);
    EXPECT_EQ(sv().events.size(), 4u) << "one module per role but the monitoring";
    EXPECT_TRUE(sv().note.empty());
    shoot("servers_overview.png");

    const std::size_t before = asked("/api/admin/monitor/overview");
    tick();
    EXPECT_EQ(asked("/api/admin/monitor/overview"), before) << "not yet 5 s";
    sv().at -= std::chrono::seconds(6);
    // Set by hand to imitate a request in flight. It must return to 0 before the later tick, or
    // the overdue poll would go on waiting.
    console->pending = 1;  // an alerts poll in flight
    tick();
    EXPECT_EQ(asked("/api/admin/monitor/overview"), before) << "waits while a request is out";
    console->pending = 0;
    tick();
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/monitor/overview"), before + 1);
    // One poll asks for the overview and the events together, so both counts have moved in step
    // and the same baseline serves for both.
    EXPECT_EQ(asked("/api/admin/monitor/events"), before + 1);
    EXPECT_EQ(asked("/api/admin/monitor/instance"), 0u) << "nothing selected";

    // Leaving the tab stops the polling.
    tab(adminTab::security);
    // Overdue again, so only the change of tab can explain that the tick sends nothing.
    sv().at -= std::chrono::seconds(6);
    tick();
    EXPECT_EQ(asked("/api/admin/monitor/overview"), before + 1);
}

TEST_F(ServersTabTest, TheFilterAsksForOneKindAndAnOlderAnswerNeverShowsUnderIt) {
    openServers();
    EXPECT_EQ(lastKind(), "");
    // "All events" is held back while the filter changes to "Slow", so its
    // answer comes last.
    auto first = std::make_shared<std::atomic<bool>>(true);
    // exchange(false) returns true just once, so only the first events request is held; the
    // overview and the later events request go through.
    holdBack([first](const std::string& path) {
        return path.starts_with("/api/admin/monitor/events") && first->exchange(false);
    });
    sv().load(*console);
    // The held request must have reached the predicate before the filter changes, otherwise the
    // Slow request could be the one that is caught.
    ASSERT_TRUE(until([&] { return !*first; }));
    ui().kit.setChoice("sv.evkind", "slow");
    sv().load(*console);
    // Two loads send four requests, an overview and an events request each. Three are answered and
    // the held one is left.
    ASSERT_TRUE(until([&] { return console->pending == 1; })) << "the Slow answers are in, all events held";
    // Lets the answer for all events in last, when the tab must drop it.
    gate.set_value();
    ASSERT_TRUE(settled());
    const auto sent = login.requests("/api/admin/monitor/events");
    EXPECT_TRUE(std::ranges::any_of(sent, [](const auto& r) { return r.param("kind") == "slow"; }));
    // With no modules at all the loop below would pass without checking anything.
    ASSERT_FALSE(sv().events.empty());
    for (const auto& m : sv().events) {
        for (const auto& e : ja(m, "events")) EXPECT_EQ(js(e, "type"), "slow") << m;
    }
    ui().kit.setChoice("sv.evkind", "capacity");
    sv().load(*console);
    ASSERT_TRUE(settled());
    bool open = false;
    for (const auto& m : sv().events)
        for (const auto& e : ja(m, "events")) {
            // Rules out slow events instead of demanding the type "capacity", so other types under
            // this filter would pass too.
            EXPECT_NE(js(e, "type"), "slow");
            open = open || jb(e, "open");
        }
    EXPECT_TRUE(open) << "the data set has a capacity event going on";
    shoot("servers_events_capacity.png");
    // The choice lives in the global kit, so it is put back to all events for whatever runs next.
    ui().kit.setChoice("sv.evkind", "");
}

TEST_F(ServersTabTest, ACardOpensItsInstanceAndTheRangeCutsItsCharts) {
    openServers();
    clickIn(cardOf("mon-1"));
    // The selection changes with the click itself; the detail follows only when its answer is in.
    EXPECT_EQ(sv().sel, "mon-1");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(sv().detail);
    EXPECT_EQ(js(jm(*sv().detail, "instance"), "name"), "qvmon");
    EXPECT_EQ(login.requests("/api/admin/monitor/instance").back().param("id"), "mon-1");

    sv().select(*console, "login-1");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(sv().detail);
    EXPECT_EQ(js(jm(*sv().detail, "instance"), "name"), "Login server");
    // The charts are cut from the held detail during a tick, so one is needed before they are
    // counted.
    tick();
    ASSERT_EQ(sv().charts.size(), 10u);
    // 900 s at one sample per 10 s is 90 steps, and counting the stamps at both ends gives 91.
    EXPECT_EQ(sv().chartT.size(), 91u) << "15 minutes of 10 s samples";
    shoot("servers_instance.png");
    // Down the detail to its task and route tables: every figure whole.
    if (!qvtest::shotDir().empty()) {
        for (int step = 1; step <= 4; ++step) {
            ui().kit.scroll("sv.det").y = 500.0 + 300.0 * step;
            tick();
            shoot("servers_instance_" + std::to_string(step) + ".png");
        }
        ui().kit.scroll("sv.det").y = 0;
    }

    const std::size_t asks = asked("/api/admin/monitor/instance");
    ui().kit.setChoice("sv.range", "3600");
    tick();
    EXPECT_EQ(asked("/api/admin/monitor/instance"), asks) << "a range is cut from the detail held";
    // The login server restarted 40 minutes ago: that is all the history it has.
    EXPECT_NEAR(double(sv().chartT.size()), 240, 1);
    ui().kit.setChoice("sv.range", "300");
    tick();
    EXPECT_EQ(sv().chartT.size(), 31u);

    // Every overview answer while it is selected asks for it again.
    sv().at -= std::chrono::seconds(6);
    tick();
    // Has to outlast two requests in a row, since the detail is asked for only when the overview's
    // answer has arrived.
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/monitor/instance"), asks + 1);
    EXPECT_TRUE(sv().detail);

    // A down instance: its card says when it was last heard; its history ends there.
    sv().select(*console, "world-frostmere");
    EXPECT_FALSE(sv().detail) << "Loading... until the new one comes";
    ASSERT_TRUE(settled());
    tick();
    ASSERT_TRUE(sv().detail);
    EXPECT_EQ(js(jm(*sv().detail, "instance"), "status"), "down");
    // A full 300 s is still shown, 30 steps and 31 stamps, because the range is measured back from
    // the instance's last stamp and not from the present.
    EXPECT_EQ(sv().chartT.size(), 31u);
    ui().kit.setChoice("sv.range", "900");
}

TEST_F(ServersTabTest, AnInstanceThatIsGoneStaysSelectedWithItsError) {
    openServers();
    // select() takes an id that has no card, which stands in for an instance that has disappeared.
    sv().select(*console, "world-9");
    ASSERT_TRUE(settled());
    EXPECT_FALSE(sv().detail);
    EXPECT_EQ(sv().detErr, "No server instance has that id.");
    EXPECT_EQ(login.requests("/api/admin/monitor/instance").back().param("id"), "world-9");
    // Left as it is, the & would end the id parameter after "a b"; the server reading the whole id
    // back shows that it was escaped.
    sv().select(*console, "a b&c");
    ASSERT_TRUE(settled());
    EXPECT_EQ(login.requests("/api/admin/monitor/instance").back().param("id"), "a b&c") << "the id is escaped";
}

TEST_F(ServersTabTest, WithoutMonitoringTheListWaitsAndThePollingGoesOn) {
    // A login server whose monitoring is not set up yet refuses with this code and no message.
    struct sends {
        std::atomic<bool> off{true};
        std::atomic<int> refused{0};
    };
    auto st = std::make_shared<sends>();
    // The capture copies the present sender before the assignment replaces it, so real() calls the
    // former one and not this lambda again.
    adminSend = [real = adminSend, st](const platform::Context& ctx, const std::string& url, const std::string& token,
                                       const std::string& method, const std::string& path,
                                       const std::optional<json>& body) -> platform::Expect<json> {
        if (st->off && path.starts_with("/api/admin/monitor/")) {
            ++st->refused;
            return std::unexpected(platform::Error::of<auth::APIError>(503, "monitor_not_configured", "", ""));
        }
        return real(ctx, url, token, method, path, body);
    };
    open();
    tab(adminTab::servers);
    // One refusal for the overview and one for the events.
    EXPECT_EQ(st->refused, 2);
    EXPECT_FALSE(sv().overview);
    // The refusal carries no message, so its code is shown instead.
    EXPECT_EQ(sv().note, "monitor_not_configured");
    EXPECT_EQ(sv().evNote, "monitor_not_configured");
    EXPECT_TRUE(sv().events.empty());
    shoot("servers_not_configured.png");
    sv().at -= std::chrono::seconds(6);
    tick();
    ASSERT_TRUE(settled());
    // Another overview and events pair was refused, so a failure does not end the polling.
    EXPECT_EQ(st->refused, 4) << "the polling goes on";
    st->off = false;
    sv().at -= std::chrono::seconds(6);
    tick();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sv().overview);
    EXPECT_TRUE(sv().note.empty());
    EXPECT_TRUE(sv().evNote.empty());
}

TEST_F(ServersTabTest, WhenTheMonitoringGoesAwayTheDetailKeepsNothingOfTheInstanceShownBefore) {
    // Starts switched off, so the wrapped sender passes everything through until the fleet and a
    // detail have loaded. The test flips the flag later without replacing the sender again.
    auto off = std::make_shared<std::atomic<bool>>(false);
    adminSend = [real = adminSend, off](const platform::Context& ctx, const std::string& url, const std::string& token,
                                        const std::string& method, const std::string& path,
                                        const std::optional<json>& body) -> platform::Expect<json> {
        if (*off && path.starts_with("/api/admin/monitor/"))
            return std::unexpected(platform::Error::of<auth::APIError>(
                503, "monitor_not_configured", "The monitoring service is not set up.", ""));
        return real(ctx, url, token, method, path, body);
    };
    openServers();
    clickIn(cardOf("login-1"));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(sv().detail);

    *off = true;
    sv().at -= std::chrono::seconds(6);
    tick();
    ASSERT_TRUE(settled());
    tick();
    EXPECT_FALSE(sv().overview);
    EXPECT_EQ(sv().note, "The monitoring service is not set up.");
    EXPECT_FALSE(sv().detail) << "the charts of the instance opened before are not left beside the message";
    // Keeping the selection is what lets the next good overview ask for the detail again without
    // another click.
    EXPECT_EQ(sv().sel, "login-1") << "the selection stays";
    shoot("servers_monitoring_gone.png");

    // Back again: the next overview asks for the selected instance once more.
    *off = false;
    sv().at -= std::chrono::seconds(6);
    tick();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(sv().detail);
    EXPECT_EQ(js(jm(*sv().detail, "instance"), "name"), "Login server");
}

TEST_F(ServersTabTest, OnlyASuperAdminIsAnswered) {
    open();
    auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(10));
    for (const char* path : {"/api/admin/monitor/overview", "/api/admin/monitor/events",
                             "/api/admin/monitor/instance?id=login-1"}) {
        // Calls the sender directly, past the console, so the refusal is the server's own answer.
        // A token it does not know gives 401.
        EXPECT_EQ(adminStatus(adminSend(ctx, login.url(), "no-such-token", "GET", path, std::nullopt).error()), 401)
            << path;
    }
    // This account's token is valid, so the answer changes from 401 to 403: known, but not
    // allowed.
    signIn("demo");
    for (const char* path : {"/api/admin/monitor/overview", "/api/admin/monitor/events",
                             "/api/admin/monitor/instance?id=login-1"}) {
        auto res = adminSend(ctx, login.url(), g->sess.Token, "GET", path, std::nullopt);
        // error() may be read only on a failed result, hence the assertion first.
        ASSERT_FALSE(res) << path;
        EXPECT_EQ(adminStatus(res.error()), 403) << path;
    }
}

}  // namespace
