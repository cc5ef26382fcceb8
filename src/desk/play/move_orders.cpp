// The orders that move a unit and make it fight, and what their answers show:
// toasts, the re-asks for a bunker's reach, a marked player and a higher
// attack tier, and the fight report.
#include <algorithm>

#include "core/game/answers.hpp"
#include "core/game/orders/troops.hpp"
#include "desk/play/move_orders.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_troops.hpp"
#include "desk/play/session.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"

namespace desk {

namespace {

// "%s" and "%d" filled in order; the values are already text.
std::string fill(const char* format, std::initializer_list<std::string> values) {
    std::string out;
    auto v = values.begin();
    for (const char* p = format; *p; ++p) {
        // Once the values run out, a further %s or %d is copied as it stands. Inserted values are
        // not scanned again, so a name containing %s stays whole.
        if (*p == '%' && (p[1] == 's' || p[1] == 'd') && v != values.end()) {
            out += *v++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// A side of a fight is called by its catalog object's name, as it is, even empty.
std::string sideName(const game::Catalog* cat, const game::Entity& e) {
    if (!cat) return "target";
    const auto* o = cat->Object(e.Type);
    return o ? o->Name : "target";
}

}  // namespace

std::string spaced(std::string s) {
    std::replace(s.begin(), s.end(), '_', ' ');
    return s;
}

// The first matching outcome wins, so the order carries meaning: a conquest hides everything else,
// and the case where both sides fall must come before the two where one does. Theft and loyalty
// are told only when neither side fell, and the plain hit is what remains.
std::string attackSentence(const std::string& a, const std::string& t, const game::AttackReport& r) {
    if (r.Conquered) return fill("The %s conquered the %s!", {a, t});
    if (r.AttackerDied && r.TargetKilled) return fill("The %s and the %s destroyed each other.", {a, t});
    if (r.AttackerDied) return fill("The %s was destroyed by the %s.", {a, t});
    if (r.TargetKilled) return fill("The %s destroyed the %s.", {a, t});
    // A haul of nothing falls through, so the loyalty loss or the hit is told instead of four
    // zeros.
    if (r.Stolen && !r.Stolen->IsZero())
        return fill("The %s stole %s gold, %s wood, %s iron and %s food.",
                    {a, game::Num(r.Stolen->Gold), game::Num(r.Stolen->Wood), game::Num(r.Stolen->Iron),
                     game::Num(r.Stolen->Food)});
    if (r.LoyaltyDamage > 0)
        return fill("The castle's loyalty fell by %d to %d.",
                    {std::to_string(r.LoyaltyDamage), std::to_string(r.Loyalty)});
    return fill("The %s hit the %s for %d: it has %d hit points left (the %s has %d).",
                {a, t, std::to_string(r.Damage), std::to_string(r.TargetHP), a, std::to_string(r.AttackerHP)});
}

// Moves nothing yet: it asks for a quote of the trip and hands it, with the unit and the cell, to
// confirmMove.
void troopOrders::moveTo(const game::Entity& unit, int x, int y) {
    // The question opens only while the unit is still the one selected.
    auto ask = line_.follow(line_.about(cam_, selectionOf), *this,
                            [unit, x, y](troopOrders& t, const game::MoveQuote& q) { t.confirmMove(unit, x, y, q); });
    line_.send(*this, game::orders::MoveOptions{unit.ID, x, y}, [ask](troopOrders&, const game::MoveQuote& q) { ask(q); });
}

// Sends the move and tells its outcome. A first try normally carries confirmBunker false; if it is
// refused for a bunker's risk, the dialog's "Move anyway" calls this again with true and the other
// arguments unchanged.
void troopOrders::sendMove(const game::Entity& unit, int x, int y, bool teleport, bool confirmBunker) {
    using game::orders::RefusalCode;
    // A bunker's warning asks again while the unit is still selected; else it is said.
    auto askAgain = line_.follow(
        line_.about(cam_, selectionOf), *this,
        [unit, x, y, teleport](troopOrders& t, const std::string& msg) {
            t.dlg_.ask("Move into a bunker's reach?", wrap(msg, 14, 380),
                       {{"Move anyway",
                         [again = t.line_.weak(t), unit, x, y, teleport] {
                             if (auto t2 = again.lock()) t2->sendMove(unit, x, y, teleport, true);
                         }},
                        {"Cancel", nullptr}});
        },
        [unit, x, y](troopOrders& t, const std::string& msg) {
            // With the selection changed, the message has to say by itself which unit and which
            // cell it is about.
            t.notices_.sayBad(fill("The %s to %d, %d: ", {t.objName(unit), std::to_string(x), std::to_string(y)}) +
                              msg);
        });
    line_.send(
        *this, game::orders::Move{unit.ID, x, y, teleport, confirmBunker},
        [askAgain](troopOrders& t, game::orders::Answered<game::MoveDone> r) {
            if (r) {
                const auto& done = *r;
                if (done.Instant) t.notices_.say(fill("Arriving at once (%d energy).", {std::to_string(done.EnergyCost)}));
                else
                    t.notices_.say(fill("On its way: %d cells, %s, %d energy.",
                               {std::to_string(done.Distance), durationText(ceilSec(done.Seconds)),
                                std::to_string(done.EnergyCost)}));
                // The move cost energy, so the player's own figures are fetched again.
                return t.session_.refreshMe();
            }
            // Other refusals are already told through SayAllBut below; handling them here as well
            // would say them twice.
            if (!r.error().is(RefusalCode::BunkerRisk)) return;
            std::string msg = r.error().BunkerMessage;
            if (msg.empty()) msg = "A bunker could shoot this unit there.";
            askAgain(msg);
        },
        game::orders::SayAllBut({RefusalCode::BunkerRisk}));
}

// Each confirmation covers one refusal, and each dialog sets its own flag while passing the other
// on. A marked player above the attack tier can thus take three sends: false and false, then
// confirmMarked true, then both true. Without carrying the flags over, the two questions could
// alternate without end.
void troopOrders::attack(const game::Entity& unit, const game::Entity& target, bool confirm, bool confirmMarked) {
    using game::orders::RefusalCode;
    // The fight report is told whatever is selected, once the dialogs opened
    // meanwhile have closed; a second ask opens only while the unit is still selected.
    auto report = line_.follow(line_.whenever(*this), *this,
                               [](troopOrders& t, const std::string& a, const std::string& d,
                                  const game::AttackReport& rep) { t.showCombat(a, d, rep); });
    auto askAgain = line_.follow(
        line_.about(cam_, selectionOf), *this,
        [unit, target, confirm, confirmMarked](troopOrders& t, const game::orders::Refusal& why) {
            auto again = t.line_.weak(t);
            if (why.is(RefusalCode::MarkedTarget)) {
                // The mark itself may contain underscores, which spaced() turns into blanks for
                // the sentence.
                const std::string who = why.Handle.empty() ? "This player" : why.Handle;
                t.dlg_.ask("Attack anyway?", {fill("Your empire has marked %s as %s.", {who, spaced(why.Mark)})},
                           {{"Attack",
                             [again, unit, target, confirm] {
                                 if (auto t2 = again.lock()) t2->attack(unit, target, confirm, true);
                             }},
                            {"Cancel", nullptr}});
                return;
            }
            // The new tier is named only when it is above 0: 3 gives "to 3," and the sentence runs
            // on into the next line of the dialog.
            const std::int64_t tier = why.RaiseTo;
            std::string middle = tier > 0 ? fill("Attacking them raises your attack tier to %d,", {std::to_string(tier)})
                                          : "Attacking them raises your attack tier";
            t.dlg_.ask("Attack anyway?",
                       {"This player is above your attack tier.", middle, "so stronger players may attack you too."},
                       {{"Attack",
                         [again, unit, target, confirmMarked] {
                             if (auto t2 = again.lock()) t2->attack(unit, target, true, confirmMarked);
                         }},
                        {"Cancel", nullptr}});
        },
        [unit, target](troopOrders& t, const game::orders::Refusal& why) {
            // Said in place of the question when the unit is no longer selected, so both sides are
            // named.
            t.notices_.sayBad(fill("The %s against the %s: ", {t.objName(unit), t.objName(target)}) + why.Sentence());
        });
    line_.send(
        *this, game::orders::Attack{unit.ID, target.ID, confirm, confirmMarked},
        [unit, target, report, askAgain](troopOrders& t, game::orders::Answered<game::AttackReport> r) {
            if (r) {
                const game::Catalog* cat = t.session_.catalog().get();
                // The names come from the copies taken when the attack was ordered, so a side
                // destroyed in the fight can still be named.
                const std::string a = sideName(cat, unit), d = sideName(cat, target);
                t.notices_.say(attackSentence(a, d, *r));
                // The toast above appears at once, while the full report goes through the
                // follow-up that waits for open dialogs.
                report(a, d, *r);
                return t.session_.refreshMe();
            }
            const game::orders::Refusal& why = r.error();
            // These two codes must match the list given to SayAllBut: a code listed there but not
            // handled here would pass in silence, and one handled here but not listed would be
            // told twice.
            if (why.is(RefusalCode::MarkedTarget) || why.is(RefusalCode::OutsideAttackTier)) askAgain(why);
        },
        game::orders::SayAllBut({RefusalCode::MarkedTarget, RefusalCode::OutsideAttackTier}));
}

}  // namespace desk
