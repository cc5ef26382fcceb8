// The administration's security requests (not answered yet: 404).
#include "fake/admin_routes.hpp"

namespace fake {

void adminSecurityRoutes(AdminRoutes&) {}

}  // namespace fake
