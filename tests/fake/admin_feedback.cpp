// The administration's feedback requests (not answered yet: 404).
#include "fake/admin_routes.hpp"

namespace fake {

void adminFeedbackRoutes(AdminRoutes&) {}

}  // namespace fake
