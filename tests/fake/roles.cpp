#include "fake/roles.hpp"

#include "fake/login_routes.hpp"
#include "fake/world_routes.hpp"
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

LocalGame serveLocalGame(Server& login, Server& world) {
    LocalGame game;
    game.logins->addAccount(demoUser, demoEmail, demoPassword);
    basicRoutes(login, "login");
    loginRoutes(login, game.logins);
    worldListRoutes(login, game.logins, game.worlds);
    basicRoutes(world, "world");
    // The lived-in map; its own who-am-I gives way to the world's, which knows who joined.
    servePlay(world, {.village = true});
    worldRoutes(world, "local", game.logins, game.worlds);
    return game;
}

void listLocalWorld(LocalGame& game, const std::string& worldURL) {
    game.worlds->addWorld({.id = "local",
                           .name = "Local World",
                           .url = worldURL,
                           .zones = {{.number = 1, .name = "Northreach", .players = 1, .percent = 12, .recommended = true},
                                     {.number = 2, .name = "Saltmarsh", .players = 0, .percent = 3},
                                     {.number = 3, .name = "Emberfell", .players = 4, .percent = 41}}});
}

}  // namespace fake
