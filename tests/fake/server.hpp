// fake::Server: a small local HTTP and WebSocket server for tests.
//
// It listens on 127.0.0.1 (an ephemeral port unless one is given), speaks
// plain http and ws, answers from routes keyed by method and path, and keeps a
// thread-safe record of every request (WebSocket upgrades included) and of
// every text frame that clients send.
//
//   fake::Server srv;
//   srv.reply("GET", "/api/me", fake::Reply::json(200, {{"id", 7}}));
//   srv.script("POST", "/api/ws-ticket", {fake::Reply::json(202, {{"position", 3}}),
//                                         fake::Reply::json(200, {{"ticket", "t"}})});
//   srv.route("GET", "/api/player/*", [](const fake::Request& r) {
//       return fake::Reply::json(200, {{"path", r.path}});
//   });
//   srv.websocket("/ws", {.onText = [](fake::WsConn& c, const std::string& t) { c.send(t); }});
//   ASSERT_TRUE(srv.start());
//   ... client calls srv.url() + "/api/me" or srv.wsUrl() + "/ws" ...
//   srv.push(R"({"type":"me"})");           // to every connected client
//   srv.waitReceived(1);                     // a frame from a client
//   EXPECT_EQ(srv.requests().size(), 2u);
//
// Routes:
//  - The method "*" matches any method; a path ending in "*" matches every
//    path that starts with what comes before it. An exact path wins over a
//    prefix, a longer prefix over a shorter one, a route of the method over "*".
//  - A request that matches no route is answered 404 {"error":"not_found"}.
//  - Routes may be added or replaced at any time, also while the server runs.
//
// Threads: the server runs its own threads. Handlers and WebSocket callbacks
// run on them (one connection's callbacks never overlap) and should answer
// without blocking; Reply::held() keeps an answer pending instead. Every
// public member is thread-safe. wait...() calls block until the condition
// holds or the bound passes (a guard against hangs, not a timing).
//
// Stand-alone: the qvfake program (main.cpp) serves the game servers' route
// sets declared in roles.hpp.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/until.hpp"
#include "platform/error.hpp"

namespace fake {

using Fields = std::vector<std::pair<std::string, std::string>>;
using Wait = std::chrono::milliseconds;
// A wait for what the server has seen only ends a hang: longer under
// ThreadSanitizer, whose code runs many times slower.
inline constexpr Wait waitBound{10000 * qvtest::slowdown};

// One request as the server received it.
struct Request {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;    // the target before "?"
    std::string query;   // the target after "?", without it
    Fields headers;      // in the order received
    std::string body;

    // The first value of a header (names compare without regard to case), or "".
    std::string header(std::string_view name) const;
    bool has(std::string_view name) const;
    // A query parameter, percent-decoded, or "".
    std::string param(std::string_view key) const;
    // The body as JSON; a discarded value when it is not JSON.
    nlohmann::json json() const;
};

// One answer.
struct Reply {
    int status = 200;
    Fields headers;  // Content-Length is always set by the server
    std::string body;
    bool hold = false;  // answer nothing; keep the connection until the client leaves or the server stops
    bool drop = false;  // close the connection without answering
    std::optional<std::string> raw;  // these bytes as they are (status line and all), then close (or hold)

    static Reply json(int status, const nlohmann::json& body);
    static Reply text(int status, std::string body, std::string contentType = "text/plain");
    static Reply held();
    static Reply dropped();
    static Reply rawBytes(std::string bytes);
    // These bytes as they are, then nothing more while the client stays.
    static Reply stalled(std::string bytes);
    // Adds a header and returns the reply (for chaining).
    Reply&& with(std::string name, std::string value) &&;
};

using Handler = std::function<Reply(const Request&)>;
using HoldPick = std::function<bool(const Request* request, const std::string* frame)>;

// One connected WebSocket client as the server sees it.
class WsConn {
public:
    virtual ~WsConn() = default;
    // Queues a text frame to this client (thread-safe; frames keep their order).
    virtual void send(std::string text) = 0;
    // Sends a close frame and ends the connection.
    virtual void close() = 0;
    // The upgrade request of this connection.
    virtual const Request& upgrade() const = 0;
    // The text frames received from this client so far.
    virtual std::vector<std::string> received() const = 0;
    virtual bool open() const = 0;
};

struct WsHandlers {
    // Decides an upgrade: a reply refuses it with that answer; none (or no
    // function) accepts it.
    std::function<std::optional<Reply>(const Request&)> accept;
    // Runs when a client has connected.
    std::function<void(WsConn&)> onOpen;
    // Runs for each text frame received (after it is recorded).
    std::function<void(WsConn&, const std::string&)> onText;
};

class Server {
public:
    Server();
    ~Server();  // stops
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on 127.0.0.1:port (0: an ephemeral port) and starts serving.
    platform::Status start(std::uint16_t port = 0);
    // Closes every connection and stops; waits for the server's threads.
    void stop();
    std::uint16_t port() const;
    std::string url() const;    // "http://127.0.0.1:<port>"
    std::string wsUrl() const;  // "ws://127.0.0.1:<port>"

    // Answers method and path with a handler.
    void route(std::string method, std::string path, Handler h);
    // Always the same answer.
    void reply(std::string method, std::string path, Reply r);
    // Answers in this order; the last one repeats.
    void script(std::string method, std::string path, std::vector<Reply> replies);
    // Accepts WebSocket upgrades at path (a GET with an upgrade header).
    void websocket(std::string path, WsHandlers h = {});

    // Every request so far, in arrival order.
    std::vector<Request> requests() const;
    // The requests to one path (query ignored), in arrival order.
    std::vector<Request> requests(std::string_view path) const;
    std::size_t requestCount() const;
    void clearRequests();
    bool waitRequests(std::size_t n, Wait bound = waitBound) const;

    // Holds back, taken and recorded but unanswered, the HTTP requests and
    // WebSocket text frames that pick chooses (one of the two is null) until the
    // function returned is called or the server stops: a test then sees what the
    // client shows before the answer, however fast the answer would have come.
    // Held requests and frames each keep one of the server's four threads.
    [[nodiscard]] std::function<void()> holdBack(HoldPick pick);
    // The same for HTTP requests handled at once, whose answers alone wait:
    // the client hears, however late, what the server held when it asked.
    [[nodiscard]] std::function<void()> holdAnswers(HoldPick pick);
    // Holds back the WebSocket text frames the server sends that pick chooses
    // (the answer of an order, made as the world stood then) until the function
    // returned is called; the frames after them go on.
    [[nodiscard]] std::function<void()> holdSent(std::function<bool(const std::string& frame)> pick);

    // Sends a text frame to every connected WebSocket client.
    void push(const std::string& text);
    // The clients connected now, in order of connection.
    std::vector<std::shared_ptr<WsConn>> clients() const;
    bool waitClients(std::size_t n, Wait bound = waitBound) const;
    // Closes every WebSocket connection (the server keeps listening).
    void closeClients();
    // Every text frame received from any client, in arrival order.
    std::vector<std::string> received() const;
    // How each client that closed its connection said goodbye, in order:
    // "<code> <reason>" for a close frame, "none" for a connection that ended without one.
    std::vector<std::string> goodbyes() const;
    bool waitReceived(std::size_t n, Wait bound = waitBound) const;

    struct Impl;

private:
    std::function<void()> hold(HoldPick pick, bool answered);
    std::shared_ptr<Impl> impl_;
};

}  // namespace fake
