// Moving and attacking: the words of the confirmations and of the fight report.
// The orders themselves are the troop part's (part_troops.hpp).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace game {
struct AttackReport;
struct AttackCheck;
struct MoveQuote;
}

namespace desk {

struct Assets;

// A code in words: its underscores become spaces.
std::string spaced(std::string s);

// A unit left with less than a third of its energy; a maximum of 0 never is.
bool lowEnergy(std::int64_t after, std::int64_t max);
// "This leaves it with 30 of 100 energy: under a third.", or "".
std::string energyWarning(std::int64_t after, std::int64_t max);
// Whole seconds, rounded up.
int ceilSec(double seconds);
// The pieces the warnings wrap into in an order confirmation.
int countLines(const std::vector<std::string>& warnings);

// What an order's confirmation says: its title, its lines and the warnings under them.
struct orderQuestion {
    std::string title;
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
};
// The question before a move of the named unit to (x, y): the ways it may go
// (on foot, through the teleporter), none when it must wait for its energy.
struct moveQuestion : orderQuestion {
    bool walk = false;
    bool teleport = false;
    // Either way lies in a bunker's reach: the order says it was told.
    bool bunker = false;
};
moveQuestion moveQuestionFor(const std::string& unit, int maxEnergy, int x, int y, const game::MoveQuote& q);
// The question before an attack of the named target with the named unit.
orderQuestion attackQuestionFor(const std::string& target, const std::string& unit, const game::AttackCheck& q);

// The one sentence that sums up a fight between the two named sides.
std::string attackSentence(const std::string& attacker, const std::string& target, const game::AttackReport& r);

// The word for a troop class: "no class" for none, "special" for "other".
std::string troopClass(const std::string& cls);
// The fight report's lines: the fight's arithmetic when the report carries it,
// else who fought and how it ended.
std::vector<std::string> combatLines(const std::string& attacker, const std::string& target,
                                     const game::AttackReport& r, const std::function<std::string(int)>& raceName);
// A race as the fight report names it: by the object list, or by its number before that is loaded.
std::string raceWord(const Assets* assets, int race);
// The fight report shows one more line each time this many ticks of the
// frame loop pass (half a second): like every motion on screen it keeps to
// the tick count, not the clock.
inline constexpr std::int64_t combatLineTicks = 30;

}  // namespace desk
