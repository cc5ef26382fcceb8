// The Review list tab: the addresses and devices of banned accounts, a
// decision for each ("should be blocked" or "fine"), and the selected entry's
// accounts and whole activity, paged by the server's cursor.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk/console/console_tab.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/latest.hpp"
#include "desk/ui/table_rows.hpp"

namespace desk {

class adminScene;

struct reviewTab final : consoleTab {
    int offset = 0;
    int limit = 0;  // page size, set by the first load
    std::int64_t total = 0;
    std::optional<json> list;  // the last good list answer
    json rows = json::array();
    std::string msg;  // the tab's message line, shown on both sides
    bool bad = false;
    latestSlot listReq;         // the list's requests: older answers are dropped
    std::uint64_t answers = 0;  // counts the list answers: the list's rows are built again only then
    tableRows listRows;         // and on a new selection
    std::vector<int> listEntry;  // per row of listRows, the entry of rows it shows (-1 for a heading)

    // The selected entry; selVal is empty while none is.
    std::string selKind, selVal;
    std::optional<json> detail;  // its activity answer
    std::string detErr;
    json events = json::array();  // its events gathered so far
    std::int64_t cursor = 0;      // where the next page starts
    bool more = false;
    // Each openEntry starts a new request: only answers of the latest (and its
    // pages) count, so a reload and a page that was out never mix their events.
    latestSlot entryReq;
    bool paging = false;  // a "Load more" is out
    // Counts the changes of detail and events: the detail's tables are built
    // again from them only then.
    std::uint64_t shown = 0;
    tableRows accountRows, togetherRows, eventRows;
    // The detail's texts, made from the answer when shown changes.
    struct detailTexts {
        json entry;  // what a decision names
        std::string kind, value, status, heading, label, listed, banned, lastUsed, decided;
        std::optional<Color> labelColor;
        bool recent = false;
        std::vector<std::pair<std::int64_t, std::string>> links;  // account, "Open " and its name
        std::uint64_t builds = 0;
        std::uint64_t at = 0;  // the shown they were made for
    };
    detailTexts texts;
    // The detail's "Open" links of the last frame, by account (tests, the tour).
    std::map<std::int64_t, rect> openLinks;

    // The entry whose detail the tab shows, as "kind\nvalue": "" while none
    // is, or while the detail drawn is still the one of the entry selected
    // before (another's is on its way). A decision is bound to it.
    std::string shownItem() const;
    // Every tick while the tab is current (its search field's Enter).
    void tick(adminScene& s) override;
    // Opening the tab and Refresh: the current page.
    void load(adminScene& s) override;
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r) override;

    void drawList(adminScene& s, Image& dst, const rect& r);
    // Asks, then records a decision for the entry e.
    void decide(adminScene& s, const json& e, const std::string& status);
    // Selects an entry and asks for its activity.
    void openEntry(adminScene& s, const std::string& kind, const std::string& value);
    // The next page of the selected entry's events.
    void loadMore(adminScene& s);
    // Appends a page of events and takes its cursor.
    void addEvents(const json& j);
    void drawDetail(adminScene& s, Image& dst, const rect& r);

private:
    void loadList(adminScene& s, bool keepMsg);
};

// The list request's path: offset, limit, and the search and filters that are set.
std::string reviewListPath(int offset, int limit);
// The list's table: a heading row before each run of recent or quiet
// entries, and for each table row the entry it shows (-1 for a heading).
struct reviewTable {
    std::vector<trow> rows;
    std::vector<int> entry;
};
reviewTable reviewRows(const json& rows, std::int64_t recentDays, const std::string& selKind,
                       const std::string& selVal);
// "needs review", "should be blocked", "fine"; "" for anything else.
std::string statusLabel(std::string_view status);
std::optional<Color> statusColor(std::string_view status);
// "the address 1.2.3.4" or "the device " and the shortened id.
std::string entryLabel(const json& e);
// Ids longer than 14 bytes: about their first 12 bytes (whole characters) and "...".
std::string shortDev(std::string_view v);
// The names of account objects, "#id (deleted)" for nameless ones, "-" for none.
std::string accountNames(const json& list);
// a unless its text is empty or "0"; else b.
const json& orAny(const json& a, const json& b);

}  // namespace desk
