// The tick box drawn outside the kit (sign-in screen, play screen).
#pragma once
#include <string_view>

#include "desk/ui/draw.hpp"

namespace desk {

// A tick box with its label in r; when enabled, this frame's click in r flips on. True when it flipped.
bool checkbox(Image& dst, const rect& r, std::string_view label, bool& on, bool enabled);

}  // namespace desk
