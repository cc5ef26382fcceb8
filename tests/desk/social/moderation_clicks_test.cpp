// Profiles, marks and sanctions driven by clicks where a player makes them:
// the profile's buttons and their dialogs, the report marks on the map and in
// the side panel, the owner's name link, and chat sanctions the world keeps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desk/play/dialog.hpp"
#include "desk/social/moderation.hpp"
#include "desk/ui/formats.hpp"
#include "fake/util.hpp"
#include "common/social_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using desk::rect;
using nlohmann::json;

class ClickedModeration : public Social {
protected:
    void TearDown() override {
        fake::clockShiftMs = 0;
        Social::TearDown();
    }
    const desk::rankTab& rank() const { return desk::socialPeek::rank(*social()); }
    fake::WorldChat& chat() { return world->chat(); }
    game::Result order(const std::string& op, game::Fields fields) {
        std::optional<game::Result> got;
        ps->command(op, std::move(fields), [&](const game::Result& r) { got = r; });
        EXPECT_TRUE(until([&] { return got.has_value(); }));
        return got.value_or(game::Result{});
    }
    // Mira's profile, asked for with a click on her row in the ranking of players.
    void openMira() {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socRank));
        if (rank().view != "players") {
            ASSERT_NO_FATAL_FAILURE(clickSocialButton("Players"));
        }
        ASSERT_TRUE(until([&] { return rank().view == "players" && rank().players.is_object(); }));
        std::string row;  // her row's first cell: her rank
        for (const auto& r : rank().players.at("ranking"))
            if (r.value("handle", "") == "Mira") row = std::to_string(r.value("rank", 0));
        ASSERT_FALSE(row.empty()) << "Mira is not ranked";
        ASSERT_NO_FATAL_FAILURE(clickSocialButton(row));
        ASSERT_TRUE(until([&] { return rank().view == "player" && rank().prof.value("handle", "") == "Mira"; }));
    }
    // The rect of the button the last frame drew with this label; none when it drew none.
    std::optional<rect> drawn(const std::string& label) const {
        for (const auto& [l, r] : desk::ui().paneButtons.last)
            if (l == label) return r;
        return std::nullopt;
    }
    // The profile turned down to its end with the wheel, the pointer then away.
    void profileToEnd() {
        const rect r = social()->socialRect(*g);
        pointAt(int(r.x + r.w / 2), int(r.y + r.h / 2));
        gfx::input().wheelY = -50;
        tick();
        pointAt(-100, -100);
        for (int i = 0; i < 3; ++i) tick();
    }
    // The neighbour's castle, named by the world; its id.
    std::int64_t nameRivalCastle(const std::string& name) {
        std::int64_t id = 0;
        for (const auto& e : fake::villageJSON())
            if (e.value("owner", 0) == 8 && e.value("class", "") == "building" && e.value("type", 0) == 39)
                id = e.value("id", std::int64_t(0));
        EXPECT_NE(id, 0);
        world->nameBuilding(id, name);
        EXPECT_TRUE(until([&] {
            auto e = session()->map().Get(id);
            return e && e->DisplayName() == name;
        }));
        return id;
    }
    // Shows a channel of the chat with its button (one shown already stays as it is).
    void showChannel(const std::string& channel) {
        if (desk::socialPeek::chat(*social()).key == channel) return;
        ASSERT_NO_FATAL_FAILURE(clickSocialButton(channel == "global" ? "Global" : "Help"));
        ASSERT_EQ(desk::socialPeek::chat(*social()).key, channel);
    }
    // Sends a chat line in channel and waits for its answer; the error shown, "" when it went.
    std::string say(const std::string& channel, const std::string& text) {
        showChannel(channel);
        const auto& c = desk::socialPeek::chat(*social());
        const std::size_t lines = sent("chat");
        type(text);
        clickSocialButton("Send");
        // The line's answer is in once an order sent after it has its own.
        EXPECT_TRUE(until([&] { return sent("chat") > lines; }));
        worldBarrier();
        EXPECT_TRUE(until([&] { return !c.err.empty() || settled(channel, text); }));
        return c.err;
    }
    // A line with text filed under key.
    bool settled(const std::string& key, const std::string& text) {
        const auto& msgs = desk::socialPeek::chat(*social()).msgs;
        auto it = msgs.find(key);
        if (it == msgs.end()) return false;
        for (const auto& m : it->second)
            if (m.Text == text) return true;
        return false;
    }
    // Clicks the play dialog's button by label where it is drawn.
    void clickDialog(const std::string& label) {
        ASSERT_TRUE(dlg().isOpen());
        const desk::dialog& d = *dlg().shown();
        const double w = d.width(), h = d.height(), x = (g->w - w) / 2, y = (g->h - h) / 2;
        const double n = double(d.buttons.size()), bw = (w - 40 - 10 * (n - 1)) / n;
        for (std::size_t j = 0; j < d.buttons.size(); ++j)
            if (d.buttons[j].label == label) {
                pointAt(-100, -100);
                clickAt(int(x + 20 + double(j) * (bw + 10) + bw / 2), int(y + h - 48 + 17));
                return;
            }
        FAIL() << "no button " << label;
    }
};

TEST_F(ClickedModeration, CancelSendsNothingAndMuteTurnsIntoUnmuteInPlace) {
    enterVillage();
    ASSERT_TRUE(order("sanction", {{"to_id", 8}, {"kind", "mute"}, {"channel", "help"}, {"n", 0}}).OK);
    ASSERT_NO_FATAL_FAILURE(openMira());
    ASSERT_EQ(rank().prof.at("sanctions").size(), 1u);
    ASSERT_NO_FATAL_FAILURE(maximizeSocial());
    pointAt(-100, -100);
    struct Case {
        std::string what, label, title, op;
    } cases[] = {
        {"mute", "Mute in chat", "Mute Mira", "mute"},
        {"block", "Block", "Block Mira", "block"},
        {"lift", "Lift", "Lift", "sanction_lift"},
        {"a new sanction", "Mute for 1 hour(s)", "Mute", "sanction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = sent(c.op);
        ASSERT_NO_FATAL_FAILURE(clickSocialButton(c.label));
        ASSERT_TRUE(dlg().isOpen());
        EXPECT_EQ(dlg().shown()->title, c.title);
        clickDialog("Cancel");
        EXPECT_FALSE(dlg().isOpen());
        // Whatever was sent before this order has reached the world by its answer.
        ASSERT_TRUE(order("profile", {{"to_id", 8}}).OK);
        EXPECT_EQ(sent(c.op), before);
    }

    // Mute asks, and once the world answered the same spot reads Unmute, which acts at once; no toast either way.
    const auto said = notices().toast().until;
    const std::size_t profiles = sent("profile");
    ASSERT_TRUE(until([&] { return drawn("Mute in chat").has_value(); }));
    const rect mute = *drawn("Mute in chat");
    clickAt(int(mute.x + mute.w / 2), int(mute.y + mute.h / 2));
    clickDialog("Mute");
    ASSERT_TRUE(until([&] { return desk::jb(rank().prof, "muted"); }));
    ASSERT_TRUE(until([&] { return drawn("Unmute").has_value(); }));
    const rect unmute = *drawn("Unmute");
    // Unmute stands where Mute in chat stood.
    EXPECT_EQ(unmute.x, mute.x);
    EXPECT_EQ(unmute.y, mute.y);
    clickAt(int(unmute.x + unmute.w / 2), int(unmute.y + unmute.h / 2));
    EXPECT_FALSE(dlg().isOpen());
    ASSERT_TRUE(until([&] { return !desk::jb(rank().prof, "muted"); }));
    EXPECT_EQ(sent("unmute"), 1u);
    EXPECT_EQ(sent("profile"), profiles);  // changed in place, not asked again

    EXPECT_EQ(notices().toast().until, said) << notices().toast().text;
    // Lift goes by the sanction's whole id (past 2^53 here) and shows the profile again, without a toast.
    const json held = rank().prof.at("sanctions").at(0);
    ASSERT_NO_FATAL_FAILURE(clickSocialButton("Lift"));
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->lines, std::vector<std::string>{"Lift this mute on Mira?"});
    clickDialog("Lift");
    ASSERT_TRUE(until([&] { return rank().prof.at("sanctions").empty(); })) << notices().toast().text;
    EXPECT_EQ(sentOps("sanction_lift").back()["sanction"], held["id"]);
    EXPECT_GT(held["id"].get<std::uint64_t>(), 1ULL << 53);
    EXPECT_EQ(notices().toast().until, said) << notices().toast().text;
}

// The new sanction's current kind, channel and length all read as the chosen
// one of their row (lit, outlined in gold), never as a disabled button.
TEST_F(ClickedModeration, EveryCurrentSanctionChoiceIsDrawnAsChosen) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(openMira());
    ASSERT_NO_FATAL_FAILURE(maximizeSocial());
    ASSERT_NO_FATAL_FAILURE(profileToEnd());
    auto chosen = [&](const std::string& label) {
        tick();
        const auto r = drawn(label);
        if (!r) return false;
        return screen.at(int(r->x) + 1, int(r->y) + 1) == desk::colGold &&
               screen.at(int(r->x) + 3, int(r->y) + 3) == desk::colButtonH;
    };
    for (const char* label : {"Mute", "All chats", "1 hour"}) EXPECT_TRUE(chosen(label)) << label;
    for (const char* label : {"Timeout", "Global", "10 minutes", "Permanent"}) EXPECT_FALSE(chosen(label)) << label;
    // Another length chosen by a click moves the mark.
    const auto ten = drawn("10 minutes");
    ASSERT_TRUE(ten);
    clickAt(int(ten->x) + 5, int(ten->y) + 5);
    pointAt(-100, -100);
    EXPECT_TRUE(chosen("10 minutes"));
    EXPECT_FALSE(chosen("1 hour"));
}

TEST_F(ClickedModeration, AMarkOnANamedCastleReportsItAndThePressDoesNotDragTheMap) {
    enterVillage();
    const std::int64_t rival = nameRivalCastle("Rivalkeep");
    auto e = session()->map().Get(rival);
    ASSERT_TRUE(e);
    if (cam().cell() != 48) zoomTo(48);
    ps->centreOn(e->X, e->Y);
    pointAt(-100, -100);
    tick();
    tick();
    // Only the other player's label carries a mark; the own castle's does not.
    ASSERT_EQ(cam().marks().size(), 1u);
    const rect mk = cam().marks()[0];
    const int mx = int(mk.x + 9), my = int(mk.y + 9);
    pointAt(mx, my);
    tick();
    const double camX = cam().cx(), camY = cam().cy();
    auto& in = gfx::input();
    in.click(mx, my);
    tick();
    EXPECT_FALSE(cam().dragging());
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->lines[0], "Report this castle name (Rivalkeep)?");
    // Held and moved, the press still moves nothing.
    pointAt(mx + 150, my + 40);
    tick();
    in.mouseHeld.fill(0);
    tick();
    EXPECT_EQ(cam().cx(), camX);
    EXPECT_EQ(cam().cy(), camY);
    clickDialog("Report");
    ASSERT_TRUE(until([&] { return sent("report") == 1; }));
    EXPECT_EQ(lastSent("report")["kind"], "castle_name");
    EXPECT_EQ(lastSent("report")["entity"], rival);
    ASSERT_TRUE(until([&] { return notices().toast().text == "Reported. Thank you."; }));
    EXPECT_EQ(world->reports().count(), 1u);
}

TEST_F(ClickedModeration, TheSidePanelMarksAnotherPlayersBuildingNameAndLinksItsOwner) {
    enterVillage();
    const std::int64_t rival = nameRivalCastle("Rivalkeep");
    const double x = side().x(g->w);
    const int markX = int(x + 274 + 9), markY = 98 + 9;
    // The own named castle: no mark where it would be, even with the cursor there.
    selectThing(100);
    pointAt(markX, markY);
    clickAt(markX, markY);
    EXPECT_FALSE(dlg().isOpen());
    // The neighbour's: the mark shows while the cursor is over the header and its click asks.
    selectThing(rival);
    ASSERT_TRUE(until([&] { return (session()->knownName(8) != nullptr); }));
    pointAt(int(x + 40), 200);  // below the header
    tick();
    const desk::Color off = screen.at(markX, markY + 6);
    pointAt(int(x + 40), 80);
    tick();
    EXPECT_FALSE(screen.at(markX, markY + 6) == off) << "the mark shows over the header";
    shoot("side_mark.png");
    clickAt(markX, markY);
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->lines[0], "Report this castle name (Rivalkeep)?");
    clickDialog("Report");
    ASSERT_TRUE(until([&] { return world->reports().count() == 1; }));
    EXPECT_EQ(lastSent("report")["entity"], rival);
    // The owner's name is a link to their profile.
    clickAt(int(x + 120 + 4), 160 + 9);
    ASSERT_TRUE(until([&] { return rank().view == "player"; }));
    EXPECT_EQ(lastSent("profile")["to_id"], 8);
    EXPECT_EQ(desk::ji(rank().prof, "id"), 8);
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socRank);
}

TEST_F(ClickedModeration, TheWorldKeepsSanctionedPlayersOutOfTheChatUntilTheyEnd) {
    enterVillage();
    openChat();
    auto& reps = world->reports();
    // The player's own mute in global: global refuses with its code, help still takes lines.
    reps.impose(7, "mute", "global", 10, "Oswin");
    EXPECT_EQ(say("global", "hello?"), "You are muted in this chat for 10 more minutes.");
    tick();
    shoot("chat_muted.png");
    EXPECT_EQ(say("help", "still here"), "");
    EXPECT_EQ(order("chat", {{"channel", "global"}, {"text", "hello?"}}).Error, "muted");
    // Ten minutes and a second later on the world's clock it has ended.
    fake::clockShiftMs = 10 * 60000 + 1000;
    EXPECT_EQ(say("global", "back again"), "");
    // A timeout until lifted: no writing and no reading there.
    const std::int64_t out = reps.impose(7, "timeout", "help", 0, "Oswin");
    EXPECT_EQ(order("chat", {{"channel", "help"}, {"text", "hi"}}).Error, "timed_out");
    // A fresh visit holds no page of help: showing it asks the world for one.
    ASSERT_NO_FATAL_FAILURE(enterAgain());
    ASSERT_NO_FATAL_FAILURE(openChat());
    ASSERT_NO_FATAL_FAILURE(showChannel("help"));
    ASSERT_TRUE(until([&] { return !desk::socialPeek::chat(*social()).err.empty(); }));
    EXPECT_EQ(desk::socialPeek::chat(*social()).err, "You are timed out of this chat until a moderator lifts it.");
    chat().say(srv, "help", 11, "", "unseen while timed out");
    ASSERT_TRUE(order("sanction_lift", {{"sanction", out}}).OK);
    EXPECT_TRUE(order("chat", {{"channel", "help"}, {"text", "hi"}}).OK);
    chat().say(srv, "help", 11, "", "seen again");
    ASSERT_TRUE(until([&] { return settled("help", "seen again"); }));
    EXPECT_FALSE(settled("help", "unseen while timed out"));

    // A neighbour muted by the moderator is not heard, and the profile lists the mute only while it lasts.
    ASSERT_TRUE(order("sanction", {{"to_id", 8}, {"kind", "mute"}, {"channel", "all"}, {"n", 10}}).OK);
    EXPECT_TRUE(chat().say(srv, "global", 8, "", "can anyone hear me").is_null());
    ASSERT_NO_FATAL_FAILURE(openMira());
    EXPECT_EQ(rank().prof.at("sanctions").size(), 1u);
    fake::clockShiftMs = 2 * (10 * 60000 + 1000);
    const json heard = chat().say(srv, "global", 8, "", "now you can");
    ASSERT_TRUE(heard.is_object());
    ASSERT_TRUE(until([&] { return settled("global", "now you can"); }));
    // Her profile asked for again.
    ASSERT_NO_FATAL_FAILURE(openMira());
    ASSERT_TRUE(until([&] { return rank().prof.at("sanctions").empty(); }));
}

}  // namespace
}  // namespace socialtest
