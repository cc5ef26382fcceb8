// The settler zone map's rules apart from its drawing.
#include <algorithm>
#include <cstdio>

#include "desk/play/settlers.hpp"
#include "desk/ui/palette.hpp"

namespace desk {

// Works out, without drawing, the zone map's preset choice, the reason it may stay shut, the notes
// on a zone and the layout. makeSettlerMap fills the index by zone number that zoneAt reads, so
// list.Zones must not be reordered afterwards; an unknown number or an index past the end gives
// null. The layout nests: settlerMapArea within the panel, zoneTileRect within that area,
// zoneMarkAt within a cell.
const game::SettlerZone* settlerMap::zoneAt(int number) const {
    auto it = byNumber.find(number);
    return it == byNumber.end() || it->second >= list.Zones.size() ? nullptr : &list.Zones[it->second];
}

settlerMap makeSettlerMap(const game::Entity& castle, game::SettlerZones list) {
    settlerMap m{castle, std::move(list), -1, {}};
    m.byNumber.reserve(m.list.Zones.size());
    for (std::size_t i = 0; i < m.list.Zones.size(); ++i) {
        const auto& z = m.list.Zones[i];
        // Done before the eligibility check, so marks in ineligible zones are found too; emplace
        // keeps the first entry of a repeated number.
        m.byNumber.emplace(z.Number, i);
        if (!z.Eligible) continue;
        // A recommended zone overwrites any earlier choice, a default one only fills -1: default
        // at 0 and recommended at 2 and 5 end with 5.
        if (z.Recommended) m.sel = int(i);
        else if (z.Default && m.sel == -1) m.sel = int(i);
    }
    return m;
}

std::string settlerZonesWhy(const game::SettlerZones& z) {
    // A Limit of 0 or less skips this check.
    if (z.Limit > 0 && z.Castles >= z.Limit)
        return "You hold " + std::to_string(z.Castles) + " castles, as many as you may.";
    // none_of is true for an empty list, which therefore gets this answer as well.
    if (std::none_of(z.Zones.begin(), z.Zones.end(), [](const game::SettlerZone& s) { return s.Eligible; }))
        return "No zone can take a settler of yours right now.";
    return "";
}

std::vector<settlerNote> settlerNotes(const std::string& empire, const game::SettlerZone& z) {
    std::vector<settlerNote> out;
    char buf[300];
    if (!empire.empty()) {
        std::snprintf(buf, sizeof buf, "Your empire [%s] has %d of its castles in this zone.", empire.c_str(),
                      z.EmpireCastles);
        out.push_back({colGood, buf});
    }
    if (!z.Eligible) out.push_back({colBad, "A settler of yours cannot go here: " + z.Reason + "."});
    if (z.EnemyWarn) {
        std::snprintf(buf, sizeof buf,
                      "Warning: %d of the %d players in this zone are your enemies (more than 40%%).", z.Enemies,
                      z.Players);
        out.push_back({colBad, buf});
    } else if (z.Players > 0) {
        std::snprintf(buf, sizeof buf, "Enemies among its players: %d of %d.", z.Enemies, z.Players);
        out.push_back({colDim, buf});
    }
    if (z.Far) out.push_back({colGold, "This zone is very far away from the zones where you have castles."});
    return out;
}

rect settlerMapArea(const rect& r) { return {r.x + 20, r.y + 76, r.w - 40, r.h - 282}; }

rect zoneTileRect(const rect& area, int cols, int rows, int gx, int gy) {
    // The largest square that fits both ways, at most 150: a 900 by 400 area with 5 columns and 4
    // rows gives min(180, 100, 150) = 100, and the grid starts 200 px in.
    const double s = std::min({area.w / cols, area.h / rows, 150.0});
    return {area.x + (area.w - cols * s) / 2 + gx * s, area.y + (area.h - rows * s) / 2 + (double(rows) - 1 - gy) * s, s, s};
}

std::pair<double, double> zoneMarkAt(double x, double y, double s, int size, int col, int row) {
    rect in{x + 3, y + 3, s - 6, s - 6};
    // From a side of 30 px up, the dots keep clear of the top 18 px, where the tile's number
    // stands.
    if (s - 12 >= 6 && s - 24 >= 6) in = {x + 6, y + 18, s - 12, s - 24};
    const int n = std::max(1, size);
    return {in.x + in.w * (col + 0.5) / n, in.y + in.h - in.h * (row + 0.5) / n};
}

}  // namespace desk
