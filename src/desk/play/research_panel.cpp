// Research in an armory's side panel: what it researches now, a card for every
// tech its castle still lacks, and the page of one tech with its "Research"
// button. The page stays open only while it keeps being drawn for the same armory.
#include <algorithm>
#include "platform/json.hpp"

#include "desk/play/panel.hpp"
#include "core/game/orders/research.hpp"
#include "desk/game.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_admin.hpp"
#include "desk/play/part_castle_names.hpp"
#include "desk/play/part_settlers.hpp"
#include "desk/play/part_works.hpp"
#include "desk/play/session.hpp"
#include "desk/play/side_panel.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/formats.hpp"

namespace desk {

void worksPanel::researchActions(panel& p, const game::Entity& e, const game::Entity* castle) {
    if (side_.armoryTech() != 0) {
        const game::Tech* t = session_.catalog()->TechByID(side_.armoryTech());
        // A page missing from more than 3 drawn frames was left (another selection,
        // a closed or covered panel); coming back shows the list.
        if (t && side_.keepTechPage(e.ID, g_.drawn)) {
            techPage(p, e, castle, *t);
            return;
        }
        side_.closeTechPage();
    }
    p.heading("Research");
    if (e.Research != 0) {
        const std::string line = "Researching " + techLabel(session_.catalog().get(), e.Research) + ": " +
                                 durationText(secondsUntil(e.ResearchAt, session_.map().ServerNow())) + " left.";
        // A super admin gets the button on the same row.
        if (!superAdmin_()) p.note(line, colText);
        else if (p.noteBtn(line, colText, "Finish now")) with_.admin.finishTimer(e, "research", 0);
    }
    for (const auto& t : session_.catalog()->Techs) {
        if (t.ID == 0 || hasTech(castle, t.ID)) continue;
        const std::string why = researchWhy(*session_.catalog(), *p.me, e, castle, t);
        if (p.item(t.Name, t.Cost, durationText(t.Seconds), why.empty(), why, {}))
            side_.openTechPage(t.ID, e.ID, g_.drawn);
    }
}

void worksPanel::techPage(panel& p, const game::Entity& e, const game::Entity* castle, const game::Tech& t) {
    p.heading(t.Name);
    const bool have = hasTech(castle, t.ID);
    const bool elsewhere =
        castle && std::find(castle->Researching.begin(), castle->Researching.end(), t.ID) != castle->Researching.end();
    if (have) p.note("Researched.", colGood);
    else if (t.ID == e.Research)
        p.note("Being researched here: " + durationText(secondsUntil(e.ResearchAt, session_.map().ServerNow())) +
                   " left.",
               colGold);
    else if (elsewhere) p.note("Being researched in another armory.", colGold);
    else p.note("Not researched yet.", colDim);
    if (!t.Effect.empty()) {
        p.gap(4);
        p.note(t.Effect, colText);
    }
    p.gap(8);
    p.costRow("Cost", t.Cost);
    p.kv(nullptr, std::nullopt, "Time", durationText(t.Seconds), colText);
    p.kv(nullptr, std::nullopt, "Armory level",
         std::to_string(t.ArmoryLevel) + " (this one: " + std::to_string(e.Level) + ")",
         e.Level < t.ArmoryLevel ? colBad : colText);
    if (t.Needs.empty()) p.kv(nullptr, std::nullopt, "Needs first", "nothing", colDim);
    for (std::size_t i = 0; i < t.Needs.size(); ++i) {
        const int n = t.Needs[i];
        const std::string key = i == 0 ? "Needs first" : "";
        const bool done = hasTech(castle, n);
        const std::string word = done ? "researched" : "not yet";
        const double room = p.w - textWidth(key, 13) - textWidth(word, 13) - 40;
        p.kv(nullptr, std::nullopt, key, fit(techLabel(session_.catalog().get(), n), 13, room) + "  (" + word + ")",
             done ? colGood : colBad);
    }
    const std::string why = techPageWhy(*session_.catalog(), *p.me, e, castle, t);
    p.gap(6);
    if (!why.empty()) {
        p.note(why, colBad);
        p.gap(2);
    }
    const int at = p.buttons({"Research", "Back"}, {why.empty(), true});
    if (at == 1) side_.closeTechPage();
    if (at == 0) {
        auto done = afterOrder("Researching " + t.Name + ".", e.ID);
        // The page closes only while it is still this tech's of this armory.
        auto closePage = line_.follow(line_.about(side_, techPageOf), *this,
                                      [](worksPanel& w) { w.side_.closeTechPage(); });
        line_.send(*this, game::orders::Research{e.ID, t.ID},
                   [done, closePage](worksPanel& w, const game::orders::Done& d) {
                       done(w, d);
                       closePage();
                   });
    }
}

}  // namespace desk
