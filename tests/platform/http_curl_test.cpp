/*
 * Drives the libcurl transport against a local fake server, which the fixture starts afresh for
 * each of its tests. A test sets a route, builds a request with get, passes it to send, and then
 * checks both the answer and what the server recorded. The request's context, body limit and
 * keepPartial flag decide which error or partial answer comes back. Where a request must not go
 * out at all, the proof is that the server's count stays at zero.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "fake/server.hpp"
#include "platform/http.hpp"
#include "common/refused_url.hpp"

namespace http = platform::http;

namespace {

class CurlTransport : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without its server.
    void SetUp() override { ASSERT_TRUE(srv.start()); }

    // Sets only the URL; the method left at its default reaches the server as GET.
    http::Request get(const std::string& path) {
        http::Request r;
        r.url = srv.url() + path;
        return r;
    }

    // Calls the curl transport directly and not http::transport(), so a transport set for the
    // process has no effect on these tests.
    platform::Expect<http::Response> send(const http::Request& r) { return http::curlTransport()->roundTrip(r); }

    fake::Server srv;
};

TEST(Headers, NamesIgnoreCaseAndSetReplacesEveryField) {
    http::Headers h;
    h.add("X-One", "a");
    h.add("x-one", "b");
    h.add("Other", "c");
    // With two fields of one name, get gives the first.
    EXPECT_EQ(h.get("X-ONE"), "a");
    h.set("X-One", "z");
    // Both X-One fields became one, so two of the three fields remain.
    EXPECT_EQ(h.all().size(), 2u);
    EXPECT_EQ(h.get("x-one"), "z");
    h.remove("OTHER");
    EXPECT_FALSE(h.has("other"));
    EXPECT_EQ(h.get("missing"), "");
}

TEST(Transport, SetTransportReplacesTheProcessTransport) {
    auto before = http::transport();
    ASSERT_TRUE(before);
    http::setTransport(nullptr);
    EXPECT_TRUE(http::transport());  // falls back to libcurl
    // The transport belongs to the whole process, so the one found at the start is put back for
    // the tests that follow.
    http::setTransport(before);
    EXPECT_EQ(http::transport(), before);
}

TEST_F(CurlTransport, NoSchemeIsGuessedAndOnlyHttpIsSpoken) {
    // The catch-all route answers 200 to whatever arrives, so a guessed scheme would show up as a
    // success.
    srv.reply("*", "/*", fake::Reply::text(200, "here"));
    const std::string port = std::to_string(srv.port());
    // Each of these, given to libcurl as text, would reach this server over plain http.
    for (const std::string& url : {"127.0.0.1:" + port + "/x", "localhost:" + port + "/x", "https:" + port + "/x",
                                  "//127.0.0.1:" + port + "/x", "dict://127.0.0.1:" + port + "/x",
                                  "gopher://127.0.0.1:" + port + "/x"}) {
        http::Request r;
        r.url = url;
        // Keeps a URL that does get as far as connecting from hanging the test.
        r.ctx = platform::Context::background().withTimeout(std::chrono::seconds(5));
        auto resp = send(r);
        // The streamed text is evaluated only when the expectation fails, thus only when resp
        // holds an answer to read.
        EXPECT_FALSE(resp) << url << " answered " << resp->status;
    }
    EXPECT_EQ(srv.requestCount(), 0u);
    // A plain http URL does get through, so the zero count above is not due to a server that
    // cannot be reached.
    auto ok = send(get("/x"));
    ASSERT_TRUE(ok) << ok.error().text();
    EXPECT_EQ(ok->body, "here");
}

TEST_F(CurlTransport, SendsExactlyWhatTheRequestHolds) {
    srv.reply("POST", "/echo", fake::Reply::text(201, "made", "text/x-made").with("X-Answer", "yes"));
    http::Request r = get("/echo?a=1");
    r.method = "POST";
    // The length is given because of the zero byte in the middle: a body handled as C text would
    // arrive as "bin".
    r.body = std::string("bin\0ary", 7);
    r.headers.set("X-Mine", "v");
    auto resp = send(r);
    ASSERT_TRUE(resp) << resp.error().text();
    EXPECT_EQ(resp->status, 201);
    EXPECT_EQ(resp->body, "made");
    EXPECT_EQ(resp->headers.get("content-type"), "text/x-made");
    EXPECT_EQ(resp->headers.get("X-Answer"), "yes");

    auto seen = srv.requests("/echo");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].param("a"), "1");
    EXPECT_EQ(seen[0].body, std::string("bin\0ary", 7));
    EXPECT_EQ(seen[0].header("X-Mine"), "v");
    // Nothing the caller did not ask for: no form type, no user agent, no 100-continue wait.
    EXPECT_FALSE(seen[0].has("Content-Type"));
    EXPECT_FALSE(seen[0].has("User-Agent"));
    EXPECT_FALSE(seen[0].has("Expect"));
}

TEST_F(CurlTransport, OtherMethodsCarryTheirBody) {
    srv.reply("*", "/any", fake::Reply::text(200, "ok"));
    for (std::string m : {"PUT", "DELETE", "PATCH"}) {
        http::Request r = get("/any");
        r.method = m;
        r.body = "{}";
        ASSERT_TRUE(send(r)) << m;
    }
    auto seen = srv.requests("/any");
    // A send has returned before the next one starts, so the records follow the order of the
    // method list.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "PUT");
    EXPECT_EQ(seen[1].method, "DELETE");
    EXPECT_EQ(seen[2].body, "{}");
}

TEST_F(CurlTransport, RedirectIsReturnedNotFollowed) {
    srv.reply("GET", "/old", fake::Reply::text(302, "").with("Location", "/new"));
    srv.reply("GET", "/new", fake::Reply::text(200, "followed"));
    auto resp = send(get("/old"));
    ASSERT_TRUE(resp);
    EXPECT_EQ(resp->status, 302);
    EXPECT_EQ(resp->headers.get("Location"), "/new");
    EXPECT_TRUE(srv.requests("/new").empty());
}

// A 503 is a finished exchange, so the result holds a response and callers must look at the status
// themselves.
TEST_F(CurlTransport, ErrorStatusesAreAnswersNotErrors) {
    srv.reply("GET", "/gone", fake::Reply::text(503, "<html>busy</html>", "text/html"));
    auto resp = send(get("/gone"));
    ASSERT_TRUE(resp);
    EXPECT_EQ(resp->status, 503);
    EXPECT_EQ(resp->body, "<html>busy</html>");
}

TEST_F(CurlTransport, BodyLimit) {
    srv.reply("GET", "/ten", fake::Reply::text(200, std::string(10, 'x')));
    struct Case {
        std::size_t max;
        bool keepPartial;
        bool tooLarge;
        std::size_t got;
    } cases[] = {
        {10, false, false, 10},  // exactly the limit fits
        {9, false, true, 0},     // one byte over fails
        {0, false, false, 10},   // no limit
        {4, true, false, 4},     // cut at the limit, the answer kept
    };
    for (const auto& c : cases) {
        http::Request r = get("/ten");
        r.maxBody = c.max;
        r.keepPartial = c.keepPartial;
        auto resp = send(r);
        // Adds the limit to the message of a check that fails further down, as the rows share one
        // path.
        SCOPED_TRACE(c.max);
        if (c.tooLarge) {
            ASSERT_FALSE(resp);
            EXPECT_TRUE(resp.error().is(http::ErrBodyTooLarge)) << resp.error().text();
            continue;
        }
        ASSERT_TRUE(resp) << resp.error().text();
        EXPECT_EQ(resp->status, 200);
        EXPECT_EQ(resp->body.size(), c.got);
        // A cut at the limit is what keepPartial asked for, so it is not reported as a body error,
        // unlike a connection that ends early.
        EXPECT_FALSE(resp->bodyError);
    }
}

TEST_F(CurlTransport, BodyCutShortIsAnErrorUnlessPartialIsKept) {
    // Announces 100 bytes and delivers ten.
    srv.reply("GET", "/cut",
              fake::Reply::rawBytes("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nX-Kind: cut\r\n\r\n0123456789"));
    auto whole = send(get("/cut"));
    ASSERT_FALSE(whole);
    EXPECT_NE(whole.error().as<http::NetError>(), nullptr) << whole.error().text();

    http::Request r = get("/cut");
    r.keepPartial = true;
    auto part = send(r);
    ASSERT_TRUE(part) << part.error().text();
    EXPECT_EQ(part->status, 200);
    EXPECT_EQ(part->headers.get("X-Kind"), "cut");
    EXPECT_EQ(part->body, "0123456789");
    // Status and headers look normal here, so bodyError is what tells ten bytes of a hundred from
    // a whole body.
    EXPECT_TRUE(part->bodyError);
}

TEST_F(CurlTransport, CancelEndsAWaitingRequest) {
    srv.reply("GET", "/slow", fake::Reply::held());
    auto ctx = platform::Context::background().withCancel();
    http::Request r = get("/slow");
    r.ctx = ctx;
    // send blocks, so it needs a thread of its own. The lambda uses r by reference, which holds
    // because the future is declared later and its destructor waits for the thread before r goes.
    auto result = std::async(std::launch::async, [&] { return send(r); });
    // The request must have arrived first; an earlier cancel would test an already ended context
    // instead.
    ASSERT_TRUE(srv.waitRequests(1));
    ctx.cancel();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto resp = result.get();
    ASSERT_FALSE(resp);
    EXPECT_TRUE(resp.error().is(platform::ErrCanceled)) << resp.error().text();
}

TEST_F(CurlTransport, DeadlineEndsAWaitingRequest) {
    srv.reply("GET", "/slow", fake::Reply::held());
    http::Request r = get("/slow");
    // The held route gives no answer, so this limit is what ends the call, and the error must name
    // the deadline and not a cancel.
    r.ctx = platform::Context::background().withTimeout(std::chrono::milliseconds(50));
    auto resp = send(r);
    ASSERT_FALSE(resp);
    EXPECT_TRUE(resp.error().is(platform::ErrDeadlineExceeded)) << resp.error().text();
}

TEST_F(CurlTransport, EndedContextSendsNothing) {
    auto ctx = platform::Context::background().withCancel();
    ctx.cancel();
    http::Request r = get("/x");
    r.ctx = ctx;
    EXPECT_FALSE(send(r));
    EXPECT_EQ(srv.requestCount(), 0u);
}

TEST_F(CurlTransport, HeaderInjectionIsRefused) {
    http::Request r = get("/x");
    // Sent as it stands, the value would end its line and begin a second header, so the whole
    // request is refused before the server sees it.
    r.headers.set("X-Bad", "a\r\nInjected: 1");
    EXPECT_FALSE(send(r));
    EXPECT_EQ(srv.requestCount(), 0u);
}

TEST_F(CurlTransport, ConnectionFailuresAreNetworkErrors) {
    std::string url = qvtest::refusedURL() + "/";
    http::Request r;
    r.url = url;
    auto resp = send(r);
    ASSERT_FALSE(resp);
    auto net = resp.error().as<http::NetError>();
    ASSERT_NE(net, nullptr) << resp.error().text();
    // A refusal and a wait that ran out are both network errors, and timeout() is what separates
    // them.
    EXPECT_FALSE(net->timeout());
    EXPECT_NE(resp.error().text().find("refused"), std::string::npos) << resp.error().text();

    srv.reply("GET", "/drop", fake::Reply::dropped());
    auto dropped = send(get("/drop"));
    ASSERT_FALSE(dropped);
    EXPECT_NE(dropped.error().as<http::NetError>(), nullptr) << dropped.error().text();
}

TEST_F(CurlTransport, ManyRequestsAtOnce) {
    // Echoes the path, so an answer handed to the wrong one of the parallel requests shows in its
    // body.
    srv.route("GET", "/n/*", [](const fake::Request& r) { return fake::Reply::text(200, r.path); });
    std::vector<std::future<platform::Expect<http::Response>>> all;
    for (int i = 0; i < 16; ++i)
        all.push_back(std::async(std::launch::async, [this, i] { return send(get("/n/" + std::to_string(i))); }));
    // Results are taken by index and not as they finish, so body i must belong to request i.
    for (int i = 0; i < 16; ++i) {
        auto resp = all[i].get();
        ASSERT_TRUE(resp) << resp.error().text();
        EXPECT_EQ(resp->body, "/n/" + std::to_string(i));
    }
}

}  // namespace
