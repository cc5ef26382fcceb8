// Lists a world of the console data set under another id, so that a client
// can be tried against login servers whose world ids are not the local game's.
#pragma once
#include <string>

#include "fake/login_routes.hpp"

namespace fake {

// The console's world from listed as to instead, with every mention of it in
// the console data set (players, alerts, logs, reports). The game itself keeps
// its world id.
void renameAdminWorld(LoginStore& logins, const std::string& from, const std::string& to);

}  // namespace fake
