// The pane buttons drawn in view, by label, in window coordinates: this
// frame's and the last frame's (the kit's end of frame rolls them over).
// Tests and the tour find a button by its label here.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "desk/ui/draw.hpp"

namespace desk {

struct drawnButtons {
    std::vector<std::pair<std::string, rect>> now, last;
    // The last frame's button labelled label; none when it was not in view.
    const rect* find(std::string_view label) const {
        for (const auto& [l, r] : last)
            if (l == label) return &r;
        return nullptr;
    }
};

}  // namespace desk
