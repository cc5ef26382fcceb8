// The play side of the fake world server: the waiting line for WebSocket
// tickets, the socket with its state frames, and a small rule book.
//
//   fake::Server srv;
//   auto play = fake::servePlay(srv, {.waits = 2});
//   srv.start();
//   ... game::Connect(ctx, srv.url(), "token", nullptr) ...
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fake/server.hpp"
#include "fake/world_chat.hpp"
#include "fake/world_empires.hpp"
#include "fake/world_mail.hpp"
#include "fake/world_rankings.hpp"
#include "fake/world_reports.hpp"
#include "fake/world_welcome.hpp"

namespace fake {

struct PlayOptions {
    int waits = 0;        // "wait" answers (202) before a place in the line gets its ticket
    std::string token;    // the bearer token the line takes; "" takes any
    int retryAfter = 1;   // the wait each 202 asks for, in seconds
    bool village = false; // a lived-in map (castles, farms, forest, a lake, a neighbour's
                          // army) with real sprite types, and GET /api/me
    bool moderator = true; // the socket's player moderates the world (reports, deleting lines, sanctions)
    bool welcome = false;  // the world greets its players with a welcome message showing a picture
};

// The player a bearer token plays in the world: the one its account joined with.
struct Seat {
    std::int64_t id = 0;
    std::string handle;
    int race = 1;
    std::int64_t zone = 1;
};

// What the fake world has handed out; thread-safe.
class PlayState {
public:
    virtual ~PlayState() = default;
    // Tickets issued and not yet used.
    virtual std::size_t openTickets() const = 0;
    // The last ticket issued.
    virtual std::string lastTicket() const = 0;
    // Makes the ticket line and /api/me answer this status (401 "unauthorized",
    // 403 "forbidden" with a message, anything else "unavailable"); 0 serves again.
    virtual void refuse(int status) = 0;
    // Closes every open socket (the world stays up; a client may come back).
    virtual void drop() = 0;
    // While set, orders get no answer.
    virtual void silence(bool on) = 0;
    // Sockets opened so far.
    virtual std::size_t opened() const = 0;
    // The world's chat.
    virtual WorldChat& chat() = 0;
    // Renames the seeded player in the world's own record, so every later "me"
    // carries it, and the world finds it by that name.
    virtual void rename(const std::string& handle) = 0;
    // Sets these fields of the player's record in the world (its castles, empire,
    // unread messages), so every later "me" carries them.
    virtual void amendPlayer(const nlohmann::json& fields) = 0;
    // Names a building on the world's map and tells every client.
    virtual void nameBuilding(std::int64_t id, const std::string& name) = 0;
    // The handle of a player of this world (the signed-in player and the
    // neighbours); empty for an id the world does not know.
    virtual std::string handleOf(std::int64_t id) = 0;
    // The world's empires and their forums.
    virtual WorldEmpires& empires() = 0;
    // The world's rankings and directory of empires.
    virtual WorldRankings& rankings() = 0;
    // The world's reports, profiles and moderation.
    virtual WorldReports& reports() = 0;
    // The players' mailboxes.
    virtual WorldMail& mail() = 0;
    // Decides which bearer tokens belong to a super admin (their sockets may use
    // the admin's orders and read every log); until set, nobody's do.
    virtual void superAdmins(std::function<bool(const std::string& token)> isSuper) = 0;
    // Decides which bearer tokens belong to the world's moderators (their sockets
    // may use the staff's orders); until set, the moderator option rules every socket.
    virtual void moderators(std::function<bool(const std::string& token)> isStaff) = 0;
    // The world's welcome message and picture store.
    virtual WorldWelcome& welcome() = 0;
    // Decides which bearer tokens belong to the world's admins (they change the
    // welcome message and its pictures); until set, nobody's do.
    virtual void worldAdmins(std::function<bool(const std::string& token)> isAdmin) = 0;
    // Decides which player a bearer token plays, on the socket and in every HTTP
    // answer of the world (chat, empires, forum, rankings, mail). Until set, every
    // token plays the world's seeded player (playerJSON); once set, a token
    // without a player gets no ticket and no answer (401), and a player the world
    // has not seen yet is a newcomer (below).
    virtual void seats(std::function<std::optional<Seat>(const std::string& token)> seatOf) = 0;
    // The record of a player as its socket sends it (a newcomer when new).
    virtual nlohmann::json recordOf(const Seat& seat) = 0;
    // A player an account plays: known by name, written to and ranked from now on
    // (nothing when known already). The world keeps no score for what accounts
    // build: theirs is 0, wherever it shows.
    virtual void addPlayer(const Seat& seat) = 0;
    // Many at once (a start bringing back its kept players), in time that grows with their number.
    virtual void addPlayers(const std::vector<Seat>& seats) = 0;
    // A player new to the world: known (score 0), its start founded in its zone
    // with its race's buildings, and greeted as the neighbours greeted the seeded
    // player (their empires' invitations, Mira's direct line, their letters).
    // Nothing for a player seen before.
    virtual void newcomer(const Seat& seat) = 0;
    // Told, without the world's lock, of each socket opened by a player of a seat.
    virtual void visits(std::function<void(const Seat&)> fn) = 0;
    // The castles a player holds on the map.
    virtual std::size_t castlesOf(std::int64_t player) = 0;
    // The handle of the player whose socket opened last (the seeded player's before any).
    virtual std::string newestVisitor() = 0;
};

// Installs on s: POST /api/ws-ticket, the socket at /ws (a valid ticket
// only; it sends a snapshot, a vision frame and a "me" frame on opening and
// answers "me", "view" and orders; "build", and the orders of buildings at
// work (world_works.hpp), change the map and the player's stocks as the real
// world does), GET /api/catalog and GET /api/rules, and the chat
// (world_chat.hpp).
std::shared_ptr<PlayState> servePlay(Server& s, PlayOptions opt = {});

// The small rule book the fake world serves, and the one of the village (whose
// object ids are those of the embedded object list).
nlohmann::json catalogJSON();
nlohmann::json villageCatalogJSON();
nlohmann::json rulesJSON();
// The village map's entities (ids from 100 up; the own player is 7, the neighbour 8).
nlohmann::json villageJSON();
// The own player of the fake world.
nlohmann::json playerJSON();

}  // namespace fake
