// The administration's logs requests (not answered yet: 404).
#include "fake/admin_routes.hpp"

namespace fake {

void adminLogRoutes(AdminRoutes&) {}

}  // namespace fake
