#include "desk/console/review_tab.hpp"

#include "desk/console/admin_scene.hpp"

namespace desk {

void reviewTab::load(adminScene&) {}

void reviewTab::draw(adminScene&, Image& dst, const rect& r) { drawTabPending(dst, r, "Review list"); }

void reviewTab::update(adminScene&) {}

}  // namespace desk
