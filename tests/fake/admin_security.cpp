// The administration's remember-device policy.
#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

// The POST builds and checks a complete new map before it touches the state, so a refused request
// leaves the old policy whole.
void adminSecurityRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/security", [](AdminCall& c) {
        const auto& d = c.st.admin;
        json kinds = json::array();
        for (const auto& [key, label] : d.rememberKinds) kinds.push_back({{"key", key}, {"label", label}});
        return Reply::json(200, {{"remember_device",
                                  {{"supported", d.rememberSupported},
                                   {"max_days", d.rememberMaxDays},
                                   {"kinds", kinds},
                                   {"days", d.rememberDays}}}});
    });
    r.on("POST", "/api/admin/security/remember-device", [](AdminCall& c) {
        auto& d = c.st.admin;
        if (!d.rememberSupported) return refuse(501, "unsupported", "This login server cannot store the policy.");
        // A body without days becomes a null json here, which the is_object test refuses together
        // with arrays and plain numbers.
        const json& days = c.body.contains("days") ? c.body["days"] : json();
        if (!days.is_object()) return refuse(400, "bad_request", "Send the days of every kind of account.");
        std::map<std::string, std::int64_t> next;
        for (const auto& [key, label] : d.rememberKinds) {
            std::int64_t n = 0;
            // Every known kind has to pass, and the first that fails names its key in the reply.
            // With a maximum of 30, both 0 and 30 pass and 31 is refused.
            if (!adminWhole(days, key.c_str(), n) || n < 0 || n > d.rememberMaxDays)
                return Reply::json(400, {{"error", "bad_days"},
                                         {"message", "The days for " + label + " must be a whole number from 0 to " +
                                                         std::to_string(d.rememberMaxDays) + "."},
                                         {"field", key}});
            next[key] = n;
        }
        // This replaces the map instead of merging into it. Keys sent for unknown kinds were never
        // read, so they are dropped without an error.
        d.rememberDays = next;
        return adminOK();
    });
}

}  // namespace fake
