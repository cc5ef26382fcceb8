// The Servers tab: the world servers' monitoring (not built yet).
#pragma once
#include <cstdint>
#include <string>

#include "desk/ui/draw.hpp"

namespace desk {

class adminScene;

struct serversTab {
    // Every tick while the tab is current (the monitoring's polling).
    void tick(adminScene& s);
    // Opening the tab and Refresh.
    void load(adminScene& s);
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r);
};

}  // namespace desk
