// The changes an admin makes to an account: each asked first, posted for the
// account it was asked about; its outcome is told, on the profile while that
// account is still the one shown, else on the status line with its name.
#include "desk/console/admin_scene.hpp"
#include "desk/console/users_tab.hpp"

namespace desk {

namespace {
std::string actionsCount(const json& ans, const char* key) { return std::to_string(ji(ans, key)); }
}  // namespace

// path is a suffix below the selected account: "/ban" with sel 42 posts to
// /api/admin/users/42/ban. ok turns the server's answer into the text of success.
void usersTab::change(adminScene& s, std::string path, json body, std::function<std::string(const json&)> ok) {
    post(s, "/api/admin/users/" + std::to_string(sel) + path, std::move(body), std::move(ok));
}

// Takes the full path, so it also serves requests that do not name the account in their address.
// The previous outcome is cleared first, so an old message cannot be mistaken for the result of
// this request. If no profile is loaded, the outcome uses the account number, such as "#42", as
// its name.
void usersTab::post(adminScene& s, std::string path, json body, std::function<std::string(const json&)> ok) {
    msg.clear();
    msgBad = false;
    // The account it is for, by name where the outcome comes after another is shown.
    const std::string name = prof ? js(*prof, "username") : "#" + std::to_string(sel);
    // The ticket and name are fixed when the request is sent, which lets the answer be told about
    // the right account even after another has been opened.
    s.call("POST", std::move(path), std::move(body),
           s.outcome([here = s.about(&adminScene::users), name, ok = std::move(ok)](adminScene& sc,
                                                                                 const adminResult& res) {
               usersTab& t = sc.users;
               if (!res) return sc.tell(here, name, adminError(res.error()), true, t.msg, t.msgBad);
               // ok may be an empty function; the success is then told with an empty text.
               sc.tell(here, name, ok ? ok(*res) : std::string(), false, t.msg, t.msgBad);
               // The reload brings the flags and button labels up to date after a change. It is
               // skipped once another account is shown, as the profile on screen is then not the
               // one that changed.
               if (here.current()) t.reloadProfile(sc);
           }));
}

// Serves both directions, depending on whether the profile says the account is banned now. The box
// also asks for a reason, which may be left empty and is posted either way.
void usersTab::askBan(adminScene& s, const json& pr) {
    const std::string name = js(pr, "username");
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    const bool banned = jb(pr, "banned");
    // Shared by both questions. banned is the state when the question was asked, and the request
    // carries the opposite as an explicit value, not as a toggle, so sending it twice asks for the
    // same state. A dismissed box arrives with ok false and posts nothing.
    auto done = [weak, name, banned](bool ok, const std::string& reason) {
        auto sp = weak.lock();
        if (!sp || !ok) return;
        sp->users.change(*sp, "/ban", {{"banned", !banned}, {"reason", reason}}, [name, banned](const json& ans) {
            if (banned) return "Done: " + name + " is no longer banned.";
            std::string out = "Done: " + name + " is banned";
            // The session count is mentioned only when positive: with 3 the text ends "is banned
            // and 3 session(s) were ended.", with 0 it ends "is banned."
            if (ji(ans, "sessions_ended") > 0) out += " and " + actionsCount(ans, "sessions_ended") + " session(s) were ended";
            return out + ".";
        });
    };
    if (banned)
        ask("Unban \"" + name + "\"?\n\nThey can log in again. Their characters and data were kept. Your reason goes on their notes.",
            "Unban account", "good", true, "Why (optional)", done);
    else
        ask("Ban \"" + name +
                "\"?\n\nThey are logged out of every device at once (in every world too) and cannot log in until you "
                "unban them. Their characters and data are kept. Your reason goes on their notes. Every device and "
                "address they have used is added to the review list for admins to look at (nothing is blocked).",
            "Ban account", "danger", true, "Reason (optional, goes on their notes)", done);
}

// Asks to lift the requirement if it is in force, otherwise to impose it. Each branch posts a
// fixed enabled value, so the request matches the question the admin read.
void usersTab::askForce(adminScene& s, const json& pr) {
    const std::string name = js(pr, "username");
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    if (jb(pr, "two_factor_forced")) {
        confirm("Stop requiring two-factor login for \"" + name + "\"?", "Stop requiring", "good", [weak, name] {
            if (auto sp = weak.lock())
                sp->users.change(*sp, "/force-2fa", {{"enabled", false}}, [name](const json&) {
                    return "Done: two-factor login is no longer required of " + name + ".";
                });
        });
        return;
    }
    // The middle of the text depends on whether the account already uses two-factor login. If so,
    // the admin learns that nothing changes at once; if not, that the user's work is interrupted.
    confirm("Force two-factor login for \"" + name +
                "\"?\n\nUntil they turn two-factor login on they can do nothing but set it up and log out, on the "
                "login server and in every world. " +
                (jb(pr, "two_factor")
                     ? "They already have it on, so nothing changes for them now; they just cannot switch it off."
                     : "Everything they do stops at once if they are signed in."),
            "Force 2FA", "danger", [weak, name] {
                if (auto sp = weak.lock())
                    sp->users.change(*sp, "/force-2fa", {{"enabled", true}},
                                     [name](const json&) { return "Done: " + name + " must turn two-factor login on."; });
            });
}

// A null session means every device, otherwise just the one given. The session is read before this
// returns, and the callback keeps only a copy of its id, so the pointer need not outlive the call.
void usersTab::askLogout(adminScene& s, const json& pr, const json* session) {
    const std::string name = js(pr, "username");
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    // Both kinds of request are answered with a count under "revoked", so one text serves for a
    // single device and for all of them.
    auto ended = [](const json& ans) { return "Done: " + actionsCount(ans, "revoked") + " session(s) ended."; };
    if (!session) {
        confirm("Log \"" + name + "\" out of ALL devices?\n\nEvery session ends at once; they must log in again everywhere.",
                "Log out everywhere", "danger", [weak, ended] {
                    if (auto sp = weak.lock()) sp->users.change(*sp, "/sessions/revoke", {{"all", true}}, ended);
                });
        return;
    }
    std::string label = js(*session, "label");
    if (label.empty()) label = "(unnamed device)";
    const std::string sid = js(jat(*session, "id"));
    confirm("Log \"" + name + "\" out of this device?\n\n" + label + "\nSince " + fmtMs(jn(*session, "created")) +
                "\n\nIf they are using it now they must log in again.",
            "Log out this device", "danger", [weak, ended, sid] {
                if (auto sp = weak.lock()) sp->users.change(*sp, "/sessions/revoke", {{"session", sid}}, ended);
            });
}

// Decides which buttons there are without drawing them. Each entry holds an id, a label, whether
// it is enabled and its style; drawActions picks the handler by the id, so a new id needs a branch
// there too.
std::vector<userAction> userActions(const adminScene& s, const json& pr) {
    std::vector<userAction> out;
    const bool banned = jb(pr, "banned");
    // Nobody bans their own account; lifting a ban stays possible.
    const bool self = ji(pr, "id") == s.selfID && s.selfID != 0;
    // An admin's own account, say id 7 with selfID 7, gets a disabled ban button, but an enabled
    // unban button if it is banned. A selfID of 0 means the admin's own id is not known, and no
    // account is then treated as their own.
    out.push_back({"ban", banned ? "Unban account" : "Ban account", banned || !self, banned ? "good" : "danger"});
    const bool forced = jb(pr, "two_factor_forced");
    // Accounts with a title are not offered the force button. If the requirement is already set on
    // one, the button still appears so that it can be lifted.
    if (titlesOf(s, pr).empty() || forced)
        out.push_back({"force", forced ? "Stop requiring 2FA" : "Force 2FA", true, forced ? "good" : "danger"});
    // The button stays in place but is disabled when there are no remembered devices to forget.
    out.push_back({"forget", "Forget remembered devices", ji(pr, "trusted_devices") > 0, ""});
    const bool support = jb(pr, "support_access");
    out.push_back({"support", support ? "Remove support access" : "Give support access", true, support ? "danger" : ""});
    return out;
}

// Draws the buttons and starts the question for the one pressed. The click is only noted inside
// the loop and acted on afterwards, so the remaining buttons are still drawn in that frame.
void usersTab::drawActions(adminScene& s, pane& p, const json& pr) {
    std::string clicked;
    for (const auto& a : userActions(s, pr))
        if (p.button(a.label, a.enabled, a.kind)) clicked = a.what;
    if (clicked == "ban") return askBan(s, pr);
    if (clicked == "force") return askForce(s, pr);
    const std::string name = js(pr, "username");
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    if (clicked == "forget")
        confirm("Make \"" + name +
                    "\" forget its remembered devices?\n\nThe 2FA code is asked for again on every device (the "
                    "password is needed as always).",
                "Forget devices", "danger", [weak] {
                    // An empty object is sent, since the path already says which account and what
                    // to do.
                    if (auto sp = weak.lock())
                        sp->users.change(*sp, "/forget-devices", json::object(), [](const json& ans) {
                            return "Done: " + actionsCount(ans, "forgotten") + " remembered device(s) forgotten.";
                        });
                });
    // Everything below is for the support button; without a click on it the frame ends here.
    if (clicked != "support") return;
    const bool support = jb(pr, "support_access");
    // give is settled when the question is put, so the request and its success text both match
    // what was confirmed. The same callback serves granting and removing.
    auto post = [weak, name, give = !support] {
        auto sp = weak.lock();
        if (!sp) return;
        sp->setStatus("", false);
        // Uses post rather than change because this address is not below the account's own path;
        // the account is named by its username in the body instead.
        sp->users.post(*sp, "/api/admin/support-access", json{{"username", name}, {"enabled", give}},
                       [name, give](const json&) {
                           return "Done: " + name + " " + (give ? "now has" : "no longer has") + " support access.";
                       });
    };
    if (support)
        confirm("Take support access away from \"" + name + "\"? Their support view ends at once.", "Remove", "danger",
                post);
    else
        confirm("Give \"" + name +
                    "\" support access?\n\nThey can switch to the support view (the staff tools). Entering it "
                    "asks for their password and an authenticator code again, and it lapses after 12 hours. "
                    "Staff must have two-factor login on.",
                "Give", "good", post);
}

}  // namespace desk
