// The client's model of one world's map: entities, fog of war, cells seen and
// the server's clock, fed by the server's state frames.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/game/entity.hpp"
#include "platform/error.hpp"

namespace game {

// Called while a vision frame's new set of cells seen is being built, before
// it is swapped in (tests look at the model from here); none by default.
extern std::function<void()> visionBuilding;

// A vision frame that finds more cells than this in the seen set starts it afresh.
inline constexpr std::size_t MaxSeenCells = 500000;
// The most cells one vision frame visits while clearing, and the most steps
// (rectangles, columns and cells) it takes while adding; the cells past this
// are left unseen.
inline constexpr std::size_t MaxVisionWork = 2 * MaxSeenCells;

class Map {
public:
    Map() = default;
    Map(const Map&) = delete;
    Map& operator=(const Map&) = delete;

    // Applies one state frame; the value says whether the model changed.
    // Unknown types change nothing; a frame that does not decode changes nothing.
    platform::Expect<bool> Apply(std::string_view typ, std::string_view raw);
    // Sets the milliseconds added to the local clock to get the server's.
    void SetSkew(std::int64_t ms);
    // The server's time now, in ms since 1970.
    std::int64_t ServerNow() const;
    // Whether fog of war is in force.
    bool Fog() const;
    // Whether a cell is seen now (always without fog).
    bool Visible(int x, int y) const;
    std::size_t Len() const;
    // A copy of one entity, or none.
    std::optional<Entity> Get(std::int64_t id) const;
    // Calls f with every entity in no fixed order. The entities are gathered
    // under the lock and f runs after it is released, so f may use the map.
    void Each(const std::function<void(const Entity&)>& f) const;
    // Copies of the entities on one cell: units, buildings, nature, the rest.
    std::vector<Entity> At(int x, int y) const;
    // Node types of the nature entities within r cells of (x, y) (a square,
    // the centre excluded), one per cell.
    std::map<std::pair<int, int>, int> NatureNear(int x, int y, int r) const;

private:
    struct Rect {
        std::int64_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool empty() const { return x0 > x1 || y0 > y1; }
        bool has(std::int64_t x, std::int64_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    };
    static Rect rectOf(const std::vector<std::int64_t>& v);
    static std::uint64_t cellKey(std::int64_t x, std::int64_t y);
    void applyVision(const Rect& r, const std::vector<std::vector<std::int64_t>>& visible);

    // Vision frames apply one at a time; the set is built outside mu.
    std::mutex visionMu;
    mutable std::shared_mutex mu;
    std::unordered_map<std::int64_t, std::shared_ptr<const Entity>> ents;
    bool fog = false;
    std::unordered_set<std::uint64_t> vis;
    std::int64_t skew = 0;
};

// A new empty model: no entities, no fog, no cells seen, clock offset 0.
std::shared_ptr<Map> NewMap();

}  // namespace game
