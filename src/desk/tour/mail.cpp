// The tour of a player's mailbox: the inbox, its newest message read, and a
// reply being written, each pictured once the world has answered.
#include <memory>
#include <string>

#include "platform/json.hpp"

#include "desk/play/play_scene.hpp"
#include "desk/social/empire.hpp"
#include "desk/tour/tour.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/table_rows.hpp"
#include "desk/ui/textarea.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace desk {

bool autoRun::mailTour(Game& g, playScene& s, int step) {
    if (!flags.contains("fight_shot") || step <= 400) return false;
    const auto& m = desk::socialPeek::mail(*desk::playPeek::social(s));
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
        // The newest message opened with a click on its row, found by the first line its title cell shows.
        if (!rows.empty())
            then("the newest message", [this](Game& gm) {
                auto p = std::dynamic_pointer_cast<playScene>(gm.scene);
                if (!p) return true;
                const auto& mm = socialPeek::mail(*playPeek::social(*p));
                const std::string* title = mm.rows && mm.rowsFrom == mm.data ? drawnFirstLine(*mm.rows, 0) : nullptr;
                return title && clickFirstDrawn(*title);
            });
    }
    if (step > 480 && once("mail_read")) {
        tourLog("message read: " + (m.open ? js(*m.open, "title") : std::string("none")));
        g.shot("m2_message.png");
    }
    // The picture is saved as the frame is drawn: the reply opens a step later.
    if (step > 485 && once("mail_reply")) {
        if (m.open) {
            then("the message's Reply", [this](Game&) { return clickButton("Reply"); });
            // The reply's text typed into its area, given the keyboard with a click.
            then("the reply's text area", [this](Game&) { return clickButton(socTextArea); });
            retype("Thank you. I will be there with the iron at dawn.");
        }
    }
    if (step > 500 && once("mail_compose")) g.shot("m3_compose.png");
    return flags.contains("mail_compose") && step > 505;
}

}  // namespace desk
