// Settlers: the zones a castle's settler may go to, and sending it.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/game/answers.hpp"
#include "core/game/orders/order.hpp"

namespace game::orders {

struct SettlerZones {
    static constexpr std::string_view Op = "settler_zones";
    std::int64_t Entity = 0;  // the castle
    Fields Wire() const { return {{"entity", Entity}}; }
    using Answer = game::SettlerZones;
    static platform::Expect<Answer> Read(const platform::json& data) { return ParseSettlerZones(data); }
};

struct SendSettler {
    static constexpr std::string_view Op = "send_settler";
    std::int64_t Entity = 0;  // the castle
    int Zone = 0;
    bool ConfirmFar = false;  // sent only when set
    Fields Wire() const {
        Fields f{{"entity", Entity}, {"n", Zone}};
        if (ConfirmFar) f["confirm_far"] = true;
        return f;
    }
    // Where the new castle stands; none when the answer does not say (it stands all the same).
    using Answer = std::optional<SettlerSent>;
    static platform::Expect<Answer> Read(const platform::json& data);
};

}  // namespace game::orders
