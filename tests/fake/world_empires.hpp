// The fake world's empires and their forums, over HTTP: a few empires with
// members, powers, invitations, wars, pacts, marks and a long log, and a forum
// worth paging through. Each request acts for the player behind its bearer
// token (callers; until set, the seeded player 7 for every request) and is
// checked against that player's powers as the real world does.
//
//   auto emp = std::make_shared<fake::WorldEmpires>();
//   emp->routes(srv);
//   emp->join(7, "NR", "ID", false);   // the player becomes a member of [NR]
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "fake/server.hpp"
#include "fake/world_caller.hpp"

namespace fake {

class WorldEmpires {
public:
    WorldEmpires();

    // GET /api/empire, POST /api/empire/..., GET /api/forum, GET /api/forum/topic/<id>, POST /api/forum/...
    void routes(Server& s);
    // Which player a request acts for (none: 401).
    void callers(Caller who);
    // The neighbours' empires invite a player new to the world, as they invited
    // the seeded one (nothing for a player in an empire or invited already).
    void inviteNewcomer(std::int64_t player);
    // Makes a player a member of the empire tag with powers (leaving any other);
    // a leader takes the lead from the one before.
    void join(std::int64_t player, const std::string& tag, const std::string& powers, bool leader);
    // The empire tag of a player, "" for none.
    std::string tagOf(std::int64_t player) const;
    // The id of the empire with tag, 0 for none.
    std::uint64_t idOf(const std::string& tag) const;
    // The marks of player's empire on other players, one entry per marked player
    // ({"player", "mark", "empire"}): a mark on an empire counts for each of its
    // members, a mark on the player comes first. Empty outside an empire.
    nlohmann::json marksOf(std::int64_t player) const;
    // Sets the mark ("friendly", "do_not_attack", or "none" to drop it) of the
    // empire tag on a player, as a diplomat of that empire would.
    void markPlayer(const std::string& tag, std::int64_t player, const std::string& mark);
    // The handle of one of the world's players, "" for an id it does not know.
    std::string nameOf(std::int64_t player) const;
    // A player of the world goes by another name from now on.
    void rename(std::int64_t player, const std::string& handle);
    // Every player of the world (id, handle).
    std::vector<std::pair<std::int64_t, std::string>> players() const;
    // The members of a player's empire, the player included (none when in no
    // empire): id, leader, officer (a member with powers who does not lead).
    struct rank {
        std::int64_t player;
        bool leader, officer;
    };
    std::vector<rank> ranksOf(std::int64_t player) const;
    // A player's score, the same wherever the world shows it (0 for an id the world does not know).
    std::int64_t scoreOf(std::int64_t player) const;
    // The score of the world's own players (the seeded one, its neighbours, the crowd).
    static std::int64_t seededScore(std::int64_t player) { return 1000 + player * 10; }
    // A new player of the world, in no empire yet; its score.
    void addPlayer(std::int64_t player, const std::string& handle, std::int64_t score);
    // Many at once, each as addPlayer adds it, in time that grows with their number.
    void addPlayers(const std::vector<std::pair<std::int64_t, std::string>>& players, std::int64_t score);
    // Founds an empire led by player (who leaves any other).
    void found(const std::string& tag, const std::string& name, const std::string& profile, bool priv,
               std::int64_t leader);
    // Every empire as anyone may see it, in the world's order: tag, name,
    // leader, members, score, power, private, profile and the roster (handle,
    // leader, score, player).
    nlohmann::json listing() const;
    // A player as the viewer's empire sees them: "member", "ally", "nap",
    // "enemy" or "none" (also when either is in no empire), and the mark
    // the viewer's empire set on that player ("" for none).
    std::string relationOf(std::int64_t viewer, std::int64_t player) const;
    std::string markOn(std::int64_t viewer, std::int64_t player) const;
    // Told a player's tag whenever it changes (with the lock held: do not call back).
    std::function<void(std::int64_t player, const std::string& tag)> onTag;

    // The seeded player.
    static constexpr std::int64_t me = seededPlayer;

private:
    struct member {
        std::int64_t player;
        std::string powers;
        bool leader;
    };
    struct invite {
        std::int64_t player;
        std::string sender;
        std::int64_t at;
    };
    struct empire {
        std::uint64_t id;
        std::string tag, name, profile, message;
        bool priv = false;
        std::vector<member> members;
        std::vector<invite> invites;
        std::vector<std::string> wars;  // tags this empire declared war on
        std::vector<nlohmann::json> marks;
        std::vector<nlohmann::json> log;
    };
    struct pactInvite {
        std::string tag;
        std::vector<std::string> approved;
    };
    struct pact {
        std::uint64_t id;
        std::string kind;
        bool forming = false;
        std::string sender;
        std::vector<std::string> members;  // tags in it
        std::vector<std::string> leaving;
        std::vector<std::string> invited;  // forming: still to answer
        std::vector<pactInvite> invites;
    };
    struct forum {
        std::uint64_t id, parent;
        std::string tag, title, desc;
    };
    struct topic {
        std::uint64_t id, forum;
        std::string title, desc;
        std::int64_t author;
    };
    struct post {
        std::uint64_t id, topic;
        std::int64_t author, created, edited;
        std::string body;
    };

    // Each request's caller is me.
    Reply get(std::int64_t me) const;
    Reply act(std::int64_t me, const std::string& what, const nlohmann::json& b);
    Reply pactAct(std::int64_t me, const std::string& what, const nlohmann::json& b, empire& mine);
    Reply forumPage(std::int64_t me, const Request& r) const;
    Reply topicPage(std::int64_t me, const Request& r) const;
    Reply forumAct(std::int64_t me, const std::string& what, const nlohmann::json& b);

    empire* byTag(const std::string& tag);
    const empire* byTag(const std::string& tag) const;
    empire* of(std::int64_t player);
    const empire* of(std::int64_t player) const;
    const member* memberOf(std::int64_t player) const;
    std::string handle(std::int64_t player) const;
    std::int64_t byName(const std::string& name) const;
    nlohmann::json empireJSON(const empire& e, std::int64_t me) const;
    void note(empire& e, const std::string& text);
    void tagChanged(std::int64_t player);
    bool moderates(std::int64_t player) const;
    std::int64_t score(std::int64_t player) const;

    mutable std::mutex mu_;
    std::vector<std::pair<std::int64_t, std::string>> players_;
    std::map<std::int64_t, std::int64_t> scores_;
    Caller who_;
    std::vector<empire> empires_;
    std::vector<pact> pacts_;
    std::vector<forum> forums_;
    std::vector<topic> topics_;
    std::vector<post> posts_;
    std::uint64_t nextEmpire_ = 20, nextPact_ = 6000000010ULL, nextForum_ = 50, nextTopic_ = 2000,
                  nextPost_ = 900000;
};

}  // namespace fake
