// The report and trash marks on chat lines, the two dialogs they open and
// the feedback line of reports and staff actions.
#include <algorithm>

#include "desk/play/play_scene.hpp"
#include "desk/social/social.hpp"
#include "desk/ui/kit.hpp"
#include "platform/utf8.hpp"

namespace desk {

std::vector<std::string> dialogLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        for (const auto& piece : wrap(l, 15, 400)) out.push_back(fit(piece, 15, 400));
    return out;
}

namespace {

void drawReportIcon(Image& dst, bool hot, const rect& r) {
    Color c = hot ? Color{255, 96, 80, 255} : Color{200, 60, 50, 255};
    int rows = int(r.h);
    for (int i = 0; i < rows; ++i) {
        double half = (i + 1) * r.w / rows / 2;
        fillRect(dst, r.x + r.w / 2 - half, r.y + i, 2 * half, 1, c);
    }
    fillRect(dst, r.x + r.w / 2 - 1, r.y + r.h * 0.35, 2, r.h * 0.35, colBG);
    fillRect(dst, r.x + r.w / 2 - 1, r.y + r.h * 0.78, 2, 2, colBG);
}

void drawTrashIcon(Image& dst, bool hot, const rect& r) {
    Color c = hot ? colText : colDim;
    fillRect(dst, r.x + 2, r.y + 3, r.w - 4, 2, c);
    fillRect(dst, r.x + r.w / 2 - 3, r.y + 1, 6, 2, c);
    strokeRect(dst, r.x + 4, r.y + 6, r.w - 8, r.h - 7, 1, c);
    for (double lx : {r.x + r.w / 2 - 3, r.x + r.w / 2, r.x + r.w / 2 + 3}) fillRect(dst, lx, r.y + 8, 1, r.h - 11, c);
}

}  // namespace

bool playScene::markAt(Image& dst, const rect& mark, const rect& area, const rect& clip, bool trash) {
    if (dlg || kit.modal || !hoveringIn(area, clip)) return false;
    bool hot = hoveringIn(mark, clip);
    if (trash) drawTrashIcon(dst, hot, mark);
    else drawReportIcon(dst, hot, mark);
    return hot && pendingClick.ok && mark.has(pendingClick.x, pendingClick.y) && clip.has(pendingClick.x, pendingClick.y);
}

bool playScene::reportMark(Image& dst, const rect& area, const rect& clip) {
    return markAt(dst, {area.x + area.w - 22, area.y + 2, 18, 18}, area, clip, false);
}

bool playScene::trashMarkAt(Image& dst, const rect& mark, const rect& area, const rect& clip) {
    return markAt(dst, mark, area, clip, true);
}

void playScene::reportSay(std::string text, bool bad) {
    if (soc.open) {
        if (bad) soc.sayBad(text);
        else soc.say(text);
    }
    if (bad) sayBad(std::move(text));
    else say(std::move(text));
}

void playScene::askReport(const std::string& what, game::Fields fields) {
    std::weak_ptr<playScene> weak = weak_from_this();
    ask("Report",
        dialogLines({"Report this " + what + "?", "A moderator will look at it. You do not need to do anything else."}),
        {{"Report",
          [weak, fields] {
              auto self = weak.lock();
              if (!self) return;
              self->command("report", fields, [weak](const game::Result& r) {
                  auto s = weak.lock();
                  if (!s) return;
                  if (r.OK) s->reportSay("Reported. Thank you.", false);
                  else if (r.Error == "not_found") s->reportSay("That is not there any more.", true);
                  else s->reportSay(r.Sentence(), true);
              });
          }},
         {"Cancel", nullptr}});
}

void playScene::askDeleteChat(const chatMsg& line) {
    std::weak_ptr<playScene> weak = weak_from_this();
    std::uint64_t id = line.ID;
    ask("Delete message", dialogLines({"Delete this message from " + line.From + "?", "It is removed for everyone."}),
        {{"Delete",
          [weak, id] {
              auto self = weak.lock();
              if (!self) return;
              self->command("chat_delete", {{"ref", std::to_string(id)}}, [weak, id](const game::Result& r) {
                  auto s = weak.lock();
                  if (!s) return;
                  if (!r.OK) return s->reportSay(r.Sentence(), true);
                  for (auto& [key, list] : s->soc.chat.msgs)
                      std::erase_if(list, [id](const chatMsg& m) { return m.ID == id; });
                  s->reportSay("Message deleted.", false);
              });
          }},
         {"Cancel", nullptr}});
}

void playScene::openProfile(std::int64_t id, const std::string& name) {
    // Profiles come later; another player's name already leads to a direct conversation.
    std::vector<dialogButton> buttons;
    if (!platform::utf8::equalFold(name, myHandle())) {
        std::weak_ptr<playScene> weak = weak_from_this();
        buttons.push_back({"Chat", [weak, id, name] {
                               if (auto self = weak.lock()) {
                                   self->openSocial(socChat);
                                   self->chatShowDM(name, id);
                               }
                           }});
    }
    buttons.push_back({"Close", nullptr});
    ask(name, dialogLines({"Player profiles are not available yet."}), std::move(buttons));
}

}  // namespace desk
