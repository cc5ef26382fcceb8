// The Messages tab's requests: the list page by page, reading, sending and
// replying, group sends, deleting, marking unread and the block list. Each
// answer reaches the window on the frame loop while the window lives; a list
// answer that is no longer the newest list asked for is dropped.
#include <algorithm>
#include <cstdio>

#include "platform/json.hpp"

#include "core/auth/account.hpp"
#include "desk/game.hpp"
#include "core/game/orders/social.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_mail.hpp"
#include "desk/ui/editor.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/modal.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/encode.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"

namespace desk {

using json = nlohmann::json;

namespace {

// The area is made on the first call and its limit set again on every call, so callers can use the
// reference without testing m.body for null.
textArea& mailBodyArea(mailTab& m) {
    if (!m.body) m.body = std::make_shared<textArea>();
    m.body->max = mailBodyMax;
    return *m.body;
}

// The compose fields keep their limits however the view was opened.
void mailFieldLimits() {
    ui().kit.field(mailTo, "To (player name)", mailToMax).max = mailToMax;
    ui().kit.field(mailTitle, "Title", mailTitleMax).max = mailTitleMax;
}

}  // namespace

// Builds the path piece by piece and leaves out any filter that is not set. With page 2, query "
// iron ", kind "personal" and unread on, the inbox gives
// "?box=inbox&page=2&per_page=12&q=iron&kind=personal&unread=1" after "/api/messages".
std::string mailURL(std::string_view box, int page, std::string_view query, std::string_view kind, bool unread) {
    char buf[96];
    // A string_view need not end in a zero byte, so its length goes along with "%.*s". The buffer
    // keeps at most 95 characters; the fixed words and the longest int take 34 of them, which
    // leaves 61 for the box name.
    std::snprintf(buf, sizeof buf, "?box=%.*s&page=%d&per_page=%d", int(box.size()), box.data(), page, mailPerPage);
    std::string path = "/api/messages" + std::string(buf);
    // A query of blanks alone trims to nothing and adds no q. Only the query is encoded, being
    // free text; box and kind go into the path as they are, so they must stay plain words.
    if (std::string q = platform::utf8::trimSpace(query); !q.empty())
        path += "&q=" + platform::percentEncode(q, platform::UrlPart::QueryValue);
    if (!kind.empty()) path += "&kind=" + std::string(kind);
    if (unread) path += "&unread=1";
    return path;
}

// Trims all three texts just as mailComposeProblem does before testing them, so a text that passed
// there cannot become empty here.
json mailSendBody(std::string_view to, std::string_view title, std::string_view text, std::uint64_t replyTo) {
    json b = {{"to", platform::utf8::trimSpace(to)},
              {"title", platform::utf8::trimSpace(title)},
              {"body", platform::utf8::trimSpace(text)}};
    if (replyTo != 0) b["reply_to"] = replyTo;
    return b;
}

// The checks run on trimmed text, so blanks alone count as missing. A missing recipient is told
// before a missing title or text, and an empty result means the message may go.
std::string mailComposeProblem(std::string_view to, std::string_view title, std::string_view text, bool group) {
    if (!group && platform::utf8::trimSpace(to).empty()) return "Say who the message is for.";
    if (platform::utf8::trimSpace(title).empty() || platform::utf8::trimSpace(text).empty())
        return "A message needs a title and some text.";
    return {};
}

std::string mailScopeWords(std::string_view scope) {
    if (scope == "all") return "everyone in your empire";
    if (scope == "officers") return "the leader and the officers of your empire";
    if (scope == "leader") return "the leader of your empire";
    return {};
}

// Keeps a chain of replies from piling up prefixes: "RE: Ore" stays as it is, while "Regards"
// becomes "Re: Regards" because its third character is no colon. The size test comes first, so a
// two-letter title simply gets the prefix.
std::string mailReplyTitle(std::string_view title) {
    if (title.size() >= 3 && platform::utf8::equalFold(title.substr(0, 3), "re:")) return std::string(title);
    return "Re: " + std::string(title);
}

// Both ends are excluded: 1 and 4294967039 can be blocked, 0 and 4294967040 cannot.
bool mailCanBlock(std::int64_t fromID, bool inbox) { return inbox && fromID > 0 && fromID < mailSystemIDs; }

std::string mailDeleteQuestion(std::string_view title) {
    return "Delete the message " + platform::utf8::quote(title) + "?\n\nOnly your own copy is deleted.";
}

std::string mailDeleteManyQuestion(std::size_t n) {
    return "Delete " + std::to_string(n) + " message(s)?\n\nOnly your own copies are deleted.";
}

std::string mailWho(const json& row, bool inbox) { return js(row, inbox ? "from" : "to"); }

// The marks add up in a fixed order: an unread, urgent "Ore" in the inbox reads "* ! Ore". In the
// sent box the read flag is ignored.
mailTitleCell mailTitleOf(const json& row, bool inbox) {
    mailTitleCell c;
    if (inbox && !jb(row, "read")) c.text += "* ";
    if (jb(row, "urgent")) c.text += "! ";
    // Must be taken before the title is added; afterwards any row with a title would count as
    // marked.
    c.marked = !c.text.empty();
    c.text += js(row, "title");
    return c;
}

// Names what the tab shows as a short text, such as "read 17" or "list inbox 2". The methods that
// open a message, the compose view or the block list each close the other two, so the order of
// these tests decides nothing between them.
std::string socialMail::shownItem() const {
    const auto& m = st_;
    if (m.open) return "read " + std::to_string(ji(*m.open, "id"));
    if (m.compose) return "write";
    if (m.showBlk) return "blocked";
    return "list " + m.box + " " + std::to_string(m.page);
}

// The first visit starts at page 1 of the inbox; a later one asks again for the box and page last
// shown. As it goes through mailLoad, a message, draft or block list left open is closed.
void socialMail::mailOpened() {
    auto& m = st_;
    if (m.box.empty()) {
        m.box = "inbox";
        m.page = 1;
    }
    // drawMailCompose stops before the text box and its buttons while there is no body, so the
    // area is made before anything can be drawn.
    mailBodyArea(m);
    mailLoad(m.box, std::max(1, m.page));
}

// Changes box and page but keeps the kind and unread filters of the list shown. The search text
// comes from the field as it stands now, even if it was typed and not yet searched for.
void socialMail::mailLoad(const std::string& box, int page) {
    mailList l = st_.shownList();
    l.box = box;
    l.page = page;
    l.query = platform::utf8::trimSpace(ui().kit.value(mailQuery));
    mailLoad(std::move(l));
}

// The box, page and filters shown change with the rows, as the answer comes:
// until then, and for good if it fails, the list shown keeps its own.
void socialMail::mailLoad(mailList list) {
    auto& m = st_;
    m.open.reset();
    m.compose = false;
    m.showBlk = false;
    // A message still on its way must not open over the list just asked for, and a send still out
    // must not act on the pane when its answer comes.
    m.viewReq.drop();
    m.asking = list.box;
    // Built before the call because the lambda moves list away, and the order in which arguments
    // are evaluated is not fixed.
    const std::string path = mailURL(list);
    restLatest(m.listReq, "GET", path, std::nullopt,
               [list = std::move(list)](socialMail& self, const json& answer, const platform::Error& err) {
                   auto& mm = self.st_;
                   // Cleared before the error test, so a failed request also ends the wait and the
                   // box buttons go by the list shown again.
                   mm.asking.clear();
                   if (err) return self.soc.sayBad(restMsg(err));
                   mm.box = list.box;
                   mm.page = list.page;
                   mm.query = list.query;
                   mm.kind = list.kind;
                   mm.unread = list.unread;
                   // A new object replaces the old answer instead of changing it, so drawing code
                   // that holds the old pointer can finish its frame, and the table sees a new
                   // address and builds its rows again.
                   mm.data = std::make_shared<const json>(answer);
                   mm.loaded = true;
               });
}

// Asks again for the list shown, with its page and filters, and leaves the right pane alone,
// unlike mailLoad. It uses the same slot, so a list asked for earlier is dropped; that answer can
// no longer clear asking, which is why it is cleared here.
void socialMail::mailReload() {
    auto& m = st_;
    if (m.page < 1) m.page = 1;
    // Newer than any list asked for before: the one shown is the one that stays.
    m.asking.clear();
    restLatest(m.listReq, "GET", mailURL(m.shownList()), std::nullopt,
               [](socialMail& self, const json& answer, const platform::Error& err) {
                   // A reload only freshens a list already shown: its failure says nothing.
                   if (err) return;
                   self.st_.data = std::make_shared<const json>(answer);
               });
}

// Starting viewReq makes this the newest message asked for: after two quick clicks only the second
// message opens, whichever answer comes first.
void socialMail::mailRead(std::uint64_t id) {
    // Not bound to the slot: a failure is told even when the player went on meanwhile.
    restFor(latestSlot::whenever(), "GET", "/api/messages/" + std::to_string(id), std::nullopt,
            [asked = st_.viewReq.start()](socialMail& self, const json& answer, const platform::Error& err) {
                auto& m = self.st_;
                if (err) return self.soc.sayBad(restMsg(err));
                // The player went on to another view (or message) meanwhile: that view stays.
                if (!asked.current()) return;
                m.open = std::make_shared<const json>(answer);
                m.compose = false;
                m.showBlk = false;
                self.refreshMe();
                // The rows on the left were fetched before this message was opened, so they are
                // asked for again to bring their unread marks up to date. mailLoad would not do
                // here, as it closes the message.
                self.mailReload();
            });
}

// Opens the compose view for an ordinary message or a reply and always starts with an empty text,
// so a draft left by mailCancel is not brought back.
void socialMail::mailWrite(const std::string& to, const std::string& title, std::uint64_t replyTo) {
    auto& m = st_;
    m.compose = true;
    m.open.reset();
    m.replyTo = replyTo;
    m.showBlk = false;
    m.mode.clear();
    m.viewReq.drop();
    mailFieldLimits();
    ui().kit.setValue(mailTo, to);
    ui().kit.setValue(mailTitle, title);
    auto& body = mailBodyArea(m);
    body.text.clear();
    // The focus flag goes first: once soc.area is null, the area that had the keyboard can no
    // longer be reached through it.
    if (soc.area) soc.area->focused = false;
    soc.area = nullptr;
}

void socialMail::mailWriteMode(const std::string& mode) {
    // Has to come before the mode is set, because mailWrite clears the mode.
    mailWrite("", "", 0);
    auto& m = st_;
    m.mode = mode;
    // The scope outlives the compose view, so a second message to the empire starts with the
    // audience last picked.
    if (mode == "empire" && m.scope.empty()) m.scope = "all";
}

// Stops neither a send on its way nor its report. Dropping viewReq only keeps the answer from
// closing a view opened since or jumping to the sent box.
void socialMail::mailCancel() {
    st_.compose = false;
    st_.replyTo = 0;
    st_.viewReq.drop();
}

void socialMail::mailSend() {
    auto& m = st_;
    if (m.sending) return;
    if (!m.mode.empty()) return mailSendGroup();
    const std::string& text = mailBodyArea(m).text;
    if (auto no = mailComposeProblem(ui().kit.value(mailTo), ui().kit.value(mailTitle), text, false); !no.empty())
        return soc.sayBad(no);
    // Set only after the checks have passed; set earlier, a refused message would leave Send
    // waiting for an answer that never comes.
    m.sending = true;
    // Told whenever it comes; the compose view closes only while it is still the one sent from.
    restFor(latestSlot::whenever(), "POST", "/api/messages/send",
            mailSendBody(ui().kit.value(mailTo), ui().kit.value(mailTitle), text, m.replyTo),
            [there = m.viewReq.joined()](socialMail& self, const json&, const platform::Error& err) {
                // Cleared on failure too, and the fields are left alone, so the player can press
                // Send again with the same message.
                self.st_.sending = false;
                if (err) return self.soc.sayBad(restMsg(err));
                self.soc.say("Message sent.");
                if (!there.current()) return;
                auto& mm = self.st_;
                mm.compose = false;
                mailBodyArea(mm).text.clear();
                mm.replyTo = 0;
                // The sent box is asked for last, because mailLoad drops viewReq and closes
                // whatever the pane shows.
                self.mailLoad("sent", 1);
            });
}

void socialMail::mailSendGroup() {
    auto& m = st_;
    // Title and text are copied now, since the dialog's answer comes later and must send what was
    // checked here, not what the fields hold by then.
    const std::string title = ui().kit.value(mailTitle), text = platform::utf8::trimSpace(mailBodyArea(m).text);
    if (auto no = mailComposeProblem("", title, text, true); !no.empty()) return soc.sayBad(no);
    std::weak_ptr<socialMail> weak = weak_from_this();
    // A group send closes the compose view it was sent from, if it is still
    // shown, and leaves the rest of the pane as it is.
    auto sent = [weak, there = m.viewReq.joined()](const std::string& words) {
        // The callbacks hold only a weak pointer, so a dialog or a request that outlives the
        // window does not keep it alive and does nothing once it is gone.
        auto self = weak.lock();
        if (!self) return;
        self->st_.sending = false;
        self->soc.say(words);
        if (!there.current()) return;
        auto& mm = self->st_;
        mm.compose = false;
        mailBodyArea(mm).text.clear();
        mm.mode.clear();
    };
    if (m.mode == "empire") {
        const std::string scope = m.scope;
        confirm("Send this message to " + mailScopeWords(scope) + "?", "Send", "good", [weak, scope, title, text, sent] {
            auto self = weak.lock();
            // sending is tested and set only once the player confirms: a dialog that is turned
            // down leaves Send live, and a second dialog confirmed while a send is out does
            // nothing.
            if (!self || self->st_.sending) return;
            self->st_.sending = true;
            self->restFor(latestSlot::whenever(), "POST", "/api/messages/empire",
                          json{{"scope", scope}, {"title", title}, {"body", text}},
                          [sent](socialMail& s, const json& answer, const platform::Error& err) {
                              // sent() runs only on success, so the failure path clears sending
                              // itself. The compose view stays open with its text for another try.
                              if (err) {
                                  s.st_.sending = false;
                                  return s.soc.sayBad(restMsg(err));
                              }
                              sent("Sent to " + std::to_string(ji(jm(answer, "data"), "sent")) + " player(s).");
                          });
        });
        return;
    }
    // Reached for every mode other than "empire"; mailWriteMode is given "announce" for it. This
    // one goes out as a game order instead of a POST, but ends in the same sent().
    confirm("Send this message to EVERYONE in the world?\n\nIt comes from the Admin and nobody can answer it.",
            "Send to everyone", "danger", [weak, title, text, sent] {
                auto self = weak.lock();
                if (!self || self->st_.sending) return;
                self->st_.sending = true;
                self->sendOrder(
                    game::orders::Announce{title, text},
                    [sent](socialMail& s, game::orders::Answered<game::orders::Announce::Answer> r) {
                        if (!r) {
                            s.st_.sending = false;
                            return s.soc.sayBad(r.error().Sentence());
                        }
                        sent("Going to " + std::to_string(r->To) + " player(s).");
                    },
                    game::orders::Quietly());
            });
}

void socialMail::mailDeleteMany(const std::vector<std::uint64_t>& ids) {
    if (ids.empty()) return;
    std::weak_ptr<socialMail> weak = weak_from_this();
    confirm(mailDeleteManyQuestion(ids.size()), "Delete", "danger", [weak, ids] {
        auto self = weak.lock();
        if (!self) return;
        // The list to compare with later is noted when the player confirms, not when the answer
        // comes, so turning the page meanwhile is noticed.
        self->restFor(latestSlot::whenever(), "POST", "/api/messages/delete_many", json{{"ids", ids}},
                      [from = self->st_.shownList()](socialMail& s, const json&, const platform::Error& err) {
                          if (err) return s.soc.sayBad(restMsg(err));
                          s.soc.say("Messages deleted.");
                          s.refreshMe();
                          s.mailAfterDelete(from);
                      });
    });
}

void socialMail::mailMarkUnread(std::uint64_t id) {
    restFor(latestSlot::whenever(), "POST", "/api/messages/mark", json{{"id", id}, {"read", false}},
            [shown = st_.viewReq.joined()](socialMail& self, const json&, const platform::Error& err) {
                if (err) return self.soc.sayBad(restMsg(err));
                self.soc.say("Marked unread.");
                self.refreshMe();
                // The message closes only while it is still the view: what the player opened since stays.
                if (shown.current()) {
                    // Closing the message and dropping viewReq go together: anything else still
                    // tied to this view then finds that it is over.
                    self.st_.open.reset();
                    self.st_.viewReq.drop();
                }
                self.mailReload();
            });
}

// The title serves only for the question; the request goes by id. List and view are both noted at
// the moment of confirming.
void socialMail::mailDelete(std::uint64_t id, const std::string& title) {
    std::weak_ptr<socialMail> weak = weak_from_this();
    confirm(mailDeleteQuestion(title), "Delete", "danger", [weak, id] {
        auto self = weak.lock();
        if (!self) return;
        self->restFor(latestSlot::whenever(), "POST", "/api/messages/delete", json{{"id", id}},
                      [from = self->st_.shownList(), read = self->st_.viewReq.joined()](
                          socialMail& s, const json&, const platform::Error& err) {
                          if (err) return s.soc.sayBad(restMsg(err));
                          s.soc.say("Message deleted.");
                          s.refreshMe();
                          // The deleted message closes while it is still the one read.
                          if (read.current()) {
                              s.st_.open.reset();
                              s.st_.viewReq.drop();
                          }
                          s.mailAfterDelete(from);
                      });
    });
}

void socialMail::mailBlock(std::int64_t id, const std::string& name) {
    std::weak_ptr<socialMail> weak = weak_from_this();
    confirm("Block " + name +
                "?\n\nTheir messages (and their direct chat) will no longer reach you. You can lift the block here "
                "at any time.",
            "Block", "danger", [weak, id, name] {
                auto self = weak.lock();
                if (!self) return;
                // A success is only told: neither the list nor the view is loaded again, and the
                // message stays open.
                self->restFor(latestSlot::whenever(), "POST", "/api/messages/block", json{{"player_id", id}},
                              [name](socialMail& s, const json&, const platform::Error& err) {
                                  if (err) return s.soc.sayBad(restMsg(err));
                                  s.soc.say(name + " is blocked.");
                              });
            });
}

void socialMail::mailUnblock(std::int64_t id, const std::string& name) {
    restFor(latestSlot::whenever(), "POST", "/api/messages/unblock", json{{"player_id", id}},
            [name, there = st_.viewReq.joined()](socialMail& self, const json&, const platform::Error& err) {
                if (err) return self.soc.sayBad(restMsg(err));
                self.soc.say(name + " is no longer blocked.");
                // The block list comes again where the player still looks at it.
                if (there.current()) self.mailBlocked();
            });
}

void socialMail::mailBlocked() {
    auto& m = st_;
    m.showBlk = true;
    m.open.reset();
    m.compose = false;
    m.viewReq.drop();
    // Has a slot of its own, so loading the block list does not disturb a list of messages on its
    // way. Until the answer comes, or if it fails, the list last loaded stays.
    restLatest(m.blockReq, "GET", "/api/messages/blocked", std::nullopt,
               [](socialMail& self, const json& answer, const platform::Error& err) {
                   if (err) return self.soc.sayBad(restMsg(err));
                   json list = json::array();
                   // An entry that is no object becomes an empty one, so the drawing code can read
                   // its fields from every entry without testing the type.
                   for (const auto& e : ja(answer, "blocked")) list.push_back(e.is_object() ? e : json::object());
                   self.st_.blocked = std::make_shared<const json>(std::move(list));
               });
}

// After a delete: the list it was sent from comes again where it is still the
// one shown (another box or page the player went to stays as it is).
void socialMail::mailAfterDelete(const mailList& from) {
    auto& m = st_;
    // Selecting ends even if the player has gone to another list meanwhile; only the reload below
    // depends on the list being the same.
    m.selecting = false;
    // The comparison takes in box, page, search, kind and unread, so a delete sent from page 2
    // does not reload page 3.
    if (m.shownList() == from) mailReload();
}

void socialMail::mailTabKey() {
    auto& m = st_;
    // Runs in the window's tick, which an open dialog's layer takes before it.
    if (soc.tab != socMail || !m.compose) return;
    std::vector<std::string_view> fields;
    // The recipient is an input only in a new ordinary message. A reply shows it as plain text and
    // a group send has none, so Tab goes between title and text there.
    if (m.replyTo == 0 && m.mode.empty()) fields.push_back(mailTo);
    fields.push_back(mailTitle);
    tabThrough(fields, mailBodyArea(m));
}

}  // namespace desk
