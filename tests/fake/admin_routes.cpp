/*
 * Puts one gate in front of the administration requests and hands those that pass to a handler. on
 * splits each pattern into segments and adds it to a shared list; install sets up a single server
 * route that checks access, session and super admin rights, then compares the path with that list
 * in order of registration. The first match wins, so a literal pattern must be registered before a
 * "{}" pattern that would also fit.
 */
#include "fake/admin_routes.hpp"

#include "fake/util.hpp"
#include "platform/encode.hpp"

namespace fake {

using nlohmann::json;

namespace {
// Empty segments are dropped, so "/api//admin/" gives "api" and "admin", and a slash at either end
// makes no difference.
std::vector<std::string> adminPathParts(std::string_view path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= path.size()) {
        auto j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        if (j > i) out.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}
}  // namespace

AdminRoutes::AdminRoutes(std::shared_ptr<LoginStore> s, std::shared_ptr<FeedbackStore> f)
    : store(std::move(s)), feedback(std::move(f)) {}

void AdminRoutes::on(std::string method, std::string pattern, AdminHandler h) {
    entry e{std::move(method), {}, false, std::move(h)};
    if (pattern.ends_with("*")) {
        e.rest = true;
        pattern.pop_back();
    }
    e.parts = adminPathParts(pattern);
    routes_->push_back(std::move(e));
}

void AdminRoutes::install(Server& s) const {
    // The store and the list are captured as shared pointers, so the route goes on working after
    // this AdminRoutes object is gone, as happens when adminRoutes returns.
    s.route("*", "/api/admin/*", [store = store, routes = routes_](const Request& r) {
        return store->with([&](LoginState& st) {
            if (!st.accessPassword.empty() && !st.passes.contains(r.header("X-QV-Access")))
                return refuse(403, "access_required", "This server is open to testers only.");
            const std::string auth = r.header("Authorization");
            auto sess = auth.starts_with("Bearer ") ? st.sessions.find(auth.substr(7)) : st.sessions.end();
            // The order matters: the session is read only once it is known to exist, and the
            // account check makes the at() below certain to succeed.
            if (sess == st.sessions.end() || sess->second.expires < nowMs() ||
                !st.accounts.contains(sess->second.account))
                return refuse(401, "unauthorized", "Sign in again.");
            LoginAccount& admin = st.accounts.at(sess->second.account);
            if (!admin.superAdmin) return refuse(403, "forbidden", "Only a super admin may do this.");
            const json body = r.body.empty() ? json::object() : r.json();
            if (!body.is_object()) return refuse(400, "bad_request", "The body is not a JSON object.");
            const auto parts = adminPathParts(r.path);
            for (const auto& e : *routes) {
                // A path shorter than the pattern is ruled out here, which keeps parts[i] in range
                // below.
                if (e.method != r.method || parts.size() < e.parts.size()) continue;
                if (!e.rest && parts.size() != e.parts.size()) continue;
                std::vector<std::string> args;
                bool match = true;
                for (std::size_t i = 0; i < e.parts.size() && match; ++i) {
                    // Decoded only after the split, so an encoded slash stays inside its argument.
                    if (e.parts[i] == "{}") args.push_back(platform::percentDecode(parts[i], platform::UrlPart::PathSegment));
                    else match = e.parts[i] == parts[i];
                }
                if (!match) continue;
                AdminCall c{st, admin, r, body, std::move(args)};
                return e.h(c);
            }
            return refuse(404, "not_found", "There is no such administration request.");
        });
    });
}

Reply adminOK(json extra) {
    extra["ok"] = true;
    return Reply::json(200, extra);
}

// On false, out is left untouched. A number written as 5.0 is not an integer here.
bool adminWhole(const json& body, const char* key, std::int64_t& out) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) return false;
    out = it->get<std::int64_t>();
    return true;
}

void adminRoutes(Server& s, std::shared_ptr<LoginStore> store, std::shared_ptr<FeedbackStore> feedback) {
    AdminRoutes r(std::move(store), std::move(feedback));
    adminFrameRoutes(r);
    adminLogRoutes(r);
    adminUsersRoutes(r);
    adminWorldsRoutes(r);
    adminNewWorldRoutes(r);
    adminReviewRoutes(r);
    adminSecurityRoutes(r);
    adminServersRoutes(r);
    adminFeedbackRoutes(r);
    adminWorldPanelsRoutes(r);
    r.install(s);
}

std::string addSuperAccount(LoginStore& logins) {
    logins.addAccount(superUser, superEmail, superPassword);
    std::string key = logins.enableTwoFactor(superUser);
    logins.editAccount(superUser, [](LoginAccount& a) {
        a.superAdmin = true;
        a.titles = {"SuperAdmin"};
        // The LL is needed: 400 days in milliseconds is 34,560,000,000, too large for a 32-bit
        // int.
        a.created = nowMs() - 400LL * 86400000;
        a.lastActive = nowMs();
    });
    return key;
}

}  // namespace fake
