// The Servers tab's event log: slow tasks and capacity events by server
// module, with the filter that asks for one kind.
#include "desk/console/admin_scene.hpp"
#include "desk/console/servers_tab.hpp"

namespace desk {

namespace {
const std::vector<opt> svEventKinds = {
    {"", "All events"}, {"slow", "Slow (over 10 s)"}, {"capacity", "Capacity (over 80%)"}};
const std::vector<std::string> svEventHeads = {"When", "Event", "What", "Server", "Size", "Detail"};
// One share of the width per heading, adding up to 1, in the order of the cells that eventCells
// returns.
const std::vector<double> svEventWidths = {0.16, 0.13, 0.14, 0.20, 0.17, 0.20};
}  // namespace

void serversTab::drawEvents(adminScene& s, pane& p) {
    p.h3("Events");
    p.text("Tasks that took over 10 s, and servers or machines that went over 80% CPU or memory, by server module.",
           13, colDim);
    // The kit already holds the new choice when load reads it for the query. The modules listed
    // below stay those of the previous answer until the new one arrives.
    if (p.dropdown("sv.evkind", "Show", svEventKinds, "").second) load(s);
    // This one code is not printed as a message; with no events it falls through to the line that
    // says nothing is logged.
    if (!evNote.empty() && evNote != "monitor_not_configured") p.text(evNote, 13, colDim);
    else if (events.empty())
        p.text("Nothing logged yet: no task has taken over 10 s and no server has gone over 80%.", 13, colDim);
    for (const auto& m : events) {
        p.nl();
        p.label(rname(js(m, "role")), colGold);
        // The counts are read from the module's own fields, not counted from the lines listed
        // below.
        const auto slow = ji(m, "slow"), cap = ji(m, "capacity");
        p.tag(std::to_string(slow) + " slow", slow > 0 ? colGold : colDim);
        p.tag(std::to_string(cap) + " over 80%", cap > 0 ? colGold : colDim);
        const json& evs = ja(m, "events");
        // The module keeps its heading and its counts even when it has no lines to put in a table.
        if (evs.empty()) {
            p.text("No lines of this kind.", 13, colDim);
            continue;
        }
        std::vector<trow> rows;
        rows.reserve(evs.size());
        for (const auto& e : evs) rows.push_back({eventCells(e)});
        p.table(svEventHeads, svEventWidths, rows);
    }
}

}  // namespace desk
