// The local world keeps a player per account: a newcomer who joins plays its
// own player, with its name, race and zone and a castle of its own, on the
// socket as on the world's pages; its empire, invitations, chat, mail,
// rankings row and score are its own, and nothing another account does
// changes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <utility>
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
    // A world page as the client asks for it: the status and the body.
    std::pair<int, json> call(const std::string& method, const std::string& path, const std::string& token,
                              const json& body = nullptr) {
        platform::http::Request r;
        r.method = method;
        r.url = world.url() + path;
        if (!body.is_null()) {
            r.body = body.dump();
            r.headers.set("Content-Type", "application/json");
        }
        r.headers.set("Authorization", "Bearer " + token);
        auto res = platform::http::curlTransport()->roundTrip(r);
        EXPECT_TRUE(res) << method << " " << path;
        if (!res) return {0, nullptr};
        return {res->status, json::parse(res->body, nullptr, false)};
    }
    json get(const std::string& path, const std::string& token) { return call("GET", path, token).second; }
    // Registers name and joins the world in zone; the session's token.
    std::string newPlayer(const std::string& name, int race, int zone) {
        const std::string token = registerAccount(name);
        auto joined = game::Join(ctx, local(), token, race, zone);
        EXPECT_TRUE(joined && *joined) << name;
        return token;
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
        // It stands in the zone of its cell, the castle's.
        const json added = s.until([](const json& f) { return f.value("type", "") == "change"; });
        EXPECT_EQ(added["entity"]["zone"], zone) << added;

        // Its profile tells its race and its castle, which it may name.
        const json prof = s.order({{"op", "profile"}, {"to_id", s.me["id"]}});
        EXPECT_EQ(prof["data"]["race"], c.race) << prof;
        ASSERT_EQ(prof["data"]["castles"].size(), 1u) << prof;
        EXPECT_EQ(prof["data"]["castles"][0]["zone"], zone);
        const json named = s.order({{"op", "castle_name"}, {"entity", castle["id"]}, {"text", "Home"}});
        EXPECT_TRUE(named.value("ok", false)) << named;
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

// Two accounts in one world: what the neighbours offer each is its own, and
// what one does reaches the other only where it is meant to.
TEST_F(LocalPlayers, TwoAccountsNeverSeeOrChangeEachOthersEmpireChatMailOrScore) {
    const std::string ann = newPlayer("ann", 4, 3), bob = newPlayer("bob", 2, 2);
    Socket a = play(ann), b = play(bob);
    const std::int64_t annID = a.me["id"], bobID = b.me["id"];

    // Each is invited by the neighbours' empires, and accepting makes only the one who accepts a member.
    auto invitations = [&](const std::string& token) {
        std::vector<std::string> out;
        const json page = get("/api/empire", token);
        for (const auto& inv : page["invitations"])
            out.push_back(inv["tag"].get<std::string>() + " by " + inv["sender"].get<std::string>());
        return out;
    };
    const std::vector<std::string> offered{"NR by Mira", "GV by Edda"};
    EXPECT_EQ(invitations(bob), offered);
    std::uint64_t nr = 0;
    const json invited = get("/api/empire", ann);
    for (const auto& inv : invited["invitations"])
        if (inv["tag"] == "NR") nr = inv["empire"];
    ASSERT_NE(nr, 0u) << invited;
    EXPECT_EQ(call("POST", "/api/empire/accept", ann, {{"empire", nr}}).first, 200);
    const json mine = get("/api/empire", ann)["empire"];
    EXPECT_EQ(mine["tag"], "NR");
    EXPECT_EQ(mine["log"].back()["text"], "ann joined.");
    json members = json::array();
    for (const auto& m : mine["roster"]) members.push_back(m["handle"]);
    EXPECT_TRUE(std::ranges::count(members, "ann")) << members;
    EXPECT_FALSE(std::ranges::count(members, "bob")) << members;
    EXPECT_FALSE(std::ranges::count(members, "Tester")) << members;
    EXPECT_EQ(invitations(bob), offered) << "bob's invitations stay";
    EXPECT_EQ(get("/api/empire", bob)["empire"], json::object()) << "and bob is in no empire";
    // The record and the empire agree: the forum is ann's, not bob's.
    EXPECT_EQ(play(ann).me["empire"], "NR");
    EXPECT_EQ(play(bob).me.value("empire", ""), "");
    EXPECT_EQ(call("GET", "/api/forum", ann).first, 200);
    EXPECT_EQ(call("GET", "/api/forum", bob).first, 403);

    // A direct line reaches its two ends; a global line everyone. Mira, named
    // in the global line, answers ann alone.
    const json said = a.order({{"op", "chat"}, {"channel", "direct"}, {"to_id", 8}, {"text", "Hello there"}});
    ASSERT_TRUE(said.value("ok", false)) << said;
    for (const char* line : {"Is Mira around?", "Good day"}) {
        a.order({{"op", "chat"}, {"channel", "global"}, {"text", line}});
        const json heard = b.until([](const json& f) { return f.value("type", "").starts_with("chat"); });
        EXPECT_EQ(heard["message"]["text"], line) << "bob hears nothing of ann's talk with Mira: " << heard;
    }
    auto history = [&](const std::string& token) {
        std::vector<std::string> out;
        const json page = get("/api/chat/history?channel=direct&with_name=Mira&limit=50", token);
        for (const auto& l : page["messages"])
            out.push_back(l["from"]["handle"].get<std::string>() + ": " + l["text"].get<std::string>());
        return out;
    };
    EXPECT_EQ(history(ann), (std::vector<std::string>{"Mira: Welcome to the neighbourhood!", "ann: Hello there",
                                                      "Mira: You called, @ann? I am by the lake."}));
    EXPECT_EQ(history(bob), (std::vector<std::string>{"Mira: Welcome to the neighbourhood!"}));
    EXPECT_EQ(get("/api/chat/zones", ann)["zones"], json::array({3}));
    EXPECT_EQ(get("/api/chat/zones", bob)["zones"], json::array({2}));

    // Mail: each finds the neighbours' letters; the neighbours answer, an account's player does not.
    auto inbox = [&](const std::string& token) {
        std::vector<std::string> out;
        const json page = get("/api/messages?box=inbox&per_page=100", token);
        for (const auto& m : page["messages"])
            out.push_back(m["from"].get<std::string>() + ": " + m["title"].get<std::string>());
        return out;
    };
    const auto bobsLetters = inbox(bob);
    EXPECT_EQ(inbox(ann), bobsLetters);
    EXPECT_FALSE(std::ranges::count(bobsLetters, "System: Gold mine finished")) << "the seeded village's notices";
    EXPECT_EQ(call("POST", "/api/messages/send", ann, {{"to", "Mira"}, {"title", "Iron"}, {"body", "Soon."}}).first,
              200);
    EXPECT_EQ(call("POST", "/api/messages/send", ann, {{"to", "bob"}, {"title", "Hello"}, {"body", "Neighbour!"}}).first,
              200);
    EXPECT_EQ(inbox(ann).front(), "Mira: Re: Iron");
    EXPECT_EQ(inbox(ann).size(), bobsLetters.size() + 1) << "bob answers for himself";
    EXPECT_EQ(inbox(bob).front(), "ann: Hello");
    EXPECT_EQ(inbox(bob).size(), bobsLetters.size() + 1);

    // Both are ranked, found by name and given one score wherever it shows.
    auto rankRow = [&](const std::string& token, std::int64_t who) {
        const json rows = get("/api/ranking?limit=100", token)["ranking"];
        for (const auto& r : rows)
            if (r["player"] == who) return r;
        return json();
    };
    const json annRow = rankRow(ann, annID), bobRow = rankRow(bob, bobID);
    ASSERT_TRUE(annRow.is_object() && bobRow.is_object()) << "each finds its own place";
    EXPECT_EQ(annRow["score"], a.me["score"]) << "the record's score";
    EXPECT_EQ(bobRow["score"], b.me["score"]);
    EXPECT_EQ(bobRow["rank"].get<int>(), annRow["rank"].get<int>() + 1) << "one after the other, as they joined";
    const json prof = a.order({{"op", "profile"}, {"to", "BOB"}});
    ASSERT_TRUE(prof.value("ok", false)) << prof;
    EXPECT_EQ(prof["data"]["id"], bobID);
    EXPECT_EQ(prof["data"]["score"], bobRow["score"]);
    EXPECT_EQ(prof["data"]["relation"], "none");
    EXPECT_EQ(*game::PlayerHandle(ctx, local(), bob, annID), "ann");
    // The world map names the other's castle by the other's name.
    const json overview = b.order({{"op", "minimap"}});
    EXPECT_EQ(overview["data"]["owners"][std::to_string(annID)]["handle"], "ann") << overview["data"]["owners"];
}

// The ranking lists the first ones asked for; a player further down finds its own place after them.
TEST_F(LocalPlayers, ANewPlayerFindsItsOwnPlaceInTheRanking) {
    const std::string token = newPlayer("late", 1, 2);
    const json me = play(token).me;
    const json rows = get("/api/ranking?limit=5", token)["ranking"];
    ASSERT_EQ(rows.size(), 6u) << rows;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[i]["rank"], i + 1);
    EXPECT_EQ(rows[5]["player"], me["id"]);
    EXPECT_GT(rows[5]["rank"].get<int>(), 5);
    // Another's list does not carry it.
    const json others = get("/api/ranking?limit=5", newPlayer("later", 1, 2))["ranking"];
    for (const auto& r : others) EXPECT_NE(r["player"], me["id"]);
}

// A player named in a blocked list or a mute is hidden only from the one who chose it.
TEST_F(LocalPlayers, AMuteOrBlockKeepsLinesOnlyFromTheOneWhoChoseIt) {
    const std::string ann = newPlayer("ann", 1, 2), bob = newPlayer("bob", 1, 2);
    Socket a = play(ann), b = play(bob);
    const json muted = a.order({{"op", "mute"}, {"to_id", 8}});
    ASSERT_TRUE(muted.value("ok", false)) << muted;
    game.play->chat().say(world, "global", 8, "", "Fresh fish at the lake.");
    game.play->chat().say(world, "global", 11, "", "Northreach, to the walls.");
    EXPECT_EQ(a.until([](const json& f) { return f.value("type", "") == "chat"; })["message"]["text"],
              "Northreach, to the walls.");
    EXPECT_EQ(b.until([](const json& f) { return f.value("type", "") == "chat"; })["message"]["text"],
              "Fresh fish at the lake.");
    const json prof = b.order({{"op", "profile"}, {"to_id", 8}});
    EXPECT_FALSE(prof["data"].value("muted", true)) << "bob mutes nobody";
}

// The neighbours' trade offer in the chat goes to whoever came last, not to the seeded player.
TEST_F(LocalPlayers, TheNeighboursOfferTheirTradeToWhoeverCameLast) {
    Socket a = play(newPlayer("ann", 1, 2));
    fake::neighbourSays(game, world, 2);
    EXPECT_EQ(a.until([](const json& f) { return f.value("type", "") == "chat"; })["message"]["text"],
              "@ann, care to trade wood for iron?");
}

// A letter to a player who has not come yet waits at the top of its inbox,
// above the neighbours' letters that greet it when it comes.
TEST_F(LocalPlayers, ALetterWaitsAboveTheGreetingsOfAPlayerWhoComesLater) {
    const std::string ann = newPlayer("ann", 1, 2), dora = registerAccount("dora");
    const std::uint64_t account = game::WhoAmI(ctx, local(), dora)->Account.ID.get<std::uint64_t>();
    const std::int64_t id = game.worlds->addPlayer(fake::localWorldID, account, "dora", 3);
    game.play->addPlayer({id, "dora", 3, 2});
    EXPECT_EQ(call("POST", "/api/messages/send", ann, {{"to", "dora"}, {"title", "Hi"}, {"body", "Welcome!"}}).first,
              200);
    const json page = get("/api/messages?box=inbox&per_page=100", dora);
    ASSERT_GT(page["messages"].size(), 1u) << page;
    EXPECT_EQ(page["messages"][0]["title"], "Hi");
}

}  // namespace
