// The fake world's chat: channels with a history worth paging through, zone
// channels, an empire's channel, direct messages, the emoji list, and lines of
// other players pushed to the connected clients. The socket hands it the
// "chat" and "chat_delete" orders; its HTTP routes serve history, zones and
// emoji. Each answer is for the player who asks (callers), and a line reaches
// only the players who may read it: a direct line its two ends, a zone line
// the players with a castle in that zone, an empire's line its members.
//
//   auto chat = std::make_shared<fake::WorldChat>(fake::playerJSON());
//   chat->routes(srv);
//   chat->say(srv, "global", 8, "", "Hello @Tester");   // pushed as a "chat" frame
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fake/server.hpp"
#include "fake/world_caller.hpp"

namespace fake {

class WorldChat {
public:
    // seeded: the seeded player's record ({"id", "handle", "castles" with their zones}).
    explicit WorldChat(nlohmann::json seeded);

    // GET /api/chat/history, /api/chat/zones and /api/chat/emoji.
    void routes(Server& s);
    // Which player a request acts for (none: 401); until set, the seeded player.
    // Before clients come, as the hooks below.
    void callers(Caller who);
    // The zones a player has castles in; until set, the seeded player's record's.
    void zonesOf(std::function<std::vector<int>(std::int64_t player)> fn);
    // The id of a player's empire (0 for none): the empire channel it reads and
    // writes. Until set, nobody is in an empire.
    void empireOf(std::function<std::uint64_t(std::int64_t player)> fn);
    // How a frame reaches the clients: to each whose player hears(player) says
    // may read it. Until set, every client gets every frame.
    using Deliver = std::function<void(const std::string& frame, const std::function<bool(std::int64_t)>& hears)>;
    void deliverer(Deliver d);

    // Answers a "chat" or "chat_delete" order of speaker (the record of the
    // player on the socket: id, handle, castles); the line then goes to whoever
    // may read it. False for other orders. staff: the socket's account may
    // moderate (the moderator switch must be on too).
    bool order(Server& s, WsConn& c, const nlohmann::json& m, const nlohmann::json& speaker, bool staff = true);
    // A line of another player (by id; to is a handle for "direct", or a zone
    // number in decimal for "zone"), filed and pushed to whoever may read it; the
    // line, or null when a sanction keeps that player out of the channel.
    nlohmann::json say(Server& s, const std::string& channel, std::int64_t from, const std::string& to,
                       const std::string& text);
    // The neighbours greet a player new to the world: Mira's direct line, as
    // she greeted the seeded player.
    void greet(std::int64_t player);
    // While set, GET /api/chat/emoji answers 503.
    void failEmoji(bool on);
    // Lines filed so far.
    std::size_t lines() const;

    // Whether the world's staff moderate it (may delete lines); on by default.
    void setModerator(bool on);
    bool moderator() const;
    struct Who {
        std::int64_t id = 0;
        std::string handle;
    };
    // A new player of the world, who may be named and written to.
    void addPlayer(std::int64_t id, const std::string& handle);
    // Many at once, each as addPlayer adds it, in time that grows with their number.
    void addPlayers(const std::vector<std::pair<std::int64_t, std::string>>& players);
    // A player of the world goes by another name from now on.
    void rename(std::int64_t id, const std::string& handle);
    // A player of the world by id when id > 0, else by name (any case).
    std::optional<Who> find(std::int64_t id, const std::string& name) const;
    // One filed line by id, removed ones included.
    std::optional<nlohmann::json> line(std::uint64_t id) const;
    // Up to n lines of the same channel (and zone) before line ref, oldest first, and
    // the removed flag kept: {"lines", "after" (up to 5, only when before is 0), "more", "next"}.
    // before: 0 for the lines just before ref, else a cursor from an earlier answer.
    nlohmann::json around(std::uint64_t ref, std::uint64_t before, std::size_t n) const;
    // Marks a line removed: it leaves the history but stays for the staff; false when unknown.
    bool remove(std::uint64_t id);
    // A player mutes (or blocks) another: that one's lines reach the first no more.
    void hide(std::int64_t owner, std::int64_t id, bool on);
    // What may stop a player writing to (write) or reading (not write) a channel
    // ("global", "zone", "direct", ...): a refusal {code, message}, or nullopt.
    // Asked without the chat's lock held.
    struct Refusal {
        std::string code, message;
    };
    using Gate = std::function<std::optional<Refusal>(std::int64_t player, const std::string& channel, bool write)>;
    void setGate(Gate g);

private:
    struct player {
        std::int64_t id;
        std::string handle;
    };
    nlohmann::json lineJSON(const std::string& channel, const player& from, const player* to, int zone,
                            const std::string& text, std::int64_t at);
    const player* byID(std::int64_t id) const;
    const player* byName(const std::string& name) const;
    std::vector<int> zones(std::int64_t player) const;
    std::uint64_t empire(std::int64_t player) const;
    // Whether a player may read a line: its channel's rule, their mutes and blocks, their sanctions.
    bool reads(std::int64_t player, const nlohmann::json& line) const;
    void deliver(Server& s, const nlohmann::json& frame, const nlohmann::json& line) const;

    mutable std::mutex mu_;
    nlohmann::json seeded_;
    std::vector<player> players_;
    std::vector<nlohmann::json> log_;  // ascending by id
    std::uint64_t nextID_ = 1;
    bool emojiDown_ = false;
    bool moderator_ = true;
    std::map<std::int64_t, std::set<std::int64_t>> hidden_;  // by the player who hides
    Gate gate_;
    Caller who_;
    std::function<std::vector<int>(std::int64_t)> zonesOf_;
    std::function<std::uint64_t(std::int64_t)> empireOf_;
    Deliver deliver_;
    std::optional<Refusal> gated(std::int64_t player, const std::string& channel, bool write) const;
    bool sameChannel(const nlohmann::json& a, const nlohmann::json& b) const;
};

}  // namespace fake
