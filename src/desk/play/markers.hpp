// Troop markers: what the world tells about a troop on its way (cached per
// marker), the spinning rings on the map, the threat badge and its pulse.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/game/entity.hpp"
#include "core/game/orders/navigation.hpp"
#include "desk/play/order_line.hpp"
#include "desk/ui/draw.hpp"
#include "platform/clock.hpp"

namespace desk {

class camera;
class playSession;
struct panel;

// Rings of the map: a friendly marker, a moving unit.
inline constexpr Color colGreen{76, 208, 92, 255};
inline constexpr Color colRing{224, 48, 48, 255};

// The world's answer about one marker.
using markerInfo = game::MarkerInfo;

// A marker answer from an order's data; none when it does not decode.
std::optional<markerInfo> decodeMarker(const nlohmann::json& data);

// One marker's cache entry.
struct markerState {
    std::optional<markerInfo> info;
    // The last request or answer, whichever came later; none before the first.
    std::optional<platform::Clock::time_point> at;
    bool busy = false;
};

// Marker requests in flight at once, all markers together.
inline constexpr int markersInFlight = 4;
// Past this many cached markers, those not asked about nor answered for
// markerForget are dropped (markers of troops long gone).
inline constexpr std::size_t markersKept = 1024;
inline constexpr std::chrono::seconds markerForget{120};

// A wave between 0 and 1 with the given period in seconds of the frame loop's
// ticks (ui().tick), so it keeps its pace and the tour's pictures their phase.
double pulse(double period);
// The warning red at alpha a, premultiplied.
Color redAlpha(int a);
// A dashed ring turning clockwise around (cx, cy), 2.2 radians a second of ticks.
void drawSpinRing(Image& dst, double cx, double cy, double rx, double ry, Color c);

// The "!" badge of a threatening marker: its side (16 to 30 px whatever the
// zoom) and its pulsing alpha (150 to 255).
double threatBadgeSize(double ry);
int threatBadgeAlpha();

// What the markers reach of the visit; given once, when the screen is made.
struct markerLinks {
    std::shared_ptr<playSession> session;  // the map model, the player and the rule book
    camera* cam = nullptr;                  // where the marker panel's links go
    orderLine orders;
    std::function<bool()> superAdmin;
    // The admin's "Arrive now" for a unit on its way.
    std::function<void(const game::Entity& unit)> arriveNow;
    // The side panel's cursor over body, which becomes the panel's scrolling area.
    std::function<panel(Image& dst, const rect& body, const game::Player& me)> sidePanel;
    std::function<void(std::string)> say, sayBad;
};

// The troop markers of the visit: the cache of the world's answers about them,
// the threats of the last scan, their rings on the map and the marker panel.
class troopMarkers {
public:
    void connect(markerLinks links) { links_ = std::move(links); }

    // A marker's cache entry, asked for when its answer is older than maxAge
    // (6 s without an answer) and fewer than markersInFlight requests are out.
    markerState& markerFor(std::int64_t id, platform::Duration maxAge);
    // The world's answer about a marker, or its failure: the request's slot is free again.
    void answered(std::int64_t id, game::orders::Answered<markerInfo> info);
    // A marker's entry, made empty on first use; whether one is held; how many; requests out.
    markerState& entry(std::int64_t id) { return cache_[id]; }
    // The entry held for a marker, or null.
    const markerState* held(std::int64_t id) const {
        auto it = cache_.find(id);
        return it == cache_.end() ? nullptr : &it->second;
    }
    bool has(std::int64_t id) const { return cache_.contains(id); }
    std::size_t size() const { return cache_.size(); }
    int inFlight() const { return busy_; }

    bool markerFriendly(const game::Entity& e);
    bool markerThreat(const game::Entity& e) const { return threatMarkers_.contains(e.ID); }
    // Scans the other players' markers near the player's castles, at most every half second.
    void updateThreats();
    const std::set<std::int64_t>& threatMarkers() const { return threatMarkers_; }
    // The castles (indexes into the player's castles) under threat.
    const std::set<int>& threatCastles() const { return threatCastles_; }
    // Takes a scan's outcome as made at `at`; none: the next frame scans again.
    void scanned(std::set<std::int64_t> marks, std::set<int> castles,
                 std::optional<platform::Clock::time_point> at) {
        threatMarkers_ = std::move(marks);
        threatCastles_ = std::move(castles);
        threatAt_ = at;
    }

    static void drawUnitRing(Image& dst, double x, double y, double rx, double ry);
    void drawMarker(Image& dst, const game::Entity& e, double x, double y, double rx, double ry);
    // Every marker of a list at the screen point that at gives for its cell; both views call it.
    void drawMarkers(Image& dst, const std::vector<game::Entity>& marks,
                     const std::function<std::pair<double, double>(int, int)>& at, double rx, double ry);

    // A unit's trip in the side panel.
    void unitTrip(panel& p, const game::Entity& unit);
    // The marker of a unit on its way: its owner's reservation on its destination.
    std::optional<game::Entity> markerOf(const game::Entity& unit) const;
    // The side panel of a selected marker from x, y, in a window windowH high.
    void drawMarkerPanel(Image& dst, double x, double y, double windowH, const game::Entity& marker);
    void finishMarker(const game::Entity& marker);

private:
    markerLinks links_;
    // Answers by marker id and requests in flight.
    std::map<std::int64_t, markerState> cache_;
    int busy_ = 0;
    // The cache's size that starts the next sweep of entries not used for markerForget.
    std::size_t sweepAt_ = markersKept;
    std::optional<platform::Clock::time_point> threatAt_;
    std::set<std::int64_t> threatMarkers_;
    std::set<int> threatCastles_;
};

}  // namespace desk
