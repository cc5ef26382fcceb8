/*
 * Shows a world's players and lets an admin give them a staff title there or take it away. A
 * search fills the rows, drawing them lets one be chosen, and its buttons lead to a confirmation
 * and then a post; after a success the search is repeated so that the rows show the new titles.
 * Answers arrive later, when the scene may be gone or another world shown, so callbacks hold the
 * scene weakly and take the picker from it afresh. The role "none" stands for removing a title.
 */
#include "desk/console/staff_picker.hpp"

#include "core/auth/client.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/console/users_tab.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

// The keys are the role ids sent to the server and found in a player's roles. A role missing here
// would leave a blank in the button and confirmation texts, and draw also has its own list of the
// roles it offers.
const std::map<std::string, std::string> serverRoleName = {{"server_moderator", "Server Moderator"},
                                                           {"server_admin", "Server Admin"}};

namespace {
// An unknown role gives an empty string rather than its id, so callers should pass one listed in
// the map.
std::string pickerRoleName(const std::string& role) {
    auto it = serverRoleName.find(role);
    return it == serverRoleName.end() ? std::string() : it->second;
}

// Roles are kept per world, under the world's id. Callers treat an empty result as an ordinary
// player.
std::string pickerRoleIn(const json& player, const std::string& world) { return js(jm(player, "roles"), world); }

// The picker's world while it is the world shown: a role change's outcome lands in the picker only then.
latestSlot::ticket pickerHere(adminScene& s) {
    // The world's id is given only when the picker was reset for the world now selected. A picker
    // left from another world yields an empty string instead.
    return latestSlot::about(s.weak_from_this(), [](const adminScene& sc) {
        const worldsTab& t = sc.worlds;
        return t.picker.world == t.sel ? t.sel : std::string();
    });
}

// One attempt of a role change; the second carries the inactive account's confirmation.
void pickerSend(std::weak_ptr<adminScene> weak, const std::string& world, const std::string& name, json body,
                const std::string& role, bool confirmed) {
    // A confirmation can be answered after the scene has closed; then nothing is posted.
    auto sc = weak.lock();
    if (!sc) return;
    // body is this call's own copy, so the flag goes with the confirmed attempt alone.
    if (confirmed) body["confirm_inactive"] = true;
    // The ticket is taken as the request is sent, and the world, name and body travel with the
    // callback, because the picker may have moved on when the answer comes.
    sc->call("POST", worldPath(world) + "/role", body,
             sc->outcome([weak, here = pickerHere(*sc), world, name, body, role, confirmed](adminScene& sc2,
                                                                                         const adminResult& res) {
                 worldsTab& t = sc2.worlds;
                 staffPicker& p = t.picker;
                 auth::APIError api(0, "", "", "");
                 // Only this one refusal leads to a second question. Testing confirmed limits it
                 // to one: if the server refuses again with the same code, the error is reported
                 // like any other.
                 if (!res && !confirmed && asAPI(res.error(), api) && api.Code == "target_inactive") {
                     // Asked again only over the picker of that world.
                     if (!here.current()) return sc2.tell(here, name, api.Message, true, p.msg, p.bad);
                     confirm(pickerInactiveText(api.Message, role), "Give the role anyway", "danger",
                             [weak, world, name, body, role] { pickerSend(weak, world, name, body, role, true); });
                     return;
                 }
                 if (!res) return sc2.tell(here, name, adminError(res.error()), true, p.msg, p.bad);
                 sc2.tell(here, name, "Done.", false, p.msg, p.bad);
                 // The change has succeeded, but reopening the world now would pull the admin away
                 // from whatever they have since turned to.
                 if (!here.current()) return;
                 // The titles in the table come from the rows of the last search, so the search
                 // has to run again before the new role can appear.
                 t.open(sc2, world, false);
                 p.search(sc2, t);
             }));
}
}  // namespace

// At most 50 players are asked for, sorted by name; draw tells the admin when the total is larger.
std::string pickerSearchPath(const std::string& world, const std::string& q) {
    return "/api/admin/users?" + usersEncode({{"limit", "50"}, {"q", q}, {"sort", "name"}, {"world", world}});
}

// current is the role the player holds in this world, empty for none. Removal names it in the
// question, while a promotion mentions it only if there is one, so a move from one title to
// another is visible.
std::string pickerConfirmText(const std::string& worldName, const json& player, const std::string& current,
                              const std::string& role) {
    const std::string user = js(player, "username");
    if (role == "none")
        return "Remove " + user + "'s title (" + pickerRoleName(current) + ") in \"" + worldName +
               "\"?\n\nThey stay in the world as an ordinary player.";
    std::string out = "Make " + user + " " + pickerRoleName(role) + " of \"" + worldName + "\"?";
    if (!current.empty()) out += "\n\nThey are now " + pickerRoleName(current) + ".";
    out += "\n\nStaff must have two-factor login on";
    // This is a warning only, based on the row from the last search. The request can still be
    // sent, and the server decides.
    out += jb(player, "two_factor") ? "." : " and " + user + " has not turned it on, so this will be refused.";
    return out;
}

std::string pickerInactiveText(const std::string& message, const std::string& role) {
    return "WARNING: " + message + "\n\nThe account may not be watched by anyone any more, and " +
           pickerRoleName(role) + " is a position of trust.";
}

// Assigning a whole new object clears the rows, choice, message and request slot together, and a
// field added later is cleared without a change here.
void staffPicker::reset(const std::string& forWorld) { *this = staffPicker{.world = forWorld}; }

void staffPicker::search(adminScene& s, worldsTab& t) {
    // A late answer for another world's players never fills this world's picker,
    // and what was typed for another world is not searched for here.
    t.drafts.follow(t.sel);
    // The typed text is read at this point, so the drafts must already follow the selected world.
    s.callLatest(req, "GET", pickerSearchPath(t.sel, ui().kit.value("w.sp.q")), std::nullopt,
                 [](adminScene& sc, const adminResult& res) {
                     staffPicker& p = sc.worlds.picker;
                     // A failed search leaves the earlier rows in place and changes only the
                     // message.
                     if (!res) {
                         p.msg = adminError(res.error());
                         p.bad = true;
                         return;
                     }
                     // The rows are replaced, not added to. total is the server's count of matches
                     // and can exceed the number of rows received.
                     p.rows = json::array();
                     for (const auto& u : ja(*res, "users")) p.rows.push_back(jm(u));
                     p.total = ji(*res, "total");
                     if (p.rows.empty())
                         p.msg = "Nobody has joined this world yet, or no player matches.";
                     else
                         p.msg.clear();
                     p.bad = false;
                 });
}

// Nothing is posted until the confirmation is accepted. Its callback holds copies of the id, name
// and body, since m and player are references that may not last until then. The first attempt goes
// out unconfirmed, so that an inactive account can be refused and asked about.
void staffPicker::change(adminScene& s, worldsTab&, const json& m, const json& player, const std::string& role) {
    const std::string world = js(m, "id");
    const json body = {{"account", ji(player, "id")}, {"role", role}};
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    confirm(pickerConfirmText(js(m, "name"), player, pickerRoleIn(player, world), role),
            role == "none" ? "Remove staff title" : "Promote", role == "none" ? "danger" : "good",
            [weak, world, name = js(m, "name"), body, role] { pickerSend(weak, world, name, body, role, false); });
}

void staffPicker::draw(adminScene& s, worldsTab& t, pane& p, const json& m) {
    const std::string id = js(m, "id");
    if (world != id) return;  // opened for another world: nothing of it shows here
    p.h3("Players in " + js(m, "name"));
    p.input("w.sp.q", "Search this world's players: username, email or id", 380, 60);
    // The button and the Enter key in the field start the same search.
    if (p.button("Search", true) || ui().kit.submitted("w.sp.q")) search(s, t);
    p.nl();
    std::vector<trow> tr;
    for (const auto& r : rows) {
        const std::string role = pickerRoleIn(r, id);
        trow row{{ct(js(r, "username")), ct(js(r, "email")), ct(role.empty() ? "player" : roleTitle(role)),
                  ct(jb(r, "two_factor") ? "on" : "off")}};
        // The choice is matched by account id, not by position, so the highlight stays on the same
        // player when a new search reorders the rows.
        row.sel = chosen && ji(*chosen, "id") == ji(r, "id");
        tr.push_back(std::move(row));
    }
    const std::string heads[] = {"Username", "Email", "Title here", "Two-factor"};
    const double fr[] = {0.25, 0.4, 0.2, 0.15};
    // The table is built with one entry per row in the same order, so the clicked index applies to
    // rows directly; a negative index means no click.
    if (const auto c = p.table(heads, fr, tr); c.row >= 0) chosen = rows[std::size_t(c.row)];
    // With 50 rows of 132 matches this reads "Showing the first 50 of 132".
    if (std::int64_t(rows.size()) < total)
        p.text("Showing the first " + std::to_string(rows.size()) + " of " + std::to_string(total) +
                   ": search to narrow the list.",
               13, colDim);
    if (chosen) {
        // Works on a copy, so the player named here stays the same until the end of the block
        // whatever a button press does to chosen.
        const json who = *chosen;
        const std::string current = pickerRoleIn(who, id);
        p.text(js(who, "username") + ":", 14, colText);
        // The button for the title already held is disabled, while the other stays enabled, so a
        // moderator can be made an admin without removing the first title.
        for (const char* role : {"server_moderator", "server_admin"})
            if (p.button("Promote to " + pickerRoleName(role), current != role)) change(s, t, m, who, role);
        if (!current.empty() && p.button("Remove staff title", true, "danger")) change(s, t, m, who, "none");
        p.nl();
    }
    p.status(msg, bad);
}

}  // namespace desk
