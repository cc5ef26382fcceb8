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

}  // namespace desk
