// The tour of a moderator: after the road it files a few reports the way
// players do and pictures the staff's report queue with them in it.
#include <cstdint>
#include <memory>
#include <string>

#include "desk/play/play_scene.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/tour/tour.hpp"
#include "desk/ui/kit.hpp"
#include "desk/play/play_peek.hpp"

namespace desk {

namespace {
// The chat's lines pane in the window (a channel without its notice band, no error line, no emoji).
rect chatLines(const rect& win) { return socialChat::linesIn(socialWindow::socialBody(win)); }
// The middle of the report mark at the right end of a pane's rows (a chat line, a profile's heading).
int reportMarkX(const rect& pane) {
    const rect mark = socialWindow::reportMarkIn(paneContent(pane));
    return int(mark.x + mark.w / 2);
}
// A row's report mark, below the row's top: its middle and its foot.
const rect markInRow = socialWindow::reportMarkIn({0, 0, 0, 0});
const int markMiddle = int(markInRow.y + markInRow.h / 2), markFoot = int(markInRow.y + markInRow.h);
// The first line of the open dialog when it is the report question, else "".
std::string reportAsked(const playScene& s) {
    const playDialog& d = playPeek::dlg(s);
    if (!d.isOpen() || d.shown()->title != "Report" || d.shown()->lines.empty()) return {};
    return d.shown()->lines[0];
}
}  // namespace

bool autoRun::staffTour(Game& g, playScene& s, int step) {
    if (!flags.contains("fight_shot") || step <= 400) return false;
    if (once("staff_chat")) {
        closeDialog();
        tourLog("a moderator: opening the chat");
        socialTab(socChat);
    }
    const auto& chat = socialPeek::chat(*playPeek::social(s));
    const auto global = chat.msgs.find("global");
    const bool heard = global != chat.msgs.end() && !global->second.empty();
    if (step > 440 && heard && !handBusy() && once("staff_report")) {
        // Two lines of other players near the newest in the global chat, then Mira's name.
        reportsDue = {{"chat", "global", ""}, {"chat", "global", ""}, {"player_name", "", "Mira"}};
        // The lines a notch back from the newest hold still as others come: a
        // report mark keeps its line from one click to the next.
        then("the chat turned back a notch", [this](Game& g) {
            auto p = std::dynamic_pointer_cast<playScene>(g.scene);
            if (!p) return true;
            const rect lines = chatLines(playPeek::social(*p)->socialRect(g));
            wheelAt(int(lines.x + lines.w / 2), int(lines.y + lines.h / 2), 1);
            return true;
        });
        // Down the column of report marks from the foot of the lines, a click at a
        // time: a mark asks, a report is sent and answered before the next. On the
        // way a line of Mira's is found, whose name opens her profile.
        struct scan {
            int y = 0;                // the next click's height (0: the foot of the lines)
            int clickedY = 0;         // the last click's
            int miraY = 0;            // the middle of the first row of a line of Mira's
            bool waiting = false;     // a report is out
            std::uint64_t said = 0;   // the window's lines said before it
            int nameX = 0;            // the next click along Mira's row
            int headY = 0;            // the next click down her profile's heading column
        };
        auto st = std::make_shared<scan>();
        // A report confirmed in the open dialog; true once the world answered it.
        auto confirm = [this, st](const playScene& p) {
            const socialState& soc = socialPeek::soc(*playPeek::social(p));
            if (st->waiting) {
                if (soc.said == st->said) return false;
                st->waiting = false;
                const bool chat = reportsDue.front()[0] == "chat";
                reportsDue.erase(reportsDue.begin());
                if (chat) ++reportsSent;
                return true;
            }
            st->said = soc.said;
            st->waiting = clickButton("Report");
            return false;
        };
        then("two chat lines reported", [this, st, confirm](Game& g) {
            auto p = std::dynamic_pointer_cast<playScene>(g.scene);
            if (!p) return true;
            if (st->waiting) return confirm(*p) && reportsSent >= 2 && st->miraY != 0;
            const rect lines = chatLines(playPeek::social(*p)->socialRect(g));
            if (const std::string asked = reportAsked(*p); !asked.empty()) {
                // The mark was met near its foot, going up: its middle is in its line's first
                // row, and the line's top is as far above as the foot is below it.
                if (asked == "Report this chat message from Mira?" && st->miraY == 0)
                    st->miraY = st->clickedY - (markFoot - markMiddle);
                st->y = st->clickedY - markFoot;
                if (reportsSent < 2) confirm(*p);
                else clickButton("Cancel");
                return false;
            }
            if (playPeek::dlg(*p).isOpen()) {
                tap(platform::gfx::Key::Escape);
                return false;
            }
            if (reportsSent >= 2 && st->miraY != 0) return true;
            if (st->y == 0) st->y = int(lines.y + lines.h) - 4;
            if (st->y < lines.y + 4) return true;
            st->clickedY = st->y;
            clickAt(reportMarkX(lines), st->y);
            st->y -= 6;
            return false;
        });
        // Along the row from the line's time to the name, which opens the profile.
        then("Mira's profile", [this, st](Game& g) {
            auto p = std::dynamic_pointer_cast<playScene>(g.scene);
            if (!p || st->miraY == 0) return true;
            const socialWindow& sw = *playPeek::social(*p);
            const rankTab& rank = socialPeek::rank(sw);
            // The name shows the profile on the Rankings tab once the world sent it.
            if (sw.viewNow().tab != socChat)
                return rank.view == "player" && rank.prof.is_object() && rank.prof.value("handle", "") == "Mira";
            const rect lines = chatLines(playPeek::social(*p)->socialRect(g));
            if (st->nameX == 0) st->nameX = int(paneContent(lines).x);
            if (st->nameX > lines.x + lines.w / 2) return true;
            clickAt(st->nameX, st->miraY);
            st->nameX += 5;
            return false;
        });
        // Down the right end of her profile to the heading's report mark.
        then("Mira's name reported", [this, st, confirm](Game& g) {
            auto p = std::dynamic_pointer_cast<playScene>(g.scene);
            if (!p || reportsDue.empty()) return true;
            if (st->waiting) return confirm(*p);
            if (const std::string asked = reportAsked(*p); !asked.empty()) {
                if (asked == "Report this player name (Mira)?") confirm(*p);
                else clickButton("Cancel");
                return false;
            }
            const rankTab& rank = socialPeek::rank(*playPeek::social(*p));
            if (rank.view != "player") return true;
            const rect body = socialWindow::socialBody(playPeek::social(*p)->socialRect(g));
            if (st->headY == 0) st->headY = int(body.y);
            if (st->headY > body.y + body.h / 2) return true;
            clickAt(reportMarkX(body), st->headY);
            st->headY += 6;
            return false;
        });
    }
    if (flags.contains("staff_report") && !handBusy() && once("staff_reported"))
        tourLog("reported " + std::to_string(reportsSent) + " chat lines and " +
                (reportsDue.empty() ? "a player name" : "no player name"));
    if (flags.contains("staff_reported") && once("staff_queue")) socialTab(socReports);
    if (flags.contains("staff_queue") && !handBusy() && socialPeek::reports(*playPeek::social(s)).loaded &&
        once("staff_shot")) {
        const auto& data = socialPeek::reports(*playPeek::social(s)).data;
        const auto it = data.find("reports");
        tourLog("reports listed: " + std::to_string(it != data.end() && it->is_array() ? it->size() : 0));
        g.shot("13_reports.png");
    }
    return flags.contains("staff_shot") && step > 545 && welcomeEditTour(g, s, step);
}

}  // namespace desk
