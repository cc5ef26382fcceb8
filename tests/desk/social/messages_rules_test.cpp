// The Messages tab's rules without a world: the list's path, the send bodies,
// the compose checks, the reply title, who may be blocked, and the window's
// views and requests driven through a recording port, answered in any order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/temp_dir.hpp"
#include "core/game/entity.hpp"
#include "desk/game.hpp"
#include "desk/social/messages.hpp"
#include "desk/social/social_window.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/error.hpp"
#include "platform/json_loose.hpp"
#include "stub_port.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"

namespace {

using nlohmann::json;

// The whole path is compared, so the order of the parameters counts as well as their values. The
// search text is trimmed and then form-encoded: "  a&b=c " becomes q=a%26b%3Dc, and the space in
// "iron ore" becomes a plus. A search of blanks alone leaves q out, as an empty kind or a false
// unread leaves out theirs; box, page and per_page are there in every row.
TEST(MailRules, TheListPathCarriesBoxPageAndOnlyTheFiltersInForce) {
    struct row {
        std::string box;
        int page;
        std::string q, kind;
        bool unread;
        std::string want;
    } rows[] = {
        {"inbox", 1, "", "", false, "/api/messages?box=inbox&page=1&per_page=12"},
        {"inbox", 2, "iron ore", "personal", true,
         "/api/messages?box=inbox&page=2&per_page=12&q=iron+ore&kind=personal&unread=1"},
        {"sent", 1, "   ", "", false, "/api/messages?box=sent&page=1&per_page=12"},
        {"sent", 3, "  a&b=c ", "system", true, "/api/messages?box=sent&page=3&per_page=12&q=a%26b%3Dc&kind=system&unread=1"},
        {"inbox", 1, "", "", true, "/api/messages?box=inbox&page=1&per_page=12&unread=1"},
    };
    for (const auto& r : rows) EXPECT_EQ(desk::mailURL(r.box, r.page, r.q, r.kind, r.unread), r.want) << r.want;
}

// The expected strings list their keys alphabetically because nlohmann::json keeps an object's
// keys sorted, whatever order the body was built in. An answered id of 0 means a new message and
// leaves reply_to out. The id 5000000001 does not fit in 32 bits, so a narrowing anywhere on the
// way into the body would show here.
TEST(MailRules, SendBodiesAreTrimmedAndNameTheMessageAnsweredOnlyInAReply) {
    EXPECT_EQ(desk::mailSendBody("  Mira ", " Hi ", " Some text\n", 0).dump(),
              R"({"body":"Some text","title":"Hi","to":"Mira"})");
    EXPECT_EQ(desk::mailSendBody("Mira", "Re: Hi", "Yes", 5000000001ULL).dump(),
              R"({"body":"Yes","reply_to":5000000001,"title":"Re: Hi","to":"Mira"})");
    // The problem comes back as the sentence to show, and an empty string means the message may
    // go. A group send has no recipient, so an empty one passes there, but the title and the text
    // are still required. Blanks and line breaks alone count as empty.
    struct row {
        std::string to, title, text;
        bool group;
        std::string want;
    } rows[] = {
        {"", "T", "x", false, "Say who the message is for."},
        {"  ", "T", "x", false, "Say who the message is for."},
        {"Mira", " ", "x", false, "A message needs a title and some text."},
        {"Mira", "T", " \n ", false, "A message needs a title and some text."},
        {"", "T", "x", true, ""},
        {"", "", "x", true, "A message needs a title and some text."},
        {"Mira", "T", "x", false, ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(desk::mailComposeProblem(r.to, r.title, r.text, r.group), r.want) << r.to << "|" << r.title;
}

TEST(MailRules, WordsOfScopesRepliesAndQuestions) {
    EXPECT_EQ(desk::mailScopeWords("all"), "everyone in your empire");
    EXPECT_EQ(desk::mailScopeWords("officers"), "the leader and the officers of your empire");
    EXPECT_EQ(desk::mailScopeWords("leader"), "the leader of your empire");
    EXPECT_EQ(desk::mailScopeWords("everyone"), "");
    // A title already starting with "re:", in upper or lower case, is kept as it is, so answers to
    // answers do not pile up prefixes. The colon is part of the test: "Rex" begins with the same
    // two letters and still gets the prefix.
    for (auto [title, want] : {std::pair{"RE: Trade", "RE: Trade"}, {"re:x", "re:x"}, {"Trade", "Re: Trade"},
                               {"Rex", "Re: Rex"}, {"", "Re: "}})
        EXPECT_EQ(desk::mailReplyTitle(title), want) << title;
    // The title stands between quotes in the question, so its own quotes and backslashes are
    // escaped with a backslash.
    EXPECT_EQ(desk::mailDeleteQuestion(R"(Say "hi" \ bye)"),
              "Delete the message \"Say \\\"hi\\\" \\\\ bye\"?\n\nOnly your own copy is deleted.");
    EXPECT_EQ(desk::mailDeleteManyQuestion(3), "Delete 3 message(s)?\n\nOnly your own copies are deleted.");
}

// Only the id and the box decide. An id must be above zero and below 4294967040, so 4294967039 is
// the last one allowed. The id has to stay 64 bits wide: 5000000000 cut to 32 bits would be
// 705032704 and would wrongly pass.
TEST(MailRules, OnlyAPlayersIdInTheInboxMayBeBlockedWhateverTheName) {
    struct row {
        std::int64_t id;
        bool inbox, want;
    } rows[] = {
        {8, true, true},           {8, false, false},          {0, true, false},
        {-3, true, false},         {4294967039, true, true},   {4294967040, true, false},
        {4294967295, true, false}, {5000000000, true, false},
    };
    for (const auto& r : rows) EXPECT_EQ(desk::mailCanBlock(r.id, r.inbox), r.want) << r.id << " " << r.inbox;
}

// The star for unread comes before the exclamation mark for urgent, and either one marks the cell.
// In the sent box unread mail gets no star. A message without a "read" field counts as unread and
// one without a title shows none, so an empty object in the inbox gives just "* ".
TEST(MailRules, TitleCellsMarkUnreadMailInTheInboxAndUrgentMailAnywhere) {
    struct row {
        json msg;
        bool inbox;
        std::string text;
        bool marked;
    } rows[] = {
        {{{"title", "Wolves"}, {"read", false}, {"urgent", true}}, true, "* ! Wolves", true},
        {{{"title", "Wolves"}, {"read", true}, {"urgent", true}}, true, "! Wolves", true},
        {{{"title", "Trade"}, {"read", false}}, false, "Trade", false},
        {{{"title", "Trade"}, {"read", true}}, true, "Trade", false},
        {json::object(), true, "* ", true},
    };
    for (const auto& r : rows) {
        auto c = desk::mailTitleOf(r.msg, r.inbox);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.marked, r.marked) << r.text;
    }
    // The list names the other side of the exchange: the sender in the inbox, the recipient in the
    // sent box.
    json row = {{"from", "Mira"}, {"to", "Tester"}};
    EXPECT_EQ(desk::mailWho(row, true), "Mira");
    EXPECT_EQ(desk::mailWho(row, false), "Tester");
}

// Drives the window with no world behind it. The port records each request with its callback, and
// nothing is answered until a test calls answer or fail with the request's index. Indexes count
// from 0 in the order asked, and opening the tab makes request 0, the inbox list.
class MailWindow : public socialtest::StubWindow {
protected:
    desk::mailTab& m() { return desk::socialPeek::mail(*win); }
    socialtest::stubPort::call& last() { return port.calls.back(); }
    // Answers call i with an answer object, or fails it with a refusal.
    void answer(std::size_t i, json a) { port.calls.at(i).done(a, platform::Error()); }
    // The error's text matters: the window puts it at the end of its own sentence, as in "The
    // world could not be reached: connection refused".
    void fail(std::size_t i) { port.calls.at(i).done(json::object(), platform::Error::make("connection refused")); }
    // Confirms the kit's open question, after checking its words.
    void confirmWith(const std::string& text) {
        // A failed ASSERT here leaves only this helper, not the test that called it; it keeps an
        // empty modal from being dereferenced.
        ASSERT_TRUE(desk::ui().kit.modal.has_value());
        EXPECT_EQ(desk::ui().kit.modal->text, text);
        desk::ui().kit.modal->finish(true);
    }
};

// The steps run in order on one window, so each starts from the state the one before left, and
// moving a row changes what later rows should expect.
TEST_F(MailWindow, EachEventShowsItsViewAndAsksForWhatTheTableSays) {
    win->setSocialTab(desk::socMail);
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(last().method, "GET");
    EXPECT_EQ(last().path, "/api/messages?box=inbox&page=1&per_page=12");
    EXPECT_EQ(m().box, "inbox");
    EXPECT_TRUE(m().paneEmpty());
    answer(0, {{"total", 1}, {"messages", json::array()}});
    EXPECT_TRUE(m().loaded);

    // The three flags are the state right after the act. A request alone does not change the view:
    // reading 5001 leaves the blocked list up until the message arrives, and marking 5002 unread
    // leaves it open until the answer. Writing is different and shows its view at once.
    struct step {
        std::string what;
        std::function<void()> act;
        bool compose, showBlk, open;
        std::string request;  // the path of the one request made, "" for none
    };
    // The index is worked out when the step runs, not when the table is built, so the answer goes
    // to the newest request at that moment. A reply row must therefore follow directly on the row
    // that made the request.
    auto reply = [&](json a) { return [this, a] { answer(port.calls.size() - 1, a); }; };
    step steps[] = {
        {"write", [&] { win->mail().mailWrite("Mira", "Hi", 0); }, true, false, false, ""},
        {"blocked", [&] { win->mail().mailBlocked(); }, false, true, false, "/api/messages/blocked"},
        {"its answer", reply({{"blocked", {{{"player", 8}, {"handle", "Mira"}}, 3}}}), false, true, false, ""},
        {"read while blocked shows", [&] { win->mail().mailRead(5001); }, false, true, false, "/api/messages/5001"},
        {"the message", reply({{"id", 5001}, {"title", "T"}}), false, false, true,
         "/api/messages?box=inbox&page=1&per_page=12"},
        {"group mode", [&] { win->mail().mailWriteMode("empire"); }, true, false, false, ""},
        {"cancel", [&] { win->mail().mailCancel(); }, false, false, false, ""},
        {"read", [&] { win->mail().mailRead(5002); }, false, false, false, "/api/messages/5002"},
        {"the message", reply({{"id", 5002}, {"title", "U"}}), false, false, true,
         "/api/messages?box=inbox&page=1&per_page=12"},
        {"mark unread", [&] { win->mail().mailMarkUnread(5002); }, false, false, true, "/api/messages/mark"},
        {"marked", reply(json::object()), false, false, false, "/api/messages?box=inbox&page=1&per_page=12"},
        {"unblock", [&] { win->mail().mailUnblock(8, "Mira"); }, false, false, false, "/api/messages/unblock"},
        {"unblocked", reply(json::object()), false, true, false, "/api/messages/blocked"},
        {"sent box", [&] { win->mail().mailLoad("sent", 2); }, false, false, false,
         "/api/messages?box=sent&page=2&per_page=12"},
    };
    for (auto& s : steps) {
        // Counted before the act, because an answer can itself cause a request: a message that
        // arrives reloads the list.
        const std::size_t before = port.calls.size();
        s.act();
        EXPECT_EQ(m().compose, s.compose) << s.what;
        EXPECT_EQ(m().showBlk, s.showBlk) << s.what;
        EXPECT_EQ(bool(m().open), s.open) << s.what;
        if (s.request.empty()) {
            EXPECT_EQ(port.calls.size(), before) << s.what;
        } else {
            EXPECT_EQ(port.calls.size(), before + 1) << s.what;
            // Without exactly one new request, last() would name an older or a further one and the
            // path check would mislead.
            if (port.calls.size() == before + 1) {
                EXPECT_EQ(last().path, s.request) << s.what;
            }
        }
        // The answer's second entry was the number 3. An entry that is not an object becomes an
        // empty one instead of being dropped, so the list keeps its length and order.
        if (s.what == "its answer") {
            ASSERT_TRUE(m().blocked);
            EXPECT_EQ(m().blocked->dump(), R"([{"handle":"Mira","player":8},{}])");
        }
    }
    EXPECT_EQ(port.refreshed, 3);  // two messages read, one marked unread
    // The list shown moves to the sent box with its answer, not before.
    EXPECT_EQ(m().box, "inbox");
    // The newest request is the one for the sent box. Box and page change together with the data
    // they describe.
    answer(port.calls.size() - 1, {{"page", 2}, {"messages", json::array()}});
    EXPECT_EQ(m().box, "sent");
    EXPECT_EQ(m().page, 2);
}

// Request 0 is the inbox from opening the tab, 1 its second page and 2 the sent box. Only the
// newest may fill the list, so 2 is answered first and the others come too late.
TEST_F(MailWindow, AListAnswerOvertakenByANewerRequestIsDropped) {
    win->setSocialTab(desk::socMail);
    win->mail().mailLoad("inbox", 2);
    win->mail().mailLoad("sent", 1);
    ASSERT_EQ(port.calls.size(), 3u);
    answer(2, {{"page", 1}, {"messages", {{{"id", 3}, {"to", "Mira"}}}}});
    ASSERT_TRUE(m().data);
    // The older pages answer late: neither their data nor their failure shows.
    answer(0, {{"page", 1}, {"messages", json::array()}});
    fail(1);
    EXPECT_EQ((*m().data)["messages"][0]["to"], "Mira");
    EXPECT_TRUE(desk::socialPeek::soc(*win).msg.empty());
    // A reload's failure says nothing; the list stays.
    win->mail().mailReload();
    fail(3);
    EXPECT_TRUE(desk::socialPeek::soc(*win).msg.empty());
    EXPECT_EQ((*m().data)["messages"][0]["to"], "Mira");
    // A load's failure says why and keeps the list, with its own box and page.
    win->mail().mailLoad("inbox", 2);
    // Inbox page 2 was asked for, but the rows on show are still those of the sent box's first
    // page, so box and page must go on naming that.
    fail(4);
    EXPECT_TRUE(desk::socialPeek::soc(*win).bad);
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "The world could not be reached: connection refused");
    EXPECT_EQ((*m().data)["messages"][0]["to"], "Mira");
    EXPECT_EQ(m().box, "sent");
    EXPECT_EQ(m().page, 1);
}

TEST_F(MailWindow, AMessageAnsweredAfterThePlayerBeganWritingLeavesTheTextAlone) {
    win->setSocialTab(desk::socMail);
    win->mail().mailRead(5001);
    win->mail().mailWrite("Mira", "Hi", 0);
    m().body->text = "half a letter";
    answer(1, {{"id", 5001}, {"title", "T"}});
    EXPECT_TRUE(m().compose);
    EXPECT_FALSE(m().open);
    EXPECT_EQ(m().body->text, "half a letter");
    // Just the list and the read: the late message does not even cause the list reload that a
    // message shown would.
    EXPECT_EQ(port.calls.size(), 2u);
}

// Marking unread closes the message it was for, and nothing the player opened
// after asking; the mark itself counts either way.
TEST_F(MailWindow, AMarkUnreadAnswerClosesOnlyTheMessageItWasFor) {
    // With the read of 5002 still out, 5001 stays open after its mark is answered. With 5002
    // already read, that one stays open. A letter begun in between keeps its view and its text.
    struct markCase {
        std::string what;
        std::function<void()> meanwhile;
        std::uint64_t open;  // the message open after the answer, 0 for none
        bool compose;
    } cases[] = {
        {"nothing else opened", [] {}, 0, false},
        {"another message read meanwhile",
         [&] {
             win->mail().mailRead(5002);
             answer(port.calls.size() - 1, {{"id", 5002}, {"title", "U"}});
         },
         5002, false},
        {"another message asked for, not yet come", [&] { win->mail().mailRead(5002); }, 5001, false},
        {"a letter begun meanwhile",
         [&] {
             win->mail().mailWrite("Mira", "Hi", 0);
             m().body->text = "half a letter";
         },
         0, true},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh window and an empty record of requests: answer(1, ...) below
        // counts on the list being request 0 and the read being request 1. SetUp is called by hand
        // because the framework runs it just once for the whole test.
        win.reset();
        port = socialtest::stubPort{};
        SetUp();
        win->setSocialTab(desk::socMail);
        win->mail().mailRead(5001);
        answer(1, {{"id", 5001}, {"title", "T"}});
        win->mail().mailMarkUnread(5001);
        // Remembered now, since what happens meanwhile may add requests, and the answer must still
        // reach the mark.
        const std::size_t mark = port.calls.size() - 1;
        ASSERT_EQ(port.calls[mark].path, "/api/messages/mark") << c.what;
        c.meanwhile();
        // Taken after the meanwhile step, because reading another message refreshes too and would
        // otherwise be counted as the mark's doing.
        const int refreshed = port.refreshed;
        answer(mark, json::object());
        EXPECT_EQ(m().open ? platform::ji(*m().open, "id") : 0, std::int64_t(c.open)) << c.what;
        EXPECT_EQ(m().compose, c.compose) << c.what;
        if (c.compose) {
            EXPECT_EQ(m().body->text, "half a letter") << c.what;
        }
        EXPECT_EQ(desk::socialPeek::soc(*win).msg, "Marked unread.") << c.what;
        EXPECT_EQ(port.refreshed, refreshed + 1) << c.what;
        EXPECT_EQ(last().path, "/api/messages?box=inbox&page=1&per_page=12") << c.what;
    }
}

TEST_F(MailWindow, SendsCheckFirstThenGoToTheSentBox) {
    win->setSocialTab(desk::socMail);
    win->mail().mailWrite("", "Hello", 0);
    m().body->text = "text";
    win->mail().mailSend();
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "Say who the message is for.");
    // Still only the list request: the check stops the send before anything reaches the port.
    EXPECT_EQ(port.calls.size(), 1u);
    // A reply: the recipient was set from the message; the world gets reply_to.
    win->mail().mailWrite("  Mira ", "Re: Hi", 5000000001ULL);
    m().body->text = " Yes ";
    win->mail().mailSend();
    ASSERT_EQ(port.calls.size(), 2u);
    EXPECT_EQ(last().path, "/api/messages/send");
    EXPECT_EQ(last().body->dump(), R"({"body":"Yes","reply_to":5000000001,"title":"Re: Hi","to":"Mira"})");
    // A failure keeps the view and the text.
    fail(1);
    // The area keeps the text as typed, blanks included; trimming touches only the body sent. The
    // second mailSend can therefore repeat the message without any retyping.
    EXPECT_TRUE(m().compose);
    EXPECT_EQ(m().body->text, " Yes ");
    win->mail().mailSend();
    answer(2, json::object());
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "Message sent.");
    EXPECT_FALSE(m().compose);
    // The answered id is cleared with the text, or the next new message would go out as a reply to
    // this one.
    EXPECT_EQ(m().replyTo, 0u);
    EXPECT_TRUE(m().body->text.empty());
    EXPECT_EQ(last().path, "/api/messages?box=sent&page=1&per_page=12");
}

TEST_F(MailWindow, EmpireSendsAskWithTheScopeAndKeepItForTheVisit) {
    win->setSocialTab(desk::socMail);
    win->mail().mailWriteMode("empire");
    EXPECT_EQ(m().scope, "all");
    m().scope = "officers";
    desk::ui().kit.setValue(desk::mailTitle, " Muster ");
    m().body->text = "At dawn.";
    win->mail().mailSend();
    // The scope's words from mailScopeWords appear in the question, so the player confirms the
    // very group that goes into the body as "officers".
    confirmWith("Send this message to the leader and the officers of your empire?");
    ASSERT_EQ(port.calls.size(), 2u);
    EXPECT_EQ(last().path, "/api/messages/empire");
    EXPECT_EQ(last().body->dump(), R"({"body":"At dawn.","scope":"officers","title":"Muster"})");
    // The number of recipients sits inside "data", and the status line takes its 7 from there.
    answer(1, {{"ok", true}, {"data", {{"sent", 7}}}});
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "Sent to 7 player(s).");
    EXPECT_FALSE(m().compose);
    EXPECT_TRUE(m().mode.empty());
    win->mail().mailWriteMode("empire");
    // Sending cleared the mode but not the scope: opening the empire view again offers "officers",
    // not the first default of "all".
    EXPECT_EQ(m().scope, "officers");
}

TEST_F(MailWindow, AMessageToEveryoneIsTheAnnounceOrder) {
    win->setSocialTab(desk::socMail);
    win->mail().mailWriteMode("announce");
    desk::ui().kit.setValue(desk::mailTitle, "Maintenance");
    m().body->text = "Back at noon.";
    win->mail().mailSend();
    confirmWith("Send this message to EVERYONE in the world?\n\nIt comes from the Admin and nobody can answer it.");
    // This send is a game order, not a request, so it is recorded in port.orders and answered
    // through orderDone with a game::Result. Its text goes under "text", where a message's body
    // uses "body".
    ASSERT_EQ(port.orders.size(), 1u);
    EXPECT_EQ(port.orders[0].first, "announce");
    EXPECT_EQ(json(port.orders[0].second).dump(), R"({"text":"Back at noon.","title":"Maintenance"})");
    game::Result no;
    no.Error = "forbidden";
    no.Message = "Only the world's admins can write to everyone.";
    port.orderDone[0](no);
    EXPECT_TRUE(desk::socialPeek::soc(*win).bad);
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, no.Sentence());
    // A refusal keeps the compose view, so the same text can be sent again; the question is then
    // asked anew.
    EXPECT_TRUE(m().compose);
    win->mail().mailSend();
    confirmWith("Send this message to EVERYONE in the world?\n\nIt comes from the Admin and nobody can answer it.");
    game::Result yes;
    yes.OK = true;
    yes.Data = {{"to", 3}};
    port.orderDone[1](yes);
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "Going to 3 player(s).");
    EXPECT_FALSE(m().compose);
}

// Each kind of send goes once while its answer is out, and again once answered or refused.
TEST_F(MailWindow, ASendOutHoldsBackTheNextUntilItsAnswer) {
    win->setSocialTab(desk::socMail);
    // The function sent gives a mark that grows by one with each send: the last request's index
    // for the first two kinds, the number of orders for the announcement. Only its difference
    // between two moments means anything.
    struct row {
        std::string mode;
        std::string question;  // "" when none is asked
        std::function<std::size_t()> sent;
        std::function<void(bool ok)> answer;
    } rows[] = {
        {"", "", [&] { return port.calls.size() - 1; }, [&](bool ok) {
             ok ? port.calls.back().done(json::object(), platform::Error())
                : port.calls.back().done(json::object(), platform::Error::make("timed out"));
         }},
        {"empire", "Send this message to everyone in your empire?", [&] { return port.calls.size() - 1; },
         [&](bool ok) {
             ok ? port.calls.back().done({{"data", {{"sent", 2}}}}, platform::Error())
                : port.calls.back().done(json::object(), platform::Error::make("timed out"));
         }},
        {"announce", "Send this message to EVERYONE in the world?\n\nIt comes from the Admin and nobody can answer it.",
         [&] { return port.orders.size(); },
         [&](bool ok) {
             game::Result r;
             r.OK = ok;
             if (!ok) r.Error = "busy";
             r.Data = {{"to", 2}};
             port.orderDone.back()(r);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode.empty() ? "a message" : r.mode);
        // The refusal comes first: the round after it can send only if a failed answer lifts the
        // hold as well.
        for (bool ok : {false, true}) {
            if (r.mode.empty()) win->mail().mailWrite("Mira", "Hello", 0);
            else win->mail().mailWriteMode(r.mode);
            desk::ui().kit.setValue(desk::mailTitle, "Hello");
            m().body->text = "text";
            // Taken anew each round, since a successful message also asks for the sent box and
            // that request must not count as a send.
            const std::size_t before = r.sent();
            for (int press = 0; press < 2; ++press) {
                win->mail().mailSend();
                // A question is answered only if one is open, so the second press may either ask
                // nothing or ask again; in both cases no second send may go out.
                if (!r.question.empty() && desk::ui().kit.modal) confirmWith(r.question);
            }
            EXPECT_EQ(r.sent(), before + 1);
            r.answer(ok);
            // Success closes the compose view and refusal leaves it open, for each of the three
            // kinds.
            EXPECT_EQ(m().compose, !ok);
        }
    }
}

TEST_F(MailWindow, DeletingAsksFirstAndNothingForNoMessages) {
    win->setSocialTab(desk::socMail);
    win->mail().mailDeleteMany({});
    EXPECT_FALSE(desk::ui().kit.modal.has_value());
    // Set by hand so that the end of the test can show a successful delete leaving selection mode.
    m().selecting = true;
    win->mail().mailDeleteMany({5001, 5002, 5003});
    confirmWith("Delete 3 message(s)?\n\nOnly your own copies are deleted.");
    ASSERT_EQ(port.calls.size(), 2u);
    EXPECT_EQ(last().body->dump(), R"({"ids":[5001,5002,5003]})");
    answer(1, json::object());
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "Messages deleted.");
    EXPECT_FALSE(m().selecting);
    EXPECT_EQ(last().path, "/api/messages?box=inbox&page=1&per_page=12");
    // Cancel sends nothing.
    win->mail().mailDelete(5001, "Hi");
    ASSERT_TRUE(desk::ui().kit.modal.has_value());
    desk::ui().kit.modal->finish(false);
    // The three are the list, the delete and the reload after it; the cancelled question added
    // none.
    EXPECT_EQ(port.calls.size(), 3u);
}

}  // namespace
