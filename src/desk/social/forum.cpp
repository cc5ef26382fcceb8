// The Forum tab: the empire's forums and topics with their pages, the compose
// view for topics, forums, replies and edits, and deleting.
#include <algorithm>
#include <cstdio>

#include "platform/json.hpp"

#include "desk/social/social_window.hpp"
#include "desk/social/empire.hpp"
#include "desk/social/forum.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_forum.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/pointer_away.hpp"
#include "desk/ui/modal.hpp"
#include "desk/ui/rich.hpp"
#include "desk/ui/textarea.hpp"
#include "desk/ui/context.hpp"
#include "platform/utf8.hpp"

namespace desk {

namespace {
// Shows the empire's forums and topics, and sends what is written or deleted there. forumShow and
// forumTopic ask for a page and store the answer with its ids in the shared state st_; drawForum
// then picks the compose view, a topic or a forum listing from that state. Writes go through
// forumPost, and the follow-up built by forumThen asks for the page to show next. The counters
// asked and composed let a late follow-up see whether a newer page was asked for, or a newer
// compose view opened, since the post was sent.
constexpr int forumBodyMax = 4000;
// Made on first use and kept from then on. All compose modes that take text share this one area,
// so each way into them has to empty or replace its text.
textArea& forumArea(forumTab& f) {
    if (!f.body) f.body = std::make_shared<textArea>();
    return *f.body;
}
// The compose view opens over the forum or topic shown and posts to it: a
// page still out would put another one under it.
void startCompose(forumTab& f, std::string mode) {
    f.mode = std::move(mode);
    f.pageReq.drop();
    f.topicReq.drop();
    // Numbers the compose views, so that forumThen can tell the one a post came from from one
    // opened later. The forum and topic ids stay untouched, as they are the target of the post.
    ++f.composed;
}
}  // namespace

// A key for what is on view: forum 3 on page 2 with no topic and topic page 1, outside the compose
// view, gives " 3/2 0/1".
std::string socialForum::shownItem() const {
    const auto& f = st_;
    return f.mode + " " + std::to_string(f.forum) + "/" + std::to_string(f.page) + " " + std::to_string(f.topic) + "/" +
           std::to_string(f.tpage);
}

// Only the topic mode shows both input fields and the text area; a new forum has no text, and
// replies and edits have no fields.
void socialForum::tick() {
    // Runs in the window's tick, which an open dialog's layer takes before it.
    if (soc.tab == socForum && st_.mode == "topic") tabThrough({"forum.title", "forum.desc"}, forumArea(st_));
}

void socialForum::forumOpened() {
    auto& f = st_;
    // Set before the early return below, so the limit holds from the first opening, even while
    // there is no empire.
    forumArea(f).max = forumBodyMax;
    if (myEmpire().empty()) return;
    // Asks again for what was last shown, with page 0 raised to 1. Both calls also clear the mode,
    // so a compose view left open is closed.
    if (f.topic != 0) forumTopic(f.topic, std::max(1, f.tpage));
    else forumShow(f.forum, std::max(1, f.page));
}

// The page shown and the ids its buttons act on change together, when the
// answer comes: until then, and for good if it fails, the last page stays
// with its own. Of a forum's page and a topic's, the newest asked counts.
void socialForum::forumShow(std::uint64_t forum, int page) {
    auto& f = st_;
    // Cleared at once and not with the answer: a compose view closes even if the page then fails
    // to load.
    f.mode.clear();
    // restLatest is given only this page's own slot, so the other slot is dropped by hand; a topic
    // answer still out would otherwise take the view over.
    f.topicReq.drop();
    // Counted when asked, not when answered, so a follow-up stands back even while the newer page
    // is still loading.
    ++f.asked;
    restLatest(f.pageReq, "GET", forumPath(forum, page), std::nullopt,
               [forum, page](socialForum& self, const json& answer, const platform::Error& err) {
                   if (err) return self.soc.sayBad(restMsg(err));
                   auto& ff = self.st_;
                   ff.forum = forum;
                   ff.page = page;
                   // Topic 0 is what makes drawForum show the listing; a forum page stored without
                   // it would stay hidden behind the topic.
                   ff.topic = 0;
                   // A new object replaces the old one instead of changing it, so a draw that
                   // holds the previous pointer keeps reading valid data.
                   ff.data = std::make_shared<const json>(answer);
                   ff.loaded = true;
               });
}

// The mirror of forumShow, with the slots swapped. It leaves the stored forum id alone; the link
// back to the forum takes its id from the topic's answer.
void socialForum::forumTopic(std::uint64_t topic, int page) {
    auto& f = st_;
    f.mode.clear();
    f.pageReq.drop();
    ++f.asked;
    restLatest(f.topicReq, "GET", forumTopicPath(topic, page), std::nullopt,
               [topic, page](socialForum& self, const json& answer, const platform::Error& err) {
                   if (err) return self.soc.sayBad(restMsg(err));
                   auto& ff = self.st_;
                   ff.topic = topic;
                   ff.tpage = page;
                   ff.tdata = std::make_shared<const json>(answer);
               });
}

// The outcome is told whenever it comes; the follow-up acts on what the post was sent for.
void socialForum::forumPost(std::string path, json body, std::string okText, std::function<void(const json&)> then) {
    restFor(latestSlot::whenever(), "POST", "/api/forum/" + path, std::move(body),
            [okText = std::move(okText), then = std::move(then)](socialForum& self, const json& answer,
                                                                 const platform::Error& err) {
                // A failed post ends here without the follow-up, so the compose view and the text
                // typed in it stay for another try.
                if (err) return self.soc.sayBad(restMsg(err));
                if (!okText.empty()) self.soc.say(okText);
                // The follow-up gets only the answer's "data" member, which is where forumFollowUp
                // looks for a new topic's id.
                if (then) then(jm(answer, "data"));
            });
}

// A mode unknown to forumCompose sends nothing and says nothing, while a failed check is told and
// leaves the view open. On success the mode is not cleared here: the follow-up does that by asking
// for a page.
void socialForum::forumSubmit() {
    auto& f = st_;
    auto req = forumCompose(f.mode, ui().kit.value("forum.title"), ui().kit.value("forum.desc"), forumArea(f).text,
                            f.forum, f.topic, f.editID);
    if (!req) return;
    if (!req->problem.empty()) return soc.sayBad(req->problem);
    forumPost(req->path, std::move(req->body), req->ok, forumThen(f.mode, 0));
}

// The forum or topic a post was sent from, as its page shows it.
std::string socialForum::forumAt() const {
    // The word is part of the key because a topic and a forum may have the same number.
    return st_.topic != 0 ? "topic " + std::to_string(st_.topic) : "forum " + std::to_string(st_.forum);
}

// Taken as the post is sent: the forum, topic and page it was sent from. The
// follow-up shows the page of what was posted to, and empties the text
// posted, only while the view is still on that forum or topic with no other
// page asked for since; a compose view opened since keeps what is typed in it.
std::function<void(const json&)> socialForum::forumThen(std::string action, std::uint64_t back) {
    const auto& f = st_;
    // Holds a weak pointer, as the tab may be gone when the answer comes. The ids and counters are
    // copied, since st_ may have changed by then.
    return [weak = weak_from_this(), action = std::move(action), back, forum = f.forum, topic = f.topic,
            tpage = f.tpage, there = about([](const socialForum& t) { return t.forumAt(); }), asked = f.asked,
            composed = f.composed](const json& data) {
        auto self = weak.lock();
        if (!self || !there.current()) return;
        auto& ff = self->st_;
        const bool sameCompose = ff.composed == composed;
        // Say a reply is sent with composed at 2. After Cancel the mode is empty, so the follow-up
        // still runs. If another compose view is opened, composed is 3 and the mode is set, so it
        // stops here. If that one is cancelled too, the page is shown but the text is left alone.
        if (ff.asked != asked || (!ff.mode.empty() && !sameCompose)) return;
        const bool away = action == "delete forum" || action == "delete topic";
        // After a forum or topic is deleted its own page is gone, so the forum to go back to takes
        // the place of the one shown.
        auto next = forumFollowUp(action, data, away ? back : forum, topic, tpage);
        if (next.clearText && sameCompose) forumArea(ff).text.clear();
        if (next.topic) self->forumTopic(next.id, next.page);
        else self->forumShow(next.id, next.page);
    };
}

// Forums, topics and posts are deleted by the same request with an id; action only decides what is
// shown afterwards. forumThen is called once the question is confirmed, so it records the view of
// that moment.
void socialForum::forumDelete(std::uint64_t id, const std::string& what, std::string action, std::uint64_t back) {
    std::weak_ptr<socialForum> weak = weak_from_this();
    confirm("Delete " + what + "?\n\nThis cannot be taken back.", "Delete", "danger", [weak, id, action, back] {
        if (auto self = weak.lock()) self->forumPost("delete", {{"id", id}}, "Deleted.", self->forumThen(action, back));
    });
}

// The order of the checks sets what covers what: no empire, then the compose view, then a topic,
// then the listing. Each return closes the pane with end().
void socialForum::drawForum(Image& dst, const rect& body) {
    auto& f = st_;
    pane p = beginPane(dst, "soc.forum", body);
    if (myEmpire().empty()) {
        p.h3("Forum");
        p.text("The forums belong to an empire and are for its members only. Join or found an empire (the Empire tab) "
               "to use them.",
               14, colText);
        return p.end();
    }
    if (!f.mode.empty()) {
        drawForumCompose(p);
        return p.end();
    }
    if (f.topic != 0) {
        drawForumTopic(dst, p);
        return p.end();
    }
    if (!f.loaded || !f.data) {
        p.text("Loading...", 13, colDim);
        return p.end();
    }
    // The answer stays alive while a click below replaces it.
    auto keep = f.data;
    const json& d = *keep;
    const bool mod = jb(d, "can_moderate");
    p.nl();
    if (p.link("Forums")) forumShow(0, 1);
    for (const auto& step : ja(d, "path")) {
        p.label(">", colDim);
        if (p.link(js(step, "title"))) forumShow(idOf(jat(step, "id")), 1);
    }
    p.h3(f.forum == 0 ? std::string("Forums") : js(d, "title"));
    if (p.button("New topic", true, "good")) {
        startCompose(f, "topic");
        // Empties what an earlier reply, edit or cancelled topic left in the shared area. "New
        // forum" needs no such step, as its view shows no text area.
        forumArea(f).text.clear();
        ui().kit.field("forum.title", "Title", 80);
        ui().kit.field("forum.desc", "About (optional)", 120);
        // Both buttons use the same two field ids, so without this the title typed for a cancelled
        // forum would turn up in a new topic.
        ui().kit.setValue("forum.title", "");
        ui().kit.setValue("forum.desc", "");
    }
    if (p.button("New forum", mod)) {
        startCompose(f, "forum");
        ui().kit.field("forum.title", "Title", 80);
        ui().kit.field("forum.desc", "About (optional)", 120);
        ui().kit.setValue("forum.title", "");
        ui().kit.setValue("forum.desc", "");
    }
    // Forum 0 is the root, which cannot be deleted. The parent is taken from the path now, as the
    // follow-up needs it once this forum is gone.
    if (p.button("Delete this forum", f.forum != 0 && mod, "danger"))
        forumDelete(f.forum, "the forum " + platform::utf8::quote(js(d, "title")) + " and everything in it",
                    "delete forum", forumParent(jat(d, "path")));
    p.nl();
    const json& forums = ja(d, "forums");
    if (!forums.empty()) {
        std::vector<trow> rows;
        for (const auto& s : forums) {
            char buf[96];
            // The casts fit %lld on platforms where the 64-bit type is long.
            std::snprintf(buf, sizeof buf, "%lld topics, %lld posts", (long long)ji(s, "topics"),
                          (long long)ji(s, "posts"));
            rows.push_back({{cc(js(s, "title"), colGold), ct(js(s, "desc")), ct(buf)}});
        }
        static const std::string heads[] = {"Forum", "About", "Contents"};
        static const double fr[] = {0.3, 0.4, 0.3};
        auto c = p.table(heads, fr, rows);
        // A negative row means no row was picked. The return asks for the page first and then
        // closes the pane, leaving the rest of this page undrawn.
        if (c.row >= 0 && std::size_t(c.row) < forums.size())
            return forumShow(idOf(jat(forums[std::size_t(c.row)], "id")), 1), p.end();
    }
    const json& topics = ja(d, "topics");
    if (!topics.empty()) {
        std::vector<trow> rows;
        for (const auto& t : topics)
            rows.push_back({{ct(js(t, "title")), ct(nameOf(ji(t, "author"))), ct(std::to_string(ji(t, "posts"))),
                             ct(socTime(ji(jm(t, "last"), "at")))}});
        static const std::string heads[] = {"Topic", "Started by", "Posts", "Last post"};
        static const double fr[] = {0.5, 0.2, 0.1, 0.2};
        auto c = p.table(heads, fr, rows);
        if (c.row >= 0 && std::size_t(c.row) < topics.size())
            return forumTopic(idOf(jat(topics[std::size_t(c.row)], "id")), 1), p.end();
    } else {
        p.text("No topics here yet.", 13, colDim);
    }
    // Copied, so the pager's callback does not depend on the state it is about to change.
    std::uint64_t here = f.forum;
    pager(p, int(ji(d, "page")), int(ji(d, "pages")), [this, here](int pg) { forumShow(here, pg); });
    p.end();
}

// The pane belongs to drawForum, which calls end() after this returns, so the early returns here
// must not close it.
void socialForum::drawForumTopic(Image& dst, pane& p) {
    auto& f = st_;
    if (!f.tdata) return p.text("Loading...", 13, colDim);
    auto keep = f.tdata;
    const json& d = *keep;
    if (p.link("Back to the forum")) return forumShow(idOf(jat(d, "forum")), 1);
    const json& topic = jm(d, "topic");
    p.h3(js(topic, "title"));
    if (std::string desc = js(topic, "desc"); !desc.empty()) p.text(desc, 13, colDim);
    auto me = player();
    // Stays empty while the own record is unknown; forumPostMarks then offers no report mark,
    // since the post could be the reader's own.
    std::optional<std::int64_t> myID;
    if (me) myID = me->ID;
    const rect clip = p.clip;
    // Under a dialog the names are still drawn but neither underline nor take clicks.
    const bool calm = !underModal();
    const std::uint64_t topicID = f.topic;
    for (const auto& post : ja(d, "posts")) {
        p.gap(6);
        p.nl();
        // Taken before the text and bottom after it, so the area that brings up the report mark
        // spans the whole post, however many lines it wraps to.
        const double top = p.y;
        const std::int64_t author = ji(post, "author");
        const std::string name = nameOf(author);
        p.text(name + "  -  " + socTime(ji(post, "created")) + (ji(post, "edited") > 0 ? "  (edited)" : ""), 13,
               colGold);
        p.text(js(post, "body"), 14, colText);
        const double bottom = p.y;
        auto marks = forumPostMarks(author, myID);
        if (marks.name) {
            // The name starts the heading line and is measured at the same size 13, so the link
            // covers the name and not the time behind it.
            rect nr = p.abs(0, top, textWidth(name, 13) + 2, 18);
            if (p.shows(nr) && calm) {
                if (hoveringIn(nr, clip)) fillRect(dst, nr.x, nr.y + 16, nr.w, 1, colGold);
                if (p.hit(nr)) win.rankings().openProfile(author, name);
            }
        }
        if (marks.report) {
            rect area = p.abs(0, top, p.w, bottom - top);
            if (p.shows(area) && win.reportMark(dst, area, clip))
                win.askReport("forum post by " + name, {{"kind", "forum"},
                                                    {"topic", topicID},
                                                    {"ref", std::to_string(idOf(jat(post, "id")))}});
        }
        const std::uint64_t id = idOf(jat(post, "id"));
        if (jb(post, "can_edit") && p.button("Edit", true)) {
            startCompose(f, "edit");
            f.editID = id;
            // Loads the post's present text in place of what the shared area held; editID, set
            // just above, tells forumSubmit which post to change.
            forumArea(f).text = js(post, "body");
        }
        if (jb(post, "can_delete")) {
            const bool first = jb(post, "first");
            if (p.button(first ? "Delete the topic" : "Delete", true, "danger")) {
                // Deleting the first post removes the topic, so the view goes back to its forum.
                // Any other post leaves the topic page in place, and the 0 below goes unused.
                if (first) forumDelete(id, "the whole topic", "delete topic", idOf(jat(d, "forum")));
                else forumDelete(id, "this post", "delete post", 0);
            }
        }
        p.nl();
    }
    pager(p, int(ji(d, "page")), int(ji(d, "pages")), [this, topicID](int pg) { forumTopic(topicID, pg); });
    p.nl();
    p.gap(8);
    if (p.button("Reply", true, "good")) {
        startCompose(f, "reply");
        forumArea(f).text.clear();
    }
}

void socialForum::drawForumCompose(pane& p) {
    auto& f = st_;
    const std::string& mode = f.mode;
    p.h3(mode == "edit" ? "Edit your post" : mode == "forum" ? "New forum" : mode == "reply" ? "Reply" : "New topic");
    if (mode == "forum" || mode == "topic") {
        p.input("forum.title", "Title", 520, 80);
        p.input("forum.desc", "About (optional)", 520, 120);
    }
    if (mode != "forum") {
        p.nl();
        p.text("Text", 13, colDim);
        win.areaBox(p, forumArea(f), 220);
    }
    p.nl();
    if (p.button("Post", true, "good")) forumSubmit();
    if (p.button("Cancel", true)) {
        f.mode.clear();
        // Lets go of the text area if it was the active one, as the window would otherwise go on
        // pointing at a box that is no longer drawn.
        if (soc.area == f.body.get()) {
            soc.area->focused = false;
            soc.area = nullptr;
        }
    }
}

}  // namespace desk
