// The administration's new world requests (not answered yet: 404).
#include "fake/admin_routes.hpp"

namespace fake {

void adminNewWorldRoutes(AdminRoutes&) {}

}  // namespace fake
