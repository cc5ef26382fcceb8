// Terrain orders: what may be done around a castle, and doing it.
#pragma once
#include <string>
#include <string_view>

#include "core/game/answers.hpp"
#include "core/game/orders/order.hpp"

namespace game::orders {

struct TerrainInfo {
    static constexpr std::string_view Op = "terrain_info";
    int X = 0, Y = 0;
    Fields Wire() const { return {{"x", X}, {"y", Y}}; }
    using Answer = game::TerrainInfo;
    static platform::Expect<Answer> Read(const platform::json& data);
};

struct Terrain {
    static constexpr std::string_view Op = "terrain";
    std::string Text;  // what to do: "clear_tree", "dig_lake", ...
    int X = 0, Y = 0;
    Fields Wire() const { return {{"text", Text}, {"x", X}, {"y", Y}}; }
    using Answer = Done;
};

}  // namespace game::orders
