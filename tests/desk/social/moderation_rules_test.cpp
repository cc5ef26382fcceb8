// The wordings of reports, the staff queue and profiles, the marks' shapes and
// the name links, without a play screen.
#include <gtest/gtest.h>

#include "desk/play/dialog.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/social/social_state.hpp"
#include "desk/ui/draw.hpp"
#include "platform/clock.hpp"

namespace modrules {
namespace {

using namespace desk;

// Lengths are whole minutes. Zero and negative values both read as permanent, and each larger unit
// is a whole division with the rest dropped: 1439 minutes is 23 hours, and only 1440 starts the
// days.
TEST(ModerationWords, SanctionLengthsUntilsAndMembership) {
    struct lengthCase {
        int mins;
        std::string want;
    } lengths[] = {{0, "permanently"},           {-5, "permanently"},         {10, "for 10 minutes"},
                   {59, "for 59 minutes"},       {60, "for 1 hour(s)"},       {1439, "for 23 hour(s)"},
                   {1440, "for 1 day(s)"},       {10080, "for 7 day(s)"}};
    for (const auto& c : lengths) EXPECT_EQ(sanctionLength(c.mins), c.want) << c.mins;

    // Milliseconds here, while the membership times further down are in seconds. A value passed in
    // the wrong unit would be out by a factor of 1000.
    const std::int64_t now = 1'700'000'000'000;
    const std::int64_t min = 60'000, hour = 60 * min;
    struct untilCase {
        std::int64_t until;
        std::string want;
    } untils[] = {
        {0, "until lifted"},
        {now - 1000, "under a minute left"},  // already over
        {now + 59'999, "under a minute left"},
        {now + 59 * min + 59'000, "59 min left"},
        {now + hour, "1 h left"},
        {now + 47 * hour + 59 * min, "47 h left"},
        {now + 48 * hour, "2 days left"},
        {now + 71 * hour, "2 days left"},
    };
    // An until of 0 means no end is set, which differs from an end already past. The remainder is
    // cut, not rounded: 59 min 59 s gives 59 min. Hours run up to 47, and days begin at 48 hours,
    // so 71 hours is still 2 days.
    for (const auto& c : untils) EXPECT_EQ(sanctionUntil(c.until, now), c.want) << c.until - now;

    const std::int64_t s = 1'700'000'000, h = 3600, d = 24 * h;
    struct joinCase {
        std::int64_t joined;
        std::string want;
    } joins[] = {{0, "unknown"},          {-4, "unknown"},          {s - 23 * h, "joined today"},
                 {s - 24 * h, "1 day"},   {s - 59 * d, "59 days"},  {s - 60 * d, "2 months"},
                 {s - 89 * d, "2 months"}, {s - 90 * d, "3 months"}, {s + d, "joined today"}};
    // A join time of zero or below is unknown, and one a day in the future reads as today instead
    // of a negative age. Days are counted up to 59, then months of 30 days: 89 / 30 gives 2 and 90
    // / 30 gives 3.
    for (const auto& c : joins) EXPECT_EQ(memberFor(c.joined, s), c.want) << s - c.joined;
}

TEST(ModerationWords, SanctionDraftsInWords) {
    struct row {
        sanctionDraft draft;
        const char* button;
        const char* line;
    };
    // The first row is the draft as defaults() leaves it, so a change of the defaults shows up
    // both in its wording here and in the three field checks at the end.
    sanctionDraft first;
    first.defaults();
    const row rows[] = {
        {first, "Mute for 1 hour(s)", "Mute Mira in all chats, for 1 hour(s)?"},
        {{"timeout", "help", 0, true}, "Timeout permanently", "Timeout Mira in the help chat, permanently?"},
        {{"mute", "zone", 10, true}, "Mute for 10 minutes", "Mute Mira in the zone chat, for 10 minutes?"},
        {{"timeout", "global", 1440, true}, "Timeout for 1 day(s)", "Timeout Mira in the global chat, for 1 day(s)?"},
        {{"mute", "empire", 10080, true}, "Mute for 7 day(s)", "Mute Mira in the empire chat, for 7 day(s)?"},
    };
    // The button leaves out the channel, while the line names it: "all" becomes "in all chats",
    // any other channel in the table "in the ... chat". A draft of 0 minutes goes through the same
    // wording as sanctionLength and reads "permanently".
    for (const auto& r : rows) {
        SCOPED_TRACE(r.button);
        auto w = sanctionWords(r.draft, "Mira");
        EXPECT_EQ(w.button, r.button);
        EXPECT_EQ(w.line, r.line);
        EXPECT_EQ(w.kind, r.draft.kind == "mute" ? "Mute" : "Timeout");
    }
    EXPECT_EQ(first.kind, "mute");
    EXPECT_EQ(first.channel, "all");
    EXPECT_EQ(first.mins, 60);
    EXPECT_EQ(sanctionLiftLine("timeout", "Mira"), "Lift this timeout on Mira?");
}

// Pages of the history around a report: older ones go in front, the lines
// after it and the thread come with the first page only, and the cursor
// keeps every digit of a 64-bit id.
TEST(ModerationWords, HistoryPagesGoInFrontAndTheCursorStaysWhole) {
    using nlohmann::json;
    // 2^53 + 1 is 9007199254740993, the first whole number a double cannot hold. If the cursor
    // passed through a double on its way, it would come back ending in 992 and the check on next
    // would fail.
    const std::uint64_t far = (1ULL << 53) + 1;
    // One history is carried through both rows, so their order matters: the second page is added
    // to what the first one left.
    reportHist h;
    auto texts = [](const json& lines) {
        std::string out;
        // value() throws on anything that is not an object, so the bare 7 in the second page must
        // have become an object before it gets here. It keeps its place in the order and shows as
        // "?", giving "a?bcd".
        for (const auto& l : lines) out += l.value("text", "?");
        return out;
    };
    struct row {
        const char* what;
        json page;
        std::uint64_t before;
        const char* lines;
        const char* after;
        std::size_t thread;
        bool more;
        std::uint64_t next;
    };
    // A before of 0 marks the first page, and the older page passes the cursor it was asked with.
    // In the older page "more" is a string, not a boolean, and counts as false; "next" is missing
    // and becomes 0, which overwrites the earlier cursor.
    const row rows[] = {
        {"the first page",
         {{"lines", {{{"text", "c"}}, {{"text", "d"}}}},
          {"after", {{{"text", "e"}}}},
          {"thread", {{{"from", "Mira"}, {"text", "hi"}}}},
          {"more", true},
          {"next", far}},
         0, "cd", "e", 1, true, far},
        {"an older page: in front; its after and thread ignored",
         {{"lines", {{{"text", "a"}}, 7, {{"text", "b"}}}},
          {"after", {{{"text", "x"}}}},
          {"thread", {{{"from", "X"}, {"text", "x"}}}},
          {"more", "yes"}},
         far, "a?bcd", "e", 1, false, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        reportHistAdd(h, r.page, r.before);
        EXPECT_EQ(texts(h.lines), r.lines);
        EXPECT_EQ(texts(h.after), r.after);
        EXPECT_EQ(h.thread.size(), r.thread);
        EXPECT_EQ(h.more, r.more);
        EXPECT_EQ(h.next, r.next);
    }
}

TEST(ModerationWords, ReportListLines) {
    using nlohmann::json;
    // Reports carry milliseconds and socTime takes seconds, hence the division by 1000 in the
    // expected headings. They call socTime themselves, so the test does not depend on how a time
    // is written.
    const std::int64_t created = platform::unixMillis() - 3'600'000;
    struct Case {
        std::string what;
        json report;
        std::string heading, by;
    } cases[] = {
        {"one reporter",
         {{"kind", "chat"}, {"created", created}, {"reporter", {{"name", "Ann"}}}, {"count", 1},
          {"target", {{"name", "Bob"}}}},
         "Chat message  -  reported " + socTime(created / 1000), "by Ann   -   belongs to Bob"},
        {"three reporters",
         {{"kind", "castle_name"}, {"created", created}, {"reporter", {{"name", "Ann"}}}, {"count", 3},
          {"target", {{"name", "Bob"}}}},
         "Castle name  -  reported " + socTime(created / 1000), "by Ann and 2 other(s)   -   belongs to Bob"},
        {"a kind not known stands for itself",
         {{"kind", "graffiti"}, {"created", created}, {"reporter", {{"name", "Ann"}}}, {"count", "2"},
          {"target", "odd"}},
         "Graffiti  -  reported " + socTime(created / 1000), "by Ann and 1 other(s)   -   belongs to "},
        {"no kind and nothing else", json::object(), "  -  reported -", "by    -   belongs to "},
    };
    // The count includes the reporter who is named, so 3 gives "2 other(s)", and a count sent as
    // the string "2" is read as a number. A target that is not an object, or is missing, leaves
    // the name empty, and a missing time shows as "-".
    for (const auto& c : cases) {
        EXPECT_EQ(reportHeading(c.report), c.heading) << c.what;
        EXPECT_EQ(reportByLine(c.report), c.by) << c.what;
    }
    EXPECT_EQ(reportKindWords("link_spam"), "link from a new player");
    EXPECT_EQ(reportKindWords("mail"), "message");

    struct actionCase {
        std::string action, button, done, handled, line1;
    } actions[] = {
        {"dismiss", "Dismiss", "dismissed", "Dismissed", "Dismiss this report?"},
        {"resolve", "Resolve", "resolved", "Resolved", "Mark this report resolved?"},
        {"delete", "Delete", "deleted", "Deleted and resolved", "Delete this forum post?"},
        {"shred", "Resolve", "resolved", "", "Mark this report resolved?"},
    };
    // An unknown action such as "shred" gets the words of resolve for its dialog, but
    // reportHandledWord returns nothing for it, so a report is not shown as handled in a way
    // nobody chose. The noun passed in appears in the delete question alone.
    for (const auto& c : actions) {
        auto w = reportActionWords(c.action, "forum post");
        EXPECT_EQ(w.button, c.button) << c.action;
        EXPECT_EQ(w.done, c.done) << c.action;
        EXPECT_EQ(w.line1, c.line1) << c.action;
        EXPECT_EQ(reportHandledWord(c.action), c.handled) << c.action;
    }
    const std::int64_t at = platform::unixMillis();
    EXPECT_EQ(reportHistLine({{"at", at}, {"from", {{"handle", "Mira"}}}, {"text", "hi"}, {"removed", true}}),
              "[" + socTime(at / 1000) + "] Mira: hi   (removed)");
    // A sender that is a plain string instead of an object with a handle gives an empty name, and
    // the text still shows.
    EXPECT_EQ(reportHistLine({{"at", at}, {"from", "x"}, {"text", "hi"}}), "[" + socTime(at / 1000) + "] : hi");
}

TEST(ModerationWords, TheDialogCounterShowsTheInputsOwnLimit) {
    struct Case {
        std::string value;
        int max;
        std::string want;
    } cases[] = {{"Rivermo", 20, "7 / 20"}, {"Ærø", 20, "3 / 20"}, {"abc", 400, "3 / 400"}, {"abc", 0, "3"}};
    // The count is of characters, not bytes: "Ærø" takes 5 bytes in UTF-8 but counts as 3. A max
    // of 0 means no limit, so the slash and the limit are left out.
    for (const auto& c : cases) {
        field f;
        f.value = c.value;
        f.max = c.max;
        EXPECT_EQ(inputCount(f), c.want) << c.value;
    }
}

TEST(Marks, TheReportMarkIsATriangleWithAWhiteSign) {
    Image img(40, 40);
    const rect r{10, 10, 18, 18};
    for (bool hot : {false, true}) {
        // The ground is painted again for both colours, since rowWidth counts whatever differs
        // from black and would otherwise count the mark of the pass before.
        img.fill(Color{0, 0, 0, 255});
        drawReportMark(img, hot, r);
        const Color red = hot ? Color{240, 64, 64, 255} : Color{200, 46, 46, 255};
        // Row i is (i + 1) pixels of 18 wide: the first row narrow, the last the full width.
        auto rowWidth = [&](int y) {
            int n = 0;
            for (int x = 0; x < 40; ++x) n += img.at(x, y).a > 0 && img.at(x, y) != Color{0, 0, 0, 255};
            return n;
        };
        EXPECT_LE(rowWidth(10), 2) << hot;
        // The rect starts at 10 and is 18 high, so row 27 is its last and row 28 the first one
        // below, where nothing may be drawn.
        EXPECT_EQ(rowWidth(27), 18) << hot;
        EXPECT_EQ(rowWidth(28), 0) << hot;
        EXPECT_EQ(img.at(10, 27), red) << hot;
        EXPECT_EQ(img.at(27, 27), red) << hot;
        // The sign: a bar from 0.38 h and a dot at 0.76 h, 2 px wide at the middle.
        EXPECT_EQ(img.at(18, 18), (Color{255, 255, 255, 255})) << hot;
        // With a height of 18 the bar starts at 10 + 6.84 and the dot at 10 + 13.68, so row 24 is
        // in the dot and row 23 still in the gap. Columns 18 and 19 are the two in the middle.
        EXPECT_EQ(img.at(19, 24), (Color{255, 255, 255, 255})) << hot;
        EXPECT_EQ(img.at(18, 23), red) << hot;  // the gap between bar and dot
    }
}

TEST(Marks, NameLinksFollowThePrefix) {
    // The link covers the name without the time before it. Both widths are measured at the same
    // text size as the line is drawn with; another size would shift the link away from the name.
    rect r = nameRect("[09:05] ", "Mira", 100, 50, 14);
    EXPECT_DOUBLE_EQ(r.x, 100 + textWidth("[09:05] ", 14));
    EXPECT_DOUBLE_EQ(r.y, 50);
    EXPECT_DOUBLE_EQ(r.w, textWidth("Mira", 14) + 2);
    EXPECT_DOUBLE_EQ(r.h, 19);
}

}  // namespace
}  // namespace modrules
