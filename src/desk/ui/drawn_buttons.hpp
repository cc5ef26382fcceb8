// The buttons drawn in view (the kit's, its panes', the side panel's cards and
// rows of buttons), by label, in window coordinates: this frame's and the last
// frame's (the frame's end rolls them over). Tests and the tour find a button
// by its label here, to click it as a player would.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "desk/ui/draw.hpp"

namespace desk {

struct drawnButtons {
    std::vector<std::pair<std::string, rect>> now, last;
    // The last frame's button labelled label, the one drawn last (over any
    // other) when there are more; none when it was not in view.
    const rect* find(std::string_view label) const {
        for (auto it = last.rbegin(); it != last.rend(); ++it)
            if (it->first == label) return &it->second;
        return nullptr;
    }
    // The same for a label that starts with prefix.
    const rect* findStarting(std::string_view prefix) const {
        for (auto it = last.rbegin(); it != last.rend(); ++it)
            if (it->first.starts_with(prefix)) return &it->second;
        return nullptr;
    }
};

}  // namespace desk
