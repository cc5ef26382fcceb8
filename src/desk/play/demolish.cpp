// Demolition: the side panel's button, the quote asked first, the confirmation
// or the refusal it opens, and the order itself.
#include "desk/play/demolish.hpp"

#include <cctype>
#include <cstdio>
#include "platform/json.hpp"

#include "desk/play/panel.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_demolish.hpp"
#include "desk/play/session.hpp"
#include "desk/play/research_window.hpp"

namespace desk {

namespace {

std::string demolishLower(std::string s) {
    // tolower is undefined for negative values, and a char above 127 may be one, hence the cast.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Any reason not listed, an empty one included, ends at the last line, so a new reason needs its
// own case to be explained.
std::string reasonText(const std::string& reason) {
    if (reason == "fresh") return "It was never used and is under 24 hours old: you get all of its cost back.";
    if (reason == "old") return "It is more than 24 hours old: you get half of its cost back.";
    if (reason == "used")
        return "It has been used (units trained, workers assigned or research done): you get half of its cost back.";
    if (reason == "free") return "It cost nothing, so nothing comes back.";
    if (reason == "upgraded") return "It has been upgraded: you get nothing back.";
    return "Nothing comes back.";
}

}  // namespace

// The reason is wrapped at 380, under the 400 askOrder wraps at with the same text size, so its
// lines are not broken a second time.
std::vector<std::string> demolishLines(const std::string& name, const demolishQuote& q) {
    std::vector<std::string> lines{"Demolish the " + name + "?"};
    for (auto& piece : wrap(reasonText(q.Reason), 15, 380)) lines.push_back(std::move(piece));
    // Goes by the percentage and not by the reason, so the amount is left out whenever the quote
    // gives nothing back.
    if (q.Percent > 0) lines.push_back("You get back: " + costText(q.Refund) + ".");
    return lines;
}

// Only the population case uses figures from the quote: the limit as it would become and the
// population now. An unknown reason gets the general sentence at the end.
std::string busyText(const demolishQuote& q) {
    const std::string& why = q.BusyWhy;
    if (why == "queue") return "The training queue must be clear before this building can be destroyed.";
    if (why == "workers")
        return "This building has workers assigned. Unassign the workers before it can be destroyed.";
    if (why == "research")
        return "Research is in progress here. Wait until it is done before this building can be destroyed.";
    if (why == "settlers") return "Settlers are waiting here. Send them out before this building can be destroyed.";
    if (why == "population")
        return "Destroying this building would lower your population limit to " + game::Num(q.PopAfter) +
               ", below your current population of " + game::Num(q.PopNow) + ". Reduce your population first.";
    return "This building is still in use. Finish what it is doing before it can be destroyed.";
}

// Empty when no stored goods would be lost, even if the limit drops; confirmDemolish then shows no
// warning.
std::string lostWarning(const demolishQuote& q) {
    if (q.Lost.IsZero()) return "";
    return "Your storage limit drops to " + game::Num(q.StorageAfter) + ". You will lose " + costText(q.Lost) + ".";
}

// Used with the answer to the order itself and not with the earlier quote, so the refund named is
// the one that answer gives.
std::string demolishedText(const std::string& name, const demolishQuote& q) {
    if (q.Percent <= 0) return "The " + name + " is demolished.";
    return "The " + name + " is demolished. You got back " + costText(q.Refund) + ".";
}

void demolitionOrders::demolishAction(panel& p, const game::Entity& e, const game::CatObject* o) {
    // The null test must come first, as the role is read through the same pointer. Castles and
    // things that are not buildings get no button.
    if (!o || o->Role == "castle" || e.Class != "building") return;
    p.gap(10);
    if (p.buttons({"Demolish this building"}, {true}) == 0) askDemolish(e, o->Name);
}

// Asks the world for a quote and changes nothing yet. The building and its name are copied into
// the handler, since the answer comes after this call has ended.
void demolitionOrders::askDemolish(const game::Entity& e, const std::string& name) {
    // The question opens only while the building is still the one selected.
    auto ask = line_.follow(line_.about(cam_, selectionOf), *this,
                            [e, name](demolitionOrders& d, const demolishQuote& q) { d.confirmDemolish(e, name, q); });
    line_.send(*this, game::orders::DemolishInfo{e.ID}, [ask](demolitionOrders&, const demolishQuote& q) { ask(q); });
}

void demolitionOrders::confirmDemolish(const game::Entity& e, const std::string& name, const demolishQuote& q) {
    // A busy building gets a dialog with only Close, so the order cannot be sent from it.
    if (q.Busy) return dlg_.ask("It cannot be destroyed yet", wrap(busyText(q), 15, 380), {{"Close", nullptr}});
    std::vector<std::string> warnings;
    if (auto warn = lostWarning(q); !warn.empty()) warnings.push_back(std::move(warn));
    // The name is lowered for the sentence only; the button keeps it as it was, and demolish
    // lowers it again for its own message.
    askOrder(dlg_, "Demolish?", demolishLines(demolishLower(name), q), warnings,
             {{"Demolish",
               [self = line_.weak(*this), e, name] {
                   if (auto d = self.lock()) d->demolish(e, name);
               }},
              {"Cancel", nullptr}});
}

void demolitionOrders::demolish(const game::Entity& e, const std::string& name) {
    // Runs when the world has answered. It keeps just the id and the name, all it needs of a
    // building that is now gone.
    line_.send(*this, game::orders::Demolish{e.ID}, [id = e.ID, name](demolitionOrders& d, const demolishQuote& q) {
        // The player may have selected something else while waiting, so the selection is cleared
        // only if it is still this building.
        if (d.cam_.sel() == id) d.cam_.select(0);
        d.notices_.say(demolishedText(demolishLower(name), q));
        d.session_.refreshMe();
    });
}

}  // namespace desk
