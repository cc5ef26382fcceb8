// The fake world's rankings and its directory of empires, from its own
// players and empires (world_empires.hpp): the ranking of players and of
// empires, the empires open to join a page at a time, an empire's public
// profile, and what a player's profile says of their standing.
//
//   fake::WorldRankings ranks(realm, chat);
//   ranks.routes(srv);
//   ranks.crowd(46);   // enough empires for a few directory pages
#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>

#include "fake/server.hpp"
#include "fake/world_chat.hpp"
#include "fake/world_empires.hpp"

namespace fake {

class WorldRankings {
public:
    WorldRankings(WorldEmpires& realm, WorldChat& chat) : realm_(realm), chat_(chat) {}

    // GET /api/ranking, /api/ranking/empires, /api/empires and /api/empires/<tag>.
    void routes(Server& s);
    // Founds n more empires, each led by a new player of the world with up to
    // two more new members; every seventh is private. Two tags hold what a path
    // must escape ("N/S", "R&D"). Before clients come.
    void crowd(int n);
    // Fills in a "profile" answer's standing as the viewer sees it: the
    // player's empire, relation, the viewer's empire's mark, score, power and tier.
    void dress(nlohmann::json& profile, std::int64_t viewer) const;

    // A player's power and attack tier, as the rankings and profiles show them.
    static double powerOf(std::int64_t player);
    static int tierOf(std::int64_t player);

private:
    Reply players(const Request& r) const;
    Reply empires(const Request& r) const;
    Reply directory(const Request& r) const;
    Reply profile(const Request& r) const;

    WorldEmpires& realm_;
    WorldChat& chat_;
    std::int64_t nextPlayer_ = 200;
    int founded_ = 0;
};

}  // namespace fake
