#include "fake/roles.hpp"

#include "fake/login_routes.hpp"
#include "fake/world_ws.hpp"

namespace fake {

void basicRoutes(Server& s, const std::string& role) {
    s.reply("GET", "/health", Reply::json(200, {{"status", "ok"}, {"role", role}}));
}

void serveLogin(Server& s) {
    basicRoutes(s, "login");
    loginRoutes(s, std::make_shared<LoginStore>());
}

void serveWorld(Server& s) {
    basicRoutes(s, "world");
    servePlay(s);  // ticket line, socket with state frames, rule book
}

}  // namespace fake
