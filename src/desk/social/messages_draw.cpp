// The Messages tab drawn: the list pane (boxes, group sends, search, filters,
// the list or the selection, the pager) and the view pane (compose, blocked
// players, the message read, or a hint).
#include <algorithm>
#include <cstdio>

#include "platform/json.hpp"

#include "desk/social/empire.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_mail.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/ui/editor.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"
#include "desk/ui/table_rows.hpp"
#include "desk/ui/textarea.hpp"
#include "desk/ui/context.hpp"

namespace desk {

using json = nlohmann::json;

void socialMail::drawMail(Image& dst, const rect& body) {
    auto& m = st_;
    // Gives the same start as mailOpened, so that a frame drawn before it has run already has a
    // valid box.
    if (m.box.empty()) {
        m.box = "inbox";
        m.page = 1;
    }
    // The list takes 46% of the width up to 460: a body 800 wide gives it 368, and from 1000 on it
    // stays at 460 while the view gets the rest.
    const double listW = std::min(460.0, 0.46 * body.w);
    const rect listR{body.x, body.y, listW, body.h}, viewR{body.x + listW, body.y, body.w - listW, body.h};
    pane lp = beginPane(dst, "soc.mail.list", listR);
    drawMailList(lp);
    lp.end();
    // Drawn after the list pane has ended and straight onto the image, so the line lies over the
    // pane's last column.
    fillRect(dst, listR.x + listR.w - 1, listR.y, 1, listR.h, colLine);
    pane vp = beginPane(dst, "soc.mail.view", viewR);
    drawMailView(dst, vp);
    vp.end();
}

// Draws and acts in one pass: each button is drawn and tells of its press in the same call. A
// press that loads a list changes no rows yet, so the rest of this frame still draws the old list.
void socialMail::drawMailList(pane& p) {
    auto& m = st_;
    if (p.button("Inbox", m.boxOffered("inbox"))) mailLoad("inbox", 1);
    if (p.button("Sent", m.boxOffered("sent"))) mailLoad("sent", 1);
    if (p.button("Write", true, "good")) mailWrite("", "", 0);
    if (p.button("Blocked", true)) mailBlocked();
    p.nl();
    auto me = player();
    const bool empire = me && !me->Empire.empty(), admin = isWorldAdmin();
    // The button is drawn only when the first test holds, so players without an empire do not see
    // it; the same goes for admins and the next line.
    if (empire && p.button("To my empire", true)) mailWriteMode("empire");
    if (admin && p.button("To everyone", true)) mailWriteMode("announce");
    p.nl();
    p.input(mailQuery, "Search (title or name)", std::min(240.0, p.w - 150), 40);
    p.lower(20);
    // A change of the search or the filters asks for the first page of that
    // list; the buttons show the list's filters as shown, until its answer.
    mailList next = m.shownList();
    next.page = 1;
    next.query = ui().kit.value(mailQuery);
    bool search = p.button("Search", true) || ui().kit.submitted(mailQuery);
    // Counts text typed but not yet searched for as well as the filters of the list shown, so
    // Clear is live as soon as there is anything to clear.
    const bool filtered = !ui().kit.value(mailQuery).empty() || !m.kind.empty() || m.unread;
    p.lower(20);
    if (p.button("Clear", filtered)) {
        ui().kit.setValue(mailQuery, "");
        next.query.clear();
        next.kind.clear();
        next.unread = false;
        search = true;
    }
    p.nl();
    // The kind and unread buttons change only their own part of next. The typed search text is
    // already in it, so pressing one also applies that text.
    if (p.button("All", !m.kind.empty())) {
        next.kind.clear();
        search = true;
    }
    if (p.button("Players", m.kind != "personal")) {
        next.kind = "personal";
        search = true;
    }
    if (p.button("Game and admin", m.kind != "system")) {
        next.kind = "system";
        search = true;
    }
    if (p.button(m.unread ? "Unread only (on)" : "Unread only", m.inbox())) {
        next.unread = !m.unread;
        search = true;
    }
    if (p.button(m.selecting ? "Stop selecting" : "Select", true)) m.selecting = !m.selecting;
    p.nl();
    // The presses above only prepare next, so a frame asks for one filtered list at most, and
    // always from page 1.
    if (search) mailLoad(next);
    if (!m.loaded || !m.data) return p.text("Loading...", 13, colDim);
    // The answer stays alive while a click below replaces it.
    auto keep = m.data;
    const json& d = *keep;
    const bool inbox = m.inbox();
    char line[160];
    std::snprintf(line, sizeof line, "%s: %lld message(s), %lld unread", inbox ? "inbox" : "sent",
                  (long long)ji(d, "total"), (long long)ji(d, "unread"));
    p.text(line, 13, colDim);
    const json& rows = ja(d, "messages");
    if (rows.empty()) {
        p.text("Nothing here.", 13, colDim);
    } else if (!m.selecting) {
        if (!m.rows) m.rows = std::make_shared<tableRows>();
        // Holding the answer keeps its address from being used again. The key below is made from
        // that address, and a reused one would pass old rows off as new.
        m.rowsFrom = keep;
        auto& table = *m.rows;
        // The key joins the answer's address with the box, because the box decides whom the player
        // column names and whether unread is marked. The lambda builds the rows again only when
        // the key has changed.
        table.keep(rowsKey({std::uint64_t(std::uintptr_t(keep.get())), inbox}), [&] {
            std::vector<trow> out;
            for (const auto& el : rows) {
                const json& r = jm(el);
                auto t = mailTitleOf(r, inbox);
                out.push_back({{t.marked ? cc(t.text, colGold) : ct(t.text), ct(mailWho(r, inbox)),
                                ct(socTime(ji(r, "sent")))}});
            }
            return out;
        });
        static const std::string heads[] = {"Title", "Player", "Sent"};
        static const double fr[] = {0.52, 0.26, 0.22};
        auto c = keptTable(p, heads, fr, table);
        // A negative row means that none was clicked. The upper bound is tested against this
        // answer's rows before the index is used.
        if (c.row >= 0 && std::size_t(c.row) < rows.size()) mailRead(idOf(jat(jm(rows[std::size_t(c.row)]), "id")));
    } else {
        std::vector<std::uint64_t> picked;
        for (const auto& el : rows) {
            const json& r = jm(el);
            const std::uint64_t id = idOf(jat(r, "id"));
            const std::string label = fit(js(r, "title"), 14, p.w - 150) + "  (" + mailWho(r, inbox) + ")";
            // Each tick is kept under the message's id, not its place, so it stays with its
            // message when the rows move. picked is gathered anew every frame from the rows of
            // this page alone.
            if (p.checkbox(std::string(mailPickPrefix) + std::to_string(id), label, false)) picked.push_back(id);
        }
        p.nl();
        if (p.button("Delete selected (" + std::to_string(picked.size()) + ")", !picked.empty(), "danger"))
            mailDeleteMany(picked);
    }
    // The pager turns the list shown, with its own search and filters.
    pager(p, int(ji(d, "page")), int(ji(d, "pages")), [this, shown = m.shownList()](int pg) {
        mailList l = shown;
        l.page = pg;
        mailLoad(std::move(l));
    });
}

void socialMail::drawMailView(Image& dst, pane& p) {
    auto& m = st_;
    if (m.compose) return drawMailCompose(p);
    if (m.showBlk) {
        p.h3("Blocked players");
        p.text("A blocked player's messages never reach you.", 13, colDim);
        // Holds the list through the loop, so the entries stay valid even if a press of Unblock
        // leads to m.blocked being replaced.
        auto keep = m.blocked;
        if (!keep || keep->empty()) return p.text("Nobody is blocked.", 14, colText);
        for (const auto& b : *keep) {
            p.nl();
            const std::string handle = js(b, "handle");
            p.label(handle, colText);
            if (p.button("Unblock", true)) mailUnblock(ji(b, "player"), handle);
        }
        return p.nl();
    }
    if (!m.open) {
        p.h3("Messages");
        return p.text("Choose a message on the left to read it, or press Write.", 13, colDim);
    }
    // Reply resets m.open through mailWrite while this function still runs; without this copy of
    // the pointer, msg would refer to a freed object.
    auto keep = m.open;
    const json& msg = *keep;
    const bool inbox = m.inbox();
    const std::uint64_t id = idOf(jat(msg, "id"));
    const std::string title = js(msg, "title"), from = js(msg, "from"), to = js(msg, "to"), text = js(msg, "body");
    const std::int64_t fromID = ji(msg, "from_id"), toID = ji(msg, "to_id");
    const bool noReply = jb(msg, "no_reply");
    p.h3W(title, p.w - 26);
    if (inbox && fromID > 0 && win.reportMark(dst, p.clip, p.clip))
        win.askReport("message from " + from, {{"kind", "mail"}, {"ref", std::to_string(id)}});
    const bool calm = !underModal();
    auto nameRow = [&](const char* key, const std::string& name, std::int64_t who) {
        p.nl();
        // Noted before kv moves p.y on, as the link's rectangle has to lie on the row just drawn.
        const double top = p.y;
        p.kv(key, name);
        // A name without a positive id has no profile to open, and under a dialog the names must
        // not take clicks; in both cases the name stays plain text.
        if (who <= 0 || !calm) return;
        rect nr = p.abs(170, top, textWidth(name, 14) + 2, 19);
        if (p.shows(nr) && nameLinkMark(dst, nr, p.clip)) win.rankings().openProfile(who, name);
    };
    nameRow("From", from, fromID);
    nameRow("To", to, toID);
    p.kv("Sent", socTime(ji(msg, "sent")));
    p.gap(8);
    p.text(text, 14, colText);
    p.gap(8);
    if (noReply) p.text("This message cannot be answered.", 13, colDim);
    // The message's own id goes along as replyTo, which makes the compose view a reply with a
    // fixed recipient.
    if (p.button("Reply", inbox && !noReply, "good")) mailWrite(from, mailReplyTitle(title), id);
    if (p.button("Delete", true, "danger")) mailDelete(id, title);
    if (p.button("Mark unread", inbox)) mailMarkUnread(id);
    if (p.button("Copy text", true)) {
        if (ui().clipSet) ui().clipSet(text);
        soc.say("Copied.");
    }
    if (p.button("Block sender", mailCanBlock(fromID, inbox), "danger")) mailBlock(fromID, from);
    p.nl();
}

void socialMail::drawMailCompose(pane& p) {
    auto& m = st_;
    if (m.mode == "empire") {
        p.h3("Message to your empire");
        p.text("Only the leader and the officers can write to the empire. Each member gets an ordinary message that "
               "they can answer.",
               13, colDim);
        p.nl();
        // Naming std::pair in the first entry gives the type to the two bare ones. The scope of
        // the pressed button takes effect at once and is read when Send is pressed.
        for (auto [label, scope] : {std::pair{"Everyone", "all"}, {"Leader and officers", "officers"},
                                    {"Leader only", "leader"}})
            if (p.button(label, true, m.scope == scope ? selectedKind : "")) m.scope = scope;
        p.nl();
    } else if (m.mode == "announce") {
        p.h3("Message to everyone");
        p.text("This goes to every player of the world, from the Admin. Nobody can answer it.", 14, colBad);
    } else if (m.replyTo != 0) {
        p.h3("Reply");
        // Shows the recipient from the same kit field that mailWrite filled and mailSend reads, so
        // what is seen here is what gets sent.
        p.kv("To", ui().kit.value(mailTo));
    } else {
        p.h3("New message");
        p.input(mailTo, "To (player name)", 300, mailToMax);
    }
    p.nl();
    p.input(mailTitle, "Title", std::min(p.w, 520.0), mailTitleMax);
    p.nl();
    p.text("Text", 13, colDim);
    if (!m.body) return;
    auto body = m.body;
    win.areaBox(p, *body, 200);
    p.nl();
    // Send is off while an answer is awaited, but Cancel stays live: it closes the view and the
    // answer is then only reported.
    if (p.button("Send", !m.sending, "good")) mailSend();
    if (p.button("Cancel", true)) mailCancel();
    p.nl();
}

}  // namespace desk
