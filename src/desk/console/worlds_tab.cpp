#include "desk/console/worlds_tab.hpp"

#include "desk/console/admin_scene.hpp"

namespace desk {

void worldsTab::load(adminScene&) {}

void worldsTab::draw(adminScene&, Image& dst, const rect& r) { drawTabPending(dst, r, "Worlds"); }

void worldsTab::tick(adminScene&) {}

void worldsTab::open(adminScene&, const std::string&, bool) {}

}  // namespace desk
