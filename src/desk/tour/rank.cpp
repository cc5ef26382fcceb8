// The tour of the Rankings tab: the ranking of players, the directory of
// empires, the first empire's profile and its leader's, each pictured once
// the world has answered.
#include <string>

#include "platform/json.hpp"

#include "desk/play/play_scene.hpp"
#include "desk/social/moderation.hpp"
#include "desk/tour/tour.hpp"
#include "desk/ui/formats.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace desk {

bool autoRun::rankTour(Game& g, playScene& s, int step) {
    if (step <= 510) return false;
    auto& sw = *desk::playPeek::socialRW(s);
    auto& rank = desk::socialPeek::rank(sw);
    if (once("rank_open")) {
        tourLog("a player: opening the rankings");
        socialTab(socRank);
    }
    if (step > 545 && once("rank_players")) {
        tourLog("players ranked: " + std::to_string(ja(rank.players, "ranking").size()));
        g.shot("r1_players.png");
    }
    // The picture is saved as the frame is drawn: the next list is asked for a step later.
    if (step > 550 && once("rank_to_directory")) sw.rankings().rankShow("directory");
    if (step > 580 && once("rank_directory")) {
        const json& listed = ja(rank.dir, "empires");
        tourLog("empires listed: " + std::to_string(listed.size()) + ", pages " + js(rank.dir, "pages"));
        g.shot("r2_directory.png");
        if (!listed.empty()) sw.rankings().rankEmpire(js(listed[0], "tag"));
    }
    if (step > 615 && once("rank_empire")) {
        tourLog("empire shown: " + js(rank.ep, "name"));
        g.shot("r3_empire.png");
        for (const auto& m : ja(rank.ep, "roster"))
            if (jb(m, "leader")) sw.rankings().rankPlayer(ji(m, "player"));
    }
    if (step > 650 && once("rank_player")) {
        tourLog("player shown: " + js(rank.prof, "handle"));
        g.shot("r4_player.png");
    }
    return flags.contains("rank_player") && step > 655;
}

}  // namespace desk
