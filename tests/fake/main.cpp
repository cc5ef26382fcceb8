// qvfake: the fake login and world servers as a stand-alone program, for
// trying the client by hand against local servers: the login server lists one
// world, served by the world server, and knows the demo account, a moderator
// of the world and a super admin (both with two-factor login on; their
// authenticator keys are printed).
//
//   qvfake [--login PORT] [--world PORT]     (0 or absent: an ephemeral port)
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>

#include "fake/admin_routes.hpp"
#include "fake/roles.hpp"

namespace {
volatile std::sig_atomic_t quit = 0;
void onSignal(int) { quit = 1; }

bool portArg(const char* s, std::uint16_t& out) {
    char* end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 65535) return false;
    out = static_cast<std::uint16_t>(v);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    std::uint16_t loginPort = 0, worldPort = 0;
    for (int i = 1; i < argc; ++i) {
        bool ok = i + 1 < argc;
        if (ok && std::strcmp(argv[i], "--login") == 0) ok = portArg(argv[++i], loginPort);
        else if (ok && std::strcmp(argv[i], "--world") == 0) ok = portArg(argv[++i], worldPort);
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "usage: qvfake [--login PORT] [--world PORT]\n");
            return 2;
        }
    }
    fake::Server login, world;
    auto game = fake::serveLocalGame(login, world);
    // The world first: the login server's list gives its address.
    for (auto [srv, port, name] : {std::tuple{&world, worldPort, "world"}, std::tuple{&login, loginPort, "login"}}) {
        if (auto st = srv->start(port); !st) {
            std::fprintf(stderr, "qvfake: %s\n", st.error().text().c_str());
            return 1;
        }
        std::printf("%s server: %s\n", name, srv->url().c_str());
        if (srv == &world) fake::listLocalWorld(game, world.url());
    }
    std::printf("staff account: %s, password \"%s\", authenticator key %s\n", fake::staffUser.c_str(),
                fake::staffPassword.c_str(), game.staffKey.c_str());
    std::printf("super admin account: %s, password \"%s\", authenticator key %s\n", fake::superUser.c_str(),
                fake::superPassword.c_str(), game.superKey.c_str());
    std::printf("demo account: %s, password \"%s\"\n", fake::demoUser.c_str(), fake::demoPassword.c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Now and then a neighbour says something in the chat.
    for (int tick = 1, said = 0; !quit; ++tick) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (tick % 450 == 0) fake::neighbourSays(game, world, said++);
    }
    return 0;
}
