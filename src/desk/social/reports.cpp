// The staff's report queue: the Reports tab's list of reports, the actions on
// them with their confirmations, and the history around a reported line.
#include <cstdio>

#include "desk/social/empire.hpp"
#include "core/game/orders/social.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/social/tab_reports.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"

namespace desk {

namespace {
// Age, counted from when the last load was sent, after which drawing the tab loads again.
constexpr auto reportsReload = std::chrono::seconds(30);
}

// Loads at once whatever the age of the list, so opening the tab does not wait for the timer in
// drawReports.
void socialReports::reportsOpened() {
    auto& t = st_;
    if (t.status.empty()) t.status = "open";
    reportsLoad();
}

void socialReports::reportsLoad() {
    auto& t = st_;
    if (t.status.empty()) t.status = "open";
    // Stamped on sending rather than on the answer, so a slow or failed load is not repeated every
    // frame.
    t.loadedAt = platform::steadyNow();
    t.busy = true;
    // A copy, because t.status may change before the answer comes and the two are compared then.
    const std::string asked = t.status;
    sendOrderFor(t.req.start(), game::orders::Reports{asked, 100},
                 [asked](socialReports& s, game::orders::Answered<json>& got) {
                     auto& t = s.st_;
                     t.busy = false;
                     // A refusal goes to the status line and leaves the old list standing. An
                     // unreadable answer passes on without a message, so the filter check below
                     // still runs for it.
                     if (!got && !got.error().is(game::orders::RefusalCode::Unreadable))
                         return s.win.reportSay(got.error().Sentence(), true);
                     // An answer for a filter left meanwhile would show the wrong list under the right buttons.
                     if (asked != t.status) return s.reportsLoad();
                     // Only an unreadable answer gets here empty-handed; data and loaded stay as
                     // they were until a later load.
                     if (!got) return;
                     t.data = std::move(*got);
                     t.loaded = true;
                 });
}

// Everything needed from the report is read now, since the list may be replaced while the dialog
// is open. Nothing is sent until the player confirms.
void socialReports::askReportAction(const json& report, const std::string& action) {
    const auto words = reportActionWords(action, reportKindWords(js(report, "kind")));
    const std::uint64_t id = idOf(jat(report, "id"));
    // The dialog may outlast the tab, so it holds no ownership; with the tab gone, its button does
    // nothing.
    std::weak_ptr<socialReports> weak = weak_from_this();
    ask(words.button, dialogLines({words.line1, words.line2}),
        {{words.button,
          [weak, id, action, done = words.done] {
              auto self = weak.lock();
              if (!self) return;
              self->sendOrderFor(latestSlot::whenever(), game::orders::ReportAction{id, action},
                                 [done](socialReports& s, game::orders::Answered<game::orders::Done>& r) {
                                     if (r) s.win.reportSay("The report was " + done + ".", false);
                                     else s.win.reportSay(r.error().Sentence(), true);
                                     // Runs after a refusal as well, so the list catches up if the
                                     // report changed in the meantime.
                                     s.reportsLoad();
                                 });
          }},
         {"Cancel", nullptr}});
}

// Each opening makes a fresh record. Replacing the old one lets its weak pointers expire, so an
// answer still on its way for the former history is dropped.
void socialReports::reportHistoryOpen(const json& report) {
    auto h = std::make_shared<reportHist>();
    h->id = idOf(jat(report, "id"));
    h->ref = js(jm(report, "item"), "ref");
    h->kind = js(report, "kind");
    st_.hist = std::move(h);
    reportHistoryLoad(0);
}

// Asks for one page of the open history: before is 0 for the first page and h->next for older
// ones. The busy flag lets one request out at a time, so two quick clicks cannot add the same page
// twice.
void socialReports::reportHistoryLoad(std::uint64_t before) {
    auto h = st_.hist;
    if (!h || h->busy) return;
    h->busy = true;
    // Lands on the history it was asked for, while that one is open.
    std::weak_ptr<reportHist> which = h;
    sendOrderFor(latestSlot::whenever(), game::orders::ReportContext{h->id, before},
                 [which, before](socialReports& s, game::orders::Answered<json>& got) {
                     auto h = which.lock();
                     if (!h) return;
                     // Cleared before the error check, so "Older lines" can be pressed again after
                     // a failure.
                     h->busy = false;
                     if (!got && !got.error().is(game::orders::RefusalCode::Unreadable))
                         return s.win.reportSay(got.error().Sentence(), true);
                     if (got) reportHistAdd(*h, *got, before);
                 });
}

// Expects st_.hist to be set, and leaves ending the pane to drawReports. The local pointer keeps
// the record alive even when the Back button resets the member.
void socialReports::drawReportHistory(pane& p) {
    auto h = st_.hist;
    p.h3("History around the reported line");
    p.text("Lines a moderator removed are still shown here, marked.", 13, colDim);
    if (p.button("Back to the reports", true)) {
        st_.hist.reset();
        return;
    }
    p.nl();
    if (h->more && p.button("Older lines", !h->busy)) reportHistoryLoad(h->next);
    p.nl();
    for (const auto& t : h->thread) p.text(js(jm(t), "from") + ": " + js(jm(t), "text"), 13, colDim);
    for (const auto& l : h->lines) {
        // Without the check for an empty ref, a line whose id reads as empty would be marked as
        // the reported one.
        const bool reported = !h->ref.empty() && js(jat(l, "id")) == h->ref;
        p.text(reportHistLine(l), 14, reported ? colGold : colText);
    }
    if (!h->after.empty()) {
        p.text("After it:", 13, colDim);
        for (const auto& l : h->after) p.text(reportHistLine(l), 14, colText);
    }
    // Waits until no request is out, so an empty history is not announced while its first page is
    // coming.
    if (h->lines.empty() && h->thread.empty() && !h->busy) p.text("Nothing found.", 13, colDim);
}

void socialReports::drawReports(Image& dst, const rect& body) {
    auto& t = st_;
    if (t.status.empty()) t.status = "open";
    // Also after a failed load, which would otherwise leave "Loading..." for good.
    if (platform::steadyNow() - t.loadedAt > reportsReload) reportsLoad();
    pane p = beginPane(dst, "soc.reports", body);
    // An open history takes the whole pane. No guard ends the pane here, so each return needs its
    // own p.end().
    if (t.hist) {
        drawReportHistory(p);
        p.end();
        return;
    }
    p.h3("Reports");
    // The fixed words take 87 characters and three 64-bit numbers at most 20 each, so the line
    // fits with its end mark.
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "%lld open, %lld resolved, %lld dismissed. Every report is closed with X (nothing to do) or Resolve.",
                  static_cast<long long>(ji(t.data, "open")), static_cast<long long>(ji(t.data, "resolved")),
                  static_cast<long long>(ji(t.data, "dismissed")));
    p.text(buf, 13, colDim);
    // The std::string makes this a comparison of text, not of pointers. The chosen filter stays
    // clickable, and clicking it reloads.
    for (const char* f : {"open", "closed"})
        if (p.button(f == std::string("open") ? "Open" : "Closed", true, t.status == f ? selectedKind : "")) {
            // The status must change before reportsLoad reads it. Clearing loaded hides the former
            // filter's rows until the new answer arrives.
            t.status = f;
            t.loaded = false;
            reportsLoad();
        }
    p.nl();
    const json& list = ja(t.data, "reports");
    if (!t.loaded) p.text("Loading...", 13, colDim);
    else if (list.empty()) p.text("Nothing here.", 14, colText);
    // Copies: an action started by a click changes the list only later, but keep what is drawn stable.
    const json reports = t.loaded ? list : json::array();
    for (const auto& el : reports) {
        const json& r = jm(el);
        const std::string kind = js(r, "kind");
        p.gap(10);
        // The rule is filled straight into the image, so its visibility is checked by hand.
        rect rule = p.place(p.w, 1);
        if (p.shows(rule)) p.dst.fill(rule.x, rule.y, rule.w, 1, colLine);
        p.gap(4);
        p.text(reportHeading(r), 14, colGold);
        p.text(reportByLine(r), 13, colDim);
        const json& item = jm(r, "item");
        if (!js(item, "title").empty()) p.text(js(item, "title"), 13, colDim);
        p.text("\"" + js(item, "text") + "\"", 15, colText);
        const json& ctx = ja(r, "context");
        // A chat context may hold the reported line itself, marked "self" and skipped below, so a
        // single entry earns no heading. With three entries, one of them "self", two lines are
        // drawn.
        if ((kind == "chat" && ctx.size() > 1) || (kind == "mail" && !ctx.empty())) {
            p.text("Just before it:", 13, colDim);
            for (const auto& c : ctx)
                if (!jb(jm(c), "self")) p.text(js(jm(c), "from") + ": " + js(jm(c), "text"), 13, colDim);
        }
        const json& handled = jm(r, "handled");
        // A handled report shows who closed it instead of the buttons. Its time is in milliseconds
        // while socTime takes seconds, hence the division.
        if (!handled.empty()) {
            p.text(reportHandledWord(js(handled, "action")) + " by " + js(handled, "by") + ", " +
                       socTime(ji(handled, "at") / 1000),
                   13, colDim);
        } else {
            const json& target = jm(r, "target");
            const std::int64_t who = ji(target, "player");
            if ((kind == "chat" || kind == "mail") && p.button("View history", true)) reportHistoryOpen(r);
            if (who > 0 && p.button("Profile of " + js(target, "name"), true))
                win.rankings().openProfile(who, js(target, "name"));
            // These buttons only open a confirmation. Delete also depends on the "can_delete" mark
            // the report carries.
            if (p.button("X  Dismiss", true, "danger")) askReportAction(r, "dismiss");
            if (p.button("Resolve", true, "good")) askReportAction(r, "resolve");
            if (jb(r, "can_delete") && p.button("Delete " + reportKindWords(kind), true, "danger"))
                askReportAction(r, "delete");
        }
        p.nl();
    }
    p.end();
}

}  // namespace desk
