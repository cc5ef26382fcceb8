// The route sets of the stand-alone game servers (the qvfake program) and of
// tests that want a whole fake server. Each game area adds its routes in a
// file of its own (login_routes.cpp, world_routes.cpp, ...), declares its
// installer here and calls it from serveLogin or serveWorld in roles.cpp.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "fake/login_routes.hpp"
#include "fake/server.hpp"
#include "fake/world_admin.hpp"
#include "fake/world_routes.hpp"
#include "fake/world_ws.hpp"

namespace fake {

// Routes every fake server answers: GET /health -> {"status":"ok","role":role}.
void basicRoutes(Server& s, const std::string& role);

// Every route of the fake login server.
void serveLogin(Server& s);
// Every route of the fake world server.
void serveWorld(Server& s);

// The local game's demo account: e-mail verified, not yet a player of the world.
inline const std::string demoUser = "demo", demoEmail = "demo@quorvane.test", demoPassword = "amber harbour 47";

// The local game's moderator and world admin: two-factor login on and the
// admin's role in the local world, so the world and the client both treat it as staff.
inline const std::string staffUser = "warden", staffEmail = "warden@quorvane.test", staffPassword = "slate beacon 63";
inline const std::string localWorldID = "local";

// A login server and one world server that know each other, as a player sees them.
struct LocalGame {
    std::string staffKey;  // the staff account's authenticator key (base32)
    std::string superKey;  // the super admin's authenticator key (base32)
    std::shared_ptr<LoginStore> logins = std::make_shared<LoginStore>();
    std::shared_ptr<WorldStore> worlds = std::make_shared<WorldStore>();
    std::shared_ptr<PlayState> play;  // the world's socket side and its chat
    std::shared_ptr<FeedbackStore> feedback;  // the login server's player reports
};
// Adds the staff account to logins: a moderator of worldID with two-factor
// login on; its authenticator key.
std::string addStaffAccount(LoginStore& logins, const std::string& worldID);
// Makes play's moderators those of worldID as logins knows them: two-factor
// login on, and a super admin or a role of 1 or more in that world.
void moderatorsFrom(PlayState& play, std::shared_ptr<LoginStore> logins, const std::string& worldID);
// The player a bearer token's account has in worldID: a live session of logins
// whose account joined the world in worlds; none otherwise.
std::optional<Seat> seatIn(LoginStore& logins, WorldStore& worlds, const std::string& worldID,
                           const std::string& token);
// Makes mail's announcers (who may write to everyone) the admins of worldID.
void announcersFrom(WorldMail& mail, std::shared_ptr<LoginStore> logins, const std::string& worldID);
// Makes play's world admins those of worldID as logins knows them: two-factor
// login on, and a super admin or a role of 2 in that world.
void worldAdminsFrom(PlayState& play, std::shared_ptr<LoginStore> logins, const std::string& worldID);
// The neighbours' n-th line in the local world's chat (qvfake says one now and then).
void neighbourSays(LocalGame& game, Server& world, int n);
// Installs the login routes with the world list and the administration on
// login, and the world's routes with play on world; the demo, staff and super
// admin accounts and the console data set are added.
LocalGame serveLocalGame(Server& login, Server& world);
// Lists the world once its server has an address (after it started).
void listLocalWorld(LocalGame& game, const std::string& worldURL);
// The console's record of a player an account has in the local world: the
// account's worlds, a row of the world's players (its castles, its last
// action) and the sites its castles take in its zone.
void recordLocalPlayer(LoginState& st, const WorldPlayer& p, std::size_t castles, std::int64_t lastActive);

}  // namespace fake
