// The administration's servers requests (not answered yet: 404).
#include "fake/admin_routes.hpp"

namespace fake {

void adminServersRoutes(AdminRoutes&) {}

}  // namespace fake
