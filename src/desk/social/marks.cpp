// The report and trash marks on chat lines, the two dialogs they open and
// the feedback line of reports and staff actions.
#include <algorithm>

#include "core/game/orders/social.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"
#include "desk/ui/rich.hpp"
#include "platform/utf8.hpp"

namespace desk {

// Draws the report and trash marks, and carries a click on them through a dialog to an order and a
// line of feedback. markAt decides whether a mark shows and was clicked; the caller then opens
// askReport or askDeleteChat, and the order goes out only from the dialog's first button. The
// dialogs and answers hold weak pointers and copied values, because the window or the chat line
// may be gone by then. Dialog text is wrapped to one width, and each piece is fitted to it again
// in case it is still too wide.
std::vector<std::string> dialogLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        for (const auto& piece : wrap(l, 15, 400)) out.push_back(fit(piece, 15, 400));
    return out;
}

// Builds a triangle from one-pixel rows that widen downwards around the middle: at 12 by 12 the
// top row is 1 wide and the last 12. The white bar and dot on it form an exclamation mark.
void drawReportMark(Image& dst, bool hot, const rect& r) {
    const Color c = hot ? Color{240, 64, 64, 255} : Color{200, 46, 46, 255};
    // Cut to whole rows; below a height of 1 the loop does not run, so the division by rows is
    // never reached with zero.
    const int rows = int(r.h);
    for (int i = 0; i < rows; ++i) {
        const double bw = (i + 1) * r.w / rows;
        fillRect(dst, r.x + (r.w - bw) / 2, r.y + i, bw, 1, c);
    }
    const Color white{255, 255, 255, 255};
    fillRect(dst, r.x + r.w / 2 - 1, r.y + 0.38 * r.h, 2, 0.3 * r.h, white);
    fillRect(dst, r.x + r.w / 2 - 1, r.y + 0.76 * r.h, 2, 2, white);
}

void drawTrashIcon(Image& dst, bool hot, const rect& r) {
    const Color c = hot ? Color{255, 216, 132, 255} : Color{184, 160, 128, 255};
    fillRect(dst, r.x + 0.2 * r.w, r.y + 0.12 * r.h, 0.6 * r.w, 2, c);
    fillRect(dst, r.x + 0.38 * r.w, r.y + 0.04 * r.h, 0.24 * r.w, 2, c);
    fillRect(dst, r.x + 0.26 * r.w, r.y + 0.28 * r.h, 0.48 * r.w, 0.62 * r.h, c);
    // Three dark slits over the bin's body, drawn last so that the body does not cover them.
    for (double f : {0.38, 0.5, 0.62}) fillRect(dst, r.x + f * r.w - 0.5, r.y + 0.38 * r.h, 1, 0.42 * r.h, {32, 24, 16, 255});
}

// The mark exists only while the pointer is in area, the line or post it belongs to; elsewhere
// nothing is drawn and the result is false. True is returned only for a click on the mark itself.
bool socialWindow::markAt(Image& dst, const rect& mark, const rect& area, const rect& clip, bool trash) {
    // Marks sleep under every modal layer: the dialog, the kit's question, the welcome message.
    if (underModal() || !hoveringIn(area, clip)) return false;
    bool hot = hoveringIn(mark, clip);
    if (trash) drawTrashIcon(dst, hot, mark);
    else drawReportMark(dst, hot, mark);
    // The click must also lie in clip, so the part of a mark that is scrolled out of view does not
    // react.
    return hot && clicked(mark) && clicked(clip);
}

bool socialWindow::reportMarkAt(Image& dst, const rect& mark, const rect& area, const rect& clip) {
    return markAt(dst, mark, area, clip, false);
}

bool socialWindow::reportMark(Image& dst, const rect& area, const rect& clip) {
    return markAt(dst, reportMarkIn(area), area, clip, false);
}

bool socialWindow::trashMarkAt(Image& dst, const rect& mark, const rect& area, const rect& clip) {
    return markAt(dst, mark, area, clip, true);
}

// With the social window open the text goes to its own line as well as to the general one, so the
// outcome is still told after the window is closed. The move comes last because the text is read
// before it.
void socialWindow::reportSay(std::string text, bool bad) {
    if (soc.open) {
        if (bad) soc.sayBad(text);
        else soc.say(text);
    }
    if (bad) sayBad(std::move(text));
    else say(std::move(text));
}

// The fields are copied into the button's action, which runs long after this call has returned.
void socialWindow::askReport(const std::string& what, game::Fields fields) {
    std::weak_ptr<socialWindow> weak = weak_from_this();
    ask("Report",
        dialogLines({"Report this " + what + "?", "A moderator will look at it. You do not need to do anything else."}),
        {{"Report",
          [weak, fields] {
              if (auto self = weak.lock()) self->sendReport(fields);
          }},
         {"Cancel", nullptr}});
}

void socialWindow::sendReport(game::Fields fields) {
    sendOrder(
        game::orders::Report{std::move(fields)},
        [](socialWindow& s, game::orders::Answered<game::orders::Done> r) {
            // NotFound gets its own wording, as the thing reported may have been removed while the
            // dialog was open; other refusals speak through their own sentence.
            if (r) s.reportSay("Reported. Thank you.", false);
            else if (r.error().is(game::orders::RefusalCode::NotFound)) s.reportSay("That is not there any more.", true);
            else s.reportSay(r.error().Sentence(), true);
        },
        game::orders::Quietly());
}

void socialChat::askDeleteChat(const chatMsg& line) {
    std::weak_ptr<socialChat> weak = weak_from_this();
    // The id is copied because line is only a reference, and the message list may change while the
    // question is open.
    std::uint64_t id = line.ID;
    ask("Delete message", dialogLines({"Delete this message from " + line.From + "?", "It is removed for everyone."}),
        {{"Delete",
          [weak, id] {
              auto self = weak.lock();
              if (!self) return;
              self->sendOrder(
                  game::orders::ChatDelete{std::to_string(id)},
                  [id](socialChat& s, game::orders::Answered<game::orders::Done> r) {
                      if (!r) return s.win.reportSay(r.error().Sentence(), true);
                      // Runs only after the deletion is confirmed by the answer; a refusal leaves
                      // the message in view. All lists are searched by id, since the dialog does
                      // not remember which one the line came from.
                      for (auto& [key, list] : s.st_.msgs)
                          std::erase_if(list, [id](const chatMsg& m) { return m.ID == id; });
                      s.win.reportSay("Message deleted.", false);
                  },
                  game::orders::Quietly());
          }},
         {"Cancel", nullptr}});
}

}  // namespace desk
