// The console data set of the local login server.
#include <ctime>
#include <set>

#include "fake/admin_rename.hpp"
#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

namespace {
constexpr std::int64_t adminDayMs = 86400000;

// An account that only the administration sees (it has no credential); its id, 0 when none is left.
std::uint64_t adminOnlyAccount(LoginState& st, LoginAccount a) {
    // An id is taken first, so with none left nothing is stored. The account came in by value: the
    // id and the address derived from its username are filled into the copy before it goes into
    // the map.
    auto id = st.newAccountID();
    if (!id) return 0;
    a.id = *id;
    a.email = a.username + "@quorvane.test";
    st.accounts[a.id] = a;
    return a.id;
}

// RFC 3339 in UTC of Unix milliseconds.
std::string adminStamp(std::int64_t ms) {
    // The division drops the milliseconds, so 1500 becomes 1970-01-01T00:00:01Z. The form has a
    // fixed width and is always UTC, which lets the log filter compare its first 19 characters as
    // text.
    const std::time_t t = ms / 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return out;
}
}  // namespace

// Fills the console data in one pass under the store's lock. The accounts it names but does not
// create (demo, steward, warden) must be in the store before the call, because their ids are
// looked up by username. Accounts come first, then the facts and worlds that refer to them, then
// the log and the reports.
void addAdminDataSet(LoginStore& logins) {
    const std::int64_t now = nowMs();
    logins.with([&](LoginState& st) {
        std::map<std::string, std::uint64_t> ids;
        for (auto& [id, a] : st.accounts) {
            ids[a.username] = id;
            // Only a time of zero is filled in; an account that already has one keeps it.
            if (a.created == 0) a.created = now - 90 * adminDayMs;
            if (a.lastActive == 0) a.lastActive = now - adminDayMs;
        }
        // The moderator has been away for a while.
        if (auto it = ids.find("warden"); it != ids.end()) {
            auto& w = st.accounts[it->second];
            // Its one name is its role's: the local world's admin, no staff title beside it.
            w.titles = {};
            // Twelve days is past the five after which adminAlerts flags a staff member, so this
            // account shows up as inactive while it holds a role.
            w.lastActive = now - 12 * adminDayMs;
        }
        // The added accounts come after the loop above, so that it does not fill in their times.
        // This one was last active when its ban began, nine days ago, and adminAlerts passes over
        // it because it is banned.
        ids["brute"] = adminOnlyAccount(st, {.username = "brute", .banned = true, .created = now - 40 * adminDayMs,
                                             .lastActive = now - 9 * adminDayMs});
        ids["goldie"] = adminOnlyAccount(st, {.username = "goldie", .twoFactor = true, .premium = 3,
                                              .created = now - 200 * adminDayMs, .lastActive = now - 2 * adminDayMs});
        // No lastActive is given: this is the staff member who never signed in. With that time at
        // zero adminAlerts counts from created, and exactly five days is enough to be flagged.
        // Added before the loop above, it would be given a sign-in of yesterday.
        ids["ranger"] = adminOnlyAccount(st, {.username = "ranger", .twoFactor = true, .worlds = {{"local", 1}},
                                              .titles = {}, .created = now - 5 * adminDayMs});
        // A reference into the locked state, good only inside this callback. Indexing users by id
        // creates an account's facts on first use.
        auto& d = st.admin;
        // The local world is demo's only once it joins there; frostmere it played before.
        d.users[ids["demo"]].worlds = {"frostmere"};
        d.users[ids["goldie"]].qvc = 12500;
        d.users[ids["goldie"]].worlds = {"local"};
        d.users[ids["goldie"]].premiumWorlds = {"local"};
        d.users[ids["goldie"]].notices = {
            {{"kind", "inactive_warning"}, {"time", now - 20 * adminDayMs}, {"world", "local"}, {"grace_days", 14}}};
        // The time and the reason match the ban note below, and the author is the same account, so
        // both views of the ban tell one story.
        d.users[ids["brute"]].ban = {{"at", now - 9 * adminDayMs}, {"by", ids["steward"]}, {"reason", "cheating"}};
        // Notes are kept oldest first: the warning of twelve days ago stands before the ban of
        // nine days ago.
        d.users[ids["brute"]].notes = {{{"id", 1}, {"kind", "warning"}, {"at", now - 12 * adminDayMs},
                                        {"author", ids["steward"]}, {"author_name", "steward"},
                                        {"text", "Third report of a scripted attack pattern."}},
                                       {{"id", 2}, {"kind", "ban"}, {"at", now - 9 * adminDayMs},
                                        {"author", ids["steward"]}, {"author_name", "steward"}, {"text", "cheating"}}};
        // This assignment replaces the whole list, so it has to come before the staff loop below,
        // which walks it. That loop reads the roles in the accounts, so they must be set by then
        // too: ranger's role 1 in local makes it a server_moderator there, and 2 or more would
        // make a server_admin.
        d.worlds = {{.id = "local", .name = "Local World", .online = true},
                    {.id = "frostmere", .name = "Frostmere", .online = false}};
        addAdminWorldsData(d, now);
        addAdminReviewData(st, ids, now);
        addAdminWorldPanelsData(st, now);
        // Each world's staff are the accounts the login server gives a role there,
        // named by that role, as the users list names them.
        for (auto& w : d.worlds)
            for (const auto& [id, a] : st.accounts)
                if (auto role = a.worlds.find(w.id); role != a.worlds.end() && role->second >= 1)
                    w.staff.push_back({{"id", id},
                                       {"username", a.username},
                                       {"role", role->second >= 2 ? "server_admin" : "server_moderator"}});
        // No world has reported trouble: the local world's zones take new players.
        d.alerts = {};
        // A vector of pairs, so the kinds keep this order; the map of days below sorts by key.
        // Each key here needs its entry there.
        d.rememberKinds = {{"super_admin", "SuperAdmin"}, {"server_admin", "Server Admin"},
                           {"staff", "Other staff"}, {"player", "Everyone else"}};
        d.rememberDays = {{"super_admin", 1}, {"server_admin", 1}, {"staff", 3}, {"player", 7}};
        // The event log, oldest first.
        struct logLine {
            // Minutes before now: 17280 is twelve days, the time of warden's last activity set
            // above.
            std::int64_t agoMin;
            const char* kind;
            // A username, turned into an id when the line is logged; a name not in ids is logged
            // as account 0.
            const char* who;
            const char* world;
            // An array of objects, one for each field. The values are texts even for numbers, such
            // as "2" for a race, because the log's field filter reads them as texts.
            json fields;
        };
        // Demo's past is in frostmere: the local world is its only once it joins there.
        const logLine lines[] = {
            {17400, "account.2fa", "warden", "", {{{"key", "state"}, {"value", "on"}, {"confidential", false}}}},
            {17280, "account.login", "warden", "", {{{"key", "ip"}, {"value", "10.0.0.9"}, {"confidential", true}}}},
            {9000, "account.register", "demo", "", {{{"key", "email"}, {"value", "demo@quorvane.test"}, {"confidential", true}}}},
            {8000, "account.login", "demo", "", {{{"key", "ip"}, {"value", "10.0.0.7"}, {"confidential", true}}}},
            {7000, "world.character", "demo", "frostmere", {{{"key", "race"}, {"value", "2"}, {"confidential", false}}}},
            {6500, "world.character", "goldie", "local", {{{"key", "race"}, {"value", "1"}, {"confidential", false}}}},
            {5000, "empire.join", "demo", "frostmere", {{{"key", "empire"}, {"value", "Iron Pact"}, {"confidential", false}}}},
            {4000, "combat.attack", "demo", "frostmere", {{{"key", "target"}, {"value", "Hrolf"}, {"confidential", false}},
                                                      {{"key", "result"}, {"value", "won"}, {"confidential", false}}}},
            {3000, "chat.message", "demo", "frostmere", {{{"key", "channel"}, {"value", "global"}, {"confidential", false}}}},
            {2000, "mail.sent", "demo", "frostmere", {{{"key", "to"}, {"value", "Hrolf"}, {"confidential", false}}}},
            {1800, "combat.attack", "goldie", "local", {{{"key", "target"}, {"value", "Mira"}, {"confidential", false}},
                                                       {{"key", "result"}, {"value", "lost"}, {"confidential", false}}}},
            {1700, "chat.message", "goldie", "local", {{{"key", "channel"}, {"value", "global"}, {"confidential", false}}}},
            {1600, "mail.sent", "goldie", "local", {{{"key", "to"}, {"value", "Mira"}, {"confidential", false}}}},
            {1500, "account.password", "goldie", "", json::array()},
            {1000, "admin.ban", "brute", "", {{{"key", "by"}, {"value", "steward"}, {"confidential", false}},
                                              {{"key", "reason"}, {"value", "cheating"}, {"confidential", false}}}},
            {60, "audit.read", "steward", "", {{{"key", "filter"}, {"value", "account"}, {"confidential", false}}}},
        };
        // The lines go in as they stand, so the table itself must run from oldest to newest. The
        // minutes times 60000 give milliseconds.
        for (const auto& l : lines)
            adminLog(st, now - l.agoMin * 60000, l.kind, ids.contains(l.who) ? ids[l.who] : 0, l.world, l.fields);
        // The ids are what the feedback route finds a report by, so they must differ. A report
        // without notes gets an explicit empty array, since empty braces would make a null.
        d.feedback = {
            {{"id", 1}, {"kind", "bug"}, {"status", "new"}, {"username", "goldie"}, {"world", "local"},
             {"text", "The windmill's timer shows a negative number\nafter the upgrade finishes."},
             {"created", now - 2 * adminDayMs}, {"device", "Desk-PC (linux/amd64)"}, {"agent", "qvdesktop 2026.12"},
             {"notes", json::array()}},
            {{"id", 2}, {"kind", "feedback"}, {"status", "in_progress"}, {"username", "goldie"}, {"world", "local"},
             {"text", "Could the world map remember its zoom between visits?"},
             {"created", now - 5 * adminDayMs}, {"device", "Laptop (windows/amd64)"}, {"agent", "qvdesktop 2026.11"},
             {"notes", {{{"at", now - 4 * adminDayMs}, {"by", "steward"}, {"text", "Planned with the map work."}}}}},
            {{"id", 3}, {"kind", "bug"}, {"status", "closed_implemented"}, {"username", "warden"}, {"world", "local"},
             {"text", "Chat history skipped a line when scrolled fast."},
             {"created", now - 20 * adminDayMs}, {"device", "Desk (linux/amd64)"}, {"agent", "qvdesktop 2026.10"},
             {"notes", json::array()}},
            {{"id", 4}, {"kind", "idea"}, {"status", "roadmap"}, {"username", "demo"}, {"world", "frostmere"},
             {"text", "Seasons on the map would be lovely."},
             {"created", now - 30 * adminDayMs}, {"device", "Desk-PC (linux/amd64)"}, {"agent", "qvdesktop 2026.09"},
             {"notes", json::array()}},
        };
        return 0;
    });
}

// Appends without sorting, so callers must log in time order; the log route just reverses the list
// for newest first. It takes the state itself, so the caller must already be inside
// LoginStore::with.
void adminLog(LoginState& st, std::int64_t at, const std::string& kind, std::uint64_t account,
              const std::string& world, json fields) {
    // The source is derived: an event without a world belongs to "login", any other to its world.
    st.admin.logs.push_back({{"time", adminStamp(at)},
                             {"kind", kind},
                             {"source", world.empty() ? "login" : world},
                             {"account", account},
                             {"world", world},
                             {"fields", std::move(fields)}});
}

// Moves the console data from one world id to another under one lock, so no reader sees half of it
// renamed. The world's display name stays, and so do the roles kept in the accounts.
void renameAdminWorld(LoginStore& logins, const std::string& from, const std::string& to) {
    auto swap = [&](std::set<std::string>& ids) {
        // A set's keys cannot be edited in place, so the old id is erased and the new one
        // inserted, and only if the old one was there. If the new id is already in the set, the
        // two become one.
        if (ids.erase(from)) ids.insert(to);
    };
    auto swapIn = [&](json& obj, const char* key) {
        // The object check comes first because value() throws on other JSON types. A missing key
        // reads as an empty text and is not added.
        if (obj.is_object() && obj.value(key, std::string()) == from) obj[key] = to;
    };
    logins.with([&](LoginState& st) {
        auto& d = st.admin;
        for (auto& w : d.worlds)
            if (w.id == from) w.id = to;
        for (auto& [id, f] : d.users) {
            swap(f.worlds);
            swap(f.premiumWorlds);
            for (auto& n : f.notices) swapIn(n, "world");
        }
        for (auto& a : d.alerts) swapIn(a, "world");
        // World events carry the id twice, as world and as source. Both change, or filtering by
        // one would find entries that the other misses.
        for (auto& l : d.logs) {
            swapIn(l, "world");
            swapIn(l, "source");
        }
        for (auto& f : d.feedback) swapIn(f, "world");
        return 0;
    });
}

}  // namespace fake
