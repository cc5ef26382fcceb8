// The tour of a moderator: after the road it files a few reports the way
// players do and pictures the staff's report queue with them in it.
#include <string>

#include "desk/play/play_scene.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/tour/tour.hpp"
#include "desk/play/play_peek.hpp"

namespace desk {

bool autoRun::staffTour(Game& g, playScene& s, int step) {
    if (!flags.contains("fight_shot") || step <= 400) return false;
    if (once("staff_chat")) {
        closeDialog();
        tourLog("a moderator: opening the chat");
        socialTab(socChat);
    }
    if (step > 440 && once("staff_report")) {
        // The two newest lines of other players in the global chat, and a name.
        int lines = 0;
        const auto& global = desk::socialPeek::chat(*desk::playPeek::socialRW(s)).msgs["global"];
        for (auto it = global.rbegin(); it != global.rend() && lines < 2; ++it)
            if (it->FromID > 0 && it->FromID != desk::playPeek::session(s)->myID()) {
                reportsDue.push_back({"chat", "global", std::to_string(it->ID)});
                ++lines;
            }
        reportsDue.push_back({"player_name", "", "Mira"});
    }
    // One at a time: orders sent together may reach the world in any order,
    // and the queue lists the newest first.
    if (step > 440 && step % 10 == 0 && !reportsDue.empty()) {
        const auto [kind, channel, ref] = reportsDue.front();
        reportsDue.erase(reportsDue.begin());
        game::Fields f{{"kind", kind}, {"ref", ref}};
        if (!channel.empty()) f["channel"] = channel;
        desk::playPeek::socialRW(s)->sendReport(std::move(f));
        if (kind == "chat") ++reportsSent;
        if (reportsDue.empty()) tourLog("reported " + std::to_string(reportsSent) + " chat lines and a player name");
    }
    if (step > 480 && once("staff_queue")) socialTab(socReports);
    if (step > 540 && once("staff_shot")) {
        const auto& data = desk::socialPeek::reports(*desk::playPeek::social(s)).data;
        const auto it = data.find("reports");
        tourLog("reports listed: " + std::to_string(it != data.end() && it->is_array() ? it->size() : 0));
        g.shot("13_reports.png");
    }
    return flags.contains("staff_shot") && step > 545 && welcomeEditTour(g, s, step);
}

}  // namespace desk
