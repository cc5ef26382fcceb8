// The event log panel: a filtered, cursor-paged table of the login server's
// log, drawn inside another tab's pane. An account's profile and a world's
// detail each own one (std::shared_ptr, made by newLogPanel) and drop it to
// make another when the selection changes; answers for a dropped panel
// change only that panel, and only the newest request's answer counts.
//
//   panel = newLogPanel("w.log", {{"world", {id}}}, {});
//   ... every frame, inside the owner's pane: panel->draw(s, p);
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/latest.hpp"
#include "desk/ui/table_rows.hpp"

namespace desk {

class adminScene;

// Query values: each key with its values, written in key order.
using queryValues = std::map<std::string, std::vector<std::string>>;

// The kind groups offered by the "Kind" dropdown (value, text).
extern const std::vector<opt> kindGroups;

struct logPanel : std::enable_shared_from_this<logPanel> {
    std::string id;                   // widget id prefix
    queryValues params;               // sent with every request
    std::vector<std::string> worlds;  // world ids offered as log sources; empty: no "Log" dropdown
    json entries = json::array();
    std::int64_t cursor = 0;  // the last page's "next"
    bool more = false;
    std::string msg;  // an error, or that nothing was found
    bool loaded = false;
    latestSlot req;  // only the answer to the newest request is applied
    std::uint64_t firstPages = 0;  // first pages taken: the rows start again with each
    tableRows rows;                // the entries' rows, built as pages come

    // Draws the panel into p, handles its clicks and starts its requests.
    void draw(adminScene& s, pane& p);
    // The first page, or the next one after cursor; a first page hides
    // "Load more" until its answer, and a next page is asked only while more.
    void load(adminScene& s, bool first);
    // The values of a request for the page after cursor (0: the first page).
    queryValues query(std::int64_t cursor) const;
    // Whether any filter is set (the order does not count).
    bool filtered() const;
};

std::shared_ptr<logPanel> newLogPanel(std::string id, queryValues params, std::vector<std::string> worlds);

// A typed local day ("YYYY-MM-DD") as a UTC RFC 3339 instant: its first
// millisecond, or its last when endOfDay; "" when it does not read as a day.
std::string dateParam(std::string_view v, bool endOfDay);
// An RFC 3339 instant as local "YYYY-MM-DD HH:MM:SS"; "" when it does not read.
std::string logTime(std::string_view rfc3339);
// The query in URL form, keys in order, values escaped for a query.
std::string encodeQuery(const queryValues& q);

}  // namespace desk
