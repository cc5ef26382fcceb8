// A world's active and inactive players: the summary once per selection, and
// on request the inactive players in pages of 50 with links to their accounts.
#include <algorithm>

#include "desk/console/admin_scene.hpp"
#include "desk/console/commas.hpp"
#include "desk/console/world_panels.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/kit.hpp"

namespace desk {

namespace {
// The inactive players whose table is brought back to its top at the next
// draw: another page came, and the pane may stand where the last one's foot was.
std::weak_ptr<inactiveState> pageToTop;
}  // namespace

// The summary and the pages ask the same address and differ only in limit: a page from offset 50
// ends in "limit=50&offset=50".
std::string inactivePath(const std::string& world, std::int64_t offset, bool page) {
    return worldPath(world) + "/inactive?limit=" + std::to_string(page ? inactivePage : 1) +
           "&offset=" + std::to_string(offset);
}

// An exempt row says so whatever its state, since that is tested first. Any state other than "due"
// or "warned" ends as not warned yet.
cell inactiveStatus(const json& row) {
    if (jb(row, "exempt")) return cc("premium: exempt", colGood);
    const std::string st = js(row, "state");
    if (st == "due") return cc("grace over: towns go at the next sweep", colBad);
    if (st == "warned")
        return cc("warned " + dayMs(jn(row, "warned")) + "; towns go " + dayMs(jn(row, "deadline")), colGold);
    return cc("not warned yet", colDim);
}

// The offset counts from 0 and the text from 1. The minimum cuts a short last page: offset 100 of
// 120 gives "101-120 of 120", not 150.
std::string inactiveRange(std::int64_t offset, std::int64_t total) {
    return std::to_string(offset + 1) + "-" + std::to_string(std::min(total, offset + inactivePage)) + " of " +
           commas(double(total));
}

Color inactiveMeterColour(double share) { return share >= 0.5 ? colBad : share >= 0.25 ? colGold : colGood; }

void worldsTab::loadInactive(adminScene& s, const std::string& id, std::int64_t offset, bool page) {
    if (!inact) inact = std::make_shared<inactiveState>();
    // The answer goes into the state of this request, which a new selection drops.
    std::weak_ptr<inactiveState> into = inact;
    // Each kind of request has its own slot, so turning a page does not displace a summary still
    // on its way.
    auto& slot = page ? inact->pageReq : inact->summaryReq;
    s.call("GET", inactivePath(id, offset, page), std::nullopt,
           slot.bind(into, [into, offset, page](inactiveState& st, const adminResult& res) {
               // A failure sets only its own error text. The summary or rows held from before
               // stay, and drawInactive shows the error in their place until a good answer clears
               // it.
               if (!res) {
                   (page ? st.listErr : st.err) = adminError(res.error());
                   return;
               }
               if (!page) {
                   st.summary = *res;
                   st.err.clear();
                   return;
               }
               st.list = json::array();
               st.listErr.clear();
               // Compared before the offset is overwritten: going from 0 to 50 marks the table for
               // its top, while loading 50 again leaves the scroll alone.
               if (offset != st.offset) pageToTop = into;
               // The offset moves only with the answer, so the range and the paging buttons
               // describe the rows on screen rather than a page still being fetched.
               st.offset = offset;
               st.total = ji(*res, "total");
               for (const auto& r : ja(*res, "rows")) st.list.push_back(jm(r));
           }));
}

void worldsTab::drawInactive(adminScene& s, pane& p, const json& m) {
    if (!jb(m, "online")) return p.text("The world is offline, so its players cannot be counted now.", 13, colDim);
    if (!inact || (!inact->summary && inact->err.empty())) return p.text("Counting...", 13, colDim);
    // A click below may replace the state.
    const std::shared_ptr<inactiveState> st = inact;
    if (!st->err.empty()) return p.text(st->err, 14, colBad);
    // The two checks above make this safe to dereference: with no summary there is either an
    // error, already shown, or the wait.
    const json& sum = *st->summary;
    if (!jb(sum, "enabled"))
        return p.text("The inactivity rule is off for this world (limit 0), so nobody counts as inactive. " +
                          commas(jn(sum, "members")) + " players in all.",
                      13, colDim);
    p.tag(commas(jn(sum, "active")) + " active", colGood);
    p.tag(commas(jn(sum, "inactive")) + " inactive", colGold);
    p.tag(commas(jn(sum, "members")) + " players", colDim);
    const double members = jn(sum, "members");
    // A world without players gets a share of 0 instead of a division by zero. With 30 inactive of
    // 120 the share is 0.25, drawn gold.
    const double share = members > 0 ? jn(sum, "inactive") / members : 0;
    p.meter(share, 200, inactiveMeterColour(share));
    p.nl();
    std::string words = "Inactive = no action in this world for " + std::to_string(ji(sum, "days")) +
                        " days. Of the inactive: " + std::to_string(ji(sum, "exempt")) +
                        " exempt (active premium membership of this world), " + std::to_string(ji(sum, "warned")) +
                        " warned and inside the " + std::to_string(ji(sum, "grace_days")) + "-day grace, " +
                        std::to_string(ji(sum, "due")) +
                        " past the grace (towns are reclaimed at the next hourly sweep unless they act).";
    if (!jb(sum, "premium_checked"))
        words += " Premium status could not be checked just now, so nobody is shown as exempt.";
    p.text(words, 13, colDim);
    if (ji(sum, "inactive") == 0) return;
    const std::string id = js(m, "id");
    // A new page starts at its top.
    if (st->show && pageToTop.lock() == st) {
        // Cleared at once so the jump happens in one draw; left set, it would pull the pane back
        // every frame.
        pageToTop.reset();
        // The pane only moves up: one standing above this point is left where it is.
        if (p.sc->y > p.y) p.sc->y = p.y;
    }
    if (p.button(st->show ? "Hide inactive players" : "Show inactive players", true)) {
        st->show = !st->show;
        // Rows already held are shown again without a new request; only an empty list asks for the
        // first page.
        if (st->show && st->list.empty()) loadInactive(s, id, 0, true);
    }
    p.nl();
    if (!st->show) return;
    if (!st->listErr.empty()) return p.text(st->listErr, 14, colBad);
    std::vector<trow> rows;
    for (const auto& r : st->list) {
        const std::string user = js(r, "username");
        // An account without a username is shown by its number, and a last action of 0 as "-".
        rows.push_back({{ct(js(r, "handle")), cb(user.empty() ? "#" + js(r, "account") : user),
                         ct(jn(r, "last_active") > 0 ? dayMs(jn(r, "last_active")) : "-"), ct(js(r, "castles")),
                         inactiveStatus(r)}});
    }
    const std::string heads[] = {"Player", "Account", "Last active", "Towns", "Status"};
    const double fr[] = {0.2, 0.22, 0.14, 0.09, 0.35};
    // Each list entry made exactly one row, in order, so the clicked row also indexes the list.
    // Only the Account column opens anything.
    if (const auto c = p.table(heads, fr, rows); c.row >= 0 && c.col == 1) {
        s.openUser(ji(st->list[std::size_t(c.row)], "account"));
        return;
    }
    p.text(inactiveRange(st->offset, st->total), 13, colDim);
    // The clamp keeps the offset from going below 0 should it ever be less than a page.
    if (p.button("Previous", st->offset > 0)) loadInactive(s, id, std::max<std::int64_t>(0, st->offset - inactivePage), true);
    // Strictly less, so a full last page has no next: offset 50 of 100 gives 100 < 100, and the
    // button is off.
    if (p.button("Next", st->offset + inactivePage < st->total)) loadInactive(s, id, st->offset + inactivePage, true);
    p.nl();
}

}  // namespace desk
