/*
 * Wraps the HTTP calls of the login server and the worlds. Each call joins a base address and a
 * path, sends the bearer token through Do, and has the JSON answer read into a small record whose
 * contents are then moved or converted for the caller. A failed request is returned as an error,
 * except that Join counts one kind of 409 as an ordinary outcome.
 */
#include "core/game/worlds.hpp"

#include "core/game/http.hpp"

namespace game::worldsAnswers {

struct worldList {
    std::vector<World> worlds;
};
// The player stays raw JSON here; WhoAmI turns it into text.
struct me {
    MeAccount account;
    std::string world;
    bool joined = false;
    platform::json player;
};
struct zoneList {
    std::vector<ZoneChoice> zones;
};
struct handle {
    std::string handle;
};
// Optional, so that an account without a persona differs from a persona with empty fields.
struct persona {
    std::optional<Persona> persona;
};
struct session {
    std::string token;
};

}  // namespace game::worldsAnswers

namespace wa = game::worldsAnswers;
QV_JSON_FIELDS(wa::worldList, field("worlds", &wa::worldList::worlds))
QV_JSON_FIELDS(wa::me, field("account", &wa::me::account), field("world", &wa::me::world),
               field("joined", &wa::me::joined), field("player", &wa::me::player))
QV_JSON_FIELDS(wa::zoneList, field("zones", &wa::zoneList::zones))
QV_JSON_FIELDS(wa::handle, field("handle", &wa::handle::handle))
QV_JSON_FIELDS(wa::persona, field("persona", &wa::persona::persona))
QV_JSON_FIELDS(wa::session, field("token", &wa::session::token))

namespace game {

namespace {

// The base address without its trailing "/"s, then the path.
std::string at(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    // The path must bring its own leading "/": a base ending in "//" and "/api/me" still join with
    // a single slash.
    return std::string(base) + std::string(path);
}

}  // namespace

platform::Expect<std::vector<World>> Worlds(const platform::Context& ctx, std::string_view loginURL,
                                            std::string_view token) {
    wa::worldList a;
    QV_TRY_STATUS(Do(ctx, "GET", at(loginURL, "/api/worlds"), token, nullptr, into(a)));
    // The move is written out because a member of a local is not moved on return by itself, and
    // the list would be copied.
    return std::move(a.worlds);
}

platform::Expect<Me> WhoAmI(const platform::Context& ctx, const World& w, std::string_view token) {
    wa::me a;
    QV_TRY_STATUS(Do(ctx, "GET", at(w.URL, "/api/me"), token, nullptr, into(a)));
    Me m;
    m.Account = std::move(a.account);
    m.World = std::move(a.world);
    m.Joined = a.joined;
    // The replace handler puts a substitute character in place of invalid UTF-8, where the default
    // one would throw. A player that is absent is a null value and comes out as the text "null".
    m.Player = a.player.dump(-1, ' ', false, platform::json::error_handler_t::replace);
    return m;
}

platform::Expect<bool> Join(const platform::Context& ctx, const World& w, std::string_view token, int race,
                            std::int64_t zone) {
    platform::json body = {{"race", race}};
    // For 0 or a negative zone the key is left out altogether, not sent as 0.
    if (zone > 0) body["zone"] = zone;
    // No record is passed to read into: success alone says that the join was made.
    auto st = Do(ctx, "POST", at(w.URL, "/api/join"), token, &body);
    if (st) return true;
    // Joined before (another device, or an earlier try that timed out after
    // the server took it): the caller goes on as after a join.
    if (auto e = st.error().as<Error>(); e && e->Status == 409 && e->Code.find("already") != std::string::npos)
        return false;
    // Everything else stays an error, including a 409 with a different code and failures that
    // carry no game Error.
    return platform::fail(st.error());
}

platform::Expect<std::vector<ZoneChoice>> JoinZones(const platform::Context& ctx, const World& w,
                                                    std::string_view token) {
    wa::zoneList a;
    QV_TRY_STATUS(Do(ctx, "GET", at(w.URL, "/api/join-zones"), token, nullptr, into(a)));
    return std::move(a.zones);
}

platform::Expect<std::string> PlayerHandle(const platform::Context& ctx, const World& w, std::string_view token,
                                           std::int64_t id) {
    // Answered before the address is built, so no request is made and this case cannot fail.
    if (id == 0) return std::string("Nature");
    wa::handle a;
    QV_TRY_STATUS(Do(ctx, "GET", at(w.URL, "/api/player/" + std::to_string(id)), token, nullptr, into(a)));
    if (a.handle.empty()) return "player " + std::to_string(id);
    return std::move(a.handle);
}

platform::Expect<std::optional<Persona>> GetPersona(const platform::Context& ctx, std::string_view loginURL,
                                                    std::string_view token) {
    wa::persona a;
    QV_TRY_STATUS(Do(ctx, "GET", at(loginURL, "/api/persona"), token, nullptr, into(a)));
    return std::move(a.persona);
}

platform::Expect<std::optional<Persona>> CreatePersona(const platform::Context& ctx, std::string_view loginURL,
                                                       std::string_view token, std::string_view username) {
    // The view is copied into a string, so the body owns its text.
    platform::json body = {{"username", std::string(username)}};
    wa::persona a;
    QV_TRY_STATUS(Do(ctx, "POST", at(loginURL, "/api/persona"), token, &body, into(a)));
    return std::move(a.persona);
}

platform::Expect<std::string> PersonaSession(const platform::Context& ctx, std::string_view loginURL,
                                             std::string_view token) {
    wa::session a;
    // The POST goes out without a body: the bearer token alone tells the server whose persona is
    // meant.
    QV_TRY_STATUS(Do(ctx, "POST", at(loginURL, "/api/persona/session"), token, nullptr, into(a)));
    return std::move(a.token);
}

}  // namespace game
