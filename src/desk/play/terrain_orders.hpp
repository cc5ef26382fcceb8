// Terrain work in a castle's area: the per-castle answer of what may be done
// (kept a few seconds), and telling a small lake from a river.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/game/answers.hpp"
#include "core/game/entity.hpp"
#include "platform/clock.hpp"

namespace game {
class Map;
}

namespace desk {

struct terrainState {
    std::optional<game::TerrainInfo> info;  // the last good answer
    platform::Clock::time_point at{};       // last request or answer; zero: never
    bool busy = false;                      // a request is on its way
};

// The cell of the first castle (in the player's list) whose square area of the
// radius holds (x, y); none when no castle covers it.
std::optional<std::pair<int, int>> terrainKey(const game::Player& me, int radius, int x, int y);
// A castle's answer is asked again once it is older than this.
inline constexpr platform::Duration terrainMaxAge = std::chrono::seconds(5);
// Whether a cell is in a list (zones not compared).
bool inList(const std::vector<game::XY>& list, int x, int y);

// Lakes are at most this many cells on a side; any bigger body is a river.
inline constexpr int maxLakeSide = 3;
enum class waterKind { none, lake, river };
// The kind of the water body at (x, y) and, for a lake, its side. A body that
// may go on beyond the known rectangle (x0, y0, x2, y2, inclusive) has no kind.
struct knownArea {
    int x0 = 0, y0 = 0, x2 = -1, y2 = -1;
};
std::pair<waterKind, int> waterKindOf(const game::Map& m, int x, int y, const std::optional<knownArea>& known);

// What the side panel shows for a water tile: (title, text); the given name
// and description when its kind cannot be told.
std::pair<std::string, std::string> waterTextFor(std::pair<waterKind, int> kind, std::string name,
                                                 std::string description);

// Which terrain sections a panel shows, from the castle's answer.
struct terrainSections {
    bool treeClear = false;  // "Clear this tree" (else the note that names the tech)
    bool fill = false;       // the dug tile's section
    bool fillEnabled = false;
    bool cell = false;       // the empty cell's "Terrain" heading
    bool dig = false, digEnabled = false, plant = false;
};
terrainSections terrainSectionsFor(const game::TerrainInfo& t, int natureType, int x, int y);

// A terrain change the side panel offers.
enum class terrainChange { dig, fill, clear, plant };
// What its button asks before the order: the dialog's title, lines and verb,
// the order's op and the toast of its success.
struct terrainQuestion {
    std::string title;
    std::vector<std::string> lines;
    std::string verb, op, done;
};
// The question of a change at (x, y); apartTech names the tech a dug tile
// needs to touch other water, "" when the castle has it.
terrainQuestion terrainQuestionFor(terrainChange c, int x, int y, const std::string& apartTech = "");

}  // namespace desk
