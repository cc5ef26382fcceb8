// The research window's rules: the state of a tech in a castle, the list's
// layout figures, the legend's rows and the helpers other windows share
// (a floating window's default size, a cost as text, a sub-image's bounds).
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game/catalog.hpp"
#include "core/game/entity.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

enum techState : int { techLocked = 0, techAvailable = 1, techInProgress = 2, techDone = 3 };

struct techLookT {
    std::string_view word;
    Color col;
};
techLookT techLook(techState s);
// A tech's name in the list: dim while locked.
Color techTextColor(techState s);

// The list's groups, in their order; a tech outside all of them is not listed.
struct techGroup {
    std::string_view name;
    int first, last;  // inclusive
};
extern const std::vector<techGroup> techGroups;
// The legend's order.
extern const std::vector<techState> techLegendStates;

// The castle's entry of the player's techs (the first at its cell), empty when none.
game::CastleTechs castleTechsAt(const game::Player& p, const game::XY& castle);
// Done, then in progress, then locked by a missing need, else available.
techState techStateOf(const game::CastleTechs& at, const game::Tech& t);

// The default size of a floating window over the map area m.
std::pair<double, double> defaultWinSize(const rect& m);
// A cost's positive parts, gold first ("300 gold, 100 wood"), or "free".
std::string costText(const game::Resources& cost);

// Whole-pixel bounds of a sub-image: corners cut toward zero, swapped where reversed.
struct pixBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const pixBox&) const = default;
};
pixBox rectImage(const rect& r);

// The tech list's width in a window w wide.
double techListWidth(double w);
// Whether a row shows its state word: a narrow list keeps only the times of research under way.
bool techWordShown(techState s, double listW);
// The rows the legend takes in width w (1 at least).
int techLegendRows(double w);
// The castle menu's first row, kept so the last castle is never above the last shown row.
int techMenuClamp(int scroll, int castles, int shown);

}  // namespace desk
