/*
 * Drives the waiting line for a websocket ticket against a fake HTTP server and checks what it
 * sends, how long it waits and how it ends. The fixture replaces the line's sleep with a hook that
 * notes the wait and moves a fake clock, so a quarter of an hour passes at once. A test sets the
 * server's answers, calls run, then compares the noted waits, the progress told to the caller and
 * the requests received. Runs within one test share these records, so they are cleared in between.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "common/fake_clock.hpp"
#include "common/hooks.hpp"
#include "core/game/http.hpp"
#include "core/game/ticket.hpp"
#include "fake/server.hpp"
#include "common/refused_url.hpp"

using namespace game;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A line against the fake server with a clock that moves only when the line waits.
struct Line : ::testing::Test {
    fake::Server srv;
    qvtest::FakeClock clock;
    qvtest::ScopedHooks hooks;
    std::mutex mu;
    std::vector<std::chrono::seconds> waits;
    // The position and the expected seconds, as passed to the progress callback.
    std::vector<std::pair<int, int>> heard;
    // Extra time that passes during the first wait.
    platform::Duration firstExtra{};

    void SetUp() override {
        ASSERT_TRUE(srv.start());
        // Stands in for the real sleep and keeps its contract: the answer is false once the
        // context is done. It must be in place before run, or the tests would wait in real time.
        hooks.replace(lineSleep, [this](const platform::Context& ctx, platform::Duration d) {
            std::lock_guard l(mu);
            waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(d));
            // The wait was already pushed, so a size of 1 means the first one. Clearing waits
            // therefore arms firstExtra again for the next run.
            clock.advance(d + (waits.size() == 1 ? firstExtra : platform::Duration{}));
            return !ctx.done();
        });
    }
    platform::Expect<std::string> run(const platform::Context& ctx = platform::Context::background()) {
        return WaitTicket(ctx, srv.url(), "tok", [this](int p, int e) { heard.emplace_back(p, e); });
    }
};

}  // namespace

TEST(LineWait, Table) {
    struct Case {
        long long retryAfter;
        const char* header;
        int want;
    };
    // A body value other than 0 wins over the header, so 2 with "20" gives 2. Otherwise the header
    // counts, and the result is held between 1 and 30: "31" gives 30 and "-5" gives 1. A header
    // that is no number, has a leading space or overflows gives 1, not 30.
    const std::vector<Case> cases = {
        {0, "3", 3},   {45, "", 30},  {2, "20", 2},   {0, "", 1},    {0, "soon", 1}, {0, "-5", 1},
        {-3, "", 1},   {0, "+7", 7},  {0, " 7", 1},   {0, "31", 30}, {0, "0", 1},    {0, "99999999999999999999", 1},
        {1, "30", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LineWait(c.retryAfter, c.header), std::chrono::seconds(c.want))
            << c.retryAfter << " / \"" << c.header << "\"";
}

// Place tokens, waits and the caller's notes along a whole line.
TEST_F(Line, WaitsCarryThePlaceAndEndWithTheTicket) {
    srv.script("POST", "/api/ws-ticket",
               {fake::Reply::json(202, {{"ticket", "place-1"}, {"position", 12}, {"eta_seconds", 90}, {"retry_after", 5}}),
                fake::Reply::json(202, {{"position", 3}}).with("Retry-After", "3"),
                fake::Reply::json(202, json::object()).with("X-QV-Ticket", "place-2"),
                fake::Reply::json(503, {{"error", "busy"}}),
                fake::Reply::json(200, {{"ticket", "tk-9"}})});
    auto t = run();
    ASSERT_TRUE(t) << t.error().text();
    EXPECT_EQ(*t, "tk-9");
    // Four notes for five answers, as the final ticket is not reported. Missing numbers become 0,
    // and the busy 503 counts as a step of the line with nothing known.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{12, 90}, {3, 0}, {0, 0}, {0, 0}}));
    // 5 comes from the body, 3 from the Retry-After header, and the last two answers name no time
    // and get the minimum of 1.
    EXPECT_EQ(waits, (std::vector<std::chrono::seconds>{5s, 3s, 1s, 1s}));

    auto reqs = srv.requests("/api/ws-ticket");
    ASSERT_EQ(reqs.size(), 5u);
    // Each request carries the newest place named so far, by body or by header. The second answer
    // names none, so place-1 is sent again, and place-2 outlives the 503. The null entry means the
    // header must be absent.
    const std::vector<const char*> places = {nullptr, "place-1", "place-1", "place-2", "place-2"};
    for (size_t i = 0; i < reqs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reqs[i].method, "POST");
        EXPECT_EQ(reqs[i].header("Authorization"), "Bearer tok");
        EXPECT_TRUE(reqs[i].body.empty());
        if (places[i]) {
            EXPECT_EQ(reqs[i].header("X-QV-Ticket"), places[i]);
        } else {
            EXPECT_FALSE(reqs[i].has("X-QV-Ticket"));
        }
    }
}

// One bad byte or escape in the line's answer costs only itself.
TEST_F(Line, BadBytesInAnswersAreMended) {
    // The broken parts sit in text the line does not need. The place, the numbers, the busy code
    // and the ticket next to them must still be read, or the line would lose its place or stop.
    srv.script("POST", "/api/ws-ticket",
               {fake::Reply::text(202, "{\"ticket\":\"place-1\",\"position\":4,\"eta_seconds\":60,\"message\":\"\xe9\"}",
                                  "application/json"),
                fake::Reply::text(503, R"({"error":"busy","message":"\uD800 later"})", "application/json"),
                fake::Reply::text(200, "{\"ticket\":\"tk\",\"note\":\"\xc0\xaf\"}", "application/json")});
    auto t = run();
    ASSERT_TRUE(t) << t.error().text();
    EXPECT_EQ(*t, "tk");
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{4, 60}, {0, 0}}));
    auto reqs = srv.requests("/api/ws-ticket");
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[1].header("X-QV-Ticket"), "place-1");
}

TEST_F(Line, RefusalsEndAtOnce) {
    struct Case {
        fake::Reply reply;
        int status;
        std::string code, message;
    };
    // A 503 keeps the line going only with the code busy; overloaded ends it. A 200 without a
    // ticket is an error that keeps status 200, and a body that is not JSON leaves code and
    // message empty.
    const std::vector<Case> cases = {
        {fake::Reply::json(503, {{"error", "overloaded"}, {"message", "Later."}}), 503, "overloaded", "Later."},
        {fake::Reply::json(429, {{"error", "rate_limited"}}), 429, "rate_limited", ""},
        {fake::Reply::json(500, json::object()), 500, "", ""},
        {fake::Reply::json(200, {{"position", 1}}), 200, "", ""},
        {fake::Reply::text(502, "<html>bad gateway</html>", "text/html"), 502, "", ""},
        {fake::Reply::json(401, {{"error", "unauthorized"}, {"message", "Sign in."}}), 401, "unauthorized", "Sign in."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        srv.clearRequests();
        waits.clear();
        heard.clear();
        srv.reply("POST", "/api/ws-ticket", c.reply);
        auto t = run();
        ASSERT_FALSE(t);
        auto e = t.error().as<Error>();
        ASSERT_NE(e, nullptr) << t.error().text();
        EXPECT_EQ(e->Status, c.status);
        EXPECT_EQ(e->Code, c.code);
        EXPECT_EQ(e->Message, c.message);
        // The server would give the same answer again, so a wrong retry shows up as a second
        // request.
        EXPECT_EQ(srv.requestCount(), 1u);
        EXPECT_TRUE(waits.empty());
        EXPECT_TRUE(heard.empty());
    }
}

TEST_F(Line, GivesUpWhenTheNextWaitWouldPassFifteenMinutes) {
    srv.reply("POST", "/api/ws-ticket", fake::Reply::json(202, {{"position", 4}, {"retry_after", 30}}));
    auto t = run();
    ASSERT_FALSE(t);
    auto e = t.error().as<Error>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Status, 503);
    EXPECT_EQ(e->Code, "queue_timeout");
    EXPECT_EQ(e->Message, "The game stayed too busy to take you in. Please try again later.");
    // Thirty waits of 30 s fill the 15 minutes exactly; the 31st answer gives up.
    EXPECT_EQ(waits.size(), 30u);
    EXPECT_EQ(srv.requestCount(), 31u);

    // With 20 s left and a wait of 30 s the line ends now.
    srv.clearRequests();
    waits.clear();
    // The first wait takes 30 + 850 = 880 s of the 900, which leaves 20. The clock still stands
    // where the first run left it, so this also shows that the limit counts from the start of each
    // call.
    firstExtra = 850s;
    t = run();
    ASSERT_FALSE(t);
    ASSERT_NE(t.error().as<Error>(), nullptr);
    EXPECT_EQ(t.error().as<Error>()->Code, "queue_timeout");
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_EQ(srv.requestCount(), 2u);
}

TEST_F(Line, CancelDuringAWaitReturnsTheContextError) {
    hooks.restore();  // the real wait, which a cancel ends
    srv.reply("POST", "/api/ws-ticket", fake::Reply::json(202, {{"retry_after", 30}}));
    auto ctx = platform::Context::background().withCancel();
    std::thread cancel([&] {
        // Holds the cancel back until the request has reached the server, so the line has surely
        // begun.
        srv.waitRequests(1);
        ctx.cancel();
    });
    auto t = run(ctx);
    // Joined before the assertions, since an ASSERT that returned with the thread still joinable
    // would end the whole program.
    cancel.join();
    ASSERT_FALSE(t);
    EXPECT_TRUE(t.error().is(platform::ErrCanceled)) << t.error().text();
    EXPECT_EQ(srv.requestCount(), 1u);
}

TEST_F(Line, TransportFailureEndsAtOnce) {
    std::string url = qvtest::refusedURL();
    auto t = WaitTicket(platform::Context::background(), url, "tok", nullptr);
    ASSERT_FALSE(t);
    // Without an HTTP answer there is no status to report, so the failure is not a game Error. The
    // null callback is allowed too.
    EXPECT_EQ(t.error().as<Error>(), nullptr) << t.error().text();
    EXPECT_TRUE(waits.empty());
}
