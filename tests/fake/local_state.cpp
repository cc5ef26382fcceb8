/*
 * Turns the accounts and players of a running local game into one JSON object and back, and moves
 * that object to and from a file. On a start, takeLocalState reads the file and restoreLocalState
 * puts its contents into the game, accounts before players, because a player finds its account
 * through an id map built while the accounts go in. On a save, localState gathers the object and
 * writeLocalState puts it on disk. checkLocalState runs on reading, on restoring and before
 * writing, so the code that converts fields relies on their types having been checked and does not
 * test them again.
 */
#include "fake/local_state.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"
#include "platform/files.hpp"
#include "platform/jsonrec.hpp"

namespace fake {

using nlohmann::json;

namespace {

// The one shape this file has ever had.
constexpr int stateVersion = 1;
// The races a player may have, as a join takes them.
constexpr std::int64_t firstRace = 1, lastRace = 5;

// What is wrong with one field of an entry; empty when nothing is. A field
// that is not needed may be left out.
std::string badText(const json& e, const char* key, bool needed) {
    auto it = e.find(key);
    if (it == e.end()) return needed ? std::string(key) + " is missing" : std::string();
    // A key that is present with null counts as not text; only leaving the key out makes a field
    // absent.
    if (!it->is_string()) return std::string(key) + " is not text";
    // Needed also means not empty: "" passes for email but not for username.
    if (needed && it->get_ref<const std::string&>().empty()) return std::string(key) + " is empty";
    return {};
}
// Follows badText for a boolean. JSON keeps the types apart, so 1 and "true" are both refused.
std::string badFlag(const json& e, const char* key, bool needed) {
    auto it = e.find(key);
    if (it == e.end()) return needed ? std::string(key) + " is missing" : std::string();
    return it->is_boolean() ? std::string() : std::string(key) + " is not true or false";
}
std::string badWhole(const json& e, const char* key, bool needed, std::int64_t lo, std::int64_t hi) {
    auto it = e.find(key);
    if (it == e.end()) return needed ? std::string(key) + " is missing" : std::string();
    // A number written with a fraction is refused even when it is whole, such as 5.0.
    if (!it->is_number_integer()) return std::string(key) + " is not a whole number";
    // The parser stores a whole number without a minus sign as unsigned, and it is compared as
    // such: 18446744073709551615 taken as signed would turn into -1. The conversion of hi needs hi
    // not to be negative.
    const bool in = it->is_number_unsigned() ? it->get<std::uint64_t>() <= std::uint64_t(hi)
                                             : it->get<std::int64_t>() >= lo && it->get<std::int64_t>() <= hi;
    if (in) return {};
    return std::string(key) + " " + it->dump() + " is out of range (" + std::to_string(lo) + " to " +
           std::to_string(hi) + ")";
}

// Returns the first fault found, so the order of the checks decides which one is named: with
// totp_secret 7 and two_factor "no", the message is about totp_secret. The last check builds on
// the type checks before it.
std::string badAccount(const json& k) {
    for (const char* key : {"username", "credential", "salt"})
        if (auto why = badText(k, key, true); !why.empty()) return why;
    for (const char* key : {"email", "pending_email", "scheme", "totp_secret"})
        if (auto why = badText(k, key, false); !why.empty()) return why;
    for (auto [key, needed] : {std::pair{"two_factor", true}, {"verified", false}, {"confirmed", false}})
        if (auto why = badFlag(k, key, needed); !why.empty()) return why;
    // The id may be left out; keptID then gives 0 and the restore hands out a new one.
    if (auto why = badWhole(k, "id", false, 1, stateMaxID); !why.empty()) return why;
    for (const char* key : {"created", "last_active"})
        if (auto why = badWhole(k, key, false, 0, INT64_MAX); !why.empty()) return why;
    // Only the outer type of params is checked, and the key must be there because accountBack
    // reads it without looking for it.
    if (auto it = k.find("params"); it == k.end() || !it->is_object()) return "params is missing or not an object";
    if (auto it = k.find("recovery_codes"); it != k.end()) {
        if (!it->is_array()) return "recovery_codes is not a list";
        for (const auto& c : *it)
            if (!c.is_string()) return "recovery_codes holds something that is not text";
    }
    // Both fields have passed their type checks here, so reading the flag cannot throw, and
    // badText can only find the key missing or empty.
    if (k["two_factor"].get<bool>() && !badText(k, "totp_secret", true).empty())
        return "two-factor login is on without an authenticator key (totp_secret)";
    return {};
}

std::string badPlayer(const json& p) {
    // The first tuple is spelled out to settle the element type of the list; the braces after it
    // convert to that type. The upper bound on race also lets the restore read it as an int.
    for (auto [key, lo, hi] : {std::tuple{"account", std::int64_t(1), stateMaxID}, {"player", 1, stateMaxID},
                               {"race", firstRace, lastRace}, {"zone", 0, stateMaxID}})
        if (auto why = badWhole(p, key, true, lo, hi); !why.empty()) return why;
    return badText(p, "handle", false);
}

// Each entry of kept[key] checked by bad; the first that does not read right, named.
platform::Status checkList(const json& kept, const char* key, std::string (*bad)(const json&)) {
    auto list = kept.find(key);
    // A list that is left out counts as an empty one.
    if (list == kept.end()) return {};
    if (!list->is_array()) return platform::fail(std::string(key) + " is not a list");
    for (std::size_t i = 0; i < list->size(); ++i) {
        const json& e = (*list)[i];
        std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        if (!e.is_object()) return platform::fail(where + " is not an object");
        // The name joins the message before the entry is checked, so that a later fault can be
        // found by hand: "accounts[0] (kept): credential is missing".
        if (auto u = e.find("username"); u != e.end() && u->is_string()) where += " (" + u->get<std::string>() + ")";
        if (auto why = bad(e); !why.empty()) return platform::fail(where + ": " + why);
    }
    return {};
}

// Gives 0 for an entry without the key. The entry must have been checked, since reading a value
// that is not a number throws.
std::uint64_t keptID(const json& e, const char* key) {
    auto it = e.find(key);
    return it == e.end() ? 0 : it->get<std::uint64_t>();
}

// The key names must agree with those badAccount checks and accountBack reads: a field added only
// here would be saved but not brought back.
json accountState(const LoginAccount& a) {
    return {{"id", a.id},
            {"username", a.username},
            {"email", a.email},
            {"pending_email", a.pendingEmail},
            {"verified", a.verified},
            {"confirmed", a.confirmed},
            {"scheme", a.scheme},
            {"salt", a.salt},
            {"params", a.params},
            {"credential", a.credential},
            {"two_factor", a.twoFactor},
            {"totp_secret", a.totpSecret},
            {"recovery_codes", a.recoveryCodes},
            {"created", a.created},
            {"last_active", a.lastActive}};
}

// Sets what a checked kept account brings back on a, a freshly made one or one
// of the servers' own (whose roles and place in the data set stay as they are
// made); a field the entry leaves out stays as it is.
void accountBack(LoginAccount& a, const json& k) {
    auto text = [&](const char* key, std::string& out) {
        if (auto it = k.find(key); it != k.end()) out = it->get<std::string>();
    };
    auto flag = [&](const char* key, bool& out) {
        if (auto it = k.find(key); it != k.end()) out = it->get<bool>();
    };
    text("email", a.email);
    text("pending_email", a.pendingEmail);
    flag("verified", a.verified);
    flag("confirmed", a.confirmed);
    // An empty scheme leaves the account's own in place, whereas an empty email or totp_secret
    // overwrites what was there.
    if (auto it = k.find("scheme"); it != k.end() && !it->get_ref<const std::string&>().empty())
        a.scheme = it->get<std::string>();
    text("salt", a.salt);
    a.params = k["params"];
    text("credential", a.credential);
    flag("two_factor", a.twoFactor);
    text("totp_secret", a.totpSecret);
    if (auto it = k.find("recovery_codes"); it != k.end()) a.recoveryCodes = it->get<std::vector<std::string>>();
    if (auto it = k.find("created"); it != k.end() && it->get<std::int64_t>() > 0) a.created = it->get<std::int64_t>();
    // The last sign-in never moves backwards: the later of the account's own and the kept one
    // stays.
    if (auto it = k.find("last_active"); it != k.end()) a.lastActive = std::max(a.lastActive, it->get<std::int64_t>());
}

// A size in bytes, its thousands apart: near the limit, a rounded figure would say nothing.
std::string stateBytes(std::size_t n) {
    std::string digits = std::to_string(n);
    // Works from the right, so the positions still to come do not shift: 16777300 becomes
    // 16777,300 and then 16,777,300, and stops with two digits left.
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
    return digits + " bytes";
}

// A folder at path, or a link to one.
bool folderAt(const std::filesystem::path& path) {
    // These overloads report through ec and do not throw; a path that is missing or cannot be
    // looked at gives false.
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)) ||
           std::filesystem::is_directory(std::filesystem::status(path, ec));
}

// A name beside path, not taken, for a file set aside.
std::filesystem::path asideName(const std::filesystem::path& path, int n) {
    std::filesystem::path aside = path;
    // Appends to the file name itself, where /= would name something inside it: n 1 gives ".bad",
    // n 2 gives ".bad-2".
    aside += n == 1 ? std::string(".bad") : ".bad-" + std::to_string(n);
    return aside;
}

}  // namespace

std::filesystem::path defaultStatePath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::filesystem::path base;
    // A relative or empty value is passed over, as the XDG rules ask, and HOME is tried next.
    if (data && *data == '/') base = data;
    else if (const char* home = std::getenv("HOME"); home && *home == '/') base = std::filesystem::path(home) / ".local/share";
    else return {};
    return base / "quorvane" / "local-servers.json";
}

json localState(LocalGame& game) {
    json accounts = json::array(), players = json::array();
    game.logins->read([&](const LoginState& st) {
        // The accounts that can sign in; those only the console knows are made afresh each start.
        for (const auto& [id, a] : st.accounts)
            if (!a.credential.empty()) accounts.push_back(accountState(a));
        return 0;
    });
    // A player is written even when its account has no credential and so is not in the list above;
    // the restore skips such a player.
    game.worlds->read([&](const WorldsState& st) {
        for (const auto& w : st.worlds)
            if (w.id == localWorldID)
                for (const auto& [account, p] : w.players)
                    players.push_back({{"account", account}, {"player", p.id}, {"handle", p.handle},
                                       {"race", p.race}, {"zone", p.zone}});
        return 0;
    });
    return {{"version", stateVersion}, {"accounts", accounts}, {"players", players}};
}

platform::Status checkLocalState(const json& kept) {
    if (!kept.is_object()) return platform::fail("it is not a JSON object");
    // The integer test comes first because the JSON library finds 1.0 equal to 1.
    if (auto v = kept.find("version"); v == kept.end() || !v->is_number_integer() || *v != stateVersion)
        return platform::fail("it is not a state of these servers");
    QV_TRY_STATUS(checkList(kept, "accounts", badAccount));
    return checkList(kept, "players", badPlayer);
}

platform::Status restoreLocalState(LocalGame& game, const json& kept) {
    QV_TRY_STATUS(checkLocalState(kept));
    // Has to be a named object that lives as long as the function, since the two references below
    // may point to it.
    const json none = json::array();
    const json& keptAccounts = kept.contains("accounts") ? kept["accounts"] : none;
    const json& keptPlayers = kept.contains("players") ? kept["players"] : none;
    // The kept account ids, as this start numbers them.
    std::map<std::uint64_t, std::uint64_t> ids;
    QV_TRY_STATUS(game.logins->with([&](LoginState& st) -> platform::Status {
        // Keyed by lower-case name, so a kept "STEWARD" finds the built-in account. The pointers
        // stay in use while accounts are added below, so st.accounts must be a container whose
        // elements do not move, as with std::map.
        std::map<std::string, LoginAccount*> byName;
        for (auto& [id, known] : st.accounts) byName.emplace(lower(known.username), &known);
        for (const auto& k : keptAccounts) {
            const std::string name = k["username"].get<std::string>();
            // A name not seen before gets a null pointer here, filled in below through the
            // reference. A second entry of the same name then updates that account instead of
            // making another.
            LoginAccount*& a = byName[lower(name)];
            if (!a) {
                std::uint64_t id = keptID(k, "id");
                if (id == 0 || st.accounts.contains(id)) {
                    // Another took its id: a new one, while one is left.
                    auto next = st.newAccountID();
                    if (!next) return platform::fail("account " + name + " needs a new id: " + next.error().text());
                    id = *next;
                }
                // Keeps the counter past every id put back: with nextID 3 and a kept id 5 it
                // becomes 6, so a later registration cannot be given 5.
                st.nextID = std::max(st.nextID, id + 1);
                a = &st.accounts[id];
                a->id = id;
                a->username = name;
            }
            accountBack(*a, k);
            // Players name their account by its kept id, which may differ now. If kept account 1
            // was given 12, a player of account 1 is put back under 12.
            ids[keptID(k, "id")] = a->id;
            // A matched account keeps its own spelling of the name, so this exact comparison also
            // holds when the entry wrote it in other letter case.
            if (a->username == staffUser) game.staffKey = a->totpSecret;
            if (a->username == superUser) game.superKey = a->totpSecret;
        }
        return {};
    }));
    // Their players in the local world: joined already, their starts founded when they come.
    std::vector<WorldPlayer> back;
    QV_TRY_STATUS(game.worlds->with([&](WorldsState& st) -> platform::Status {
        for (auto& w : st.worlds) {
            if (w.id != localWorldID) continue;
            std::set<std::int64_t> taken;
            for (const auto& [account, p] : w.players) taken.insert(p.id);
            for (const auto& k : keptPlayers) {
                auto account = ids.find(keptID(k, "account"));
                // Skips a player whose account was not put back, and one whose account already has
                // a player here, including from an earlier entry.
                if (account == ids.end() || w.players.contains(account->second)) continue;
                WorldPlayer p{k["player"].get<std::int64_t>(), account->second, k.value("handle", std::string()),
                              k["race"].get<int>(), k["zone"].get<std::int64_t>()};
                // With two kept players of id 120, the first keeps it and the second asks for a
                // new one.
                if (taken.contains(p.id)) {
                    auto next = st.newPlayerID();
                    if (!next)
                        return platform::fail("the player of account " + std::to_string(p.account) +
                                              " needs a new id: " + next.error().text());
                    p.id = *next;
                }
                st.nextPlayer = std::max(st.nextPlayer, p.id + 1);
                taken.insert(p.id);
                w.players[p.account] = p;
                // The zone's count has to follow w.players; a zone number the world lacks adds to
                // no count.
                for (auto& z : w.zones)
                    if (z.number == p.zone) ++z.players;
                back.push_back(p);
            }
        }
        return {};
    }));
    // Known to the world at once, and to the console's roster.
    std::vector<Seat> seats;
    seats.reserve(back.size());
    for (const auto& p : back) seats.push_back(seatOf(p));
    game.play->addPlayers(seats);
    // A second pass over the logins, because the players are known only after the world step, and
    // the last sign-in passed on is the one accountBack has set.
    game.logins->with([&](LoginState& st) {
        for (const auto& p : back) {
            std::int64_t last = 0;
            if (auto a = st.accounts.find(p.account); a != st.accounts.end()) last = a->second.lastActive;
            recordLocalPlayer(st, p, 0, last);
        }
        return 0;
    });
    return {};
}

platform::Expect<std::optional<json>> readLocalState(const std::filesystem::path& path) {
    std::error_code ec;
    // Looks at the path itself without following a link, so a link to nothing is not taken for a
    // missing file: it goes on to the read.
    const auto kind = std::filesystem::symlink_status(path, ec).type();
    if (kind == std::filesystem::file_type::not_found) return std::optional<json>();
    if (folderAt(path)) return platform::fail(ErrStateFolder);
    QV_TRY(auto text, platform::readOwnFile(path.string(), stateMaxBytes));
    QV_TRY(json kept, platform::parseJSON(text));
    QV_TRY_STATUS(checkLocalState(kept));
    return std::optional<json>(std::move(kept));
}

platform::Status writeLocalState(const std::filesystem::path& path, const json& state) {
    QV_TRY_STATUS(checkLocalState(state));
    const std::string text = state.dump();
    // Exactly 16,777,216 bytes still pass; one more is refused. The check, the size and the folder
    // test all come before the first change on disk.
    if (text.size() > stateMaxBytes)
        return platform::fail(platform::Error::wrap("the state has grown to " + stateBytes(text.size()), ErrStateTooLarge));
    if (folderAt(path)) return platform::fail(ErrStateFolder);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Judged by ec alone, since create_directories also returns false when the folder is already
    // there.
    if (ec) return platform::fail("cannot make the folder " + path.parent_path().string() + ": " + ec.message());
    // It holds authenticator keys: the folder and the file are the user's alone.
    QV_TRY_STATUS(platform::ownFolder(path.parent_path().string()));
    return platform::writeFileAtomic(path.string(), text);
}

platform::Expect<TakenState> takeLocalState(const std::filesystem::path& path) {
    auto kept = readLocalState(path);
    // Covers a missing file as well as a good one: kept is then empty and so is the note.
    if (kept) return TakenState{std::move(*kept), {}};
    // Has to come before the renaming below, which would move a folder as readily as a file.
    if (kept.error().is(ErrStateFolder))
        return platform::fail(platform::Error::wrap("the state file " + path.string(), ErrStateFolder));
    // Set aside under a name not taken, never over an earlier one.
    for (int n = 1; n < 100; ++n) {
        const auto aside = asideName(path, n);
        // Tests for the name and moves in one step, so a file that appears under that name
        // meanwhile is not replaced. A link is moved itself, not what it points to.
        int moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && errno == EINVAL) {
            // A file system that cannot refuse to replace: look first.
            std::error_code ec;
            // Sets errno by hand so that the tests below treat a taken name alike on both ways;
            // moved still holds the failure. Without following links, a link to nothing counts as
            // taken too.
            if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) errno = EEXIST;
            else moved = ::rename(path.c_str(), aside.c_str());
        }
        if (moved == 0)
            return TakenState{std::nullopt, "the state file " + path.string() + " cannot be read (" +
                                                kept.error().text() + "); it is kept as " + aside.string() +
                                                " and the servers start afresh"};
        // Only a taken name is worth another try; a failure such as missing permission ends the
        // search at once.
        if (errno != EEXIST)
            return platform::fail("the state file " + path.string() + " cannot be read (" + kept.error().text() +
                                  ") nor set aside as " + aside.string() + ": " + std::strerror(errno));
    }
    return platform::fail("the state file " + path.string() + " cannot be read (" + kept.error().text() +
                          ") and " + asideName(path, 99).string() + " and the names before it are taken");
}

}  // namespace fake
