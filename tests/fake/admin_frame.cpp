// The console frame's own request: the high-priority alerts, the ones the
// worlds reported and a staff member's inactivity, counted from the sign-ins
// as they happen.
#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

namespace {
constexpr std::int64_t frameDayMs = 86400000;
// Staff away this long (or never signed in this long after the account was made) are flagged.
constexpr std::int64_t frameStaffIdleDays = 5;

// A staff member: a super admin, or an account with a role in a world.
bool frameStaff(const LoginAccount& a) {
    if (a.superAdmin) return true;
    for (const auto& [world, role] : a.worlds)
        if (role >= 1) return true;
    return false;
}
}  // namespace

nlohmann::json adminAlerts(const LoginState& st, std::int64_t now) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& a : st.admin.alerts) out.push_back(a);
    for (const auto& [id, a] : st.accounts) {
        if (!frameStaff(a) || a.banned) continue;
        const bool never = a.lastActive <= 0;
        const std::int64_t since = never ? a.created : a.lastActive, days = (now - since) / frameDayMs;
        if (since <= 0 || days < frameStaffIdleDays) continue;
        nlohmann::json alert = {{"kind", "staff_inactive"}, {"account", id}, {"username", a.username},
                                {"titles", a.titles}, {"days", days}};
        if (never) alert["never"] = true;
        else alert["since"] = a.lastActive;
        out.push_back(std::move(alert));
    }
    return out;
}

void adminFrameRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/alerts", [](AdminCall& c) { return Reply::json(200, {{"alerts", adminAlerts(c.st, nowMs())}}); });
}

}  // namespace fake
