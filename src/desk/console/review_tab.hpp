// The Review list tab: accounts waiting for review (not built yet).
#pragma once
#include <cstdint>
#include <string>

#include "desk/ui/draw.hpp"

namespace desk {

class adminScene;

struct reviewTab {
    // Every tick while the tab is current (its search field's Enter).
    void update(adminScene& s);
    // Opening the tab and Refresh.
    void load(adminScene& s);
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r);
};

}  // namespace desk
