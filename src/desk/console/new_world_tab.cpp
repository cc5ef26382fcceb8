#include "desk/console/new_world_tab.hpp"

#include "desk/console/admin_scene.hpp"

namespace desk {

void newWorldTab::load(adminScene&) {}

void newWorldTab::draw(adminScene&, Image& dst, const rect& r) { drawTabPending(dst, r, "New world"); }

}  // namespace desk
