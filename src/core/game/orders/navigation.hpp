// Finding one's way: going to a cell, troop markers, the world map's
// overview and detail, and a building's recent activity.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game/answers.hpp"
#include "core/game/minimap.hpp"
#include "core/game/orders/order.hpp"

namespace game {

// What the world tells about one troop marker.
struct MarkerInfo {
    struct who {
        std::string Handle;
    };
    struct empire {
        std::string Tag, Name;
    };
    struct unit {
        std::int64_t ID = 0;
        std::string Name;
        std::int64_t HP = 0, MaxHP = 0;
    };
    struct place {
        int X = 0, Y = 0;
    };
    std::string Tier;  // "own" (the player's or their empire's), "ally" or "other"
    int X = 0, Y = 0;
    std::int64_t ArrivesAt = 0;  // server ms
    double EtaSeconds = 0;
    who Owner;
    std::optional<empire> Empire;
    std::optional<unit> Unit;
    std::optional<place> From;
    std::optional<int> PercentDone;

    bool friendly() const { return Tier == "own" || Tier == "ally"; }
};

namespace orders {

struct Goto {
    static constexpr std::string_view Op = "goto";
    int X = 0, Y = 0;
    Fields Wire() const { return {{"x", X}, {"y", Y}}; }
    // Where the camera goes, and whether the world chose the nearest ground
    // because none exists yet at the typed place.
    struct Answer {
        int X = 0, Y = 0;
        bool Moved = false;
    };
    // Both numbers are needed: without them there is nowhere to go.
    static platform::Expect<Answer> Read(const platform::json& data);
};

struct Marker {
    static constexpr std::string_view Op = "marker";
    std::int64_t Entity = 0;
    Fields Wire() const { return {{"entity", Entity}}; }
    using Answer = MarkerInfo;
    static platform::Expect<Answer> Read(const platform::json& data);
};

// The zones' names in an overview's data, where the world gives them; a zone
// of another shape names nothing.
std::vector<std::pair<int, std::string>> MinimapZoneNames(const platform::json& data);

// The world map's overview, with the names of the owners asked about.
struct MinimapOverview {
    static constexpr std::string_view Op = "minimap";
    std::vector<std::int64_t> Owners;
    Fields Wire() const { return OverviewFields(Owners); }
    struct Answer {
        Minimap Map;
        // The zones' names, where the world gives them.
        std::vector<std::pair<int, std::string>> ZoneNames;
    };
    static platform::Expect<Answer> Read(const platform::json& data);
};

// The world map's tiles around the view.
struct MinimapDetail {
    static constexpr std::string_view Op = "minimap";
    MmWant Want;
    Fields Wire() const { return DetailFields(Want); }
    using Answer = Minimap;
    static platform::Expect<Answer> Read(const platform::json& data) { return ParseMinimap(data); }
};

struct Activity {
    static constexpr std::string_view Op = "activity";
    std::int64_t Entity = 0;
    Fields Wire() const { return {{"entity", Entity}}; }
    using Answer = game::Activity;
    static platform::Expect<Answer> Read(const platform::json& data) { return ParseActivity(data); }
};

}  // namespace orders
}  // namespace game
