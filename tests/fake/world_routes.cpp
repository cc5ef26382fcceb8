/*
 * Serves the HTTP side of choosing and joining a world: the world list and persona accounts on the
 * login server, and the player's own record, joining, zones and player lookup on a world's server.
 * Each route is wrapped so that a bearer token is first turned into an account from the login
 * store. Handlers then read or change the shared stores inside with() callbacks, taking the login
 * store and the world store one after the other and not nested. What a handler needs later is
 * copied out of the callback, and the world's own hooks run after it.
 */
#include "fake/world_routes.hpp"

#include "fake/local_state.hpp"
#include "fake/util.hpp"

#include <openssl/rand.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

namespace fake {
namespace {

using nlohmann::json;

// The signed-in account behind a request's bearer token, as the login server knows it.
std::optional<LoginAccount> bearer(LoginStore& logins, const Request& r) {
    // Gives a copy of the account, so handlers can use it after the login store is released. A
    // wrong scheme, an unknown or expired token and a session whose account is gone all come back
    // as nullopt.
    std::string auth = r.header("Authorization");
    if (auth.rfind("Bearer ", 0) != 0) return std::nullopt;
    return logins.with([&](LoginState& st) -> std::optional<LoginAccount> {
        // 7 is the length of "Bearer " with its space; the rest is the token, which is the key of
        // the sessions map.
        auto it = st.sessions.find(auth.substr(7));
        if (it == st.sessions.end() || it->second.expires < nowMs()) return std::nullopt;
        auto a = st.accounts.find(it->second.account);
        if (a == st.accounts.end()) return std::nullopt;
        return a->second;
    });
}

// The pointer leads into st.worlds, which addWorld() may grow and move, so it must not leave the
// with() callback it was found in. Null when no world has the id.
FakeWorld* findWorld(WorldsState& st, const std::string& id) {
    for (auto& w : st.worlds)
        if (w.id == id) return &w;
    return nullptr;
}

// The plain player answer, for joining and for worlds that supply no record of their own. The
// account id is left out.
json playerRecord(const WorldPlayer& p) {
    return {{"id", p.id}, {"handle", p.handle}, {"race", p.race}, {"zone", p.zone}};
}

// Gives JSON null when the account is not there, so a persona link without its account reads as
// having no persona.
json personaRecord(const LoginState& st, std::uint64_t id) {
    auto it = st.accounts.find(id);
    if (it == st.accounts.end()) return nullptr;
    return {{"id", id}, {"username", it->second.username}};
}

// A handler for signed-in accounts only; the rest get 401.
template <class F>
Handler signedIn(std::shared_ptr<LoginStore> logins, F fn) {
    // The handler shares ownership of the store, so the store lives as long as the route. The
    // lookup is finished before fn runs, which lets fn use the login store itself.
    return [logins, fn](const Request& r) {
        auto a = bearer(*logins, r);
        if (!a) return refuse(401, "unauthorized", "Sign in again.");
        return fn(*a, r);
    };
}

}  // namespace

// Raises the next player id past those the world brings along: a world holding player 40 makes the
// next id at least 41. This has to come before the move, which empties w.
void WorldStore::addWorld(FakeWorld w) {
    with([&](WorldsState& st) {
        for (auto& [acc, p] : w.players) st.nextPlayer = std::max(st.nextPlayer, p.id + 1);
        st.worlds.push_back(std::move(w));
        return 0;
    });
}

// Puts a player in without the join route: no zone is chosen and no zone's count changes. Gives 0
// when the world is unknown or no id is to be had. An account already in the world has its player
// replaced under a new id.
std::int64_t WorldStore::addPlayer(const std::string& world, std::uint64_t account, const std::string& handle,
                                   int race) {
    return with([&](WorldsState& st) -> std::int64_t {
        FakeWorld* w = findWorld(st, world);
        if (!w) return 0;
        auto id = st.newPlayerID();
        if (!id) return 0;
        WorldPlayer p{*id, account, handle, race, 0};
        w->players[account] = p;
        return p.id;
    });
}

namespace {
// What the world list says: the players of its zones, as the zone list counts them.
std::int64_t playerCount(const FakeWorld& w) {
    // With zones the result is the sum of their own figures, which need not match the players held
    // here: zones showing 12 and 30 give 42 even if nobody has joined.
    if (w.zones.empty()) return std::int64_t(w.players.size());
    std::int64_t n = 0;
    for (const auto& z : w.zones) n += z.players;
    return n;
}
}  // namespace

// The login server's part. The handlers share both stores, so what is changed here is seen by the
// world servers given the same ones.
void worldListRoutes(Server& login, std::shared_ptr<LoginStore> logins, std::shared_ptr<WorldStore> worlds) {
    // "joined" is worked out for the account asking; the rest of a row is the same for everyone.
    login.route("GET", "/api/worlds", signedIn(logins, [worlds](const LoginAccount& a, const Request&) {
        return worlds->with([&](WorldsState& st) {
            json list = json::array();
            for (const auto& w : st.worlds)
                list.push_back({{"id", w.id},
                                {"name", w.name},
                                {"url", w.url},
                                {"players", playerCount(w)},
                                {"joined", w.players.contains(a.id)},
                                {"rules_differ", w.rulesDiffer},
                                {"speed", w.speed}});
            return Reply::json(200, {{"worlds", list}});
        });
    }));

    login.route("GET", "/api/persona", signedIn(logins, [logins, worlds](const LoginAccount& a, const Request&) {
        if (!a.superAdmin) return refuse(403, "forbidden", "Only a super admin may do this.");
        // 0 stands for no persona, here and in the session route below.
        auto pid = worlds->with([&](WorldsState& st) -> std::uint64_t {
            auto it = st.personas.find(a.id);
            return it == st.personas.end() ? 0 : it->second;
        });
        return logins->with([&](LoginState& st) {
            return Reply::json(200, {{"persona", pid ? personaRecord(st, pid) : json(nullptr)}});
        });
    }));

    // Creates the super admin's one persona as an ordinary account. Cheap checks on the name come
    // first, then whether a persona exists, and only then is the login store changed.
    login.route("POST", "/api/persona", signedIn(logins, [logins, worlds](const LoginAccount& a, const Request& r) {
        if (!a.superAdmin) return refuse(403, "forbidden", "Only a super admin may do this.");
        json body = r.json();
        std::string name = body.is_object() && body.contains("username") && body["username"].is_string()
                               ? body["username"].get<std::string>()
                               : std::string();
        if (name.empty()) return refuse(400, "bad_request", "Name the persona.", "username");
        if (!usernameFits(name)) return refuse(400, "invalid_username", badUsername, "username");
        if (worlds->with([&](WorldsState& st) { return st.personas.contains(a.id); }))
            return refuse(409, "persona_exists", "You already have a player account.");
        // Made ahead so that the answer below can tell a taken name (409) from a failure to get an
        // account id (503), both of which arrive as errors.
        const platform::Error taken = platform::Error::make("That username is already taken. Choose another.");
        auto made = logins->with([&](LoginState& st) -> platform::Expect<json> {
            // Names are compared without regard to case, so "Mira" blocks "mira". The search and
            // the insert share one callback, so no other request can take the name in between.
            for (const auto& [id, other] : st.accounts)
                if (lower(other.username) == lower(name)) return platform::fail(taken);
            // On failure this leaves the callback with the error, before any account is stored.
            QV_TRY(const std::uint64_t id, st.newAccountID());
            LoginAccount p;
            p.id = id;
            p.username = name;
            // The .invalid ending is reserved and never resolves, so no mail can reach this
            // made-up address.
            p.email = name + "@persona.invalid";
            st.accounts[p.id] = p;
            return personaRecord(st, p.id);
        });
        if (!made && made.error().is(taken)) return refuse(409, "username_taken", made.error().text(), "username");
        if (!made) return refuse(503, "accounts_full", made.error().text());
        // The link from admin to persona lives in the world store, so it is written separately,
        // once the account exists.
        worlds->with([&](WorldsState& st) { return st.personas[a.id] = (*made)["id"].get<std::uint64_t>(); });
        return Reply::json(200, {{"persona", *made}});
    }));

    // Signs the admin in as the persona by opening a session on the persona's account. The token
    // works like any other bearer token, so requests made with it act as the persona and not as
    // the admin.
    login.route("POST", "/api/persona/session", signedIn(logins, [logins, worlds](const LoginAccount& a,
                                                                                   const Request&) {
        if (!a.superAdmin) return refuse(403, "forbidden", "Only a super admin may do this.");
        auto pid = worlds->with([&](WorldsState& st) -> std::uint64_t {
            auto it = st.personas.find(a.id);
            return it == st.personas.end() ? 0 : it->second;
        });
        if (!pid) return refuse(404, "no_persona", "You have no persona yet.");
        return logins->with([&](LoginState& st) {
            LoginSession s;
            s.id = randomHex(8);
            s.token = randomHex(24);
            s.account = pid;
            s.label = "persona";
            s.created = nowMs();
            // Times are in milliseconds, so this is one day: 24 * 3600 * 1000 = 86400000.
            s.expires = s.created + 24 * 3600 * 1000;
            // Keyed by the token itself, because that is how bearer() looks a session up.
            st.sessions[s.token] = s;
            return Reply::json(200, {{"token", s.token}});
        });
    }));
}

// One world's routes, tied to worldID. The three hooks may be empty: without handles only joined
// players are found by id, without record the plain player record is sent, and without joined
// nobody is told of a new player.
void worldRoutes(Server& world, std::string worldID, std::shared_ptr<LoginStore> logins,
                 std::shared_ptr<WorldStore> worlds, std::function<std::string(std::int64_t)> handles,
                 std::function<json(const WorldPlayer&)> record, std::function<void(const WorldPlayer&)> joined) {
    world.route("GET", "/api/me", signedIn(logins, [worlds, worldID, record](const LoginAccount& a, const Request&) {
        // An empty p can mean an unknown world or an account that has not joined; this flag keeps
        // the two apart, as the first is a 404 and the second a normal answer with a null player.
        bool known = false;
        auto p = worlds->with([&](WorldsState& st) -> std::optional<WorldPlayer> {
            FakeWorld* w = findWorld(st, worldID);
            known = w != nullptr;
            if (!w || !w->players.contains(a.id)) return std::nullopt;
            return w->players.at(a.id);
        });
        if (!known) return refuse(404, "no_world");
        // Asked after the store's lock: the world's play keeps its own.
        json player = !p ? json(nullptr) : record ? record(*p) : playerRecord(*p);
        json account = {{"id", a.id}, {"username", a.username}, {"role", a.superAdmin ? "super_admin" : "player"}};
        return Reply::json(200, {{"account", account},
                                 {"world", worldID},
                                 {"joined", p.has_value()},
                                 {"player", std::move(player)}});
    }));

    // The checks and the insert happen in one callback, so two joins by the same account cannot
    // both succeed.
    world.route("POST", "/api/join", signedIn(logins, [worlds, worldID, joined](const LoginAccount& a, const Request& r) {
        json body = r.json();
        if (!body.is_object() || !body.contains("race") || !body["race"].is_number_integer())
            return refuse(400, "bad_request");
        int race = body["race"].get<int>();
        if (race < 1 || race > 5) return refuse(400, "bad_race", "There is no such race.");
        // Carries the new player out of the callback, so that the joined hook runs once the store
        // is released. It stays empty on every refusal.
        std::optional<WorldPlayer> made;
        Reply out = worlds->with([&](WorldsState& st) {
            FakeWorld* w = findWorld(st, worldID);
            if (!w) return refuse(404, "no_world");
            if (w->players.contains(a.id)) return refuse(409, "already_joined");
            // 0 means the player left the choice to the world; a zone that is sent must be one of
            // the world's.
            std::int64_t zone = 0;
            if (body.contains("zone")) {
                if (!body["zone"].is_number_integer()) return refuse(400, "bad_request");
                zone = body["zone"].get<std::int64_t>();
                bool offered = false;
                for (const auto& z : w->zones) offered = offered || z.number == zone;
                if (!offered) return refuse(400, "bad_zone", "That zone is not open.");
            }
            // Taken after the other checks, so a refused join does not use up an id.
            auto id = st.newPlayerID();
            if (!id) return refuse(503, "world_full", id.error().text());
            // The new player counts in its zone (the recommended one when it left the choice to the world).
            for (auto& z : w->zones)
                if (zone != 0 ? z.number == zone : z.recommended) {
                    // Only the first matching zone is counted, and its number is kept for the
                    // player's record: with no zone sent and zone 3 recommended, the player is
                    // stored in zone 3. If none is recommended, the zone stays 0 and no count
                    // changes.
                    ++z.players;
                    zone = z.number;
                    break;
                }
            WorldPlayer p{*id, a.id, a.username, race, zone};
            w->players[a.id] = p;
            made = p;
            return Reply::json(200, {{"ok", true}, {"player", playerRecord(p)}});
        });
        // Runs before the reply is returned, so the world's play has heard of the player by the
        // time the client reads its answer.
        if (made && joined) joined(*made);
        return out;
    }));

    // Lists the zones to pick from before joining; POST /api/join accepts just these numbers.
    world.route("GET", "/api/join-zones", signedIn(logins, [worlds, worldID](const LoginAccount&, const Request&) {
        return worlds->with([&](WorldsState& st) {
            FakeWorld* w = findWorld(st, worldID);
            if (!w) return refuse(404, "no_world");
            json list = json::array();
            for (const auto& z : w->zones)
                list.push_back({{"number", z.number},
                                {"name", z.name},
                                {"players", z.players},
                                {"percent", z.percent},
                                {"recommended", z.recommended}});
            return Reply::json(200, {{"zones", list}});
        });
    }));

    // Looks among the joined players first and then asks the handles hook, which can name players
    // that have no record in the store.
    world.route("GET", "/api/player/*", signedIn(logins, [worlds, worldID, handles](const LoginAccount&, const Request& r) {
        std::string id = r.path.substr(std::string("/api/player/").size());
        // nullopt here means the world exists but nobody who joined has this id, so the search
        // goes on below; an unknown world ends it with a 404.
        auto joined = worlds->with([&](WorldsState& st) -> std::optional<Reply> {
            FakeWorld* w = findWorld(st, worldID);
            if (!w) return refuse(404, "no_world");
            for (const auto& [acc, p] : w->players)
                if (std::to_string(p.id) == id) return Reply::json(200, {{"id", p.id}, {"handle", p.handle}});
            return std::nullopt;
        });
        if (joined) return *joined;
        std::int64_t n = 0;
        // The whole text must be a number: "12x" parses as 12 but stops at the x, so end falls
        // short and the answer is 404. Empty text and numbers too large for 64 bits fail through
        // ec.
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
        if (handles && ec == std::errc() && end == id.data() + id.size())
            if (std::string h = handles(n); !h.empty()) return Reply::json(200, {{"id", n}, {"handle", h}});
        return refuse(404, "not_found");
    }));
}

}  // namespace fake
