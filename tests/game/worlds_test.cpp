/*
 * Checks the calls to the login and world servers by looking at both their decoded results and the
 * requests that arrived. WorldCalls sets single answers on one fake server, so odd and broken
 * bodies can be tried one at a time. WorldRoad instead runs a login server and a world server over
 * shared stores, so a join at the world shows in the login server's list, and a session removed
 * from the login store is refused at the world. HTTP refusals are expected as game::Error with the
 * status and code, while a refused address must fail before anything is sent.
 */
#include "common/counting_transport.hpp"
#include "common/hooks.hpp"
#include "core/game/worlds.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include "core/game/http.hpp"
#include "fake/login_routes.hpp"
#include "fake/server.hpp"
#include "fake/world_routes.hpp"
#include "platform/http.hpp"

namespace {

using platform::json;

// One scripted world server; the calls' answers are set per test.
class WorldCalls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(srv.start());
        w.ID = "w1";
        // The address is read only after start, when the server is running.
        w.URL = srv.url();
    }
    platform::Context ctx = platform::Context::background();
    fake::Server srv;
    game::World w;
};

TEST_F(WorldCalls, JoinTreatsOnlyA409MentioningAlreadyAsJoined) {
    struct Case {
        int status;
        const char* code;
        bool isError;
    };
    for (auto c : {
             // The status and the code must both fit: a 409 counts as joined when its code
             // contains "already" at any place, while a 403 with the very same code stays an
             // error.
             Case{409, "already_joined", false},
             Case{409, "player_already_exists", false},
             Case{409, "joined_already", false},
             Case{409, "zone_full", true},
             Case{409, "", true},
             Case{403, "already_joined", true},
             Case{403, "banned", true},
         }) {
        srv.reply("POST", "/api/join", fake::Reply::json(c.status, {{"error", c.code}}));
        auto r = game::Join(ctx, w, "tok", 2, 0);
        if (!c.isError) {
            ASSERT_TRUE(r) << c.status << " " << c.code << ": " << r.error().text();
            // Join has three outcomes: true for a new join, false for a player who was there
            // before, and an error. Callers must not take false for a failure.
            EXPECT_FALSE(*r) << "joined before, not by this call";
            continue;
        }
        ASSERT_FALSE(r) << c.status << " " << c.code;
        auto e = r.error().as<game::Error>();
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Status, c.status);
        EXPECT_EQ(e->Code, c.code);
    }
    // The body is empty on purpose: status 200 alone means joined, and no JSON is needed.
    srv.reply("POST", "/api/join", fake::Reply::text(200, ""));
    auto r = game::Join(ctx, w, "tok", 2, 0);
    ASSERT_TRUE(r);
    EXPECT_TRUE(*r);
}

TEST_F(WorldCalls, JoinSendsTheZoneOnlyWhenAboveZero) {
    srv.reply("POST", "/api/join", fake::Reply::json(200, {{"ok", true}}));
    struct Case {
        int zone;
        json body;
    };
    // Zones 0 and -2 leave the key out altogether instead of sending the number. The whole body is
    // compared, so a stray "zone": 0 would fail.
    for (const auto& c : {Case{0, {{"race", 4}}}, Case{-2, {{"race", 4}}}, Case{3, {{"race", 4}, {"zone", 3}}}}) {
        // The server keeps the requests of earlier rounds, so they are cleared for the count of
        // one to hold.
        srv.clearRequests();
        ASSERT_TRUE(game::Join(ctx, w, "tok", 4, c.zone));
        auto seen = srv.requests("/api/join");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].json(), c.body) << "zone " << c.zone;
        EXPECT_EQ(seen[0].header("Authorization"), "Bearer tok");
    }
}

TEST_F(WorldCalls, PlayerHandle) {
    // Three kinds of answer: a name, a 200 with an empty or missing name, and a 404 for other ids.
    srv.route("GET", "/api/player/*", [](const fake::Request& r) {
        if (r.path == "/api/player/7") return fake::Reply::json(200, {{"handle", "Ada"}});
        if (r.path == "/api/player/42") return fake::Reply::json(200, {{"handle", ""}});
        if (r.path == "/api/player/43") return fake::Reply::json(200, {{"id", 43}});
        return fake::Reply::json(404, {{"error", "not_found"}});
    });
    auto nature = game::PlayerHandle(ctx, w, "tok", 0);
    ASSERT_TRUE(nature);
    EXPECT_EQ(*nature, "Nature");
    EXPECT_EQ(srv.requestCount(), 0u) << "nature's owner is known without asking";

    EXPECT_EQ(game::PlayerHandle(ctx, w, "tok", 7).value_or("?"), "Ada");
    // An empty handle and a missing one both fall back to "player" and the id, so a caller gets
    // something to show.
    EXPECT_EQ(game::PlayerHandle(ctx, w, "tok", 42).value_or("?"), "player 42");
    EXPECT_EQ(game::PlayerHandle(ctx, w, "tok", 43).value_or("?"), "player 43");
    // The fallback covers only successful answers. An unknown player stays an error, so a caller
    // can tell it from a nameless one.
    auto missing = game::PlayerHandle(ctx, w, "tok", 9);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().as<game::Error>()->Status, 404);
}

TEST_F(WorldCalls, TrailingSlashesOfTheAddressAreDropped) {
    srv.reply("GET", "/api/me", fake::Reply::json(200, {{"joined", false}}));
    for (const char* tail : {"", "/", "//"}) {
        srv.clearRequests();
        game::World slashed = w;
        // Without the trimming, "//" plus the path would ask for "///api/me", which the server
        // does not route.
        slashed.URL = srv.url() + tail;
        ASSERT_TRUE(game::WhoAmI(ctx, slashed, "tok")) << tail;
        auto seen = srv.requests();
        ASSERT_EQ(seen.size(), 1u);
        // The target is compared as it was sent, so a doubled slash cannot hide behind a route
        // that still matches.
        EXPECT_EQ(seen[0].target, "/api/me") << tail;
    }
}

TEST_F(WorldCalls, WhoAmIKeepsThePlayerUndecoded) {
    srv.script("GET", "/api/me",
               {fake::Reply::json(200, {{"account", {{"id", "a-9"}, {"username", "ada"}, {"role", "player"}}},
                                        {"world", "w1"},
                                        {"joined", false},
                                        {"player", nullptr}}),
                fake::Reply::json(200, {{"account", {{"id", 12}}}, {"joined", true}, {"player", {{"id", 5}}}})});
    auto first = game::WhoAmI(ctx, w, "tok");
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->Account.ID, "a-9");
    EXPECT_EQ(first->Account.Username, "ada");
    EXPECT_EQ(first->World, "w1");
    EXPECT_FALSE(first->Joined);
    // Player holds JSON text, not a decoded value, so a null player is the four letters null and
    // not an empty string.
    EXPECT_EQ(first->Player, "null");

    auto second = game::WhoAmI(ctx, w, "tok");
    ASSERT_TRUE(second);
    // The account id is a string in the first answer and a number here. It keeps the type it came
    // with, so code that uses it must cope with both.
    EXPECT_EQ(second->Account.ID, 12);
    EXPECT_TRUE(second->Joined);
    // Parsed before comparing, so the test does not depend on spacing or key order in the kept
    // text.
    EXPECT_EQ(json::parse(second->Player), json({{"id", 5}}));
}

// A player nested past any record is refused where it is read, before it is
// copied or written out again; bad bytes in it are mended.
TEST_F(WorldCalls, WhoAmIRefusesADeepPlayerAndMendsBadBytes) {
    // The 150000 brackets are never closed, so the text is also malformed. The reader must stop at
    // its depth limit on the way in; reading on to the end would give a syntax error instead of
    // ErrJSONTooDeep.
    srv.script("GET", "/api/me",
               {fake::Reply::text(200, R"({"joined":true,"player":{"x":)" + std::string(150000, '[') + "}}",
                                  "application/json"),
                fake::Reply::text(200, "{\"joined\":true,\"player\":{\"id\":5,\"handle\":\"B\xf6\"}}",
                                  "application/json")});
    auto deep = game::WhoAmI(ctx, w, "tok");
    ASSERT_FALSE(deep);
    EXPECT_TRUE(deep.error().is(platform::ErrJSONTooDeep)) << deep.error().text();
    auto mended = game::WhoAmI(ctx, w, "tok");
    ASSERT_TRUE(mended) << mended.error().text();
    // The single byte F6 is not valid UTF-8 and becomes U+FFFD, while the id beside it is kept.
    EXPECT_EQ(json::parse(mended->Player), json({{"id", 5}, {"handle", "B\uFFFD"}}));
}

TEST_F(WorldCalls, PersonaCalls) {
    srv.script("GET", "/api/persona",
               {fake::Reply::json(200, {{"persona", nullptr}}), fake::Reply::json(200, json::object()),
                fake::Reply::json(200, {{"persona", {{"id", 31}, {"username", "Scout"}}}})});
    // A null persona and an absent key both mean that there is none yet: a success holding an
    // empty optional, not an error. The slash added to the address must not matter here either.
    for (int i = 0; i < 2; ++i) {
        auto none = game::GetPersona(ctx, srv.url() + "/", "tok");
        ASSERT_TRUE(none) << none.error().text();
        EXPECT_FALSE(none->has_value());
    }
    auto one = game::GetPersona(ctx, srv.url(), "tok");
    ASSERT_TRUE(one && one->has_value());
    EXPECT_EQ((*one)->ID, 31u);
    EXPECT_EQ((*one)->Username, "Scout");

    srv.reply("POST", "/api/persona", fake::Reply::json(409, {{"error", "persona_exists"}}));
    // Unlike Join, this call passes the 409 on as an error, so the caller has to look at the code
    // to learn that a persona exists.
    auto exists = game::CreatePersona(ctx, srv.url(), "tok", "Scout");
    ASSERT_FALSE(exists);
    EXPECT_EQ(exists.error().as<game::Error>()->Code, "persona_exists");
    // GET and POST share this path, so the earlier reads are in the list too, and back picks the
    // request just made.
    EXPECT_EQ(srv.requests("/api/persona").back().json(), json({{"username", "Scout"}}));

    // An id beyond 32 bits is a malformed answer, not a wrapped number.
    srv.reply("POST", "/api/persona", fake::Reply::json(200, {{"persona", {{"id", 4294967296LL}}}}));
    // 4294967296 is 2 to the power of 32, which would turn into 0 if cut to 32 bits.
    EXPECT_FALSE(game::CreatePersona(ctx, srv.url(), "tok", "Scout"));

    srv.reply("POST", "/api/persona/session", fake::Reply::json(200, {{"token", "persona-token"}}));
    EXPECT_EQ(game::PersonaSession(ctx, srv.url(), "tok").value_or(""), "persona-token");
    EXPECT_EQ(srv.requests("/api/persona/session").back().body, "");
}

TEST_F(WorldCalls, ListAnswers) {
    srv.script("GET", "/api/worlds",
               {fake::Reply::json(200, json::object()),
                fake::Reply::json(200, {{"worlds",
                                         {{{"id", "w1"}, {"name", "Avalon"}, {"url", "https://a.example"},
                                           {"players", 12}, {"joined", true}, {"rules_differ", true}, {"speed", 3}}}}}),
                fake::Reply::json(200, {{"worlds", {{{"id", "w1"}, {"players", "many"}}}}})});
    // An answer without the worlds key is an empty list, not a failure.
    auto empty = game::Worlds(ctx, srv.url(), "tok");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    auto one = game::Worlds(ctx, srv.url(), "tok");
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1u);
    const auto& a = (*one)[0];
    EXPECT_EQ(a.Name, "Avalon");
    EXPECT_EQ(a.URL, "https://a.example");
    EXPECT_EQ(a.Players, 12);
    EXPECT_TRUE(a.Joined);
    EXPECT_TRUE(a.RulesDiffer);
    EXPECT_EQ(a.Speed, 3);
    // One bad entry fails the whole call; it is not skipped or filled with a default.
    EXPECT_FALSE(game::Worlds(ctx, srv.url(), "tok")) << "a wrong type fails the list";

    srv.reply("GET", "/api/join-zones",
              fake::Reply::json(200, {{"zones", {{{"number", 2}, {"name", "North"}, {"players", 3},
                                                  {"percent", 37.5}, {"recommended", true}}}}}));
    auto zones = game::JoinZones(ctx, w, "tok");
    ASSERT_TRUE(zones);
    ASSERT_EQ(zones->size(), 1u);
    EXPECT_EQ((*zones)[0].Number, 2);
    EXPECT_EQ((*zones)[0].Name, "North");
    // The share can be fractional, so it must not pass through an integer, which would make 37.5
    // into 37.
    EXPECT_DOUBLE_EQ((*zones)[0].Percent, 37.5);
    EXPECT_TRUE((*zones)[0].Recommended);
}

TEST(WorldsInsecure, PlainHttpToAPublicHostSendsNothing) {
    // Wraps the transport in use at this moment, so it must be built before the replacement below
    // puts it in that one's place.
    auto counting = std::make_shared<qvtest::CountingTransport>(platform::http::transport());
    qvtest::ScopedHooks hooks;
    hooks.replace(platform::http::transport, platform::http::setTransport, counting);
    auto ctx = platform::Context::background();
    auto list = game::Worlds(ctx, "http://login.example.com/", "tok");
    game::World w{.ID = "w", .URL = "http://world.example.com"};
    auto join = game::Join(ctx, w, "tok", 1, 2);
    ASSERT_FALSE(list);
    EXPECT_TRUE(list.error().is(game::ErrInsecureURL));
    ASSERT_FALSE(join);
    EXPECT_TRUE(join.error().is(game::ErrInsecureURL));
    // An error alone could also come from a failed connection. The zero count proves that both
    // calls, and the token with them, stopped before the transport.
    EXPECT_EQ(counting->calls, 0);
}

// The login server and one world server as they serve each other's tokens.
class WorldRoad : public ::testing::Test {
protected:
    void SetUp() override {
        fake::loginRoutes(login, logins);
        fake::worldListRoutes(login, logins, worlds);
        fake::worldRoutes(world, "w1", logins, worlds);
        ASSERT_TRUE(login.start());
        ASSERT_TRUE(world.start());
        // Needs the world's address, so the server is started first. The slash at the end travels
        // through the list into the later calls, which must drop it.
        fake::FakeWorld w{.id = "w1", .name = "Avalon", .url = world.url() + "/", .speed = 2};
        w.zones = {{1, "North", 4, 40, false}, {2, "South", 1, 10, true}};
        worlds->addWorld(w);
        // Puts the account and its session straight into the store, so the tests have a valid
        // token without going through a sign-in. The expiry is the largest int64, so the session
        // does not run out.
        auto id = logins->with([](fake::LoginState& st) {
            fake::LoginAccount a{.id = st.nextID++, .username = "ada"};
            st.accounts[a.id] = a;
            st.sessions["tok-ada"] = {.token = "tok-ada", .account = a.id, .expires = INT64_MAX};
            return a.id;
        });
        (void)id;
    }
    platform::Context ctx = platform::Context::background();
    // Both servers are given this store, which is how the world can check a token that the login
    // side holds.
    std::shared_ptr<fake::LoginStore> logins = std::make_shared<fake::LoginStore>();
    std::shared_ptr<fake::WorldStore> worlds = std::make_shared<fake::WorldStore>();
    fake::Server login, world;
};

TEST_F(WorldRoad, ListWhoAmIJoinAndJoinAgain) {
    auto list = game::Worlds(ctx, login.url(), "tok-ada");
    ASSERT_TRUE(list) << list.error().text();
    ASSERT_EQ(list->size(), 1u);
    // Uses the world just as the list gave it, so the address from the login server is itself
    // tested by the calls that follow.
    game::World w = (*list)[0];
    EXPECT_FALSE(w.Joined);
    EXPECT_EQ(w.Speed, 2);

    auto me = game::WhoAmI(ctx, w, "tok-ada");
    ASSERT_TRUE(me) << me.error().text();
    EXPECT_FALSE(me->Joined);
    EXPECT_EQ(me->Account.Username, "ada");

    auto zones = game::JoinZones(ctx, w, "tok-ada");
    ASSERT_TRUE(zones);
    ASSERT_EQ(zones->size(), 2u);

    auto joined = game::Join(ctx, w, "tok-ada", 3, 2);
    ASSERT_TRUE(joined) << joined.error().text();
    EXPECT_TRUE(*joined);
    // The same join a second time must come back as a success with false, here through the fake
    // world's own answer and not a scripted one.
    auto again = game::Join(ctx, w, "tok-ada", 3, 2);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_FALSE(*again);

    // Asked again because me is a copy of the earlier answer and does not change with the join.
    me = game::WhoAmI(ctx, w, "tok-ada");
    ASSERT_TRUE(me);
    EXPECT_TRUE(me->Joined);
    auto player = json::parse(me->Player);
    EXPECT_EQ(player["race"], 3);
    EXPECT_EQ(player["zone"], 2);
    EXPECT_EQ(game::PlayerHandle(ctx, w, "tok-ada", player["id"].get<std::int64_t>()).value_or(""), "ada");
    // The list is fetched again from the login server, which was not told of the join by this
    // client. It sees it through the worlds store that both servers share.
    EXPECT_TRUE(game::Worlds(ctx, login.url(), "tok-ada").value()[0].Joined);
}

TEST_F(WorldRoad, TheWorldTakesOnlyTokensTheLoginServerIssued) {
    game::World w{.ID = "w1", .URL = world.url()};
    // A missing token and an invented one get the same 401, so neither is treated as a guest.
    for (const char* token : {"", "forged"}) {
        auto me = game::WhoAmI(ctx, w, token);
        ASSERT_FALSE(me) << token;
        EXPECT_EQ(me.error().as<game::Error>()->Status, 401);
        EXPECT_FALSE(game::Join(ctx, w, token, 1, 0));
    }
    // Signing out on the login server ends the token at the world too.
    logins->with([](fake::LoginState& st) { return st.sessions.erase("tok-ada"); });
    // The same token is valid until the erase, so the world must look the session up on this call
    // and not rely on an earlier check.
    EXPECT_FALSE(game::WhoAmI(ctx, w, "tok-ada"));
}

}  // namespace
