// The Security tab: the login server's remember-device policy.
#pragma once
#include <cstdint>
#include <string>

#include "desk/ui/draw.hpp"

namespace desk {

class adminScene;

struct securityTab {
    // Opening the tab and Refresh.
    void load(adminScene& s);
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r);
};

}  // namespace desk
