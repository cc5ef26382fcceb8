// The orders that move a unit and make it fight, and what their answers show:
// toasts, the re-asks for a bunker's reach, a marked player and a higher
// attack tier, and the fight report.
#include <algorithm>

#include "core/game/answers.hpp"
#include "desk/play/move_orders.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/ui/draw.hpp"

namespace desk::moveorders {

// The detail of a refused move into a bunker's reach, and of an attack on a marked player.
struct bunkerDetail {
    std::string Message;
};
struct markedDetail {
    std::string Mark;
    std::string Handle;
    std::string Empire;
};

}  // namespace desk::moveorders

QV_JSON_FIELDS(desk::moveorders::bunkerDetail, field("message", &desk::moveorders::bunkerDetail::Message))
QV_JSON_FIELDS(desk::moveorders::markedDetail, field("mark", &desk::moveorders::markedDetail::Mark),
               field("handle", &desk::moveorders::markedDetail::Handle),
               field("empire", &desk::moveorders::markedDetail::Empire))

namespace desk {

namespace {

using namespace moveorders;

// "%s" and "%d" filled in order; the values are already text.
std::string fill(const char* format, std::initializer_list<std::string> values) {
    std::string out;
    auto v = values.begin();
    for (const char* p = format; *p; ++p) {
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

std::string attackSentence(const std::string& a, const std::string& t, const game::AttackReport& r) {
    if (r.Conquered) return fill("The %s conquered the %s!", {a, t});
    if (r.AttackerDied && r.TargetKilled) return fill("The %s and the %s destroyed each other.", {a, t});
    if (r.AttackerDied) return fill("The %s was destroyed by the %s.", {a, t});
    if (r.TargetKilled) return fill("The %s destroyed the %s.", {a, t});
    if (r.Stolen && !r.Stolen->IsZero())
        return fill("The %s stole %s gold, %s wood, %s iron and %s food.",
                    {a, game::Num(r.Stolen->Gold), game::Num(r.Stolen->Wood), game::Num(r.Stolen->Iron),
                     game::Num(r.Stolen->Food)});
    if (r.LoyaltyDamage > 0)
        return fill("The castle's loyalty fell by %d to %d.", {wholeText(r.LoyaltyDamage), wholeText(r.Loyalty)});
    return fill("The %s hit the %s for %d: it has %d hit points left (the %s has %d).",
                {a, t, wholeText(r.Damage), wholeText(r.TargetHP), a, wholeText(r.AttackerHP)});
}

void playScene::moveTo(const game::Entity& unit, int x, int y) {
    auto self = weak_from_this();
    command("move_options", {{"entity", unit.ID}, {"x", x}, {"y", y}}, [self, unit, x, y](const game::Result& r) {
        auto s = self.lock();
        if (!s) return;
        if (!r.OK) return s->sayBad(r.Sentence());
        auto q = game::ParseMoveQuote(r.Data);
        if (!q) return s->sayBad("The answer could not be read.");
        s->confirmMove(unit, x, y, *q);
    });
}

void playScene::sendMove(const game::Entity& unit, int x, int y, bool teleport, bool confirmBunker) {
    game::Fields f{{"entity", unit.ID}, {"x", x}, {"y", y}};
    // Unset flags stay off the wire.
    if (teleport) f["teleport"] = true;
    if (confirmBunker) f["confirm_bunker"] = true;
    auto self = weak_from_this();
    command("move", std::move(f), [self, unit, x, y, teleport](const game::Result& r) {
        auto s = self.lock();
        if (!s) return;
        if (r.OK) {
            const auto done = game::ReadMoveDone(r.Data);
            if (done.Instant) s->say(fill("Arriving at once (%d energy).", {wholeText(done.EnergyCost)}));
            else
                s->say(fill("On its way: %d cells, %s, %d energy.",
                            {wholeText(done.Distance), fmtDur(ceilSec(done.Seconds)), wholeText(done.EnergyCost)}));
            return s->refreshMe();
        }
        if (r.Error == "bunker_risk") {
            std::string msg;
            if (auto d = platform::decode<bunkerDetail>(r.Detail)) msg = d->Message;
            if (msg.empty()) msg = "A bunker could shoot this unit there.";
            std::weak_ptr<playScene> again = s;
            s->ask("Move into a bunker's reach?", wrap(msg, 14, 380),
                   {{"Move anyway",
                     [again, unit, x, y, teleport] {
                         if (auto s2 = again.lock()) s2->sendMove(unit, x, y, teleport, true);
                     }},
                    {"Cancel", nullptr}});
            return;
        }
        s->sayBad(r.Sentence());
    });
}

void playScene::attack(const game::Entity& unit, const game::Entity& target, bool confirm, bool confirmMarked) {
    auto self = weak_from_this();
    command("attack", {{"entity", unit.ID}, {"target", target.ID}, {"confirm", confirm}, {"confirm_marked", confirmMarked}},
            [self, unit, target, confirm, confirmMarked](const game::Result& r) {
                auto s = self.lock();
                if (!s) return;
                if (r.OK) {
                    const auto rep = game::ReadAttackReport(r.Data);
                    const std::string a = sideName(s->cat.get(), unit), t = sideName(s->cat.get(), target);
                    s->say(attackSentence(a, t, rep));
                    s->showCombat(a, t, rep);
                    return s->refreshMe();
                }
                std::weak_ptr<playScene> again = s;
                if (r.Error == "marked_target") {
                    std::string who = "This player", mark;
                    if (auto d = platform::decode<markedDetail>(r.Detail)) {
                        if (!d->Handle.empty()) who = d->Handle;
                        mark = spaced(d->Mark);
                    }
                    s->ask("Attack anyway?", {fill("Your empire has marked %s as %s.", {who, mark})},
                           {{"Attack",
                             [again, unit, target, confirm] {
                                 if (auto s2 = again.lock()) s2->attack(unit, target, confirm, true);
                             }},
                            {"Cancel", nullptr}});
                    return;
                }
                if (r.Error == "outside_attack_tier") {
                    // A whole number; anything else (text, a fraction, beyond 64 bits) reads as none.
                    long long tier = 0;
                    if (r.RaiseTo.is_number_unsigned()) {
                        if (r.RaiseTo.get<unsigned long long>() <= 0x7fffffffffffffffULL)
                            tier = r.RaiseTo.get<long long>();
                    } else if (r.RaiseTo.is_number_integer()) {
                        tier = r.RaiseTo.get<long long>();
                    }
                    std::string middle = tier > 0 ? fill("Attacking them raises your attack tier to %d,", {wholeText(tier)})
                                                  : "Attacking them raises your attack tier";
                    s->ask("Attack anyway?",
                           {"This player is above your attack tier.", middle, "so stronger players may attack you too."},
                           {{"Attack",
                             [again, unit, target, confirmMarked] {
                                 if (auto s2 = again.lock()) s2->attack(unit, target, true, confirmMarked);
                             }},
                            {"Cancel", nullptr}});
                    return;
                }
                s->sayBad(r.Sentence());
            });
}

}  // namespace desk
