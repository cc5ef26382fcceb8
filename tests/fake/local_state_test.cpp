// The local servers' state file as a hand edit or an accident leaves it: each
// hostile file ends in a message that says what is wrong, with nothing lost
// (a file that does not read is set aside whole) and nothing moved that is not
// the state's (a folder); what is written is always what the next start reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "common/fake_session.hpp"
#include "common/temp_dir.hpp"
#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "fake/local_state.hpp"
#include "fake/login_routes.hpp"
#include "fake/roles.hpp"
#include "fake/server.hpp"
#include "fake/world_routes.hpp"
#include "platform/http.hpp"

namespace localStateTest {

using nlohmann::json;
namespace fs = std::filesystem;
namespace http = platform::http;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

// An account as the servers write it, by name and id (a salt and a credential as long as real ones).
json keptAccount(const std::string& name, std::uint64_t id) {
    return {{"id", id},          {"username", name},      {"email", name + "@example.com"},
            {"pending_email", ""}, {"verified", true},      {"confirmed", true},
            {"scheme", "qvc1"},  {"salt", "c2FsdGMyRnNkR015Um5Oaw=="}, {"params", {{"m", 19456}, {"t", 2}, {"p", 1}}},
            {"credential", "Y3JlZGVudGlhbCBjcmVkZW50aWFsIGNyZWRlbnRpYWw="}, {"two_factor", false}, {"totp_secret", ""},
            {"recovery_codes", json::array()}, {"created", 1780000000000}, {"last_active", 1780000000000}};
}
json keptPlayer(std::uint64_t account, const json& player) {
    return {{"account", account}, {"player", player}, {"handle", "kept"}, {"race", 1}, {"zone", 2}};
}
std::string stateWith(const json& accounts, const json& players = json::array()) {
    return json{{"version", 1}, {"accounts", accounts}, {"players", players}}.dump();
}

struct hostileFile {
    const char* what;
    std::string text;
    std::string why;  // the reason the start names
};

// Files that do not read right: wrong types, ids out of range, a key missing.
std::vector<hostileFile> hostileFiles() {
    json steward = {{"username", "STEWARD"}, {"credential", "Y3JlZA=="}, {"salt", "c2FsdA=="}, {"params", json::object()},
                    {"two_factor", "no"}, {"totp_secret", 7}};
    json noKey = keptAccount("kept", 5);
    noKey["two_factor"] = true;
    return {
        {"not JSON", "{\"version\": 1, ", "cannot"},
        {"another version", R"({"version": 2, "accounts": []})", "it is not a state of these servers"},
        {"accounts of the wrong type", R"({"version": 1, "accounts": "xx"})", "accounts is not a list"},
        {"players of the wrong type", R"({"version": 1, "accounts": [], "players": {}})", "players is not a list"},
        {"a built-in account with wrong-typed fields", stateWith(json::array({steward})),
         "accounts[0] (STEWARD): totp_secret is not text"},
        {"two-factor login on without its key", stateWith(json::array({noKey})),
         "accounts[0] (kept): two-factor login is on without an authenticator key"},
        {"an account without its credential", R"({"version": 1, "accounts": [{"username": "kept"}]})",
         "accounts[0] (kept): credential is missing"},
        {"an account id past the range", stateWith(json::array({keptAccount("kept", 18446744073709551615ULL)})),
         "accounts[0] (kept): id 18446744073709551615 is out of range (1 to 9007199254740991)"},
        {"a player id past the range",
         stateWith(json::array({keptAccount("kept", 5)}), json::array({keptPlayer(5, INT64_MAX)})),
         "players[0]: player 9223372036854775807 is out of range (1 to 9007199254740991)"},
        {"a player id below it", stateWith(json::array({keptAccount("kept", 5)}), json::array({keptPlayer(5, -3)})),
         "players[0]: player -3 is out of range"},
        {"a race the world does not have",
         stateWith(json::array({keptAccount("kept", 5)}), json::array({json{{"account", 5}, {"player", 120},
                                                                             {"handle", "kept"}, {"race", 4000000000},
                                                                             {"zone", 2}}})),
         "players[0]: race 4000000000 is out of range (1 to 5)"},
    };
}

// A start sets each hostile file aside whole, beside it, and says why and where;
// an earlier file set aside stays as it was.
TEST(localState, AFileThatDoesNotReadIsSetAsideWholeWithItsReason) {
    for (const auto& c : hostileFiles()) {
        SCOPED_TRACE(c.what);
        qvtest::TempDir dir;
        const fs::path file = dir / "local-servers.json";
        put(file, c.text);
        auto took = fake::takeLocalState(file);
        ASSERT_TRUE(took) << took.error().text();
        EXPECT_FALSE(took->kept) << "nothing of it is taken";
        EXPECT_NE(took->note.find(c.why), std::string::npos) << took->note;
        EXPECT_NE(took->note.find(file.string() + ".bad"), std::string::npos) << took->note;
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(slurp(file.string() + ".bad"), c.text) << "kept whole";

        // Another one later goes beside it, never over it.
        put(file, c.text + " ");
        took = fake::takeLocalState(file);
        ASSERT_TRUE(took) << took.error().text();
        EXPECT_NE(took->note.find(file.string() + ".bad-2"), std::string::npos) << took->note;
        EXPECT_EQ(slurp(file.string() + ".bad"), c.text);
        EXPECT_EQ(slurp(file.string() + ".bad-2"), c.text + " ");
    }
}

// A folder where the file should be is named in the error and stays where it
// is, with what it holds: not read, not set aside, not written over.
TEST(localState, AFolderAtTheStatePathIsAnErrorThatNamesItAndNothingMoves) {
    qvtest::TempDir dir;
    const fs::path folder = dir / "local-servers.json";
    fs::create_directory(folder);
    put(folder / "photo.png", "mine");

    auto took = fake::takeLocalState(folder);
    ASSERT_FALSE(took);
    EXPECT_TRUE(took.error().is(fake::ErrStateFolder)) << took.error().text();
    EXPECT_NE(took.error().text().find(folder.string()), std::string::npos) << took.error().text();
    auto wrote = fake::writeLocalState(folder, json::parse(stateWith(json::array({keptAccount("kept", 5)}))));
    ASSERT_FALSE(wrote);
    EXPECT_TRUE(wrote.error().is(fake::ErrStateFolder)) << wrote.error().text();

    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(slurp(folder / "photo.png"), "mine");
    EXPECT_FALSE(fs::exists(folder.string() + ".bad"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "nothing beside it";

    // The same for a link to a folder: the link stays too.
    const fs::path link = dir / "linked.json";
    fs::create_directory_symlink(folder, link);
    took = fake::takeLocalState(link);
    ASSERT_FALSE(took);
    EXPECT_TRUE(took.error().is(fake::ErrStateFolder)) << took.error().text();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(link.string() + ".bad"));
}

// The local servers, served and listed, as a start has them before it restores.
struct servedGame : ::testing::Test {
    fake::Server login, world;
    fake::LocalGame game = fake::serveLocalGame(login, world);

    void SetUp() override {
        ASSERT_TRUE(world.start());
        ASSERT_TRUE(login.start());
        fake::listLocalWorld(game, world.url());
    }
    fake::LoginAccount account(const std::string& name) {
        return game.logins->with([&](fake::LoginState& st) {
            for (const auto& [id, a] : st.accounts)
                if (a.username == name) return a;
            return fake::LoginAccount{};
        });
    }
    std::size_t accounts() {
        return game.logins->with([](fake::LoginState& st) { return st.accounts.size(); });
    }
    // The state written now, as the next start reads it back (null when that fails).
    json writtenAndReadBack() {
        qvtest::TempDir dir;
        const fs::path file = dir / "local-servers.json";
        auto wrote = fake::writeLocalState(file, fake::localState(game));
        EXPECT_TRUE(wrote) << wrote.error().text();
        auto read = fake::readLocalState(file);
        return read && *read ? **read : json();
    }
    // A POST of body as JSON with a bearer token, as a client sends it.
    static platform::Expect<http::Response> post(const std::string& url, const json& body, const std::string& token) {
        http::Request r;
        r.method = "POST";
        r.url = url;
        r.body = body.dump();
        r.headers.set("Content-Type", "application/json");
        r.headers.set("Authorization", "Bearer " + token);
        return http::curlTransport()->roundTrip(r);
    }
    std::size_t players() {
        return game.worlds->with([](fake::WorldsState& st) {
            std::size_t n = 0;
            for (const auto& w : st.worlds) n += w.players.size();
            return n;
        });
    }
};

// A state that does not read right changes nothing: no account added, and the
// built-in accounts keep their two-factor login and keys whatever an entry
// named like them holds.
TEST_F(servedGame, AStateThatDoesNotReadRightChangesNothing) {
    const fake::LoginAccount super = account(fake::superUser), staff = account(fake::staffUser);
    ASSERT_TRUE(super.twoFactor && staff.twoFactor);
    const std::string superKey = game.superKey, staffKey = game.staffKey;
    const std::size_t accountsBefore = accounts(), playersBefore = players();
    for (const auto& c : hostileFiles()) {
        SCOPED_TRACE(c.what);
        const json kept = json::parse(c.text, nullptr, false);
        if (kept.is_discarded()) continue;  // no JSON: nothing to restore from
        auto restored = fake::restoreLocalState(game, kept);
        ASSERT_FALSE(restored);
        EXPECT_NE(restored.error().text().find(c.why), std::string::npos) << restored.error().text();
    }
    // Entries named like the built-in accounts that lower their security in a field of the wrong type, or leave it out.
    for (const auto& [name, key, value] : {std::tuple{fake::superUser, "two_factor", json("off")},
                                           {fake::superUser, "totp_secret", json(0)},
                                           {fake::superUser, "two_factor", json()},
                                           {fake::staffUser, "recovery_codes", json("x")},
                                           {fake::staffUser, "params", json("x")}}) {
        json entry = keptAccount(name, 1);
        entry["two_factor"] = true;
        entry["totp_secret"] = "JBSWY3DPEHPK3PXP";
        if (value.is_null()) entry.erase(key);
        else entry[key] = value;
        SCOPED_TRACE(name + " " + key);
        EXPECT_FALSE(fake::restoreLocalState(game, json::parse(stateWith(json::array({entry})))));
    }
    const fake::LoginAccount superNow = account(fake::superUser), staffNow = account(fake::staffUser);
    EXPECT_TRUE(superNow.twoFactor);
    EXPECT_EQ(superNow.totpSecret, super.totpSecret);
    EXPECT_EQ(superNow.credential, super.credential);
    EXPECT_TRUE(staffNow.twoFactor);
    EXPECT_EQ(staffNow.totpSecret, staff.totpSecret);
    EXPECT_EQ(staffNow.params, staff.params);
    EXPECT_EQ(game.superKey, superKey);
    EXPECT_EQ(game.staffKey, staffKey);
    EXPECT_EQ(accounts(), accountsBefore);
    EXPECT_EQ(players(), playersBefore);
}

// A state whose account holds the top id still loads; a registration that
// would need an id past it is refused in a sentence, and the state, what it
// loaded included, is still written and read back.
TEST_F(servedGame, AtTheTopOfTheIdsARegistrationIsRefusedAndTheStateStaysKept) {
    const std::uint64_t top = fake::stateMaxID;
    ASSERT_TRUE(fake::restoreLocalState(game, json::parse(stateWith(json::array({keptAccount("summit", top)})))));
    ASSERT_EQ(account("summit").id, top);

    const auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(60));
    auto got = auth::Register(auth::Client{.BaseURL = login.url()}, ctx, "climber", "climber@example.com",
                              "quiet lantern 58 harbour");
    ASSERT_FALSE(got);
    const auto* refused = got.error().as<auth::APIError>();
    ASSERT_NE(refused, nullptr) << got.error().text();
    EXPECT_EQ(refused->Code, "accounts_full");
    EXPECT_EQ(refused->Message, "This server takes no more accounts.");
    EXPECT_EQ(account("climber").id, 0u) << "no account is made";

    const json read = writtenAndReadBack();
    ASSERT_TRUE(read.is_object());
    EXPECT_TRUE(std::ranges::any_of(read["accounts"], [&](const json& a) {
        return a["username"] == "summit" && a["id"] == top;
    })) << read;
}

// The same for a player: a state whose player holds the top id still loads;
// a join that would need an id past it is refused in a sentence, and the state
// is still written and read back.
TEST_F(servedGame, AtTheTopOfThePlayerIdsAJoinIsRefusedAndTheStateStaysKept) {
    const std::int64_t top = fake::stateMaxID;
    ASSERT_TRUE(fake::restoreLocalState(
        game, json::parse(stateWith(json::array({keptAccount("summit", 5)}), json::array({keptPlayer(5, top)})))));

    const auto ctx = platform::Context::background().withTimeout(std::chrono::seconds(60));
    auto made = auth::Register(auth::Client{.BaseURL = login.url()}, ctx, "climber", "climber@example.com",
                               "quiet lantern 58 harbour");
    ASSERT_TRUE(made) << made.error().text();
    auto joined = post(world.url() + "/api/join", {{"race", 2}, {"zone", 2}}, made->Token);
    ASSERT_TRUE(joined) << joined.error().text();
    EXPECT_EQ(joined->status, 503) << joined->body;
    const json refused = json::parse(joined->body, nullptr, false);
    EXPECT_EQ(refused.value("error", ""), "world_full") << joined->body;
    EXPECT_EQ(refused.value("message", ""), "This world takes no more players.") << joined->body;

    const json read = writtenAndReadBack();
    ASSERT_TRUE(read.is_object());
    EXPECT_TRUE(std::ranges::any_of(read["players"], [&](const json& p) { return p["player"] == top; })) << read;
    EXPECT_TRUE(std::ranges::any_of(read["accounts"], [](const json& a) { return a["username"] == "climber"; }))
        << "the account that could not join is kept";
}

// The super admin's persona is an account too: at the top of the ids it is
// refused in a sentence, no account is made, and the state still saves.
TEST_F(servedGame, AtTheTopOfTheIdsAPersonaIsRefusedAndTheStateStaysKept) {
    const std::uint64_t top = fake::stateMaxID;
    ASSERT_TRUE(fake::restoreLocalState(game, json::parse(stateWith(json::array({keptAccount("summit", top)})))));
    const std::string token = game.logins->with(
        [](fake::LoginState& st) { return qvtest::sessionWithoutPassword(st, fake::superUser, "p"); });
    auto got = post(login.url() + "/api/persona", {{"username", "Herald"}}, token);
    ASSERT_TRUE(got) << got.error().text();
    EXPECT_EQ(got->status, 503) << got->body;
    const json refused = json::parse(got->body, nullptr, false);
    EXPECT_EQ(refused.value("error", ""), "accounts_full") << got->body;
    EXPECT_EQ(refused.value("message", ""), "This server takes no more accounts.") << got->body;
    EXPECT_EQ(account("Herald").id, 0u) << "no account is made";
    const json read = writtenAndReadBack();
    ASSERT_TRUE(read.is_object());
    EXPECT_TRUE(std::ranges::any_of(read["accounts"], [&](const json& a) { return a["id"] == top; })) << read;
}

// A kept account or player whose id another took gets a new one; with none
// left the restore fails and names it, rather than start on a state that
// could never be saved again.
TEST(localState, AKeptIdTakenWithNoneLeftFailsTheRestoreAndNamesIt) {
    const std::uint64_t top = fake::stateMaxID;
    struct Case {
        const char* what;
        json accounts, players;
        std::string why;
    } cases[] = {
        {"an account whose id a built-in account holds",
         json::array({keptAccount("summit", top), keptAccount("latecomer", 1)}), json::array(),
         "account latecomer needs a new id: This server takes no more accounts."},
        {"two players of one id, the top",
         json::array({keptAccount("first", 5), keptAccount("second", 6)}),
         json::array({keptPlayer(5, top), keptPlayer(6, top)}), "needs a new id: This world takes no more players."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Server login, world;
        fake::LocalGame game = fake::serveLocalGame(login, world);
        ASSERT_TRUE(world.start());
        ASSERT_TRUE(login.start());
        fake::listLocalWorld(game, world.url());
        auto restored = fake::restoreLocalState(game, json::parse(stateWith(c.accounts, c.players)));
        ASSERT_FALSE(restored);
        EXPECT_NE(restored.error().text().find(c.why), std::string::npos) << restored.error().text();
    }
}

// What the servers write, the next start reads: compact, so 38,000 accounts
// fit (14 MB, where indented they were 18); past the limit nothing is written and the file
// keeps the last state; a state that would not read is never written.
TEST(localState, WhatIsWrittenIsWhatTheNextStartReads) {
    qvtest::TempDir dir;
    const fs::path file = dir / "quorvane" / "local-servers.json";
    json many = json::array();
    for (std::uint64_t i = 0; i < 38000; ++i) many.push_back(keptAccount("player" + std::to_string(i), 100 + i));
    const json big = {{"version", 1}, {"accounts", std::move(many)}, {"players", json::array()}};
    ASSERT_TRUE(fake::writeLocalState(file, big));
    auto read = fake::readLocalState(file);
    ASSERT_TRUE(read) << read.error().text();
    ASSERT_TRUE(*read);
    EXPECT_EQ((**read)["accounts"].size(), 38000u);
    const std::string good = slurp(file);

    json huge = json::parse(stateWith(json::array({keptAccount("kept", 5)})));
    huge["accounts"][0]["pending_email"] = std::string(fake::stateMaxBytes, 'a');
    auto wrote = fake::writeLocalState(file, huge);
    ASSERT_FALSE(wrote);
    EXPECT_TRUE(wrote.error().is(fake::ErrStateTooLarge)) << wrote.error().text();
    EXPECT_NE(wrote.error().text().find("has grown to 16,77"), std::string::npos) << wrote.error().text();

    json wrong = json::parse(stateWith(json::array({keptAccount("kept", 5)})));
    wrong["accounts"][0]["params"] = "x";
    EXPECT_FALSE(fake::writeLocalState(file, wrong));
    EXPECT_EQ(slurp(file), good) << "the last good state stays";
}

}  // namespace localStateTest
