// An account's profile: its request (the newest of its slot, which another
// selection makes stale) and the pane with its sections.
#include <cstdio>

#include "desk/console/admin_scene.hpp"
#include "desk/console/users_tab.hpp"

namespace desk {

// Fetches the selected account's profile and draws it as a pane of sections. reloadProfile stores
// the answer in prof, or the error in profErr, and then refreshes the account's worlds and the
// list; drawProfile picks what to show from sel, profErr and prof, in that order. The profile
// functions turn the JSON into texts and colours without drawing, while the actions, premium,
// worlds, notes and log sections draw themselves into the same pane. The first good answer after a
// selection also creates the log panel and clears the notes.
std::pair<std::string, std::string> profileNotice(const json& n) {
    const std::string sent = fmtMs(jn(n, "time"));
    if (js(n, "kind") == "towns_reclaimed") {
        std::string d = "towns deleted: Towns deleted";
        // The count is added when there is one: 3 gives "towns deleted: Towns deleted (3): invited
        // to come back and start a new town".
        if (const auto towns = ji(n, "towns"); towns > 0) d += " (" + std::to_string(towns) + ")";
        return {sent, d + ": invited to come back and start a new town"};
    }
    std::int64_t days = ji(n, "grace_days");
    // A grace period that reads as 0 is worded as 14 days.
    if (days == 0) days = 14;
    return {sent, "warning: Inactivity warning: towns will be deleted in " + std::to_string(days) +
                      " days unless they come back"};
}

std::string profileHeading(const json& pr) {
    std::string head = js(pr, "username");
    if (const auto lvl = ji(pr, "premium_level"); lvl > 0) head += "   (premium " + std::to_string(lvl) + ")";
    return head;
}

std::vector<std::pair<std::string, Color>> profileTags(const adminScene& s, const json& pr) {
    std::vector<std::pair<std::string, Color>> out;
    if (jb(pr, "banned")) out.emplace_back("BANNED", colBad);
    // The wording depends on whether the account has 2FA on: forced without it gives "2FA
    // REQUIRED, not set up yet" here and "2FA off" further down.
    if (jb(pr, "two_factor_forced"))
        out.emplace_back(jb(pr, "two_factor") ? "2FA required" : "2FA REQUIRED, not set up yet", colGold);
    if (jb(pr, "online")) out.emplace_back("current", colGood);
    // titlesOf returns a fresh list, which lives until the loop ends, so its texts can be moved
    // out.
    for (auto& t : titlesOf(s, pr)) out.emplace_back(std::move(t), colGold);
    if (jb(pr, "email_verified")) out.emplace_back("email verified", colGood);
    else out.emplace_back("email NOT verified", colBad);
    if (jb(pr, "two_factor")) out.emplace_back("2FA on", colGood);
    else out.emplace_back("2FA off", colDim);
    return out;
}

std::string profileBanLine(const json& pr) {
    const json& ban = jm(pr, "ban");
    if (ban.empty()) return "";
    std::string line = "Banned " + fmtMs(jn(ban, "at"));
    // Who and why are each left out when absent: by 7 with the reason "spam" ends in " by account
    // #7: spam", and with neither the line is just the time.
    if (const auto by = ji(ban, "by"); by > 0) line += " by account #" + std::to_string(by);
    if (const auto why = js(ban, "reason"); !why.empty()) line += ": " + why;
    return line;
}

std::vector<std::pair<std::string, std::string>> profileRows(const json& pr) {
    std::vector<std::pair<std::string, std::string>> out;
    out.emplace_back("Account id", js(pr, "id"));
    out.emplace_back("Email", js(pr, "email"));
    out.emplace_back("Joined", fmtMs(jn(pr, "created")));
    const double last = jn(pr, "last_login"), seen = jn(pr, "last_seen");
    // Being online outranks the stored time, so an active account shows no date here.
    out.emplace_back("Last login", jb(pr, "online") ? "current (active now)" : last > 0 ? fmtMs(last) : "never");
    out.emplace_back("Last seen", seen > 0 ? fmtMs(seen) : "- (not since the login server started)");
    std::string worlds;
    for (const auto& w : ja(pr, "worlds")) worlds += (worlds.empty() ? "" : ", ") + js(w);
    out.emplace_back("Worlds", worlds.empty() ? "none" : worlds);
    out.emplace_back("Known devices", js(pr, "known_devices"));
    std::string addrs;
    for (const auto& a : ja(pr, "addresses"))
        addrs += (addrs.empty() ? "" : "\n") + js(a, "ip") + " (last " + fmtMs(jn(a, "last")) + ")";
    out.emplace_back("Addresses used", addrs.empty() ? "none recorded yet" : addrs);
    out.emplace_back("Recovery codes left", js(pr, "recovery_codes_left"));
    const auto trusted = ji(pr, "trusted_devices");
    out.emplace_back("Remembered devices",
                     trusted < 1 ? "none" : std::to_string(trusted) + " (skip the 2FA code until their days are up)");
    if (jb(pr, "two_factor_setup_pending")) out.emplace_back("2FA setup", "started, not finished");
    return out;
}

void usersTab::reloadProfile(adminScene& s) {
    // Copied because sel may have changed by the time the answer comes; the log panel below is
    // made for the account that was asked about.
    const std::int64_t id = sel;
    // Another account shown now, or this one asked for again: the answer is stale.
    s.callLatest(profReq, "GET", "/api/admin/users/" + std::to_string(id), std::nullopt,
                 [id](adminScene& sc, const adminResult& res) {
                     usersTab& t = sc.users;
                     if (!res) {
                         // Dropped on a failed reload too, so that no old profile stays usable
                         // beside the error.
                         t.prof.reset();
                         t.profErr = adminError(res.error());
                         return;
                     }
                     t.prof = jm(*res, "user");
                     t.profErr.clear();
                     std::map<std::string, std::string> names;
                     for (const auto& [w, name] : jm(*res, "world_names").items()) names[w] = js(name);
                     // Filed under fromProfile, apart from the names the list's answer files under
                     // fromUsers.
                     sc.worldName.replace(worldNames::fromProfile, std::move(names));
                     if (!t.logs) {
                         // The first answer after a selection: its log panel, and the notes start over.
                         std::vector<std::string> worlds;
                         for (const auto& w : ja(*t.prof, "worlds")) worlds.push_back(js(w));
                         t.logs = newLogPanel("u.log", {{"account", {std::to_string(id)}}}, std::move(worlds));
                         // This resets the notes' loaded flag, and the next draw then asks for the
                         // first page.
                         t.notes.clear();
                     }
                     t.loadWorldsOf(sc);
                     // The list is asked for again as well, so that the account's row follows a
                     // change such as a ban or a new premium level. The list's own load does not
                     // reload the profile, so the two do not chase each other.
                     t.load(sc);
                 });
}

void usersTab::drawProfile(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "u.prof", r);
    if (sel == 0) {
        p.text("Choose an account in the list.", 13, colDim);
    } else if (!profErr.empty()) {
        // Tested before prof: a failed request leaves prof empty as well, and "Loading..." would
        // then hide the error.
        p.text(profErr, 14, colBad);
    } else if (!prof) {
        p.text("Loading...", 13, colDim);
    } else {
        // A copy: a click below may replace the profile.
        const json pr = *prof;
        // Comes before the note and balance fields are drawn, as what is typed in them belongs to
        // one account.
        drafts.follow(std::to_string(sel));
        p.h2(profileHeading(pr));
        p.nl();
        for (const auto& [t, c] : profileTags(s, pr)) p.tag(t, c);
        p.nl();
        if (const std::string ban = profileBanLine(pr); !ban.empty()) p.text(ban, 14, colBad);
        p.nl();
        drawActions(s, p, pr);
        p.nl();
        // A message set by drawPremium further down appears here on the next draw, as this line
        // has been drawn by then.
        p.status(msg, msgBad);
        p.h3("Profile");
        for (const auto& [k, v] : profileRows(pr)) p.kv(k, v);
        drawPremium(s, p, pr);
        const auto titles = titlesOf(s, pr);
        if (!titles.empty()) {
            p.h3("Staff titles");
            for (const auto& t : titles) p.text(t, 14, colText);
            p.text("Staff accounts must have two-factor login on; until it is, their staff powers are refused.", 13,
                   colDim);
        }
        // Refers into the copy pr, so the sessions and their indexes hold for the rest of this
        // draw even when a click changes prof.
        const json& sessions = ja(pr, "sessions");
        p.h3("Logged-in sessions (" + std::to_string(sessions.size()) + ")");
        if (sessions.empty()) {
            p.text("No live sessions.", 13, colDim);
        } else {
            std::vector<trow> trs;
            for (const auto& se : sessions) {
                const std::string label = js(se, "label");
                trs.push_back({{ct(label.empty() ? "(unnamed)" : label), ct(fmtMs(jn(se, "created"))),
                                ct(fmtMs(jn(se, "expires"))), cb("Log out", "danger")}});
            }
            static const std::string heads[] = {"Device", "Since", "Expires", ""};
            static const double fr[] = {0.5, 0.18, 0.18, 0.14};
            const tableClick hit = p.table(heads, fr, trs);
            // Column 3 is the "Log out" cell. A negative row becomes a huge index in the cast and
            // fails the bound.
            if (hit.col == 3 && std::size_t(hit.row) < sessions.size()) {
                const json& se = sessions[std::size_t(hit.row)];
                // An entry that is not an object is replaced by an empty one, so askLogout gets an
                // object in either case.
                const json one = se.is_object() ? se : json::object();
                askLogout(s, pr, &one);
            }
            if (sessions.size() > 1) {
                p.nl();
                // A null session stands for all devices. With a single session the button is left
                // out, as that row's own "Log out" covers it.
                if (p.button("Log out all devices", true, "danger")) askLogout(s, pr, nullptr);
            }
        }
        p.h3("Worlds");
        drawWorldsOf(s, p, pr);
        const json& notices = ja(pr, "notices");
        p.h3("Notices sent (" + std::to_string(notices.size()) + ")");
        if (notices.empty()) {
            p.text("No notices have been sent to this account.", 13, colDim);
        } else {
            std::vector<trow> trs;
            for (const auto& n : notices) {
                const auto [sent, what] = profileNotice(jm(n));
                trs.push_back({{ct(sent), ct(what), ct(worldLabel(s, js(jm(n), "world")))}});
            }
            static const std::string heads[] = {"Sent", "Notice", "World"};
            static const double fr[] = {0.2, 0.62, 0.18};
            p.table(heads, fr, trs);
        }
        p.h3("Notes");
        notes.draw(s, p);
        p.h3("Log entries about this account");
        if (logs) logs->draw(s, p);
    }
    p.end();
}

}  // namespace desk
