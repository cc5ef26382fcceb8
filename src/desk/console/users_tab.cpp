#include "desk/console/users_tab.hpp"

#include "desk/console/admin_scene.hpp"

namespace desk {

void usersTab::load(adminScene&) {}

void usersTab::draw(adminScene&, Image& dst, const rect& r) { drawTabPending(dst, r, "Users"); }

void usersTab::update(adminScene&) {}

void usersTab::open(adminScene&, std::int64_t) {}

}  // namespace desk
