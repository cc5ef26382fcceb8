// The administration's side of players' reports, and each world's switch
// that lets its players send them.
#include <set>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

void adminFeedbackRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/feedback", [](AdminCall& c) { return Reply::json(200, {{"entries", c.st.admin.feedback}}); });
    r.on("POST", "/api/admin/feedback/{}", [](AdminCall& c) {
        json* report = nullptr;
        // The ids are compared as texts, so the path needs no parsing: "abc" or "01" matches
        // nothing and ends in the 404. The pointer leads into the stored list, so the changes
        // below are kept.
        for (auto& e : c.st.admin.feedback)
            if (std::to_string(e.value("id", std::int64_t(0))) == c.args[0]) report = &e;
        if (!report) return refuse(404, "not_found", "There is no such report.");
        // Presence is what counts, not the value: a null kind passes the count and is refused
        // below as not a text.
        const bool kind = c.body.contains("kind"), status = c.body.contains("status"), note = c.body.contains("note");
        // An empty body adds up to 0 and kind with note to 2; both are refused before anything
        // changes.
        if (int(kind) + int(status) + int(note) != 1)
            return refuse(400, "bad_request", "Change one thing at a time: kind, status or note.");
        const json& v = kind ? c.body["kind"] : status ? c.body["status"] : c.body["note"];
        if (!v.is_string()) return refuse(400, "bad_request", "That is not a text.");
        const std::string s = v.get<std::string>();
        if (kind) {
            if (s != "bug" && s != "feedback") return refuse(400, "bad_kind", "A report is a bug or feedback.");
            (*report)["kind"] = s;
        } else if (status) {
            static const std::set<std::string> known = {"new", "in_progress", "roadmap", "closed_implemented",
                                                        "closed_declined"};
            if (!known.contains(s)) return refuse(400, "bad_status", "There is no such status.");
            (*report)["status"] = s;
        } else {
            if (s.empty() || s.size() > 4000) return refuse(400, "bad_note", "A note holds 1 to 4000 characters.");
            (*report)["notes"].push_back({{"at", nowMs()}, {"by", c.admin.username}, {"text", s}});
        }
        return adminOK();
    });
    // The handler outlives this call, so it captures a copy of r.feedback and not r itself. That
    // copy is made at registration: r.feedback has to be set before this function runs.
    r.on("POST", "/api/admin/worlds/{}/feedback", [feedback = r.feedback](AdminCall& c) {
        bool known = false;
        for (const auto& w : c.st.admin.worlds) known |= w.id == c.args[0];
        // Without a feedback object each world is answered as unknown, which also keeps the call
        // below off a null.
        if (!known || !feedback) return refuse(404, "not_found", "There is no such world.");
        const auto it = c.body.find("enabled");
        // Only a JSON boolean will do; 1 or "true" is refused.
        if (it == c.body.end() || !it->is_boolean()) return refuse(400, "bad_request", "Send enabled: true or false.");
        feedback->enable(c.args[0], it->get<bool>());
        return Reply::json(200, {{"enabled", it->get<bool>()}});
    });
}

}  // namespace fake
