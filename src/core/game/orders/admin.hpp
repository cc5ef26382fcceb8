// The super admin's orders in the game: finishing a timer, granting stock.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/game/orders/order.hpp"

namespace game::orders {

// Finishes a timer: "build", "research", "train" (N is the queue line),
// "move" (a marker; no N) or "energy" (fills a unit's energy; never an N).
struct AdminFinish {
    static constexpr std::string_view Op = "admin_finish";
    std::int64_t Entity = 0;
    std::string Text;
    std::optional<int> N;
    Fields Wire() const {
        Fields f{{"entity", Entity}, {"text", Text}};
        if (N && Text != "energy") f["n"] = *N;
        return f;
    }
    using Answer = Done;
};

struct AdminGrant {
    static constexpr std::string_view Op = "admin_grant";
    std::string Resource;
    std::int64_t N = 0;
    Fields Wire() const {
        platform::json res = platform::json::object();
        res[Resource] = N;
        return {{"resources", std::move(res)}};
    }
    using Answer = Done;
};

}  // namespace game::orders
