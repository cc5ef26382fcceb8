// The Messages tab against the local world's mailboxes: reading, replying,
// deleting, blocking and group sends as the world takes them, the views drawn,
// and Tab between the compose view's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "desk/social/messages.hpp"
#include "desk/social/moderation.hpp"
#include "desk/ui/table_rows.hpp"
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
    const desk::mailTab& m() const { return desk::socialPeek::mail(*social()); }
    void openMail() {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
        ASSERT_TRUE(until([&] { return m().loaded; }));
    }
    // Runs act and waits for the status line it leads to.
    void expectSays(const std::function<void()>& act, const std::string& want) {
        EXPECT_EQ(saidAfter(act), want);
    }
    // The window's question answered yes, with Enter.
    void yes() {
        ASSERT_TRUE(ui().kit.modal.has_value());
        key(gfx::Key::Enter);
        ASSERT_FALSE(ui().kit.modal.has_value());
    }
    // The compose view's Send, with its question answered yes.
    void sendConfirmed() {
        ASSERT_NO_FATAL_FAILURE(clickSocialButton("Send"));
        yes();
    }
    const json& rows() const { return m().data->at("messages"); }
    std::uint64_t idAt(std::size_t i) const { return rows().at(i).at("id").get<std::uint64_t>(); }
    // Clicks the first button the last frame drew with this label (a list's
    // rows and buttons come in their order; find gives the last).
    void clickFirst(const std::string& label) {
        ASSERT_TRUE(until([&] { return desk::ui().paneButtons.find(label) != nullptr; })) << "no button " << label;
        std::optional<desk::rect> at;
        for (const auto& [l, r] : desk::ui().paneButtons.last)
            if (l == label && !at) at = r;
        clickAt(int(at->x + at->w / 2), int(at->y + at->h / 2));
    }
    // Clicks row i of the list, found by the first line its title cell shows.
    void clickRow(std::size_t i) {
        ASSERT_TRUE(until([&] {
            if (!m().data || !m().rows || rows().size() <= i || m().rowsFrom != m().data) return false;
            auto d = m().rows->laid.drawn.find(i);
            return d != m().rows->laid.drawn.end() && !d->second.cells.empty() && !d->second.cells[0].lines.empty();
        }));
        ASSERT_NO_FATAL_FAILURE(clickFirst(m().rows->laid.drawn.find(i)->second.cells[0].lines.front()));
    }
    // Opens message i of the list with a click on its row and waits until the world's answer is read.
    void readRow(std::size_t i) {
        ASSERT_TRUE(until([&] { return m().data && rows().size() > i; }));
        const std::uint64_t id = idAt(i);
        ASSERT_NO_FATAL_FAILURE(clickRow(i));
        ASSERT_TRUE(until([&] { return m().open && m().open->value("id", std::uint64_t(0)) == id; }));
    }
    // Fills the compose view by keys: the text area clicked, Tab round to the
    // recipient (a new message) or the title, each typed over, then the text.
    void compose(const std::optional<std::string>& to, const std::string& title, const std::string& text) {
        ASSERT_TRUE(m().compose);
        ASSERT_NO_FATAL_FAILURE(clickSocialButton(std::string(desk::socTextArea)));
        tap(gfx::Key::Tab);
        if (to) {
            ASSERT_EQ(ui().kit.focus, desk::mailTo);
            retype(*to);
            tap(gfx::Key::Tab);
        }
        ASSERT_EQ(ui().kit.focus, desk::mailTitle);
        retype(title);
        tap(gfx::Key::Tab);
        ASSERT_EQ(status().area, m().body.get());
        retype(text);
    }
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
    ASSERT_NO_FATAL_FAILURE(readRow(0));
    ASSERT_TRUE(until([&] { return m().open && rows()[0]["read"] == true; }));
    EXPECT_EQ(m().open->at("id"), trade);
    EXPECT_EQ(m().open->at("from"), "Mira");
    EXPECT_EQ(m().open->at("from_id"), 8);
    ASSERT_TRUE(until([&] { return ps->player()->Unread == 4; }));
    for (int i = 0; i < 3; ++i) tick();
    shoot("mail_read.png");

    // The reply reaches Mira, and she answers.
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Reply"));
    ASSERT_NO_FATAL_FAILURE(writeText("I will bring the iron."));
    const std::size_t hers = post().inboxSize(8), mine = post().inboxSize(7);
    expectSays([&] { clickSocialButton("Send"); }, "Message sent.");
    EXPECT_EQ(srv.requests("/api/messages/send").back().json()["reply_to"], trade);
    EXPECT_EQ(post().inboxSize(8), hers + 1);
    EXPECT_EQ(post().inboxSize(7), mine + 1);
    ASSERT_TRUE(until([&] { return m().box == "sent" && m().data && rows()[0]["to"] == "Mira"; }));
    EXPECT_EQ(rows()[0]["title"], "Re: Trade at the river");

    // Deleting removes only the own copy.
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Inbox"));
    ASSERT_TRUE(until([&] { return m().box == "inbox" && m().data && rows()[0]["from"] == "Mira"; }));
    ASSERT_NO_FATAL_FAILURE(readRow(0));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Delete"));
    expectSays([&] { yes(); }, "Message deleted.");
    EXPECT_EQ(post().inboxSize(7), mine);

    // A blocked player's answers no longer arrive; the chat hears them no more either.
    ASSERT_TRUE(until([&] { return m().data && rows()[0]["title"] == "Trade at the river"; }));
    ASSERT_NO_FATAL_FAILURE(readRow(0));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Block sender"));
    expectSays([&] { yes(); }, "Mira is blocked.");
    EXPECT_TRUE(post().blocks(7, 8));
    // One block list: the profile (by the sender's name) says so, and a block made there reaches the mailbox.
    for (int i = 0; i < 3; ++i) tick();
    pointAt(650, 212);
    clickAt(650, 212);
    ASSERT_TRUE(until([&] { return desk::socialPeek::rank(*social()).prof.value("id", 0) == 8; }));
    EXPECT_EQ(desk::socialPeek::rank(*social()).prof.at("blocked"), true);
    auto heard = std::make_shared<bool>(false);
    ps->command("block", {{"to_id", 11}}, [heard](const game::Result&) { *heard = true; });
    ASSERT_TRUE(until([&] { return *heard; }));
    EXPECT_TRUE(post().blocks(7, 11));
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Write"));
    ASSERT_NO_FATAL_FAILURE(compose("Mira", "Iron", "Sent."));
    expectSays([&] { clickSocialButton("Send"); }, "Message sent.");
    EXPECT_EQ(post().inboxSize(7), mine);

    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Blocked"));
    ASSERT_TRUE(until([&] { return m().blocked && m().blocked->size() == 2; }));
    EXPECT_EQ((*m().blocked)[0]["handle"], "Mira");
    EXPECT_EQ((*m().blocked)[1]["handle"], "Brann");
    // Mira's Unblock is the first of the list's two.
    ASSERT_TRUE(until([&] {
        return std::ranges::count_if(desk::ui().paneButtons.last, [](const auto& b) { return b.first == "Unblock"; }) == 2;
    }));
    expectSays([&] { clickFirst("Unblock"); }, "Mira is no longer blocked.");
    ASSERT_TRUE(until([&] { return m().blocked && m().blocked->size() == 1; }));
    EXPECT_TRUE(m().showBlk);
    EXPECT_FALSE(post().blocks(7, 8));
}

TEST_F(Mailbox, TheWorldRefusesWhatTheCallerMayNotDo) {
    // The account's roles offer the send to everyone; the world decides by its own list.
    signedInAs(true, 2);
    enterVillage();
    openMail();
    EXPECT_EQ((*m().data)["total"], 0);
    // Not one of the world's admins: the order is refused.
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("To everyone"));
    ASSERT_NO_FATAL_FAILURE(compose(std::nullopt, "Hear ye", "Rest tonight."));
    expectSays([&] { sendConfirmed(); }, "Only the world's admins can write to everyone.");
    EXPECT_TRUE(status().bad);
    EXPECT_TRUE(m().compose);
    post().announcers([](const std::string&) { return true; });
    expectSays([&] { sendConfirmed(); }, "Going to 7 player(s).");
    EXPECT_EQ(post().inboxSize(8), 1u);

    // In no empire (though the player's record names one), then a member without powers, then an officer.
    ASSERT_NO_FATAL_FAILURE(amendPlayer({{"empire", "NR"}}, [](const game::Player& p) { return p.Empire == "NR"; }));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("To my empire"));
    ASSERT_NO_FATAL_FAILURE(compose(std::nullopt, "Muster", "At dawn."));
    expectSays([&] { sendConfirmed(); }, "You are not in an empire.");
    world->empires().join(7, "NR", "", false);
    expectSays([&] { sendConfirmed(); }, "Only the leader and the officers can write to the empire.");
    world->empires().join(7, "NR", "I", false);
    expectSays([&] { sendConfirmed(); }, "Sent to 3 player(s).");

    // A name no player has, the world's own senders, and a message of another player's box.
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Write"));
    ASSERT_NO_FATAL_FAILURE(compose("Nobody", "Hi", "x"));
    expectSays([&] { clickSocialButton("Send"); }, "There is no player called Nobody.");
    // The tab never offers to block the world's own senders, so the world's refusal is asked directly.
    platform::http::Request block{.method = "POST",
                                  .url = srv.url() + "/api/messages/block",
                                  .body = json{{"player_id", std::int64_t(desk::mailSystemIDs)}}.dump()};
    block.headers.set("Authorization", "Bearer tok");
    block.headers.set("Content-Type", "application/json");
    auto blocked = platform::http::transport()->roundTrip(block);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(blocked->status, 403);
    EXPECT_NE(blocked->body.find("That sender cannot be blocked."), std::string::npos) << blocked->body;
    // Without a token the world answers nothing.
    auto r = platform::http::transport()->roundTrip(
        {.method = "GET", .url = srv.url() + "/api/messages?box=inbox&page=1&per_page=12"});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    // A list that names another player's message: the world will not show it.
    const std::uint64_t theirs = post().deliver(9, "Oswin", 8, "Private", "Not for you.");
    srv.reply("GET", "/api/messages",
              fake::Reply::json(200, {{"total", 1},
                                      {"unread", 1},
                                      {"page", 1},
                                      {"pages", 1},
                                      {"messages",
                                       {{{"id", theirs},
                                         {"from", "Oswin"},
                                         {"to", "Mira"},
                                         {"title", "Private"},
                                         {"read", false},
                                         {"urgent", false},
                                         {"sent", 0}}}}}));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Inbox"));
    ASSERT_TRUE(until([&] { return m().data && rows().size() == 1 && idAt(0) == theirs; }));
    expectSays([&] { clickRow(0); }, "There is no such message.");
}

TEST_F(Mailbox, TabMovesBetweenTheComposeViewsStops) {
    post().deliver(8, "Mira", 7, "Hi", "Are you there?");
    enterVillage();
    openMail();
    auto tab = [&](bool shift) {
        if (shift) gfx::input().press(gfx::Key::ShiftLeft);
        key(gfx::Key::Tab);
        if (shift) gfx::input().release(gfx::Key::ShiftLeft);
    };
    auto atBody = [&] { return status().area == m().body.get() && ui().kit.focus.empty(); };
    // A reply: the title and the text.
    ASSERT_NO_FATAL_FAILURE(readRow(0));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Reply"));
    ASSERT_TRUE(m().compose);
    ASSERT_NE(m().replyTo, 0u);
    ASSERT_NO_FATAL_FAILURE(clickSocialButton(std::string(desk::socTextArea)));
    tab(true);
    EXPECT_EQ(ui().kit.focus, desk::mailTitle);
    tab(false);
    EXPECT_TRUE(atBody());
    tab(false);
    EXPECT_EQ(ui().kit.focus, desk::mailTitle);
    tab(true);
    EXPECT_TRUE(atBody());
    // A new message, written from the sender's profile: from the text round to the recipient, its text selected.
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Cancel"));
    ASSERT_NO_FATAL_FAILURE(readRow(0));
    for (int i = 0; i < 3; ++i) tick();
    pointAt(650, 212);
    clickAt(650, 212);  // the sender's name
    ASSERT_TRUE(until([&] { return desk::socialPeek::rank(*social()).prof.value("id", 0) == 8; }));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Write a message"));
    ASSERT_TRUE(m().compose);
    EXPECT_EQ(ui().kit.value(desk::mailTo), "Mira");
    ASSERT_NO_FATAL_FAILURE(clickSocialButton(std::string(desk::socTextArea)));
    ASSERT_TRUE(atBody());
    tab(false);
    EXPECT_EQ(ui().kit.focus, desk::mailTo);
    EXPECT_FALSE(m().body->focused);
    const auto& to = ui().kit.fields.at(std::string(desk::mailTo));
    EXPECT_EQ(to.ed.anchor, 0);
    EXPECT_EQ(to.ed.caret, 4);
    // Nothing focused (Escape lets go of the field): Tab does nothing here.
    key(gfx::Key::Escape);
    ASSERT_TRUE(ui().kit.focus.empty());
    ASSERT_EQ(status().area, nullptr);
    ASSERT_TRUE(social()->isOpen());
    tab(false);
    EXPECT_TRUE(ui().kit.focus.empty());
    EXPECT_EQ(status().area, nullptr);
    // The limits hold in a compose view opened from a profile.
    EXPECT_EQ(to.max, desk::mailToMax);
    EXPECT_EQ(ui().kit.fields.at(std::string(desk::mailTitle)).max, desk::mailTitleMax);
}

TEST_F(Mailbox, TheComposeViewAndTheSelectionAtWork) {
    post().fillDemo();
    signedInAs(true, 2);
    enterVillage();
    openMail();
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Write"));
    ASSERT_NO_FATAL_FAILURE(compose("Mira", "Iron at dawn", "Meet me at the river with the iron."));
    for (int i = 0; i < 3; ++i) tick();
    shoot("mail_compose.png");
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Blocked"));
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
    // The wheel over the list turns it down to its end.
    pointAt(200, 450);
    gfx::input().wheelY = -50;
    for (int i = 0; i < 3; ++i) tick();
    const std::size_t before = post().inboxSize(7);
    clickAt(214, 531);  // Delete selected (2)
    ASSERT_TRUE(ui().kit.modal.has_value());
    EXPECT_EQ(ui().kit.modal->text, "Delete 2 message(s)?\n\nOnly your own copies are deleted.");
    yes();
    ASSERT_TRUE(until([&] { return status().msg == "Messages deleted."; }));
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
    ASSERT_NO_FATAL_FAILURE(readRow(0));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Reply"));
    ASSERT_NO_FATAL_FAILURE(writeText("On my way."));
    for (int i = 0; i < 3; ++i) tick();
    clickAt(499, 521);  // Send
    ASSERT_TRUE(until([&] { return arrived->load() == 1; }));
    clickAt(499, 521);
    for (int i = 0; i < 3; ++i) tick();
    release->set_value();
    ASSERT_TRUE(until([&] { return status().msg == "Message sent."; }));
    EXPECT_EQ(arrived->load(), 1);
    // Answered, Send sends again.
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Inbox"));
    ASSERT_TRUE(until([&] { return m().box == "inbox" && m().data && rows()[0]["from"] == "Mira"; }));
    ASSERT_NO_FATAL_FAILURE(readRow(0));
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Reply"));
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
    EXPECT_EQ(status().area, m().body.get());
    ASSERT_NO_FATAL_FAILURE(writeText("On my way."));
    const std::size_t hers = post().inboxSize(8);
    clickAt(499, 521);  // Send
    ASSERT_TRUE(until([&] { return status().msg == "Message sent."; }));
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
    ASSERT_TRUE(until([&] { return status().msg == "Message deleted."; }));
    EXPECT_EQ(post().inboxSize(7), mine - 1);

    ASSERT_TRUE(until([&] { return m().data && rows()[0]["title"] == "Trade at the river"; }));
    for (int i = 0; i < 3; ++i) tick();
    clickAt(200, 393);
    ASSERT_TRUE(until([&] { return m().open && (*m().open)["title"] == "Trade at the river"; }));
    for (int i = 0; i < 3; ++i) tick();
    clickAt(626, 354);  // Block sender
    ASSERT_TRUE(ui().kit.modal.has_value());
    yes();
    ASSERT_TRUE(until([&] { return status().msg == "Mira is blocked."; }));
    EXPECT_TRUE(post().blocks(7, 8));
    // The sender's name leads to the profile.
    pointAt(650, 212);
    clickAt(650, 212);
    ASSERT_TRUE(until([&] { return sent("profile") == 1; }));
    EXPECT_EQ(lastSent("profile")["to_id"], 8);
    ASSERT_TRUE(until([&] { return desk::socialPeek::rank(*social()).view == "player"; }));
    for (int i = 0; i < 3; ++i) tick();
    // The profile shows the block and writes to the player in the Messages tab.
    EXPECT_EQ(desk::socialPeek::rank(*social()).prof.at("blocked"), true);
    // At the window's full size the button lies above the fold.
    ASSERT_NO_FATAL_FAILURE(maximizeSocial());
    for (int i = 0; i < 3; ++i) tick();
    clickAt(90, 541);  // Write a message
    EXPECT_EQ(status().tab, desk::socMail);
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
    clickAt(200, 393);  // the first row
    ASSERT_TRUE(until([&] { return m().open != nullptr; }));
    clickButton("Select");
    ASSERT_TRUE(m().selecting);
    for (int i = 0; i < 3; ++i) tick();
    shoot("mail_hostile.png");
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Blocked"));
    ASSERT_TRUE(until([&] { return m().blocked && m().blocked->size() == 3; }));
    EXPECT_EQ((*m().blocked)[0], json::object());
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(social()->isOpen());
}

}  // namespace
}  // namespace socialtest
