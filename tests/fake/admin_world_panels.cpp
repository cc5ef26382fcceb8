// The administration's requests of a world's detail panels: its hunger
// settings, its inactive players, its staff roles and its zones, each
// checked and applied to the data set as the login server would.
#include <algorithm>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

namespace {
constexpr std::int64_t panelsDayMs = 86400000;
// Days between a player's warning and the deadline. A warning 4 days old still has 10 days to run,
// and one 20 days old ran out 6 days ago.
constexpr std::int64_t panelsGraceDays = 14;
// A staff role for an account idle this long asks for a confirmation.
constexpr std::int64_t panelsStaffIdleDays = 30;

// Gives a pointer into the data set's own list, so that handlers change the stored world and not a
// copy. It is null when no id matches, and it must not be kept across a change of that list.
AdminWorld* panelsWorld(LoginState& st, const std::string& id) {
    for (auto& w : st.admin.worlds)
        if (w.id == id) return &w;
    return nullptr;
}

Reply panelsNoWorld() { return refuse(404, "no_world", "There is no such world."); }

// The result says whether the key held a true or false at all; the value itself goes to out. On
// failure out keeps what the caller put there, so the caller's starting value serves as the
// default.
bool panelsFlag(const json& body, const char* key, bool& out) {
    auto it = body.find(key);
    if (it == body.end() || !it->is_boolean()) return false;
    out = it->get<bool>();
    return true;
}

// A missing key and a value that is no string both come back as empty text. The allowed lists
// below hold no empty entry, so panelsOneOf then refuses them without a check of their own.
std::string panelsText(const json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The left side is a std::string, so this compares the text and not the pointers.
bool panelsOneOf(const std::string& v, std::initializer_list<const char*> allowed) {
    return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return v == a; });
}

// The name race_unique is not among these. The upkeep exemption accepts it as one more type, while
// the energy exemption has it as a mode, so panelsHunger tests for it in each place by itself.
const std::initializer_list<const char*> panelsClasses = {"attack", "defense", "cavalry", "ranged",
                                                          "science", "siege",   "other"};

// The hunger body checked and made into the world's hunger object.
std::optional<json> panelsHunger(const json& b, std::string& why) {
    // The caller must pass an empty why: the checks fill it only on a fault, and the test after
    // them takes any text in it as a refusal.
    bool en = false, eu = false, prot = false;
    std::int64_t food = 0, hp = 0, fpe = 0, period = 0, count = 0, tmin = 0, tmax = 0;
    if (!panelsFlag(b, "enabled", en) || !panelsFlag(b, "energy_uses_food", eu) ||
        !panelsFlag(b, "exempt_protect", prot) || !adminWhole(b, "upkeep_food", food) ||
        !adminWhole(b, "upkeep_hp", hp) || !adminWhole(b, "food_per_energy", fpe) ||
        !adminWhole(b, "period_seconds", period) || !adminWhole(b, "exempt_count", count) ||
        !adminWhole(b, "exempt_tier_min", tmin) || !adminWhole(b, "exempt_tier_max", tmax)) {
        why = "Every hunger setting must be given, numbers as whole numbers.";
        return std::nullopt;
    }
    // Both types are checked whatever the modes are, so a body with its modes off must still name
    // known types.
    const std::string xmode = panelsText(b, "exempt_mode"), xtype = panelsText(b, "exempt_type"),
                      emode = panelsText(b, "energy_exempt_mode"), etype = panelsText(b, "energy_exempt_type");
    // The first rule broken gives the message, as the chain stops there. The period is in seconds,
    // 3600 to 604800 with both ends allowed. The tiers are checked in count mode only; in the
    // other modes they are stored as given.
    if (food < 0 || fpe < 0 || count < 0) why = "Food and counts cannot be negative.";
    else if (hp < 1) why = "The MAX HP target must be at least 1.";
    else if (period < 3600 || period > 168 * 3600) why = "The upkeep period must be 1 to 168 hours.";
    else if (!panelsOneOf(xmode, {"off", "count", "type"}) || !panelsOneOf(emode, {"off", "type", "race_unique"}))
        why = "Unknown exemption mode.";
    else if (xtype != "race_unique" && !panelsOneOf(xtype, panelsClasses)) why = "Unknown troop type " + xtype + ".";
    else if (!panelsOneOf(etype, panelsClasses)) why = "Unknown troop type " + etype + ".";
    else if (xmode == "count" && (tmin < 1 || tmax > 9 || tmin > tmax)) why = "The tiers must run from 1 to 9, lowest first.";
    if (!why.empty()) return std::nullopt;
    // The flat fields of the request become nested here: the upkeep exemption goes under exempt
    // and the energy one under energy_exempt. The seed data in addAdminWorldPanelsData uses the
    // same shape.
    return json{{"enabled", en},
                {"upkeep_food", food},
                {"upkeep_hp", hp},
                {"period_seconds", period},
                {"energy_uses_food", eu},
                {"food_per_energy", fpe},
                {"exempt",
                 {{"mode", xmode}, {"count", count}, {"tier_min", tmin}, {"tier_max", tmax}, {"type", xtype},
                  {"protect_from_hits", prot}}},
                {"energy_exempt", {{"mode", emode}, {"type", etype}}}};
}

// One roster player as the inactive list shows it; none when active.
std::optional<json> panelsInactiveRow(const LoginState& st, const AdminWorld& w, const json& p, std::int64_t days,
                                      std::int64_t now) {
    // A player with no recorded activity counts as last active at time 0, and so as inactive once
    // the limit is on.
    const std::int64_t last = p.value("last_active", std::int64_t(0));
    // A limit of 0 days turns the list off. The edge counts as inactive: with 30 days, a player
    // last seen exactly 30 days ago gets a row, and one seen 29 days ago gets none.
    if (days <= 0 || last > now - days * panelsDayMs) return std::nullopt;
    const std::uint64_t account = p.value("account", std::uint64_t(0));
    auto acc = st.accounts.find(account);
    auto facts = st.admin.users.find(account);
    // The exemption holds for this world alone: premium in another world does not count.
    const bool exempt = facts != st.admin.users.end() && facts->second.premiumWorlds.contains(w.id);
    // For a player never warned this deadline is only 14 days after time 0 and means nothing,
    // which is why the row gives 0 in its place.
    const std::int64_t warned = p.value("warned", std::int64_t(0)), deadline = warned + panelsGraceDays * panelsDayMs;
    // The test for no warning must come first, or the meaningless deadline of an unwarned player
    // would read as due. A warning from 20 days ago gives due, one from 4 days ago gives warned.
    const std::string state = warned <= 0 ? "not_warned" : now >= deadline ? "due" : "warned";
    return json{{"handle", p.value("handle", "")},
                {"username", acc == st.accounts.end() ? "" : acc->second.username},
                {"account", account},
                {"last_active", last},
                {"castles", p.value("castles", 0)},
                {"exempt", exempt},
                {"state", state},
                {"warned", warned},
                {"deadline", warned > 0 ? deadline : 0}};
}

// Walks the whole roster even when the page is full, because the totals cover all inactive players
// and only rows is cut to the page.
Reply panelsInactive(AdminCall& c, AdminWorld& w) {
    if (!w.online) return refuse(409, "world_offline", "The world is offline.");
    const std::int64_t days = w.rec.value("dormant_days", std::int64_t(0)), now = nowMs();
    // Text that is no number reads as 0, which makes the offset 0 but lifts the limit to 1. The
    // clamp also keeps one page to 200 rows.
    const std::int64_t offset = std::max(0, std::atoi(c.req.param("offset").c_str()));
    const std::int64_t limit = std::clamp(std::atoi(c.req.param("limit").c_str()), 1, 200);
    json rows = json::array();
    std::int64_t inactive = 0, exempt = 0, warned = 0, due = 0;
    for (const auto& p : w.roster) {
        auto row = panelsInactiveRow(c.st, w, p, days, now);
        if (!row) continue;
        // Each inactive player goes into one count at most, and the exemption wins: an exempt
        // player past the deadline adds to exempt and not to due, though the row itself still says
        // due. Unwarned players add to none of the three.
        if ((*row)["exempt"] == true) ++exempt;
        else if ((*row)["state"] == "due") ++due;
        else if ((*row)["state"] == "warned") ++warned;
        // Before it is raised, inactive is this row's own position in the full list, counted from
        // 0. An offset of 20 with a limit of 10 therefore keeps positions 20 to 29.
        if (inactive >= offset && inactive < offset + limit) rows.push_back(*row);
        ++inactive;
    }
    const std::int64_t members = std::int64_t(w.roster.size());
    // With the limit off no row is made, so inactive is 0 and active equals members.
    return Reply::json(200, {{"enabled", days > 0}, {"active", members - inactive}, {"inactive", inactive},
                             {"members", members}, {"days", days}, {"exempt", exempt}, {"warned", warned},
                             {"grace_days", panelsGraceDays}, {"due", due}, {"premium_checked", true},
                             {"total", inactive}, {"rows", rows}});
}

// Grants, changes or takes away a staff title. The title lives in two places, the account's level
// for the world and the world's staff list, and both must change together. All refusals come
// before the first of those writes.
Reply panelsRole(AdminCall& c, AdminWorld& w) {
    std::int64_t id = 0;
    const std::string role = panelsText(c.body, "role");
    if (!adminWhole(c.body, "account", id) || !panelsOneOf(role, {"server_moderator", "server_admin", "none"}))
        return refuse(400, "bad_request", "Give an account and a role.");
    // A negative id turns into a huge number in this cast; the id <= 0 test on the next line
    // refuses it whatever the lookup found.
    auto it = c.st.accounts.find(std::uint64_t(id));
    if (id <= 0 || it == c.st.accounts.end()) return refuse(404, "not_found", "There is no such account.");
    LoginAccount& a = it->second;
    // The lookup adds an empty record for an account that has none, so it never fails.
    const auto& facts = c.st.admin.users[a.id];
    // Either record is proof of joining: the set of worlds played, or a level held in the account
    // itself.
    const bool member = facts.worlds.contains(w.id) || a.worlds.contains(w.id);
    if (!member) return refuse(409, "not_in_world", a.username + " has not joined this world.");
    // Removes the account's entry from the staff list, if there is one. Both paths below use it,
    // so the list holds at most one entry for an account.
    auto drop = [&] {
        std::erase_if(w.staff, [&](const json& e) { return e.value("id", std::uint64_t(0)) == a.id; });
    };
    if (role == "none") {
        // An account may have an entry for the world with level 0, which is no title, so finding
        // the entry is not enough.
        auto level = a.worlds.find(w.id);
        if (level == a.worlds.end() || level->second < 1)
            return refuse(409, "not_staff", a.username + " holds no staff title here.");
        // The erased entry was also a sign of membership in the check above. Without the insert
        // that follows, an account known only by its level would no longer count as a member.
        a.worlds.erase(level);
        c.st.admin.users[a.id].worlds.insert(w.id);  // still a player of the world
        drop();
        return adminOK();
    }
    // This and the idle check guard only the giving of a title; taking one away has returned by
    // now.
    if (!a.twoFactor) return refuse(409, "two_factor_required", "Staff must have two-factor login on.");
    // The value -1 marks an account that never logged in, which needs a message of its own. The
    // division drops part days, so 29 days and 23 hours count as 29 and ask for no confirmation.
    const std::int64_t idle = a.lastActive == 0 ? -1 : (nowMs() - a.lastActive) / panelsDayMs;
    bool confirmed = false;
    // The result is ignored on purpose: without a proper flag confirmed stays false, and the
    // request is refused until it is sent again with the flag.
    panelsFlag(c.body, "confirm_inactive", confirmed);
    if ((idle < 0 || idle >= panelsStaffIdleDays) && !confirmed)
        return refuse(409, "target_inactive",
                      idle < 0 ? a.username + " has never logged in."
                               : a.username + " has not logged in for " + std::to_string(idle) + " days.");
    // Level 2 is a server admin and 1 a moderator. Assigning replaces an older level, so a
    // promotion needs no removal first.
    a.worlds[w.id] = role == "server_admin" ? 2 : 1;
    drop();
    w.staff.push_back({{"id", a.id}, {"username", a.username}, {"role", role}});
    return adminOK();
}

// A zone's figures from its sites, and its state against the threshold.
json panelsZone(const json& z, std::int64_t threshold) {
    // The figures go into a copy, so the stored zone keeps only its raw counts and nothing
    // computed can grow stale there.
    json out = z;
    const double sites = z.value("sites", 0), taken = z.value("taken", 0), nature = z.value("nature", 0);
    // A zone without sites counts as 100 percent taken, which avoids a division by zero and agrees
    // with its state, full.
    const double pct = sites > 0 ? 100.0 * taken / sites : 100;
    out["percent"] = pct;
    out["empty"] = std::max(0.0, sites - taken);
    out["nature_percent"] = sites > 0 ? 100.0 * nature / sites : 0;
    out["players"] = std::max(0.0, taken - nature);
    const bool open = z.value("new_players", false);
    // Full is tested first, so a zone with no free site is full whatever its flag says. Open needs
    // both the flag and a share below the threshold: at 80, a flagged zone with 60 of 400 sites
    // taken (15 percent) is open, and one with 320 taken is closed.
    out["state"] = sites - taken <= 0 ? "full" : open && pct < double(threshold) ? "open" : "closed";
    return out;
}

// Builds the view anew from the stored map at each call, so it follows each change of the counts.
// The map's other keys, such as its defaults, pass through as they are.
json panelsZones(const AdminWorld& w) {
    if (!w.zoneMap.is_object()) return {{"with_zones", false}, {"zones", json::array()}};
    json out = w.zoneMap;
    const std::int64_t threshold = w.zoneMap.value("threshold", 80);
    json zones = json::array();
    std::int64_t open = 0;
    // The map is const here, so the lookup cannot add a missing key: a zone map that is an object
    // must hold zones.
    for (const auto& z : w.zoneMap["zones"]) {
        zones.push_back(panelsZone(z, threshold));
        if (zones.back()["state"] == "open") ++open;
    }
    out["zones"] = zones;
    out["open_zones"] = open;
    return out;
}

// A zone open to new players ends the world's "cannot take new players" alert.
void panelsZoneOpened(LoginState& st, const AdminWorld& w) {
    // The count covers the whole stored map, so a call must come after the change is written. Any
    // open zone ends the alert, not just the one changed.
    if (panelsZones(w)["open_zones"] == 0) return;
    std::erase_if(st.admin.alerts,
                  [&](const json& a) { return a.value("kind", "") == "zone_failed" && a.value("world", "") == w.id; });
}

// Each branch makes its checks before it writes, so a refused request leaves the zones and the
// alerts as they were.
Reply panelsZoneChange(AdminCall& c, AdminWorld& w) {
    if (!w.zoneMap.is_object()) return refuse(409, "no_zones", "This world was made without zones.");
    if (!w.online) return refuse(409, "world_offline", "The world is offline.");
    const std::string action = panelsText(c.body, "action");
    bool open = false;
    if (!panelsFlag(c.body, "new_players", open)) return refuse(400, "bad_request", "Say whether new players may spawn.");
    // A reference into the world itself, so the writes below change the data set.
    json& zones = w.zoneMap["zones"];
    const std::int64_t threshold = w.zoneMap.value("threshold", 80), sites = w.zoneMap.value("zone_sites", 0);
    if (action == "flag") {
        std::int64_t n = 0;
        if (!adminWhole(c.body, "zone", n)) return refuse(400, "bad_request", "Name the zone by its number.");
        // Zones are found by their number, which starts at 1, and not by their place in the list.
        auto z = std::find_if(zones.begin(), zones.end(), [&](const json& e) { return e.value("number", 0) == n; });
        if (z == zones.end()) return refuse(404, "no_zone", "There is no zone " + std::to_string(n) + ".");
        if (n == 1) return refuse(409, "first_zone", "Zone 1 never takes brand new players.");
        // Only opening is limited by the share taken; a zone past the threshold can still be
        // closed.
        if (open && panelsZone(*z, threshold)["percent"].get<double>() >= double(threshold))
            return refuse(409, "zone_full", "Zone " + std::to_string(n) + " is populated past the threshold.");
        (*z)["new_players"] = open;
    } else if (action == "create") {
        // The range may be a single value, as lo may equal hi. The upper bound against the zone's
        // sites applies only when the map gives zone_sites: with 400, a maximum of 400 passes and
        // 401 is refused.
        std::int64_t lo = 0, hi = 0, full = 0;
        if (!adminWhole(c.body, "nature_min", lo) || !adminWhole(c.body, "nature_max", hi) ||
            !adminWhole(c.body, "full_percent", full) || lo < 0 || hi < lo || (sites > 0 && hi > sites) || full < 0 ||
            full > 100)
            return refuse(400, "bad_numbers", "The nature villages or the full share are out of range.");
        // The new number is the count plus one, which relies on zones being numbered from 1
        // without gaps. The nature villages take the middle of the range, so 20 and 40 give 30;
        // they fill taken as well, and the zone starts with 0 players.
        const std::int64_t n = std::int64_t(zones.size()) + 1, cols = 4, nature = (lo + hi) / 2;
        zones.push_back({{"number", n}, {"x", (n - 1) % cols}, {"y", (n - 1) / cols}, {"sites", sites},
                         {"taken", nature}, {"nature", nature}, {"new_players", open}});
    } else {
        return refuse(400, "bad_request", "The action is flag or create.");
    }
    panelsZoneOpened(c.st, w);
    json out = panelsZones(w);
    out["ok"] = true;
    return Reply::json(200, out);
}

// Turns a handler that wants a world into a route handler. The first path argument is the world's
// id, and an unknown one is answered here, so the inner handlers can rely on their reference.
AdminHandler panelsOn(std::function<Reply(AdminCall&, AdminWorld&)> f) {
    return [f = std::move(f)](AdminCall& c) {
        AdminWorld* w = panelsWorld(c.st, c.args[0]);
        return w ? f(c, *w) : panelsNoWorld();
    };
}
}  // namespace

// Needs the worlds and the first accounts in place. It adds its hunger settings to the worlds'
// records, while addAdminWorldsData assigns whole records, so that one must run first or the
// settings would be lost. Without the local world nothing is added, not even for the other one.
void addAdminWorldPanelsData(LoginState& st, std::int64_t now) {
    AdminWorld* local = panelsWorld(st, "local");
    if (!local) return;
    local->rec["hunger"] = {{"enabled", true},
                            {"upkeep_food", 1},
                            {"upkeep_hp", 100},
                            {"period_seconds", 86400},
                            {"energy_uses_food", false},
                            {"food_per_energy", 2},
                            {"exempt", {{"mode", "count"}, {"count", 10}, {"tier_min", 1}, {"tier_max", 3},
                                        {"type", "race_unique"}, {"protect_from_hits", true}}},
                            {"energy_exempt", {{"mode", "type"}, {"type", "cavalry"}}}};
    // The players with accounts: the data set's own, and idle ones that went
    // quiet one after another (a few warned, some past their grace, one
    // premium). The world's own players and those who join come later
    // (listLocalWorld).
    for (auto& [id, a] : st.accounts)
        if (st.admin.users[id].worlds.contains("local"))
            local->roster.push_back({{"account", id}, {"handle", a.username}, {"last_active", a.lastActive},
                                     {"castles", 2}, {"warned", 0}});
    // This comes after the loop over the accounts, so the new ones do not enter the roster twice.
    for (int i = 1; i <= 58; ++i) {
        auto id = st.newAccountID();
        if (!id) break;
        LoginAccount a;
        a.id = *id;
        a.username = "idle" + std::string(i < 10 ? "0" : "") + std::to_string(i);
        a.email = a.username + "@quorvane.test";
        a.created = now - 300 * panelsDayMs;
        // The first has been idle for 31 days and the last for 88, so all of them are past the 30
        // days that addAdminWorldsData sets for the local world.
        a.lastActive = now - (30 + i) * panelsDayMs;
        st.accounts[a.id] = a;
        st.admin.users[a.id].worlds = {"local"};
        if (i == 5) st.admin.users[a.id].premiumWorlds = {"local"};
        // Numbers 1 to 8 are past the 14 days of grace, 9 to 20 are still within them, and the
        // rest were not warned. As number 5 is premium and counts as exempt, these players add 7
        // to due and 12 to warned.
        const std::int64_t warned = i <= 8 ? now - 20 * panelsDayMs : i <= 20 ? now - 4 * panelsDayMs : 0;
        local->roster.push_back({{"account", a.id}, {"handle", "Sleeper " + std::to_string(i)},
                                 {"last_active", a.lastActive}, {"castles", 1 + i % 4}, {"warned", warned}});
    }
    // The world's 3 x 2 zones with their nature villages; the second and third
    // take new players, as the world's join list offers them. Their players'
    // castles come with the players (listLocalWorld).
    json zones = json::array();
    // Each count is used for both taken and nature, so the zones start with no players. Zones 2
    // and 3 are at 15 and 18.75 percent, below the threshold of 80, and so are open.
    const int nature[] = {90, 60, 75, 120, 40, 100};
    for (int i = 0; i < 6; ++i)
        zones.push_back({{"number", i + 1}, {"x", i % 3}, {"y", i / 3}, {"sites", 400}, {"taken", nature[i]},
                         {"nature", nature[i]}, {"new_players", i == 1 || i == 2}});
    local->zoneMap = {{"with_zones", true}, {"zones", zones}, {"threshold", 80},
                      {"defaults", {{"nature_min", 20}, {"nature_max", 40}, {"full_percent", 30}}},
                      {"zone_sites", 400}};
    // The offline world: its last known settings and three zones.
    if (AdminWorld* frost = panelsWorld(st, "frostmere")) {
        frost->rec["hunger"] = {{"enabled", false}, {"upkeep_food", 1}, {"upkeep_hp", 100}, {"period_seconds", 86400}};
        json fz = json::array();
        // The three zones show one state each: the first has 300 of 300 taken and is full, the
        // second has room but no flag and is closed, and the third is flagged at a third taken and
        // is open.
        for (int i = 0; i < 3; ++i)
            fz.push_back({{"number", i + 1}, {"x", i}, {"y", 0}, {"sites", 300}, {"taken", 300 - 100 * i},
                          {"nature", 40}, {"new_players", i == 2}});
        frost->zoneMap = {{"with_zones", true}, {"zones", fz}, {"threshold", 85},
                          {"defaults", {{"nature_min", 10}, {"nature_max", 30}, {"full_percent", 20}}},
                          {"zone_sites", 300}};
        for (auto& [id, a] : st.accounts)
            if (st.admin.users[id].worlds.contains("frostmere"))
                frost->roster.push_back({{"account", id}, {"handle", a.username}, {"last_active", a.lastActive},
                                         {"castles", 1}, {"warned", 0}});
    }
}

void adminWorldPanelsRoutes(AdminRoutes& r) {
    // The body is checked as a whole before the record is touched, so a bad field never leaves
    // half of the new settings behind.
    r.on("POST", "/api/admin/worlds/{}/hunger", panelsOn([](AdminCall& c, AdminWorld& w) {
             if (!w.online) return refuse(409, "world_offline", "The world is offline.");
             std::string why;
             auto h = panelsHunger(c.body, why);
             if (!h) return refuse(400, "bad_hunger", why);
             w.rec["hunger"] = *h;
             return adminOK({{"hunger", *h}});
         }));
    r.on("GET", "/api/admin/worlds/{}/inactive", panelsOn(panelsInactive));
    r.on("POST", "/api/admin/worlds/{}/role", panelsOn(panelsRole));
    // Unlike the other panels, this one also answers for an offline world, from the last zones
    // stored.
    r.on("GET", "/api/admin/worlds/{}/zones", panelsOn([](AdminCall&, AdminWorld& w) {
             return Reply::json(200, panelsZones(w));
         }));
    r.on("POST", "/api/admin/worlds/{}/zones", panelsOn(panelsZoneChange));
}

}  // namespace fake
