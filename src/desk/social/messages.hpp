// The Messages tab: the player's mailbox on the world (inbox and sent box,
// reading, writing, group sends, the block list). The state is held by the
// social window; the rules here have no screen, so they can be tested alone.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "desk/ui/latest.hpp"

namespace desk {

struct textArea;
struct tableRows;

// Every list request asks for this many messages a page.
inline constexpr int mailPerPage = 12;
// Limits in runes of the compose view's recipient, title and text.
inline constexpr int mailToMax = 40, mailTitleMax = 80, mailBodyMax = 3000;
// Ids from here up belong to the world itself (the admin, nature, the system):
// such a sender is never offered for blocking, whatever name it carries.
inline constexpr std::int64_t mailSystemIDs = 4294967040;

// The kit's ids of the tab's fields.
inline constexpr std::string_view mailQuery = "mail.q", mailTo = "mail.to", mailTitle = "mail.title";
inline constexpr std::string_view mailPickPrefix = "mail.pick.";

// Which list a request asks for: the box, its page and the filters.
struct mailList {
    std::string box;  // "inbox" or "sent"
    int page = 1;
    std::string query;  // the search text, trimmed
    std::string kind;   // "", "personal" or "system"
    bool unread = false;
    bool operator==(const mailList&) const = default;
};

struct mailTab {
    // The list shown, whose rows, pager and filters the buttons act on: set
    // when a list's answer comes, never at the click.
    std::string box;  // "inbox" or "sent"; "" until the tab is first shown
    int page = 1;
    std::string query;
    std::shared_ptr<const nlohmann::json> data;  // the last list answer
    // The list's rows, built once per answer, and the answer they were built
    // from (held, so that no later answer takes its address).
    std::shared_ptr<tableRows> rows;
    std::shared_ptr<const nlohmann::json> rowsFrom;
    bool loaded = false;                          // a list answer has arrived
    std::shared_ptr<const nlohmann::json> open;  // the message being read
    bool compose = false;
    std::uint64_t replyTo = 0;  // 0: a new message
    std::shared_ptr<textArea> body;  // the compose view's text, made on first use
    std::shared_ptr<const nlohmann::json> blocked;  // the block list as last loaded (a list)
    bool showBlk = false;
    std::string kind;  // the shown list's filters: "", "personal" or "system"
    bool unread = false;
    bool selecting = false;
    std::string mode;   // "", "empire" or "announce"
    std::string scope;  // "all", "officers" or "leader"; "" until the first empire send
    // The list's requests: only the answer of the newest one is shown.
    latestSlot listReq;
    // The box of the newest list asked for while its answer is out ("" when
    // none is): the other box's button stays live meanwhile.
    std::string asking;
    // Each change of the right pane drops it and each message asked for starts
    // it: a message's answer opens it only while nothing else was shown
    // meanwhile, and a send's or a delete's follow-up reaches the pane only
    // while it is still where it was sent from.
    latestSlot viewReq;
    latestSlot blockReq;  // the block list's loads
    // A send is on its way: Send waits for its answer, so one press sends once.
    bool sending = false;

    bool inbox() const { return box == "inbox"; }
    // Whether a press of the box's button would show another list: it is not
    // the one shown, or another is on its way, or the right pane is taken.
    bool boxOffered(std::string_view b) const { return box != b || (!asking.empty() && asking != b) || !paneEmpty(); }
    // The list shown, as a request would ask for it again.
    mailList shownList() const { return {box, page, query, kind, unread}; }
    // Nothing is read, written or listed as blocked in the right pane.
    bool paneEmpty() const { return !open && !compose && !showBlk; }
};

// The list request's path; query is the search text (trimmed here).
std::string mailURL(std::string_view box, int page, std::string_view query, std::string_view kind, bool unread);
inline std::string mailURL(const mailList& l) { return mailURL(l.box, l.page, l.query, l.kind, l.unread); }
// The body of an ordinary message: reply_to only for a reply.
nlohmann::json mailSendBody(std::string_view to, std::string_view title, std::string_view text, std::uint64_t replyTo);
// Why the compose view cannot send ("" when it can): group sends need no recipient.
std::string mailComposeProblem(std::string_view to, std::string_view title, std::string_view text, bool group);
// The audience of an empire send in words ("" for a scope not known).
std::string mailScopeWords(std::string_view scope);
// A reply's title: unchanged when it begins with "re:" in any case, else "Re: " and the title.
std::string mailReplyTitle(std::string_view title);
// Whether a message's sender may be blocked: a player's id (above 0, below
// the world's own range), in the inbox.
bool mailCanBlock(std::int64_t fromID, bool inbox);
// The questions before deleting one message (the title quoted) and several.
std::string mailDeleteQuestion(std::string_view title);
std::string mailDeleteManyQuestion(std::size_t n);
// A list row's player (the sender in the inbox, the recipient in the sent
// box) and title cell ("* " unread in the inbox, "! " urgent); marked: gold.
std::string mailWho(const nlohmann::json& row, bool inbox);
struct mailTitleCell {
    std::string text;
    bool marked = false;
};
mailTitleCell mailTitleOf(const nlohmann::json& row, bool inbox);

}  // namespace desk
