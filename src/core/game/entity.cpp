/*
 * Turns player JSON into shared, read-only Player records and answers questions about what a
 * player can pay for. Both parsers end in playerFrom, so a null record and the worker list sizes
 * are handled alike for a bare record and for a "me" frame.
 */
#include "core/game/entity.hpp"

#include "core/game/names.hpp"
#include "platform/sat.hpp"

namespace game {

const platform::Error ErrNoPlayer = platform::Error::make("no player");

static platform::Expect<PlayerPtr> playerFrom(const platform::json& j) {
    if (j.is_null()) return platform::fail(ErrNoPlayer);
    QV_TRY(auto p, platform::decode<Player>(j));
    // The worker lists are four slots on the wire; screens index them directly.
    p.Idle.resize(4);
    p.Working.resize(4);
    return std::make_shared<const Player>(std::move(p));
}

platform::Expect<PlayerPtr> ParsePlayer(std::string_view raw) {
    if (raw.empty()) return platform::fail(ErrNoPlayer);
    QV_TRY(auto j, platform::parseJSON(raw));
    return playerFrom(j);
}

platform::Expect<PlayerPtr> MeMessage(std::string_view raw) {
    QV_TRY(auto j, platform::parseJSON(raw));
    const platform::json* p = platform::findKey(j, "player");
    if (!p) return platform::fail(ErrNoPlayer);
    return playerFrom(*p);
}

std::string Entity::DisplayName() const { return SafeName(Name); }

// Without a player this is false even for a zero cost.
bool CanAfford(const Player* p, const Resources& cost) {
    return p && p->Food >= cost.Food && p->Iron >= cost.Iron && p->Gold >= cost.Gold && p->Wood >= cost.Wood;
}

std::vector<std::string> Missing(const Player* p, const Resources& cost) {
    if (!p) return {"everything"};
    std::vector<std::string> out;
    auto one = [&](std::int64_t have, std::int64_t need, const char* word) {
        // The subtraction saturates, so a negative stock cannot overflow it. Having 500 of 2000
        // gold gives "1,500 gold".
        if (have < need) out.push_back(Num(platform::satSub(need, have)) + " " + word);
    };
    one(p->Gold, cost.Gold, "gold");
    one(p->Wood, cost.Wood, "wood");
    one(p->Iron, cost.Iron, "iron");
    one(p->Food, cost.Food, "food");
    return out;
}

std::string Num(std::int64_t n) {
    bool neg = n < 0;
    // Through the unsigned value so that the smallest number keeps its digits.
    std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string digits = std::to_string(u);
    std::string out;
    if (neg) out.push_back('-');
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left are a multiple of three: "1234567" gets one before
        // the 2 and the 5. The i > 0 test keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace game
