// The social window's state inside the play screen: the window's place and
// tab, its status line, and the records of its tabs. Kept apart from the play
// screen's header so that the chat's rules can be tested without a screen.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "desk/social/messages.hpp"
#include "desk/ui/latest.hpp"
#include "desk/ui/winbox.hpp"
#include "platform/clock.hpp"

namespace desk {

struct textArea;

// The tabs of the social window.
inline constexpr int socChat = 0, socMail = 1, socForum = 2, socRank = 3, socEmpire = 4, socReports = 5;
inline constexpr int socTabs = 6;
inline constexpr std::array<std::string_view, socTabs> socNames{"Chat", "Messages", "Forum",
                                                                "Rankings", "Empire", "Reports"};

// A line's text (and its sender's name) is shown up to this many runes, then
// "..."; a line typed here holds at most chatMax. Copying takes it whole.
inline constexpr std::size_t chatShownRunes = 2000;

// What the Chat tab draws of a line, worked out once per line (again only for
// another handle of the player's): the name and "name: text" as shown, whether
// the line is the player's own and whether it names them.
struct chatShown {
    bool made = false;
    std::string handle;  // the player's handle it was worked out for
    std::string from, line;
    bool mine = false, named = false;
    bool namedKnown = false;  // named was found for handle as the line was filed
};

// One chat line.
struct chatMsg {
    std::uint64_t ID = 0;
    std::string From;
    std::int64_t FromID = 0;  // 0 or less: no profile link, no report mark
    std::string To;
    std::int64_t ToID = 0;
    std::string Text;
    std::int64_t At = 0;  // Unix milliseconds
    int Zone = 0;
    chatShown shown;  // made when the line is first drawn
};

// At most this many lines stay under one channel key; a history page is 60 lines.
inline constexpr std::size_t chatKeep = 400;
// At most this many channels keep lines (zones and direct conversations come
// and go over a long visit); the one filed into longest ago goes first.
inline constexpr std::size_t chatChannelsKept = 64;
inline constexpr int chatPage = 60;
// The chat input's limit in runes.
inline constexpr int chatMax = 400;
inline constexpr std::string_view chatInput = "chat.text";
// The name a tab's text area goes by among the things drawn, as a button by its label.
inline constexpr std::string_view socTextArea = "(text area)";

// A line on its way into the chat: the key it goes under and, for a direct
// line, the other player's id to remember (0: none).
struct chatFiled {
    std::string key;
    chatMsg m;
    std::int64_t dm = 0;
    bool direct = false;
};

// What filing a line needs before the line itself is read: its key, its id
// and, for a direct line, the other player's id (0: none).
struct chatHead {
    std::string key;
    std::uint64_t id = 0;
    std::int64_t dm = 0;
    bool direct = false;
};

struct chatTab {
    std::string key;  // the shown channel; "global" when found empty
    std::map<std::string, std::vector<chatMsg>> msgs;  // ascending by ID
    std::map<std::string, bool> more;
    std::map<std::string, std::uint64_t> next;
    std::map<std::string, bool> loaded;
    std::vector<int> zones;  // ascending
    platform::Clock::time_point zoneAt{};  // the zero time forces a request
    int unseen = 0;
    bool bottom = false;  // show the end of the shown channel at the next drawing
    // The view keeps to the newest line as lines come, until the player scrolls
    // up; scrolling back to the end takes it up again.
    bool follow = true;
    double drawnY = 0;  // the line pane's scroll as the last drawing left it
    std::string err, errFor;
    // A line whose send failed after the player went to another channel: its
    // text and why, put back when its own channel is shown again.
    struct unsentLine {
        std::string err, text;
    };
    std::map<std::string, unsentLine> unsent;
    // Each channel's history pages: of two out at once, the later one's answer
    // gives the channel its next page.
    std::map<std::string, latestSlot> pages;
    latestSlot zonesReq;
    // The other player's id in a direct conversation, by key: the order names
    // the recipient by id, while the key holds the name.
    std::map<std::string, std::int64_t> dmIDs;
    // When each channel was last filed into (a count of filings).
    std::map<std::string, std::uint64_t> filedAt;
    std::uint64_t filings = 0;

    // The emoji pane.
    bool emojiOpen = false, emojiBusy = false;
    std::vector<std::string> emoji;
    std::string emojiErr;  // why the last load failed; "" when it did not
    bool emojiAsked = false;  // a load has answered (with or without codes)

    void init();
    // Files a line under key; false when a line with its nonzero ID is there
    // already. Past chatChannelsKept channels, the one filed into longest ago
    // (never the shown one nor global, help or empire) is forgotten.
    bool put(const std::string& key, chatMsg m);
    // Files lines with the results of put on each in their order (a direct
    // line's id remembered just before it), merging each channel once, so a
    // batch costs about its length. Whether each line was new.
    std::vector<char> putAll(const std::vector<chatFiled>& lines);
    // The same for lines known by their heads: line(i) is asked once for each
    // line that stays in its channel and never for one cut or a copy, so a
    // flood is read no further than what is kept of it.
    std::vector<char> putAll(const std::vector<chatHead>& heads, const std::function<chatMsg(std::size_t)>& line);
    template <class Key, class Id, class Dm, class Line>
    std::vector<char> putEach(std::size_t n, Key key, Id id, Dm dm, Line line);
    // Forgets the channels past chatChannelsKept after a filing under k; the
    // keys forgotten.
    std::vector<std::string> forgetOldChannels(const std::string& k);
    bool hasZone(int z) const;
};

// The channel on the wire and its argument for a key: "zone:3" -> ("zone", "3"),
// "dm:ann" -> ("direct", "ann"), any other key -> (key, "").
std::pair<std::string, std::string> chatParts(std::string_view key);
// The key a line belongs to: a direct line is filed under the other player's
// name in lower case, whichever way it went.
std::string chatKey(std::string_view channel, std::string_view me, std::string_view from, std::string_view to);
std::string chatKeyOf(std::string_view channel, std::string_view me, const chatMsg& m);
// Lower case, rune by rune.
std::string lowerName(std::string_view s);

// A Unix time in seconds as the social window shows it, in the local time zone:
// "-" for 0 or less, "7 Mar 09:05" from 20 hours ago back, else "09:05".
std::string socTime(std::int64_t seconds);
std::string socTimeMs(std::int64_t ms);

// The Empire tab (empire*.cpp): the last answer of the empire, the member
// chosen in the roster, the kind of the next pact and the editing form.
struct empireTab {
    std::shared_ptr<const nlohmann::json> data;  // null before the first answer
    bool loaded = false;
    std::uint64_t sel = 0;
    std::string pactKind;
    bool editing = false;
    std::set<std::string> sending;  // the fields whose request is out
    bool asked = false;              // a load was started (the powers a profile needs)
    latestSlot req;                  // its loads: of two out at once, the later one's answer shows
};

// The Forum tab (forum.cpp): the forum or topic shown, their last answers and the compose view.
// The ids and pages are those of the answers shown, set as each one comes.
struct forumTab {
    std::uint64_t forum = 0;  // 0: the root
    int page = 1;
    std::shared_ptr<const nlohmann::json> data;
    bool loaded = false;
    std::uint64_t topic = 0;  // 0: none, the forum page shows
    int tpage = 1;
    std::shared_ptr<const nlohmann::json> tdata;
    // The pages asked for, of forums and of topics: only the newest one's answer shows.
    latestSlot pageReq, topicReq;
    // Counts the pages asked for and the compose views opened: a post's
    // follow-up reaches the view only while no other page was asked for since
    // and no other compose view opened (what is typed there stays).
    std::uint64_t asked = 0, composed = 0;
    std::string mode;  // "", "topic", "forum", "reply" or "edit"
    std::uint64_t editID = 0;
    std::shared_ptr<textArea> body;
};

// The window's own record, which its tabs share: its place and size, the tab
// shown, the status line and the text area with the keyboard.
struct socialState {
    bool open = false;
    int tab = socChat;
    std::string msg;  // the status line
    bool bad = false;
    std::uint64_t said = 0;  // lines said so far: the same words said again are a new line
    textArea* area = nullptr;  // the window's text area with the keyboard, if any
    winBox box;                // the user's size (0: the default) and offset, and a move or resize under way
    bool maximized = false;

    void say(std::string text) {
        msg = std::move(text);
        bad = false;
        ++said;
    }
    void sayBad(std::string text) {
        msg = std::move(text);
        bad = true;
        ++said;
    }
};

// Where the window stands: open or not, the tab shown and what that tab
// shows. An answer that moves the window elsewhere counts only while this is
// what it was when the answer was asked for.
struct socialView {
    bool open = false;
    int tab = 0;
    std::string item;
    bool operator==(const socialView&) const = default;
};

// The tab bar's text size and button margin for labels in space: the largest
// size, then margin, whose buttons fit; (13, 10) when none does.
std::pair<double, double> socTabFit(double space, const std::array<std::string, socTabs>& labels);

}  // namespace desk
