// Reports, the staff's report queue and player profiles: the Reports tab's
// record and the wordings the moderation views share.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/json.hpp"

#include "desk/social/rankings.hpp"
#include "desk/ui/latest.hpp"
#include "platform/clock.hpp"

namespace desk {

// The history around one reported item.
struct reportHist {
    std::uint64_t id = 0;  // the report
    std::string ref;       // the reported item, compared with line ids in decimal
    nlohmann::json lines = nlohmann::json::array();  // oldest first
    nlohmann::json after = nlohmann::json::array();
    bool more = false;
    std::uint64_t next = 0;
    nlohmann::json thread = nlohmann::json::array();
    std::string kind;
    bool busy = false;
};

// The Reports tab.
struct reportsTab {
    std::string status;  // "open" or "closed"; "open" whenever found empty
    nlohmann::json data = nlohmann::json::object();
    bool loaded = false;
    platform::Clock::time_point loadedAt{};
    latestSlot req;     // the list's loads: of two out at once, the later one's answer shows
    bool busy = false;  // a load is out, until the newest one's answer
    std::shared_ptr<reportHist> hist;
};

// "chat message", "castle name", ...; any other kind stands for itself.
std::string reportKindWords(std::string_view kind);
// The words of a staff action: the button and dialog title, the past participle,
// the handled line's word and the dialog's two lines (kindWords for "delete").
struct reportActionText {
    std::string button, done, handled, line1, line2;
};
reportActionText reportActionWords(std::string_view action, std::string_view kindWords);
// The handled line's word of an action; "" for an action not known.
std::string reportHandledWord(std::string_view action);
// A report's heading (kind words, first character upper-cased, and when) and its "by ..." line.
std::string reportHeading(const nlohmann::json& report);
std::string reportByLine(const nlohmann::json& report);
// A history line: "[time] handle: text", with "   (removed)" for a removed one.
std::string reportHistLine(const nlohmann::json& line);
// Files one page of a history answer: an older page goes in front of the
// lines held; only the first page (before 0) brings the lines after the
// reported one and the mail thread.
void reportHistAdd(reportHist& h, const nlohmann::json& page, std::uint64_t before);

// Sanction wordings: "for 2 hour(s)", "permanently"; "3 h left", "until lifted".
std::string sanctionLength(int minutes);
std::string sanctionUntil(std::int64_t untilMs, std::int64_t nowMs);
// A draft in words: the apply button (also its dialog's title's kind and OK
// label, upper-cased kind first) and the dialog's line.
struct sanctionText {
    std::string kind, button, line;
};
sanctionText sanctionWords(const sanctionDraft& d, std::string_view handle);
// The line before lifting one: "Lift this mute on Mira?".
std::string sanctionLiftLine(std::string_view kind, std::string_view handle);
// How long a player has been in the world: "joined today", "1 day", "5 days", "2 months", "unknown".
std::string memberFor(std::int64_t joinedSec, std::int64_t nowSec);
// The first character upper-cased.
std::string upperFirst(std::string_view s);

}  // namespace desk
