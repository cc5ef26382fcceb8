// The fake world's chat: channels with a history worth paging through, zone
// channels, direct messages, the emoji list, and lines of other players pushed
// to the connected clients. The socket hands it the "chat" and "chat_delete"
// orders; its HTTP routes serve history, zones and emoji.
//
//   auto chat = std::make_shared<fake::WorldChat>(fake::playerJSON());
//   chat->routes(srv);
//   chat->say(srv, "global", 8, "", "Hello @Tester");   // pushed as a "chat" frame
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fake/server.hpp"

namespace fake {

class WorldChat {
public:
    // me: the socket's player ({"id", "handle", "castles" with their zones}).
    explicit WorldChat(nlohmann::json me);

    // GET /api/chat/history, /api/chat/zones and /api/chat/emoji.
    void routes(Server& s);
    // Answers a "chat" or "chat_delete" order of the player on its socket; every
    // client is then sent the new line. False for other orders. staff: the
    // socket's account may moderate (the moderator switch must be on too). as:
    // the record of the player who speaks when it is not the chat's own player.
    bool order(Server& s, WsConn& c, const nlohmann::json& m, bool staff = true, const nlohmann::json* as = nullptr);
    // A line of another player (by id; to is a handle for "direct", or a zone
    // number in decimal for "zone"), filed and pushed to every client; the line,
    // or null when a sanction keeps that player out of the channel.
    nlohmann::json say(Server& s, const std::string& channel, std::int64_t from, const std::string& to,
                       const std::string& text);
    // While set, GET /api/chat/emoji answers 503.
    void failEmoji(bool on);
    // Lines filed so far.
    std::size_t lines() const;

    // Whether the socket's player moderates this world (may delete lines); on by default.
    void setModerator(bool on);
    bool moderator() const;
    struct Who {
        std::int64_t id = 0;
        std::string handle;
    };
    // A new player of the world, who may be named and written to; before
    // clients come (the chat's orders hold on to its first players).
    void addPlayer(std::int64_t id, const std::string& handle);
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
    // The socket's player mutes (or blocks) a player: their lines reach it no more.
    void hide(std::int64_t id, bool on);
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
    std::vector<int> zones() const;

    mutable std::mutex mu_;
    nlohmann::json me_;
    std::vector<player> players_;
    std::vector<nlohmann::json> log_;  // ascending by id
    std::uint64_t nextID_ = 1;
    bool emojiDown_ = false;
    bool moderator_ = true;
    std::vector<std::int64_t> hidden_;
    Gate gate_;
    std::optional<Refusal> gated(std::int64_t player, const std::string& channel, bool write) const;
    bool sameChannel(const nlohmann::json& a, const nlohmann::json& b) const;
};

}  // namespace fake
