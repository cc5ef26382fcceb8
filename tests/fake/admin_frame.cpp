// The console frame's own request: the high-priority alerts.
#include "fake/admin_routes.hpp"

namespace fake {

void adminFrameRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/alerts", [](AdminCall& c) { return Reply::json(200, {{"alerts", c.st.admin.alerts}}); });
}

}  // namespace fake
