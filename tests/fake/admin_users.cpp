// The administration's users requests (not answered yet: 404).
#include "fake/admin_routes.hpp"

namespace fake {

void adminUsersRoutes(AdminRoutes&) {}

}  // namespace fake
