// Research at an armory.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/game/orders/order.hpp"

namespace game::orders {

struct Research {
    static constexpr std::string_view Op = "research";
    std::int64_t Entity = 0;  // the armory
    int Type = 0;             // the tech
    Fields Wire() const { return {{"entity", Entity}, {"type", Type}}; }
    using Answer = Done;
};

}  // namespace game::orders
