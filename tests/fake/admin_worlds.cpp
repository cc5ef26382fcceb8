// The administration's worlds requests (not answered yet: 404).
#include "fake/admin_routes.hpp"

namespace fake {

void adminWorldsRoutes(AdminRoutes&) {}

}  // namespace fake
