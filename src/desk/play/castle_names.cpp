// Castle names: the Name section of an own castle, the name dialog and its
// order, and the label the map draws above a named building with the mark by
// which another player's castle name is reported.
#include "core/game/names.hpp"
#include "desk/play/panel.hpp"
#include "core/game/orders/works.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_castle_names.hpp"
#include "desk/play/session.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/ui/rich.hpp"
#include "desk/ui/context.hpp"

namespace desk {

void castleNaming::nameActions(panel& p, const game::Entity& e) {
    const std::string name = e.DisplayName();
    p.heading("Name");
    if (name.empty()) {
        p.note("This castle has no name. Whoever can see it will see the name you give it.", colDim);
        if (p.buttons({"Name this castle"}, {true}) == 0) renameCastle(e, "", "");
        return;
    }
    p.note(name, colText);
    const int b = p.buttons({"Rename", "Remove name"}, {true, true});
    if (b == 0) renameCastle(e, name, "");
    if (b == 1) sendCastleName(e, "");
}

void castleNaming::renameCastle(const game::Entity& e, std::string text, std::string err) {
    field in;
    in.label = "Castle name";
    in.value = std::move(text);
    in.max = game::MaxCastleNameRunes;
    // The dialog is gone when Save's action runs; the check, which runs on every
    // frame and once more as Save is pressed, keeps the text it last saw.
    auto typed = std::make_shared<std::string>(in.value);
    const game::Entity castle = e;
    dlg_.askText("Name your castle", dialogLines({"Whoever can see this castle will see its name."}), std::move(in),
            [typed](const std::string& v) {
                *typed = v;
                return game::NameProblem(v);
            },
            std::move(err),
            {{"Save",
              [weak = line_.weak(*this), typed, castle] {
                  if (auto self = weak.lock()) self->sendCastleName(castle, *typed);
              }},
             {"Cancel", nullptr}});
}

void castleNaming::sendCastleName(const game::Entity& e, std::string text) {
    // A refused name asks again while the castle is still the one selected; once the
    // player has moved on, the refusal is said, naming the castle.
    auto askAgain = line_.follow(
        line_.about(cam_, selectionOf), *this,
        [castle = e, text](castleNaming& c, const std::string& why) { c.renameCastle(castle, text, why); },
        [at = "The castle at " + std::to_string(e.X) + ", " + std::to_string(e.Y) + ": "](castleNaming& c,
                                                                                        const std::string& why) {
            c.notices_.sayBad(at + why);
        });
    line_.send(
        *this, game::orders::CastleName{e.ID, text},
        [text, askAgain](castleNaming& c, game::orders::Answered<game::orders::Done> r) {
            // The new name comes with the map's own updates.
            if (r) return c.notices_.say(text.empty() ? "The castle's name is gone." : "The castle is named.");
            if (r.error().is(game::orders::RefusalCode::BadName)) askAgain(r.error().Sentence());
        },
        game::orders::SayAllBut({game::orders::RefusalCode::BadName}));
}

void castleNaming::drawCastleLabel(Image& dst, const game::Entity& e, double cx, double top) {
    if (e.Class != "building" || cam_.cell() < 28) return;
    const std::string name = e.DisplayName();
    if (name.empty()) return;
    auto me = session_.player();
    const std::int64_t mine = me ? me->ID : -1;
    const double w = textWidth(name, 12) + 12, x = cx - w / 2;
    fillRect(dst, x, top - 15, w, 17, Color{0, 0, 0, 180});
    drawText(dst, name, x + 6, top - 13, 12, e.Owner == mine ? colGold : colText);
    if (!me || e.Owner == 0 || e.Owner == mine) return;
    // dst is the map area; the cursor, the click and the map's marks are the window's.
    const rect mr = mapArea_();
    const rect mark{x + w + 3, top - 16, 18, 18};
    const rect markW{mark.x + mr.x, mark.y + mr.y, 18, 18};
    const rect areaW{x + mr.x, top - 16 + mr.y, w + 21, 18};
    const rect everywhere{-1000000, -1000000, 2000000, 2000000};
    cam_.markOnMap(markW);
    // Under a modal layer the layer stack takes the pointer away: no hover, no click.
    if (!hoveringIn(areaW, everywhere)) return;
    const bool hot = hoveringIn(markW, everywhere);
    drawReportMark(dst, hot, mark);
    if (hot && clicked(markW))
        report_("castle name (" + name + ")", {{"kind", "castle_name"}, {"entity", e.ID}});
}

}  // namespace desk
