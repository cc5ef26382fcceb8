// What the console's frame asks of each of its tabs.
#pragma once

#include "desk/ui/draw.hpp"
#include "desk/ui/latest.hpp"

namespace desk {

class adminScene;

class consoleTab {
public:
    virtual ~consoleTab() = default;
    // Opening the tab, and Refresh.
    virtual void load(adminScene& s) = 0;
    // Each tick while the tab is shown: polls, keys.
    virtual void tick(adminScene&) {}
    // The content rectangle r of the frame.
    virtual void draw(adminScene& s, Image& dst, const rect& r) = 0;
};

}  // namespace desk
