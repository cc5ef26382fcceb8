// The play side of the fake world server: the waiting line for WebSocket
// tickets, the socket with its state frames, and a small rule book.
//
//   fake::Server srv;
//   auto play = fake::servePlay(srv, {.waits = 2});
//   srv.start();
//   ... game::Connect(ctx, srv.url(), "token", nullptr) ...
#pragma once
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "fake/server.hpp"

namespace fake {

struct PlayOptions {
    int waits = 0;        // "wait" answers (202) before a place in the line gets its ticket
    std::string token;    // the bearer token the line takes; "" takes any
    int retryAfter = 1;   // the wait each 202 asks for, in seconds
};

// What the fake world has handed out; thread-safe.
class PlayState {
public:
    virtual ~PlayState() = default;
    // Tickets issued and not yet used.
    virtual std::size_t openTickets() const = 0;
    // The last ticket issued.
    virtual std::string lastTicket() const = 0;
};

// Installs on s: POST /api/ws-ticket, the socket at /ws (a valid ticket
// only; it sends a snapshot, a vision frame and a "me" frame on opening and
// answers "me", "view" and orders), GET /api/catalog and GET /api/rules.
std::shared_ptr<PlayState> servePlay(Server& s, PlayOptions opt = {});

// The small rule book the fake world serves.
nlohmann::json catalogJSON();
nlohmann::json rulesJSON();
// The own player of the fake world.
nlohmann::json playerJSON();

}  // namespace fake
