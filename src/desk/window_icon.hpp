#pragma once
#include <optional>

#include "desk/ui/draw.hpp"

namespace desk {

// The window's icon from the embedded files; none when missing or broken.
std::optional<Image> windowIcon();

}  // namespace desk
