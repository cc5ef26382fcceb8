// The calls that take a signed-in player from the login server's list of
// worlds into one world: the list, who-am-I, joining with a race and a zone,
// the zones on offer, players' names, and a super admin's player persona.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.hpp"
#include "platform/error.hpp"
#include "platform/jsonrec.hpp"

namespace game {

// One world of the login server's list.
struct World {
    std::string ID;
    std::string Name;
    std::string URL;  // the world server's base address
    std::int64_t Players = 0;
    bool Joined = false;       // the signed-in account has a player there
    bool RulesDiffer = false;  // the world runs rules of its own
    std::int64_t Speed = 0;    // speed multiple; shown when above 1
};

// The account as a world server sees it.
struct MeAccount {
    platform::json ID;  // a number or a text, as the server sends it
    std::string Username;
    std::string Role;
};

// A world server's who-am-I answer.
struct Me {
    MeAccount Account;
    std::string World;
    bool Joined = false;
    std::string Player = "null";  // the player's record as JSON text, undecoded
};

// One start zone offered to a new player.
struct ZoneChoice {
    std::int64_t Number = 0;
    std::string Name;
    std::int64_t Players = 0;
    double Percent = 0;
    bool Recommended = false;
};

// A super admin's second account for playing as an ordinary player.
struct Persona {
    std::uint32_t ID = 0;
    std::string Username;
};

// GET /api/worlds on the login server; empty when the answer lists none.
platform::Expect<std::vector<World>> Worlds(const platform::Context& ctx, std::string_view loginURL,
                                            std::string_view token);
// GET /api/me on the world.
platform::Expect<Me> WhoAmI(const platform::Context& ctx, const World& w, std::string_view token);
// POST /api/join with the race, and the zone when above 0 (else the server
// picks). True when this call joined; false when the account was in already
// (a 409 whose code mentions "already").
platform::Expect<bool> Join(const platform::Context& ctx, const World& w, std::string_view token, int race,
                            std::int64_t zone);
// GET /api/join-zones on the world.
platform::Expect<std::vector<ZoneChoice>> JoinZones(const platform::Context& ctx, const World& w,
                                                    std::string_view token);
// A player's public name: "Nature" for id 0 without asking, else the world's
// handle, "player <id>" when it has none.
platform::Expect<std::string> PlayerHandle(const platform::Context& ctx, const World& w, std::string_view token,
                                           std::int64_t id);

// GET /api/persona on the login server; none when the account has none.
platform::Expect<std::optional<Persona>> GetPersona(const platform::Context& ctx, std::string_view loginURL,
                                                    std::string_view token);
// POST /api/persona: makes the persona; none when the answer lacks it.
platform::Expect<std::optional<Persona>> CreatePersona(const platform::Context& ctx, std::string_view loginURL,
                                                       std::string_view token, std::string_view username);
// POST /api/persona/session: a bearer token of a session of the persona.
platform::Expect<std::string> PersonaSession(const platform::Context& ctx, std::string_view loginURL,
                                             std::string_view token);

}  // namespace game

QV_JSON_FIELDS(game::World, field("id", &game::World::ID), field("name", &game::World::Name),
               field("url", &game::World::URL), field("players", &game::World::Players),
               field("joined", &game::World::Joined), field("rules_differ", &game::World::RulesDiffer),
               field("speed", &game::World::Speed))
QV_JSON_FIELDS(game::MeAccount, field("id", &game::MeAccount::ID), field("username", &game::MeAccount::Username),
               field("role", &game::MeAccount::Role))
QV_JSON_FIELDS(game::ZoneChoice, field("number", &game::ZoneChoice::Number), field("name", &game::ZoneChoice::Name),
               field("players", &game::ZoneChoice::Players), field("percent", &game::ZoneChoice::Percent),
               field("recommended", &game::ZoneChoice::Recommended))
QV_JSON_FIELDS(game::Persona, field("id", &game::Persona::ID), field("username", &game::Persona::Username))
