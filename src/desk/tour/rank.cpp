// The tour of the Rankings tab: the ranking of players, the directory of
// empires, the first empire's profile and its leader's, each pictured once
// the world has answered.
#include <memory>
#include <string>

#include "platform/json.hpp"

#include "desk/play/play_scene.hpp"
#include "desk/social/moderation.hpp"
#include "desk/tour/tour.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/formats.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace desk {

namespace {

// The Rankings tab's records on the play screen shown; none when it is gone.
const rankTab* shownRank(Game& g) {
    auto p = std::dynamic_pointer_cast<playScene>(g.scene);
    return p ? &socialPeek::rank(*playPeek::social(*p)) : nullptr;
}

}  // namespace

bool autoRun::rankTour(Game& g, playScene& s, int step) {
    if (step <= 510) return false;
    const socialWindow& sw = *desk::playPeek::social(s);
    const auto& rank = desk::socialPeek::rank(sw);
    // Clicks the first thing drawn whose label is label (or, with a suffix,
    // starts with label and ends with it); with none in view, the wheel turns
    // the window's pane down a notch.
    auto clickFirst = [this](Game& gm, const std::string& label, const std::string& suffix = "") {
        auto p = std::dynamic_pointer_cast<playScene>(gm.scene);
        if (!p) return true;
        if (clickFirstDrawn(label, suffix)) return true;
        const rect win = playPeek::social(*p)->socialRect(gm);
        wheelAt(int(win.x + win.w / 2), int(win.y + win.h / 2), -1);
        return false;
    };
    if (once("rank_open")) {
        tourLog("a player: opening the rankings");
        socialTab(socRank);
    }
    if (step > 545 && once("rank_players")) {
        tourLog("players ranked: " + std::to_string(ja(rank.players, "ranking").size()));
        g.shot("r1_players.png");
    }
    // The picture is saved as the frame is drawn: the next list is asked for a step later.
    if (step > 550 && once("rank_to_directory"))
        then("the directory's button", [this](Game&) { return clickButton("Directory"); });
    if (step > 580 && once("rank_directory")) {
        const json& listed = ja(rank.dir, "empires");
        tourLog("empires listed: " + std::to_string(listed.size()) + ", pages " + js(rank.dir, "pages"));
        g.shot("r2_directory.png");
        // The first empire's row, found by the first line its first cell shows.
        if (!listed.empty())
            then("the first empire's row", [clickFirst](Game& gm) {
                const rankTab* r = shownRank(gm);
                if (!r) return true;
                const std::string* name = drawnFirstLine(r->dirRows, 0);
                return name && clickFirst(gm, *name);
            });
    }
    if (step > 615 && once("rank_empire")) {
        tourLog("empire shown: " + js(rank.ep, "name"));
        g.shot("r3_empire.png");
        // The leader's row among the members: the name, then "(leader)" as the row draws it.
        for (const auto& m : ja(rank.ep, "roster"))
            if (jb(m, "leader"))
                then("the leader's row", [clickFirst, handle = js(m, "handle")](Game& gm) {
                    return clickFirst(gm, handle + " ", "(leader)");
                });
    }
    if (step > 650 && once("rank_player")) {
        tourLog("player shown: " + js(rank.prof, "handle"));
        g.shot("r4_player.png");
    }
    return flags.contains("rank_player") && step > 655;
}

}  // namespace desk
