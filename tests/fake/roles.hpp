// The route sets of the stand-alone game servers (the qvfake program) and of
// tests that want a whole fake server. Each game area adds its routes in a
// file of its own (login_routes.cpp, world_routes.cpp, ...), declares its
// installer here and calls it from serveLogin or serveWorld in roles.cpp.
#pragma once
#include <string>

#include "fake/server.hpp"

namespace fake {

// Routes every fake server answers: GET /health -> {"status":"ok","role":role}.
void basicRoutes(Server& s, const std::string& role);

// Every route of the fake login server.
void serveLogin(Server& s);
// Every route of the fake world server.
void serveWorld(Server& s);

}  // namespace fake
