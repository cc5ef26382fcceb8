// The fight report: after an attack, the fight's arithmetic line by line, or
// who fought and how it ended when the world sent no detail.
#include <cstdio>

#include "core/game/answers.hpp"
#include "desk/assets.hpp"
#include "desk/play/move_orders.hpp"
#include "desk/game.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/part_troops.hpp"

namespace desk {

namespace {

// Rounds to the given number of decimals: 1.256 with two gives "1.26".
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// "Attack 20 + 10% = 22."
std::string raised(const char* what, int from, int pct, int to) {
    // Only words the numbers it is given. The result comes from the report and is not worked out
    // here, so the world's own rounding stands.
    return std::string(what) + " " + std::to_string(from) + " + " + std::to_string(pct) +
           "% = " + std::to_string(to) + ".";
}

}  // namespace

// The word is put before "troops" in the report. An empty class and "none" read the same, and a
// class not named here passes through unchanged.
std::string troopClass(const std::string& cls) {
    if (cls.empty() || cls == "none") return "no class";
    if (cls == "other") return "special";
    return cls;
}

// Without fight detail three plain lines must do. Otherwise the lines follow the sum in order:
// base values, race bonus, troop bonus, final values, damage, then what became of both sides. A
// step without a bonus still gets its line, so the player sees that it was considered.
std::vector<std::string> combatLines(const std::string& attacker, const std::string& target,
                                     const game::AttackReport& r, const std::function<std::string(int)>& raceName) {
    if (!r.Fight)
        return {"Attacker: " + attacker, "Defender: " + target, attackSentence(attacker, target, r)};
    const auto& f = *r.Fight;
    const std::string ar = raceName(f.AttackerRace), ac = troopClass(f.AttackerClass);
    std::vector<std::string> out;
    out.push_back("Attacker: " + f.AttackerName + " (" + ar + ", " + ac + " troops), " + std::to_string(f.AttackerHP) +
                  " hit points.");
    // Looked up for a building too, although its own line leaves them out, so raceName has to
    // accept whatever race number a building carries.
    const std::string dr = raceName(f.DefenderRace), dc = troopClass(f.DefenderClass);
    // A building has neither race nor troop class worth naming.
    out.push_back(f.DefenderIsUnit ? "Defender: " + f.DefenderName + " (" + dr + ", " + dc + " troops), " +
                                         std::to_string(f.DefenderHP) + " hit points."
                                   : "Defender: " + f.DefenderName + " (a building), " + std::to_string(f.DefenderHP) +
                                         " hit points.");
    out.push_back("Base attack " + std::to_string(f.BaseAttack) + ", base defense " +
                  std::to_string(f.BaseDefense) + ".");
    out.push_back(f.RaceBonusAttack ? "Race bonus: the " + ar + " beat the " + dr + ". " +
                                          raised("Attack", f.BaseAttack, f.RacePct, f.AttackAfterRace)
                                    : "No race bonus for the attacker.");
    out.push_back(f.RaceBonusDefense ? "Race bonus: the " + dr + " beat the " + ar + ". " +
                                           raised("Defense", f.BaseDefense, f.RacePct, f.DefenseAfterRace)
                                     : "No race bonus for the defender.");
    // Starts from the value after the race step, so the sums read on: "Attack 20 + 10% = 22." is
    // followed by "Attack 22 + 50% = 33." With no race bonus that value should equal the base for
    // the lines to agree.
    out.push_back(f.TypeBonusAttack ? "Troop bonus: " + ac + " troops beat " + dc + " troops. " +
                                          raised("Attack", f.AttackAfterRace, f.TypePct, f.FinalAttack)
                                    : "No troop bonus for the attacker.");
    out.push_back(f.TypeBonusDefense ? "Troop bonus: " + dc + " troops beat " + ac + " troops. " +
                                           raised("Defense", f.DefenseAfterRace, f.TypePct, f.FinalDefense)
                                     : "No troop bonus for the defender.");
    out.push_back(f.DefenderIsUnit ? "Final attack " + std::to_string(f.FinalAttack) + " against final defense " +
                                         std::to_string(f.FinalDefense) + ": ratio " + fixed(f.Ratio, 2) + "."
                                   : "Final attack " + std::to_string(f.FinalAttack) +
                                         ". A building takes the standard ratio, " + fixed(f.Ratio, 2) + ".");
    // The percentage is rounded for display while the damage is printed as sent, so multiplying
    // the shown numbers may miss it slightly: 62.4 appears as 62%.
    out.push_back("Damage: " + fixed(f.DamagePct, 0) + "% of the attack = " + std::to_string(r.Damage) + ".");
    if (r.Recoil > 0) out.push_back("Recoil: the attacker takes " + std::to_string(r.Recoil) + " damage.");
    if (f.EnergyCost > 0) out.push_back("The attack costs " + std::to_string(f.EnergyCost) + " energy.");
    // The fight detail f holds the hit points from before the attack, the report r those after it;
    // the attacker's lines below pair them the same way.
    out.push_back(r.TargetKilled ? "The " + f.DefenderName + " is destroyed."
                                 : "The " + f.DefenderName + " goes from " + std::to_string(f.DefenderHP) + " to " +
                                       std::to_string(r.TargetHP) + " hit points.");
    // An attacker that survives with its hit points unchanged gets no line.
    if (r.AttackerDied) out.push_back("The " + f.AttackerName + " is destroyed.");
    else if (r.AttackerHP != f.AttackerHP)
        out.push_back("The " + f.AttackerName + " goes from " + std::to_string(f.AttackerHP) + " to " +
                      std::to_string(r.AttackerHP) + " hit points.");
    return out;
}

// Without loaded assets the number stands in for the name, as in "race 3".
std::string raceWord(const Assets* assets, int race) {
    return assets ? assets->RaceName(race) : "race " + std::to_string(race);
}

// Opens the dialog first and then switches on the line by line reveal, which also widens the box.
// openedAt has to be the current frame: left at 0, the time since then would usually be long
// enough to show every line at once.
void troopOrders::showCombat(const std::string& attacker, const std::string& target, const game::AttackReport& r) {
    std::shared_ptr<Assets> assets = g_.assets;
    auto raceName = [assets](int race) { return raceWord(assets.get(), race); };
    dlg_.ask("The fight", combatLines(attacker, target, r, raceName), {{"OK", nullptr}});
    dlg_.shown()->reveal = true;
    dlg_.shown()->openedAt = g_.frame;
}

}  // namespace desk
