// The administration's users requests: the list with its query, an account's
// profile, its changes (a ban ends its sessions), premium, worlds and notes.
#include <algorithm>

#include "fake/admin_routes.hpp"
#include "fake/util.hpp"

namespace fake {

using nlohmann::json;

namespace {
// Works byte by byte. The cast is needed because tolower is undefined for the negative values a
// plain char can have.
std::string usersLower(std::string s) {
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Level 1 is a moderator and 2 or more an admin; a world with level 0 or less is left out.
// usersPasses relies on that when it takes a non-empty result as a sign of staff.
json usersRoles(const LoginAccount& a) {
    json out = json::object();
    for (const auto& [w, level] : a.worlds)
        if (level >= 1) out[w] = level >= 2 ? "server_admin" : "server_moderator";
    return out;
}

// One unexpired session is enough, and one that expires exactly now no longer counts. It goes
// through the sessions anew for each account asked about.
bool usersOnline(const LoginState& st, std::uint64_t id) {
    const auto now = nowMs();
    return std::any_of(st.sessions.begin(), st.sessions.end(),
                       [&](const auto& kv) { return kv.second.account == id && kv.second.expires > now; });
}

json usersWorldNames(const LoginState& st) {
    json out = json::object();
    for (const auto& w : st.admin.worlds) out[w.id] = w.name;
    return out;
}

// Looks the facts up with find, because the state is const and showing a row must not create an
// entry. An account without facts shows the defaults.
json usersRow(const LoginState& st, const LoginAccount& a) {
    const auto it = st.admin.users.find(a.id);
    const AdminAccountFacts facts = it == st.admin.users.end() ? AdminAccountFacts{} : it->second;
    return {{"id", a.id},
            {"username", a.username},
            {"email", a.email},
            {"premium_level", a.premium},
            {"super_admin", a.superAdmin},
            {"support_access", facts.supportAccess},
            {"roles", usersRoles(a)},
            {"two_factor", a.twoFactor},
            {"banned", a.banned},
            {"email_verified", a.verified},
            {"online", usersOnline(st, a.id)},
            {"last_login", a.lastActive}};
}

// Whether the account passes one filter of the list's query.
bool usersPasses(const LoginState& st, const LoginAccount& a, const Request& r) {
    const auto facts = st.admin.users.contains(a.id) ? st.admin.users.at(a.id) : AdminAccountFacts{};
    const bool staff = a.superAdmin || facts.supportAccess || !usersRoles(a).empty();
    // An empty parameter sets no condition, "yes" wants true, and any other text, such as "no",
    // wants false.
    auto flag = [&](const char* key, bool v) {
        const std::string want = r.param(key);
        return want.empty() || (want == "yes") == v;
    };
    // The role tests only ever reject, so a role text that none of them knows filters nothing.
    const std::string role = r.param("role");
    if (role == "staff" && !staff) return false;
    if (role == "none" && staff) return false;
    if (role == "super_admin" && !a.superAdmin) return false;
    if (role == "support" && !facts.supportAccess) return false;
    // Some world has to carry exactly this role. An account that is only server_admin somewhere is
    // not found under server_moderator.
    if (role == "server_admin" || role == "server_moderator") {
        const json roles = usersRoles(a);
        if (std::none_of(roles.begin(), roles.end(), [&](const json& v) { return v == role; })) return false;
    }
    // Membership is kept in two places, the facts and the account's own levels, and either is
    // enough.
    if (const auto w = r.param("world"); !w.empty() && !facts.worlds.contains(w) && !a.worlds.contains(w)) return false;
    return flag("premium", a.premium > 0) && flag("banned", a.banned) && flag("two_factor", a.twoFactor) &&
           flag("forced_2fa", a.twoFactorRequired) && flag("verified", a.verified) &&
           flag("online", usersOnline(st, a.id));
}

// Any failure gives null, be it a missing argument, text that is no number or one too large, and
// the handlers answer it with 404 just as for an unknown id. The pointer leads into the state, so
// handlers change the account in place.
LoginAccount* usersAccount(AdminCall& c) {
    std::uint64_t id = 0;
    try {
        id = std::stoull(c.args.at(0));
    } catch (...) {
        return nullptr;
    }
    auto it = c.st.accounts.find(id);
    return it == c.st.accounts.end() ? nullptr : &it->second;
}

// Only a real true counts. A missing key, "true" as text or 1 reads as false, so a request that
// leaves out the key switches the setting off.
bool usersFlag(const json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

// A missing key and a value that is not text both read as empty, so callers that need the text
// test for empty.
std::string usersText(const json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Reply usersNoAccount() { return refuse(404, "not_found", "There is no such account."); }

// The account's sessions that ask for no second factor again.
std::int64_t usersTrusted(const LoginState& st, std::uint64_t id) {
    return std::count_if(st.sessions.begin(), st.sessions.end(),
                         [&](const auto& kv) { return kv.second.account == id && kv.second.remembered; });
}

// The number of notes is read before the new one is added, so the ids run 1, 2, 3 without gaps.
// The paging of the notes needs ids that rise with age; removing a note would make the next id a
// duplicate.
void usersNote(LoginState& st, const LoginAccount& admin, std::uint64_t id, const std::string& kind,
               const std::string& text) {
    st.admin.users[id].notes.push_back({{"id", st.admin.users[id].notes.size() + 1},
                                        {"kind", kind},
                                        {"at", nowMs()},
                                        {"author", admin.id},
                                        {"author_name", admin.username},
                                        {"text", text}});
}
}  // namespace

// Handlers with an id in the path look up the account first. Those that can refuse finish their
// checks before the first change to the account, so a refused request does not leave it half
// changed.
void adminUsersRoutes(AdminRoutes& r) {
    r.on("GET", "/api/admin/users", [](AdminCall& c) {
        const std::string q = usersLower(c.req.param("q"));
        std::vector<const LoginAccount*> found;
        for (const auto& [id, a] : c.st.accounts) {
            // Name and email match on any part, the id only as a whole: "12" finds account 12, but
            // 123 only if its name or email contains 12.
            if (!q.empty() && usersLower(a.username).find(q) == std::string::npos &&
                usersLower(a.email).find(q) == std::string::npos && std::to_string(id) != q)
                continue;
            if (usersPasses(c.st, a, c.req)) found.push_back(&a);
        }
        const std::string sort = c.req.param("sort");
        // Any other sort text, also an empty one, gives the newest first. Equal keys keep the
        // order of c.st.accounts, so pages do not shuffle between requests.
        std::stable_sort(found.begin(), found.end(), [&](const LoginAccount* x, const LoginAccount* y) {
            if (sort == "oldest") return x->created < y->created;
            if (sort == "login") return x->lastActive > y->lastActive;
            if (sort == "name") return x->username < y->username;
            return x->created > y->created;
        });
        // Text that is no number reads as 0 and a negative offset is raised to 0.
        std::int64_t offset = std::max(0, std::atoi(c.req.param("offset").c_str()));
        // A missing limit reads as 0 and becomes 1, so a caller that wants a full page has to say
        // so; 500 becomes 200.
        std::int64_t limit = std::clamp(std::atoi(c.req.param("limit").c_str()), 1, 200);
        json users = json::array();
        // With 50 matches, offset 40 and limit 20 send rows 40 to 49, and an offset past the end
        // sends none. The total still counts all matches.
        for (std::int64_t i = offset; i < std::int64_t(found.size()) && i < offset + limit; ++i)
            users.push_back(usersRow(c.st, *found[std::size_t(i)]));
        return Reply::json(200, {{"total", found.size()}, {"users", users}, {"world_names", usersWorldNames(c.st)}});
    });

    r.on("GET", "/api/admin/users/{}", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        const AdminAccountFacts& f = c.st.admin.users[a->id];
        json u = usersRow(c.st, *a);
        json worlds = json::array(), sessions = json::array();
        // The set joins both sources of membership, so a world found in both is listed once.
        std::set<std::string> ws = f.worlds;
        for (const auto& [w, level] : a->worlds) ws.insert(w);
        for (const auto& w : ws) worlds.push_back(w);
        // The token is the key of the map and stays out of the reply; s.id is what the revoke
        // request takes.
        for (const auto& [token, s] : c.st.sessions)
            if (s.account == a->id)
                sessions.push_back({{"id", s.id}, {"label", s.device.empty() ? s.label : s.device},
                                    {"created", s.created}, {"expires", s.expires}});
        // The ban details go out only while the account is banned. A setup is pending when a
        // secret is stored but the second factor is not on yet.
        u.update({{"ban", a->banned ? f.ban : json::object()},
                  {"two_factor", a->twoFactor},
                  {"two_factor_forced", a->twoFactorRequired},
                  {"two_factor_setup_pending", !a->twoFactor && !a->totpSecret.empty()},
                  {"created", a->created},
                  {"last_seen", a->lastActive},
                  {"worlds", worlds},
                  {"known_devices", sessions.size()},
                  {"addresses", json::array()},
                  {"recovery_codes_left", a->recoveryCodes.size()},
                  {"trusted_devices", usersTrusted(c.st, a->id)},
                  {"sessions", sessions},
                  {"notices", f.notices},
                  {"premium_global", {{"premium_level", a->premium}, {"qvc", f.qvc}}},
                  {"premium_locked", f.premiumLocked}});
        return Reply::json(200, {{"user", u}, {"world_names", usersWorldNames(c.st)}});
    });

    r.on("POST", "/api/admin/users/{}/ban", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        // A missing value is refused here and not read as false through usersFlag, since false
        // would lift a ban.
        if (!c.body.contains("banned") || !c.body["banned"].is_boolean())
            return refuse(400, "bad_request", "Say whether the account is banned.");
        const bool ban = c.body["banned"].get<bool>();
        const std::string reason = usersText(c.body, "reason");
        // Only banning oneself is refused; lifting a ban is not held to this.
        if (ban && a->id == c.admin.id) return refuse(409, "self_ban", "You cannot ban your own account.");
        a->banned = ban;
        std::int64_t ended = 0;
        auto& f = c.st.admin.users[a->id];
        if (ban) {
            f.ban = {{"at", nowMs()}, {"by", c.admin.id}, {"reason", reason}};
            // Removing the sessions ends the logins that are already open, and the number removed
            // goes into the reply. Lifting the ban does not bring them back.
            ended = std::erase_if(c.st.sessions, [&](const auto& kv) { return kv.second.account == a->id; });
            reviewListBanned(c.st, a->id, nowMs());
        } else {
            f.ban = json::object();
        }
        // Both directions leave a note, even with an empty reason, so the notes hold the history
        // after f.ban is cleared.
        usersNote(c.st, c.admin, a->id, ban ? "ban" : "unban", reason);
        return adminOK({{"sessions_ended", ended}});
    });

    r.on("POST", "/api/admin/users/{}/force-2fa", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        a->twoFactorRequired = usersFlag(c.body, "enabled");
        return adminOK();
    });

    r.on("POST", "/api/admin/users/{}/forget-devices", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        std::int64_t n = 0;
        // The sessions stay open and lose only their remembered mark. Only marks that were set are
        // counted, so a second request reports 0.
        for (auto& [token, s] : c.st.sessions)
            if (s.account == a->id && s.remembered) s.remembered = false, ++n;
        return adminOK({{"forgotten", n}});
    });

    r.on("POST", "/api/admin/users/{}/sessions/revoke", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        const bool all = usersFlag(c.body, "all");
        const std::string one = c.body.contains("session") && c.body["session"].is_string()
                                    ? c.body["session"].get<std::string>() : std::string();
        if (!all && one.empty()) return refuse(400, "bad_request", "Name a session or all.");
        // The account has to match as well, so the id of someone else's session removes nothing
        // and the reply says 0 revoked. When all is set, a named session makes no difference.
        const auto n = std::erase_if(c.st.sessions, [&](const auto& kv) {
            return kv.second.account == a->id && (all || kv.second.id == one);
        });
        return adminOK({{"revoked", n}});
    });

    r.on("POST", "/api/admin/support-access", [](AdminCall& c) {
        const std::string name = usersText(c.body, "username");
        // This request names the account by username, which has to match exactly, including upper
        // and lower case, unlike the search of the list.
        for (auto& [id, a] : c.st.accounts) {
            if (a.username != name) continue;
            c.st.admin.users[id].supportAccess = usersFlag(c.body, "enabled");
            return adminOK();
        }
        return usersNoAccount();
    });

    r.on("POST", "/api/admin/users/{}/premium-level", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        std::int64_t level = 0;
        if (!adminWhole(c.body, "level", level) || level < 0 || level > 10)
            return refuse(400, "bad_request", "The level is a whole number from 0 to 10.");
        // The level is checked before the lock, so a bad level gives 400 even on a locked account.
        // The lock holds back only this request; the qvc and premium handlers do not ask for it.
        if (c.st.admin.users[a->id].premiumLocked) return refuse(409, "locked", "The premium level is locked.");
        const std::int64_t before = a->premium;
        a->premium = level;
        return adminOK({{"before", before}, {"level", level}});
    });

    r.on("POST", "/api/admin/users/{}/premium-lock", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        auto& f = c.st.admin.users[a->id];
        f.premiumLocked = usersFlag(c.body, "locked");
        return adminOK({{"locked", f.premiumLocked}});
    });

    r.on("POST", "/api/admin/users/{}/qvc", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        auto& f = c.st.admin.users[a->id];
        std::int64_t v = 0;
        std::int64_t to = f.qvc;
        // When both are sent, set wins and add is not read.
        if (adminWhole(c.body, "set", v)) to = v;
        else if (adminWhole(c.body, "add", v)) to = f.qvc + v;
        else return refuse(400, "bad_request", "Send set or add as a whole number.");
        // The check is on the resulting balance, not on the number sent: 500 with add -600 would
        // give -100 and is refused, and the balance stays at 500.
        if (to < 0 || to > 1'000'000'000'000) return refuse(400, "bad_request", "The balance would be out of range.");
        const std::int64_t before = f.qvc;
        f.qvc = to;
        return adminOK({{"before", before}, {"qvc", to}});
    });

    r.on("POST", "/api/admin/users/{}/premium", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        const std::string w = usersText(c.body, "world");
        auto& f = c.st.admin.users[a->id];
        // A missing enabled counts as off and takes the world out.
        if (usersFlag(c.body, "enabled")) f.premiumWorlds.insert(w);
        else f.premiumWorlds.erase(w);
        return adminOK();
    });

    r.on("GET", "/api/admin/users/{}/worlds", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        const auto& f = c.st.admin.users[a->id];
        json out = json::array();
        for (const auto& w : c.st.admin.worlds) {
            // A world with premium but no membership is still listed, with member false. The loop
            // goes over the known worlds, so an id the account has but the list lacks does not
            // appear.
            const bool member = f.worlds.contains(w.id) || a->worlds.contains(w.id);
            if (!member && !f.premiumWorlds.contains(w.id)) continue;
            // The points and castles are made up from the account's id, so they stay the same
            // between requests: account 3 gets 1221 points and 4 castles.
            out.push_back({{"world", w.id}, {"name", w.name}, {"online", w.online}, {"note", ""},
                           {"known", w.online}, {"member", member}, {"rank_points", 1200 + a->id * 7},
                           {"castles", 1 + a->id % 4}, {"premium", f.premiumWorlds.contains(w.id)}});
        }
        return Reply::json(200, {{"worlds", out}});
    });

    r.on("GET", "/api/admin/users/{}/notes", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        const auto& notes = c.st.admin.users[a->id].notes;
        const std::string kind = c.req.param("kind");
        const std::int64_t before = std::atoll(c.req.param("before").c_str());
        // A missing limit reads as 0 and becomes 1. A missing before reads as 0 too, which starts
        // at the newest note.
        const std::int64_t limit = std::clamp<std::int64_t>(std::atoll(c.req.param("limit").c_str()), 1, 100);
        json page = json::array();
        std::int64_t total = 0, next = 0;
        // Newest first; the cursor is the id of the last note sent.
        for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
            if (!kind.empty() && (*it)["kind"] != kind) continue;
            // Counted before the cursor is applied, so every page reports the same total for the
            // kind. This is also why the loop runs on after the page is full.
            ++total;
            const std::int64_t id = (*it)["id"].get<std::int64_t>();
            if (before > 0 && id >= before) continue;
            // next is set only when a further note exists, so 0 means the end. Five notes with
            // limit 2 give 5 and 4 with next 4, then 3 and 2 with next 2, then 1 with next 0.
            if (std::int64_t(page.size()) == limit) {
                next = page.back()["id"].get<std::int64_t>();
                continue;
            }
            page.push_back(*it);
        }
        return Reply::json(200, {{"notes", page}, {"next", next}, {"total", total}});
    });

    r.on("POST", "/api/admin/users/{}/notes", [](AdminCall& c) {
        LoginAccount* a = usersAccount(c);
        if (!a) return usersNoAccount();
        const std::string kind = usersText(c.body, "kind");
        const std::string text = usersText(c.body, "text");
        // The kinds "ban" and "unban" are refused here, so they come only from the ban request.
        if (kind != "note" && kind != "commendation" && kind != "warning")
            return refuse(400, "bad_request", "A note is a note, a commendation or a warning.");
        // The size counts bytes, not letters: 8000 pass and 8001 are refused.
        if (text.empty() || text.size() > 8000) return refuse(400, "bad_request", "Write the note first.");
        usersNote(c.st, c.admin, a->id, kind, text);
        return adminOK();
    });
}

}  // namespace fake
