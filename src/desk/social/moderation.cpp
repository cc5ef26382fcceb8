// The wordings of reports, the staff's queue and profiles.
#include "desk/social/moderation.hpp"

#include <cstdio>

#include <utf8proc.h>

#include "desk/social/empire.hpp"
#include "desk/social/social_state.hpp"
#include "desk/ui/formats.hpp"
#include "platform/utf8.hpp"
#include "platform/sat.hpp"

namespace desk {

namespace utf8 = platform::utf8;

// Builds the English wording for reports, chat sanctions and membership from JSON records and
// plain values. The functions keep nothing between calls and return new strings, except
// reportHistAdd, which merges a page of history into the record it is given. Sanction texts are
// assembled from upperFirst and sanctionLength, so the button and its dialog agree. Units differ:
// report, history and sanction times are in milliseconds, and the former two are divided by 1000
// for socTime, while memberFor takes seconds.
std::string upperFirst(std::string_view s) {
    if (s.empty()) return {};
    std::size_t i = 0;
    // next moves i past the first character, however many bytes it has, so substr(i) is the
    // untouched rest. The upper-cased character goes into a fresh string because its byte length
    // may differ.
    char32_t first = utf8::next(s, i);
    std::string out;
    utf8::append(out, char32_t(utf8proc_toupper(utf8proc_int32_t(first))));
    return out + std::string(s.substr(i));
}

std::string reportKindWords(std::string_view kind) {
    static const std::pair<std::string_view, std::string_view> words[] = {
        {"chat", "chat message"},          {"mail", "message"},         {"forum", "forum post"},
        {"link_spam", "link from a new player"}, {"castle_name", "castle name"}, {"empire_name", "empire name"},
        {"player_name", "player name"}};
    for (const auto& [k, w] : words)
        if (k == kind) return std::string(w);
    return std::string(kind);
}

reportActionText reportActionWords(std::string_view action, std::string_view kindWords) {
    if (action == "dismiss") return {"Dismiss", "dismissed", "Dismissed", "Dismiss this report?", "Nothing needs doing about it."};
    if (action == "delete")
        return {"Delete", "deleted", "Deleted and resolved", "Delete this " + std::string(kindWords) + "?",
                "It is removed for everyone, and the report is marked resolved."};
    // Every action other than "dismiss" and "delete" ends up here, so a caller that must tell
    // unknown ones apart has to check first, as reportHandledWord does.
    return {"Resolve", "resolved", "Resolved", "Mark this report resolved?", "It has been dealt with."};
}

std::string reportHandledWord(std::string_view action) {
    if (action == "dismiss" || action == "resolve" || action == "delete") return reportActionWords(action, "").handled;
    return {};
}

std::string reportHeading(const nlohmann::json& r) {
    return upperFirst(reportKindWords(js(jat(r, "kind")))) + "  -  reported " + socTime(ji(jat(r, "created")) / 1000);
}

std::string reportByLine(const nlohmann::json& r) {
    std::string out = "by " + js(jat(jm(r, "reporter"), "name"));
    const std::int64_t n = ji(jat(r, "count"));
    // The count includes the reporter already named: 3 gives "and 2 other(s)", while 0 or 1 adds
    // nothing.
    if (n > 1) out += " and " + std::to_string(n - 1) + " other(s)";
    return out + "   -   belongs to " + js(jat(jm(r, "target"), "name"));
}

std::string reportHistLine(const nlohmann::json& l) {
    std::string out = "[" + socTime(ji(jat(l, "at")) / 1000) + "] " + js(jat(jm(l, "from"), "handle")) + ": " +
                      js(jat(l, "text"));
    if (jb(jat(l, "removed"))) out += "   (removed)";
    return out;
}

void reportHistAdd(reportHist& h, const nlohmann::json& page, std::uint64_t before) {
    auto lines = nlohmann::json::array();
    // The new page is laid down first and the held lines are moved in behind it: page [1, 2] with
    // held [3, 4] gives [1, 2, 3, 4], oldest first.
    for (const auto& l : ja(page, "lines")) lines.push_back(jm(l));
    for (auto& l : h.lines) lines.push_back(std::move(l));
    h.lines = std::move(lines);
    // These two lists are appended to, not replaced, so a record must take its first page only
    // once or they would double.
    if (before == 0) {
        for (const auto& l : ja(page, "after")) h.after.push_back(jm(l));
        for (const auto& l : ja(page, "thread")) h.thread.push_back(jm(l));
    }
    h.more = jb(page, "more");
    // A cursor is an id: read whole, not through a double.
    h.next = idOf(jat(page, "next"));
}

sanctionText sanctionWords(const sanctionDraft& d, std::string_view handle) {
    sanctionText t;
    t.kind = upperFirst(d.kind);
    const std::string length = sanctionLength(d.mins);
    // A draft of mute, all, 60 gives the button "Mute for 1 hour(s)" and the line "Mute Mira in
    // all chats, for 1 hour(s)?".
    t.button = t.kind + " " + length;
    const std::string where = d.channel == "all" ? "all chats" : "the " + d.channel + " chat";
    t.line = t.kind + " " + std::string(handle) + " in " + where + ", " + length + "?";
    return t;
}

std::string sanctionLiftLine(std::string_view kind, std::string_view handle) {
    return "Lift this " + std::string(kind) + " on " + std::string(handle) + "?";
}

std::string sanctionLength(int m) {
    char buf[48];
    if (m <= 0) return "permanently";
    // Division drops the remainder: 90 minutes reads "for 1 hour(s)", and 1440 is the first value
    // told in days.
    if (m < 60) std::snprintf(buf, sizeof buf, "for %d minutes", m);
    else if (m < 1440) std::snprintf(buf, sizeof buf, "for %d hour(s)", m / 60);
    else std::snprintf(buf, sizeof buf, "for %d day(s)", m / 1440);
    return buf;
}

std::string sanctionUntil(std::int64_t untilMs, std::int64_t nowMs) {
    if (untilMs == 0) return "until lifted";
    const std::int64_t left = platform::satSub(untilMs, nowMs);
    char buf[48];
    // An end already past leaves a negative rest, which also reads "under a minute left".
    if (left < 60000) return "under a minute left";
    if (left < 3600000) std::snprintf(buf, sizeof buf, "%lld min left", static_cast<long long>(left / 60000));
    else if (left < 48 * 3600000LL) std::snprintf(buf, sizeof buf, "%lld h left", static_cast<long long>(left / 3600000));
    else std::snprintf(buf, sizeof buf, "%lld days left", static_cast<long long>(left / 3600000 / 24));
    return buf;
}

std::string memberFor(std::int64_t joinedSec, std::int64_t nowSec) {
    if (joinedSec <= 0) return "unknown";
    // Counts full 24-hour spans, not calendar days. A join time ahead of now gives zero or less
    // and reads "joined today".
    const std::int64_t days = (nowSec - joinedSec) / 3600 / 24;
    if (days <= 0) return "joined today";
    if (days == 1) return "1 day";
    if (days < 60) return std::to_string(days) + " days";
    // A month is 30 days here. Since days below 60 were handled above, the result is at least "2
    // months" and needs no singular.
    return std::to_string(days / 30) + " months";
}

}  // namespace desk
