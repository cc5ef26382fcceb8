// The Users tab: search, list and an account's profile (not built yet).
#pragma once
#include <cstdint>
#include <string>

#include "desk/ui/draw.hpp"

namespace desk {

class adminScene;

struct usersTab {
    int limit = 0;  // page size
    // Every tick while the tab is current (its search field's Enter).
    void update(adminScene& s);
    // Opens an account's profile (from the alerts strip).
    void open(adminScene& s, std::int64_t account);
    // Opening the tab and Refresh.
    void load(adminScene& s);
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r);
};

}  // namespace desk
