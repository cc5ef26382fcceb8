// The login server's event log as the administration reads it: filtered by
// account, world, kind (or a prefix ending in "*"), source, one field and a
// time range, newest or oldest first, in pages of at most limit entries.
#include <algorithm>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

namespace {
bool adminLogMatches(const json& e, const Request& r) {
    if (auto a = r.param("account"); !a.empty() && std::to_string(e.value("account", std::uint64_t(0))) != a)
        return false;
    if (auto w = r.param("world"); !w.empty() && e.value("world", "") != w) return false;
    if (auto k = r.param("kind"); !k.empty()) {
        const std::string kind = e.value("kind", "");
        if (k.ends_with("*") ? !kind.starts_with(k.substr(0, k.size() - 1)) : kind != k) return false;
    }
    if (auto s = r.param("source"); !s.empty() && e.value("source", "") != s) return false;
    if (auto f = r.param("field"); !f.empty()) {
        const auto colon = f.find(':');
        const std::string key = f.substr(0, colon), value = colon == std::string::npos ? "" : f.substr(colon + 1);
        bool hit = false;
        for (const auto& x : e["fields"])
            hit |= x.value("key", "") == key && (colon == std::string::npos || x.value("value", "") == value);
        if (!hit) return false;
    }
    // RFC 3339 in UTC of one form: the text order is the time order (a fraction only at the end).
    const std::string t = e.value("time", "");
    if (auto from = r.param("from"); !from.empty() && t.substr(0, 19) < from.substr(0, 19)) return false;
    if (auto to = r.param("to"); !to.empty() && t.substr(0, 19) > to.substr(0, 19)) return false;
    return true;
}
}  // namespace

void adminLogRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/logs", [](AdminCall& c) {
        const Request& q = c.req;
        if (q.param("account").empty() && q.param("world").empty())
            return refuse(400, "bad_request", "Name an account or a world.");
        const std::string order = q.param("order").empty() ? "newest" : q.param("order");
        if (order != "newest" && order != "oldest") return refuse(400, "bad_order", "Order is newest or oldest.");
        std::int64_t limit = 50, cursor = 0;
        try {
            if (!q.param("limit").empty()) limit = std::stoll(q.param("limit"));
            if (!q.param("cursor").empty()) cursor = std::stoll(q.param("cursor"));
        } catch (...) {
            return refuse(400, "bad_request", "The limit and the cursor are whole numbers.");
        }
        if (limit < 1 || limit > 200 || cursor < 0) return refuse(400, "bad_request", "The limit is 1 to 200.");
        std::vector<json> hits;
        for (const auto& e : c.st.admin.logs)
            if (adminLogMatches(e, q)) hits.push_back(e);
        if (order == "newest") std::reverse(hits.begin(), hits.end());
        // The cursor is the place after the last entry given, counted from 1.
        json page = json::array();
        const std::size_t start = std::size_t(cursor);
        for (std::size_t i = start; i < hits.size() && page.size() < std::size_t(limit); ++i) page.push_back(hits[i]);
        const std::size_t end = start + page.size();
        return Reply::json(200, {{"entries", page}, {"next", end < hits.size() ? std::int64_t(end) : 0}});
    });
}

}  // namespace fake
