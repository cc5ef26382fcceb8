// The local test servers that every network test builds on.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <future>

#include "fake/roles.hpp"
#include "fake/server.hpp"
#include "platform/http.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// A minimal blocking WebSocket client.
struct WsClient {
    // Must stay above ws, which is built from it: members are made in this order and destroyed in
    // reverse.
    asio::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};

    // Gives the error of the TCP connect or else of the handshake, so a result that tests false
    // means the socket is open for frames.
    beast::error_code connect(std::uint16_t port, const std::string& target) {
        beast::error_code ec;
        ws.next_layer().connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port), ec);
        if (!ec) ws.handshake("127.0.0.1", target, ec);
        return ec;
    }
    // Blocks until one whole message is in. This form of read throws on an error, so a connection
    // that ends early fails the test.
    std::string read() {
        beast::flat_buffer b;
        ws.read(b);
        return beast::buffers_to_string(b.data());
    }
};

// Sets no time limit, so on a held route it returns only once the server lets go of the request.
platform::Expect<platform::http::Response> call(const std::string& method, const std::string& url) {
    platform::http::Request r;
    r.method = method;
    r.url = url;
    return platform::http::curlTransport()->roundTrip(r);
}

TEST(FakeServer, RoutesPickTheMostSpecificMatch) {
    fake::Server srv;
    // GET /api/player/me fits all four routes and GET /api/player/7 three of them, so a search
    // that stopped at the first match would answer "any prefix".
    srv.reply("*", "/api/*", fake::Reply::text(200, "any prefix"));
    srv.reply("GET", "/api/*", fake::Reply::text(200, "get prefix"));
    srv.reply("GET", "/api/player/*", fake::Reply::text(200, "player"));
    srv.reply("GET", "/api/player/me", fake::Reply::text(200, "exact"));
    ASSERT_TRUE(srv.start());
    struct Case {
        const char* method;
        const char* path;
        int status;
        const char* body;
    } cases[] = {
        {"GET", "/api/player/me", 200, "exact"},
        {"GET", "/api/player/7", 200, "player"},
        {"GET", "/api/other", 200, "get prefix"},
        {"POST", "/api/other", 200, "any prefix"},
        {"GET", "/elsewhere", 404, R"({"error":"not_found"})"},
    };
    for (const auto& c : cases) {
        auto r = call(c.method, srv.url() + c.path);
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(r->status, c.status) << c.method << " " << c.path;
        EXPECT_EQ(r->body, c.body) << c.method << " " << c.path;
    }
    // The unmatched request with its 404 is counted as well.
    EXPECT_EQ(srv.requestCount(), std::size(cases));
}

TEST(FakeServer, ScriptAnswersInOrderThenRepeatsTheLast) {
    fake::Server srv;
    srv.script("GET", "/s", {fake::Reply::text(202, "a"), fake::Reply::text(200, "b")});
    ASSERT_TRUE(srv.start());
    std::string got;
    // Three calls on a script of two replies: "a", "b", and then "b" again.
    for (int i = 0; i < 3; ++i) got += call("GET", srv.url() + "/s")->body;
    EXPECT_EQ(got, "abb");
    // A route replaced while running takes effect at once.
    srv.reply("GET", "/s", fake::Reply::text(200, "c"));
    EXPECT_EQ(call("GET", srv.url() + "/s")->body, "c");
}

TEST(FakeServer, StopEndsHeldRequests) {
    fake::Server srv;
    srv.reply("GET", "/hold", fake::Reply::held());
    ASSERT_TRUE(srv.start());
    auto pending = std::async(std::launch::async, [&] { return call("GET", srv.url() + "/hold"); });
    // Without this wait, stop could run before the request is there to be held.
    ASSERT_TRUE(srv.waitRequests(1));
    srv.stop();
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    // The held caller is given an error and not some made-up answer.
    EXPECT_FALSE(pending.get());
}

TEST(FakeServer, WebSocketFramesBothWays) {
    fake::Server srv;
    srv.websocket("/ws", {.onText = [](fake::WsConn& c, const std::string& t) { c.send("echo:" + t); }});
    ASSERT_TRUE(srv.start());
    WsClient cl;
    // The error code tests false on success. The target carries an escaped space, which param must
    // give back decoded as "t 1".
    ASSERT_FALSE(cl.connect(srv.port(), "/ws?ticket=t%201"));
    // Waits until the server counts this client, so that the push below has someone to reach.
    ASSERT_TRUE(srv.waitClients(1));
    auto up = srv.requests("/ws");
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].param("ticket"), "t 1");

    srv.push(R"({"type":"me"})");
    EXPECT_EQ(cl.read(), R"({"type":"me"})");
    cl.ws.write(asio::buffer(std::string("hi")));
    EXPECT_EQ(cl.read(), "echo:hi");
    ASSERT_TRUE(srv.waitReceived(1));
    EXPECT_EQ(srv.received(), std::vector<std::string>{"hi"});
    // A text is kept twice: in the list of the whole server and in that of the connection it came
    // on.
    EXPECT_EQ(srv.clients()[0]->received(), std::vector<std::string>{"hi"});

    srv.closeClients();
    beast::flat_buffer b;
    beast::error_code ec;
    cl.ws.read(b, ec);
    // The form of read with an error code is used because an end is expected. This code stands for
    // a proper closing handshake, where a dropped socket would give another.
    EXPECT_EQ(ec, websocket::error::closed);
}

TEST(FakeServer, WebSocketUpgradeCanBeRefused) {
    fake::Server srv;
    // A reply returned from accept refuses the upgrade and is sent instead, while nullopt lets it
    // go on. WsClient sends no Authorization header, so it meets the 401.
    srv.websocket("/ws", {.accept = [](const fake::Request& r) -> std::optional<fake::Reply> {
                      if (r.header("Authorization").empty()) return fake::Reply::json(401, {{"error", "unauthorized"}});
                      return std::nullopt;
                  }});
    ASSERT_TRUE(srv.start());
    WsClient cl;
    EXPECT_TRUE(cl.connect(srv.port(), "/ws"));
    // A refused client is not listed as connected, yet its request is on record.
    EXPECT_EQ(srv.clients().size(), 0u);
    EXPECT_EQ(srv.requests("/ws").size(), 1u);
}

TEST(FakeServer, RolesAnswerHealth) {
    fake::Server login, world;
    fake::serveLogin(login);
    fake::serveWorld(world);
    ASSERT_TRUE(login.start());
    ASSERT_TRUE(world.start());
    // Both servers run at the same time, so a role kept in common between them would show here.
    EXPECT_EQ(nlohmann::json::parse(call("GET", login.url() + "/health")->body)["role"], "login");
    EXPECT_EQ(nlohmann::json::parse(call("GET", world.url() + "/health")->body)["role"], "world");
}

}  // namespace

// A client that leaves while the server still has frames on their way: the server
// drops what it has not sent and never touches a frame it already let go.
TEST(FakeServer, AClientLeavingMidSendCrashesNothing) {
    fake::Server srv;
    srv.websocket("/ws", {.onOpen = [](fake::WsConn& c) {
                              for (int i = 0; i < 20; ++i) c.send(std::string(200, 'x'));
                          }});
    ASSERT_TRUE(srv.start());
    // How far the server gets before the client leaves is a matter of timing, hence many rounds.
    // Nothing is checked after the loop: the server runs in this process, so a crash would end the
    // test run.
    for (int i = 0; i < 300; ++i) {
        WsClient cl;
        ASSERT_FALSE(cl.connect(srv.port(), "/ws"));
        cl.read();  // at least one frame went out, more are queued
        beast::error_code ec;
        // Ends only the sending side, so the server may meet the end of the stream while it is
        // still writing. The socket itself closes when cl is destroyed at the end of the round.
        cl.ws.next_layer().shutdown(tcp::socket::shutdown_send, ec);
    }
}
