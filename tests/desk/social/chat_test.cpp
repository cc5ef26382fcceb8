// The chat against the local world: history pages, live lines with their
// counts and mentions, sending and its failures, the emoji pane.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/social/moderation.hpp"
#include "desk/social/tab_widgets.hpp"
#include "platform/utf8.hpp"
#include "common/frame_input.hpp"
#include "common/key_burst.hpp"
#include "common/social_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/palette.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using desk::rect;

class Chat : public Social {
protected:
    fake::WorldChat& chat() { return world->chat(); }
    const desk::chatTab& tab() const { return desk::socialPeek::chat(*social()); }
    // A channel's lines as filed (none yet: empty).
    const std::vector<desk::chatMsg>& lines(const std::string& key) const {
        static const std::vector<desk::chatMsg> none;
        const auto it = tab().msgs.find(key);
        return it == tab().msgs.end() ? none : it->second;
    }
    // A channel's flag (more, loaded); false while the channel has none.
    static bool flagOf(const std::map<std::string, bool>& flags, const std::string& key) {
        const auto it = flags.find(key);
        return it != flags.end() && it->second;
    }
    // Clicks the middle of the button with this label drawn where inside(r) says;
    // turn runs while none is drawn there (the wheel over a pane that may hold it).
    void clickWhere(const std::string& label, const std::function<bool(const rect&)>& inside,
                    const std::function<void()>& turn = {}) {
        std::optional<rect> at;
        ASSERT_TRUE(until([&] {
            for (const auto& [l, r] : desk::ui().paneButtons.last)
                if (l == label && inside(r)) at = r;
            if (!at && turn) turn();
            return at.has_value();
        })) << "no button " << label;
        clickAt(int(at->x + at->w / 2), int(at->y + at->h / 2));
    }
    // Shows a channel with a click on its button in the channel column.
    void showChannel(const std::string& label) {
        const rect pane = chatLines();
        clickWhere(label, [&](const rect& r) { return r.x >= body().x && r.x + r.w <= pane.x; });
    }
    // The Send button under the input.
    void send() { ASSERT_NO_FATAL_FAILURE(clickSocialButton("Send")); }
    // Opens the profile of the last global line's sender with a click on the name.
    void openLastSender() {
        const desk::chatMsg last = lines("global").back();
        const rect pane = chatLines();
        const double rx = pane.x, paneBottom = pane.y + pane.h;
        // The name follows the time in brackets.
        const double nameX = rx + 14 + desk::textWidth("[" + desk::socTimeMs(last.At) + "] ", 14) + 5;
        clickAt(int(nameX), int(paneBottom - 25));
        ASSERT_TRUE(until([&] { return desk::socialPeek::rank(*social()).view == "player"; }));
    }
    // The shown profile's Chat button (not the tab of that name), its pane turned down to it.
    void profileChat() {
        const rect r = social()->socialRect(*g);
        clickWhere(
            "Chat",
            [&](const rect& b) { return b.y > body().y && b.y + b.h <= r.y + r.h && b.x >= r.x && b.x + b.w <= r.x + r.w; },
            [&] {
                pointAt(int(r.x + r.w / 2), int(r.y + r.h / 2));
                gfx::input().wheelY = -1;
            });
    }
    // Clicks the "Older messages" link atop the lines: the pane turned to its top
    // with the wheel, the link found by its gold underline in the frame drawn.
    void clickOlder() {
        const rect body = chatLines();
        const double rx = body.x, paneBottom = body.y + body.h;
        const int width = int(desk::textWidth("Older messages", 14));
        std::optional<std::pair<int, int>> at;
        ASSERT_TRUE(until([&] {
            pointAt(int(rx + 100), int(body.y + 100));
            gfx::input().wheelY = 1000;
            for (int y = int(body.y); y < int(paneBottom) && !at; ++y)
                for (int x = int(rx); x < int(rx) + 40; ++x) {
                    if (screen.at(x, y) != desk::colGold) continue;
                    int n = 0;
                    while (screen.at(x + n, y) == desk::colGold) ++n;
                    if (std::abs(n - width) <= 3) at = std::pair{x + n / 2, y - 10};
                    break;
                }
            return at.has_value();
        })) << "no link Older messages";
        clickAt(at->first, at->second);
    }
    std::string input() { return ui().kit.fields[std::string(desk::chatInput)].value; }
    // Renamed in the world too: a later "me" frame must not bring the old name back.
    void setHandle(const std::string& handle) {
        world->rename(handle);
        ASSERT_TRUE(until([&] {
            auto p = ps->player();
            if (p && p->Handle == handle) return true;
            ps->refreshMe();
            return false;
        }));
    }
    // Pushes a line of another player and waits until the client has it filed.
    void heard(const std::string& channel, std::int64_t from, const std::string& to, const std::string& text) {
        auto l = chat().say(srv, channel, from, to, text);
        std::uint64_t id = l["id"];
        ASSERT_TRUE(until([&] {
            for (const auto& [k, list] : desk::socialPeek::chat(*social()).msgs)
                for (const auto& m : list)
                    if (m.ID == id) return true;
            return false;
        }));
    }
};

TEST_F(Chat, HistoryComesInPagesOfSixtyNewestFirst) {
    enterVillage();
    openChat();
    const auto& c = tab();
    ASSERT_EQ(lines("global").size(), 60u);
    EXPECT_TRUE(c.more.at("global"));
    EXPECT_EQ(c.next.at("global"), lines("global").front().ID);
    EXPECT_EQ(lines("global").front().ID, 16u);  // the 75 lines of the world's global chat, ids 1 to 75
    ASSERT_EQ(srv.requests("/api/chat/history").size(), 1u);
    EXPECT_EQ(srv.requests("/api/chat/history")[0].target, "/api/chat/history?channel=global&limit=60");
    EXPECT_EQ(srv.requests("/api/chat/history")[0].header("Authorization"), "Bearer tok");
    // "Older messages" asks for the page before the cursor.
    clickOlder();
    ASSERT_TRUE(until([&] { return lines("global").size() == 75; }));
    EXPECT_FALSE(c.more.at("global"));
    EXPECT_EQ(srv.requests("/api/chat/history")[1].param("before"), "16");
    // Showing the channel again asks for nothing; a channel not yet loaded is asked once.
    showChannel("Help");
    showChannel("Global");
    showChannel("Help");
    ASSERT_TRUE(until([&] { return lines("help").size() == 2; }));
    EXPECT_EQ(srv.requests("/api/chat/history").size(), 3u);
    EXPECT_EQ(c.zones, std::vector<int>{1});
}

// Only a first page of the channel shown scrolls it to its end; an older
// page leaves the view where the player put it.
TEST(ChatPages, OnlyAFirstPageOfTheShownChannelScrolls) {
    struct {
        const char *shown, *loaded;
        std::uint64_t before;
        bool scrolls;
    } rows[] = {
        {"global", "global", 5000, false},
        {"help", "help", 0, true},
        {"help", "zone:1", 0, false},
        {"dm:mira", "dm:mira", 0, true},
        {"dm:mira", "dm:mira", 1, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(desk::chatPageScrolls(r.shown, r.loaded, r.before), r.scrolls) << r.shown << " " << r.loaded << " " << r.before;
}

TEST_F(Chat, AFailedHistoryLoadSaysWhyAndMayBeAskedAgain) {
    enterVillage();
    openChat();
    srv.script("GET", "/api/chat/history",
               {fake::Reply::json(503, {{"error", "unavailable"}, {"message", "world: resting, try later"}})});
    showChannel("Help");
    ASSERT_TRUE(until([&] { return !desk::socialPeek::chat(*social()).err.empty(); }));
    EXPECT_EQ(desk::socialPeek::chat(*social()).err, "Resting, try later");
    EXPECT_FALSE(desk::socialPeek::chat(*social()).loaded.contains("help"));
    // An answer that is not a history at all: "more" as text counts as no older lines.
    srv.reply("GET", "/api/chat/history", fake::Reply::json(200, {{"messages", nlohmann::json::array()}, {"more", "yes"}}));
    // Away and back: the channel is not loaded, so showing it asks again.
    showChannel("Global");
    showChannel("Help");
    ASSERT_TRUE(until([&] {
        const auto& c = desk::socialPeek::chat(*social());
        return c.loaded.contains("help") && c.more.contains("help");
    }));
    EXPECT_FALSE(tab().more.at("help"));
    EXPECT_TRUE(desk::socialPeek::chat(*social()).err.empty());
}

TEST_F(Chat, OtherPlayersLinesCountUnseenAndMentionsNotify) {
    enterVillage();
    setHandle("Ärger");
    auto& c = desk::socialPeek::chat(*social());
    // Closed window: a line of someone else counts; a mention notifies, in any letter case.
    heard("global", 8, "", "hello all");
    EXPECT_EQ(c.unseen, 1);
    EXPECT_NE(notices().toast().text, "Mira mentioned you in the chat.");
    heard("help", 9, "", "thanks @ÄRGER!");
    EXPECT_EQ(c.unseen, 2);
    EXPECT_EQ(notices().toast().text, "Oswin mentioned you in the chat.");
    // The player's own line (another letter case of the handle) counts nothing and mentions nobody.
    const auto before = notices().toast().until;
    srv.push(R"({"type":"chat","message":{"id":900,"channel":"global","from":{"id":7,"handle":"äRGER"},"text":"ärger says ärger"}})");
    ASSERT_TRUE(until([&] { return !lines("global").empty() && lines("global").back().ID == 900; }));
    EXPECT_EQ(c.unseen, 2);
    EXPECT_EQ(notices().toast().until, before) << "no toast";
    // The same line again (by history, or twice in a batch) is filed once and counted once.
    srv.push(R"({"type":"chat_batch","messages":[{"id":901,"channel":"global","from":{"id":8,"handle":"Mira"},"text":"@ärger"},{"id":901,"channel":"global","from":{"id":8,"handle":"Mira"},"text":"@ärger"}]})");
    ASSERT_TRUE(until([&] { return lines("global").back().ID == 901; }));
    EXPECT_EQ(c.unseen, 3);
    EXPECT_EQ(notices().toast().text, "Mira mentioned you in the chat.");
    // Notifications off: the count still grows, nobody is told.
    const auto told = notices().toast().until;
    ps->setNotifyOff(true);
    heard("global", 8, "", "ärger?");
    EXPECT_EQ(c.unseen, 4);
    EXPECT_EQ(notices().toast().until, told) << "no toast";
    ps->setNotifyOff(false);
    // Opening the chat clears the count; a line in the channel in view only scrolls.
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    EXPECT_EQ(c.unseen, 0);
    // The history page is asked for as the tab opens; "loaded" is set with the ask, so wait for its lines.
    ASSERT_TRUE(until([&] { return lines("global").size() > 60 && !c.bottom; }));
    heard("global", 9, "", "still here");
    EXPECT_EQ(c.unseen, 0);
    tick();
    auto& sc = ui().kit.scroll("soc.chat.msgs");
    EXPECT_GT(sc.y, 0);
    EXPECT_DOUBLE_EQ(sc.y, sc.h - chatLines().h);  // scrolled to the end of the line pane
    // Another channel's line while the Chat tab is shown is read too; a direct line that
    // names the player is written to them, which is no mention.
    const auto mentioned = notices().toast().until;
    heard("direct", 8, "Ärger", "psst, ärger");
    EXPECT_EQ(c.unseen, 0);
    EXPECT_EQ(lines("dm:mira").back().Text, "psst, ärger");
    if (notices().toast().until != mentioned) {
        EXPECT_NE(notices().toast().text, "Mira mentioned you in the chat.");
    }
    tick();
    EXPECT_EQ(social()->socialUnread(), 0);
    // On another tab lines count again; drawn once, the social button carries the count.
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socRank));
    heard("direct", 8, "Ärger", "still there?");
    EXPECT_EQ(c.unseen, 1);
    tick();
    EXPECT_EQ(social()->socialUnread(), 1);
}

// The line pane opens on the newest lines even under the pointer, keeps to them as lines
// come, and stays where the player scrolled up to until they scroll back to the end. A
// line that names the player stands on the highlighted ground.
TEST_F(Chat, TheLinesOpenAtTheNewestAndFollowThemUntilThePlayerScrollsUp) {
    enterVillage();
    const rect r = social()->socialRect(*g), body = chatLines();
    const double rx = body.x, paneH = body.h, paneBottom = body.y + paneH;
    const int lineY = int(paneBottom - 25), groundX = int(rx + 11);
    pointAt(int(rx + 100), int(body.y + 100));
    // The map's Enter opens the chat, the pointer resting on its lines.
    key(gfx::Key::Enter);
    ASSERT_TRUE(until([&] {
        const auto& c = desk::socialPeek::chat(*social());
        return c.msgs.contains("global") && !c.zones.empty();
    }));
    tick();
    tick();
    auto& sc = ui().kit.scroll("soc.chat.msgs");
    auto atEnd = [&] { return sc.y > 0 && sc.y == sc.h - paneH; };
    EXPECT_TRUE(atEnd()) << sc.y << " of " << sc.h;
    // Scrolled up two notches: new lines leave the view where it is.
    gfx::input().wheelY = 2;
    tick();
    const double up = sc.y;
    ASSERT_LT(up, sc.h - paneH);
    pointAt(int(r.x + 2), int(r.y + 2));
    heard("global", 8, "", "a line while reading back");
    tick();
    EXPECT_EQ(sc.y, up);
    // Back at the end, the view follows again.
    pointAt(int(rx + 100), int(body.y + 100));
    gfx::input().wheelY = -100;
    tick();
    pointAt(int(r.x + 2), int(r.y + 2));
    heard("global", 9, "", "and one more");
    tick();
    EXPECT_TRUE(atEnd()) << sc.y << " of " << sc.h;
    EXPECT_NE(screen.at(groundX, lineY), desk::colHotRow);
    heard("global", 9, "", "over to you, @" + session()->player()->Handle + "!");
    tick();
    EXPECT_TRUE(atEnd());
    EXPECT_EQ(screen.at(groundX, lineY), desk::colHotRow);
}

TEST_F(Chat, ADirectConversationIsOneChannelBothWays) {
    enterVillage();
    openChat();
    // Writing Mira's name in the global chat brings her answer as a direct message.
    showChannel("Global");
    type("Is Mira around?");
    send();
    // Her direct line is no mention, and it came while the player reads the chat.
    ASSERT_TRUE(until([&] { return !lines("dm:mira").empty(); }));
    EXPECT_NE(notices().toast().text, "Mira mentioned you in the chat.");
    EXPECT_EQ(desk::socialPeek::chat(*social()).unseen, 0);
    EXPECT_EQ(lines("global").back().Text, "Is Mira around?");
    // The reply goes to her by id and is filed with her line.
    showChannel("mira");
    ASSERT_TRUE(until([&] { return lines("dm:mira").size() >= 3; }));  // her answer and the earlier two
    type("  on my way  ");
    send();
    ASSERT_TRUE(until([&] { return lines("dm:mira").back().Text == "on my way"; }));
    const auto& mine = lines("dm:mira").back();
    EXPECT_EQ(mine.From, "Tester");
    EXPECT_EQ(mine.To, "Mira");
    EXPECT_EQ(input(), "");
    int direct = 0;
    for (const auto& t : srv.received()) {
        auto j = nlohmann::json::parse(t, nullptr, false);
        if (j.is_object() && j.value("op", "") == "chat" && j.value("channel", "") == "direct") {
            EXPECT_EQ(j["to_id"], 8);
            ++direct;
        }
    }
    EXPECT_EQ(direct, 1);
}

TEST_F(Chat, AFailedSendPutsTheTextBackWithTheReason) {
    enterVillage();
    // The world lists a zone the player has no castle in (its history and orders refuse it).
    srv.reply("GET", "/api/chat/zones", fake::Reply::json(200, {{"zones", {1, 9}}}));
    openChat();
    const auto& c = desk::socialPeek::chat(*social());
    // Only white space: nothing is sent and the input stays as it was.
    auto orders = sent("chat");
    type("   ");
    send();
    EXPECT_EQ(input(), "   ");
    // Refused by the world: a zone the player has no castle in.
    showChannel("Zone 9");
    ASSERT_TRUE(until([&] { return !c.err.empty(); }));  // its history is refused too
    type("hello zone nine");
    {
        // The world takes the order only once the input is looked at.
        auto answer = srv.holdBack([](const fake::Request*, const std::string* frame) {
            if (!frame) return false;
            auto j = nlohmann::json::parse(*frame, nullptr, false);
            return j.is_object() && j.value("op", "") == "chat";
        });
        send();
        EXPECT_EQ(input(), "");  // emptied while the order is out
        answer();
    }
    ASSERT_TRUE(until([&] { return !c.err.empty() && c.errFor == "hello zone nine"; }));
    EXPECT_EQ(c.err, "You have no castle in that zone.");
    EXPECT_EQ(input(), "hello zone nine");
    EXPECT_EQ(sent("chat"), orders + 1);
    // Editing the text drops the error line; going back to the failed text does not bring it back.
    type("hello zone nine!");
    tick();
    EXPECT_TRUE(c.err.empty());
    type("hello zone nine");
    tick();
    EXPECT_TRUE(c.err.empty());
    // No connection: the order out as the connection goes fails, and the text comes back all the same.
    // (While the link is down its notice covers the window: no click reaches Send then.)
    showChannel("Global");
    type("are you there?");
    (void)unanswered("chat", [&] { send(); });
    world->refuse(503);
    dropConnection();
    ASSERT_TRUE(until([&] { return session()->linkBlocks(); }));
    ASSERT_TRUE(until([&] { return c.errFor == "are you there?"; }));
    EXPECT_EQ(input(), "are you there?");
    EXPECT_EQ(c.err, "The connection was lost.");
    world->refuse(0);
}

TEST_F(Chat, TheEmojiLoadOnceAndGoInAtTheCaretWithinTheLimit) {
    enterVillage();
    openChat();
    const auto& c = desk::socialPeek::chat(*social());
    ASSERT_FALSE(c.emojiOpen);
    {
        // The world answers once the pane was opened a second time.
        auto answer = srv.holdBack([](const fake::Request* r, const std::string*) { return r && r->path == "/api/chat/emoji"; });
        clickSocialButton("Emoji");
        ASSERT_TRUE(until([&] { return requestsTo("/api/chat/emoji") == 1; }));
        clickSocialButton("Emoji");
        ASSERT_FALSE(c.emojiOpen);
        clickSocialButton("Emoji");  // while one runs, no second request
        ASSERT_TRUE(c.emojiOpen);
        answer();
    }
    ASSERT_TRUE(until([&] { return !c.emoji.empty(); }));
    EXPECT_EQ(requestsTo("/api/chat/emoji"), 1u);
    EXPECT_EQ(c.emoji.front(), "😀");
    // After a send emptied the input, the code goes at its end.
    type("go");
    ui().kit.focusOn(desk::chatInput);
    type("");
    ui().kit.insertAtCaret(desk::chatInput, ":gg:");
    EXPECT_EQ(input(), ":gg:");
    EXPECT_EQ(ui().kit.focus, desk::chatInput);
    // Near the limit only what fits goes in.
    std::string full(398, 'a');
    type(full);
    ui().kit.insertAtCaret(desk::chatInput, ":gg:");
    EXPECT_EQ(input(), full + ":g");
    ui().kit.insertAtCaret(desk::chatInput, "😀");
    EXPECT_EQ(platform::utf8::count(input()), 400u);
    // An input that does not exist takes nothing.
    ui().kit.insertAtCaret("no.such", "x");
    EXPECT_FALSE(ui().kit.fields.contains("no.such"));
}

TEST_F(Chat, AFailedEmojiLoadSaysSoAndMayBeTriedAgain) {
    enterVillage();
    openChat();
    auto& c = desk::socialPeek::chat(*social());
    chat().failEmoji(true);
    clickButton("Emoji");
    ASSERT_TRUE(c.emojiOpen);
    ASSERT_TRUE(until([&] { return !c.emojiErr.empty(); }));
    EXPECT_EQ(c.emojiErr, "The emoji are resting");
    EXPECT_FALSE(c.emojiBusy);
    chat().failEmoji(false);
    // The pane's "Try again" sits under its message.
    const rect pane = chatLines();
    double paneTop = pane.y + pane.h - 150;
    clickAt(int(pane.x + desk::panePadLeft + 20), int(paneTop + 12 + 18 + 10));
    ASSERT_TRUE(until([&] { return !c.emoji.empty(); }));
    EXPECT_TRUE(c.emojiErr.empty());
    EXPECT_EQ(requestsTo("/api/chat/emoji"), 2u);
}

TEST_F(Chat, TheZoneListIsAskedEveryThirtySecondsAndALostZoneFallsBackToGlobal) {
    enterVillage();
    openChat();
    const auto& c = tab();
    showChannel("Zone 1");
    ASSERT_TRUE(until([&] { return flagOf(c.loaded, "zone:1") && !lines("zone:1").empty(); }));
    // The thirty seconds are the test's from here: frames on a slow machine must not count.
    clock.freeze();
    std::size_t asked = requestsTo("/api/chat/zones");
    srv.reply("GET", "/api/chat/zones", fake::Reply::json(200, {{"zones", nlohmann::json::array()}}));
    clock.advance(std::chrono::seconds(25));
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(requestsTo("/api/chat/zones"), asked);
    clock.advance(std::chrono::seconds(6));
    ASSERT_TRUE(until([&] { return c.key == "global"; }));
    EXPECT_EQ(requestsTo("/api/chat/zones"), asked + 1);
    EXPECT_TRUE(c.zones.empty());
    // A line of a zone not on the list asks for the list at the next chance.
    srv.reply("GET", "/api/chat/zones", fake::Reply::json(200, {{"zones", {5, 1}}}));
    srv.push(R"({"type":"chat","message":{"id":950,"channel":"zone","zone":5,"from":{"id":9,"handle":"Oswin"},"text":"new zone"}})");
    ASSERT_TRUE(until([&] { return c.zones == std::vector<int>{1, 5}; }));
    EXPECT_EQ(requestsTo("/api/chat/zones"), asked + 2);
    EXPECT_EQ(lines("zone:5").back().Text, "new zone");
}

TEST_F(Chat, LinesOfferCopyReportAndForModeratorsDelete) {
    signedInAs(true, 1);
    enterVillage();
    openChat();
    tick();
    const desk::chatMsg last = lines("global").back();  // Brann's, filed at the end of the page
    const rect pane = chatLines();
    const double rx = pane.x, paneBottom = pane.y + pane.h;
    const int lineY = int(paneBottom - 25);
    // Copy: a right click over the line.
    std::string copied;
    hooks.replace(desk::ui().clipSet, [&](std::string_view t) { copied = t; });
    bool right = true;
    hooks.replace(desk::rightClicked, [&] { return std::exchange(right, false); });
    pointAt(int(rx + 100), lineY);
    tick();
    EXPECT_EQ(copied, "[" + desk::socTimeMs(last.At) + "] " + last.From + ": " + last.Text);
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "Copied.");
    // Report: the mark at the line's right end asks first, then sends the order.
    const int markX = reportMarkX(pane);
    clickAt(markX, lineY + 3);
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Report");
    EXPECT_EQ(dlg().shown()->lines[0], "Report this chat message from " + last.From + "?");
    const std::string report = dlg().shown()->buttons[0].label;
    tick();
    clickButton(report);
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "Reported. Thank you."; }));
    int reports = 0;
    for (const auto& t : srv.received()) {
        auto j = nlohmann::json::parse(t, nullptr, false);
        if (!j.is_object() || j.value("op", "") != "report") continue;
        ++reports;
        EXPECT_EQ(j["kind"], "chat");
        EXPECT_EQ(j["channel"], "global");
        EXPECT_EQ(j["ref"], std::to_string(last.ID));
    }
    EXPECT_EQ(reports, 1);
    // Delete: the line goes from every channel it was filed under, a direct conversation too.
    auto has = [&](const std::string& key) {
        for (const auto& m : lines(key))
            if (m.ID == last.ID) return true;
        return false;
    };
    const nlohmann::json from = {{"id", last.FromID}, {"handle", last.From}};
    const nlohmann::json to = {{"id", session()->player()->ID}, {"handle", session()->player()->Handle}};
    srv.push(nlohmann::json{{"type", "chat_batch"},
                            {"messages",
                             {{{"id", last.ID}, {"channel", "help"}, {"from", from}, {"text", last.Text}},
                              {{"id", last.ID}, {"channel", "direct"}, {"from", from}, {"to", to}, {"text", last.Text}}}}}
                 .dump());
    ASSERT_TRUE(until([&] { return has("help") && has("dm:brann"); }));
    pointAt(int(rx + 100), lineY);
    tick();
    clickAt(markX - 24, lineY + 3);
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Delete message");
    const std::string del = dlg().shown()->buttons[0].label;
    tick();
    clickButton(del);
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "Message deleted."; }));
    EXPECT_FALSE(has("global"));
    EXPECT_FALSE(has("help"));
    EXPECT_FALSE(has("dm:brann"));
    EXPECT_EQ(lines("global").size(), 59u);
    // A player who is no moderator gets no trash mark.
    signedInAs(false, 0);
    clickAt(markX - 24, lineY + 3);
    EXPECT_FALSE(dlg().isOpen());
}

TEST_F(Chat, TheLinesHoldStillUnderThePointerSoTheReportMarkKeepsItsLine) {
    signedInAs(false, 0);
    enterVillage();
    openChat();
    tick();
    const rect r = social()->socialRect(*g), pane = chatLines();
    const double rx = pane.x, paneBottom = pane.y + pane.h;
    const int lineY = int(paneBottom - 25), markX = reportMarkX(pane);
    const desk::chatMsg aimed = lines("global").back();
    pointAt(int(rx + 100), lineY);
    tick();
    // A line of someone else arrives while the pointer rests on the last one.
    const std::int64_t other = aimed.FromID == 9 ? 8 : 9;
    heard("global", other, "", "a line that came in between");
    const desk::chatMsg arrived = lines("global").back();
    ASSERT_NE(arrived.From, aimed.From);
    for (int i = 0; i < 3; ++i) tick();
    clickAt(markX, lineY + 3);
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->lines[0], "Report this chat message from " + aimed.From + "?");
    key(gfx::Key::Escape);
    // Once the pointer leaves the lines, the list goes on to its end.
    pointAt(int(r.x + 2), int(r.y + 2));
    tick();
    tick();
    clickAt(markX, lineY + 3);
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->lines[0], "Report this chat message from " + arrived.From + "?");
    key(gfx::Key::Escape);
}

TEST_F(Chat, ASendersNameStartsADirectConversation) {
    enterVillage();
    openChat();
    tick();
    const desk::chatMsg last = lines("global").back();
    ASSERT_EQ(last.From, "Brann");
    // The name opens the player's profile, whose Chat button leads to the conversation.
    ASSERT_NO_FATAL_FAILURE(openLastSender());
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socRank);
    EXPECT_EQ(desk::socialPeek::rank(*social()).prof.value("handle", ""), "Brann");
    ASSERT_NO_FATAL_FAILURE(profileChat());
    EXPECT_EQ(desk::socialPeek::chat(*social()).key, "dm:brann");
    type("Hello Brann");
    send();
    ASSERT_TRUE(until([&] { return !lines("dm:brann").empty(); }));
    EXPECT_EQ(lines("dm:brann").back().ToID, 11);
    EXPECT_TRUE(desk::socialPeek::chat(*social()).err.empty());
    // A conversation whose player is not known by id says how to reach them instead of losing the text:
    // a direct line from a sender the world gives no id.
    srv.push(nlohmann::json{{"type", "chat"},
                            {"message",
                             {{"id", 990},
                              {"channel", "direct"},
                              {"from", {{"handle", "Nobody"}}},
                              {"to", {{"id", session()->player()->ID}, {"handle", session()->player()->Handle}}},
                              {"text", "who am I?"}}}}
                 .dump());
    ASSERT_TRUE(until([&] { return !lines("dm:nobody").empty(); }));
    showChannel("nobody");
    // its history is refused
    ASSERT_TRUE(until([&] { return desk::socialPeek::chat(*social()).err == "No such player"; }));
    type("hi");
    auto orders = sent("chat");
    send();
    EXPECT_EQ(desk::socialPeek::chat(*social()).err,
              "Open this conversation from the player's name to write to them.");
    EXPECT_EQ(input(), "hi");
    EXPECT_EQ(sent("chat"), orders);
}

TEST_F(Chat, DirectConversationsStayListedWhenThePlayerComesBack) {
    enterVillage();
    openChat();
    tick();
    ASSERT_EQ(lines("global").back().From, "Brann");
    ASSERT_NO_FATAL_FAILURE(openLastSender());
    ASSERT_NO_FATAL_FAILURE(profileChat());
    type("Hello Brann");
    send();
    ASSERT_TRUE(until([&] { return !lines("dm:brann").empty(); }));
    // Leaving and entering the same world again in the same session.
    ps->close();
    ps = desk::makePlayScene(*g, w);
    g->scene = ps;
    EXPECT_TRUE(desk::socialPeek::chat(*social()).msgs.contains("dm:brann"));
    const auto& ids = desk::socialPeek::chat(*social()).dmIDs;
    ASSERT_TRUE(ids.contains("dm:brann")) << "the conversation can be written to at once";
    EXPECT_EQ(ids.at("dm:brann"), 11);
    // Another world does not list it.
    auto other = w;
    other.ID = "w2";
    auto elsewhere = desk::makePlayScene(*g, other);
    EXPECT_FALSE(desk::socialPeek::chat(*desk::playPeek::social(*elsewhere)).msgs.contains("dm:brann"));
    elsewhere->close();
}

TEST_F(Chat, KeysTypedInOneFrameReachTheInputInTheOrderTheyCame) {
    using namespace qvtest;
    using K = gfx::Key;
    enterVillage();
    // Enter on the map opens the chat at its input: what follows in the same frame is typed there, and the
    // next Enter sends exactly what came before it.
    frameBurst(*g, screen, joined({tapKey(K::Enter), typedKeys(U"hello"), tapKey(K::Enter), typedKeys(U"world")}));
    ASSERT_TRUE(social()->isOpen());
    ASSERT_TRUE(until([&] { return sent("chat") == 1; }));
    EXPECT_EQ(lastSent("chat").value("text", ""), "hello");
    EXPECT_EQ(input(), "world");

    struct Case {
        const char* name;
        burst keys;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"Backspace, then text", joined({typedKeys(U"helq"), tapKey(K::Backspace), typedKeys(U"lo")}), "hello"},
        {"Ctrl+Backspace, then text",
         joined({typedKeys(U"one two"), withKey(K::ControlLeft, tapKey(K::Backspace)), typedKeys(U"three")}),
         "one three"},
        {"multi-byte text around a Left",
         joined({typedKeys(U"\u00e4\u00df"), tapKey(K::Left), typedKeys(U"\U0001F600")}), "\u00e4\U0001F600\u00df"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type("");
        frameBurst(*g, screen, c.keys);
        EXPECT_EQ(input(), c.want);
    }
}

TEST_F(Chat, Screenshots) {
    QV_SHOTS_ONLY();
    enterVillage();
    openChat();
    type("Is Mira around?");
    send();
    ASSERT_TRUE(until([&] { return !lines("dm:mira").empty(); }));
    heard("global", 9, "", "Meet at {12,8} at dusk, @Tester.");
    tick();
    tick();
    shoot("social-chat.png");
    showChannel("mira");
    ASSERT_TRUE(until([&] { return lines("dm:mira").size() >= 3 && flagOf(tab().loaded, "dm:mira"); }));
    type("On my way 😀");
    tick();
    tick();
    shoot("social-direct.png");
    clickButton("Emoji");
    ASSERT_TRUE(until([&] { return !desk::socialPeek::chat(*social()).emoji.empty(); }));
    tick();
    shoot("social-emoji.png");
    showChannel("Help");
    ASSERT_TRUE(until([&] { return !lines("help").empty(); }));
    clickButton("Emoji");
    ASSERT_FALSE(desk::socialPeek::chat(*social()).emojiOpen);
    tick();
    tick();
    shoot("social-help.png");
    // A moderator's marks on the line under the pointer.
    signedInAs(true, 1);
    showChannel("Global");
    tick();
    tick();
    const rect pane = chatLines();
    pointAt(int(pane.x + 160), int(pane.y + pane.h - 25));
    tick();
    shoot("social-marks.png");
}

}  // namespace
}  // namespace socialtest
