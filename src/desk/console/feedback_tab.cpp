#include "desk/console/feedback_tab.hpp"

#include "desk/console/admin_scene.hpp"

namespace desk {

void feedbackTab::load(adminScene&) {}

void feedbackTab::draw(adminScene&, Image& dst, const rect& r) { drawTabPending(dst, r, "Feedback"); }

}  // namespace desk
