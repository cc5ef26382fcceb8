// The local login server's administration interface (/api/admin/...): one
// gate that lets only signed-in super admins through (401 without a valid
// session, 403 for everyone else), and the routes of each console area in a
// file of its own (admin_<area>.cpp), registered by one line in adminRoutes.
//
//   fake::AdminRoutes r(store, feedback);
//   r.on("GET", "/api/admin/worlds/{}/feedback", [](fake::AdminCall& c) { ... c.args[0] ... });
//   r.install(srv);
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake/login_routes.hpp"
#include "fake/server.hpp"
#include "fake/world_admin.hpp"

namespace fake {

// What a handler gets: the login state under the store's lock, the super
// admin who asks, the request, its body ({} when empty) and the path's
// "{}" segments, percent-decoded.
struct AdminCall {
    LoginState& st;
    LoginAccount& admin;
    const Request& req;
    const nlohmann::json& body;
    std::vector<std::string> args;
};
using AdminHandler = std::function<Reply(AdminCall&)>;

class AdminRoutes {
public:
    AdminRoutes(std::shared_ptr<LoginStore> store, std::shared_ptr<FeedbackStore> feedback = nullptr);
    // A route: "{}" stands for one path segment; a trailing "*" for the rest.
    void on(std::string method, std::string pattern, AdminHandler h);
    // One server route for everything under /api/admin/; a path no area
    // answers is 404 for a super admin (and 401/403 for anyone else).
    void install(Server& s) const;

    std::shared_ptr<LoginStore> store;
    std::shared_ptr<FeedbackStore> feedback;  // players' reports and each world's switch; may be none

private:
    struct entry {
        std::string method;
        std::vector<std::string> parts;
        bool rest = false;
        AdminHandler h;
    };
    std::shared_ptr<std::vector<entry>> routes_ = std::make_shared<std::vector<entry>>();
};

// Every console area's routes, installed on the login server s.
void adminRoutes(Server& s, std::shared_ptr<LoginStore> store, std::shared_ptr<FeedbackStore> feedback = nullptr);

// The areas, one file each.
void adminFrameRoutes(AdminRoutes& r);     // admin_frame.cpp: alerts
// The alerts as they stand at now: those the worlds reported (AdminData::alerts)
// and each staff member inactive for days (admin_frame.cpp).
nlohmann::json adminAlerts(const LoginState& st, std::int64_t now);
void adminLogRoutes(AdminRoutes& r);       // admin_logs.cpp: the event log
void adminUsersRoutes(AdminRoutes& r);     // admin_users.cpp
void adminWorldsRoutes(AdminRoutes& r);    // admin_worlds.cpp
void adminNewWorldRoutes(AdminRoutes& r);  // admin_new_world.cpp
void adminReviewRoutes(AdminRoutes& r);    // admin_review.cpp
void adminSecurityRoutes(AdminRoutes& r);  // admin_security.cpp
void adminServersRoutes(AdminRoutes& r);   // admin_servers.cpp
void adminFeedbackRoutes(AdminRoutes& r);  // admin_feedback.cpp: reports and each world's switch
void adminWorldPanelsRoutes(AdminRoutes& r);  // admin_world_panels.cpp: hunger, inactive, staff roles, zones

// The console data set: accounts with and without two-factor login, banned,
// premium and staff ones, two worlds (one offline), alerts of each kind, an
// event log, the remember-device policy and players' reports. Accounts made
// here cannot sign in (they have no credential).
void addAdminDataSet(LoginStore& logins);
// The worlds' part of it (admin_worlds.cpp): their reports, rules and staff.
void addAdminWorldsData(AdminData& d, std::int64_t now);
// The local world's hunger, players (idle accounts among them) and zones
// (admin_world_panels.cpp).
void addAdminWorldPanelsData(LoginState& st, std::int64_t now);

// A world record's access words and running stage from its "access" object (admin_worlds.cpp).
void worldsAccessNow(nlohmann::json& rec, std::int64_t now);
// The launch plan of a world that no host runs yet (admin_worlds.cpp).
nlohmann::json worldsPlan(const AdminWorld& w);

// The review list's part of it (admin_review.cpp): the activity of a few
// accounts and the entries of the banned ones; ids by user name.
void addAdminReviewData(LoginState& st, const std::map<std::string, std::uint64_t>& ids, std::int64_t now);
// A ban puts every address and device the account used on the review list.
void reviewListBanned(LoginState& st, std::uint64_t account, std::int64_t now);

// Adds an event to the log (kept oldest first): at (Unix ms), its kind, the
// account and world it concerns (0 / "" for none) and its fields.
void adminLog(LoginState& st, std::int64_t at, const std::string& kind, std::uint64_t account,
              const std::string& world, nlohmann::json fields);

// The local game's super admin: two-factor login on.
inline const std::string superUser = "steward", superEmail = "steward@quorvane.test",
                         superPassword = "copper meadow 81";
// Adds the super admin to logins; its authenticator key (base32).
std::string addSuperAccount(LoginStore& logins);

// An admin answer's "ok".
Reply adminOK(nlohmann::json extra = nlohmann::json::object());
// A whole number of a body's key; false when it is missing or not a whole JSON number.
bool adminWhole(const nlohmann::json& body, const char* key, std::int64_t& out);

}  // namespace fake
