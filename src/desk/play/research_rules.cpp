// The research window's rules, apart from its drawing.
#include <algorithm>
#include <cmath>

#include "desk/play/research_window.hpp"
#include "desk/ui/palette.hpp"

namespace desk {

// Both ends of a range are included, so id 16 falls under houses and id 17 under military
// training. The window's list shows a tech only through these ranges; an id outside all of them
// gets no row.
const std::vector<techGroup> techGroups = {
    {"Resource buildings", 1, 10},
    {"Houses, hotels and barns", 11, 16},
    {"Military training", 17, 20},
    {"Troop buildings", 21, 30},
    {"Terrain", 31, 33},
};

const std::vector<techState> techLegendStates = {techDone, techInProgress, techAvailable, techLocked};

techLookT techLook(techState s) {
    switch (s) {
    case techAvailable: return {"available", colText};
    case techInProgress: return {"researching", colGold};
    case techDone: return {"researched", colGood};
    default: return {"locked", colDim};
    }
}

Color techTextColor(techState s) { return s == techLocked ? colDim : colText; }

namespace {
bool holds(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }
}  // namespace

// A castle with no record gives an empty one, so its techs without needs still read as available.
game::CastleTechs castleTechsAt(const game::Player& p, const game::XY& castle) {
    for (const auto& ct : p.CastleTechs)
        if (ct.X == castle.X && ct.Y == castle.Y) return ct;
    return {};
}

// The order matters: a tech in Techs is done whatever its needs say. Only finished needs count, so
// with Needs {3, 4}, Techs {3} and Researching {4} the tech is still locked.
techState techStateOf(const game::CastleTechs& at, const game::Tech& t) {
    if (holds(at.Techs, t.ID)) return techDone;
    if (holds(at.Researching, t.ID)) return techInProgress;
    for (int n : t.Needs)
        if (!holds(at.Techs, n)) return techLocked;
    return techAvailable;
}

std::pair<double, double> defaultWinSize(const rect& m) {
    return {2.0 / 3.0 * std::max(m.w / 2, 760.0), 1.1 * std::max(m.h / 2, 480.0)};
}

std::string costText(const game::Resources& c) {
    const std::pair<std::int64_t, const char*> parts[] = {{c.Gold, "gold"}, {c.Iron, "iron"}, {c.Food, "food"},
                                                          {c.Wood, "wood"}};
    std::string out;
    for (const auto& [n, word] : parts) {
        if (n <= 0) continue;
        if (!out.empty()) out += ", ";
        out += game::Num(n) + " " + word;
    }
    return out.empty() ? "free" : out;
}

// Cuts the edges, not the width: x 10.6 with w 5.6 gives 10 to 16. The clamp keeps the cast within
// int, and a negative size ends up with its corners swapped into order.
pixBox rectImage(const rect& r) {
    auto cut = [](double v) {
        if (!std::isfinite(v)) return 0;
        return int(std::clamp(std::trunc(v), -2e9, 2e9));
    };
    pixBox b{cut(r.x), cut(r.y), cut(r.x + r.w), cut(r.y + r.h)};
    if (b.x1 < b.x0) std::swap(b.x0, b.x1);
    if (b.y1 < b.y0) std::swap(b.y0, b.y1);
    return b;
}

double techListWidth(double w) { return std::max(200.0, std::min(330.0, 0.4 * w)); }

bool techWordShown(techState s, double listW) { return listW >= 300 || s == techInProgress; }

// Must wrap exactly as drawLegend does, since draw places the legend by this count. The x > 0 test
// keeps a word wider than w from opening an empty row.
int techLegendRows(double w) {
    int rows = 1;
    double x = 0;
    for (techState s : techLegendStates) {
        const double ww = textWidth(techLook(s).word, 12);
        if (x > 0 && x + 16 + ww > w) {
            ++rows;
            x = 0;
        }
        x += 16 + ww + 14;
    }
    return rows;
}

int techMenuClamp(int scroll, int castles, int shown) { return std::max(0, std::min(scroll, castles - shown)); }

}  // namespace desk
