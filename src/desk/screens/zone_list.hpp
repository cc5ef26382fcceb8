// Zone lists: the rows a new player chooses a start zone from, the shared
// scrolling list widget, and the world list's zone picker state.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/game/worlds.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

// One row of a zone list.
struct zoneRow {
    std::int64_t Number = 0;  // sent when joining
    std::string Name;
    std::int64_t Players = 0;
    double Percent = 0;  // how full, in percent
    bool Recommended = false;
};

// The open zone picker of the world list.
struct zonePick {
    game::World world;
    int race = 0;
    std::vector<zoneRow> rows;
    int sel = 0;    // selected row
    int scrol = 0;  // first row shown
};

// Rows shown at once, and the pitch between them.
inline constexpr int zoneRowsShow = 8;
inline constexpr double zoneRowPitch = 32;

// The list's height for n rows: n clamped to 1..8, times the pitch.
double zoneListHeight(int n);
// One row per choice, in order, and the index of the last recommended one (0 when none is).
std::pair<std::vector<zoneRow>, int> zoneRowsOfChoices(const std::vector<game::ZoneChoice>& choices);
// The line under a list of n rows scrolled to scroll: "" for 8 rows or fewer.
std::string zoneListFooter(int scroll, int n);
// Draws the rows in r, scrolls them with the wheel and selects a clicked one;
// sel and scroll are changed in place.
void drawZoneList(Image& dst, const rect& r, const std::vector<zoneRow>& rows, int& sel, int& scroll);

}  // namespace desk
