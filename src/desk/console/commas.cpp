/*
 * Cuts a number to whole and formats it for display.
 */
#include "desk/console/commas.hpp"

#include "core/game/entity.hpp"
#include "platform/json_loose.hpp"

namespace desk {

std::string commas(double n) { return game::Num(platform::truncInt64(n)); }

}  // namespace desk
