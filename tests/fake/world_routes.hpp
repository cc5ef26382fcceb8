// The fake game's road into a world: the world list and the persona calls on
// the login server, and who-am-I, joining, the zones on offer and players'
// names on a world server. Both sides take the login server's bearer tokens,
// read from the shared LoginStore as a real world server would ask its login
// server.
//
//   auto logins = std::make_shared<fake::LoginStore>();
//   auto worlds = std::make_shared<fake::WorldStore>();
//   fake::loginRoutes(login, logins);
//   fake::worldListRoutes(login, logins, worlds);
//   fake::worldRoutes(world, "w1", logins, worlds);
//   ... start both, then ...
//   worlds->addWorld({.id = "w1", .name = "Avalon", .url = world.url()});
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "fake/ids.hpp"
#include "fake/login_routes.hpp"
#include "fake/guarded.hpp"
#include "fake/server.hpp"
#include "fake/world_ws.hpp"

namespace fake {

struct FakeZone {
    std::int64_t number = 0;
    std::string name;
    std::int64_t players = 0;
    double percent = 0;
    bool recommended = false;
};

// A player of a fake world.
struct WorldPlayer {
    std::int64_t id = 0;
    std::uint64_t account = 0;
    std::string handle;
    int race = 0;
    std::int64_t zone = 0;  // the zone of its first castle (the recommended one when it left the choice)
};

// The seat of a player of a fake world in its world's socket.
inline Seat seatOf(const WorldPlayer& p) { return Seat{p.id, p.handle, p.race, p.zone}; }

struct FakeWorld {
    std::string id, name, url;
    std::int64_t speed = 1;
    bool rulesDiffer = false;
    std::vector<FakeZone> zones;
    std::map<std::uint64_t, WorldPlayer> players;  // by account
};

struct WorldsState {
    std::vector<FakeWorld> worlds;               // in list order
    std::map<std::uint64_t, std::uint64_t> personas;  // admin account -> persona account
    std::int64_t nextPlayer = 100;  // handed out by newPlayerID only
    // A new player's id; ErrWorldFull once none is left.
    platform::Expect<std::int64_t> newPlayerID() { return takeID(nextPlayer, ErrWorldFull); }
};

class WorldStore : public Guarded<WorldsState> {
public:
    // Adds a world to the list (its players too, when it has any).
    void addWorld(FakeWorld w);
    // Gives the account a player in the world; its player id, 0 when the world
    // is not listed or takes no more players.
    std::int64_t addPlayer(const std::string& world, std::uint64_t account, const std::string& handle, int race = 1);
};

// On the login server: GET /api/worlds, GET and POST /api/persona, POST /api/persona/session.
void worldListRoutes(Server& login, std::shared_ptr<LoginStore> logins, std::shared_ptr<WorldStore> worlds);
// On a world server for the world worldID: GET /api/me, POST /api/join,
// GET /api/join-zones, GET /api/player/<id>. A player id that no account
// joined with is looked up in handles when given (the world's own players).
// record, when given, is a joined player's whole record as the world's socket
// sends it (castles, stocks, unread mail); /api/me answers it in place of the
// short one. joined, when given, is told of each new player once it has joined
// (without the store's lock).
void worldRoutes(Server& world, std::string worldID, std::shared_ptr<LoginStore> logins,
                 std::shared_ptr<WorldStore> worlds,
                 std::function<std::string(std::int64_t)> handles = {},
                 std::function<nlohmann::json(const WorldPlayer&)> record = {},
                 std::function<void(const WorldPlayer&)> joined = {});

}  // namespace fake
