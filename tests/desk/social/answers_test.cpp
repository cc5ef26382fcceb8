// The social window's requests whose answers land on a view (the guide's
// table, Where answers land), each driven against the local world: the view
// on its item, the answer held, the view moved on, the answer let go; then
// what the tab shows and what its next button sends.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/answer_sites.hpp"
#include "common/social_rig.hpp"
#include "desk/social/forum.hpp"
#include "desk/social/messages.hpp"
#include "desk/social/tab_chat.hpp"
#include "desk/ui/dialog_wait.hpp"
#include "platform/json_loose.hpp"
#include "fake/world_empires.hpp"
#include "fake/world_mail.hpp"
#include "fake/world_reports.hpp"

namespace socialtest {
namespace {

using nlohmann::json;

// Fixture for answers that arrive after the player has moved on. Its accessors read the tabs'
// state straight from the live window, its hold helpers keep a chosen answer back, and its show
// helpers steer a tab to a known resting state from wherever the site before left it. The sites
// run against one window and one world, so state and request counts carry over from one to the
// next. That is why most steps note a count first and then wait for it to grow.
class WorldAnswers : public Social {
protected:
    const desk::forumTab& forum() const { return desk::socialPeek::forum(*social()); }
    const desk::mailTab& mail() const { return desk::socialPeek::mail(*social()); }
    const desk::chatTab& chats() const { return desk::socialPeek::chat(*social()); }
    const desk::reportsTab& reps() const { return desk::socialPeek::reports(*social()); }
    // Dereferences the page's data, so a forum page must have arrived; showGeneral waits for that.
    const json& forumPage() const { return *forum().data; }
    // n picks among buttons with the same label, counted from 0.
    void press(const std::string& label, std::size_t n = 0) { clickInTab(label, n); }
    // Counts the logged requests to path. With a target given, just those whose path and query
    // match it exactly count, so one page of a topic can be told from another page of the same
    // topic.
    std::size_t asked(const std::string& path, const std::string& target = "") {
        std::size_t n = 0;
        for (const auto& r : srv.requests(path)) n += target.empty() || r.target == target;
        return n;
    }
    // The next request to method and path (query holding part) answered at
    // once, as the world stands then; its answer held back until the release.
    [[nodiscard]] std::function<void()> holdFirstReply(const std::string& method, const std::string& path,
                                                       const std::string& part = "") {
        // The predicate outlives this call and may be copied, so the claimed request sits behind a
        // shared pointer that the copies share.
        auto first = std::make_shared<std::atomic<const fake::Request*>>(nullptr);
        return srv.holdAnswers([=](const fake::Request* r, const std::string*) {
            if (!r || r->method != method || r->path != path || r->query.find(part) == std::string::npos) return false;
            const fake::Request* none = nullptr;
            // The first match claims the empty slot by its address; for a later match the exchange
            // fails and leaves the slot alone. Asking again about the claimed request still gives
            // true, while a second request to the same path goes through unheld.
            first->compare_exchange_strong(none, r);
            return first->load() == r;
        });
    }
    // The next answer of an order whose data holds key, made at once but held back.
    [[nodiscard]] std::function<void()> holdFirstResult(const std::string& key) {
        // Shared with the predicate for the same reason as in holdFirstReply. Here one flag is
        // enough: once a frame was taken, the frames after it pass.
        auto taken = std::make_shared<std::atomic<bool>>(false);
        return srv.holdSent([=](const std::string& frame) {
            if (taken->load()) return false;
            // Parsing without exceptions: a frame that is no JSON becomes a discarded value, which
            // is no object, and so passes unheld.
            auto j = json::parse(frame, nullptr, false);
            if (!j.is_object() || j.value("type", "") != "result") return false;
            // The key may sit at the top of the result or inside its data object. "reports" and
            // "error" are the two keys the sites below use.
            const bool hit = j.contains(key) || (j.contains("data") && j["data"].is_object() && j["data"].contains(key)) ||
                             (j.contains("error") && key == "error");
            if (hit) taken->store(true);
            return hit;
        });
    }
    // The forum's page of General, at rest: from the root's list, a topic's
    // "Back to the forum" link (at its place) or a compose view's Cancel.
    void showGeneral() {
        // An ASSERT in a helper leaves just that helper, so the calls are wrapped to make the
        // caller stop as well instead of clicking on in a wrong view.
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socForum));
        ASSERT_TRUE(until([&] { return forum().loaded; }));
        // The order matters: a compose view is left first, since Cancel on a reply leads back to
        // its topic, then the topic is left for its forum, and then General is opened from the
        // root list.
        if (!forum().mode.empty()) {
            ASSERT_NO_FATAL_FAILURE(press("Cancel"));
        }
        if (forum().topic != 0) {
            ASSERT_TRUE(until([&] { return forum().tdata != nullptr; }));
            // The link is clicked by position, not by label, and the position below holds just for
            // a page scrolled to its top.
            wheelToTop();
            clickAt(int(body().x + desk::panePadLeft + 10), int(body().y + 12 + 12));
            ASSERT_TRUE(until([&] { return forum().topic == 0; }));
        }
        // Forum 0 is the root list, and General is forum 1. From another forum's page, such as
        // Trade (3), nothing here leads back, so the wait below would fail; call this from the
        // root, from General or from one of its topics.
        if (forum().forum == 0) {
            ASSERT_NO_FATAL_FAILURE(press("General"));
        }
        ASSERT_TRUE(until([&] { return forum().topic == 0 && forum().forum == 1 && forum().mode.empty(); }));
    }
    // A topic of General opened and its reply view written in.
    void replyOn(const std::string& topic, std::uint64_t id, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(showGeneral());
        ASSERT_NO_FATAL_FAILURE(press(topic));
        // Waits for the id as well as the page's data, so that Reply is pressed on the topic meant
        // and not on a page still loading.
        ASSERT_TRUE(until([&] { return forum().topic == id && forum().tdata; }));
        ASSERT_NO_FATAL_FAILURE(press("Reply"));
        ASSERT_NO_FATAL_FAILURE(writeText(text));
    }
    // The compose view left, then back on General's page.
    void cancelToGeneral() { ASSERT_NO_FATAL_FAILURE(showGeneral()); }
    // The mail tab on the inbox's first page, unfiltered, at rest.
    void showInbox() {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
        ASSERT_TRUE(until([&] { return mail().loaded; }));
        // Filters outlive a site: the one that presses "Unread only" leaves it on, and without
        // Clear the next site would count its rows in a shortened list.
        if (!mail().kind.empty() || mail().unread || !mail().query.empty()) {
            ASSERT_NO_FATAL_FAILURE(press("Clear"));
            ASSERT_TRUE(until([&] { return mail().kind.empty() && !mail().unread && mail().query.empty(); }));
        }
        // Pressing Inbox also closes an open message or a letter being written, which paneEmpty
        // checks.
        if (!mail().inbox() || !mail().paneEmpty()) {
            ASSERT_NO_FATAL_FAILURE(press("Inbox"));
            ASSERT_TRUE(until([&] { return mail().inbox() && mail().page == 1 && mail().paneEmpty(); }));
        }
        // Needed when the inbox is already shown with an empty pane but on a later page, as after
        // the site that turns to page 2. Each turn must lower the page number or the assertion
        // ends the loop.
        while (mail().page > 1) {
            const int was = mail().page;
            ui().kit.scroll("soc.mail.list").y = 1e6;  // the list's foot: its pager
            tick();
            tick();
            ASSERT_NO_FATAL_FAILURE(clickButton("Previous"));
            ASSERT_TRUE(until([&] { return mail().page < was; }));
        }
        // The row helpers index into this list, so it has to be there and hold at least one
        // message.
        ASSERT_TRUE(until([&] { return mail().data && platform::ja(*mail().data, "messages").size() > 0; }));
    }
    // The list's first row as the table draws it: its title cell (an unread
    // inbox row begins "* ") and its player cell, "|" between.
    std::string firstRow() {
        // The table keeps the cells of rows it has drawn, so row 0 is scrolled into view and a
        // frame is run before it is looked up. Without that row the result is empty, which fails
        // the callers' comparison.
        wheelToTop();
        tick();
        if (!mail().rows) return {};
        auto d = mail().rows->laid.drawn.find(0);
        if (d == mail().rows->laid.drawn.end()) return {};
        std::string line;
        // A wrapped cell gives its first line and an empty cell still gives its "|", so the
        // columns keep their places in the result.
        for (const auto& cell : d->second.cells) line += (cell.lines.empty() ? "" : cell.lines.front()) + "|";
        return line;
    }
    // Opens row i of the list shown with a click on its title, and waits for the message.
    void readRow(std::size_t i) {
        wheelToTop();
        // Right after a new page lands, the laid out rows can still come from the page before.
        // Waiting until rowsFrom is the current data keeps the title clicked and the id read below
        // on the same message.
        ASSERT_TRUE(until([&] {
            if (!mail().rows || mail().rowsFrom != mail().data) return false;
            auto d = mail().rows->laid.drawn.find(i);
            return d != mail().rows->laid.drawn.end() && !d->second.cells.empty() && !d->second.cells[0].lines.empty();
        }));
        const std::uint64_t id = platform::ja(*mail().data, "messages").at(i).value("id", std::uint64_t(0));
        ASSERT_NO_FATAL_FAILURE(clickButton(mail().rows->laid.drawn.find(i)->second.cells[0].lines.front()));
        // Compares ids, because a message opened earlier would also satisfy a plain check that
        // something is open.
        ASSERT_TRUE(until([&] { return mail().open && mail().open->value("id", std::uint64_t(0)) == id; }));
    }
    // Needs a loaded list with more than i rows; showInbox makes sure of the first row. A message
    // without an id reads as 0.
    std::uint64_t rowID(std::size_t i) {
        return platform::ja(*mail().data, "messages").at(i).value("id", std::uint64_t(0));
    }
    // Each drawn row's title cell.
    std::vector<std::string> drawnTitles() {
        tick();
        std::vector<std::string> out;
        if (!mail().rows) return out;
        for (const auto& [i, row] : mail().rows->laid.drawn)
            if (!row.cells.empty() && !row.cells[0].lines.empty()) out.push_back(row.cells[0].lines.front());
        return out;
    }
    // The chat on channel key, its first page in.
    void showChannel(const std::string& label, const std::string& key) {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
        ASSERT_NO_FATAL_FAILURE(clickSocialButton(label));
        ASSERT_TRUE(until([&] { return chats().key == key; }));
    }
    // Sends an order outside the window's own buttons and runs frames until its result is in. The
    // wait is an EXPECT because ASSERT cannot be used in a function that returns a value; after a
    // timeout the caller gets a default Result.
    game::Result run(const std::string& op, game::Fields fields) {
        std::optional<game::Result> got;
        ps->command(op, std::move(fields), [&](const game::Result& r) { got = r; });
        EXPECT_TRUE(until([&] { return got.has_value(); }));
        return got.value_or(game::Result{});
    }
};

TEST_F(WorldAnswers, LandOnlyOnTheViewAndTheItemTheyWereAskedFor) {
    world->mail().fillDemo();
    world->empires().join(7, "NR", "F", false);  // F: moderates the forum
    enterVillage();
    signedInAs(true, 1);  // a moderator: the Reports tab
    // The join above happened in the world; the sites start once the client knows of its empire
    // too.
    ASSERT_TRUE(until([&] { return social()->myEmpire() == "NR"; }));

    // Both variables carry a value from one step of a site to a later one. The steps capture them
    // by reference, and a site sets its variable before reading it.
    std::size_t tops = 0;  // the topic pages asked for so far
    std::string newest;    // the empire's newest answer
    // An entry holds its name and five steps: bring up the view, set the hold and return its
    // release, send the request, move the view on (null when nothing moves), and check.
    std::vector<qvtest::answerSite> sites = {
        {"forum.cpp POST /api/forum/reply: its follow-up, the player gone back to the forum",
         [&] { replyOn("Topic 1", 1000, "Count me in."); },
         [&] { return holdRequests("POST", "/api/forum/reply"); },
         [&] {
             // Back on the forum's page the shown topic is 0, so a follow-up that took its topic
             // from the view when the answer came would ask for /api/forum/topic/0. The count must
             // stay as it is here.
             tops = asked("/api/forum/topic/0");
             clickButton("Post");
             ASSERT_TRUE(until([&] { return asked("/api/forum/reply") > 0; }));
         },
         [&] { cancelToGeneral(); },
         [&] {
             ASSERT_TRUE(until([&] { return status().msg == "Reply posted."; }));
             // A few more frames after the status line, so that a wrong follow-up would have time
             // to go out before the count is compared.
             for (int i = 0; i < 5; ++i) tick();
             EXPECT_EQ(asked("/api/forum/topic/0"), tops) << "a follow-up for the page shown, not the one posted to";
             EXPECT_EQ(forum().topic, 0u);
             EXPECT_EQ(platform::js(forumPage(), "title"), "General");
         }},
        {"forum.cpp POST /api/forum/reply: its follow-up, the player writing on another topic",
         [&] { replyOn("Topic 1", 1000, "Count me in."); },
         [&] { return holdRequests("POST", "/api/forum/reply"); },
         [&] {
             // The site before has posted too, so a check for more than zero would pass before
             // this Post was sent.
             const std::size_t replies = asked("/api/forum/reply");
             clickButton("Post");
             ASSERT_TRUE(until([&] { return asked("/api/forum/reply") > replies; }));
             // Makes sure the held reply is the one for topic 1000, before the player opens 1001.
             EXPECT_EQ(srv.requests("/api/forum/reply").back().json()["topic"], 1000);
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(cancelToGeneral());
             ASSERT_NO_FATAL_FAILURE(press("Topic 2"));
             ASSERT_TRUE(until([&] { return forum().topic == 1001u && forum().tdata; }));
             ASSERT_NO_FATAL_FAILURE(press("Reply"));
             ASSERT_NO_FATAL_FAILURE(writeText("Half a thought"));
             // Counted once Topic 2's own page has come, so a further request for 1001 can be told
             // apart as a follow-up sent to the wrong topic.
             tops = asked("/api/forum/topic/1001");
         },
         [&] {
             ASSERT_TRUE(until([&] { return status().msg == "Reply posted."; }));
             for (int i = 0; i < 5; ++i) tick();
             EXPECT_EQ(forum().mode, "reply") << "the reply being written on Topic 2 stays open";
             EXPECT_EQ(forum().body->text, "Half a thought");
             EXPECT_EQ(asked("/api/forum/topic/1001"), tops);
             // Its Post sends what is written, for the topic shown.
             const std::size_t replies = asked("/api/forum/reply");
             clickButton("Post");
             ASSERT_TRUE(until([&] { return asked("/api/forum/reply") > replies; }));
             // The whole body is compared: the text goes to topic 1001, with nothing left over
             // from the reply to 1000.
             EXPECT_EQ(srv.requests("/api/forum/reply").back().json(),
                       json({{"topic", 1001}, {"body", "Half a thought"}}));
             ASSERT_TRUE(until([&] { return forum().mode.empty() && forum().topic == 1001u; }));
         }},
        {"forum.cpp POST /api/forum/reply: its follow-up, the player left the compose view for the topic's page",
         [&] { replyOn("Topic 1", 1000, "Me too."); },
         [&] { return holdRequests("POST", "/api/forum/reply"); },
         [&] {
             const std::size_t replies = asked("/api/forum/reply");
             clickButton("Post");
             ASSERT_TRUE(until([&] { return asked("/api/forum/reply") > replies; }));
             // Counts the last page's exact target, where a new reply appears. The request that
             // opened the topic in the first step is already in the count, if it had that target.
             tops = asked("/api/forum/topic/1000", desk::forumTopicPath(1000, desk::forumLastPage));
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(press("Cancel"));
             ASSERT_TRUE(until([&] { return forum().mode.empty() && forum().topic == 1000u; }));
         },
         [&] {
             // Still on the topic posted to: its page with the reply comes.
             ASSERT_TRUE(until([&] {
                 return asked("/api/forum/topic/1000", desk::forumTopicPath(1000, desk::forumLastPage)) > tops;
             }));
             // "Me too." differs from the texts the sites before posted to this topic, so finding
             // it proves that the page came after this reply. The data may be missing while the
             // page loads, hence the null check.
             ASSERT_TRUE(until([&] {
                 if (!forum().tdata) return false;
                 for (const auto& p : platform::ja(*forum().tdata, "posts"))
                     if (platform::js(p, "body") == "Me too.") return true;
                 return false;
             }));
             EXPECT_TRUE(forum().body->text.empty()) << "the text posted";
         }},
        {"forum.cpp GET /api/forum: a page that comes while a question about the page shown is open",
         [&] { showGeneral(); },
         [&] { return holdRequests("GET", "/api/forum"); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(press("Trade"));
             ASSERT_TRUE(until([&] { return asked("/api/forum", desk::forumPath(3, 1)) > 0; }));
         },
         [&] {
             // Trade's page is still held, so the view and its Delete button still belong to
             // General.
             ASSERT_NO_FATAL_FAILURE(press("Delete this forum"));
             ASSERT_TRUE(ui().kit.modal.has_value());
         },
         [&] {
             // The page came, and waits for the question.
             ASSERT_TRUE(until([&] { return desk::answersWaiting() > 0; }));
             // Frames in which the waiting page could wrongly replace General under the open
             // question. If it did, the player would read "General" in the question while the view
             // stood on Trade.
             for (int i = 0; i < 3; ++i) tick();
             EXPECT_EQ(ui().kit.modal->text,
                       "Delete the forum \"General\" and everything in it?\n\nThis cannot be taken back.");
             EXPECT_EQ(platform::js(forumPage(), "title"), "General") << "the page under the question";
             EXPECT_EQ(forum().forum, 1u);
             // Left unanswered: the page asked for comes.
             ui().kit.modal->finish(false);
             // Declining closes the question, and the waiting page for forum 3 may land. The
             // request log then shows that no deletion was sent.
             ASSERT_TRUE(until([&] { return forum().forum == 3u; }));
             EXPECT_EQ(platform::js(forumPage(), "title"), "Trade");
             EXPECT_TRUE(srv.requests("/api/forum/delete").empty());
         }},
        {"messages.cpp GET /api/messages: the sent box asked, Unread only pressed meanwhile",
         [&] { showInbox(); },
         [&] { return holdFirstReply("GET", "/api/messages", "box=sent"); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(press("Sent"));
             ASSERT_TRUE(until([&] { return asked("/api/messages", desk::mailURL("sent", 1, "", "", false)) > 0; }));
         },
         [&] {
             // The inbox stays drawn as the inbox, and its buttons act on it.
             EXPECT_EQ(firstRow().rfind("* Trade at the river|Mira|", 0), 0u)
                 << firstRow() << ": an unread row of the inbox, with its sender";
             ASSERT_NO_FATAL_FAILURE(press("Unread only"));
             // The target must name the inbox with the unread filter: the button acts on the list
             // still shown, not on the sent box already asked for. The hold matches box=sent, so
             // this answer comes through.
             ASSERT_TRUE(until([&] { return asked("/api/messages", desk::mailURL("inbox", 1, "", "", true)) > 0; }));
         },
         [&] {
             ASSERT_TRUE(until([&] { return mail().unread; }));
             for (int i = 0; i < 5; ++i) tick();
             EXPECT_TRUE(mail().inbox()) << "the sent box came too late to show";
             for (const auto& t : drawnTitles()) EXPECT_EQ(t.rfind("* ", 0), 0u) << t;
         }},
        {"messages.cpp GET /api/messages: a switch to the sent box that failed",
         [&] { showInbox(); },
         [&] {
             // The sent box fails with 503 and other lists with 500, so while this route stands no
             // list can load and replace the one shown.
             srv.route("GET", "/api/messages", [](const fake::Request& r) {
                 return r.query.find("box=sent") != std::string::npos
                            ? fake::Reply::json(503, {{"error", "unavailable"}, {"message", "world: resting"}})
                            : fake::Reply::json(500, {{"error", "not_here"}});
             });
             // Nothing is held back here; the release just puts the world's own routes back, which
             // the page turn in the last step needs.
             return std::function<void()>([&] { world->mail().routes(srv); });
         },
         [&] {
             // An earlier message may still stand in the status line, so the step waits for a
             // newer one that is also marked bad.
             const std::uint64_t said = status().said;
             ASSERT_NO_FATAL_FAILURE(press("Sent"));
             ASSERT_TRUE(until([&] { return status().said > said && status().bad; }));
         },
         nullptr,
         [&] {
             EXPECT_TRUE(mail().inbox()) << "the list shown keeps its own box";
             EXPECT_EQ(firstRow().rfind("* Trade at the river|Mira|", 0), 0u) << firstRow();
             // Its pager turns the inbox.
             ui().kit.scroll("soc.mail.list").y = 1e6;  // the list's foot: its pager
             tick();
             tick();
             ASSERT_NO_FATAL_FAILURE(clickButton("Next"));
             ASSERT_TRUE(until([&] { return mail().page == 2; }));
             // A box switched at the press instead of at the answer would show here as a request
             // for page 2 of the sent box.
             EXPECT_EQ(srv.requests("/api/messages").back().target, desk::mailURL("inbox", 2, "", "", false));
         }},
        {"messages.cpp GET /api/messages/<id>: a message asked, Write pressed and written in meanwhile",
         [&] { showInbox(); },
         [&] { return holdRequests("GET", "/api/messages/" + std::to_string(rowID(0))); },
         [&] {
             wheelToTop();
             const std::size_t before = asked("/api/messages/" + std::to_string(rowID(0)));
             ASSERT_NO_FATAL_FAILURE(clickButton(mail().rows->laid.drawn.find(0)->second.cells[0].lines.front()));
             ASSERT_TRUE(until([&] { return asked("/api/messages/" + std::to_string(rowID(0))) > before; }));
         },
         [&] {
             ASSERT_NO_FATAL_FAILURE(press("Write"));
             ASSERT_NO_FATAL_FAILURE(writeText("half a letter"));
         },
         [&] {
             // An answer that is dropped leaves no sign to wait for, so the step runs ten frames
             // and then checks that nothing changed.
             for (int i = 0; i < 10; ++i) tick();
             EXPECT_TRUE(mail().compose) << "the message came after the player began writing";
             EXPECT_FALSE(mail().open);
             EXPECT_EQ(mail().body->text, "half a letter");
             // Leaves the letter, so that the next site does not begin with this draft open.
             ASSERT_NO_FATAL_FAILURE(press("Cancel"));
         }},
        {"messages.cpp POST /api/messages/send: a message read meanwhile",
         [&] {
             ASSERT_NO_FATAL_FAILURE(showInbox());
             ASSERT_NO_FATAL_FAILURE(press("Write"));
             ASSERT_NO_FATAL_FAILURE(fillField(desk::mailTo, "Mira"));
             ASSERT_NO_FATAL_FAILURE(fillField(desk::mailTitle, "The ford"));
             ASSERT_NO_FATAL_FAILURE(writeText("Meet me at the ford."));
         },
         [&] { return holdRequests("POST", "/api/messages/send"); },
         [&] {
             const std::size_t before = asked("/api/messages/send");
             ASSERT_NO_FATAL_FAILURE(press("Send"));
             ASSERT_TRUE(until([&] { return asked("/api/messages/send") > before; }));
         },
         [&] { ASSERT_NO_FATAL_FAILURE(readRow(1)); },
         [&] {
             ASSERT_TRUE(until([&] { return status().msg == "Message sent."; }));
             // Gives the answer's follow-up time to act: closing the pane or changing to another
             // box would show in the two checks below.
             for (int i = 0; i < 5; ++i) tick();
             EXPECT_TRUE(mail().open) << "the message read stays open";
             EXPECT_TRUE(mail().inbox()) << "the list read from stays";
         }},
        {"messages.cpp POST /api/messages/delete: another message read meanwhile",
         [&] {
             ASSERT_NO_FATAL_FAILURE(showInbox());
             ASSERT_NO_FATAL_FAILURE(readRow(2));
         },
         [&] { return holdRequests("POST", "/api/messages/delete"); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(press("Delete"));
             ASSERT_TRUE(ui().kit.modal.has_value());
             // The request goes out when the question is confirmed with Enter, not when Delete is
             // pressed, so the count is taken between the two.
             const std::size_t before = asked("/api/messages/delete");
             key(gfx::Key::Enter);
             ASSERT_TRUE(until([&] { return asked("/api/messages/delete") > before; }));
         },
         [&] { ASSERT_NO_FATAL_FAILURE(readRow(0)); },
         [&] {
             const std::uint64_t reading = mail().open->value("id", std::uint64_t(0));
             ASSERT_TRUE(until([&] { return status().msg == "Message deleted."; }));
             for (int i = 0; i < 5; ++i) tick();
             // Being open is not enough: the id below shows that it is still row 0's message, not
             // another one put in its place. The ASSERT also guards that dereference.
             ASSERT_TRUE(mail().open) << "the message read since stays open";
             EXPECT_EQ(mail().open->value("id", std::uint64_t(0)), reading);
         }},
        {"empire.cpp GET /api/empire: an older answer that comes last",
         [&] {
             ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socEmpire));
             ASSERT_TRUE(until([&] { return desk::socialPeek::empire(*social()).loaded; }));
         },
         [&] { return holdFirstReply("GET", "/api/empire"); },
         [&] {
             const std::size_t before = asked("/api/empire");
             // Leaving the tab and showing it again makes it ask anew. The held answer is made
             // before player 12 joins, so it differs from the later one, and showing it last would
             // be visible.
             ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
             ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socEmpire));
             ASSERT_TRUE(until([&] { return asked("/api/empire") > before; }));
         },
         [&] {
             // Another member joins; the tab is shown again and its answer comes first.
             world->empires().join(12, "NR", "", false);
             const std::size_t before = asked("/api/empire");
             const auto was = desk::socialPeek::empire(*social()).data;
             ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
             ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socEmpire));
             ASSERT_TRUE(until([&] {
                 return asked("/api/empire") > before && desk::socialPeek::empire(*social()).data != was;
             }));
             // Kept as text, so the last step compares the contents shown and not just whether
             // some data is there.
             newest = desk::socialPeek::empire(*social()).data->dump();
         },
         [&] {
             for (int i = 0; i < 10; ++i) tick();
             EXPECT_EQ(desk::socialPeek::empire(*social()).data->dump(), newest) << "the older answer shown";
             // Checks the snapshot itself: it has to list the new member, or the comparison above
             // could pass with two answers from before the join.
             EXPECT_NE(newest.find("\"Edda\""), std::string::npos) << newest;
         }},
        {"chat.cpp GET /api/chat/history: a failure after the player went to another channel",
         [&] { showChannel("Global", "global"); },
         [&] {
             auto release = holdRequests("GET", "/api/chat/history");
             srv.route("GET", "/api/chat/history", [](const fake::Request&) {
                 return fake::Reply::json(503, {{"error", "unavailable"}, {"message", "world: resting"}});
             });
             // release is copied into the returned function because the local one is gone by the
             // time that function runs.
             return std::function<void()>([&, release] {
                 release();
                 // The world's routes come back after the failure has been handled, seen by "help"
                 // no longer counting as loaded. Put back sooner, they could answer the request
                 // meant to fail.
                 ASSERT_TRUE(until([&] { return chats().loaded.count("help") == 0; }));
                 world->chat().routes(srv);
             });
         },
         [&] {
             const std::size_t before = asked("/api/chat/history");
             ASSERT_NO_FATAL_FAILURE(clickSocialButton("Help"));
             ASSERT_TRUE(until([&] { return asked("/api/chat/history") > before; }));
         },
         [&] { ASSERT_NO_FATAL_FAILURE(clickSocialButton("Global")); },
         [&] {
             for (int i = 0; i < 3; ++i) tick();
             EXPECT_EQ(chats().key, "global");
             EXPECT_EQ(chats().err, "") << "said over another channel";
             // Shown again, its own channel asks again.
             const std::size_t before = asked("/api/chat/history");
             ASSERT_NO_FATAL_FAILURE(clickSocialButton("Help"));
             // The failure took "help" out of the loaded channels, so showing it sends a new
             // history request. Had it stayed marked as loaded, the channel would remain without
             // its lines.
             ASSERT_TRUE(until([&] { return asked("/api/chat/history") > before; }));
         }},
        {"chat.cpp chat order: refused after the player went to another channel",
         [&] {
             ASSERT_NO_FATAL_FAILURE(showChannel("Global", "global"));
             const auto me = ps->player();
             ASSERT_TRUE(me);
             // The mute covers the global channel, so the world refuses the line typed there while
             // the player moves on to Help.
             world->reports().impose(me->ID, "mute", "global", 0, "Warden");
         },
         [&] { return holdFirstResult("error"); },
         [&] {
             ASSERT_NO_FATAL_FAILURE(type("Anyone trading stone?"));
             const std::size_t before = sent("chat");
             key(gfx::Key::Enter);
             ASSERT_TRUE(until([&] { return sent("chat") > before; }));
         },
         [&] { ASSERT_NO_FATAL_FAILURE(clickSocialButton("Help")); },
         [&] {
             // A refused line is kept under the key of the channel it was typed in. Put into the
             // input at once, it would stand in Help and the next Enter would send it there.
             ASSERT_TRUE(until([&] { return chats().unsent.contains("global"); }));
             EXPECT_EQ(ui().kit.value(desk::chatInput), "") << "the help channel's input";
             EXPECT_EQ(chats().err, "");
             // Its own channel has it back, with why.
             ASSERT_NO_FATAL_FAILURE(clickSocialButton("Global"));
             EXPECT_EQ(ui().kit.value(desk::chatInput), "Anyone trading stone?");
             EXPECT_FALSE(chats().err.empty());
         }},
        {"reports.cpp reports order: a reload asked while another is out",
         [&] {
             ASSERT_TRUE(run("report", {{"kind", "player_name"}, {"ref", "Mira"}}).OK);
             ASSERT_TRUE(run("report", {{"kind", "player_name"}, {"ref", "Brann"}}).OK);
             ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socReports));
             // Both reports must be listed and no reload may be out, or the hold set next could
             // catch an answer to an earlier request.
             ASSERT_TRUE(until([&] { return reps().loaded && !reps().busy && platform::ja(reps().data, "reports").size() == 2; }));
         },
         [&] { return holdFirstResult("reports"); },
         [&] {
             // Dismissing the newest report reloads the queue: that answer is held.
             ASSERT_NO_FATAL_FAILURE(clickInTab("X  Dismiss", 0));
             ASSERT_TRUE(dlg().isOpen());
             clickButton("Dismiss");
             ASSERT_TRUE(until([&] { return status().msg == "The report was dismissed."; }));
         },
         [&] {
             // The other one too, while the first reload is out.
             const std::size_t before = sent("reports");
             // With the first reload held, the list drawn still shows both reports with their
             // buttons, so the second report's Dismiss is number 1 and not 0.
             ASSERT_NO_FATAL_FAILURE(clickInTab("X  Dismiss", 1));
             ASSERT_TRUE(dlg().isOpen());
             clickButton("Dismiss");
             // Two actions sent and one more reload than before: the second reload has to go out
             // although the first has no answer yet.
             ASSERT_TRUE(until([&] { return sent("report_action") == 2 && sent("reports") > before; }))
                 << "the reload after the second action was never asked";
             ASSERT_TRUE(until([&] { return !reps().busy; }));
         },
         [&] {
             for (int i = 0; i < 10; ++i) tick();
             // The held answer was made before the second dismissal and still has that report
             // open. If it replaced the newer list when it came last, its empty "handled" would
             // fail here.
             for (const auto& r : platform::ja(reps().data, "reports"))
                 EXPECT_FALSE(platform::jm(r, "handled").empty()) << r.dump() << ": shown open after it was dismissed";
         }},
    };
    // The steps hold references to this body's variables and to the fixture, so they are run here,
    // before the test returns.
    qvtest::runAnswerSites(sites);
}

}  // namespace
}  // namespace socialtest
