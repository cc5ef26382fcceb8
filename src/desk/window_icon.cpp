/*
 * Loads the window's icon, treating empty bytes and a failed decode alike as no icon.
 */
#include "desk/window_icon.hpp"

#include "desk/assets.hpp"

namespace desk {

std::optional<Image> windowIcon() {
    auto bytes = openAsset("assets/icon.png");
    if (bytes.empty()) return std::nullopt;
    auto img = platform::gfx::decodeImage(bytes, "icon.png");
    if (!img) return std::nullopt;
    return *img;
}

}  // namespace desk
