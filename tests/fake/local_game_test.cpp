// The local game as a newcomer meets it: a new account is told how to verify
// its address and gets into the worlds once it has; the console's figures of
// the local world count the players and the visits that really happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "common/fake_session.hpp"
#include "common/temp_dir.hpp"
#include "common/until.hpp"
#include "core/game/conn.hpp"
#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "core/auth/device.hpp"
#include "fake/admin_routes.hpp"
#include "fake/local_state.hpp"
#include "fake/login_mail.hpp"
#include "fake/roles.hpp"
#include "fake/server.hpp"
#include "platform/http.hpp"

namespace localGameTest {

using nlohmann::json;
namespace http = platform::http;

// The local login and world servers, started, with the e-mails the login server sends kept.
struct localGame : ::testing::Test {
    // Declared ahead of game, whose initializer takes both servers. The test framework makes a new
    // fixture for each test, so accounts and mails don't carry over from one test to the next.
    fake::Server login, world;
    fake::LocalGame game = fake::serveLocalGame(login, world);
    // Guards mails: the mailer appends under it and sent copies under it.
    std::mutex mu;
    std::vector<std::string> mails;

    // Both servers are started before listLocalWorld is given the world's address. A failed
    // assertion here keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(world.start());
        ASSERT_TRUE(login.start());
        fake::listLocalWorld(game, world.url());
        fake::setMailer(game.logins, [this](const std::string&, const std::string& text) {
            std::lock_guard l(mu);
            mails.push_back(text);
        });
    }
    // Returns a copy, so a test can index and search the mails without holding the lock.
    std::vector<std::string> sent() {
        std::lock_guard l(mu);
        return mails;
    }

    // Sends one request and waits for its answer. A null body sends no content at all, while
    // json::object() sends "{}" with its content type. If the request itself fails, the test is
    // marked failed and gets an empty response.
    static http::Response call(const std::string& method, const std::string& url, const json& body = nullptr,
                               const std::string& token = "") {
        http::Request r;
        r.method = method;
        r.url = url;
        if (!body.is_null()) {
            r.body = body.dump();
            r.headers.set("Content-Type", "application/json");
        }
        if (!token.empty()) r.headers.set("Authorization", "Bearer " + token);
        auto res = http::curlTransport()->roundTrip(r);
        EXPECT_TRUE(res) << method << " " << url;
        return res ? *res : http::Response{};
    }
    // Parses without exceptions: text that is not JSON becomes a discarded value instead of
    // throwing here.
    static json body(const http::Response& r) { return json::parse(r.body, nullptr, false); }

    // Registers name as the client does; the session's token.
    std::string registerAccount(const std::string& name) {
        // Posts the fields directly, with a fixed credential and salt, so no password is involved.
        // The address is made from the name, which keeps the addresses of differently named
        // accounts apart.
        auto r = call("POST", login.url() + "/api/register",
                      {{"username", name}, {"email", name + "@example.com"}, {"credential", "Y3JlZA=="},
                       {"salt", "c2FsdA=="}, {"params", {{"m", 19456}, {"t", 2}, {"p", 1}}}});
        EXPECT_EQ(r.status, 200) << r.body;
        return body(r).value("token", "");
    }
    // Asks the server with the account's own session instead of looking into the state; a missing
    // field counts as not verified.
    bool verified(const std::string& token) {
        return body(call("GET", login.url() + "/api/me", nullptr, token))["account"].value("email_verified", false);
    }
    // The link in the last e-mail sent.
    std::string lastLink() {
        auto all = sent();
        if (all.empty()) return "";
        const auto at = all.back().find("http://");
        return at == std::string::npos ? "" : all.back().substr(at);
    }
};

// Walks one account through verification in order: registered, refused with wrong codes, sent the
// link again, verified by opening it, and then sent nothing further. The mail counts 1, 2 and 2
// depend on that order.
TEST_F(localGame, ANewAccountIsSentALinkThatVerifiesItsAddress) {
    const std::string token = registerAccount("newcomer");
    EXPECT_FALSE(verified(token));
    ASSERT_EQ(sent().size(), 1u) << "registering sends the verification e-mail";
    EXPECT_NE(sent()[0].find("newcomer"), std::string::npos) << "the console line says whose link it is";
    const std::string link = lastLink();
    // Searching backwards from position 0 can match only at the start, so 0 means the link begins
    // with this server's own address.
    ASSERT_EQ(link.rfind(login.url() + "/verify-email?code=", 0), 0u) << link;

    // A wrong code verifies nothing; asking again sends the same link again.
    EXPECT_EQ(call("GET", login.url() + "/verify-email?code=0000").status, 404);
    // A missing code is answered like a wrong one.
    EXPECT_EQ(call("GET", login.url() + "/verify-email").status, 404);
    EXPECT_FALSE(verified(token));
    auto again = call("POST", login.url() + "/api/resend-verification", json::object(), token);
    // The default is the opposite of what is expected, so an answer without the field fails the
    // test too.
    EXPECT_FALSE(body(again).value("already_verified", true));
    ASSERT_EQ(sent().size(), 2u);
    EXPECT_EQ(lastLink(), link);

    // Opened in a browser: no session, no access pass.
    auto opened = call("GET", link);
    // The link is called without a token, so the code in it alone has to identify the account.
    EXPECT_EQ(opened.status, 200);
    EXPECT_NE(opened.body.find("Check again"), std::string::npos) << opened.body;
    EXPECT_TRUE(verified(token));
    // Verified: nothing more is sent.
    EXPECT_TRUE(body(call("POST", login.url() + "/api/resend-verification", json::object(), token))
                    .value("already_verified", false));
    // Still two mails: the resend request after verification was answered but sent none.
    EXPECT_EQ(sent().size(), 2u);
}

// Two accounts are registered before either link is opened, so a code that verified more than its
// own account would show on the second.
TEST_F(localGame, OneAccountsLinkVerifiesNoOther) {
    const std::string first = registerAccount("first"), second = registerAccount("second");
    ASSERT_EQ(sent().size(), 2u);
    // The first account's link comes from the first mail, because lastLink now gives the second
    // account's.
    const std::string firstLink = sent()[0].substr(sent()[0].find("http://"));
    EXPECT_NE(firstLink, lastLink());
    EXPECT_EQ(call("GET", firstLink).status, 200);
    EXPECT_TRUE(verified(first));
    EXPECT_FALSE(verified(second));
}

TEST_F(localGame, ANewAccountIsDatedAsJoinedAndSignedInNewestFirst) {
    registerAccount("newcomer");
    // mine points into the state, so every check that uses it stays inside this call, where the
    // lock is held.
    game.logins->with([](fake::LoginState& st) {
        const fake::LoginAccount* mine = nullptr;
        for (const auto& [id, a] : st.accounts)
            if (a.username == "newcomer") mine = &a;
        // EXPECT with a return of its own, because the ASSERT macros return nothing and can't be
        // used in a lambda that returns a value.
        EXPECT_TRUE(mine);
        if (!mine) return 0;
        EXPECT_GT(mine->created, 0) << "joined now, not never";
        // Both stamps must be the very same value, not merely close to each other.
        EXPECT_EQ(mine->lastActive, mine->created) << "registering signs it in";
        for (const auto& [id, a] : st.accounts)
            if (&a != mine) {
                // Strictly earlier: an account made with the servers must not share the newcomer's
                // moment, or newest first would be undecided.
                EXPECT_LT(a.created, mine->created) << a.username << " joined before it";
            }
        return 0;
    });
}

// The login server's world list and the world server's join list are asked separately with the
// same token; their totals must agree both before and after a join.
TEST_F(localGame, TheWorldListCountsThePlayersTheZonesCount) {
    const std::string token = registerAccount("newcomer");
    auto counts = [&] {
        std::int64_t listed = 0, zones = 0, second = 0;
        const json list = body(call("GET", login.url() + "/api/worlds", nullptr, token)),
                   offered = body(call("GET", world.url() + "/api/join-zones", nullptr, token));
        for (const auto& w : list["worlds"]) listed += w.value("players", std::int64_t(0));
        for (const auto& z : offered["zones"]) {
            zones += z.value("players", std::int64_t(0));
            // Zone 2 is also kept apart, to tell whether the join landed in the chosen zone and
            // not just in the total.
            if (z["number"] == 2) second = z.value("players", std::int64_t(0));
        }
        return std::tuple{listed, zones, second};
    };
    auto [listed, zones, second] = counts();
    // Rules out two empty lists agreeing at zero.
    EXPECT_GT(listed, 0);
    EXPECT_EQ(listed, zones);
    EXPECT_EQ(call("POST", world.url() + "/api/join", {{"race", 2}, {"zone", 2}}, token).status, 200);
    auto [listedAfter, zonesAfter, secondAfter] = counts();
    EXPECT_EQ(listedAfter, listed + 1) << "the new player is one more in the world";
    EXPECT_EQ(zonesAfter, listedAfter);
    EXPECT_EQ(secondAfter, second + 1) << "and in the zone it chose";
}

TEST_F(localGame, TheWorldsStaffGoesByTheRoleTheLoginServerGivesIt) {
    // The role is looked up in three places under one lock: the account's own entry, the worlds'
    // staff lists and the alerts. Role 2 on the account has to appear as "server_admin" in the
    // staff lists.
    game.logins->with([](fake::LoginState& st) {
        for (const auto& [id, a] : st.accounts) {
            if (a.username != fake::staffUser) continue;
            // at throws if the account has no role in the local world, so a missing entry can't
            // pass as a zero.
            EXPECT_EQ(a.worlds.at(fake::localWorldID), 2) << "the local world's admin";
            EXPECT_TRUE(a.titles.empty()) << "no staff title names it otherwise";
        }
        for (const auto& w : st.admin.worlds)
            for (const auto& member : w.staff)
                if (member["username"] == fake::staffUser) {
                    EXPECT_EQ(member["role"], "server_admin") << w.id;
                }
        for (const auto& alert : fake::adminAlerts(st, fake::nowMs()))
            if (alert.value("username", "") == fake::staffUser) {
                EXPECT_TRUE(alert["titles"].empty());
            }
        return 0;
    });
}

TEST_F(localGame, TheConsoleCountsThePlayersAndVisitsThatHappened) {
    // The super admin's session is made directly in the login state, so the test needs no sign-in
    // before it reads the console.
    const std::string steward = game.logins->with(
        [](fake::LoginState& st) { return qvtest::sessionWithoutPassword(st, fake::superUser, "t"); });
    auto admin = [&](const std::string& path) { return body(call("GET", login.url() + path, nullptr, steward)); };
    const std::string token = registerAccount("newcomer");
    // The console addresses users by id, so the newcomer's is fetched from its own account page.
    const std::uint64_t account = body(call("GET", login.url() + "/api/me", nullptr, token))["account"]["id"];
    // One count of the world's players, wherever it shows.
    auto counts = [&] {
        // Collects the player count from four answers: the world list, the join zones, the
        // console's world page and its list of inactive players. Each use of counts repeats the
        // whole comparison.
        std::int64_t listed = 0, zones = 0;
        const json list = body(call("GET", login.url() + "/api/worlds", nullptr, token)),
                   offered = body(call("GET", world.url() + "/api/join-zones", nullptr, token));
        for (const auto& w : list["worlds"]) listed += w.value("players", std::int64_t(0));
        for (const auto& z : offered["zones"]) zones += z.value("players", std::int64_t(0));
        const std::int64_t registered = admin("/api/admin/worlds/local")["world"].value("registered", std::int64_t(0));
        // One row is enough, since only the total in "members" is read.
        const std::int64_t members =
            admin("/api/admin/worlds/local/inactive?limit=1&offset=0").value("members", std::int64_t(0));
        EXPECT_EQ(zones, listed);
        EXPECT_EQ(registered, listed) << "the console's count";
        // And a zone is as full in the join list as on the console's map.
        const json mapped = admin("/api/admin/worlds/local/zones");
        for (const auto& z : offered["zones"])
            for (const auto& m : mapped["zones"])
                if (m["number"] == z["number"]) {
                    // The two defaults differ on purpose: if both answers lacked "percent", -1
                    // against -2 would still fail.
                    EXPECT_DOUBLE_EQ(z.value("percent", -1.0), m.value("percent", -2.0)) << z << m;
                }
        EXPECT_EQ(members, listed) << "the console's players";
        return listed;
    };
    auto worldsOf = [&](std::uint64_t id) {
        return admin("/api/admin/users/" + std::to_string(id))["user"]["worlds"];
    };
    // Taken before the join, as the base for the comparison after it.
    const std::int64_t before = counts();
    EXPECT_EQ(before, std::int64_t(game.play->empires().players().size())) << "every ranked player counts";
    // An account that has joined nothing has an empty list, not a missing one.
    EXPECT_EQ(worldsOf(account), json::array());
    EXPECT_EQ(call("POST", world.url() + "/api/join", {{"race", 4}, {"zone", 3}}, token).status, 200);
    // Besides the rise by one, this checks again that all four counts agree.
    EXPECT_EQ(counts(), before + 1);
    EXPECT_EQ(worldsOf(account), json::array({"local"}));
    // Its castle stands on a site of its zone on the console's map.
    const json zones = admin("/api/admin/worlds/local/zones");
    for (const auto& z : zones["zones"])
        if (z["number"] == 3) {
            // One player in all, so the newcomer is the first in zone 3.
            EXPECT_EQ(z["players"], 1) << z;
        }
    EXPECT_GT(zones["open_zones"].get<int>(), 0) << "the world takes new players";

    // A staff member who signs in is inactive no more.
    auto alerted = [&](const std::string& who) {
        // Fetches the alerts anew on each call, so the same question can be asked before and after
        // the sign-in.
        const json alerts = admin("/api/admin/alerts")["alerts"];
        return std::ranges::any_of(alerts, [&](const json& a) { return a.value("username", "") == who; });
    };
    EXPECT_TRUE(alerted(fake::staffUser)) << "away 12 days";
    // This sign-in goes through the client's own login with password and code, because it is the
    // visit itself that has to end the alert.
    auth::Client c{.BaseURL = login.url()};
    const auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(30));
    // The code is made from the staff key and codeNowMs, not nowMs, since codes keep to the real
    // time even when the servers' clock stands. The division turns milliseconds into seconds.
    auto signedIn = auth::login(c, ctx, fake::staffUser, fake::staffPassword,
                                fake::totpCode(game.staffKey, fake::codeNowMs() / 1000), std::nullopt);
    ASSERT_TRUE(signedIn) << signedIn.error().text();
    EXPECT_FALSE(alerted(fake::staffUser));
    const json alerts = admin("/api/admin/alerts")["alerts"];
    for (const auto& a : alerts) EXPECT_NE(a.value("kind", ""), "zone_failed") << a;
}

// A registration the local login server refuses is told why in a sentence,
// as a real login server words it, through the client's own registration.
TEST_F(localGame, ARefusedRegistrationIsToldWhyInASentence) {
    registerAccount("settler");
    // The names at the rule's ends are taken.
    registerAccount("a-_");
    // Exactly 20 characters, the longest name allowed, as "a-_" with 3 is the shortest; the cases
    // below go one past each end with 2 and 21.
    registerAccount("Twenty_Characters-20");
    // what labels a failure, username and email are sent, and the other three are the refusal
    // expected.
    struct Case {
        const char* what;
        std::string username, email;
        std::string code, field, message;
    };
    const auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(60));
    // Each case breaks one rule and leaves the other field acceptable, so the refusal can be put
    // down to that field. The name "other" serves twice because a refused registration must not
    // take it.
    for (const auto& c : {Case{"a taken name", "SETTLER", "other@example.com", "username_taken", "username",
                               "That username is already taken. Choose another."},
                          Case{"a taken e-mail", "other", "Settler@Example.com", "email_taken", "email",
                               "An account with that e-mail address exists already."},
                          Case{"an e-mail without @", "other", "other.example.com", "invalid_email", "email",
                               "That e-mail address does not look right."},
                          Case{"a name too short", "ab", "ab@example.com", "invalid_username", "username",
                               "A username is 3 to 20 letters, digits, _ or -."},
                          Case{"a name too long", std::string(21, 'a'), "long@example.com", "invalid_username",
                               "username", "A username is 3 to 20 letters, digits, _ or -."},
                          Case{"a blank and a mark in the name", "bad name!", "bad@example.com", "invalid_username",
                               "username", "A username is 3 to 20 letters, digits, _ or -."}}) {
        SCOPED_TRACE(c.what);
        // The password is the same throughout, and all the cases share the one deadline in ctx.
        auto got = auth::Register(auth::Client{.BaseURL = login.url()}, ctx, c.username, c.email,
                                  "quiet lantern 58 harbour");
        ASSERT_FALSE(got);
        // The error is null here if it is not an answer from the server, such as a failed
        // connection; the assertion then shows its text instead of going on.
        const auto* refused = got.error().as<auth::APIError>();
        ASSERT_NE(refused, nullptr) << got.error().text();
        EXPECT_EQ(refused->Code, c.code);
        EXPECT_EQ(refused->Field, c.field);
        EXPECT_EQ(refused->Message, c.message);
    }
}

// The super admin's persona is an account, named by the registration's rule,
// and its refusals read as sentences.
TEST_F(localGame, APersonaFollowsTheRegistrationsRuleAndIsRefusedInSentences) {
    const std::string token = game.logins->with(
        [](fake::LoginState& st) { return qvtest::sessionWithoutPassword(st, fake::superUser, "p"); });
    // The status is compared for every case, the code and the message only where a refusal is
    // expected.
    struct Case {
        const char* what;
        std::string name;
        int status;
        std::string code, message;
    };
    // The order matters: the refused names must leave no persona behind, or "Herald" would be
    // refused as well, and "Crier" is refused only because "Herald" was accepted just before it.
    for (const auto& c : {Case{"a blank and a mark in the name", "bad name!", 400, "invalid_username",
                               "A username is 3 to 20 letters, digits, _ or -."},
                          Case{"a name too short", "ab", 400, "invalid_username",
                               "A username is 3 to 20 letters, digits, _ or -."},
                          Case{"a taken name", fake::demoUser, 409, "username_taken",
                               "That username is already taken. Choose another."},
                          Case{"a good name", "Herald", 200, "", ""},
                          Case{"a second persona", "Crier", 409, "persona_exists",
                               "You already have a player account."}}) {
        SCOPED_TRACE(c.what);
        const auto r = call("POST", login.url() + "/api/persona", {{"username", c.name}}, token);
        EXPECT_EQ(r.status, c.status) << r.body;
        // An empty code marks the accepted name, which has no error to compare.
        if (c.code.empty()) continue;
        EXPECT_EQ(body(r).value("error", ""), c.code) << r.body;
        EXPECT_EQ(body(r).value("message", ""), c.message) << r.body;
    }
}

// The stand-alone servers keep their accounts, keys and players across starts.
TEST_F(localGame, AnotherStartKeepsTheAccountsTheirKeysAndTheirPlayers) {
    // The account gets a player and a two-factor key before anything is saved, so that the file
    // has both to bring back.
    const std::string token = registerAccount("keeper");
    ASSERT_EQ(call("POST", world.url() + "/api/join", {{"race", 3}, {"zone", 2}}, token).status, 200);
    const std::string key = game.logins->enableTwoFactor("keeper");
    // Returns a copy, since a reference into the state would outlive the lock. A name that isn't
    // found gives a blank account.
    auto account = [](fake::LocalGame& g, const std::string& name) {
        return g.logins->with([&](fake::LoginState& st) {
            for (const auto& [id, a] : st.accounts)
                if (a.username == name) return a;
            return fake::LoginAccount{};
        });
    };
    qvtest::TempDir dir;
    // The inner folder isn't made here, so writeLocalState has to be able to write to a path whose
    // folder doesn't exist yet.
    const auto file = dir.path() / "quorvane" / "local-servers.json";
    // The result has two layers: the outer one says whether reading succeeded, the inner one
    // whether there was a state. A missing file is a success with nothing in it.
    EXPECT_FALSE(*fake::readLocalState(file)) << "nothing kept yet";
    ASSERT_TRUE(fake::writeLocalState(file, fake::localState(game)));
    auto kept = fake::readLocalState(file);
    ASSERT_TRUE(kept && *kept);

    // Another start: new servers, made afresh, then given what was kept.
    fake::Server login2, world2;
    fake::LocalGame again = fake::serveLocalGame(login2, world2);
    ASSERT_TRUE(world2.start());
    ASSERT_TRUE(login2.start());
    fake::listLocalWorld(again, world2.url());
    // Counted before the restore, so it holds only the players a fresh world starts with. Index 1
    // is zone 2, the one joined above.
    const std::int64_t before = again.worlds->with([](fake::WorldsState& st) { return st.worlds[0].zones[1].players; });
    // Makes the equal keys after the restore meaningful: they can only have come from the file.
    EXPECT_NE(again.staffKey, game.staffKey) << "a fresh start makes new keys";
    // The new servers are already running when the kept state is put into them.
    ASSERT_TRUE(fake::restoreLocalState(again, **kept));
    EXPECT_EQ(again.staffKey, game.staffKey);
    EXPECT_EQ(again.superKey, game.superKey);
    // Two copies of the same account, one from each start, compared field by field. The id must
    // survive too, because the roster rows below refer to the account by it.
    const fake::LoginAccount was = account(game, "keeper"), is = account(again, "keeper");
    EXPECT_EQ(is.id, was.id);
    EXPECT_EQ(is.credential, was.credential) << "its password still signs it in";
    EXPECT_EQ(is.salt, was.salt);
    EXPECT_EQ(is.totpSecret, key);
    EXPECT_TRUE(is.twoFactor);
    // Its player is in the world still: counted in its zone and by the console, not asked to join again.
    const std::string token2 =
        again.logins->with([](fake::LoginState& st) { return qvtest::sessionWithoutPassword(st, "keeper", "k"); });
    const json list = body(call("GET", login2.url() + "/api/worlds", nullptr, token2));
    EXPECT_TRUE(list["worlds"][0].value("joined", false)) << list;
    // The same join that was accepted with 200 on the first start is now a conflict, because the
    // restored player is already there.
    EXPECT_EQ(call("POST", world2.url() + "/api/join", {{"race", 3}, {"zone", 2}}, token2).status, 409);
    // One more than the fresh world had: the restored player is counted once, and the refused join
    // added nobody.
    EXPECT_EQ(again.worlds->with([](fake::WorldsState& st) { return st.worlds[0].zones[1].players; }), before + 1);
    // Looks for the account's row in the console's rosters; once it is found, the console's user
    // entry must name the local world as well.
    const bool rostered = again.logins->with([&](fake::LoginState& st) {
        for (const auto& w : st.admin.worlds)
            for (const auto& row : w.roster)
                if (row.value("account", std::uint64_t(0)) == is.id) return st.admin.users[is.id].worlds.contains("local");
        return false;
    });
    EXPECT_TRUE(rostered);
    // Back in the world, it founds a new start there: the console's map counts its castle in its zone.
    auto castlesIn2 = [&] {
        // Players' castles are the taken sites less those held by nature; -1 means the zone wasn't
        // on the map.
        return again.logins->with([](fake::LoginState& st) {
            for (const auto& w : st.admin.worlds)
                if (w.id == "local")
                    for (const auto& z : w.zoneMap["zones"])
                        if (z["number"] == 2) return z["taken"].get<std::int64_t>() - z["nature"].get<std::int64_t>();
            return std::int64_t(-1);
        });
    };
    // Read before connecting, since the connection is what founds the new start.
    const std::int64_t castlesBefore = castlesIn2();
    // Connects as a game client does, with the session from the new login server, and gives up
    // after ten seconds.
    auto conn = game::Connect(platform::Context::background().withTimeout(std::chrono::seconds(10)), world2.url(),
                              token2, nullptr);
    ASSERT_TRUE(conn) << conn.error().text();
    // The map is asked repeatedly for up to ten seconds, as the castle need not be counted at the
    // moment the connection is made.
    EXPECT_TRUE(qvtest::until([&] { return castlesIn2() == castlesBefore + 1; }, std::chrono::seconds(10), [] {}));

    // A file that is not such a state is refused, never taken for one.
    {
        // Replaces the good file. The braces around this close the stream, so the text is on disk
        // before it is read back.
        std::ofstream bad(file, std::ios::trunc);
        // Well-formed JSON of the wrong shape: a number where the accounts should be, so parsing
        // alone wouldn't refuse it.
        bad << "{\"accounts\": 3}";
    }
    // Here the outer result itself is false, unlike the missing file earlier, which was read
    // successfully as nothing kept.
    EXPECT_FALSE(fake::readLocalState(file));
}

}  // namespace localGameTest
