// The New world tab: a new world's settings and its creation (not built yet).
#pragma once
#include <cstdint>
#include <string>

#include "desk/ui/draw.hpp"

namespace desk {

class adminScene;

struct newWorldTab {
    // Opening the tab and Refresh.
    void load(adminScene& s);
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r);
};

}  // namespace desk
