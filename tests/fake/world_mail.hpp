// The fake world's mailboxes: every player has an inbox, a sent box and a
// block list. Over HTTP (the caller found from the bearer token) it lists,
// reads, sends to players by name, sends to the caller's empire (leader and
// officers only), deletes, marks and blocks; the socket hands it the
// "announce" order of the world's admins. A player's blocks keep the blocked
// player's messages out of their inbox; the world's own players (no account
// plays them) answer what anyone writes to them.
//
//   auto mail = std::make_shared<fake::WorldMail>(7, [] { return roster; });
//   mail->routes(srv);
//   if (auto frame = mail->order(m, token)) c.send(frame->dump());
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fake/server.hpp"

namespace fake {

class WorldMail {
public:
    struct Player {
        std::int64_t id = 0;
        std::string handle;
    };
    // A member of an empire and its rank.
    struct Fellow {
        std::int64_t id = 0;
        bool leader = false, officer = false;
    };
    // Ids from here up are the world's own senders (the admin, nature, the system).
    static constexpr std::int64_t systemIDs = 4294967040;

    // seeded: the world's seeded player; roster: the world's players (read on every use).
    WorldMail(std::int64_t seeded, std::function<std::vector<Player>()> roster);

    // GET /api/messages, /api/messages/blocked, /api/messages/<id>; POST
    // /api/messages/send, empire, delete, delete_many, mark, block, unblock.
    void routes(Server& s);
    // The "announce" order (token: the bearer behind the socket); nullopt for other orders.
    std::optional<nlohmann::json> order(const nlohmann::json& m, const std::string& token);

    // Which player a bearer token signs for (none: 401); until set, any token is the seeded player.
    void callers(std::function<std::optional<std::int64_t>(const std::string& token)> fn);
    // Which players answer their mail themselves; until set, every one does.
    void answering(std::function<bool(std::int64_t player)> fn);
    // Which bearer tokens may write to everyone; until set, nobody's.
    void announcers(std::function<bool(const std::string& token)> fn);
    // The caller's empire, the caller included (empty: in none).
    void empires(std::function<std::vector<Fellow>(std::int64_t player)> fn);

    // Files a message into to's inbox (and, for a player sender, their sent
    // box). The inbox copy's id, 0 when to has blocked the sender.
    std::uint64_t deliver(std::int64_t from, const std::string& fromName, std::int64_t to, const std::string& title,
                          const std::string& body, bool urgent = false, bool noReply = false,
                          std::int64_t minutesAgo = 0, bool read = false);
    // Fills the seeded player's mailbox with a few pages of mail.
    void fillDemo();
    // The neighbours and the world's admin write to a player new to the world,
    // as they wrote to the seeded player.
    void greet(std::int64_t player);
    std::int64_t unread(std::int64_t player) const;
    std::size_t inboxSize(std::int64_t player) const;
    bool blocks(std::int64_t owner, std::int64_t target) const;
    // Changes a block without telling onBlock (for the profile's own block order).
    void setBlock(std::int64_t owner, std::int64_t target, bool on);
    // Told (without the mail's lock) when a request changed a block or a player's unread count.
    std::function<void(std::int64_t owner, std::int64_t target, bool on)> onBlock;
    std::function<void(std::int64_t player, std::int64_t unread)> onUnread;

private:
    struct letter {
        std::uint64_t id = 0;
        std::int64_t owner = 0;
        bool inbox = true;
        std::int64_t fromID = 0, toID = 0;
        std::string from, to, title, body;
        std::int64_t sent = 0;  // Unix seconds
        bool read = false, urgent = false, noReply = false, system = false;
    };

    Reply list(std::int64_t caller, const Request& r) const;
    Reply one(std::int64_t caller, const std::string& idText);
    Reply send(std::int64_t caller, const nlohmann::json& b);
    Reply empire(std::int64_t caller, const nlohmann::json& b);
    Reply act(std::int64_t caller, const std::string& what, const nlohmann::json& b);
    std::optional<Player> player(std::int64_t id, const std::string& name) const;
    std::uint64_t file(letter l);
    std::int64_t unreadLocked(std::int64_t player) const;
    void told(const std::vector<std::int64_t>& players);

    const std::int64_t seeded_;
    std::function<std::vector<Player>()> roster_;
    mutable std::mutex mu_;
    std::vector<letter> letters_;  // oldest first
    std::map<std::int64_t, std::set<std::int64_t>> blocks_;
    std::uint64_t nextID_ = 5000;
    std::function<std::optional<std::int64_t>(const std::string&)> callers_;
    std::function<bool(std::int64_t)> answering_;
    std::function<bool(const std::string&)> announcers_;
    std::function<std::vector<Fellow>(std::int64_t)> empires_;
};

}  // namespace fake
