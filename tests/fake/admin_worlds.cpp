// The administration's worlds requests: the list, a world's detail, its
// state and limits, its rules file and its access schedule, each change
// applied to the data set and answered as the console reads it.
#include <algorithm>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

namespace {
constexpr std::int64_t worldsHourMs = 3600000;

// Points into the stored list, so changes reach the data set. Null means no such world, and each
// caller must test for it.
AdminWorld* worldsFind(LoginState& st, const std::string& id) {
    for (auto& w : st.admin.worlds)
        if (w.id == id) return &w;
    return nullptr;
}

// Builds the answer on a copy of the record. The id, name and online state come from the world's
// own fields and replace any such keys in the copy.
json worldsRecord(const AdminWorld& w) {
    json m = w.rec;
    m["id"] = w.id;
    m["name"] = w.name;
    m["online"] = w.online;
    // A world that counts its roster has both figures worked out at each request, over those in
    // the record. For the others the figures stored in the record stand.
    if (w.rosterCounts) {
        m["registered"] = w.roster.size();
        const std::int64_t weekAgo = nowMs() - 7 * 24 * worldsHourMs;
        m["active_7d"] = std::count_if(w.roster.begin(), w.roster.end(), [&](const json& p) {
            return p.value("last_active", std::int64_t(0)) >= weekAgo;
        });
    }
    return m;
}

std::string worldsHours(std::int64_t h) { return h == 1 ? "1 hour" : std::to_string(h) + " hours"; }

}  // namespace

// The policy in words, and the stage running now, from the access object.
void worldsAccessNow(json& rec, std::int64_t now) {
    // The record must already hold an access object: a missing one would be added as null here,
    // and reading a value from null throws.
    const json& acc = rec["access"];
    std::string words;
    std::int64_t at = acc.value("start_ms", std::int64_t(0));
    // Phase 0 means that no stage is running; the end level then applies and no change is ahead.
    // It stays so when the loop finds no stage around now.
    json running = {{"phase", 0}, {"level", acc.value("min_level", 0)}, {"changes_at_ms", 0}};
    int i = 0;
    for (const auto& ph : acc.value("phases", json::array())) {
        ++i;
        const std::int64_t lv = ph.value("min_level", 0), h = ph.value("hours", 0);
        words += "premium " + std::to_string(lv) + "+ for " + worldsHours(h) + ", then ";
        // Stages follow each other without a gap, each starting where the last one ended. With a
        // start 3 hours ago and two stages of 12 hours, the first ends 9 hours from now and the
        // second 21 hours from now.
        const std::int64_t end = at + h * worldsHourMs;
        // The end belongs to the next stage, so at the very moment of change only one stage
        // matches.
        if (running["phase"] == 0 && now >= at && now < end)
            running = {{"phase", i}, {"level", lv}, {"changes_at_ms", end}};
        at = end;
    }
    const std::int64_t lv = acc.value("min_level", 0);
    words += lv == 0 ? "open to all players" : "premium " + std::to_string(lv) + "+ only";
    // Both results are stored in the record and read from there, for instance by worldsPlan, so
    // this must be called again after each change of access.
    rec["access_words"] = words;
    rec["access_now"] = running;
}

namespace {

// Lists the rules in which the world departs from the standard. A world without a rules file gives
// empty lists and can_edit false, which is no error.
json worldsRulesView(const LoginState& st, const AdminWorld& w) {
    json diffs = json::array(), overrides = json::array();
    if (w.rules)
        for (const auto& [path, v] : *w.rules) {
            auto std_ = st.admin.standardRules.find(path);
            // Rules that the standard does not know are left out, as there is nothing to compare
            // them with. Numbers compare by value, so 10 and 10.0 are no difference.
            if (std_ == st.admin.standardRules.end() || std_->second == v) continue;
            diffs.push_back({{"path", path}, {"standard", std_->second}, {"world", v}});
            overrides.push_back(path);
        }
    // The reference is bound to a temporary and keeps it alive to the end of the function. A
    // record without rules gives an empty object, and so the defaults below.
    const json& rb = w.rec.value("rules", json::object());
    return {{"info", {{"name", rb.value("name", "")}, {"version", rb.value("version", 0)},
                      {"revision", rb.value("revision", 0)}}},
            {"pending_restart", rb.value("pending", false)},
            {"saved_differences", diffs},
            {"overrides", overrides},
            {"can_edit", w.rules.has_value()}};
}

// Numbers of either kind are one kind of rule value.
bool worldsSameKind(const json& a, const json& b) {
    // The JSON library keeps signed, unsigned and floating numbers as separate types. A parsed 120
    // is unsigned while the standard's 120 is signed, so comparing the types alone would refuse a
    // good value.
    return (a.is_number() && b.is_number()) || a.type() == b.type();
}

using worldsChange = std::function<Reply(AdminCall&, AdminWorld&)>;

// A change of a world that must be online and reporting.
AdminHandler worldsChanging(worldsChange f) {
    // The unknown world is answered before the offline one, and f runs only for a world that
    // passed both tests, so it needs no checks of its own for them.
    return [f = std::move(f)](AdminCall& c) {
        AdminWorld* w = worldsFind(c.st, c.args[0]);
        if (!w) return refuse(404, "no_world", "There is no such world.");
        if (!w->online) return refuse(409, "world_offline", "The world is offline.");
        return f(c, *w);
    };
}

// Makes the handler for a single whole-number setting; both bounds are allowed values. The handler
// keeps the key as a bare pointer, so it must be a string literal or something else that outlives
// the routes.
AdminHandler worldsLimit(const char* key, std::int64_t lo, std::int64_t hi,
                         std::function<json(AdminWorld&, std::int64_t)> apply) {
    return worldsChanging([=](AdminCall& c, AdminWorld& w) {
        std::int64_t n = 0;
        if (!adminWhole(c.body, key, n) || n < lo || n > hi)
            return refuse(400, "bad_value", std::string("The value of ") + key + " is out of range.");
        return adminOK(apply(w, n));
    });
}
}  // namespace

// Expects two worlds in the list already, as it fills the first and second by position.
void addAdminWorldsData(AdminData& d, std::int64_t now) {
    d.standardRules = {{"combat.race_bonus_pct", 10}, {"settlers.max_castles", 5},
                       {"techs[0].cost.gold", 120}, {"world.name_tag", "standard"},
                       {"economy.big_number", 9007199254740993LL}, {"map.fog", true}};
    auto& local = d.worlds[0];
    // This assigns the whole record, so keys set by others must be added after it. The registered
    // and active_7d figures show only while the world does not count its roster.
    local.rec = {{"paused", false}, {"closed", false}, {"registered", 1234}, {"cap", 5000},
                 {"opened", now - 60 * 24 * worldsHourMs},
                 {"access", {{"min_level", 0},
                             {"phases", {{{"min_level", 7}, {"hours", 12}}, {{"min_level", 4}, {"hours", 12}}}},
                             {"start_ms", now - 3 * worldsHourMs}}},
                 {"dormant_days", 30}, {"max_castles", 5},
                 {"queue", {{"enabled", true}, {"active", false}, {"waiting", 0}, {"gateways", 2},
                            {"scaler_ready", true}}},
                 {"rules", {{"name", "Standard"}, {"version", 4}, {"revision", 2}, {"differs", true}}},
                 {"active_7d", 812}, {"started", now - 2 * 24 * worldsHourMs}, {"last_seen", now - 20000},
                 {"url", "https://local.quorvane.test"}, {"planned", false}};
    // With the start 3 hours back, stage 1 is running: level 7, changing in 9 hours. The words
    // become "premium 7+ for 12 hours, then premium 4+ for 12 hours, then open to all players".
    worldsAccessNow(local.rec, now);
    // A copy of the standard, which must be filled by now. The two rules changed next are then the
    // only differences worldsRulesView reports.
    local.rules = d.standardRules;
    (*local.rules)["combat.race_bonus_pct"] = 25;
    (*local.rules)["world.name_tag"] = "the local world's own tag, long enough to be cut short";
    // Before its admin went quiet (12 days ago).
    local.flagged = {{{"time", now - 13 * 24 * worldsHourMs}, {"actor", 2}, {"actor_name", "warden"}, {"target", 77},
                      {"target_name", ""}, {"target_kind", "chat_message"}, {"action", "deleted"}}};
    auto& frost = d.worlds[1];
    frost.rec = {{"paused", false}, {"closed", true}, {"registered", 4980}, {"cap", 5000},
                 {"opened", now - 400 * 24 * worldsHourMs}, {"last_seen", now - 3 * 24 * worldsHourMs},
                 {"rules", {{"name", "Standard"}, {"version", 3}, {"revision", 0}, {"differs", false}}},
                 {"access", {{"min_level", 0}, {"phases", json::array()}}}};
    // Without stages the result is phase 0 at level 0, and the words are just "open to all
    // players".
    worldsAccessNow(frost.rec, now);
    // The append comes last because it may move the list's elements, after which the references
    // local and frost could no longer be used. This record has no access object, so worldsPlan
    // falls back to its own wording.
    d.worlds.push_back({.id = "ember/2", .name = "Emberfall", .online = false,
                        .rec = {{"planned", true}, {"last_seen", 0}, {"registered", 0}}});
}

// Only puts together the text of the setup steps; nothing is run or written.
json worldsPlan(const AdminWorld& w) {
    // The path is built once, so the step and the command cannot name different files. The id goes
    // in as it is, slash included: "ember/2" gives a file 2.key in a directory ember.
    const std::string keyFile = "/etc/quorvane/" + w.id + ".key";
    return {{"key_file", keyFile},
            {"steps", {"Copy the world program to the host.", "Put the world key in " + keyFile + ".",
                       "Run the command below; the world reports to the login server within a minute."}},
            {"command", "qvworld --id " + w.id + " --key-file " + keyFile + " --listen " +
                            w.rec.value("address", "wss://" + w.id + ".quorvane.test")},
            {"dirs", {"/var/lib/quorvane/" + w.id}},
            {"access", w.rec.value("access_words", "open to all players")},
            {"program", "qvworld"}};
}

void adminWorldsRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/worlds/{}/plan", [](AdminCall& c) {
        AdminWorld* w = worldsFind(c.st, c.args[0]);
        if (!w) return refuse(404, "no_world", "There is no such world.");
        // A record without the planned key counts as launched, so only a world marked as planned
        // has a plan.
        if (!w->rec.value("planned", false)) return refuse(409, "launched", "This world runs already.");
        return Reply::json(200, {{"plan", worldsPlan(*w)}});
    });
    r.on("GET", "/api/admin/worlds", [](AdminCall& c) {
        json list = json::array();
        for (const auto& w : c.st.admin.worlds) list.push_back(worldsRecord(w));
        return Reply::json(200, {{"worlds", list}});
    });
    r.on("GET", "/api/admin/worlds/{}", [](AdminCall& c) {
        AdminWorld* w = worldsFind(c.st, c.args[0]);
        if (!w) return refuse(404, "no_world", "There is no such world.");
        // The staff list sent here is the one that the role request in the panels changes, so a
        // new title shows at the next read.
        return Reply::json(200, {{"world", worldsRecord(*w)}, {"staff", w->staff}, {"flagged", w->flagged},
                                 {"flagged_note", w->flagged.empty() ? "" : "Only the last 30 days are kept."}});
    });
    r.on("POST", "/api/admin/worlds/{}/state", worldsChanging([](AdminCall& c, AdminWorld& w) {
             const bool p = c.body.contains("paused"), cl = c.body.contains("closed");
             const char* key = p ? "paused" : "closed";
             // Equal flags mean that both keys were given or neither, and either case is refused.
             // That test comes first, so the lookup after it only meets a key that exists.
             if (p == cl || !c.body[key].is_boolean())
                 return refuse(400, "bad_state", "Give exactly one of paused or closed.");
             w.rec[key] = c.body[key];
             return adminOK({{"paused", w.rec.value("paused", false)}, {"closed", w.rec.value("closed", false)}});
         }));
    r.on("POST", "/api/admin/worlds/{}/max-players",
         worldsLimit("max_players", 1, 50000, [](AdminWorld& w, std::int64_t n) {
             w.rec["cap"] = n;
             // The count is taken through worldsRecord, so it agrees with the one shown in the
             // list and the detail.
             return json{{"max_players", n}, {"players", worldsRecord(w).value("registered", 0)}};
         }));
    // The value 0 is allowed and turns the inactive list off, as panelsInactiveRow then makes no
    // row.
    r.on("POST", "/api/admin/worlds/{}/dormant-days",
         worldsLimit("dormant_days", 0, 3650, [](AdminWorld& w, std::int64_t n) {
             w.rec["dormant_days"] = n;
             return json{{"dormant_days", n}};
         }));
    r.on("POST", "/api/admin/worlds/{}/max-castles",
         worldsLimit("max_castles", 0, 1000, [](AdminWorld& w, std::int64_t n) {
             w.rec["max_castles"] = n;
             return json{{"max_castles", n}};
         }));
    r.on("POST", "/api/admin/worlds/{}/queue", worldsChanging([](AdminCall& c, AdminWorld& w) {
             if (!c.body.contains("enabled") || !c.body["enabled"].is_boolean())
                 return refuse(400, "bad_value", "Give enabled as true or false.");
             // This must come before the record's queue is used, since the plain lookup below
             // would add an empty one to a world that has none.
             if (!w.rec.contains("queue")) return refuse(409, "no_queue", "This world has no waiting line.");
             const bool on = c.body["enabled"];
             // Only switching the line off depends on the scaler; it can be switched on without
             // one.
             if (!on && !w.rec["queue"].value("scaler_ready", false))
                 return refuse(409, "no_scaler", "A gateway of this world has no scale-up command.");
             w.rec["queue"]["enabled"] = on;
             return adminOK({{"enabled", on}});
         }));
    r.on("GET", "/api/admin/worlds/{}/rules", [](AdminCall& c) {
        AdminWorld* w = worldsFind(c.st, c.args[0]);
        if (!w) return refuse(404, "no_world", "There is no such world.");
        return Reply::json(200, worldsRulesView(c.st, *w));
    });
    // Does not go through worldsChanging, so the rules of an offline world can be changed too, as
    // long as it has a rules file.
    r.on("POST", "/api/admin/worlds/{}/rules", [](AdminCall& c) {
        AdminWorld* w = worldsFind(c.st, c.args[0]);
        if (!w) return refuse(404, "no_world", "There is no such world.");
        if (!w->rules) return refuse(409, "no_rules_file", "This world keeps no rules file.");
        const std::string path = c.body.value("path", "");
        // The standard set decides which rules exist and what kind of value each takes, so a
        // request can change a known rule but never add a new one.
        auto std_ = c.st.admin.standardRules.find(path);
        if (std_ == c.st.admin.standardRules.end()) return refuse(400, "no_rule", "There is no rule " + path + ".");
        if (!c.body.contains("value") || !worldsSameKind(std_->second, c.body["value"]))
            return refuse(400, "bad_value", "The rule " + path + " takes a value of another kind.");
        (*w->rules)[path] = c.body["value"];
        // The new value is stored at once, and the mark makes the view below report that a restart
        // is pending.
        w->rec["rules"]["pending"] = true;
        w->rec["rules"]["differs"] = true;
        return Reply::json(200, worldsRulesView(c.st, *w));
    });
    r.on("POST", "/api/admin/worlds/{}/access", worldsChanging([](AdminCall& c, AdminWorld& w) {
             std::int64_t end = 0;
             if (!adminWhole(c.body, "min_level", end) || end < 0 || end > 10)
                 return refuse(400, "bad_level", "The end level must be 0 to 10.");
             if (!c.body.contains("phases") || !c.body["phases"].is_array())
                 return refuse(400, "bad_phases", "The stages must be a list.");
             // Stages are gathered in a list of their own, so one bad stage refuses the request
             // with the old schedule untouched. Only the two checked fields are copied; others in
             // the request are dropped.
             json phases = json::array();
             for (const auto& ph : c.body["phases"]) {
                 std::int64_t lv = 0, h = 0;
                 // A stage needs at least level 1, while the end level may be 0 for open to all.
                 // The object test comes first, so the fields are read only from an object.
                 if (!ph.is_object() || !adminWhole(ph, "min_level", lv) || !adminWhole(ph, "hours", h) || lv < 1 ||
                     lv > 10 || h < 1)
                     return refuse(400, "bad_phase", "Each stage needs a level from 1 to 10 and at least one hour.");
                 phases.push_back({{"min_level", lv}, {"hours", h}});
             }
             std::int64_t start = 0;
             if (!adminWhole(c.body, "start_ms", start)) start = nowMs();
             // Without stages the start has no use and is stored as 0, even if the request gave
             // one.
             w.rec["access"] = {{"min_level", end}, {"phases", phases}, {"start_ms", phases.empty() ? 0 : start}};
             // Must run after the new access is written and before the reply, which reads the
             // words it makes.
             worldsAccessNow(w.rec, nowMs());
             return adminOK({{"describe", w.rec["access_words"]}});
         }));
}

}  // namespace fake
