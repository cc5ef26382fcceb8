// The tour of a player's mailbox: the inbox, its newest message read, and a
// reply being written, each pictured once the world has answered.
#include <string>

#include "platform/json.hpp"

#include "desk/play/play_scene.hpp"
#include "desk/social/empire.hpp"
#include "desk/tour/tour.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/textarea.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace desk {

bool autoRun::mailTour(Game& g, playScene& s, int step) {
    if (!flags.contains("fight_shot") || step <= 400) return false;
    auto& sw = *desk::playPeek::socialRW(s);
    auto& m = desk::socialPeek::mail(sw);
    if (once("mail_open")) {
        closeDialog();
        tourLog("a player: opening the mailbox");
        socialTab(socMail);
    }
    if (step > 440 && once("mail_inbox")) {
        auto data = m.data ? m.data : std::make_shared<const nlohmann::json>(nlohmann::json::object());
        const auto& rows = ja(*data, "messages");
        tourLog("messages listed: " + std::to_string(rows.size()));
        g.shot("m1_inbox.png");
        if (!rows.empty()) sw.mail().mailRead(idOf(jat(rows[0], "id")));
    }
    if (step > 480 && once("mail_read")) {
        tourLog("message read: " + (m.open ? js(*m.open, "title") : std::string("none")));
        g.shot("m2_message.png");
    }
    // The picture is saved as the frame is drawn: the reply opens a step later.
    if (step > 485 && once("mail_reply")) {
        if (auto open = m.open) {
            sw.mail().mailWrite(js(*open, "from"), mailReplyTitle(js(*open, "title")), idOf(jat(*open, "id")));
            // The reply's text typed into its area, given the keyboard with a click.
            then("the reply's text area", [this](Game&) { return clickButton(socTextArea); });
            retype("Thank you. I will be there with the iron at dawn.");
        }
    }
    if (step > 500 && once("mail_compose")) g.shot("m3_compose.png");
    return flags.contains("mail_compose") && step > 505;
}

}  // namespace desk
