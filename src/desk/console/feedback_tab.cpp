/*
 * Fetches the players' reports, keeps them in the tab and draws them as a filtered table with the
 * selected report's detail below. A click in draw goes to change, which POSTs it; after a success
 * change calls load, so the entries take on a new kind, status or note only from the server's next
 * list. Both answers reach the tab through the scene handed to their callbacks.
 */
#include "desk/console/feedback_tab.hpp"

#include <algorithm>

#include "desk/console/admin_scene.hpp"
#include "desk/ui/context.hpp"

namespace desk {

const std::vector<opt> feedbackStatusTexts = {{"new", "New"},
                                              {"in_progress", "In progress"},
                                              {"roadmap", "Roadmap"},
                                              {"closed_implemented", "Closed - implemented"},
                                              {"closed_declined", "Closed - declined"}};

namespace {
// The drafts member in the header names the same id as a literal; the two must stay equal for a
// draft to follow the field drawn here.
constexpr std::string_view feedbackNoteID = "fb.note";

// Every kind but "bug" counts as feedback.
std::string feedbackKindOf(const json& e) { return js(e, "kind") == "bug" ? "bug" : "feedback"; }

// The unsigned char parameter matters: std::tolower is undefined for a negative char, which a byte
// of a non-ASCII letter can be.
std::string feedbackLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
}  // namespace

std::string feedbackKindText(std::string_view kind) { return kind == "bug" ? "Bug" : "Feedback"; }

std::string feedbackStatusText(std::string_view status) {
    for (const auto& o : feedbackStatusTexts)
        if (o.v == status) return o.t;
    return std::string(status);
}

// An answer of either kind empties the list first, so after a failure draw shows the error alone
// and no stale reports. loaded turns true even then, and answers goes up so that the kept rows are
// built again.
void feedbackTab::load(adminScene& s) {
    s.callLatest(loadReq, "GET", "/api/admin/feedback", std::nullopt, [](adminScene& sc, const adminResult& res) {
        auto& t = sc.feedback;
        t.loaded = true;
        ++t.answers;
        t.entries.clear();
        if (!res) {
            t.err = adminError(res.error());
            return;
        }
        t.err.clear();
        for (const auto& e : ja(*res, "entries")) t.entries.push_back(e.is_object() ? e : json::object());
    });
}

void feedbackTab::change(adminScene& s, std::int64_t id, json body, std::string done) {
    // A note stays in its field until the server has it: a failed request loses nothing.
    std::string note = js(body, "note");
    // Set before the request leaves and cleared by its answer, good or bad; changes of kind or
    // status carry no note and leave the flag alone.
    if (!note.empty()) noting = true;
    s.call("POST", "/api/admin/feedback/" + std::to_string(id), std::move(body),
           s.outcome([here = s.about(&adminScene::feedback), id, done = std::move(done),
                      note = std::move(note)](adminScene& sc, const adminResult& res) {
               auto& t = sc.feedback;
               if (!note.empty()) t.noting = false;
               const std::string name = "Report #" + std::to_string(id);
               if (!res) return sc.tell(here, name, adminError(res.error()), true, t.msg, t.bad);
               // The sentences of the kind and the status name their report already.
               sc.tell(here, done.starts_with(name) ? "" : name, done, false, t.msg, t.bad);
               // The note went: out of its report's field, unless more was typed there since.
               if (!note.empty() && (!here.current() || ui().kit.value(feedbackNoteID) == note))
                   t.drafts.done(std::to_string(id), 0);
               t.load(sc);
           }));
}

// The pointer leads into entries and dies when a load's answer refills them, so copy the report
// before anything that may reload.
const json* feedbackTab::find(std::int64_t id) const {
    for (const auto& e : entries)
        if (ji(e, "id") == id) return &e;
    return nullptr;
}

void feedbackTab::draw(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "fb", {r.x + 1, r.y + 1, r.w - 2, r.h - 2});
    p.h2("Alpha feedback");
    if (!err.empty()) {
        p.bad(err);
        return p.end();
    }
    if (!loaded) {
        p.text("Loading...", 13, colDim);
        return p.end();
    }
    // Counts over the whole list, whatever the filters: 5 entries with 2 of kind "bug" read as 2
    // bug reports and 3 pieces of feedback.
    const auto bugs = std::count_if(entries.begin(), entries.end(), [](const json& e) { return js(e, "kind") == "bug"; });
    p.body(std::to_string(bugs) + " bug reports and " + std::to_string(entries.size() - std::size_t(bugs)) +
           " pieces of feedback. A world sends reports only while its Alpha feedback switch is on (the world's "
           "settings, on the Worlds tab).");
    static const std::vector<opt> kinds = {{"", "Bugs and feedback"}, {"bug", "Bugs"}, {"feedback", "Feedback"}};
    std::vector<opt> statuses = {{"", "Any status"}};
    statuses.insert(statuses.end(), feedbackStatusTexts.begin(), feedbackStatusTexts.end());
    const std::string kind = p.dropdown("fb.kind", "Show", kinds, "").first;
    const std::string status = p.dropdown("fb.status", "Status", statuses, "").first;
    p.nl();

    // The rows: ids kept beside them, so a click names its report.
    const std::hash<std::string> hs;
    // The key must cover whatever a row shows: sel is in it because the highlight is part of the
    // built row. ids is refilled in the same builder, so it matches the rows even when a draw
    // builds nothing.
    table.keep(rowsKey({answers, hs(kind), hs(status), std::uint64_t(sel)}), [&] {
        std::vector<trow> rows;
        ids.clear();
        for (const auto& e : entries) {
            // A kind other than "bug" passes the Feedback filter, whereas a status outside the
            // known list shows up only under "Any status".
            if (!kind.empty() && feedbackKindOf(e) != kind) continue;
            if (!status.empty() && js(e, "status") != status) continue;
            std::string text = js(e, "text");
            std::replace(text.begin(), text.end(), '\n', ' ');
            const std::string st = js(e, "status");
            const std::int64_t id = ji(e, "id");
            rows.push_back({{ct(std::to_string(id)), ct(feedbackKindText(js(e, "kind"))),
                             cc(feedbackStatusText(st), st == "new" ? colGold : colText), ct(js(e, "username")),
                             ct(js(e, "world")), ct(truncate(text, 70)), ct(fmtMs(jn(e, "created")))},
                            id == sel});
            ids.push_back(id);
        }
        return rows;
    });
    const auto& rows = table.rows;
    if (rows.empty()) {
        p.text("No reports match.", 13, colDim);
    } else {
        static const std::string heads[] = {"#", "Kind", "Status", "From", "World", "Report", "Sent"};
        static constexpr double fr[] = {0.05, 0.09, 0.14, 0.12, 0.09, 0.37, 0.14};
        const tableClick c = keptTable(p, heads, fr, table);
        // A click on the row already selected keeps the message. A new selection shows in the
        // detail at once, but its highlight waits for the next draw, since the rows were built
        // above.
        if (c.row >= 0 && ids[std::size_t(c.row)] != sel) {
            sel = ids[std::size_t(c.row)];
            // The line told the last report's outcome: it is not this one's.
            msg.clear();
            bad = false;
        }
    }

    // Searches all entries, not just the rows shown: with the filter on New, a report moved to
    // Roadmap leaves the table after the reload while its detail stays open.
    const json* found = find(sel);
    if (!found) {
        p.status(msg, bad);
        return p.end();
    }
    const json e = *found;  // a copy: a change below reloads the list
    const std::int64_t id = ji(e, "id");
    drafts.follow(std::to_string(id));
    const std::string kindText = feedbackKindText(js(e, "kind"));
    p.h3("Report #" + std::to_string(id) + ": " + kindText);
    p.kv("From", js(e, "username"));
    p.kv("Device", js(e, "device"));
    p.kv("Sent by (program)", js(e, "agent"));
    p.kv("World", js(e, "world"));
    p.kv("Sent", fmtMs(jn(e, "created")));
    p.gap(4);
    p.body(js(e, "text"));
    p.gap(6);
    const bool isBug = feedbackKindOf(e) == "bug";
    if (p.button(isBug ? "Move to Feedback" : "Move to Bugs", true)) {
        const std::string to = isBug ? "feedback" : "bug";
        // The sentence opens with the report's name, as in "Report #7 is now bug.", which change
        // detects and so does not add the name again.
        change(s, id, {{"kind", to}}, "Report #" + std::to_string(id) + " is now " + to + ".");
    }
    p.nl();
    const std::string cur = js(e, "status");
    for (const auto& o : feedbackStatusTexts) {
        const bool current = o.v == cur;
        if (p.button(o.t, true, current ? selectedKind : ""))
            change(s, id, {{"status", o.v}}, "Report #" + std::to_string(id) + ": " + feedbackLower(o.t) + ".");
    }
    p.nl();
    p.h3("Notes");
    const json& notes = ja(e, "notes");
    if (notes.empty()) p.text("No notes yet.", 13, colDim);
    for (const auto& n : notes) {
        p.text(fmtMs(jn(n, "at")) + "  " + js(n, "by"), 13, colDim);
        p.body(js(n, "text"));
    }
    p.gap(4);
    p.input(feedbackNoteID, "Add a note", 520, 600);
    const std::string note = ui().kit.value(feedbackNoteID);
    p.lower(22);
    if (p.button("Add note", !note.empty() && !noting, "good")) change(s, id, {{"note", note}}, "Note added.");
    p.nl();
    p.status(msg, bad);
    p.end();
}

}  // namespace desk
