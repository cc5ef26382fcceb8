/*
 * Checks what the login client's Do makes of each kind of answer: success, refusal, a pause and
 * another try, a proof of work, or giving up. The fixture's serve() installs a transport that
 * plays a list of answers, repeats the last one when the list runs out, and records the requests.
 * The pauses asked for are collected in sleeps, and roll stands in for the random draw, so waits
 * can be compared exactly. A test scripts the answers, makes its calls, then reads seen() and
 * sleeps. Tests that loop over cases clear sleeps themselves.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "auth/fixture.hpp"
#include "core/auth/client.hpp"
#include "core/auth/pow.hpp"
#include "core/game/http.hpp"

using namespace std::chrono_literals;
using authtest::Answer;
using platform::Context;
using platform::json;

namespace {

class ClientTest : public authtest::LoginFixture {};

// RetryNow means a second request without a pause, Wait a second request after exactly one pause,
// and Refuse an APIError after a single request.
enum class Then { Success, RetryNow, Wait, Refuse };

struct RetryCase {
    const char* name;
    Answer answer;
    // The value of the random draw, which sets the jitter after a 429 and the choice between
    // single and double pause after a 503.
    std::int64_t roll;
    Then then;
    platform::Duration pause{};  // for Wait
    std::string code;            // for Refuse
};

TEST_F(ClientTest, RetryTable) {
    // A 429 waits retry_after, at least 1 s and at most 30 s, plus roll in milliseconds: 45 with
    // roll 5 gives 30 s + 5 ms = 30005 ms. A busy 503 waits the same base once for roll 0 and
    // twice for roll 1, plus 200 ms: 5 gives 5200 or 10200 ms, and 99 is capped before doubling, 2
    // x 30 s + 200 ms = 60200 ms. A retry_after that is not a number is passed over for the
    // header, and a date in the header falls back to 1 s.
    const RetryCase cases[] = {
        {"202 with a ticket in the body", {202, R"({"ticket":"t1"})"}, 0, Then::Wait, 1s},
        {"202 with a ticket in the header only", {202, "", {{"X-QV-Ticket", "h1"}}}, 0, Then::Wait, 1s},
        {"202 without a ticket is a success", {202, R"({"position":3})"}, 0, Then::Success},
        {"429 without a body, lowest jitter", {429, ""}, 0, Then::Wait, 1s},
        {"429 without a body, highest jitter", {429, ""}, 999, Then::Wait, 1999ms},
        {"429 retry_after 45 is capped", {429, R"({"retry_after":45})"}, 5, Then::Wait, 30005ms},
        {"429 negative retry_after", {429, R"({"retry_after":-5})"}, 0, Then::Wait, 1s},
        {"429 Retry-After in seconds", {429, "", {{"Retry-After", "7"}}}, 0, Then::Wait, 7s},
        {"429 Retry-After as a date", {429, "", {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}}}, 0, Then::Wait, 1s},
        {"429 retry_after wins over the header", {429, R"({"retry_after":3})", {{"Retry-After", "9"}}}, 0, Then::Wait, 3s},
        {"429 retry_after of a wrong type", {429, R"({"retry_after":"4","error":"x"})", {{"Retry-After", "6"}}}, 0, Then::Wait, 6s},
        {"503 busy, single pause", {503, R"({"error":"busy","retry_after":5})"}, 0, Then::Wait, 5200ms},
        {"503 busy, double pause", {503, R"({"error":"busy","retry_after":5})"}, 1, Then::Wait, 10200ms},
        {"503 overloaded", {503, R"({"error":"overloaded"})"}, 0, Then::Wait, 1200ms},
        {"503 state_unavailable, capped and doubled", {503, R"({"error":"state_unavailable","retry_after":99})"}, 1, Then::Wait, 60200ms},
        {"403 pow_required", {403, R"({"error":"pow_required","challenge":"c","difficulty":0})"}, 0, Then::RetryNow},
        // One bad byte or escape in a message does not cost the answer.
        {"503 busy with a Latin-1 byte", {503, "{\"error\":\"busy\",\"message\":\"occup\xe9\",\"retry_after\":5}"}, 0, Then::Wait, 5200ms},
        {"403 pow_required with a lone surrogate", {403, R"({"error":"pow_required","message":"\uD800","challenge":"c","difficulty":0})"}, 0, Then::RetryNow},
        {"202 with a ticket and an overlong byte pair", {202, "{\"ticket\":\"t1\",\"message\":\"\xc0\xaf\"}"}, 0, Then::Wait, 1s},
        {"503 another code", {503, R"({"error":"maintenance","message":"back soon"})"}, 0, Then::Refuse, {}, "maintenance"},
        {"503 without a body", {503, ""}, 0, Then::Refuse, {}, ""},
        {"403 another code", {403, R"({"error":"forbidden"})"}, 0, Then::Refuse, {}, "forbidden"},
        {"426 like any refusal", {426, R"({"error":"client_outdated"})"}, 0, Then::Refuse, {}, "client_outdated"},
        {"400 not JSON", {400, "<html>"}, 0, Then::Refuse, {}, ""},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The fixture lasts for the whole table, so the pauses of the previous row have to go.
        sleeps.clear();
        roll = tc.roll;
        // The second answer is always a success, so the number of requests shows whether the first
        // was retried.
        auto t = serve({tc.answer, {200, R"({"ok":true})"}});
        auto st = client().Do(Context::background(), "GET", "/api/me", std::nullopt, "");
        switch (tc.then) {
        case Then::Success:
            EXPECT_TRUE(st) << st.error().text();
            // A single request proves that the 202 itself was taken as the result and the 200
            // behind it was not needed.
            EXPECT_EQ(t->seen().size(), 1u);
            EXPECT_TRUE(sleeps.empty());
            break;
        case Then::RetryNow:
            EXPECT_TRUE(st) << st.error().text();
            EXPECT_EQ(t->seen().size(), 2u);
            EXPECT_TRUE(sleeps.empty());
            break;
        case Then::Wait:
            EXPECT_TRUE(st) << st.error().text();
            EXPECT_EQ(t->seen().size(), 2u);
            // This must be an ASSERT, as the next check reads the first element.
            ASSERT_EQ(sleeps.size(), 1u);
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(sleeps[0]),
                      std::chrono::duration_cast<std::chrono::milliseconds>(tc.pause));
            break;
        case Then::Refuse: {
            ASSERT_FALSE(st);
            auto* api = st.error().as<auth::APIError>();
            ASSERT_NE(api, nullptr) << st.error().text();
            EXPECT_EQ(api->Status, tc.answer.status);
            EXPECT_EQ(api->Code, tc.code);
            EXPECT_EQ(t->seen().size(), 1u);
            EXPECT_TRUE(sleeps.empty());
            break;
        }
        }
    }
}

// The field is kept in the error but left out of its text, which joins status, code and message.
TEST_F(ClientTest, RefusalCarriesTheEnvelope) {
    serve({{409, R"({"error":"taken","field":"username","message":"That name is taken."})"}});
    auto st = client().Do(Context::background(), "POST", "/api/register", json{{"username", "x"}}, "");
    ASSERT_FALSE(st);
    auto* api = st.error().as<auth::APIError>();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->Field, "username");
    EXPECT_EQ(api->Message, "That name is taken.");
    EXPECT_EQ(st.error().text(), "login server: 409 taken: That name is taken.");
}

TEST_F(ClientTest, AWaitPastTheDeadlineGivesUpAtOnce) {
    auto c = client();
    c.Patience = 10s;
    // A wait of 11 s cannot end within a patience of 10 s, so the call gives up without sleeping
    // first.
    auto t = serve({{202, R"({"ticket":"t","retry_after":11})"}});
    auto st = c.Do(Context::background(), "GET", "/api/me", std::nullopt, "");
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(auth::ErrGaveUp));
    EXPECT_EQ(st.error().text(), "auth: the servers stayed too busy");
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(t->seen().size(), 1u);
}

TEST_F(ClientTest, PatienceBoundsTheWaitingLine) {
    struct {
        platform::Duration patience;
        std::size_t sleeps;
    } cases[] = {{0s, 4}, {-5s, 4}, {30s, 1}, {29s, 0}};
    // Each wait is 30 s. A patience of 30 s allows one, ending exactly at the deadline, and 29 s
    // allows none. Zero and negative values select the default, under which four waits fit, 120 s
    // in all, and a fifth does not.
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.patience.count());
        sleeps.clear();
        auto c = client();
        c.Patience = tc.patience;
        // A wait that ends exactly at the deadline is still allowed.
        auto t = serve({{202, R"({"ticket":"t","retry_after":30})"}});
        auto st = c.Do(Context::background(), "GET", "/api/me", std::nullopt, "");
        ASSERT_FALSE(st);
        EXPECT_TRUE(st.error().is(auth::ErrGaveUp));
        EXPECT_EQ(sleeps.size(), tc.sleeps);
        // One request goes out before the first wait and one after each wait.
        EXPECT_EQ(t->seen().size(), tc.sleeps + 1);
    }
}

TEST_F(ClientTest, AnEndedContextEndsTheWait) {
    auto ctx = Context::background().withCancel();
    // The replacement cancels the call's context and then sleeps on the one it was given, so the
    // hour ends at once only if Do passes on a context that follows the caller's.
    auth::clientSleep = [&](const Context& c, platform::Duration) {
        ctx.cancel();
        return c.sleep(1h);
    };
    auto t = serve({{429, ""}});
    auto st = client().Do(ctx, "GET", "/api/me", std::nullopt, "");
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(platform::ErrCanceled));
    EXPECT_EQ(t->seen().size(), 1u);
}

TEST_F(ClientTest, FourProofsThenTheFifthChallengeIsARefusal) {
    std::vector<Answer> script;
    // Each challenge has its own name, from c1 to c5, so the proofs can be told apart. Difficulty
    // 0 makes the first try a valid proof, which ends in "~0".
    for (int i = 1; i <= 5; ++i)
        script.push_back({403, R"({"error":"pow_required","challenge":"c)" + std::to_string(i) + R"(","difficulty":0})"});
    auto t = serve(script);
    auto st = client().Do(Context::background(), "POST", "/api/login", json::object(), "");
    ASSERT_FALSE(st);
    auto* api = st.error().as<auth::APIError>();
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->Status, 403);
    EXPECT_EQ(api->Code, "pow_required");
    auto seen = t->seen();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_FALSE(seen[0].headers.has("X-QV-PoW"));
    // Each request carries the proof for the challenge answered just before it: the second request
    // has "c1~0" and the fifth "c4~0".
    for (int i = 1; i < 5; ++i) EXPECT_EQ(seen[i].headers.get("X-QV-PoW"), "c" + std::to_string(i) + "~0");
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(ClientTest, ARealProofIsSentAndAnImpossibleOneRefused) {
    auto t = serve({{403, R"({"error":"pow_required","challenge":"k9","difficulty":8})"}, {200, "{}"}});
    ASSERT_TRUE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, ""));
    auto proof = t->seen().at(1).headers.get("X-QV-PoW");
    // Solving the same challenge again must give the same proof, so the header can be compared
    // with a fresh solution.
    auto want = auth::solvePoW(Context::background(), "k9", 8);
    ASSERT_TRUE(want);
    EXPECT_EQ(proof, *want);

    // A difficulty that cannot be met ends the call after the first request, with an error of its
    // own rather than an APIError.
    t = serve({{403, R"({"error":"pow_required","challenge":"k9","difficulty":300})"}});
    auto st = client().Do(Context::background(), "GET", "/api/me", std::nullopt, "");
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(auth::ErrPoWTooHard));
    EXPECT_EQ(t->seen().size(), 1u);
}

TEST_F(ClientTest, TicketAndProofStayForTheRestOfTheCallOnly) {
    auto t = serve({
        {202, R"({"ticket":"A"})"},
        {403, R"({"error":"pow_required","challenge":"q","difficulty":0})"},
        {429, ""},
        {202, "", {{"X-QV-Ticket", "B"}}},
        {200, "{}"},
    });
    ASSERT_TRUE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, ""));
    auto seen = t->seen();
    ASSERT_EQ(seen.size(), 5u);
    // Each entry is what the request with that index must carry. Ticket A comes with the first
    // answer and is sent from the second request on; the proof for q joins at the third; B
    // replaces A only in the last request. The 429 in between changes neither.
    const char* tickets[] = {"", "A", "A", "A", "B"};
    const char* proofs[] = {"", "", "q~0", "q~0", "q~0"};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].headers.get("X-QV-Ticket"), tickets[i]);
        // get() alone would not tell a missing header from an empty one, so has() is checked too.
        EXPECT_EQ(seen[i].headers.has("X-QV-Ticket"), *tickets[i] != 0);
        EXPECT_EQ(seen[i].headers.get("X-QV-PoW"), proofs[i]);
    }
    // The next call starts afresh.
    t = serve({{200, "{}"}});
    ASSERT_TRUE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, ""));
    EXPECT_FALSE(t->seen().at(0).headers.has("X-QV-Ticket"));
    EXPECT_FALSE(t->seen().at(0).headers.has("X-QV-PoW"));
}

TEST_F(ClientTest, HeadersOfEveryAttempt) {
    auth::SetAccessPass("pass-1");
    auto t = serve({{429, ""}, {200, "{}"}});
    // The hook gets the index of the request and changes the pass during the first one, when its
    // headers are already set. Only the retry can then show pass-2.
    t->before = [](std::size_t n) {
        if (n == 0) auth::SetAccessPass("pass-2");
    };
    auto c = client();
    // Both trailing slashes must go, or the joined address would hold a run of slashes before the
    // path.
    c.BaseURL = "https://login.example.com//";
    c.Version = 14;
    ASSERT_TRUE(c.Do(Context::background(), "GET", "/api/me", std::nullopt, "tok"));
    auto seen = t->seen();
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& s : seen) {
        EXPECT_EQ(s.method, "GET");
        EXPECT_EQ(s.url, "https://login.example.com/api/me");
        EXPECT_EQ(s.body, "");
        EXPECT_EQ(s.headers.get("Content-Type"), "application/json");
        EXPECT_EQ(s.headers.get("X-QV-Client-Version"), "14");
        EXPECT_EQ(s.headers.get("Authorization"), "Bearer tok");
        EXPECT_EQ(s.maxBody, auth::MaxAnswerBytes);
        EXPECT_TRUE(s.keepPartial);
        // Both attempts must start with nearly the whole AttemptLimit, so time is not shared
        // between them; the 10 s of slack allow for a slow run.
        EXPECT_LE(s.remaining, auth::AttemptLimit);
        EXPECT_GT(s.remaining, auth::AttemptLimit - 10s);
    }
    // The access pass is read afresh for every attempt.
    EXPECT_EQ(seen[0].headers.get("X-QV-Access"), "pass-1");
    EXPECT_EQ(seen[1].headers.get("X-QV-Access"), "pass-2");

    // With no pass, token or version set, the headers must be absent, not sent with empty values.
    auth::SetAccessPass("");
    t = serve({{200, "{}"}});
    ASSERT_TRUE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, ""));
    for (const char* h : {"X-QV-Access", "Authorization", "X-QV-Client-Version", "X-QV-Ticket", "X-QV-PoW"})
        EXPECT_FALSE(t->seen().at(0).headers.has(h)) << h;
}

TEST_F(ClientTest, TheBodyIsEncodedOnceAndResentUnchanged) {
    auto t = serve({{503, R"({"error":"busy"})"}, {200, "{}"}});
    json body{{"login", "Ünïcode"}, {"code", ""}};
    ASSERT_TRUE(client().Do(Context::background(), "POST", "/api/prelogin", body, ""));
    auto seen = t->seen();
    ASSERT_EQ(seen.size(), 2u);
    // The body is compared as parsed JSON first, as its spelling may vary, and then byte by byte
    // between the two attempts.
    EXPECT_EQ(json::parse(seen[0].body), body);
    EXPECT_EQ(seen[0].body, seen[1].body);
}

TEST_F(ClientTest, AnUnencodableBodySendsNothing) {
    auto t = serve({{200, "{}"}});
    // The byte 0xff cannot occur in UTF-8, so encoding fails and the call ends before the
    // transport is reached. Bad bytes are forgiven only in answers.
    auto st = client().Do(Context::background(), "POST", "/api/login", json{{"login", "\xff"}}, "");
    EXPECT_FALSE(st);
    EXPECT_TRUE(t->seen().empty());
}

TEST_F(ClientTest, TheSecureAddressRuleComesFirst) {
    auto t = serve({{200, "{}"}});
    auto c = client();
    // Plain http to a public host name is refused before any request is made. The loop below shows
    // the exceptions: localhost and an address in a private network.
    c.BaseURL = "http://login.example.com";
    auto st = c.Do(Context::background(), "GET", "/api/me", std::nullopt, "");
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(game::ErrInsecureURL));
    EXPECT_TRUE(t->seen().empty());

    for (const char* local : {"http://localhost:8080", "http://192.168.1.20/"}) {
        c.BaseURL = local;
        EXPECT_TRUE(c.Do(Context::background(), "GET", "/api/me", std::nullopt, "")) << local;
    }
    auto seen = t->seen();
    // The refused call left no request behind, so the two local calls are the only ones recorded.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].url, "http://localhost:8080/api/me");
    EXPECT_EQ(seen[1].url, "http://192.168.1.20/api/me");
}

// A small destination for decoded answers; the default values make it visible whether a failed
// call wrote to it.
struct Me {
    std::int64_t id = 0;
    std::string name;
};

}  // namespace

// The macro stands outside the unnamed namespace, which is closed before it and opened again after
// it; Me can still be named here.
QV_JSON_FIELDS(Me, field("id", &Me::id), field("name", &Me::name))

namespace {

TEST_F(ClientTest, AnswersAndDestinations) {
    // A 202 without a ticket is decoded like any success.
    serve({{202, R"({"ID":7,"name":"ann","extra":1})"}});
    // The key "ID" fills the field declared as "id", so case does not matter, and the unknown key
    // "extra" is ignored.
    Me me;
    ASSERT_TRUE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, "t", me));
    EXPECT_EQ(me.id, 7);
    EXPECT_EQ(me.name, "ann");

    // Without a destination any successful body will do; with one it must decode.
    serve({{200, "not json"}});
    EXPECT_TRUE(client().Do(Context::background(), "POST", "/api/logout", std::nullopt, "t"));
    // The script repeats its last answer, so this call gets the same body that passed without a
    // destination.
    EXPECT_FALSE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, "t", me));
    serve({{200, ""}});
    // An empty body is not a JSON document, so it fails as well once a destination is given.
    EXPECT_FALSE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, "t", me));
}

TEST_F(ClientTest, AnswersAreCutAtOneMebibyte) {
    // Even from a transport that ignores the limit.
    std::string big = R"({"name":")" + std::string(auth::MaxAnswerBytes, 'x') + R"("})";
    // The body is 11 bytes longer than the limit, for the text around the x's, so the cut leaves a
    // string without its end and decoding fails.
    serve({{200, big}});
    Me me;
    EXPECT_FALSE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, "t", me));
    // A failed decode must leave the destination as it was.
    EXPECT_TRUE(me.name.empty());
    EXPECT_TRUE(client().Do(Context::background(), "GET", "/api/me", std::nullopt, "t"));
}

TEST_F(ClientTest, TransportFailuresAreNotRetried) {
    static const platform::Error down = platform::Error::make("connection refused");
    auto t = serve({});
    t->failWith = down;
    auto st = client().Do(Context::background(), "GET", "/api/me", std::nullopt, "");
    ASSERT_FALSE(st);
    // The transport's error comes back as it is, so it compares equal to the one put in.
    EXPECT_EQ(st.error(), down);
    EXPECT_EQ(t->seen().size(), 1u);

    // The context has ended before the call starts, so the 200 waiting in the script must not turn
    // it into a success.
    auto ended = Context::background().withCancel();
    ended.cancel();
    t = serve({{200, "{}"}});
    st = client().Do(ended, "GET", "/api/me", std::nullopt, "");
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(platform::ErrCanceled));
}

TEST_F(ClientTest, AClientOfItsOwnIsUsedInsteadOfTheProcessTransport) {
    // The process-wide transport would answer 500, so a success can only have come from the
    // client's own.
    auto process = serve({{500, ""}});
    auto own = std::make_shared<authtest::ScriptedTransport>(std::vector<Answer>{{200, "{}"}});
    auto c = client();
    c.HTTP = own;
    EXPECT_TRUE(c.Do(Context::background(), "GET", "/api/me", std::nullopt, ""));
    EXPECT_EQ(own->seen().size(), 1u);
    EXPECT_TRUE(process->seen().empty());
}

}  // namespace
