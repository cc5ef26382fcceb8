// The Rankings tab's frame: the three list buttons, then the list or the
// profile shown. Each list shows the world's rows in the order received.
#include <algorithm>
#include <cstdio>

#include "platform/json.hpp"

#include "desk/social/moderation.hpp"
#include "desk/social/rankings.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/social_window.hpp"
#include "desk/social/tab_rankings.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {

// Table cells are text, so a whole-number field is printed in plain decimal without separators.
std::string rankCell(const json& row, std::string_view key) { return std::to_string(ji(row, key)); }

// The rows of a list answer, built once per answer (a long one over a few
// frames); an element that is not an object reads as an empty one.
template <class Cells>
tableRows& rankRows(tableRows& kept, std::uint64_t answers, const json& list, Cells cells) {
    // The row builder borrows list and cells by reference, and cells ends with this call, so the
    // builder must not be kept for a later frame. Row i comes from list[i], which is what lets
    // rankClicked turn a row number back into its record.
    kept.grow(answers, list.size(), [&](std::size_t i) { return trow{cells(jm(list[i]))}; });
    return kept;
}

// The row clicked in list, as an object (empty when none was).
const json& rankClicked(const json& list, const tableClick& c) {
    // Static, because the function returns a reference that has to outlive the call.
    static const json none = json::object();
    if (c.row < 0 || std::size_t(c.row) >= list.size()) return none;
    return jm(list[std::size_t(c.row)]);
}

// Stands for a list whose record is still null. An answer without rows draws its empty table
// instead.
void rankLoading(pane& p) { p.text("Loading...", 13, colDim); }

// A page number of the world's answer, kept within what the pager counts in.
int rankPageNumber(const json& v) { return int(std::clamp<std::int64_t>(ji(v), 0, 1 << 20)); }

}  // namespace

// Settles the view first, then draws the buttons and hands the rest of the pane to the drawer for
// that view.
void socialRankings::drawRank(Image& dst, const rect& body) {
    auto& rank = st_;
    if (rank.view.empty()) rank.view = "players";
    // Lists and profiles share the pane id "soc.rank", so without this a new view would open at
    // the scroll position of the one before.
    if (rank.drawn != rank.view) ui().kit.resetScroll("soc.rank");
    rank.drawn = rank.view;
    pane p = beginPane(dst, "soc.rank", body);
    // Ends the pane on every way out, including the early return after a button click.
    struct ender {
        pane& p;
        ~ender() { p.end(); }
    } end{p};
    static const std::pair<const char*, const char*> lists[] = {
        {"Players", "players"}, {"Empires", "empires"}, {"Directory", "directory"}};
    // Over a profile all three buttons can be pressed, so the list named by listOn can be reached
    // again. In a list, its own button is off.
    const bool profile = !rankIsList(rank.view);
    const std::string on = rank.listOn();
    for (const auto& [label, view] : lists)
        if (p.button(label, profile || on != view)) return rankShow(view);
    p.nl();
    // Players is the last branch, so a view with no branch of its own lands there too.
    if (rank.view == "empire") drawEmpireProfile(dst, p);
    else if (rank.view == "player") drawProfile(dst, p);
    else if (rank.view == "empires") drawRankEmpires(p);
    else if (rank.view == "directory") drawRankDirectory(p);
    else drawRankPlayers(p);
}

void socialRankings::drawRankPlayers(pane& p) {
    auto& rank = st_;
    p.h3("Players");
    if (rank.players.is_null()) return rankLoading(p);
    const json& list = ja(rank.players, "ranking");
    static const std::string heads[] = {"Rank", "Player", "Score", "Power", "Tier"};
    // Shares of the table's width, in the order of heads and of the cells below; they add up to 1.
    static const double fr[] = {0.10, 0.40, 0.20, 0.20, 0.10};
    auto& rows = rankRows(rank.playerRows, rank.answers, list, [](const json& r) {
        // Power is read as a floating number and rounded to a whole one: 1234.6 shows as "1235".
        // snprintf cuts whatever passes 47 characters.
        char power[48];
        std::snprintf(power, sizeof power, "%.0f", jn(r, "power"));
        return std::vector<cell>{ct(rankCell(r, "rank")), ct(js(r, "handle")), ct(rankCell(r, "score")), ct(power),
                                 ct(rankCell(r, "tier"))};
    });
    // hit refers into rank.players, so it holds only while that answer stays in place. The click
    // is acted on last, after the frame's text is drawn.
    const json& hit = rankClicked(list, keptTable(p, heads, fr, rows));
    p.text("Click a player to see their profile.", 13, colDim);
    if (!hit.empty()) rankPlayer(ji(hit, "player"));
}

void socialRankings::drawRankEmpires(pane& p) {
    auto& rank = st_;
    p.h3("Empires");
    if (rank.empires.is_null()) return rankLoading(p);
    const json& list = ja(rank.empires, "ranking");
    static const std::string heads[] = {"Rank", "Empire", "Leader", "Members", "Score", "Average"};
    static const double fr[] = {0.08, 0.34, 0.20, 0.10, 0.14, 0.14};
    // The cells must keep the order of heads, since nothing else ties a value to its column.
    auto& rows = rankRows(rank.empireRows, rank.answers, list, [](const json& r) {
        return std::vector<cell>{ct(rankCell(r, "rank")),    ct(rankEmpireName(r)),  ct(js(r, "leader")),
                                 ct(rankCell(r, "members")), ct(rankCell(r, "score")), ct(rankCell(r, "average"))};
    });
    const json& hit = rankClicked(list, keptTable(p, heads, fr, rows));
    p.text("Click an empire to see its profile.", 13, colDim);
    // An empire is opened by its tag, where a player is opened by a numeric id.
    if (!hit.empty()) rankEmpire(js(hit, "tag"));
}

void socialRankings::drawRankDirectory(pane& p) {
    auto& rank = st_;
    p.h3("Empires open to new members");
    // Drawn ahead of the null check, so the advice is there while the list loads.
    p.text("A private empire is not listed. To join one, ask its leader (or any member with the invite power) to "
           "invite you; invitations appear in the Empire tab.",
           13, colDim);
    if (rank.dir.is_null()) return rankLoading(p);
    const json& list = ja(rank.dir, "empires");
    static const std::string heads[] = {"Empire", "Leader", "Members", "Score"};
    static const double fr[] = {0.45, 0.25, 0.15, 0.15};
    auto& rows = rankRows(rank.dirRows, rank.answers, list, [](const json& r) {
        return std::vector<cell>{ct(rankEmpireName(r)), ct(js(r, "leader")), ct(rankCell(r, "members")),
                                 ct(rankCell(r, "score"))};
    });
    const json& hit = rankClicked(list, keptTable(p, heads, fr, rows));
    // Both numbers are held to 0 through 1048576 before they become int: -3 turns into 0 and
    // 5000000 into 1048576. The chosen page is stored before rankShow, which is given only the
    // view's name.
    pager(p, rankPageNumber(jat(rank.dir, "page")), rankPageNumber(jat(rank.dir, "pages")), [this](int page) {
        st_.dirPage = page;
        rankShow("directory");
    });
    if (!hit.empty()) rankEmpire(js(hit, "tag"));
}

}  // namespace desk
