// The state and the pure pieces of a world's detail panels: hunger settings,
// inactive players and zones (the staff picker is staff_picker.hpp). The
// drawing lives in world_hunger.cpp, world_inactive.cpp and world_zones.cpp.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/latest.hpp"

namespace desk {

// Hunger settings.

// The dropdown options of the troop classes.
extern const std::vector<opt> troopClasses;
// A world's hunger settings in one line.
std::string hungerWords(const json& h);
// Copies a world's hunger settings into the panel's widgets ("h.*").
void fillHungerBoxes(const json& h);
// The change's body from the panel's widgets. A number field whose text is
// still what fillHungerBoxes wrote for from sends from's value unchanged (so
// an upkeep period of 5,400 s is not cut to whole hours), or 0 when from had
// none; an unreadable number typed in a field on screen gives the sentence to
// show instead, one in a hidden field goes as 0.
std::expected<json, std::string> hungerBody(const json& from);
// The body as a hunger object, for the confirmation's wording.
json hungerPreview(const json& body);

// Inactive players.

inline constexpr int inactivePage = 50;

struct inactiveState {
    std::optional<json> summary;
    std::string err;
    json list = json::array();
    std::string listErr;
    std::int64_t offset = 0;
    std::int64_t total = 0;
    bool show = false;
    // The summary's and the page's requests; a new selection drops the whole state and them with it.
    latestSlot summaryReq, pageReq;
};

// The request: limit 1 for the summary, inactivePage for a page.
std::string inactivePath(const std::string& world, std::int64_t offset, bool page);
// A row's Status cell: its text in its colour.
cell inactiveStatus(const json& row);
// "1-50 of 120".
std::string inactiveRange(std::int64_t offset, std::int64_t total);
// The meter's colour for a share of inactive players.
Color inactiveMeterColour(double share);

// Zones.

struct zonesState {
    std::string world;          // the world data or err belongs to
    std::optional<json> data;   // the last zones answer for it
    std::string err;
    std::string filled;         // the world whose defaults are in the spawn form
};

inline constexpr Color colZoneFull{217, 83, 79, 255}, colZoneOpen{92, 184, 92, 255}, colZoneOther{224, 183, 58, 255};
// The grid map is at most this many cells wide and high; a zone placed
// beyond it (or below 0) is left off the map, still listed in the table.
inline constexpr std::int64_t zoneGridMax = 63;
// The smallest side a cell is drawn with, however many columns.
inline constexpr double zoneMinSide = 4;

Color zoneColour(const std::string& state);
std::string pctText(double v);
std::string zoneDetail(const json& zone);

// The map's layout for a content width: columns and rows, the side of a cell
// and the step to the next one.
struct zoneGrid {
    std::int64_t maxX = 0, maxY = 0;
    double side = 0, step = 0;
    double width() const { return double(maxX + 1) * step; }
    double height() const { return double(maxY + 1) * step; }
};
zoneGrid zoneGridOf(const json& zones, double contentW);
// A zone's cell offset from the map's origin (row 0 at the bottom); none
// when the zone lies off the map.
std::optional<std::pair<double, double>> zoneCellAt(const zoneGrid& g, const json& zone);
// The New players cell of a zone: "never", "full", a plain On/Off while the
// world is offline, else a switch.
cell zoneNewPlayersCell(const json& zone, std::int64_t threshold, bool online);
// The spawn form read: fewest, most, full; none when refused.
struct zoneSpawn {
    std::int64_t fewest = 0, most = 0, full = 0;
};
std::optional<zoneSpawn> zoneSpawnOf(const std::string& fewest, const std::string& most, const std::string& full,
                                     std::int64_t sites);

}  // namespace desk
