// The Messages tab against the local world's mailboxes: reading, replying,
// deleting, blocking and group sends as the world takes them, the views drawn,
// and Tab between the compose view's fields.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>

#include <nlohmann/json.hpp>

#include "desk/social/messages.hpp"
#include "desk/social/moderation.hpp"
#include "desk/ui/textarea.hpp"
#include "common/social_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using nlohmann::json;

class Mailbox : public Social {
protected:
    fake::WorldMail& post() { return world->mail(); }
    desk::mailTab& m() { return desk::socialPeek::mail(*socialRW()); }
    void openMail() {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
        ASSERT_TRUE(until([&] { return m().loaded; }));
    }
    // Runs act and waits for the status line it leads to.
    void expectSays(const std::function<void()>& act, const std::string& want) {
        EXPECT_EQ(saidAfter(act), want);
    }
    void yes() {
        ASSERT_TRUE(ui().kit.modal.has_value());
        ui().kit.modal->finish(true);
    }
    // The compose view's Send, with its question answered yes.
    void sendConfirmed() {
        socialRW()->mail().mailSend();
        yes();
    }
    const json& rows() { return (*m().data)["messages"]; }
    std::uint64_t idAt(std::size_t i) { return rows().at(i)["id"].get<std::uint64_t>(); }
};

TEST_F(Mailbox, APlayerReadsRepliesDeletesAndBlocks) {
    post().fillDemo();
    enterVillage();
    openMail();
    EXPECT_EQ((*m().data)["total"], 13);
    EXPECT_EQ((*m().data)["pages"], 2);
    ASSERT_EQ(rows().size(), 12u);
    EXPECT_EQ(rows()[0]["title"], "Trade at the river");
    ASSERT_TRUE(until([&] { return ps->player()->Unread == 5; }));
    for (int i = 0; i < 3; ++i) tick();
    shoot("mail_inbox.png");

    // Reading marks it read in the world; the list and the player's count follow.
    const std::uint64_t trade = idAt(0);
    socialRW()->mail().mailRead(trade);
    ASSERT_TRUE(until([&] { return m().open && rows()[0]["read"] == true; }));
    EXPECT_EQ((*m().open)["from"], "Mira");
    EXPECT_EQ((*m().open)["from_id"], 8);
    ASSERT_TRUE(until([&] { return ps->player()->Unread == 4; }));
    for (int i = 0; i < 3; ++i) tick();
    shoot("mail_read.png");

    // The reply reaches Mira, and she answers.
    socialRW()->mail().mailWrite("Mira", desk::mailReplyTitle("Trade at the river"), trade);
    ASSERT_NO_FATAL_FAILURE(writeText("I will bring the iron."));
    const std::size_t hers = post().inboxSize(8), mine = post().inboxSize(7);
    expectSays([&] { socialRW()->mail().mailSend(); }, "Message sent.");
    EXPECT_EQ(srv.requests("/api/messages/send").back().json()["reply_to"], trade);
    EXPECT_EQ(post().inboxSize(8), hers + 1);
    EXPECT_EQ(post().inboxSize(7), mine + 1);
    ASSERT_TRUE(until([&] { return m().box == "sent" && m().data && rows()[0]["to"] == "Mira"; }));
    EXPECT_EQ(rows()[0]["title"], "Re: Trade at the river");

    // Deleting removes only the own copy.
    socialRW()->mail().mailLoad("inbox", 1);
    ASSERT_TRUE(until([&] { return m().box == "inbox" && rows()[0]["from"] == "Mira"; }));
    socialRW()->mail().mailDelete(idAt(0), "Re: Re: Trade at the river");
    expectSays([&] { yes(); }, "Message deleted.");
    EXPECT_EQ(post().inboxSize(7), mine);

    // A blocked player's answers no longer arrive; the chat hears them no more either.
    socialRW()->mail().mailBlock(8, "Mira");
    expectSays([&] { yes(); }, "Mira is blocked.");
    EXPECT_TRUE(post().blocks(7, 8));
    // One block list: the profile says so, and a block made there reaches the mailbox.
    socialRW()->rankings().openProfile(8, "Mira");
    ASSERT_TRUE(until([&] { return desk::socialPeek::rank(*social()).prof.value("id", 0) == 8; }));
    EXPECT_EQ(desk::socialPeek::rank(*social()).prof["blocked"], true);
    auto heard = std::make_shared<bool>(false);
    ps->command("block", {{"to_id", 11}}, [heard](const game::Result&) { *heard = true; });
    ASSERT_TRUE(until([&] { return *heard; }));
    EXPECT_TRUE(post().blocks(7, 11));
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
    socialRW()->mail().mailWrite("Mira", "Iron", 0);
    ASSERT_NO_FATAL_FAILURE(writeText("Sent."));
    expectSays([&] { socialRW()->mail().mailSend(); }, "Message sent.");
    EXPECT_EQ(post().inboxSize(7), mine);

    socialRW()->mail().mailBlocked();
    ASSERT_TRUE(until([&] { return m().blocked && m().blocked->size() == 2; }));
    EXPECT_EQ((*m().blocked)[0]["handle"], "Mira");
    EXPECT_EQ((*m().blocked)[1]["handle"], "Brann");
    expectSays([&] { socialRW()->mail().mailUnblock(8, "Mira"); }, "Mira is no longer blocked.");
    ASSERT_TRUE(until([&] { return m().blocked && m().blocked->size() == 1; }));
    EXPECT_TRUE(m().showBlk);
    EXPECT_FALSE(post().blocks(7, 8));
}

TEST_F(Mailbox, TheWorldRefusesWhatTheCallerMayNotDo) {
    enterVillage();
    openMail();
    EXPECT_EQ((*m().data)["total"], 0);
    // Not a world admin: the order is refused.
    socialRW()->mail().mailWriteMode("announce");
    ui().kit.setValue(desk::mailTitle, "Hear ye");
    ASSERT_NO_FATAL_FAILURE(writeText("Rest tonight."));
    expectSays([&] { sendConfirmed(); }, "Only the world's admins can write to everyone.");
    EXPECT_TRUE(desk::socialPeek::soc(*social()).bad);
    EXPECT_TRUE(m().compose);
    post().announcers([](const std::string&) { return true; });
    expectSays([&] { sendConfirmed(); }, "Going to 7 player(s).");
    EXPECT_EQ(post().inboxSize(8), 1u);

    // In no empire, then a member without powers, then an officer.
    socialRW()->mail().mailWriteMode("empire");
    ui().kit.setValue(desk::mailTitle, "Muster");
    ASSERT_NO_FATAL_FAILURE(writeText("At dawn."));
    expectSays([&] { sendConfirmed(); }, "You are not in an empire.");
    world->empires().join(7, "NR", "", false);
    expectSays([&] { sendConfirmed(); }, "Only the leader and the officers can write to the empire.");
    world->empires().join(7, "NR", "I", false);
    expectSays([&] { sendConfirmed(); }, "Sent to 3 player(s).");

    // A name no player has, the world's own senders, and a message of another player's box.
    socialRW()->mail().mailWrite("Nobody", "Hi", 0);
    ASSERT_NO_FATAL_FAILURE(writeText("x"));
    expectSays([&] { socialRW()->mail().mailSend(); }, "There is no player called Nobody.");
    socialRW()->mail().mailBlock(std::int64_t(desk::mailSystemIDs), "System");
    expectSays([&] { yes(); }, "That sender cannot be blocked.");
    const std::uint64_t theirs = post().deliver(9, "Oswin", 8, "Private", "Not for you.");
    expectSays([&] { socialRW()->mail().mailRead(theirs); }, "There is no such message.");
    // Without a token the world answers nothing.
    auto r = platform::http::transport()->roundTrip(
        {.method = "GET", .url = srv.url() + "/api/messages?box=inbox&page=1&per_page=12"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
}

TEST_F(Mailbox, TabMovesBetweenTheComposeViewsStops) {
    enterVillage();
    openMail();
    auto& sw = *socialRW();
    auto tab = [&](bool shift) {
        if (shift) gfx::input().press(gfx::Key::ShiftLeft);
        key(gfx::Key::Tab);
        if (shift) gfx::input().release(gfx::Key::ShiftLeft);
    };
    auto atBody = [&] { return desk::socialPeek::soc(sw).area == m().body.get() && ui().kit.focus.empty(); };
    // A reply: the title and the text.
    sw.mail().mailWrite("Mira", "Re: Hi", 5);
    tick();
    ui().kit.focusOn(desk::mailTitle);
    tab(false);
    EXPECT_TRUE(atBody());
    tab(false);
    EXPECT_EQ(ui().kit.focus, desk::mailTitle);
    tab(true);
    EXPECT_TRUE(atBody());
    // A new message: from the text round to the recipient, its text selected.
    sw.mail().mailWrite("Mira", "", 0);
    tick();
    desk::socialPeek::soc(sw).area = m().body.get();
    tab(false);
    EXPECT_EQ(ui().kit.focus, desk::mailTo);
    EXPECT_FALSE(m().body->focused);
    auto& to = ui().kit.fields[std::string(desk::mailTo)];
    EXPECT_EQ(to.ed.anchor, 0);
    EXPECT_EQ(to.ed.caret, 4);
    // Nothing focused: Tab does nothing here.
    ui().kit.focus.clear();
    desk::socialPeek::soc(sw).area = nullptr;
    tab(false);
    EXPECT_TRUE(ui().kit.focus.empty());
    EXPECT_EQ(desk::socialPeek::soc(sw).area, nullptr);
    // The limits hold in a compose view opened from a profile.
    EXPECT_EQ(to.max, desk::mailToMax);
    EXPECT_EQ(ui().kit.fields[std::string(desk::mailTitle)].max, desk::mailTitleMax);
}

TEST_F(Mailbox, TheComposeViewAndTheSelectionAtWork) {
    post().fillDemo();
    signedInAs(true, 2);
    enterVillage();
    openMail();
    socialRW()->mail().mailWrite("Mira", "", 0);
    ui().kit.setValue(desk::mailTitle, "Iron at dawn");
    ASSERT_NO_FATAL_FAILURE(writeText("Meet me at the river with the iron."));
    for (int i = 0; i < 3; ++i) tick();
    shoot("mail_compose.png");
    socialRW()->mail().mailBlocked();
    clickButton("Select");
    ASSERT_TRUE(m().selecting);
    ASSERT_TRUE(until([&] { return m().blocked != nullptr; }));
    for (int i = 0; i < 3; ++i) tick();
    shoot("mail_select.png");
    // Two ticks, kept across leaving the selection; the list scrolled to its button.
    clickAt(147, 401);
    clickAt(147, 433);
    clickButton("Stop selecting");
    ASSERT_FALSE(m().selecting);
    clickButton("Select");
    ASSERT_TRUE(m().selecting);
    ui().kit.scroll("soc.mail.list").y = 1000;
    for (int i = 0; i < 3; ++i) tick();
    const std::size_t before = post().inboxSize(7);
    clickAt(214, 531);  // Delete selected (2)
    ASSERT_TRUE(ui().kit.modal.has_value());
    EXPECT_EQ(ui().kit.modal->text, "Delete 2 message(s)?\n\nOnly your own copies are deleted.");
    yes();
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "Messages deleted."; }));
    EXPECT_EQ(post().inboxSize(7), before - 2);
    EXPECT_FALSE(m().selecting);
    const auto ids = srv.requests("/api/messages/delete_many").back().json()["ids"];
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_LT(ids[1], ids[0]);  // in list order, newest first
    EXPECT_TRUE(social()->isWorldAdmin());
    signedInAs(true, 1);
    EXPECT_FALSE(social()->isWorldAdmin());
    signedInAs(false, 0, true);
    EXPECT_FALSE(social()->isWorldAdmin());
}

// Places in the default window (740 by 528 at 115, 103) where the tab draws them.
// Send waits, disabled, for the world's answer: a second press while the first message is
// on its way sends nothing.
TEST_F(Mailbox, TwoPressesOfSendWhileTheAnswerIsOutSendOnce) {
    post().fillDemo();
    enterVillage();
    openMail();
    auto arrived = std::make_shared<std::atomic<int>>(0);
    auto release = std::make_shared<std::promise<void>>();
    srv.route("POST", "/api/messages/send", [arrived, go = release->get_future().share()](const fake::Request&) {
        ++*arrived;
        go.wait_for(std::chrono::seconds(10));
        return fake::Reply::json(200, {{"ok", true}});
    });
    socialRW()->mail().mailWrite("Mira", "Re: Trade at the river", 1);
    ASSERT_NO_FATAL_FAILURE(writeText("On my way."));
    for (int i = 0; i < 3; ++i) tick();
    clickAt(499, 521);  // Send
    ASSERT_TRUE(until([&] { return arrived->load() == 1; }));
    clickAt(499, 521);
    for (int i = 0; i < 3; ++i) tick();
    release->set_value();
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "Message sent."; }));
    EXPECT_EQ(arrived->load(), 1);
    // Answered, Send sends again.
    socialRW()->mail().mailWrite("Mira", "Re: Trade at the river", 1);
    ASSERT_NO_FATAL_FAILURE(writeText("Still on my way."));
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(saidAfter([&] { clickAt(499, 521); }), "Message sent.");
    EXPECT_EQ(arrived->load(), 2);
}

TEST_F(Mailbox, ClicksReadReplyDeleteAndBlock) {
    post().fillDemo();
    enterVillage();
    openMail();
    for (int i = 0; i < 3; ++i) tick();
    clickAt(200, 393);  // the newest message
    ASSERT_TRUE(until([&] { return m().open && (*m().open)["title"] == "Trade at the river"; }));
    for (int i = 0; i < 3; ++i) tick();
    const auto trade = (*m().open)["id"].get<std::uint64_t>();
    clickAt(501, 318);  // Reply
    EXPECT_TRUE(m().compose);
    EXPECT_EQ(m().replyTo, trade);
    EXPECT_EQ(ui().kit.value(desk::mailTitle), "Re: Trade at the river");
    EXPECT_EQ(ui().kit.value(desk::mailTo), "Mira");
    for (int i = 0; i < 3; ++i) tick();
    clickAt(600, 400);  // the text
    EXPECT_EQ(desk::socialPeek::soc(*social()).area, m().body.get());
    ASSERT_NO_FATAL_FAILURE(writeText("On my way."));
    const std::size_t hers = post().inboxSize(8);
    clickAt(499, 521);  // Send
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "Message sent."; }));
    EXPECT_EQ(post().inboxSize(8), hers + 1);

    clickAt(168, 181);  // Inbox
    // Mira's answer: the sent box, still shown until the inbox arrives, has the player's own on top.
    ASSERT_TRUE(until([&] {
        return m().box == "inbox" && m().data && rows()[0]["title"] == "Re: Trade at the river" && rows()[0]["from"] == "Mira";
    }));
    for (int i = 0; i < 3; ++i) tick();
    clickAt(200, 393);
    ASSERT_TRUE(until([&] { return m().open && (*m().open)["title"] == "Re: Trade at the river"; }));
    EXPECT_EQ((*m().open)["from"], "Mira");
    for (int i = 0; i < 3; ++i) tick();
    const std::size_t mine = post().inboxSize(7);
    clickAt(575, 337);  // Delete, below an answer of two lines
    ASSERT_TRUE(ui().kit.modal.has_value());
    EXPECT_EQ(ui().kit.modal->text, "Delete the message \"Re: Trade at the river\"?\n\nOnly your own copy is deleted.");
    yes();
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "Message deleted."; }));
    EXPECT_EQ(post().inboxSize(7), mine - 1);

    ASSERT_TRUE(until([&] { return m().data && rows()[0]["title"] == "Trade at the river"; }));
    for (int i = 0; i < 3; ++i) tick();
    clickAt(200, 393);
    ASSERT_TRUE(until([&] { return m().open && (*m().open)["title"] == "Trade at the river"; }));
    for (int i = 0; i < 3; ++i) tick();
    clickAt(626, 354);  // Block sender
    ASSERT_TRUE(ui().kit.modal.has_value());
    yes();
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "Mira is blocked."; }));
    EXPECT_TRUE(post().blocks(7, 8));
    // The sender's name leads to the profile.
    pointAt(650, 212);
    clickAt(650, 212);
    ASSERT_TRUE(until([&] { return sent("profile") == 1; }));
    EXPECT_EQ(lastSent("profile")["to_id"], 8);
    ASSERT_TRUE(until([&] { return desk::socialPeek::rank(*social()).view == "player"; }));
    for (int i = 0; i < 3; ++i) tick();
    // The profile shows the block and writes to the player in the Messages tab.
    EXPECT_EQ(desk::socialPeek::rank(*social()).prof["blocked"], true);
    // At the window's full size the button lies above the fold.
    ASSERT_NO_FATAL_FAILURE(maximizeSocial());
    for (int i = 0; i < 3; ++i) tick();
    clickAt(90, 541);  // Write a message
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socMail);
    EXPECT_TRUE(m().compose);
    EXPECT_EQ(m().replyTo, 0u);
    EXPECT_EQ(ui().kit.value(desk::mailTo), "Mira");
}

// Whatever a world puts in its answers, the tab draws what it can and goes on.
TEST_F(Mailbox, AHostileWorldsAnswersAreShownAsFarAsTheyGo) {
    enterVillage();
    const std::string huge(5000, 'W');
    srv.reply("GET", "/api/messages",
              fake::Reply::json(200, {{"total", "many"},
                                      {"unread", -5},
                                      {"page", 1e300},
                                      {"pages", -1},
                                      {"messages", {7, nullptr, {{"id", "x"}, {"title", huge}, {"sent", -1}},
                                                    {{"id", 18446744073709551615ULL}, {"from", {{"a", 1}}},
                                                     {"read", "yes"}, {"urgent", 1}, {"sent", 1e18}}}}}));
    srv.reply("GET", "/api/messages/blocked", fake::Reply::json(200, {{"blocked", {1, {{"handle", huge}}, nullptr}}}));
    srv.route("GET", "/api/messages/*", [&](const fake::Request&) {
        return fake::Reply::json(200, {{"id", -4}, {"title", nullptr}, {"from_id", "8"}, {"body", huge}});
    });
    openMail();
    for (int i = 0; i < 3; ++i) tick();
    clickButton("Select");
    ASSERT_TRUE(m().selecting);
    for (int i = 0; i < 3; ++i) tick();
    socialRW()->mail().mailRead(1);
    ASSERT_TRUE(until([&] { return m().open != nullptr; }));
    for (int i = 0; i < 3; ++i) tick();
    shoot("mail_hostile.png");
    socialRW()->mail().mailBlocked();
    ASSERT_TRUE(until([&] { return m().blocked && m().blocked->size() == 3; }));
    EXPECT_EQ((*m().blocked)[0], json::object());
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(social()->isOpen());
}

}  // namespace
}  // namespace socialtest
