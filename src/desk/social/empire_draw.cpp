// The Empire tab's views: the way into an empire, the own empire with its
// editing, roster, invitations, wars, pacts, marks and log.
#include <cstdio>

#include "platform/json.hpp"

#include "desk/social/social_window.hpp"
#include "desk/social/empire.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_empire.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/modal.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {

// Posts with no follow-up of its own: empPost shows the outcome in the status line and loads the
// tab again after a success. Nothing here locks or empties an input field; requests that need that
// go through empSendField.
void send(socialEmpire& s, const empReq& r) { s.empPost(r.path, r.body, r.ok); }

// The kit's confirmation; OK runs act while the window lives.
void askFirst(socialEmpire& s, const empAsk& a, std::function<void(socialEmpire&)> act) {
    // The question can still be open when the tab is gone, so it holds only a weak pointer and an
    // OK after that does nothing. What act needs must be captured by value, because it runs after
    // the drawing call that made it has returned.
    confirm(a.text, a.ok, a.kind, [weak = s.weak_from_this(), act = std::move(act)] {
        if (auto self = weak.lock()) act(*self);
    });
}

// Fills a field without losing the limit it takes on its first use.
void fill(std::string_view id, std::string_view label, int max, std::string_view v) {
    // The order matters: field sets the label and limit, then setValue puts the text in. Callers
    // pass the same label and limit as the p.input that draws the field, such as 6 for a tag.
    ui().kit.field(id, label, max);
    ui().kit.setValue(id, v);
}

// The separator goes in front of each text but the first: "NR" and "XY" with ", " give "NR, XY",
// one text stands alone and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& v, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += sep;
        out += v[i];
    }
    return out;
}

}  // namespace

void socialEmpire::drawEmpire(Image& dst, const rect& body) {
    pane p = beginPane(dst, "soc.empire", body);
    // empireReload sets both only when an answer arrives. A first load that fails therefore leaves
    // this text standing, with the error in the status line, while a later failure keeps the last
    // good empire on screen.
    if (!st_.loaded || !st_.data) {
        p.text("Loading...", 13, colDim);
        return p.end();
    }
    // The views below work on references into this json. A reload puts a new object in st_.data
    // instead of changing this one, so callbacks that run later take copies of ids, tags and
    // requests, not references.
    const json& answer = *st_.data;
    const json& e = jm(answer, "empire");
    // An empty "empire" object is how the answer says that the player belongs to none.
    if (!e.empty()) drawMyEmpire(p, e);
    else drawNoEmpire(p, answer);
    p.end();
}

void socialEmpire::drawNoEmpire(pane& p, const json& answer) {
    p.h3("You are in no empire");
    const json& invs = ja(answer, "invitations");
    if (!invs.empty()) {
        p.h3("Invitations");
        for (const auto& inv : invs) {
            p.nl();
            char buf[512];
            // A line longer than 511 bytes is cut, not written past the buffer. The strings behind
            // the c_str() calls live until the end of this statement, which is long enough for
            // snprintf.
            std::snprintf(buf, sizeof buf, "[%s] %s  (%s), invited by %s", js(inv, "tag").c_str(),
                          js(inv, "name").c_str(), plural(ji(inv, "members"), "member", "members").c_str(),
                          js(inv, "sender").c_str());
            p.label(buf, colText);
            std::uint64_t id = idOf(jat(inv, "empire"));
            if (p.button("Accept", true, "good")) send(*this, empAccept(id));
            if (p.button("Decline", true)) send(*this, empDecline(id));
            if (p.link("Look at it")) {
                // Rankings takes over from here: the tab is switched first, then told to show the
                // empire with this tag.
                win.setSocialTab(socRank);
                win.rankings().rankEmpire(js(inv, "tag"));
            }
        }
        p.nl();
    } else {
        p.text("Nobody has invited you. The Rankings tab lists the empires open to join; ask one's leader to invite you.",
               13, colDim);
    }
    p.h3("Found an empire");
    p.text("You become its leader. Leaving an empire (or being removed) means waiting 24 hours before you can found or "
           "join another.",
           13, colDim);
    p.input("emp.name", "Name", 320, 40);
    p.input("emp.tag", "Tag (short)", 120, 6);
    bool priv = p.checkbox("emp.private", "Private (not listed in the directory)", false);
    p.nl();
    // Read after the inputs are drawn; these copies feed the button's state, the question and the
    // request alike.
    std::string name = ui().kit.value("emp.name"), tag = ui().kit.value("emp.tag");
    // The request is built at the press, not at OK, so the name, tag and private flag sent are
    // those that stood in the form when the question was asked.
    if (p.button("Found the empire", !name.empty() && !tag.empty(), "good"))
        askFirst(*this, empFoundAsk(name, tag), [r = empCreate(name, tag, priv)](socialEmpire& s) { send(s, r); });
}

void socialEmpire::drawMyEmpire(pane& p, const json& e) {
    const std::string tag = js(e, "tag"), powers = js(e, "my_powers");
    const bool leader = jb(e, "is_leader");
    p.h2("[" + tag + "] " + js(e, "name"));
    p.kv("Leader", js(e, "leader"));
    p.kv("Members", std::to_string(ji(e, "members")));
    char buf[96];
    // The cast makes the score match %lld whatever integer type ji returns. Power is rounded to a
    // whole number, so a score of 1200 and a power of 56.7 read "1200  /  57".
    std::snprintf(buf, sizeof buf, "%lld  /  %.0f", (long long)ji(e, "score"), jn(e, "power"));
    p.kv("Score and power", buf);
    p.kv("Your powers", powers.empty() ? std::string("none")
                                       : powers + "   (I invite, D diplomacy, K remove members, R edit, F forums, "
                                                  "P powers, X disband)");
    if (std::string msg = js(e, "message"); !msg.empty()) {
        p.nl();
        p.gap(4);
        p.text("The emperor says: " + msg, 14, colGold);
    }
    if (std::string prof = js(e, "profile"); !prof.empty()) p.text(prof, 13, colDim);
    p.nl();
    p.gap(6);
    // No member is chosen at this point, hence the false. Only leave, dissolve and leaderNote are
    // used from this result; the rights over a chosen member are worked out again in drawRoster.
    auto rights = empRightsOf(powers, leader, false);
    if (p.button("Leave the empire", rights.leave, "danger"))
        askFirst(*this, empLeaveAsk(tag), [](socialEmpire& s) { send(s, empLeave()); });
    if (p.button("Dissolve the empire", rights.dissolve, "danger"))
        askFirst(*this, empDissolveAsk(tag), [](socialEmpire& s) { send(s, empDisband()); });
    // The leader finds Leave disabled; the note says why and what to do instead.
    if (rights.leaderNote)
        p.text("The leader cannot leave: hand the empire over by setting another member's powers, or dissolve it.", 13,
               colDim);
    // Each section checks the rights for itself. Editing and invitations vanish without the right,
    // while wars, pacts and marks stay readable for every member and only have their action
    // buttons disabled.
    drawEmpireEdit(p, e, powers, leader);
    drawRoster(p, e, powers, leader);
    drawInvites(p, e, powers);
    drawWars(p, e, powers);
    drawPacts(p, e, powers);
    drawMarks(p, e, powers);
    auto log = empLogLines(jat(e, "log"));
    if (!log.empty()) {
        p.h3("Log");
        for (const auto& l : log) p.text(l, 13, colDim);
    }
}

void socialEmpire::drawEmpireEdit(pane& p, const json& e, const std::string& powers, bool leader) {
    auto rights = empRightsOf(powers, leader, false);
    // Three separate rights are at work: this one opens the section, editButton enables the button
    // for name, tag and profile, and message shows or hides the message field.
    if (!rights.editSection) return;
    p.h3("Edit the empire");
    auto& st = st_;
    if (st.editing) {
        p.input("emp.ename", "Name", 320, 40);
        p.input("emp.etag", "Tag", 120, 6);
        p.input("emp.eprofile", "Profile (shown to everyone)", 640, 400);
        p.nl();
        // The editor closes at the press, without waiting for the answer. The texts are still in
        // the kit's fields, so they can be read after the flag is cleared.
        if (p.button("Save", true, "good")) {
            st.editing = false;
            send(*this,
                 empEdit(ui().kit.value("emp.ename"), ui().kit.value("emp.etag"), ui().kit.value("emp.eprofile")));
        }
        // Cancel leaves the typed texts in the kit's fields. They do not come back, because
        // opening the editor fills all three again from the loaded empire.
        if (p.button("Cancel", true)) st.editing = false;
    } else if (p.button("Edit name, tag and profile", rights.editButton)) {
        // The fields are filled only at this press. Filling them on each draw would overwrite what
        // the member is typing.
        st.editing = true;
        fill("emp.ename", "Name", 40, js(e, "name"));
        fill("emp.etag", "Tag", 6, js(e, "tag"));
        fill("emp.eprofile", "Profile (shown to everyone)", 400, js(e, "profile"));
    }
    if (rights.message) {
        p.nl();
        // empireReload registers this same field with the same label and limit and fills it after
        // a load, unless it has the focus. No text is needed for the button, so an empty message
        // can be sent too.
        p.input("emp.msg", "The emperor's message (shown to every member)", 640, 300);
        if (p.button("Set the message", true)) send(*this, empMessage(ui().kit.value("emp.msg")));
    }
}

void socialEmpire::drawRoster(pane& p, const json& e, const std::string& powers, bool leader) {
    p.h3("Members");
    auto& st = st_;
    const json& roster = ja(e, "roster");
    std::vector<trow> rows;
    const json* chosen = nullptr;
    // Every roster entry adds exactly one row, in order, so that the row number of a click can be
    // used as an index into the roster. Skipping an entry here would make clicks choose the wrong
    // member.
    for (const auto& m0 : roster) {
        const json& m = jm(m0);
        std::string name = js(m, "handle") + (jb(m, "leader") ? "  (leader)" : "");
        // A sel of 0 means nobody is chosen. Without that test, an entry with no usable id, which
        // idOf also turns into 0, would count as chosen.
        bool on = st.sel != 0 && idOf(jat(m, "player")) == st.sel;
        // Only the id is kept between draws; this pointer is found afresh each time. The choice
        // thus survives a reload, and a member who has left the roster is simply no longer found.
        if (on) chosen = &m;
        rows.push_back({{ct(name), ct(js(m, "powers")), ct(std::to_string(ji(m, "score")))}, on});
    }
    static const std::string heads[] = {"Member", "Powers", "Score"};
    static const double fr[] = {0.5, 0.25, 0.25};
    // The rows were marked before the click is known, so a newly clicked row is highlighted from
    // the next draw on, while the details below already show the new member.
    auto click = p.table(heads, fr, rows);
    if (!roster.empty())
        p.text("Powers: I invite, D diplomacy, K remove members, R edit, F forums, P powers, X disband.", 13, colDim);
    if (click.row >= 0 && std::size_t(click.row) < roster.size()) {
        const json& m = jm(roster[std::size_t(click.row)]);
        st.sel = idOf(jat(m, "player"));
        // Filled on the click alone, so letters typed afterwards are not overwritten by the next
        // draw.
        fill("emp.powers", "Powers (letters from IDKRF)", 8, js(m, "powers"));
        chosen = &m;
    }
    if (!chosen) return;
    const json& m = *chosen;
    const std::string handle = js(m, "handle");
    const std::uint64_t who = idOf(jat(m, "player"));
    // Asked again with the chosen member's leader flag, since kick and setPowers depend on whom
    // they would be used on.
    auto rights = empRightsOf(powers, leader, jb(m, "leader"));
    p.nl();
    p.gap(4);
    p.text("Chosen: " + handle, 14, colGold);
    p.nl();
    if (p.button("Profile", true)) {
        win.setSocialTab(socRank);
        win.rankings().openProfile(std::int64_t(who), handle);
    }
    // The player id is fixed in the request at the press, so choosing another row before OK cannot
    // change who is removed.
    if (p.button("Remove from the empire", rights.kick, "danger"))
        askFirst(*this, empKickAsk(handle), [r = empKick(who, handle)](socialEmpire& s) { send(s, r); });
    if (rights.setPowers) {
        p.input("emp.powers", "Powers (letters from IDKRF)", 200, 8);
        p.lower(20);
        if (p.button("Set powers", true, "good")) send(*this, empPowers(who, ui().kit.value("emp.powers")));
    }
    p.nl();
}

void socialEmpire::drawInvites(pane& p, const json& e, const std::string& powers) {
    if (!hasPower(powers, 'I')) return;
    p.h3("Invitations");
    p.input("emp.invite", "Invite a player (name)", 260, 40);
    // False while an earlier invitation from this field is still unanswered, so the button is
    // disabled until the answer frees the field.
    bool typed = !ui().kit.value("emp.invite").empty() && empFieldFree("emp.invite");
    p.lower(20);
    // Submitting the field does not look at typed. It needs no test here: empSendInvite ignores an
    // empty name and empSendField drops a second request while one is under way.
    if (p.button("Invite", typed, "good") || ui().kit.submitted("emp.invite")) empSendInvite();
    for (const auto& inv : ja(e, "invites")) {
        p.nl();
        p.label(js(inv, "handle") + " (invited by " + js(inv, "sender") + ", " + socTime(ji(inv, "at")) + ")", colText);
        if (p.button("Withdraw", true)) send(*this, empInviteCancel(idOf(jat(inv, "player"))));
    }
    p.nl();
}

void socialEmpire::drawWars(pane& p, const json& e, const std::string& powers) {
    const bool d = hasPower(powers, 'D');
    p.h3("War");
    p.text("A war is declared by one empire and needs no agreement. Empires you declare war on are your enemies on the "
           "maps and in the warnings.",
           13, colDim);
    // These are the wars this empire declared; those declared by others come in at_war_with_us and
    // are listed at the end, with no button, as only the other side can take them back.
    const json& wars = ja(e, "diplomacy");
    if (wars.empty()) p.text("Your empire has declared war on nobody.", 13, colDim);
    for (const auto& war : wars) {
        p.nl();
        p.label("At war with [" + js(war, "tag") + "] " + js(war, "name"), colBad);
        if (p.button("Take back", d)) send(*this, empPeace(js(war, "tag")));
    }
    p.nl();
    p.input("emp.war", "Declare war on (empire tag)", 200, 6);
    std::string tag = ui().kit.value("emp.war");
    p.lower(20);
    // OK goes through empDeclareWar and not send, so the field is locked until the answer and
    // emptied after a success if its text is still the same.
    if (p.button("Declare war", d && !tag.empty() && empFieldFree("emp.war"), "danger"))
        askFirst(*this, empWarAsk(tag), [](socialEmpire& s) { s.empDeclareWar(); });
    std::vector<std::string> us;
    for (const auto& w : ja(e, "at_war_with_us")) us.push_back("[" + js(w, "tag") + "]");
    if (!us.empty()) {
        p.nl();
        p.text("At war with us: " + joined(us, ", "), 14, colBad);
    }
}

void socialEmpire::drawPacts(pane& p, const json& e, const std::string& powers) {
    const bool d = hasPower(powers, 'D');
    auto& st = st_;
    // Makes one of the two kind buttons below show as selected from the first draw. empProposePact
    // falls back to the same kind.
    if (st.pactKind.empty()) st.pactKind = "alliance";
    p.h3("Alliances and non-aggression pacts");
    const json& offers = ja(e, "pact_offers");
    const json& pacts = ja(e, "pacts");
    for (const auto& o : offers) {
        p.nl();
        // A pact still forming was "proposed", an existing one "invited" this empire. A forming
        // "nap" from Mira with NR in it and XY asked reads "nap proposed by Mira: in it NR; still
        // to answer XY".
        p.label(js(o, "kind") + " " + (jb(o, "forming") ? "proposed" : "invited") + " by " + js(o, "sender") +
                    ": in it " + joined(strs(jat(o, "members")), ", ") + "; still to answer " +
                    joined(strs(jat(o, "invited")), ", "),
                colGold);
        std::uint64_t id = idOf(jat(o, "pact"));
        if (p.button("Accept", d, "good")) send(*this, empPact("accept", id));
        if (p.button("Decline", d)) send(*this, empPact("decline", id));
    }
    if (offers.empty() && pacts.empty()) p.text("Your empire is in no pact.", 13, colDim);
    for (const auto& pact : pacts) {
        // An offer carries its pact's id under "pact", a pact under "id"; both end up in the same
        // empPact requests.
        const std::uint64_t id = idOf(jat(pact, "id"));
        p.nl();
        p.gap(4);
        // powersText is used here only for its upper-casing: "nap" is shown as "NAP".
        std::string kind = powersText(js(pact, "kind"));
        // Forming is tested first and wins over active.
        std::string state = jb(pact, "forming")  ? "forming (binds nobody until all agree)"
                             : jb(pact, "active") ? "in force"
                                                  : "not in force";
        std::vector<std::string> members;
        for (const auto& m : ja(pact, "members"))
            members.push_back("[" + js(m, "tag") + "]" + (jn(m, "leaving") > 0 ? " (leaving)" : ""));
        p.text(kind + ", " + state + ": " + joined(members, "  "), 14, colText);
        if (p.button("Leave", d, "danger"))
            askFirst(*this, empPactLeaveAsk(), [id](socialEmpire& s) { send(s, empPact("leave", id)); });
        for (const auto& inv : ja(pact, "invites")) {
            p.nl();
            const std::string tag = js(inv, "tag");
            auto waiting = strs(jat(inv, "waiting"));
            const bool mine = jb(inv, "mine_approved");
            p.label("Invited: [" + tag + "] " + js(inv, "name") + " (waiting for " + joined(waiting, ", ") + ")",
                    colDim);
            // With others still to answer and our approval given, Approve is disabled but Reject
            // still works. Once nobody is waited for and we have approved, both disappear and only
            // the withdrawal is left.
            if (!waiting.empty() || !mine) {
                if (p.button("Approve", d && !mine, "good")) send(*this, empPactAnswer("approve", id, tag));
                if (p.button("Reject", d)) send(*this, empPactAnswer("reject", id, tag));
            }
            if (p.button("Withdraw invitation", d)) send(*this, empPactAnswer("invite/cancel", id, tag));
        }
        p.nl();
        // One field per pact, for example "emp.pinv.7" for pact 7, so that text and lock are not
        // shared between pacts. empPactInviteFrom builds the same id to read the text; change both
        // together.
        std::string fid = "emp.pinv." + std::to_string(id);
        p.input(fid, "Invite another empire to it (tag)", 220, 6);
        p.lower(20);
        if (p.button("Invite to the pact", d && !ui().kit.value(fid).empty() && empFieldFree(fid)))
            empPactInviteFrom(id);
    }
    p.nl();
    p.gap(6);
    p.label("Form a new:", colDim);
    // Choosing a kind sends nothing, so it needs no right; the kind is used when the proposal is
    // sent.
    if (p.button("Alliance", true, st.pactKind == "alliance" ? selectedKind : "")) st.pactKind = "alliance";
    if (p.button("Non-aggression pact", true, st.pactKind == "nap" ? selectedKind : "")) st.pactKind = "nap";
    p.nl();
    p.input("emp.ptags", "Empires to invite (tags, separated by commas)", 420, 80);
    p.lower(20);
    if (p.button("Propose it", d && !ui().kit.value("emp.ptags").empty() && empFieldFree("emp.ptags"), "good"))
        empProposePact();
}

void socialEmpire::drawMarks(pane& p, const json& e, const std::string& powers) {
    const bool d = hasPower(powers, 'D');
    p.h3("Marks");
    p.text("A mark colours an empire or a player for all your members and asks for a confirmation before an attack. It "
           "changes no rule.",
           13, colDim);
    for (const auto& m : ja(e, "marks")) {
        p.nl();
        p.label(markLine(m), colText);
        if (p.button("Remove", d)) send(*this, empUnmark(m));
    }
    p.nl();
    p.input("emp.mtag", "Empire tag", 160, 6);
    // One condition for both buttons: the diplomacy right and some text. They use send, so the tag
    // stays in the field afterwards.
    bool tag = d && !ui().kit.value("emp.mtag").empty();
    p.lower(20);
    if (p.button("Mark the empire friendly", tag, "good"))
        send(*this, empMarkEmpire(ui().kit.value("emp.mtag"), "friendly"));
    p.lower(20);
    if (p.button("Mark the empire do not attack", tag))
        send(*this, empMarkEmpire(ui().kit.value("emp.mtag"), "do_not_attack"));
    p.nl();
    p.input("emp.mplayer", "Player name", 220, 40);
    bool who = d && !ui().kit.value("emp.mplayer").empty();
    p.lower(20);
    if (p.button("Mark the player friendly", who, "good"))
        send(*this, empMarkPlayer(ui().kit.value("emp.mplayer"), "friendly"));
    p.lower(20);
    if (p.button("Mark the player do not attack", who))
        send(*this, empMarkPlayer(ui().kit.value("emp.mplayer"), "do_not_attack"));
    p.nl();
}

}  // namespace desk
