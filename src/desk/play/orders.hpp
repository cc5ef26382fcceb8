// The order pipeline's records: the result callback and durations.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "core/game/orders/order.hpp"
#include "core/game/result.hpp"
#include "platform/context.hpp"

namespace desk {

using resultFn = std::function<void(const game::Result&)>;

class playScene;
// The usual callback of an order whose success carries nothing.
using orderDone = std::function<void(playScene&, const game::orders::Done&)>;


}  // namespace desk
