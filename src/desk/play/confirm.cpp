// Confirmations before a unit moves or attacks: what it costs, how long it
// takes and what can go wrong, from the world's quotes.
#include <cmath>
#include <limits>

#include "core/game/answers.hpp"
#include "desk/play/move_orders.hpp"
#include "core/game/orders/troops.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"

namespace desk {

namespace {

constexpr double lineWidth = 400, warnWidth = 380, confirmSize = 15;

}  // namespace

bool lowEnergy(std::int64_t after, std::int64_t max) { return max > 0 && after * 3 < max; }

std::string energyWarning(std::int64_t after, std::int64_t max) {
    if (!lowEnergy(after, max)) return "";
    return "This leaves it with " + std::to_string(after) + " of " + std::to_string(max) + " energy: under a third.";
}

int ceilSec(double seconds) {
    const double c = std::ceil(seconds);
    if (!(c > 0)) return 0;  // negative, zero and not a number
    if (c >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(c);
}

int countLines(const std::vector<std::string>& warnings) {
    int n = 0;
    for (const auto& w : warnings) n += int(wrap(w, confirmSize, warnWidth).size());
    return n;
}

std::string troopOrders::objName(const game::Entity& e) const {
    if (ps.session->catalog())
        if (const auto* o = ps.session->catalog()->Object(e.Type); o && !o->Name.empty()) return o->Name;
    return "unit";
}

void troopOrders::askOrder(std::string title, const std::vector<std::string>& lines,
                           const std::vector<std::string>& warnings, std::vector<dialogButton> buttons) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        for (auto& piece : wrap(l, confirmSize, lineWidth)) out.push_back(std::move(piece));
    // A warning reads as one indented block behind its mark.
    for (const auto& w : warnings) {
        bool first = true;
        for (const auto& piece : wrap(w, confirmSize, warnWidth)) {
            out.push_back((first ? "! " : "  ") + piece);
            first = false;
        }
    }
    const int total = int(out.size());
    ps.ask(std::move(title), std::move(out), std::move(buttons));
    if (!warnings.empty()) ps.dlg.shown()->warnFrom = total - countLines(warnings) + 1;
}

void troopOrders::confirmMove(const game::Entity& unit, int x, int y, const game::MoveQuote& q) {
    const std::string name = objName(unit);
    // Nanoseconds; the fraction of a second is dropped.
    const std::string onFoot = q.Plain.Instant ? "no time" : durationText(q.Plain.Duration / 1'000'000'000);
    std::vector<std::string> lines{"Move the " + name + " to " + std::to_string(x) + ", " + std::to_string(y) + "?"};
    std::vector<std::string> warnings;
    std::vector<dialogButton> buttons;
    const bool bunker = q.BunkerRisk.has_value();
    auto self = ps.weak_from_this();
    if (q.PlainOK) {
        lines.push_back("Cost: " + std::to_string(q.Plain.EnergyCost) + " energy. Time: " + onFoot + ".");
        if (auto w = energyWarning(std::int64_t(q.UnitEnergy) - q.Plain.EnergyCost, unit.MaxEnergy); !w.empty())
            warnings.push_back(std::move(w));
    } else {
        lines.push_back("On foot it costs " + std::to_string(q.Plain.EnergyCost) + " energy and takes " + onFoot + ",");
        lines.push_back("but it has only " + std::to_string(q.UnitEnergy) + ".");
    }
    if (bunker)
        warnings.push_back(q.BunkerRisk->Message.empty() ? "A bunker could shoot this unit there."
                                                          : q.BunkerRisk->Message);
    if (q.PlainOK)
        buttons.push_back({"Move", [self, unit, x, y, bunker] {
                               if (auto s = self.lock()) s->troopPart.sendMove(unit, x, y, false, bunker);
                           }});
    if (q.Teleport) {
        const auto& t = *q.Teleport;
        const std::string trip = t.Instant ? "no time" : durationText(ceilSec(t.Seconds));
        lines.push_back("Through the teleporter: " + trip + ", " + std::to_string(t.EnergyCost) + " energy (it keeps " +
                        std::to_string(t.EnergyAfter) + ").");
        // With the walk possible its own warning speaks for the energy.
        if (!q.PlainOK)
            if (auto w = energyWarning(t.EnergyAfter, unit.MaxEnergy); !w.empty()) warnings.push_back(std::move(w));
        buttons.push_back({"Teleport", [self, unit, x, y, bunker] {
                               if (auto s = self.lock()) s->troopPart.sendMove(unit, x, y, true, bunker);
                           }});
    }
    if (buttons.empty()) {
        lines.push_back("Wait for its energy to come back.");
        return ps.ask("It cannot go there", std::move(lines), {{"Close", nullptr}});
    }
    buttons.push_back({"Cancel", nullptr});
    askOrder("Move?", lines, warnings, std::move(buttons));
}

void troopOrders::confirmAttack(const game::Entity& unit, const game::Entity& target) {
    ps.sendOrder(game::orders::AttackCheck{unit.ID, target.ID}, [unit, target](playScene& s,
                                                                               const game::AttackCheck& q) {
        std::vector<std::string> lines{
            "Attack the " + s.troopPart.objName(target) + " with the " + s.troopPart.objName(unit) + "?",
            "Cost: " + std::to_string(q.EnergyCost) + " energy. Time: at once."};
        std::vector<std::string> warnings;
        if (q.OutsideTier)
            warnings.push_back("This player is above your attack tier. Attacking them raises your attack tier" +
                               (q.RaiseTo > 0 ? " to " + std::to_string(q.RaiseTo) : std::string()) +
                               ", so stronger players may attack you too.");
        if (q.Marked)
            warnings.push_back("Your empire has marked " + (q.Marked->Handle.empty() ? "this player" : q.Marked->Handle) +
                               " as " + spaced(q.Marked->Mark) + ".");
        if (auto w = energyWarning(std::int64_t(q.UnitEnergy) - q.EnergyCost, q.MaxEnergy); !w.empty())
            warnings.push_back(std::move(w));
        const bool confirm = q.OutsideTier, confirmMarked = q.Marked.has_value();
        std::weak_ptr<playScene> again = s.weak_from_this();
        s.troopPart.askOrder("Attack?", lines, warnings,
                             {{"Attack",
                               [again, unit, target, confirm, confirmMarked] {
                                   if (auto s2 = again.lock())
                                       s2->troopPart.attack(unit, target, confirm, confirmMarked);
                               }},
                              {"Cancel", nullptr}});
    });
}

}  // namespace desk
