// The Feedback tab: players' bug reports and feedback, with filters, the
// selected report's detail, its kind, status and notes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desk/console/console_tab.hpp"
#include "desk/ui/drafts.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/latest.hpp"
#include "desk/ui/table_rows.hpp"

namespace desk {

class adminScene;

// The statuses of a report (value, text), in button order.
extern const std::vector<opt> feedbackStatusTexts;

struct feedbackTab final : consoleTab {
    std::vector<json> entries;  // the last good load's reports, in the server's order
    std::string err;            // the last load's failure
    bool loaded = false;        // a load's answer has arrived
    std::int64_t sel = 0;       // the selected report's id
    std::string msg;            // the last change's outcome
    bool bad = false;
    std::uint64_t answers = 0;  // counts the loads' answers
    latestSlot loadReq;         // its loads: only the newest one's answer shows
    tableRows table;            // the rows shown, built again only when what they show changes
    std::vector<std::int64_t> ids;  // the report of each row
    bool noting = false;        // a note is on its way: "Add note" waits for its answer
    itemDrafts drafts{{itemDrafts::field("fb.note")}};  // a note typed belongs to its report

    // The report the tab has selected (0 for none): what a change's outcome is bound to.
    std::int64_t shownItem() const { return sel; }

    // Opening the tab, Refresh and after every change.
    void load(adminScene& s) override;
    // POSTs body for report id; done is the outcome's sentence, on the tab
    // while that report is selected, else on the status line.
    void change(adminScene& s, std::int64_t id, json body, std::string done);
    // The report with this id, or none.
    const json* find(std::int64_t id) const;
    // The tab's content in r, with its clicks.
    void draw(adminScene& s, Image& dst, const rect& r) override;
};

// "Bug" for "bug", "Feedback" for any other kind.
std::string feedbackKindText(std::string_view kind);
// The status's text, or the value itself when it is not a known status.
std::string feedbackStatusText(std::string_view status);

}  // namespace desk
