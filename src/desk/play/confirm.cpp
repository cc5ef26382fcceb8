// Confirmations before a unit moves or attacks: what it costs, how long it
// takes and what can go wrong, from the world's quotes.
#include <cmath>
#include <limits>

#include "core/game/answers.hpp"
#include "core/game/orders/troops.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/move_orders.hpp"
#include "desk/play/part_troops.hpp"
#include "desk/play/session.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"

namespace desk {

namespace {
// Warnings wrap 20 narrower than other lines, which leaves room for the mark or indent askOrder
// puts before them.
constexpr double lineWidth = 400, warnWidth = 380, confirmSize = 15;
}  // namespace

// Multiplying avoids the rounding of a division: of 100, 33 is low (99 < 100) and 34 is not.
// Exactly a third is not low, and a unit with no energy limit gets no warning.
bool lowEnergy(std::int64_t after, std::int64_t max) { return max > 0 && after * 3 < max; }

// Empty text means there is nothing to warn about; callers test for it before adding a warning.
std::string energyWarning(std::int64_t after, std::int64_t max) {
    if (!lowEnergy(after, max)) return "";
    return "This leaves it with " + std::to_string(after) + " of " + std::to_string(max) + " energy: under a third.";
}

// Rounds up, so 2.1 seconds become 3 and a short wait does not show as 0.
int ceilSec(double seconds) {
    const double c = std::ceil(seconds);
    if (!(c > 0)) return 0;  // negative, zero and not a number
    // Converting a double that does not fit an int is undefined, so infinity and huge values stop
    // at the largest int.
    if (c >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(c);
}

// Has to wrap with the same size and width as askOrder, which relies on this count to find where
// the warnings begin.
int countLines(const std::vector<std::string>& warnings) {
    int n = 0;
    for (const auto& w : warnings) n += int(wrap(w, confirmSize, warnWidth).size());
    return n;
}

// Builds the text and the flags walk, teleport and bunker from one quote, without opening
// anything; confirmMove picks its buttons from those flags. Walking and the teleporter are judged
// apart, so one, both or neither may be on offer.
moveQuestion moveQuestionFor(const std::string& unit, int maxEnergy, int x, int y, const game::MoveQuote& q) {
    moveQuestion out;
    out.title = "Move?";
    // Nanoseconds; the fraction of a second is dropped.
    const std::string onFoot = q.Plain.Instant ? "no time" : durationText(q.Plain.Duration / 1'000'000'000);
    out.lines.push_back("Move the " + unit + " to " + std::to_string(x) + ", " + std::to_string(y) + "?");
    out.bunker = q.BunkerRisk.has_value();
    out.walk = q.PlainOK;
    if (q.PlainOK) {
        out.lines.push_back("Cost: " + std::to_string(q.Plain.EnergyCost) + " energy. Time: " + onFoot + ".");
        // Widened before subtracting so the difference cannot overflow. With 50 of 120 energy and
        // a cost of 20, 30 are left, and 90 < 120 brings the warning.
        if (auto w = energyWarning(std::int64_t(q.UnitEnergy) - q.Plain.EnergyCost, maxEnergy); !w.empty())
            out.warnings.push_back(std::move(w));
    } else {
        out.lines.push_back("On foot it costs " + std::to_string(q.Plain.EnergyCost) + " energy and takes " + onFoot +
                            ",");
        out.lines.push_back("but it has only " + std::to_string(q.UnitEnergy) + ".");
    }
    if (out.bunker)
        out.warnings.push_back(q.BunkerRisk->Message.empty() ? "A bunker could shoot this unit there."
                                                              : q.BunkerRisk->Message);
    if (q.Teleport) {
        const auto& t = *q.Teleport;
        out.teleport = true;
        // A part of a second counts as a whole one here: 90.2 seconds are shown as 91.
        const std::string trip = t.Instant ? "no time" : durationText(ceilSec(t.Seconds));
        out.lines.push_back("Through the teleporter: " + trip + ", " + std::to_string(t.EnergyCost) +
                            " energy (it keeps " + std::to_string(t.EnergyAfter) + ").");
        // With the walk possible its own warning speaks for the energy.
        if (!q.PlainOK)
            if (auto w = energyWarning(t.EnergyAfter, maxEnergy); !w.empty()) out.warnings.push_back(std::move(w));
    }
    // With both flags off confirmMove shows only the title and the lines, so the advice goes into
    // the lines and not into the warnings.
    if (!out.walk && !out.teleport) {
        out.title = "It cannot go there";
        out.lines.push_back("Wait for its energy to come back.");
    }
    return out;
}

// The tier, the mark and the energy are tested separately, so up to three warnings can stand
// together, in that order.
orderQuestion attackQuestionFor(const std::string& target, const std::string& unit, const game::AttackCheck& q) {
    orderQuestion out;
    out.title = "Attack?";
    out.lines = {"Attack the " + target + " with the " + unit + "?",
                 "Cost: " + std::to_string(q.EnergyCost) + " energy. Time: at once."};
    if (q.OutsideTier)
        out.warnings.push_back("This player is above your attack tier. Attacking them raises your attack tier" +
                               (q.RaiseTo > 0 ? " to " + std::to_string(q.RaiseTo) : std::string()) +
                               ", so stronger players may attack you too.");
    if (q.Marked)
        out.warnings.push_back("Your empire has marked " +
                               (q.Marked->Handle.empty() ? "this player" : q.Marked->Handle) + " as " +
                               spaced(q.Marked->Mark) + ".");
    if (auto w = energyWarning(std::int64_t(q.UnitEnergy) - q.EnergyCost, q.MaxEnergy); !w.empty())
        out.warnings.push_back(std::move(w));
    return out;
}

// Wraps the body first and the warnings after it, as one list, then opens the dialog and tells it
// where the warnings start. The warnings must stay last, since their place is counted from the
// end.
void askOrder(playDialog& dlg, std::string title, const std::vector<std::string>& lines,
              const std::vector<std::string>& warnings, std::vector<dialogButton> buttons) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        for (auto& piece : wrap(l, confirmSize, lineWidth)) out.push_back(std::move(piece));
    // A warning reads as one indented block behind its mark.
    for (const auto& w : warnings) {
        bool first = true;
        for (const auto& piece : wrap(w, confirmSize, warnWidth)) {
            // Only the first piece of a warning carries the mark, so one that wraps still reads as
            // a single warning.
            out.push_back((first ? "! " : "  ") + piece);
            first = false;
        }
    }
    // Taken before the list is moved into the dialog, after which its size can no longer be relied
    // on.
    const int total = int(out.size());
    dlg.ask(std::move(title), std::move(out), std::move(buttons));
    // Counts from one: three body lines and two of warnings make 5 - 2 + 1 = 4, the fourth line.
    // It is set after ask because it belongs to the dialog that call opened.
    if (!warnings.empty()) dlg.shown()->warnFrom = total - countLines(warnings) + 1;
}

// Falls back to "unit" while there is no catalog, or when the type is missing from it or has no
// name. confirmAttack uses it for the target too.
std::string troopOrders::objName(const game::Entity& e) const {
    if (session_.catalog())
        if (const auto* o = session_.catalog()->Object(e.Type); o && !o->Name.empty()) return o->Name;
    return "unit";
}

// Turns a quote into a dialog with a button for each way that is open, or just Close when there is
// none. The buttons keep copies of the unit and the cell, because they run after this call has
// returned.
void troopOrders::confirmMove(const game::Entity& unit, int x, int y, const game::MoveQuote& q) {
    moveQuestion ask = moveQuestionFor(objName(unit), unit.MaxEnergy, x, y, q);
    if (!ask.walk && !ask.teleport) return dlg_.ask(std::move(ask.title), std::move(ask.lines), {{"Close", nullptr}});
    std::vector<dialogButton> buttons;
    // Handed to sendMove with either button, so the order carries the risk the player was shown.
    const bool bunker = ask.bunker;
    // Weak, so an open dialog does not keep this object alive; a press after it is gone does
    // nothing.
    auto self = line_.weak(*this);
    if (ask.walk)
        buttons.push_back({"Move", [self, unit, x, y, bunker] {
                               if (auto t = self.lock()) t->sendMove(unit, x, y, false, bunker);
                           }});
    if (ask.teleport)
        buttons.push_back({"Teleport", [self, unit, x, y, bunker] {
                               if (auto t = self.lock()) t->sendMove(unit, x, y, true, bunker);
                           }});
    buttons.push_back({"Cancel", nullptr});
    askOrder(dlg_, std::move(ask.title), ask.lines, ask.warnings, std::move(buttons));
}

// Works in two steps: the check goes out first, and its answer opens the question. Attack then
// sends the real order, with the flags taken from that same answer.
void troopOrders::confirmAttack(const game::Entity& unit, const game::Entity& target) {
    // The question opens only while the unit is still the one selected.
    auto ask = line_.follow(line_.about(cam_, selectionOf), *this, [unit, target](troopOrders& t, const game::AttackCheck& q) {
        orderQuestion ask = attackQuestionFor(t.objName(target), t.objName(unit), q);
        // These tell attack which of the two warnings the player saw before agreeing. With neither
        // in the quote, both go as false.
        const bool confirm = q.OutsideTier, confirmMarked = q.Marked.has_value();
        askOrder(t.dlg_, std::move(ask.title), ask.lines, ask.warnings,
                 {{"Attack",
                   [again = t.line_.weak(t), unit, target, confirm, confirmMarked] {
                       if (auto t2 = again.lock()) t2->attack(unit, target, confirm, confirmMarked);
                   }},
                  {"Cancel", nullptr}});
    });
    // The answer passes through ask, which holds the selection as it was before sending; opening
    // the question straight from here would skip that test.
    line_.send(*this, game::orders::AttackCheck{unit.ID, target.ID},
               [ask](troopOrders&, const game::AttackCheck& q) { ask(q); });
}

}  // namespace desk
