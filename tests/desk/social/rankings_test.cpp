// The Rankings tab against the local world with a crowd of empires: clicks
// from the rankings to profiles and back, the directory's pages, writing and
// chatting from a profile, marking a player for the empire, and an
// invitation's "Look at it".
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "desk/social/messages.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/rankings.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/kit.hpp"
#include "common/social_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using desk::rect;
using nlohmann::json;

class Rankings : public Social {
protected:
    void SetUp() override {
        Social::SetUp();
        world->rankings().crowd(46);
    }
    // Opens the window at its largest, so lists and profiles show more.
    void openOn(int tab) {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(tab));
        ASSERT_NO_FATAL_FAILURE(maximizeSocial());
    }
    const desk::rankTab& rank() const { return desk::socialPeek::rank(*social()); }
    // A few frames with the cursor out of the way, so no button shows its hover face.
    void settle() {
        pointAt(0, 0);
        for (int i = 0; i < 3; ++i) tick();
    }
    // The top of each button with this face whose left edge stands at the
    // content's left, from the top of the body down.
    std::vector<int> buttonTops(desk::Color face) {
        std::vector<int> out;
        const rect b = body();
        const int x = int(b.x + desk::panePadLeft + 3);
        for (int y = int(b.y); y < int(b.y + b.h); ++y)
            if (screen.at(x, y) == face && !(screen.at(x, y - 1) == face)) out.push_back(y);
        return out;
    }
    // The first table row's top: below the header band, 24 px of colPanel2
    // (a disabled button's face is taller).
    int firstRowTop() {
        const rect b = body();
        const int x = int(b.x + desk::panePadLeft + 2);
        for (int y = int(b.y), run = 0; y < int(b.y + b.h); ++y) {
            if (screen.at(x, y) == desk::colPanel2) {
                ++run;
                continue;
            }
            if (run == 24) return y + 2;
            run = 0;
        }
        return -1;
    }
    // The underlines of the links in the body: (left, y) of each gold run of 25 px or more.
    std::vector<std::pair<int, int>> linkLines() {
        std::vector<std::pair<int, int>> out;
        const rect b = body();
        for (int y = int(b.y); y < int(b.y + b.h); ++y)
            for (int x = int(b.x), run = 0; x < int(b.x + b.w); ++x) {
                run = screen.at(x, y) == desk::colGold ? run + 1 : 0;
                if (run == 25) out.push_back({x - 24, y});
            }
        return out;
    }
    // The list button of index i (Players, Empires, Directory) on the top row.
    void clickList(int i) {
        const rect b = body();
        double x = b.x + desk::panePadLeft;
        for (const char* l : {"Players", "Empires", "Directory"}) {
            if (i-- == 0) break;
            x += desk::textWidth(l, 14) + 26 + 8;
        }
        clickAt(int(x + 10), int(b.y + 12 + 15));
    }
    void clickBack() {
        const rect b = body();
        clickAt(int(b.x + desk::panePadLeft + 10), int(b.y + 12 + 30 + 6 + 12));
    }
    const json& rows(const json& answer, const char* key) { return answer.at(key); }
    // The pane of the tab turned with the wheel to its top (or its end).
    void paneToTop(bool end = false) {
        const rect r = social()->socialRect(*g);
        pointAt(int(r.x + r.w / 2), int(r.y + r.h / 2));
        gfx::input().wheelY = end ? -50 : 50;
        tick();
        settle();
    }
    // Clicks the row of the list shown whose first cell reads label, the pane turned to it.
    void clickRow(const std::string& label) {
        ASSERT_NO_FATAL_FAILURE(paneToTop());
        ASSERT_NO_FATAL_FAILURE(clickSocialButton(label));
    }
};

TEST_F(Rankings, FromTheRankingsToAnyProfileAndBack) {
    enterVillage();
    openOn(desk::socRank);
    ASSERT_TRUE(until([&] { return rank().players.is_object(); }));
    EXPECT_EQ(srv.requests("/api/ranking").back().param("limit"), "100");
    const json& players = rows(rank().players, "ranking");
    ASSERT_EQ(players.size(), 98u);  // the village's 7 and the crowd's 91
    EXPECT_EQ(players.back()["handle"], "Tester");
    settle();
    shoot("rank_players.png");

    // The first row opens that player's profile over the ranking.
    const int top = firstRowTop();
    ASSERT_GT(top, 0);
    const std::string first = players[0]["handle"];
    clickAt(int(body().x + 100), top + 15);
    ASSERT_TRUE(until([&] { return rank().view == "player" && rank().prof.value("handle", "") == first; }));
    EXPECT_EQ(rank().back, "players");
    EXPECT_FALSE(rank().prof.value("empire", "").empty());
    settle();
    shoot("rank_player.png");

    // Their empire, by its link; then "Back" returns to the ranking of players, asked for again.
    auto links = linkLines();
    ASSERT_EQ(links.size(), 2u);  // "Back" and "Open the empire [...]"
    const std::string tag = rank().prof.at("empire");
    clickAt(links[1].first + 20, links[1].second - 10);
    ASSERT_TRUE(until([&] { return rank().view == "empire" && rank().ep.value("tag", "") == tag; }));
    const std::size_t asked = srv.requests("/api/ranking").size();
    settle();
    clickBack();
    EXPECT_EQ(rank().view, "players");
    ASSERT_TRUE(until([&] { return srv.requests("/api/ranking").size() == asked + 1; }));

    // The empires' ranking: an empire, a member of its roster, and "Back" to the empires.
    clickList(1);
    ASSERT_TRUE(until([&] { return rank().view == "empires" && rank().empires.is_object(); }));
    settle();
    const json top1 = rows(rank().empires, "ranking").at(0);
    clickAt(int(body().x + 200), firstRowTop() + 15);
    ASSERT_TRUE(until([&] { return rank().view == "empire" && rank().ep.value("tag", "") == top1["tag"]; }));
    EXPECT_EQ(rank().back, "empires");
    settle();
    shoot("rank_empire.png");
    const json member = rank().ep.at("roster").at(0);
    clickAt(int(body().x + 100), firstRowTop() + 15);
    ASSERT_TRUE(until([&] { return rank().view == "player" && rank().prof.value("id", 0) == member["player"]; }));
    settle();
    clickBack();
    EXPECT_EQ(rank().view, "empires");

    // The directory: three pages of the empires open to join; "Next" asks for the second.
    clickList(2);
    ASSERT_TRUE(until([&] { return rank().view == "directory" && rank().dir.is_object(); }));
    EXPECT_EQ(rank().dir.at("page"), 1);
    EXPECT_EQ(rank().dir.at("pages"), 3);
    EXPECT_EQ(rows(rank().dir, "empires").size(), 20u);
    settle();
    shoot("rank_directory.png");
    // The pager's "Next".
    clickSocialButton("Next");
    ASSERT_TRUE(until([&] { return rank().dir.value("page", 0) == 2; }));
    EXPECT_EQ(srv.requests("/api/empires").back().param("page"), "2");
    EXPECT_EQ(srv.requests("/api/empires").back().param("per_page"), "20");

    // A tag that holds "/" travels as one segment, and its empire opens: the pages are turned to its row.
    auto listed = [&] {
        for (const auto& e : rank().dir.at("empires"))
            if (e.value("tag", "") == "N/S") return true;
        return false;
    };
    while (!listed()) {
        const int page = rank().dir.value("page", 0);
        ASSERT_LT(page, rank().dir.value("pages", 0)) << "no page lists N/S";
        ASSERT_NO_FATAL_FAILURE(clickSocialButton("Next"));
        ASSERT_TRUE(until([&] { return rank().dir.value("page", 0) == page + 1; }));
    }
    ASSERT_NO_FATAL_FAILURE(clickRow("[N/S] Rivers North/South"));
    ASSERT_TRUE(until([&] { return rank().view == "empire" && rank().ep.value("name", "") == "Rivers North/South"; }));
    EXPECT_EQ(srv.requests("/api/empires/N%2FS").size(), 1u);
    EXPECT_EQ(rank().back, "directory");
    // A tag the world does not know (listed in a directory it sends): the status line says so and the view stays.
    srv.reply("GET", "/api/empires",
              fake::Reply::json(200, {{"empires", {{{"tag", "ZZ"}, {"name", "Nowhere"}, {"leader", "Nobody"},
                                                    {"members", 1}, {"score", 0}}}},
                                      {"page", 1},
                                      {"pages", 1}}));
    settle();
    clickBack();
    ASSERT_TRUE(until([&] { return rank().view == "directory" && rank().dir.value("pages", 0) == 1; }));
    ASSERT_NO_FATAL_FAILURE(clickRow("[ZZ] Nowhere"));
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).bad; }));
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "There is no empire with that tag");
    EXPECT_EQ(rank().view, "directory");
    EXPECT_EQ(rank().ep.at("name"), "Rivers North/South");
}

TEST_F(Rankings, FromAProfileAPlayerWritesChatsAndMarks) {
    world->empires().join(7, "NR", "D", false);
    enterVillage();
    ASSERT_TRUE(until([&] {
        auto p = ps->player();
        if (p && p->Empire == "NR") return true;
        ps->refreshMe();
        return false;
    }));
    // Her profile, by a click on her row in the ranking of players (its first cell: her rank).
    openOn(desk::socRank);
    ASSERT_TRUE(until([&] { return rank().players.is_object(); }));
    std::string edda;
    for (const auto& r : rank().players.at("ranking"))
        if (r.value("handle", "") == "Edda") edda = std::to_string(r.value("rank", 0));
    ASSERT_FALSE(edda.empty());
    ASSERT_NO_FATAL_FAILURE(clickRow(edda));
    ASSERT_TRUE(until([&] { return rank().view == "player" && rank().prof.value("handle", "") == "Edda"; }));
    // Greyvale declared war on Northreach.
    EXPECT_EQ(rank().prof.at("empire"), "GV");
    EXPECT_EQ(rank().prof.at("relation"), "enemy");
    EXPECT_EQ(rank().prof.at("mark"), "");
    settle();
    shoot("rank_profile_marks.png");
    // The marks may lie below the fold: the pane is scrolled to its end.
    // "Mark friendly" is the profile's one button of the good kind.
    auto marksTop = [&] {
        paneToTop(true);
        auto tops = buttonTops(desk::kindFace("good"));
        EXPECT_EQ(tops.size(), 1u);
        return tops.empty() ? -100 : tops[0];
    };
    // The status line says so until the profile comes back: the world holds the
    // profile's answer until the test has seen it.
    auto profiles = holdOrders("profile");
    clickAt(int(body().x + desk::panePadLeft + 10), marksTop() + 15);
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "Edda is marked \"friendly\"."; }))
        << desk::socialPeek::soc(*social()).msg;
    EXPECT_EQ(srv.requests("/api/empire/mark").back().json(), (json{{"mark", "friendly"}, {"player_id", 12}}));
    EXPECT_EQ(world->empires().markOn(7, 12), "friendly");
    profiles();
    // The profile comes back with its mark; opening it empties the status line.
    ASSERT_TRUE(until([&] { return rank().prof.value("mark", "") == "friendly"; }));
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "");
    // "Remove mark" is now enabled, two buttons to the right.
    const double removeX = body().x + desk::panePadLeft + desk::textWidth("Mark friendly", 14) + 26 + 8 +
                           desk::textWidth("Mark do not attack", 14) + 26 + 8 + 10;
    clickAt(int(removeX), marksTop() + 15);
    ASSERT_TRUE(until([&] { return rank().prof.value("mark", "?") == ""; }));
    EXPECT_EQ(world->empires().markOn(7, 12), "");

    // "Write a message": the row above the marks' note and buttons.
    const int write = marksTop() - 56;
    clickAt(int(body().x + desk::panePadLeft + 10), write + 15);
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socMail);
    EXPECT_TRUE(desk::socialPeek::mail(*social()).compose);
    EXPECT_EQ(ui().kit.value(desk::mailTo), "Edda");
    EXPECT_EQ(ui().kit.value(desk::mailTitle), "");

    // "Chat", beside it: the direct conversation, its key in lower case. The tab shows the profile again.
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socRank));
    ASSERT_TRUE(
        until([&] { return desk::socialPeek::soc(*social()).tab == desk::socRank && rank().view == "player"; }));
    clickAt(int(body().x + desk::panePadLeft + desk::textWidth("Write a message", 14) + 26 + 8 + 10),
            marksTop() - 56 + 15);
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socChat);
    EXPECT_EQ(desk::socialPeek::chat(*social()).key, "dm:edda");
}

TEST_F(Rankings, AnInvitationsLookAtItShowsTheEmpire) {
    enterVillage();
    openOn(desk::socEmpire);
    ASSERT_TRUE(until([&] { return desk::socialPeek::empire(*social()).loaded; }));
    settle();
    // The first invitation is Northreach's; its link is the first underline in the tab.
    auto links = linkLines();
    ASSERT_FALSE(links.empty());
    clickAt(links[0].first + 10, links[0].second - 10);
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socRank);
    ASSERT_TRUE(until([&] { return rank().view == "empire" && rank().ep.value("tag", "") == "NR"; }));
    EXPECT_EQ(rank().back, "players");
    EXPECT_EQ(rank().ep.at("leader"), "Mira");
    EXPECT_EQ(rank().ep.at("roster").size(), 3u);
    settle();
    shoot("rank_look_at_it.png");
    // "Write to the leader" opens a new message to Mira.
    auto plain = buttonTops(desk::kindFace(""));
    ASSERT_GE(plain.size(), 2u);
    clickAt(int(body().x + desk::panePadLeft + 10), plain[1] + 15);
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socMail);
    EXPECT_EQ(ui().kit.value(desk::mailTo), "Mira");
}

// Odd answers draw as empty or zero cells and odd lists as none; an answer
// that is no object at all leaves the list as it was and says why.
TEST_F(Rankings, OddAnswersDrawWhatTheyCanAndNothingBreaks) {
    srv.reply("GET", "/api/ranking",
              fake::Reply::json(200, {{"ranking", {1, "x", nullptr, {{"rank", 1e300}, {"handle", 5}, {"power", "NaN"}}}}}));
    srv.reply("GET", "/api/ranking/empires", fake::Reply::text(200, "[1,2]", "application/json"));
    srv.reply("GET", "/api/empires", fake::Reply::json(200, {{"empires", "none"}, {"page", -4}, {"pages", 1e18}}));
    srv.reply("GET", "/api/empires/*",
              fake::Reply::json(200, {{"tag", json::array()}, {"roster", {7, {{"player", "x"}}}}, {"power", 1e308}}));
    enterVillage();
    openOn(desk::socRank);
    ASSERT_TRUE(until([&] { return rank().players.is_object(); }));
    settle();
    // Four rows, of which a click on the empty ones opens nothing.
    clickAt(int(body().x + 100), firstRowTop() + 15);
    settle();
    EXPECT_EQ(rank().view, "players");
    EXPECT_EQ(sent("profile"), 0u);

    clickList(1);  // Empires
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).bad; }));
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg,
              "The world could not be reached: the answer is not a JSON object");
    EXPECT_TRUE(rank().empires.is_null());
    settle();

    clickList(2);  // Directory
    ASSERT_TRUE(until([&] { return rank().dir.is_object(); }));
    settle();
    // Northreach's invitation: its "Look at it", the first underline in the Empire tab.
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socEmpire));
    ASSERT_TRUE(until([&] { return desk::socialPeek::empire(*social()).loaded; }));
    settle();
    auto links = linkLines();
    ASSERT_FALSE(links.empty());
    clickAt(links[0].first + 10, links[0].second - 10);
    ASSERT_TRUE(until([&] { return rank().view == "empire"; }));
    settle();
    shoot("rank_odd_empire.png");
    EXPECT_TRUE(connected());
}

}  // namespace
}  // namespace socialtest
