// Demolition: its rules apart from the screen, and against the local village
// the quote asked, the confirmation and the order sent, the selection it
// clears, and the warning the dialog shows.
#include <gtest/gtest.h>

#include "common/village_rig.hpp"
#include "desk/play/demolish.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class Demolition : public Village {
protected:
    // The demolition of building id asked for as a player asks: selected, then its side panel's button.
    void askDemolish(std::int64_t id) {
        selectThing(id);
        tick();
        clickListButton("Demolish this building");
    }
};

TEST_F(Demolition, DemolitionAsksTheQuoteConfirmsAndClearsOnlyItsOwnSelection) {
    worldClockShift shift(0);
    enterVillage();
    const auto houses = owned(3);
    ASSERT_EQ(houses.size(), 2u);
    const auto farm = owned(12).at(0);

    // A farm with a worker cannot go: the refusal names the workers and offers only Close.
    askDemolish(farm.ID);
    ASSERT_TRUE(dialogTitled("It cannot be destroyed yet"));
    std::string text;
    for (const auto& l : dlg().shown()->lines) text += (text.empty() ? "" : " ") + l;
    EXPECT_EQ(text, "This building has workers assigned. Unassign the workers before it can be destroyed.");
    ASSERT_EQ(dlg().shown()->buttons.size(), 1u);
    clickDialog("Close");

    // The selected house: its quote, then the demolition clears the selection.
    askDemolish(houses[0].ID);
    ASSERT_TRUE(dialogTitled("Demolish?"));
    EXPECT_EQ(dlg().shown()->lines.front(), "Demolish the leafhome?");
    EXPECT_EQ(dlg().shown()->lines.back(), "You get back: 50 wood.");
    EXPECT_EQ(dlg().shown()->warnFrom, 0) << "nothing is lost";
    tick();
    shoot("demolish_confirm.png");
    const auto wood = ps->player()->Wood;
    clickDialog("Demolish");
    ASSERT_TRUE(until([&] { return notices().toast().text == "The leafhome is demolished. You got back 50 wood."; }))
        << notices().toast().text;
    EXPECT_EQ(cam().sel(), 0);
    EXPECT_EQ(lastSent("demolish").value("entity", 0), houses[0].ID);
    ASSERT_TRUE(until([&] { return !session()->map().Get(houses[0].ID); }));
    ASSERT_TRUE(until([&] { return ps->player()->Wood == wood + 50; }));

    // An answer that comes once the player has selected another building leaves that selection alone:
    // the world holds its answer back until the farm is selected.
    askDemolish(houses[1].ID);
    ASSERT_TRUE(dialogTitled("Demolish?"));
    const auto said = notices().toast().until;
    const auto order = unanswered("demolish", [&] {
        clickDialog("Demolish");
        selectThing(farm.ID);
    });
    srv.push(fake::okFrame(order, json::object()).dump());
    ASSERT_TRUE(until([&] {
        return notices().toast().until != said && notices().toast().text.starts_with("The leafhome is demolished.");
    }));
    EXPECT_EQ(cam().sel(), farm.ID);

    // A building gone meanwhile: the server's sentence.
    const auto asked = unanswered("demolish_info", [&] { askDemolish(houses[1].ID); });
    srv.push(fake::refusedFrame(asked, "not_found", "That building is gone.").dump());
    ASSERT_TRUE(until([&] { return notices().toast().bad && notices().toast().text == "That building is gone."; }))
        << notices().toast().text;
    EXPECT_FALSE(dlg().isOpen());
}

// The question as the demolition asks it, in a dialog of its own drawn over a window.
TEST(DemolitionDialog, TheDemolitionWarningReadsAsOneMarkedBlockInTheWarningColour) {
    ASSERT_TRUE(loadFontOnce());
    qvtest::FreshUI freshUI;
    Game game{Config{}};
    game.w = 1280, game.h = 720;
    Image screen(1280, 720);
    demolishQuote q;
    q.Reason = "used";
    q.Percent = 50;
    q.Refund = {.Gold = 40, .Wood = 100};
    q.StorageAfter = 4000;
    q.Lost = {.Food = 1200, .Wood = 350};
    playDialog dlg;
    askOrder(dlg, "Demolish?", demolishLines("great barn", q), {lostWarning(q)},
             {{"Demolish", nullptr}, {"Cancel", nullptr}});
    ASSERT_TRUE(dlg.isOpen());
    dlg.draw(game, screen);
    qvtest::shoot(screen, "demolish_lost.png");
    auto overlongLines = [&] {
        std::vector<std::string> out;
        for (const auto& l : dlg.shown()->lines)
            if (textWidth(l, 15) > 400) out.push_back(l);
        return out;
    };
    const dialog& d = *dlg.shown();
    EXPECT_EQ(d.title, "Demolish?");
    EXPECT_EQ(overlongLines(), std::vector<std::string>{});
    // The question, the reason and the refund, then the warning behind its mark, its
    // further pieces indented; the warning colour starts at the mark.
    ASSERT_GT(d.warnFrom, 0);
    const auto first = std::size_t(d.warnFrom - 1);
    ASSERT_LT(first + 1, d.lines.size()) << "the warning takes more than one piece";
    EXPECT_EQ(d.lines.front(), "Demolish the great barn?");
    EXPECT_EQ(d.lines[first - 1], "You get back: 40 gold, 100 wood.");
    EXPECT_TRUE(d.lines[first].starts_with("! Your storage limit drops to 4,000.")) << d.lines[first];
    std::string joined;
    for (std::size_t i = first; i < d.lines.size(); ++i) {
        if (i > first) {
            EXPECT_TRUE(d.lines[i].starts_with("  ")) << d.lines[i];
        }
        joined += (i > first ? " " : "") + d.lines[i].substr(2);
    }
    EXPECT_EQ(joined, "Your storage limit drops to 4,000. You will lose 1,200 food, 350 wood.");
    // On screen: warning-coloured text on the warning's rows and on no row above them.
    const double w = d.width(), h = d.height(), x = (game.w - w) / 2, y = (game.h - h) / 2;
    auto orangeOnRow = [&](std::size_t i) {
        int n = 0;
        for (int py = int(y + 54 + 20.0 * i); py < int(y + 54 + 20.0 * i + 19); ++py)
            for (int px = int(x + 20); px < int(x + w - 20); ++px) n += screen.at(px, py) == colOrange;
        return n;
    };
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        if (i < first) {
            EXPECT_EQ(orangeOnRow(i), 0) << "line " << i;
        } else {
            EXPECT_GT(orangeOnRow(i), 0) << "line " << i;
        }
    }
}

}  // namespace
}  // namespace playtest

namespace demolishRulesTest {

using namespace desk;
using nlohmann::json;

TEST(DemolishRules, ConfirmationLinesFollowTheReason) {
    ASSERT_TRUE(loadFontOnce());
    demolishQuote q{.Refund = {.Gold = 300, .Wood = 100}, .Percent = 100, .Reason = "fresh"};
    auto lines = demolishLines("sawmill", q);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Demolish the sawmill?");
    std::string reason;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) reason += (reason.empty() ? "" : " ") + lines[i];
    EXPECT_EQ(reason, "It was never used and is under 24 hours old: you get all of its cost back.");
    EXPECT_EQ(lines.back(), "You get back: 300 gold, 100 wood.");

    struct Case {
        const char* reason;
        const char* starts;
    };
    for (auto c : {Case{"old", "It is more than 24 hours old"}, Case{"used", "It has been used"},
                   Case{"free", "It cost nothing"}, Case{"upgraded", "It has been upgraded"},
                   Case{"weird", "Nothing comes back."}}) {
        auto l = demolishLines("farm", {.Percent = 0, .Reason = c.reason});
        ASSERT_GE(l.size(), 2u);
        EXPECT_EQ(l[1].rfind(c.starts, 0), 0u) << c.reason << ": " << l[1];
        EXPECT_EQ(l.back().find("You get back"), std::string::npos) << "nothing back at 0 percent";
    }
}

TEST(DemolishRules, BusyReasonsLostWarningAndToast) {
    struct Case {
        const char* why;
        const char* text;
    };
    const Case cases[] = {
        {"queue", "The training queue must be clear before this building can be destroyed."},
        {"workers", "This building has workers assigned. Unassign the workers before it can be destroyed."},
        {"research", "Research is in progress here. Wait until it is done before this building can be destroyed."},
        {"settlers", "Settlers are waiting here. Send them out before this building can be destroyed."},
        {"population",
         "Destroying this building would lower your population limit to 1,195, below your current population of "
         "1,200. Reduce your population first."},
        {"", "This building is still in use. Finish what it is doing before it can be destroyed."},
        {"other", "This building is still in use. Finish what it is doing before it can be destroyed."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(busyText({.Busy = true, .BusyWhy = c.why, .PopNow = 1200, .PopAfter = 1195}), c.text) << c.why;

    EXPECT_EQ(lostWarning({}), "");
    EXPECT_EQ(lostWarning({.StorageAfter = 4000, .Lost = {.Food = 1200}}),
              "Your storage limit drops to 4,000. You will lose 1,200 food.");

    EXPECT_EQ(demolishedText("barn", {.Refund = {.Wood = 60}, .Percent = 0}), "The barn is demolished.");
    EXPECT_EQ(demolishedText("barn", {.Refund = {.Wood = 60}, .Percent = 50}),
              "The barn is demolished. You got back 60 wood.");
    auto q = platform::decode<demolishQuote>(
        json{{"REFUND", {{"gold", 5}}}, {"Percent", 50}, {"busy_why", "queue"}, {"extra", 1}});
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Refund.Gold, 5);
    EXPECT_EQ(q->Percent, 50);
    EXPECT_EQ(q->BusyWhy, "queue");
}

}  // namespace demolishRulesTest
