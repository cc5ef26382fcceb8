#include "desk/console/servers_tab.hpp"

#include "desk/console/admin_scene.hpp"

namespace desk {

void serversTab::load(adminScene&) {}

void serversTab::draw(adminScene&, Image& dst, const rect& r) { drawTabPending(dst, r, "Servers"); }

void serversTab::tick(adminScene&) {}

}  // namespace desk
