// The admins' notes about an account: paged 25 at a time by the server's
// cursor, filtered by kind, and posted after a question.
#include <map>

#include "desk/console/admin_scene.hpp"
#include "desk/console/users_tab.hpp"
#include "desk/ui/answer.hpp"
#include "desk/ui/context.hpp"

namespace desk {
namespace {
// A page of notes: the notes as they came, where the next page starts (0: none) and how many there are.
struct notesPage {
    std::vector<json> notes;
    std::int64_t next = 0, total = 0;
};
}  // namespace
}  // namespace desk

// load decodes its answer through this list, so a new member of notesPage needs its key named here
// as well.
QV_JSON_FIELDS(desk::notesPage, field("notes", &desk::notesPage::notes), field("next", &desk::notesPage::next),
               field("total", &desk::notesPage::total))

namespace desk {

namespace {
// The kinds that can be written here. The filter below also knows "ban" and "unban", which this
// form does not offer.
const std::vector<opt> notesKinds = {{"note", "Note"}, {"commendation", "Commendation"}, {"warning", "Warning"}};
const std::vector<opt> notesShow = {{"", "All notes"},       {"note", "Notes"}, {"commendation", "Commendations"},
                                    {"warning", "Warnings"}, {"ban", "Bans"},   {"unban", "Unbans"}};

// An unlisted kind gives an empty text, so its row stays in the table with a blank Type cell in
// the plain colour.
std::string notesLabel(const std::string& kind) {
    static const std::map<std::string, std::string> labels = {
        {"note", "Note"}, {"commendation", "Commendation"}, {"warning", "Warning"}, {"ban", "Ban"}, {"unban", "Unban"}};
    auto it = labels.find(kind);
    return it == labels.end() ? std::string() : it->second;
}

Color notesColour(const std::string& kind) {
    if (kind == "ban" || kind == "warning") return colBad;
    if (kind == "unban" || kind == "commendation") return colGood;
    return colText;
}
}  // namespace

void notesPanel::clear() {
    rows = json::array();
    // The table is kept by this count, so emptying rows without raising it would leave the old
    // notes on screen.
    ++changes;
    cursor = 0;
    more = false;
    total = 0;
    // This makes the next draw ask for the first page.
    loaded = false;
    msg.clear();
    bad = false;
}

void notesPanel::load(adminScene& s, std::int64_t account, bool first) {
    // A further page continues only the list it was asked for: none while a first page is out.
    if (first) more = false;
    else if (!more) return;
    std::vector<std::pair<std::string, std::string>> q = {{"limit", "25"}};
    if (auto kind = ui().kit.choice("n.filter"); !kind.empty()) q.emplace_back("kind", kind);
    // The cursor is the next value of the page before: if that was 120, "Load more" sends
    // before=120. A first page leaves it out and so starts from the top, whatever cursor still
    // holds.
    if (!first && cursor > 0) q.emplace_back("before", std::to_string(cursor));
    s.callLatest(req, "GET", "/api/admin/users/" + std::to_string(account) + "/notes?" + usersEncode(q), std::nullopt,
                 decoded<notesPage>([first](adminScene& sc, platform::Expect<notesPage> page) {
                     notesPanel& n = sc.users.notes;
                     n.loaded = true;
                     if (!page) {
                         n.msg = adminError(page.error());
                         n.bad = true;
                         return;
                     }
                     ++n.changes;
                     // Emptied when the answer comes, not when it is asked for, so a reload keeps
                     // the old notes visible meanwhile. A further page is appended instead.
                     if (first) n.rows = json::array();
                     for (auto& r : page->notes) n.rows.push_back(r.is_object() ? std::move(r) : json::object());
                     n.cursor = page->next;
                     n.more = n.cursor > 0;
                     n.total = page->total;
                     if (first && n.rows.empty()) {
                         n.msg = "No notes about this user yet.";
                         n.bad = false;
                     } else if (n.bad) {
                         // Just an error is wiped here: the reload after a successful post should
                         // leave "Posted." standing.
                         n.msg.clear();
                         n.bad = false;
                     }
                 }));
}

void notesPanel::draw(adminScene& s, pane& p) {
    // Needs a loaded profile, as prof is dereferenced unchecked; drawProfile calls this in the
    // branch where prof is set.
    const std::string name = js(*s.users.prof, "username");
    const std::int64_t account = s.users.sel;
    const std::string kind = p.dropdown("n.kind", "Type", notesKinds, "note").first;
    p.nl();
    p.input("n.text", "Write a note about " + name + " (max 2000 characters)", 520, 2000);
    p.nl();
    if (p.button("Post note", true)) {
        const std::string text = ui().kit.value("n.text");
        if (text.empty()) {
            msg = "Write something first.";
            bad = true;
        } else {
            // The question may be answered after the scene is gone, so it holds the scene weakly.
            // The account, kind and text are copied now, so what is posted is what the question
            // was about, even if the fields change.
            std::weak_ptr<adminScene> weak = s.weak_from_this();
            confirm("Post this " + kind + " about \"" + name + "\"?\n\nNotes cannot be edited or deleted.",
                    "Post note", "", [weak, account, kind, text, name] {
                        auto sp = weak.lock();
                        if (!sp) return;
                        // Bound to the account it was written about, whatever is shown when it comes.
                        sp->call("POST", "/api/admin/users/" + std::to_string(account) + "/notes",
                                 json{{"kind", kind}, {"text", text}},
                                 sp->outcome([here = sp->about(&adminScene::users), account, name](
                                                 adminScene& sc, const adminResult& res) {
                                     notesPanel& n = sc.users.notes;
                                     if (!res) return sc.tell(here, name, adminError(res.error()), true, n.msg, n.bad);
                                     // The note went: its draft is done with, wherever it is kept.
                                     sc.users.drafts.done(std::to_string(account), 0);
                                     sc.tell(here, name, "Posted.", false, n.msg, n.bad);
                                     // Reloads just while this account is still the one shown: the
                                     // panel's rows do not say whose they are, so another
                                     // account's profile would show these notes as its own.
                                     if (here.current()) n.load(sc, account, true);
                                 }));
                    });
        }
    }
    p.nl();
    const bool changed = p.dropdown("n.filter", "Show", notesShow, "").second;
    if (changed || !loaded) {
        // Set before the answer is in; otherwise each draw until then would send the request
        // again.
        loaded = true;
        load(s, account, true);
    }
    if (total > 0) p.text(plural(total, "note", "notes"), 13, colDim);
    auto& trs = table;
    // The rows are rebuilt when changes differs from the last time, so code that alters rows must
    // raise it too.
    trs.keep(changes, [&] {
        std::vector<trow> out;
        for (const auto& r : rows) {
            const std::string k = js(r, "kind");
            std::string by = js(r, "author_name");
            // A note without an author name shows the author's id instead, such as "#42".
            if (by.empty()) by = "#" + js(r, "author");
            out.push_back({{ct(fmtMs(jn(r, "at"))), cc(notesLabel(k), notesColour(k)), ct(by), ct(js(r, "text"))}});
        }
        return out;
    });
    static const std::string heads[] = {"When", "Type", "By", "Note"};
    static const double fr[] = {0.17, 0.15, 0.15, 0.53};
    keptTable(p, heads, fr, trs);
    if (more && p.button("Load more", true)) load(s, account, false);
    p.status(msg, bad);
}

}  // namespace desk
