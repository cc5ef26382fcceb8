// The Review list's detail side: the selected entry's decision buttons, its
// details, the accounts and values seen with it, and its activity page by page.
#include <algorithm>

#include "desk/console/admin_scene.hpp"
#include "desk/console/review_tab.hpp"
#include "platform/encode.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {
// Both parts are escaped, so a character such as & in a value cannot end the parameter early. The
// result ends inside the query, which lets loadMore append "&cursor=" to it.
std::string reviewActivityPath(const std::string& kind, const std::string& value) {
    return "/api/admin/review-list/activity?kind=" + platform::percentEncode(kind, platform::UrlPart::QueryValue) +
           "&value=" + platform::percentEncode(value, platform::UrlPart::QueryValue);
}
}  // namespace

// Appends one page of activity and moves the cursor to the next. A "next" of 120 offers another
// page, 0 ends the paging. Raising shown makes drawDetail build its kept texts and rows again.
void reviewTab::addEvents(const json& j) {
    ++shown;
    for (const auto& ev : ja(j, "events")) events.push_back(jm(ev));
    cursor = ji(j, "next");
    more = cursor > 0;
}

// The selected entry as kind and value on two lines, but just when the detail on screen is really
// its own. While another entry's answer is awaited, detail still holds the earlier entry and the
// result is "". decide uses this to tell whether its outcome belongs to the detail in view.
std::string reviewTab::shownItem() const {
    if (selVal.empty() || !detail || !detErr.empty()) return "";
    const json& e = jm(*detail, "entry");
    if (js(e, "kind") != selKind || js(e, "value") != selVal) return "";
    return selKind + "\n" + selVal;
}

void reviewTab::openEntry(adminScene& s, const std::string& kind, const std::string& value) {
    // Has to compare before the selection is overwritten below. Opening the same entry again, as
    // decide does after a change, keeps the scroll position.
    if (kind != selKind || value != selVal) ui().kit.resetScroll("r.det");
    selKind = kind;
    selVal = value;
    // The detail shown so far stays until the answer; its events go now.
    events = json::array();
    // The events were just emptied, so the rows kept from them must be rebuilt too.
    ++shown;
    cursor = 0;
    more = false;
    // A page still out for the earlier selection is dropped by its guard and its handler does not
    // run, so paging has to be cleared here or "Load more" would stay disabled.
    paging = false;
    s.callLatest(entryReq, "GET", reviewActivityPath(kind, value), std::nullopt,
                 [](adminScene& sc, const adminResult& res) {
                     reviewTab& t = sc.review;
                     ++t.shown;
                     if (!res) {
                         // A failed load drops the earlier detail too, which belongs to another
                         // entry or is out of date.
                         t.detail.reset();
                         t.detErr = adminError(res.error());
                         return;
                     }
                     t.detail = *res;
                     t.detErr.clear();
                     // The first page of activity comes inside the detail's answer. openEntry
                     // emptied events before asking, so nothing is listed twice.
                     t.addEvents(*res);
                 });
}

void reviewTab::loadMore(adminScene& s) {
    // One page at a time: a second click would ask for the same cursor again.
    if (paging || !more || selVal.empty()) return;
    paging = true;
    const std::int64_t at = cursor;
    // Another entry, or this one reloaded since: the page belongs to nothing shown.
    s.call("GET", reviewActivityPath(selKind, selVal) + "&cursor=" + std::to_string(at), std::nullopt,
           latestSlot::guard(entryReq.joined(), s.weak_from_this(), [at](adminScene& sc, const adminResult& res) {
               reviewTab& t = sc.review;
               // Cleared for success and failure alike. After a failure the cursor has not moved,
               // so the next click asks for the same page again.
               t.paging = false;
               if (!res) {
                   t.msg = adminError(res.error());
                   t.bad = true;
                   return;
               }
               // The page is added just when the cursor still stands where it was asked from;
               // otherwise rows could be repeated or out of order.
               if (at == t.cursor) t.addEvents(*res);
           }));
}

// Draws the detail pane from cached texts and kept table rows, both renewed when shown changes.
// Code that changes detail or events must therefore raise shown, or the old text stays on screen.
// A clicked account is remembered in goUser and opened at the very end.
void reviewTab::drawDetail(adminScene& s, Image& dst, const rect& r) {
    pane p = beginPane(dst, "r.det", r);
    // Filled again on each full draw and cleared ahead of the early returns, so no link area
    // outlives the link it was taken from.
    openLinks.clear();
    if (selVal.empty()) {
        p.text("Click an entry to see which accounts used it and everything done with it.", 13, colDim);
        return p.end();
    }
    if (!detErr.empty()) {
        p.text(detErr, 14, colBad);
        return p.end();
    }
    if (!detail) {
        p.text("Loading...", 13, colDim);
        return p.end();
    }
    // Nothing drawn here replaces the detail: its answers come between frames.
    const json& d = *detail;
    // Its texts are made once per answer and width, the links cut to the pane.
    if (const std::uint64_t key = rowsKey({shown, std::uint64_t(p.w)}); texts.builds == 0 || texts.at != key) {
        const json& E = jm(d, "entry");
        detailTexts t;
        t.entry = E;
        t.kind = js(E, "kind");
        t.value = js(E, "value");
        t.status = js(E, "status");
        t.heading = t.kind == "device" ? "Device " + shortDev(t.value) : "Address " + t.value;
        t.recent = jb(E, "recent");
        // A decision without a label shows as the server wrote it, as in the list.
        const std::string label = statusLabel(t.status);
        // Cut to the pane's width less 30, but to no less than 40: a pane 300 wide gives 270, one
        // 50 wide gives 40.
        t.label = fit(label.empty() ? t.status : label, 12, std::max(p.w - 30, 40.0));
        t.labelColor = statusColor(t.status);
        t.listed = fmtMs(jn(E, "added"));
        t.banned = accountNames(jat(E, "sources"));
        const double seen = jn(E, "last_seen");
        const std::string by = js(E, "last_account_name");
        // Written as !(seen > 0) so that zero, negative and not-a-number values all read as not
        // used. Otherwise the time is shown, with the account in brackets when its name is known.
        t.lastUsed = !(seen > 0) ? "not used since it was listed"
                     : by.empty() ? fmtMs(seen)
                                  : fmtMs(seen) + " (by " + by + ")";
        // Left empty when nobody has decided, which leaves out the "Decided" line below.
        if (ji(E, "decided_by") > 0) t.decided = fmtMs(jn(E, "decided_at")) + " by #" + js(E, "decided_by");
        for (const auto& src : ja(E, "sources")) {
            const json& o = jm(src);
            const std::string name = js(o, "name");
            // A source without a name gets no link, as there would be nothing to write after
            // "Open".
            if (name.empty()) continue;
            t.links.emplace_back(ji(orAny(jat(o, "account"), jat(o, "id"))),
                                 fit("Open " + name, 14, std::max(p.w - 8, 40.0)));
        }
        // builds is above zero after the first fill. The test above needs that, because before it
        // at holds no real key to compare with.
        t.builds = texts.builds + 1;
        t.at = key;
        texts = std::move(t);
    }
    const detailTexts& T = texts;
    const std::string& K = T.kind;
    // Set by a click on a link or on an account row; 0 means no jump.
    std::int64_t goUser = 0;

    p.h2(T.heading);
    if (T.recent) p.tag("recent activity", colGold);
    if (!T.label.empty()) p.tag(T.label, T.labelColor.value_or(colText));
    if (K == "device") p.text(T.value, 13, colDim);
    p.nl();
    // The button for the decision an entry already has is left out, so a pending entry offers
    // "Should be blocked" and "Fine". A click goes to decide, which asks before it sends.
    if (T.status != "block" && p.button("Should be blocked", true, "danger")) decide(s, T.entry, "block");
    if (T.status != "clear" && p.button("Fine", true, "good")) decide(s, T.entry, "clear");
    if (T.status != "pending" && p.button("Back to review", true)) decide(s, T.entry, "pending");
    p.nl();
    p.status(msg, bad);

    p.h3("Details");
    p.kv("Listed", T.listed);
    p.kv("Banned accounts", T.banned);
    p.kv("Last used since", T.lastUsed);
    if (!T.decided.empty()) p.kv("Decided", T.decided);
    for (const auto& [id, link] : T.links) {
        p.nl();
        // The area is taken before the link is drawn, while p.y is still the top of its line. The
        // width is measured at size 14, the size the text was cut for.
        openLinks[id] = p.abs(0, p.y, textWidth(link, 14) + 4, 24);
        if (p.link(link)) goUser = id;
    }

    const json& accounts = ja(d, "accounts");
    p.h3("Accounts used with this " + K + " (" + std::to_string(accounts.size()) + ")");
    if (accounts.empty()) {
        p.text("The event log holds nothing about this " + K + ".", 13, colDim);
    } else {
        auto& trs = accountRows;
        trs.keep(shown, [&] {
            std::vector<trow> out;
            for (const auto& a : accounts) {
                const json& o = jm(a);
                std::string name = accountNames(json::array({o}));
                if (jb(o, "banned")) name += " (banned)";
                out.push_back({{cb(name), ct(js(o, "events")), ct(fmtMs(jn(o, "first"))), ct(fmtMs(jn(o, "last")))}});
            }
            return out;
        });
        static const std::string heads[] = {"Account", "Events", "First", "Last"};
        static const double fr[] = {0.40, 0.14, 0.23, 0.23};
        const tableClick hit = keptTable(p, heads, fr, trs);
        // This table has no heading rows, so a row's number is also its index in accounts. A click
        // in the first column alone opens the account.
        if (hit.col == 0 && hit.row >= 0 && std::size_t(hit.row) < accounts.size()) {
            const json& o = jm(accounts[std::size_t(hit.row)]);
            if (const auto id = ji(orAny(jat(o, "account"), jat(o, "id"))); id > 0) goUser = id;
        }
    }

    const json& together = ja(d, "together");
    // The same list seen from either side: an address lists the devices used from it, a device
    // lists its addresses.
    const bool address = K == "address";
    p.h3(std::string(address ? "Devices used from this address" : "Addresses this device was used from") + " (" +
         std::to_string(together.size()) + ")");
    if (together.empty()) {
        p.text("None.", 13, colDim);
    } else {
        auto& trs = togetherRows;
        trs.keep(shown, [&] {
            std::vector<trow> out;
            for (const auto& t : together) {
                const json& o = jm(t);
                // From an address the values are device ids.
                out.push_back({{ct(address ? shortDev(js(o, "value")) : js(o, "value")), ct(js(o, "events")),
                                ct(fmtMs(jn(o, "last")))}});
            }
            return out;
        });
        // Not static like the other tables' headings: the first one depends on the entry's kind,
        // and a static array would keep the kind drawn first.
        const std::string heads[] = {address ? "Device" : "Address", "Events", "Last"};
        static const double fr[] = {0.5, 0.2, 0.3};
        keptTable(p, heads, fr, trs);
    }
    if (jb(d, "summary_truncated"))
        p.text("These two lists are made from the newest " + std::to_string(ji(d, "summary_events")) + " events.", 13,
               colDim);

    p.h3("All activity");
    if (events.empty()) {
        p.text("No logged activity.", 13, colDim);
    } else {
        static const std::string heads[] = {"When", "What", "Account", "Address", "Device", "Details"};
        static const double fr[] = {0.16, 0.16, 0.14, 0.14, 0.14, 0.26};
        auto& trs = eventRows;
        trs.keep(shown, [&] {
            std::vector<trow> out;
            for (const auto& ev : events) {
                const std::string ip = js(ev, "ip"), dev = js(ev, "device");
                // The event carries its account as two flat fields; they are put into the id and
                // name shape that accountNames reads, inside a list of one.
                const json who = {{"id", jat(ev, "account")}, {"name", jat(ev, "account_name")}};
                out.push_back({{ct(fmtMs(jn(ev, "time"))), cc(js(ev, "kind"), colGold),
                                ct(accountNames(json::array({who}))), ct(ip.empty() ? "-" : ip),
                                ct(dev.empty() ? "-" : shortDev(dev)),
                                cc(js(ev, "details"), colDim)}});
            }
            return out;
        });
        keptTable(p, heads, fr, trs);
    }
    p.nl();
    if (more && p.button("Load more", !paging)) loadMore(s);
    p.end();
    // Done after the pane is ended and the last use of detail and texts, since opening an account
    // leaves this view.
    if (goUser > 0) s.openUser(goUser);
}

}  // namespace desk
