/*
 * Checks which addresses may carry a sign-in and how HTTP calls report their results. Address
 * tables come first and need no server. The fixture then runs a fake server and wraps the real
 * transport in a counter, so a test can show both what was sent and that nothing was. Calls return
 * either a decoded answer, an error holding the server's status and code, or the failure from
 * below unchanged.
 */
#include "common/counting_transport.hpp"
#include "common/hooks.hpp"
#include "core/game/http.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "fake/server.hpp"
#include "platform/http.hpp"

namespace {

using platform::json;

TEST(CheckSecureURL, Table) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://worlds.example.com/api", true},
        {"wss://w1.example.com/ws", true},
        {"HTTPS://Example.COM", true},
        {"  https://example.com  ", true},
        {"http://localhost:8080/api", true},
        {"ws://localhost/ws", true},
        {"http://LOCALHOST", true},
        {"http://127.0.0.1", true},
        {"http://127.200.1.1:9", true},
        {"http://10.1.2.3", true},
        {"http://172.16.0.1", true},
        {"http://172.31.0.9", true},
        {"http://192.168.1.20", true},
        {"http://[::1]:8080/x", true},
        {"ws://[fd00::5]/ws", true},
        {"http://[fc00::1]", true},
        {"http://[::ffff:10.0.0.1]", true},
        {"http://game.localhost", true},
        {"http://a.b.test:81", true},
        {"http://world.test.", true},
        {"http://localhost.", true},
        {"http://user:pw@localhost/", true},
        {"http://172.32.0.1", false},
        {"http://172.15.255.255", false},
        {"http://169.254.1.1", false},
        {"http://0.0.0.0", false},
        {"http://[::]", false},
        {"http://[fe80::1]", false},
        {"http://[fe00::1]", false},
        {"http://8.8.8.8", false},
        {"http://192.169.0.1", false},
        {"http://010.0.0.1", false},
        {"http://example.com", false},
        {"ws://example.com/ws", false},
        {"http://localhost.example.com", false},
        {"http://test", false},
        {"http://mytest", false},
        {"http://world.test..", false},
        {"http://localhost@example.com/", false},
        {"ftp://localhost/file", false},
        {"localhost:8080", false},
        {"example.com/api", false},
        {"", false},
        {"//localhost/x", false},
        {"http:localhost", false},
    };
    for (const auto& c : cases) {
        auto st = game::CheckSecureURL(c.url);
        if (c.ok) {
            EXPECT_TRUE(st) << c.url << ": " << st.error().text();
        } else {
            ASSERT_FALSE(st) << c.url;
            // The kind of error counts as much as the refusal, since a parse failure would be
            // reported differently.
            EXPECT_TRUE(st.error().is(game::ErrInsecureURL)) << c.url << ": " << st.error().text();
        }
    }
}

TEST(CheckSecureURL, ParseFailuresAreNotTheInsecureError) {
    // Here the address cannot be read at all: an open bracket, a letter in the port, a space or
    // control byte in the host, a missing scheme, an escaped host name. Calling these insecure
    // would point the player at the wrong problem.
    for (const char* url : {"http://[::1", "http://localhost:80a/", "http://exa mple.com/", "://x", "http://a\x01b/",
                            "http://%6cocalhost/"}) {
        auto st = game::CheckSecureURL(url);
        ASSERT_FALSE(st) << url;
        EXPECT_FALSE(st.error().is(game::ErrInsecureURL)) << url;
    }
}

TEST(CheckSecureURL, InsecureTextAndIdentityThroughWrapping) {
    EXPECT_EQ(game::ErrInsecureURL.text(),
              "this address does not use a secure connection (https), so the game will not send your sign-in over it");
    auto st = game::CheckSecureURL("http://example.com");
    ASSERT_FALSE(st);
    // Adding context to an error must keep its identity, so callers further up can still recognise
    // it.
    EXPECT_TRUE(platform::Error::wrap("join", st.error()).is(game::ErrInsecureURL));
}

// The check reads an address exactly as libcurl will: the host checked is the host connected to.
TEST(SecureURL, TrickyAddressesAreReadOnceAndNormalised) {
    // Accepted addresses come back rewritten: a missing path becomes "/", "/a/../b" shrinks to
    // "/b", and the fragment is dropped while the query stays. Numeric hosts are spelled out:
    // 2130706433 is 127 x 16777216 + 1, hence 127.0.0.1. Checking the rewritten form and sending
    // that same form leaves no second reading of the host.
    struct Case {
        std::string url;
        const char* text;  // the address that is sent; null when refused
        bool insecure;     // refused as insecure rather than as malformed
    } cases[] = {
        {"https:18081/api/me", nullptr, true},
        {"HTTPS:18081/api/me", nullptr, true},
        {"https:/x://y", nullptr, false},
        {"https:///x", nullptr, false},
        {"https:\\\\h.example/x", nullptr, true},
        {" https://h.example ", "https://h.example/", false},
        {"\thttps://h.example/a/../b?t=1#frag", "https://h.example/b?t=1", false},
        {"wss://h.example", "wss://h.example/", false},
        {"HTTPS://Example.COM:443/api", "https://Example.COM:443/api", false},
        {"http://0x7f.1:8080/x", "http://127.0.0.1:8080/x", false},
        {"http://2130706433/", "http://127.0.0.1/", false},
        {"http://010.0.0.1/", nullptr, true},  // octal: libcurl goes to 8.0.0.1
        {"http://127.0.0.1.nip.io/", nullptr, true},
        {"http://localhost@example.com/", nullptr, true},
        {"http://example.com#@localhost/", nullptr, true},
        {"http://example.com\\@localhost/", "http://example.com\\@localhost/", false},  // a user name
        {"http://%6cocalhost/", nullptr, false},
        {"http://[::1]:8080/x", "http://[::1]:8080/x", false},
        {"http://localhost:99999/", nullptr, false},
        {"ftp://localhost/f", nullptr, true},
        {"file:///etc/passwd", nullptr, false},
        {"https://", nullptr, false},
    };
    for (const auto& c : cases) {
        auto u = game::SecureURL(c.url);
        if (c.text) {
            ASSERT_TRUE(u) << c.url << ": " << u.error().text();
            EXPECT_EQ(u->text, c.text) << c.url;
            continue;
        }
        ASSERT_FALSE(u) << c.url << " was accepted as " << u->text;
        // Compared in both directions, so a malformed address labelled insecure fails just like
        // the reverse.
        EXPECT_EQ(u.error().is(game::ErrInsecureURL), c.insecure) << c.url << ": " << u.error().text();
    }
}

TEST(PrivateHost, NamesAreNeverLookedUp) {
    // Letter case and a single final dot make no difference.
    EXPECT_TRUE(game::privateHost("Dev.Localhost."));
    EXPECT_FALSE(game::privateHost("localhost.."));
    // It begins like a loopback address but is an ordinary name, and is judged by its ending
    // alone. No lookup is made that could say otherwise.
    EXPECT_FALSE(game::privateHost("127.0.0.1.nip.io"));
    EXPECT_FALSE(game::privateHost(""));
}

TEST(ServerError, Text) {
    // The code decides the form. With a code, the colon and space stay even when the message is
    // empty; without one, the message is left out and only the status remains.
    struct Case {
        int status;
        const char* code;
        const char* message;
        const char* text;
    } cases[] = {
        {404, "not_found", "", "HTTP 404 not_found: "},
        {409, "name_taken", "That name is taken.", "HTTP 409 name_taken: That name is taken."},
        {502, "", "", "HTTP 502"},
        {400, "", "a message without a code", "HTTP 400"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(game::Error(c.status, c.code, c.message).message(), c.text);
}

class GameHTTP : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter passes requests on to the curl transport, so the tests still use real
        // connections to the fake server.
        counting = std::make_shared<qvtest::CountingTransport>(platform::http::curlTransport());
        hooks.replace(platform::http::transport, platform::http::setTransport, counting);
        ASSERT_TRUE(srv.start());
    }

    std::string at(const std::string& path) { return srv.url() + path; }

    platform::Context ctx = platform::Context::background();
    fake::Server srv;
    std::shared_ptr<qvtest::CountingTransport> counting;
    // Declared last and so destroyed first, while the counter and the server still exist.
    qvtest::ScopedHooks hooks;
};

// What the join call answers in these tests.
struct Joined {
    std::int64_t ID = 0;
    std::string Name;
};

}  // namespace

// The macro sits outside the unnamed namespace, which is closed before it and opened again after
// it.
QV_JSON_FIELDS(Joined, field("id", &Joined::ID), field("name", &Joined::Name))

namespace {

TEST_F(GameHTTP, RefusedAddressSendsNothing) {
    // Answers any path with success, so a request that did get out would make its call succeed and
    // fail the test.
    srv.reply("*", "/*", fake::Reply::json(200, json::object()));
    // 0.0.0.0 would reach this very server, were it allowed.
    const std::string port = std::to_string(srv.port());
    // "https:PORT" passes for https by its first letters, yet libcurl alone would guess plain http for it.
    for (const std::string& url : {"http://0.0.0.0:" + port + "/api/me", "ftp://127.0.0.1:" + port + "/api/me",
                                  "http://[::1:" + port + "/api/me", "https:" + port + "/api/me",
                                  "https:/127.0.0.1:" + port + "/api/me", "https:127.0.0.1:" + port + "/api/me"}) {
        json body = {{"a", 1}};
        EXPECT_FALSE(game::Do(ctx, "POST", url, "secret-token", &body));
        EXPECT_FALSE(game::GetBytes(ctx, url, "secret-token", 100));
        EXPECT_FALSE(game::PostBytes(ctx, url, "secret-token", "image/png", "png"));
    }
    // Two separate proofs: the transport was never asked, and the server never saw a request.
    EXPECT_EQ(counting->calls, 0);
    EXPECT_EQ(srv.requestCount(), 0u);
}

TEST_F(GameHTTP, DoSendsJSONWithBearerAndDecodesTheAnswer) {
    // The answer's keys are in upper case and one is unknown; fields are matched without regard to
    // case and extra keys are ignored.
    srv.reply("POST", "/api/join", fake::Reply::json(200, {{"ID", 42}, {"NAME", "Ada"}, {"extra", true}}));
    json body = {{"race", "elves"}};
    Joined p;
    auto st = game::Do(ctx, "POST", at("/api/join"), "tok", &body, game::into(p));
    ASSERT_TRUE(st) << st.error().text();
    EXPECT_EQ(p.ID, 42);
    EXPECT_EQ(p.Name, "Ada");
    auto seen = srv.requests("/api/join");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(seen[0].json(), body);
}

TEST_F(GameHTTP, HeadersOfAGetWithoutBodyOrToken) {
    srv.reply("GET", "/api/me", fake::Reply::json(200, json::object()));
    srv.reply("GET", "/pic", fake::Reply::text(200, "img", "image/png"));
    srv.reply("POST", "/up", fake::Reply::json(200, json::object()));
    ASSERT_TRUE(game::Do(ctx, "GET", at("/api/me"), ""));
    ASSERT_TRUE(game::GetBytes(ctx, at("/pic"), "", 10));
    ASSERT_TRUE(game::PostBytes(ctx, at("/up"), "", "image/png", "x"));
    auto all = srv.requests();
    ASSERT_EQ(all.size(), 3u);
    // Do marks its requests as JSON even when there is no body, while GetBytes sends no content
    // type.
    EXPECT_EQ(all[0].header("Content-Type"), "application/json");
    EXPECT_TRUE(all[0].body.empty());
    EXPECT_FALSE(all[1].has("Content-Type"));
    // An empty token must leave the header out altogether, not send "Bearer" with nothing after
    // it.
    for (const auto& r : all) EXPECT_FALSE(r.has("Authorization")) << r.method << " " << r.path;
}

TEST_F(GameHTTP, ErrorAnswers) {
    srv.reply("GET", "/missing", fake::Reply::json(404, {{"error", "not_found"}}));
    srv.reply("GET", "/cased", fake::Reply::json(403, {{"Error", "banned"}, {"MESSAGE", "You are banned."}}));
    srv.reply("GET", "/html", fake::Reply::text(502, "<html><body>Bad Gateway</body></html>", "text/html"));
    // A code that is not a string is taken as empty, but the message beside it is still kept. The
    // error's text then shows only the status, because the message appears only along with a code.
    srv.reply("GET", "/typed", fake::Reply::json(400, {{"error", 5}, {"message", "still read"}}));
    srv.reply("GET", "/empty", fake::Reply::text(503, ""));
    srv.reply("GET", "/latin1", fake::Reply::text(503, "{\"error\":\"busy\",\"message\":\"occup\xe9\"}", "application/json"));
    struct Case {
        const char* path;
        int status;
        const char* code;
        const char* message;
        const char* text;
    } cases[] = {
        {"/missing", 404, "not_found", "", "HTTP 404 not_found: "},
        {"/cased", 403, "banned", "You are banned.", "HTTP 403 banned: You are banned."},
        {"/html", 502, "", "", "HTTP 502"},
        {"/typed", 400, "", "still read", "HTTP 400"},
        {"/empty", 503, "", "", "HTTP 503"},
        {"/latin1", 503, "busy", "occup\uFFFD", "HTTP 503 busy: occup\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts as null, so the check below can tell that nothing was written to it.
        json out;
        auto st = game::Do(ctx, "GET", at(c.path), "t", nullptr, game::into(out));
        ASSERT_FALSE(st);
        auto e = st.error().as<game::Error>();
        ASSERT_NE(e, nullptr) << st.error().text();
        EXPECT_EQ(e->Status, c.status);
        EXPECT_EQ(e->Code, c.code);
        EXPECT_EQ(e->Message, c.message);
        EXPECT_EQ(st.error().text(), c.text);
        EXPECT_TRUE(out.is_null());  // an error answer is never decoded into out

        // The byte download has to turn the same answers into the same errors, rather than return
        // an error page as the file.
        auto bytes = game::GetBytes(ctx, at(c.path), "t", 1000);
        ASSERT_FALSE(bytes);
        ASSERT_NE(bytes.error().as<game::Error>(), nullptr);
        EXPECT_EQ(bytes.error().text(), c.text);
    }
}

TEST_F(GameHTTP, SuccessWithEmptyBody) {
    srv.reply("POST", "/api/x", fake::Reply::text(200, ""));
    json out;
    auto st = game::Do(ctx, "POST", at("/api/x"), "t", nullptr, game::into(out));
    EXPECT_FALSE(st);  // the decoder's error
    // With nowhere to put an answer nothing is decoded, so an empty body is fine.
    EXPECT_TRUE(game::Do(ctx, "POST", at("/api/x"), "t"));
}

TEST_F(GameHTTP, GetBytesLimit) {
    // The limit is inclusive: 614,400 bytes pass and 614,401 fail. The larger body is refused
    // whole, not shortened.
    const std::int64_t max = 614400;
    srv.reply("GET", "/fits", fake::Reply::text(200, std::string(max, 'a'), "image/png"));
    srv.reply("GET", "/over", fake::Reply::text(200, std::string(max + 1, 'a'), "image/png"));
    srv.reply("GET", "/plain", fake::Reply::text(200, "xyz", "").with("X-None", "1"));

    auto fits = game::GetBytes(ctx, at("/fits"), "t", max);
    ASSERT_TRUE(fits) << fits.error().text();
    EXPECT_EQ(fits->data.size(), static_cast<std::size_t>(max));
    EXPECT_EQ(fits->contentType, "image/png");

    auto over = game::GetBytes(ctx, at("/over"), "t", max);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "the file is larger than 614400 bytes");
}

TEST_F(GameHTTP, ReadFailuresAreIgnoredByDoAndReportedByGetBytes) {
    // The header promises 50 bytes but only the two of "{}" follow, so the read breaks off after
    // the status and some of the body have arrived.
    srv.reply("GET", "/cut",
              fake::Reply::rawBytes("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 50\r\n\r\n{}"));
    srv.reply("GET", "/cut-error",
              fake::Reply::rawBytes("HTTP/1.1 404 Not Found\r\nContent-Length: 50\r\n\r\n{\"error\":\"not_found\"}"));
    json out;
    EXPECT_TRUE(game::Do(ctx, "GET", at("/cut"), "t", nullptr, game::into(out)));  // what was read decodes
    EXPECT_EQ(out, json::object());
    auto cutErr = game::Do(ctx, "GET", at("/cut-error"), "t");
    ASSERT_FALSE(cutErr);
    // The 404 outranks the broken read, and its code is still taken from the part that arrived.
    ASSERT_NE(cutErr.error().as<game::Error>(), nullptr);
    EXPECT_EQ(cutErr.error().as<game::Error>()->Code, "not_found");

    auto bytes = game::GetBytes(ctx, at("/cut"), "t", 100);
    ASSERT_FALSE(bytes);
    // The status was 200, so this is not a server error. A cut file has to be reported, since raw
    // bytes have no syntax that would show the loss.
    EXPECT_EQ(bytes.error().as<game::Error>(), nullptr);
}

TEST_F(GameHTTP, DoCutsAnOversizedAnswer) {
    // A JSON string of 4,194,304 + 10 letters plus two quotes. Cutting it loses the closing quote,
    // so the failure comes from decoding rather than from a size error.
    std::string huge = "\"" + std::string((4u << 20) + 10, 'a') + "\"";
    srv.reply("GET", "/huge", fake::Reply::text(200, huge, "application/json"));
    json out;
    auto st = game::Do(ctx, "GET", at("/huge"), "t", nullptr, game::into(out));
    ASSERT_FALSE(st);
    EXPECT_FALSE(st.error().is(platform::http::ErrBodyTooLarge)) << st.error().text();
    EXPECT_TRUE(out.is_null());
}

TEST_F(GameHTTP, PostBytesSendsTheBytesUnchanged) {
    // The length is given because the data ends in two zero bytes; without it the string would
    // stop at the first one.
    const std::string png("\x89PNG\r\n\x1a\n\0\0", 10);
    // A 201 counts as success just as a 200 does, and its body is decoded.
    srv.reply("POST", "/api/pictures", fake::Reply::json(201, {{"id", 9}, {"name", "p"}}));
    Joined p;
    auto st = game::PostBytes(ctx, at("/api/pictures"), "tok", "image/png", png, game::into(p));
    ASSERT_TRUE(st) << st.error().text();
    EXPECT_EQ(p.ID, 9);
    auto seen = srv.requests("/api/pictures");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, png);
    EXPECT_EQ(seen[0].header("Content-Type"), "image/png");
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
}

TEST_F(GameHTTP, UnencodableBodySendsNothing) {
    json body = {{"name", std::string("\xff\xfe")}};  // not UTF-8
    // The body is encoded before anything goes out, so bytes that cannot be written as JSON give
    // an error result and no request.
    EXPECT_FALSE(game::Do(ctx, "POST", at("/api/x"), "t", &body));
    EXPECT_EQ(counting->calls, 0);
}

TEST_F(GameHTTP, TransportFailuresPassUnchanged) {
    srv.reply("GET", "/slow", fake::Reply::held());
    auto c = ctx.withCancel();
    // The call blocks until it is answered or cancelled, so it runs on a thread of its own.
    auto pending = std::async(std::launch::async, [&] { return game::Do(c, "GET", at("/slow"), "t"); });
    // Waiting until the request has reached the server makes sure the cancel hits a call in
    // flight, not one that has yet to start.
    ASSERT_TRUE(srv.waitRequests(1));
    c.cancel();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto st = pending.get();
    ASSERT_FALSE(st);
    EXPECT_TRUE(st.error().is(platform::ErrCanceled)) << st.error().text();
    // No status ever arrived, so the cancellation must not be dressed up as a server error.
    EXPECT_EQ(st.error().as<game::Error>(), nullptr);
}

}  // namespace
