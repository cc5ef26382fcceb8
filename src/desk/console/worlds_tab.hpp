// The Worlds tab: the world list and a world's detail (not built yet).
#pragma once
#include <cstdint>
#include <string>

#include "desk/ui/draw.hpp"

namespace desk {

class adminScene;

struct worldsTab {
    // Every tick while the tab is current (the list's polling).
    void tick(adminScene& s);
    // Opens a world's detail; fresh resets it even when it is already selected.
    void open(adminScene& s, const std::string& world, bool fresh);
    // Opening the tab and Refresh.
    void load(adminScene& s);
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r);
};

}  // namespace desk
