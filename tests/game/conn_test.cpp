/*
 * Checks how a client joins a world's play side and talks over its socket, against a fake server
 * in the same process. Tables first cover the pure parts: building the socket address and finding
 * a frame's type. The socket tests share a fixture that starts the server with one accepted token;
 * a test then connects, takes the three opening frames off the socket, and only then pushes or
 * sends its own. Reads are compared with what the server pushed, and sends with what it recorded.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "common/hooks.hpp"
#include "common/until.hpp"
#include "core/game/answers.hpp"
#include "core/game/conn.hpp"
#include "core/game/http.hpp"
#include "core/game/model.hpp"
#include "core/game/worlds.hpp"
#include "fake/server.hpp"
#include "fake/world_ws.hpp"
#include "platform/http.hpp"
#include "platform/ws.hpp"

using namespace game;
using nlohmann::json;
using platform::Context;

namespace {

// A deadline that only ends a hung call: longer under ThreadSanitizer, whose
// code runs many times slower (an 8 MiB frame takes seconds there on a busy machine).
Context hangGuard(std::chrono::seconds s) { return Context::background().withTimeout(s * qvtest::slowdown); }

// A fake world with its play side.
struct Play : ::testing::Test {
    fake::Server srv;
    std::shared_ptr<fake::PlayState> play;
    void SetUp() override {
        // The play side is installed before the server starts, so the first request already finds
        // it. A failed start here also keeps the test body from running.
        play = fake::servePlay(srv, {.token = "tok"});
        ASSERT_TRUE(srv.start());
    }
    // Returns an empty Conn after recording a failure, because a fatal assertion cannot leave a
    // function that returns a value. Callers therefore assert on the result before they use it.
    // The extra slashes check that a base address ending in them still joins.
    Conn connect() {
        auto c = Connect(hangGuard(std::chrono::seconds(20)), srv.url() + "//", "tok", nullptr);
        EXPECT_TRUE(c) << c.error().text();
        return c ? *c : Conn();
    }
    // Gives an empty frame when the read fails. A caller expecting a named type then fails its own
    // comparison too, instead of going on with stale data.
    Frame read(const Conn& c) {
        auto f = c.Read(hangGuard(std::chrono::seconds(10)));
        EXPECT_TRUE(f) << f.error().text();
        return f ? *f : Frame{};
    }
    // A plain socket server whose clients get what the test pushes.
    void rawSocket() { srv.websocket("/ws"); }
};

// Fails the test if anything is sent at all.
struct NoTransport : platform::http::Transport {
    // Atomic, so a request made from another thread would be counted as well.
    std::atomic<int> calls{0};
    platform::Expect<platform::http::Response> roundTrip(const platform::http::Request&) override {
        ++calls;
        // Made once: g++ 12 sees a literal's copy into a string inlined here as out of bounds.
        static const platform::Error none = platform::Error::make("no request expected");
        return std::unexpected(none);
    }
};

}  // namespace

TEST(WsAddress, Table) {
    struct Case {
        const char* world;
        const char* ticket;
        const char* want;
    };
    // In the first row https becomes wss, the path /api gives way to /ws, and the ticket's +, /
    // and = turn into %2B, %2F and %3D. User name, password and port stay; the old query and
    // fragment go. A space in the ticket is written as +, which is why a real + has to be escaped.
    const std::vector<Case> cases = {
        {"https://w.example:8443/api", "a+b/c=d", "wss://w.example:8443/ws?ticket=a%2Bb%2Fc%3Dd"},
        {"http://127.0.0.1:9000", "t", "ws://127.0.0.1:9000/ws?ticket=t"},
        {"HTTPS://user:pw@h.example/x/y?q=1#f", "t", "wss://user:pw@h.example/ws?ticket=t"},
        {"https://[::1]:443?x", "a b&c", "wss://[::1]:443/ws?ticket=a+b%26c"},
        {"https://h.example", "Az09-_.~", "wss://h.example/ws?ticket=Az09-_.~"},
    };
    for (const auto& c : cases) {
        auto a = WsAddress(c.world, c.ticket);
        ASSERT_TRUE(a) << c.world;
        EXPECT_EQ(*a, c.want);
    }
    // The socket's scheme and host come from the same reading as the secure-address check.
    const std::vector<std::pair<const char*, const char*>> tricky = {
        {"wss://h.example", "wss://h.example/ws?ticket=t"},
        {" https://h.example", "wss://h.example/ws?ticket=t"},
        {"ws://localhost:81/x", "ws://localhost:81/ws?ticket=t"},
        {"http://0x7f.1:9000", "ws://127.0.0.1:9000/ws?ticket=t"},
    };
    for (const auto& [world, want] : tricky) {
        auto a = WsAddress(world, "t");
        ASSERT_TRUE(a) << world << ": " << a.error().text();
        EXPECT_EQ(*a, want) << world;
    }
    // Refused in turn: no scheme, an empty host, a single slash, a port where the slashes belong,
    // and a scheme that is neither web nor socket.
    for (const char* world : {"h.example/ws", "https:///x", "https:/x://y", "https:18081", "ftp://h.example"})
        EXPECT_FALSE(WsAddress(world, "t")) << world;
}

TEST(FrameType, OnlyAnObjectsTextTypeCounts) {
    // The second row holds a nested type ahead of the outer one, so a plain text search for the
    // first "type" would answer "inner". Key case is ignored. A value that is not a string, a top
    // level that is not an object, and broken text give the empty type.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"type":"snapshot","entities":[]})", "snapshot"},
        {R"({"entities":[{"type":"inner"}],"type":"region"})", "region"},
        {R"({"Type":"me"})", "me"},
        {R"({"a":1})", ""},
        {R"({"type":5})", ""},
        {R"({"type":null})", ""},
        {R"({"type":{"x":"y"}})", ""},
        {R"([{"type":"me"}])", ""},
        {R"("type")", ""},
        {"not json", ""},
        // A bad byte or escape before the type does not hide it.
        {"{\"name\":\"Ren\xe9\",\"type\":\"change\"}", "change"},
        {R"({"name":"\uD800","type":"me"})", "me"},
        {"", ""},
    };
    for (const auto& [raw, want] : cases) EXPECT_EQ(FrameType(raw), want) << raw;
}

TEST(Connect, InsecureAddressSendsNothing) {
    auto none = std::make_shared<NoTransport>();
    qvtest::ScopedHooks hooks;
    // Installed before Connect, so a request that slipped past the address check would land in the
    // counter. The context needs no deadline, as the refusal comes before any waiting.
    hooks.replace(platform::http::transport, platform::http::setTransport, none);
    auto c = Connect(Context::background(), "http://world.example.com/", "secret", nullptr);
    ASSERT_FALSE(c);
    EXPECT_TRUE(c.error().is(ErrInsecureURL));
    EXPECT_EQ(none->calls, 0);
}

TEST_F(Play, ConnectPassesTheLineAndTheSocketCarriesFrames) {
    // Sets the play side up again, now with one wait in the line. The pointer must move to the new
    // state, since the ticket checks below read from it.
    play = fake::servePlay(srv, {.waits = 1, .token = "tok"});
    // The line's wait passes at once here; its table has tests of its own.
    qvtest::ScopedHooks hooks;
    hooks.replace(lineSleep, [](const Context& ctx, platform::Duration) { return !ctx.done(); });
    std::vector<std::pair<int, int>> heard;
    auto c = Connect(hangGuard(std::chrono::seconds(20)), World{.URL = srv.url() + "/"}, "tok",
                     [&](int p, int e) { heard.emplace_back(p, e); });
    ASSERT_TRUE(c) << c.error().text();
    // One wait in the line gives one call of the callback.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(play->openTickets(), 0u);  // the ticket was escaped and taken
    auto up = srv.requests("/ws");
    ASSERT_EQ(up.size(), 1u);
    // The ticket comes back from the query exactly as issued, which proves the escaping round
    // trip. The token is not repeated on the upgrade request.
    EXPECT_EQ(up[0].param("ticket"), play->lastTicket());
    EXPECT_FALSE(up[0].has("Authorization"));

    Map m;
    // These are the three opening frames, in this order, that other tests read and drop. The "me"
    // frame goes to its own parser, while the other two change the map.
    for (const char* want : {"snapshot", "vision", "me"}) {
        Frame f = read(*c);
        EXPECT_EQ(f.type, want);
        if (f.type == "me") {
            EXPECT_TRUE(MeMessage(f.raw));
        } else {
            EXPECT_TRUE(m.Apply(f.type, f.raw));
        }
    }
    EXPECT_EQ(m.Len(), 6u);
    EXPECT_TRUE(m.Fog());

    auto ctx = hangGuard(std::chrono::seconds(10));
    ASSERT_TRUE(c->RequestMe(ctx));
    EXPECT_EQ(read(*c).type, "me");
    // A view request is answered by two frames, region and then vision. Both have to be read here,
    // or the command's result below would be mistaken for the leftover one.
    ASSERT_TRUE(c->RequestView(ctx, 4, 0, 0, 10, 10));
    Frame region = read(*c);
    EXPECT_EQ(region.type, "region");
    ASSERT_TRUE(m.Apply(region.type, region.raw));
    EXPECT_EQ(read(*c).type, "vision");
    ASSERT_TRUE(c->Command(ctx, 9, "queue", {{"entity", 1}}));
    Frame res = read(*c);
    ASSERT_EQ(res.type, "result");
    auto r = ParseResult(res.raw);
    ASSERT_TRUE(r);
    // The result carries the id given to the command, which is how an answer is matched to its
    // request.
    EXPECT_EQ(r->ID, 9);
    ASSERT_TRUE(ParseQueue(r->Data));
    ASSERT_TRUE(c->SetFullVision(ctx, true));

    // A send can return before the server has read the message, so wait for all four: me, view,
    // queue and full_vision.
    ASSERT_TRUE(srv.waitReceived(4));
    auto got = srv.received();
    // Comparing parsed values keeps key order out of the test. The me and full_vision messages
    // carry no id, and a command's extra fields sit beside id and op rather than in an object of
    // their own.
    EXPECT_EQ(json::parse(got[0]), (json{{"op", "me"}}));
    EXPECT_EQ(json::parse(got[1]), (json{{"id", 4}, {"op", "view"}, {"x", 0}, {"y", 0}, {"x2", 10}, {"y2", 10}}));
    EXPECT_EQ(json::parse(got[2]), (json{{"id", 9}, {"op", "queue"}, {"entity", 1}}));
    EXPECT_EQ(json::parse(got[3]), (json{{"op", "full_vision"}, {"on", true}}));
    c->Close();
}

TEST_F(Play, LineRefusalAndBadTicketFail) {
    auto c = Connect(Context::background().withTimeout(std::chrono::seconds(20)), srv.url(), "wrong", nullptr);
    ASSERT_FALSE(c);
    // The refusal arrives as the typed error with its status, and the socket is never tried after
    // it.
    ASSERT_NE(c.error().as<Error>(), nullptr);
    EXPECT_EQ(c.error().as<Error>()->Status, 401);
    EXPECT_TRUE(srv.requests("/ws").empty());

    // A socket that refuses the upgrade fails the handshake.
    auto s = platform::ws::Socket::dial(Context::background().withTimeout(std::chrono::seconds(10)),
                                        srv.wsUrl() + "/ws?ticket=made-up");
    ASSERT_FALSE(s);
    // Dialled directly, without the join, so this 401 can only come from the upgrade itself. Here
    // the status is looked for in the text.
    EXPECT_NE(s.error().text().find("HTTP 401"), std::string::npos) << s.error().text();
}

TEST_F(Play, ReadKeepsFramesWithoutAType) {
    Conn c = connect();
    ASSERT_TRUE(c);
    for (int i = 0; i < 3; ++i) read(c);  // the opening frames
    const std::vector<std::string> odd = {R"({"a":1})", "[1,2]", "not json", R"({"type":7})"};
    // All are pushed before the first is read, so the loop below checks their order as well. Each
    // raw text must come back unchanged, even where it is not JSON.
    for (const auto& raw : odd) srv.push(raw);
    for (const auto& raw : odd) {
        Frame f = read(c);
        EXPECT_EQ(f.type, "");
        EXPECT_EQ(f.raw, raw);
    }
}

// 8 MiB passes; one byte more fails the read, ends the connection and crashes nothing.
TEST_F(Play, ReadLimit) {
    Conn c = connect();
    ASSERT_TRUE(c);
    for (int i = 0; i < 3; ++i) read(c);
    std::string head = R"({"type":"snapshot","pad":")", tail = R"("})";
    // The padding makes up whatever the JSON around it leaves: 26 bytes of head and 2 of tail, so
    // 8,388,608 - 28 = 8,388,580 letters. The limit counts the whole message, not just the value.
    std::string exact = head + std::string(ReadLimit - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(exact.size(), ReadLimit);
    srv.push(exact);
    Frame f = read(c);
    EXPECT_EQ(f.type, "snapshot");
    EXPECT_EQ(f.raw.size(), ReadLimit);

    // A trailing space keeps the text valid JSON, so only its size can make the read fail.
    srv.push(exact + " ");
    auto ctx = hangGuard(std::chrono::seconds(10));
    auto big = c.Read(ctx);
    ASSERT_FALSE(big);
    EXPECT_FALSE(big.error().is(platform::ErrDeadlineExceeded)) << "the limit, not the clock, ends the read";
    // The connection is over in both directions, so a later send has to fail too.
    EXPECT_FALSE(c.Read(ctx));
    EXPECT_FALSE(c.Send(ctx, json{{"op", "me"}}));
}

// A visit reads for hours on one context: each read's watch on it leaves with the read.
TEST_F(Play, ReadsOnALongLivedContextLeaveNoWatchersBehind) {
    Conn c = connect();
    ASSERT_TRUE(c);
    auto visit = Context::background().withCancel();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(c.Read(visit));  // the opening frames
    constexpr int frames = 100000;
    // Pushing from a second thread lets reads and pushes overlap, so a read may have to wait for
    // its frame or may find it ready.
    std::thread pusher([&] {
        for (int i = 0; i < frames; ++i) srv.push(R"({"type":"change","kind":"update","entity":{"id":1}})");
    });
    std::size_t most = 0;
    int got = 0;
    for (; got < frames; ++got) {
        // Leaves the loop instead of asserting: returning while the pusher is still joinable would
        // end the whole program.
        if (!c.Read(visit)) break;
        // Sampled after the read has returned, when its own watch should be gone. The peak is
        // kept, so a leak that is cleaned up later still shows.
        most = std::max(most, visit.watchers());
    }
    pusher.join();
    EXPECT_EQ(got, frames);
    EXPECT_EQ(most, 0u);
}

TEST_F(Play, SendsFromManyTasksArriveWhole) {
    Conn c = connect();
    ASSERT_TRUE(c);
    constexpr int tasks = 4, each = 40;
    std::vector<std::thread> ts;
    std::atomic<int> failed{0};
    // The thread number is captured by value, because the loop changes it while earlier threads
    // run.
    for (int t = 0; t < tasks; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < each; ++i) {
                // Lengths run from 1000 to 2443 bytes and each thread pads with its own letter, so
                // frames mixed on the wire would give broken JSON or lost ids. The ids cannot
                // collide, as i stays below 1000.
                Fields f = {{"pad", std::string(1000 + i * 37, 'a' + t)}};
                if (!c.Command(hangGuard(std::chrono::seconds(10)), t * 1000 + i, "note", f))
                    ++failed;
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(srv.waitReceived(tasks * each));
    std::set<std::int64_t> ids;
    for (const auto& raw : srv.received()) {
        // Parsing without exceptions turns a damaged message into a discarded value, which the
        // next check reports.
        json j = json::parse(raw, nullptr, false);
        ASSERT_TRUE(j.is_object()) << raw.substr(0, 80);
        ids.insert(j["id"].get<std::int64_t>());
    }
    EXPECT_EQ(ids.size(), size_t(tasks * each));
}

TEST_F(Play, CloseEndsAWaitingReadAndLaterCalls) {
    Conn c = connect();
    ASSERT_TRUE(c);
    for (int i = 0; i < 3; ++i) read(c);
    std::atomic<bool> failed{false};
    // The read must fail whether it is already waiting or starts only after the close. The thirty
    // seconds just bound a hang.
    std::thread reader([&] { failed = !c.Read(Context::background().withTimeout(std::chrono::seconds(30))); });
    ASSERT_TRUE(srv.waitClients(1));
    c.Close();
    reader.join();
    EXPECT_TRUE(failed);
    auto ctx = Context::background().withTimeout(std::chrono::seconds(5));
    EXPECT_FALSE(c.Read(ctx));
    EXPECT_FALSE(c.RequestMe(ctx));
    c.Close();  // twice is harmless

    // A default Conn has no socket behind it. Its calls must fail quietly, since this is also what
    // the fixture hands back when connecting fails.
    Conn none;
    EXPECT_FALSE(none.Read(ctx));
    EXPECT_FALSE(none.Send(ctx, json::object()));
    none.Close();
}

TEST_F(Play, ReadEndsWithItsContextOrTheServer) {
    Conn c = connect();
    ASSERT_TRUE(c);
    for (int i = 0; i < 3; ++i) read(c);
    auto ctx = Context::background().withCancel();
    // Cancelling may come before the read starts or during it, and both must give the same error.
    std::thread cancel([&] { ctx.cancel(); });
    auto r = c.Read(ctx);
    cancel.join();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is(platform::ErrCanceled)) << r.error().text();

    Conn d = connect();
    ASSERT_TRUE(d);
    for (int i = 0; i < 3; ++i) read(d);
    srv.closeClients();
    EXPECT_FALSE(d.Read(Context::background().withTimeout(std::chrono::seconds(10))));
}

TEST_F(Play, SecureAddressNeedsATlsPeer) {
    // The fake server speaks plain ws, so the TLS handshake must fail cleanly.
    std::string url = "wss://127.0.0.1:" + std::to_string(srv.port()) + "/ws";
    auto s = platform::ws::Socket::dial(Context::background().withTimeout(std::chrono::seconds(10)), url);
    ASSERT_FALSE(s);
    // The port does answer, so a refused connection cannot explain the failure. The text has to
    // name the TLS step.
    EXPECT_NE(s.error().text().find("tls"), std::string::npos) << s.error().text();
}
