// The local world keeps a player per account: a newcomer who joins plays its
// own player, with its name, race and zone and a castle of its own, on the
// socket as on the world's pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/game/conn.hpp"
#include "core/game/http.hpp"
#include "core/game/worlds.hpp"
#include "fake/roles.hpp"
#include "fake/server.hpp"
#include "platform/http.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct LocalPlayers : ::testing::Test {
    fake::Server login, world;
    fake::LocalGame game = fake::serveLocalGame(login, world);
    platform::Context ctx = platform::Context::background();

    void SetUp() override {
        ASSERT_TRUE(world.start());
        ASSERT_TRUE(login.start());
        fake::listLocalWorld(game, world.url());
    }
    game::World local() const {
        game::World w;
        w.ID = fake::localWorldID;
        w.URL = world.url();
        return w;
    }
    // Registers name as the client does; the session's token.
    std::string registerAccount(const std::string& name) {
        platform::http::Request r;
        r.method = "POST";
        r.url = login.url() + "/api/register";
        r.body = json{{"username", name}, {"email", name + "@example.com"}, {"credential", "Y3JlZA=="},
                      {"salt", "c2FsdA=="}, {"params", {{"m", 19456}, {"t", 2}, {"p", 1}}}}
                     .dump();
        r.headers.set("Content-Type", "application/json");
        auto res = platform::http::curlTransport()->roundTrip(r);
        EXPECT_TRUE(res && res->status == 200) << name;
        return res ? json::parse(res->body, nullptr, false).value("token", "") : "";
    }

    // One joined account on the world's socket, with what it has been told.
    struct Socket {
        game::Conn conn;
        json snapshot, me;
        std::int64_t next = 1;
        // Reads until a frame matches; that frame, or null when the connection ends first.
        json until(const std::function<bool(const json&)>& match) {
            auto bound = platform::Context::background().withTimeout(10s);
            while (auto f = conn.Read(bound)) {
                json j = json::parse(f->raw, nullptr, false);
                if (j.value("type", "") == "me") me = j["player"];
                if (match(j)) return j;
            }
            return nullptr;
        }
        json order(json m) {
            const std::int64_t id = next++;
            m["id"] = id;
            EXPECT_TRUE(conn.Send(platform::Context::background().withTimeout(10s), m));
            return until([&](const json& f) { return f.value("type", "") == "result" && f["id"] == id; });
        }
        // The entity of the last snapshot with this id.
        json entity(std::int64_t id) const {
            for (const auto& e : snapshot["entities"])
                if (e["id"] == id) return e;
            return nullptr;
        }
    };
    Socket play(const std::string& token) {
        Socket s;
        auto c = game::Connect(ctx.withTimeout(10s), world.url(), token, nullptr);
        EXPECT_TRUE(c) << (c ? "" : c.error().text());
        if (!c) return s;
        s.conn = *c;
        s.snapshot = s.until([](const json& f) { return f.value("type", "") == "snapshot"; });
        s.until([](const json& f) { return f.value("type", "") == "me"; });
        return s;
    }
};

const json& objects() {
    static const json book = fake::villageCatalogJSON();
    return book["objects"];
}

// The role and race the served rule book gives an object type.
std::pair<std::string, int> kindOf(std::int64_t type) {
    for (const auto& o : objects())
        if (o["id"] == type) return {o["role"].get<std::string>(), o["race"].get<int>()};
    return {"", 0};
}

TEST_F(LocalPlayers, EachNewAccountPlaysItsOwnPlayerWithTheRaceAndZoneItChose) {
    struct Case {
        std::string name;
        int race;
        std::int64_t zone;  // 0: the world chooses (its recommended zone, 1)
    } cases[] = {{"humphrey", 3, 2}, {"gretch", 2, 3}, {"nyx", 5, 0}, {"ogden", 4, 1}};
    std::vector<std::int64_t> ids;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string token = registerAccount(c.name);
        auto joined = game::Join(ctx, local(), token, c.race, int(c.zone));
        ASSERT_TRUE(joined && *joined) << (joined ? "" : joined.error().text());
        const std::int64_t zone = c.zone == 0 ? 1 : c.zone;

        // The world's pages and its socket tell the same player.
        auto who = game::WhoAmI(ctx, local(), token);
        ASSERT_TRUE(who);
        const json page = json::parse(who->Player);
        Socket s = play(token);
        for (const json& rec : {page, s.me}) {
            EXPECT_EQ(rec.value("handle", ""), c.name);
            EXPECT_EQ(rec.value("race", 0), c.race);
            ASSERT_EQ(rec["castles"].size(), 1u) << rec;
            EXPECT_EQ(rec["castles"][0]["zone"], zone);
        }
        EXPECT_EQ(page["id"], s.me["id"]);
        EXPECT_NE(s.me.value("id", std::int64_t(0)), 7) << "not the seeded player";
        ids.push_back(s.me["id"]);

        // Its castle stands on the map where its record says, of its own race, in its zone.
        const json& home = s.me["castles"][0];
        json castle;
        for (const auto& e : s.snapshot["entities"])
            if (e["x"] == home["x"] && e["y"] == home["y"]) castle = e;
        ASSERT_TRUE(castle.is_object()) << home;
        EXPECT_EQ(castle["owner"], s.me["id"]);
        EXPECT_EQ(castle["zone"], zone);
        EXPECT_EQ(kindOf(castle["type"]), std::pair(std::string("castle"), c.race));

        // Whatever its race, the rule book lets it build: a house of its own race in its territory.
        std::int64_t house = 0;
        for (const auto& o : objects())
            if (o["race"] == c.race && o["role"] == "house") house = o["id"];
        ASSERT_NE(house, 0);
        const json built =
            s.order({{"op", "build"}, {"type", house}, {"x", home["x"]}, {"y", home["y"].get<int>() + 3}});
        EXPECT_TRUE(built.value("ok", false)) << built;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "one player per account";
    // The seeded player keeps its name.
    EXPECT_EQ(*game::PlayerHandle(ctx, local(), registerAccount("onlooker"), 7), "Tester");
}

TEST_F(LocalPlayers, AnOrderOfOnePlayerDoesNotMoveAnothersTroops) {
    const std::string first = registerAccount("first"), second = registerAccount("second");
    ASSERT_TRUE(game::Join(ctx, local(), first, 1, 2));
    ASSERT_TRUE(game::Join(ctx, local(), second, 2, 2));
    Socket a = play(first), b = play(second);
    auto unitsOf = [](const json& ents, const json& owner) {
        std::vector<json> out;
        for (const auto& e : ents)
            if (e["class"] == "unit" && e["owner"] == owner) out.push_back(e);
        return out;
    };
    const auto mine = unitsOf(a.snapshot["entities"], a.me["id"]);
    const auto theirs = unitsOf(b.snapshot["entities"], b.me["id"]);
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());
    EXPECT_NE(a.me["castles"][0], b.me["castles"][0]) << "two castles in one zone stand apart";

    // The second player orders the first one's unit: refused, and the unit stays.
    const json& unit = mine.front();
    const json refused = b.order({{"op", "move"}, {"entity", unit["id"]}, {"x", unit["x"].get<int>() + 1},
                                  {"y", unit["y"]}, {"confirm", true}});
    EXPECT_FALSE(refused.value("ok", true)) << refused;
    const json after = play(first).entity(unit["id"]);
    EXPECT_EQ(after["x"], unit["x"]);
    EXPECT_EQ(after["y"], unit["y"]);
    EXPECT_FALSE(after.contains("move")) << after;

    // Its own unit it may send.
    const json& own = theirs.front();
    const json sent = b.order({{"op", "move"}, {"entity", own["id"]}, {"x", own["x"].get<int>() + 1},
                               {"y", own["y"]}, {"confirm", true}});
    EXPECT_TRUE(sent.value("ok", false)) << sent;
}

TEST_F(LocalPlayers, AnAccountThatHasNotJoinedGetsNoPlaceOnTheSocket) {
    const std::string token = registerAccount("stranger");
    auto c = game::Connect(ctx.withTimeout(10s), world.url(), token, nullptr);
    ASSERT_FALSE(c);
    EXPECT_EQ(c.error().as<game::Error>()->Status, 403) << c.error().text();
}

}  // namespace
