// The Review list's list side: the query, the answer, the rows with their
// recent / quiet headings, paging, and the decision request.
#include <cctype>
#include <functional>
#include <optional>
#include <utility>

#include "desk/console/admin_scene.hpp"
#include "desk/console/review_tab.hpp"
#include "desk/console/users_tab.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
// One dropdown above the list. Its id serves twice: with "r." in front it names the widget, and
// bare it is the query parameter sent to the server.
struct reviewFilter {
    const char* id;
    const char* caption;
    std::vector<opt> opts;
};
// drawList and reviewListPath both walk this list, so an entry added here gets its dropdown and
// its query parameter together. The empty value stands for no filter and is left out of the query.
const std::vector<reviewFilter>& reviewFilters() {
    static const std::vector<reviewFilter> all = {
        {"activity", "Activity",
         {{"", "Recent and quiet"}, {"recent", "Recent activity only"}, {"quiet", "No recent activity"}}},
        {"kind", "Type", {{"", "Devices and addresses"}, {"address", "Addresses"}, {"device", "Devices"}}},
        {"status", "Decision",
         {{"", "Any decision"}, {"pending", "Needs review"}, {"block", "Should be blocked"}, {"clear", "Fine"}}},
    };
    return all;
}

// "device" -> "Device": the first letter of each word in upper case.
std::string reviewTitleCase(std::string s) {
    bool start = true;
    for (auto& c : s) {
        // The cast is needed because toupper is undefined for a negative char, which bytes outside
        // ASCII can be.
        if (start) c = char(std::toupper(static_cast<unsigned char>(c)));
        start = c == ' ';
    }
    return s;
}

// The text of the "Last used" cell, on two lines when the account is known. A time that is zero,
// missing or not a number means the entry was not used since the ban.
std::string reviewLastUse(const json& e) {
    const double at = jn(e, "last_seen");
    if (!(at > 0)) return "not since the ban";
    const std::string who = js(e, "last_account_name");
    return who.empty() ? fmtMs(at) : fmtMs(at) + "\nby " + who;
}
}  // namespace

// Reads the search text and filters straight from the widgets, so whatever they hold at the moment
// of a load is what gets asked. The second page of devices, for example, sends offset=50, limit=50
// and kind=device.
std::string reviewListPath(int offset, int limit) {
    std::vector<std::pair<std::string, std::string>> q = {{"offset", std::to_string(offset)},
                                                          {"limit", std::to_string(limit)}};
    if (std::string text = ui().kit.value("r.q"); !text.empty()) q.emplace_back("q", std::move(text));
    for (const auto& f : reviewFilters())
        if (std::string v = ui().kit.choice(std::string("r.") + f.id); !v.empty()) q.emplace_back(f.id, std::move(v));
    return "/api/admin/review-list?" + usersEncode(q);
}

// Makes the table rows and, beside them, entry: for each table row the index of its entry in rows,
// or -1 for a heading. Two recent entries followed by a quiet one give entry -1, 0, 1, -1, 2. Both
// vectors must grow together, because drawList turns a clicked row into an entry through them.
reviewTable reviewRows(const json& rows, std::int64_t recentDays, const std::string& selKind,
                       const std::string& selVal) {
    reviewTable out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const json& e = jm(rows[i]);
        const bool recent = jb(e, "recent");
        // A heading is put in wherever recent differs from the entry before. This counts on the
        // server sending recent entries together; a mixed order would repeat the headings.
        if (i == 0 || recent != jb(jm(rows[i - 1]), "recent")) {
            const std::string head = recent ? "Recent activity (used again in the last " + std::to_string(recentDays) +
                                                  " days, since the ban)"
                                            : "No recent activity";
            out.rows.push_back({{cc(head, colGold)}, false, recent, true});
            out.entry.push_back(-1);
        }
        const std::string kind = js(e, "kind"), value = js(e, "value"), status = js(e, "status");
        const std::string label = statusLabel(status);
        // A status without a label is shown as the server wrote it. The row is marked as selected
        // when kind and value both match and something is selected at all.
        out.rows.push_back({{ct(reviewTitleCase(kind)), ct(kind == "device" ? shortDev(value) : value),
                             ct(accountNames(jat(e, "sources"))), ct(reviewLastUse(e)),
                             cell{label.empty() ? status : label, statusColor(status), false, {}}},
                            !selVal.empty() && kind == selKind && value == selVal,
                            recent,
                            false});
        out.entry.push_back(int(i));
    }
    return out;
}

// A load the user asks for lets its answer clear the message line; decide calls loadList itself to
// keep its outcome on show.
void reviewTab::load(adminScene& s) { loadList(s, false); }

void reviewTab::loadList(adminScene& s, bool keepMsg) {
    // The page size is settled before the path is built; drawList also steps the offset by it.
    if (limit == 0) limit = 50;
    // Only the latest query's answer is shown, whichever arrives last.
    s.callLatest(listReq, "GET", reviewListPath(offset, limit), std::nullopt,
                 [keepMsg](adminScene& sc, const adminResult& res) {
                     reviewTab& t = sc.review;
                     if (!res) {
                         // A failed load leaves the earlier rows and total in place and reports
                         // the error above them.
                         t.msg = adminError(res.error());
                         t.bad = true;
                         return;
                     }
                     if (!keepMsg) {
                         t.msg.clear();
                         t.bad = false;
                     }
                     t.list = *res;
                     t.total = ji(*res, "total");
                     t.rows = json::array();
                     for (const auto& e : ja(*res, "entries")) t.rows.push_back(jm(e));
                     // Part of the key of the kept rows in drawList; without it the table would go
                     // on showing the earlier answer.
                     ++t.answers;
                 });
}

void reviewTab::drawList(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "r.list", r);
    p.text("Devices and addresses used by banned accounts. Nothing here is blocked: review each entry and decide "
           "whether it really needs blocking, or is fine (a shared computer, an office or a carrier address). "
           "Entries used again since the ban are highlighted and shown first. Click one to see everything done "
           "with it.",
           13, colDim);
    p.input("r.q", "Search an address or device", 280, 60);
    if (p.button("Search", true)) {
        // A new search or filter starts at the first page, since the old offset may lie past the
        // end of the new result.
        offset = 0;
        load(s);
    }
    p.nl();
    bool changed = false, filtered = !ui().kit.value("r.q").empty();
    for (const auto& f : reviewFilters()) {
        const auto [v, ch] = p.dropdown(std::string("r.") + f.id, f.caption, f.opts, "");
        changed |= ch;
        filtered |= !v.empty();
    }
    // Tested once after all the dropdowns are drawn, so one frame's filter changes make one
    // request.
    if (changed) {
        offset = 0;
        load(s);
    }
    p.nl();
    if (list) {
        // With 12 matches out of 40 entries, 3 of them recent, this reads "12 entries of 40 - 3
        // with recent activity". The "of" part is left out when nothing is filtered away.
        std::string line = plural(total, "entry", "entries");
        if (const auto size = ji(*list, "size"); size != total) line += " of " + std::to_string(size);
        if (const auto recent = ji(*list, "recent_total"); recent > 0)
            line += " - " + std::to_string(recent) + " with recent activity";
        p.text(line, 13, colDim);
    }
    p.status(msg, bad);
    const std::hash<std::string> hs;
    // The selection is in the key as well as the answer count, because the highlighted row changes
    // on a click without a new answer.
    listRows.keep(rowsKey({answers, hs(selKind), hs(selVal)}), [&] {
        reviewTable tbl = reviewRows(rows, list ? ji(*list, "recent_days") : 0, selKind, selVal);
        // Replaced in the same step as the rows, so a click is looked up in the mapping that
        // belongs to the table drawn.
        listEntry = std::move(tbl.entry);
        return std::move(tbl.rows);
    });
    static const std::string heads[] = {"Type", "Address / device", "Banned accounts", "Last used", "Decision"};
    static const double fr[] = {0.10, 0.24, 0.22, 0.24, 0.20};
    const tableClick hit = keptTable(p, heads, fr, listRows);
    // Taken now: a click below may start a load whose answer replaces the rows.
    std::optional<std::pair<std::string, std::string>> clicked;
    // Heading rows map to -1 and are passed over. With the mapping -1, 0, 1, -1, 2, a click on row
    // 3 does nothing and one on row 4 opens entry 2.
    if (hit.row >= 0 && std::size_t(hit.row) < listEntry.size() && listEntry[std::size_t(hit.row)] >= 0 &&
        std::size_t(listEntry[std::size_t(hit.row)]) < rows.size()) {
        const json& e = rows[std::size_t(listEntry[std::size_t(hit.row)])];
        clicked.emplace(js(e, "kind"), js(e, "value"));
    }
    if (list && rows.empty())
        p.text(filtered ? "No entry matches." : "Nothing to review yet: entries appear when an account is banned.", 13,
               colDim);
    p.nl();
    if (p.button("Previous", offset > 0)) {
        // Held at 0 when the offset is less than a page: 30 - 50 would otherwise ask from -20.
        offset = std::max(offset - limit, 0);
        load(s);
    }
    // Enabled while entries remain past this page. With offset 50 and limit 50, a total of 100
    // disables it and 101 enables it.
    if (p.button("Next", offset + limit < total)) {
        offset += limit;
        load(s);
    }
    p.end();
    // Opened after the pane is ended. The list and the detail use separate request slots, so
    // neither load cancels the other.
    if (clicked) openEntry(s, clicked->first, clicked->second);
}

// Asks for confirmation, then sends the decision. Label, kind and value are copied out of e first,
// because e belongs to the detail drawn and may be replaced while the question is open.
void reviewTab::decide(adminScene& s, const json& e, const std::string& status) {
    const std::string L = entryLabel(e), kind = js(e, "kind"), value = js(e, "value");
    std::string text, ok, look = "good";
    if (status == "block") {
        text = "Mark " + L + " as SHOULD BE BLOCKED?\n\nNothing is blocked today; this records your decision for "
               "when new accounts are checked against the list.";
        ok = "Mark as should be blocked";
        look = "danger";
    } else if (status == "clear") {
        text = "Mark " + L + " as FINE?\n\nUse this for a shared computer, an office or a carrier address.";
        ok = "Mark as fine";
    } else {
        text = "Put " + L + " back to \"needs review\"?";
        ok = "Back to review";
    }
    std::weak_ptr<adminScene> weak = s.weak_from_this();
    confirm(text, ok, look, [weak, L, kind, value, status] {
        auto sp = weak.lock();
        if (!sp) return;
        // Bound to the entry shown; a detail of another entry still on screen while the
        // selected one's comes is no entry to reload.
        const latestSlot::ticket here =
            sp->review.shownItem().empty() ? latestSlot::ticket() : sp->about(&adminScene::review);
        sp->call("POST", "/api/admin/review-list/decide", json{{"kind", kind}, {"value", value}, {"status", status}},
                 sp->outcome([here, L, kind, value, status](adminScene& sc, const adminResult& res) {
                     reviewTab& t = sc.review;
                     // A failure reloads nothing, as no new decision was confirmed. The entry's
                     // name is passed along because the error text may not say which entry it is
                     // about.
                     if (!res) {
                         const std::string name = kind == "device" ? "Device " + shortDev(value) : "Address " + value;
                         return sc.tell(here, name, adminError(res.error()), true, t.msg, t.bad);
                     }
                     // The sentence names its entry.
                     sc.tell(here, "", "Done: " + L + " is now \"" + statusLabel(status) + "\".", false, t.msg, t.bad);
                     // The list shows the new decision wherever the entry stands, and the outcome
                     // stays through the reloads it starts.
                     t.loadList(sc, here.current());
                     // Runs when the detail in view is still the one decided on. openEntry also
                     // selects, so without the test a late answer would pull the view back from an
                     // entry opened since.
                     if (here.current()) t.openEntry(sc, kind, value);
                 }));
    });
}

}  // namespace desk
