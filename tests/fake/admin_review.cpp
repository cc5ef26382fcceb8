// The administration's review requests (not answered yet: 404).
#include "fake/admin_routes.hpp"

namespace fake {

void adminReviewRoutes(AdminRoutes&) {}

}  // namespace fake
