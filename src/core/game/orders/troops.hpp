// Moving and attacking with units: the quotes asked first and the orders.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/game/answers.hpp"
#include "core/game/orders/order.hpp"

namespace game::orders {

struct MoveOptions {
    static constexpr std::string_view Op = "move_options";
    std::int64_t Entity = 0;  // the unit
    int X = 0, Y = 0;
    Fields Wire() const { return {{"entity", Entity}, {"x", X}, {"y", Y}}; }
    using Answer = MoveQuote;
    static platform::Expect<Answer> Read(const platform::json& data) { return ParseMoveQuote(data); }
};

// Unset flags stay off the wire.
struct Move {
    static constexpr std::string_view Op = "move";
    std::int64_t Entity = 0;
    int X = 0, Y = 0;
    bool Teleport = false;
    bool ConfirmBunker = false;
    Fields Wire() const {
        Fields f{{"entity", Entity}, {"x", X}, {"y", Y}};
        if (Teleport) f["teleport"] = true;
        if (ConfirmBunker) f["confirm_bunker"] = true;
        return f;
    }
    using Answer = MoveDone;
    // Read as far as it goes: the unit is on its way whatever the answer says.
    static platform::Expect<Answer> Read(const platform::json& data) { return ReadMoveDone(data); }
};

struct AttackCheck {
    static constexpr std::string_view Op = "attack_check";
    std::int64_t Entity = 0;  // the unit
    std::int64_t Target = 0;
    Fields Wire() const { return {{"entity", Entity}, {"target", Target}}; }
    using Answer = game::AttackCheck;
    static platform::Expect<Answer> Read(const platform::json& data) { return ParseAttackCheck(data); }
};

// Both flags always go on the wire.
struct Attack {
    static constexpr std::string_view Op = "attack";
    std::int64_t Entity = 0;
    std::int64_t Target = 0;
    bool Confirm = false;        // above the player's attack tier, and they know
    bool ConfirmMarked = false;  // a player their empire marked, and they know
    Fields Wire() const {
        return {{"entity", Entity}, {"target", Target}, {"confirm", Confirm}, {"confirm_marked", ConfirmMarked}};
    }
    using Answer = AttackReport;
    // Read as far as it goes: the fight happened whatever the answer says.
    static platform::Expect<Answer> Read(const platform::json& data) { return ReadAttackReport(data); }
};

}  // namespace game::orders
