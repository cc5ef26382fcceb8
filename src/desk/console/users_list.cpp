// The Users tab's account list: the query, the answer, the rows and paging.
#include <algorithm>
#include <cstdio>
#include <optional>

#include "desk/console/admin_scene.hpp"
#include "desk/console/users_tab.hpp"
#include "platform/encode.hpp"
#include "desk/ui/context.hpp"

namespace desk {

// Asks for one page of the accounts that fit the search text and chosen filters, and draws it as a
// table with paging. The kit holds the widgets' state under "u.q" and "u.f." plus the key; load
// turns that into a path through usersListPath, and the answer fills rows, total and the world
// names for a later draw. This table drives both the dropdowns and the query, so an entry added
// here reaches both. load asks for the current offset, so a changed search or filter sets it to 0
// first.
const std::vector<userFilter> userFilters = {
    {"role", "Role",
     {{"", "Any role"}, {"staff", "Any staff"}, {"none", "Not staff"}, {"super_admin", "SuperAdmin"},
      {"support", "Support"}, {"server_admin", "World Admin"}, {"server_moderator", "World Moderator"}}},
    {"world", "World", {}},
    {"premium", "Premium", {{"", "Any premium"}, {"yes", "Premium"}, {"no", "No premium"}}},
    {"banned", "Ban", {{"", "Banned or not"}, {"yes", "Banned"}, {"no", "Not banned"}}},
    {"two_factor", "2FA", {{"", "Any 2FA"}, {"yes", "2FA on"}, {"no", "2FA off"}}},
    {"forced_2fa", "Forced 2FA", {{"", "Forced or not"}, {"yes", "2FA forced by an admin"}, {"no", "Not forced"}}},
    {"verified", "Email", {{"", "Any email state"}, {"yes", "Email verified"}, {"no", "Email NOT verified"}}},
    {"online", "Online", {{"", "Online or not"}, {"yes", "Online now"}}},
    {"sort", "Sort", {{"", "Newest joined"}, {"oldest", "Oldest joined"}, {"login", "Latest login"}, {"name", "Username A-Z"}}},
};

std::string roleTitle(const std::string& role) {
    if (role == "server_admin") return "World Admin";
    if (role == "server_moderator") return "World Moderator";
    return role;
}

namespace {

// The World filter's options: any, then the known worlds by name.
std::vector<opt> usersWorldOptions(const adminScene& s) {
    std::vector<opt> out;
    out.reserve(s.worldName.options().size() + 1);
    out.push_back({"", "Any world"});
    out.insert(out.end(), s.worldName.options().begin(), s.worldName.options().end());
    return out;
}
}  // namespace

std::string usersEncode(const std::vector<std::pair<std::string, std::string>>& values) {
    auto v = values;
    // Stable, so that values sharing one key keep the order they were given in.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    for (const auto& [k, val] : v) {
        if (!out.empty()) out += '&';
        out += platform::percentEncode(k, platform::UrlPart::QueryValue) + "=" +
               platform::percentEncode(val, platform::UrlPart::QueryValue);
    }
    return out;
}

// With "bob" typed, Ban on "Banned", offset 0 and limit 50 the query is
// "banned=yes&limit=50&offset=0&q=bob". A dropdown at its empty option adds nothing.
std::string usersListPath(int offset, int limit) {
    std::vector<std::pair<std::string, std::string>> q = {
        {"q", ui().kit.value("u.q")}, {"offset", std::to_string(offset)}, {"limit", std::to_string(limit)}};
    for (const auto& f : userFilters) {
        std::string v = ui().kit.choice("u.f." + f.key);
        if (!v.empty()) q.emplace_back(f.key, std::move(v));
    }
    return "/api/admin/users?" + usersEncode(q);
}

std::string worldLabel(const adminScene& s, const std::string& world) {
    std::string name = s.worldName.name(world);
    return name.empty() ? world : name;
}

// roles maps a world's id to the role held there: {"w1": "server_admin"} gives "World Admin - w1"
// while w1 has no known name.
std::vector<std::string> titlesOf(const adminScene& s, const json& a) {
    std::vector<std::string> out;
    if (jb(a, "super_admin")) out.emplace_back("SuperAdmin");
    if (jb(a, "support_access")) out.emplace_back("Support");
    const json& roles = jm(a, "roles");
    for (const auto& w : jkeys(roles)) out.push_back(roleTitle(js(roles, w)) + " - " + worldLabel(s, w));
    return out;
}

trow userRow(const adminScene& s, const json& a, bool selected) {
    std::string name = js(a, "username");
    if (const auto lvl = ji(a, "premium_level"); lvl > 0) name = "*" + std::to_string(lvl) + " " + name;
    std::vector<std::string> tags = titlesOf(s, a);
    if (jb(a, "banned")) tags.emplace_back("BANNED");
    if (!jb(a, "email_verified")) tags.emplace_back("unverified");
    // The tags go on a second line of the same cell: a banned SuperAdmin "ann" at premium level 3
    // with a verified email reads "*3 ann", then "SuperAdmin, BANNED".
    if (!tags.empty()) {
        name += "\n";
        for (std::size_t i = 0; i < tags.size(); ++i) name += (i ? ", " : "") + tags[i];
    }
    // A ban outranks the SuperAdmin colour, so a banned SuperAdmin shows in colBad.
    const Color c = jb(a, "banned") ? colBad : jb(a, "super_admin") ? colGold : colText;
    const double last = jn(a, "last_login");
    return {{cc(name, c), ct(js(a, "email")),
             ct(jb(a, "online") ? "current" : last > 0 ? fmtMs(last) : "never")},
            selected};
}

int usersPrevOffset(int offset, int limit) { return std::max(offset - limit, 0); }

void usersTab::load(adminScene& s) {
    // An answer to an older query than the one shown is dropped.
    s.callLatest(listReq, "GET", usersListPath(offset, limit), std::nullopt,
                 [](adminScene& sc, const adminResult& res) {
                     usersTab& t = sc.users;
                     t.loaded = true;
                     // A failed request leaves the rows, the total and the answer count of the
                     // last good page in place; the error goes to the scene's status.
                     if (!res) return sc.setStatus(adminError(res.error()), true);
                     ++t.answers;
                     t.total = ji(*res, "total");
                     t.rows = json::array();
                     // An entry that is not an object becomes an empty one, so that userRow and
                     // the click below can read each row as an object and the indexes still match
                     // the answer.
                     for (const auto& u : ja(*res, "users")) t.rows.push_back(u.is_object() ? u : json::object());
                     std::map<std::string, std::string> names;
                     for (const auto& [id, name] : jm(*res, "world_names").items()) names[id] = js(name);
                     sc.worldName.replace(worldNames::fromUsers, std::move(names));
                 });
}

void usersTab::drawList(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "u.list", r);
    p.input("u.q", "Search: name, email or id", 280, 60);
    if (p.button("Search", true)) {
        offset = 0;
        load(s);
    }
    p.nl();
    // Collected over the dropdowns and "Clear filters", so that resetting many filters sends one
    // request.
    bool changed = false;
    for (const auto& f : userFilters) {
        const std::vector<opt> opts = f.key == "world" ? usersWorldOptions(s) : f.opts;
        // The |= evaluates the dropdown even when changed is already true; a short-circuiting ||
        // would leave the later dropdowns undrawn.
        changed |= p.dropdown("u.f." + f.key, f.label, opts, "").second;
    }
    if (p.button("Clear filters", true)) {
        for (const auto& f : userFilters) ui().kit.setChoice("u.f." + f.key, "");
        changed = true;
    }
    if (changed) {
        offset = 0;
        load(s);
    }
    p.nl();
    if (total > 0) {
        char line[160];
        // The end is capped at the total: offset 40, limit 20 and total 45 read "41-45 of 45", and
        // "Next" below is off because 60 is not under 45.
        std::snprintf(line, sizeof line, "%s  -  %d-%lld of %lld", plural(total, "account", "accounts").c_str(),
                      offset + 1, (long long)std::min<std::int64_t>(total, offset + limit), (long long)total);
        p.text(line, 13, colDim);
    } else if (loaded) {
        p.text("No account matches.", 13, colDim);
    }
    // The titles name worlds: new names build the rows again too.
    listRows.keep(rowsKey({answers, std::uint64_t(sel), s.worldName.sorts}), [&] {
        std::vector<trow> trs;
        trs.reserve(rows.size());
        // Without a selection sel is 0, and the second test keeps a row whose id reads as 0 from
        // being marked.
        for (const auto& a : rows) trs.push_back(userRow(s, a, ji(a, "id") == sel && sel != 0));
        return trs;
    });
    static const std::string heads[] = {"Account", "Email", "Last login"};
    static const double fr[] = {0.4, 0.34, 0.26};
    const tableClick hit = keptTable(p, heads, fr, listRows);
    // Taken now: Previous or Next below may bring another page.
    std::optional<std::int64_t> clicked;
    // The sign is tested before the cast, which would turn a negative row into a huge index.
    if (hit.row >= 0 && std::size_t(hit.row) < rows.size()) clicked = ji(rows[std::size_t(hit.row)], "id");
    p.nl();
    if (p.button("Previous", offset > 0)) {
        offset = usersPrevOffset(offset, limit);
        load(s);
    }
    if (p.button("Next", offset + limit < total)) {
        offset += limit;
        load(s);
    }
    p.end();
    // Opened once the pane is finished. A click on the account already shown keeps its state and
    // just asks for its profile again.
    if (clicked) open(s, *clicked);
}

}  // namespace desk
