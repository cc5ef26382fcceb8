#include "desk/console/security_tab.hpp"

#include "desk/console/admin_scene.hpp"

namespace desk {

void securityTab::load(adminScene&) {}

void securityTab::draw(adminScene&, Image& dst, const rect& r) { drawTabPending(dst, r, "Security"); }

}  // namespace desk
