// Troop markers: what the world tells about a troop on its way (cached per
// marker), the spinning rings on the map, the threat badge and its pulse.
#pragma once
#include <chrono>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "core/game/orders/navigation.hpp"
#include "desk/ui/draw.hpp"
#include "platform/clock.hpp"

namespace desk {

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

// A wave of the wall clock between 0 and 1 with the given period in seconds.
double pulse(double period);
// The warning red at alpha a, premultiplied.
Color redAlpha(int a);
// A dashed ring turning clockwise around (cx, cy).
void drawSpinRing(Image& dst, double cx, double cy, double rx, double ry, Color c);

// The "!" badge of a threatening marker: its side (16 to 30 px whatever the
// zoom) and its pulsing alpha (150 to 255).
double threatBadgeSize(double ry);
int threatBadgeAlpha();

}  // namespace desk
