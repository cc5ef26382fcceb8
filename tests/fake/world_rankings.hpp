// The fake world's rankings and its directory of empires, from its own
// players and empires (world_empires.hpp): the ranking of players and of
// empires, the empires open to join a page at a time, an empire's public
// profile, and what a player's profile says of their standing. The ranking of
// players lists the first ones asked for and, after them, the caller's own
// row when it is not among them.
//
//   fake::WorldRankings ranks(realm, chat);
//   ranks.routes(srv);
//   ranks.crowd(46);   // enough empires for a few directory pages
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>

#include "fake/server.hpp"
#include "fake/world_caller.hpp"
#include "fake/world_chat.hpp"
#include "fake/world_empires.hpp"

namespace fake {

class WorldRankings {
public:
    WorldRankings(WorldEmpires& realm, WorldChat& chat) : realm_(realm), chat_(chat) {}

    // GET /api/ranking, /api/ranking/empires, /api/empires and /api/empires/<tag>.
    void routes(Server& s);
    // Which player a request acts for (none: 401).
    void callers(Caller who);
    // Founds n more empires, each led by a new player of the world with up to
    // two more new members; every seventh is private. Two tags hold what a path
    // must escape ("N/S", "R&D"). Before clients come.
    void crowd(int n);
    // Fills in a "profile" answer's standing as the viewer sees it: the
    // player's empire, relation, the viewer's empire's mark, score, power and tier.
    void dress(nlohmann::json& profile, std::int64_t viewer) const;

    // A player's power and attack tier, as the rankings and profiles show them.
    double powerOf(std::int64_t player) const;
    static int tierOf(std::int64_t player);

private:
    Reply players(std::int64_t viewer, const Request& r) const;
    Reply empires(const Request& r) const;
    Reply directory(const Request& r) const;
    Reply profile(const Request& r) const;

    WorldEmpires& realm_;
    WorldChat& chat_;
    Caller who_;
    // Far above the ids the world list hands the players who join.
    std::int64_t nextPlayer_ = 100000;
    int founded_ = 0;
};

}  // namespace fake
