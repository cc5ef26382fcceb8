// A JSON number as the console shows it: its whole part with thousands separators.
#pragma once
#include <string>

namespace desk {

// Whole part with thousands separators: 1,234 (the game model's one formatter).
std::string commas(double n);

}  // namespace desk
