// The Rankings tab's rules without a world: where each list and profile is
// asked for (a tag as one path segment), which view shows and where "Back"
// leads after every way of opening a profile, the relation's words, and what
// each profile shows and offers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/temp_dir.hpp"
#include "core/game/entity.hpp"
#include "desk/game.hpp"
#include "desk/social/moderation.hpp"
#include "desk/social/rankings.hpp"
#include "desk/social/social_window.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/error.hpp"
#include "platform/gfx/input.hpp"
#include "platform/json_loose.hpp"
#include "stub_port.hpp"
#include "desk/social/social_peek.hpp"

namespace {

using nlohmann::json;

// The page counts for the directory alone: the players' ranking ignores the 3 it is given. A page
// of 0 is raised to 1, so a counter not yet set still asks for a valid page.
TEST(RankRules, ListsAndEmpiresAreAskedForAtTheirPaths) {
    EXPECT_EQ(desk::rankListPath("players", 3), "/api/ranking?limit=100");
    EXPECT_EQ(desk::rankListPath("empires", 1), "/api/ranking/empires?limit=100");
    EXPECT_EQ(desk::rankListPath("directory", 0), "/api/empires?page=1&per_page=20");
    EXPECT_EQ(desk::rankListPath("directory", 3), "/api/empires?page=3&per_page=20");
    // The two profile views are not lists and have no list path; the empty string tells the caller
    // there is nothing to load.
    EXPECT_EQ(desk::rankListPath("player", 1), "");
    EXPECT_EQ(desk::rankListPath("empire", 1), "");
    // A tag stays one segment whatever it holds: "/", "?" and a segment of dots would otherwise change the path.
    for (auto [tag, want] : {std::pair{"NR", "/api/empires/NR"},
                             {"N/S", "/api/empires/N%2FS"},
                             {"A B", "/api/empires/A%20B"},
                             {"R&D", "/api/empires/R&D"},
                             {"?#%", "/api/empires/%3F%23%25"},
                             {"..", "/api/empires/%2E%2E"},
                             {".", "/api/empires/%2E"},
                             {"Æsir", "/api/empires/%C3%86sir"}})
        EXPECT_EQ(desk::rankEmpirePath(tag), want) << tag;
}

// Relations are matched exactly, capitals included: "Enemy" is not "enemy" and falls to the same
// words as an unknown or empty relation.
TEST(RankRules, RelationsAndMarksInWords) {
    for (auto [rel, want] : {std::pair{"self", "This is you."},
                             {"member", "A member of your empire."},
                             {"ally", "In an alliance with your empire."},
                             {"nap", "In a non-aggression pact with your empire."},
                             {"enemy", "Your empire has declared war on theirs."},
                             {"none", "No special relation."},
                             {"", "No special relation."},
                             {"Enemy", "No special relation."}})
        EXPECT_EQ(desk::relationWords(rel), want) << rel;
    // The mark is put in quotes, with quotes and backslashes inside it escaped, so the end of the
    // mark stays clear whatever characters it holds.
    EXPECT_EQ(desk::rankMarkSaid("Mira", "friendly"), "Mira is marked \"friendly\".");
    EXPECT_EQ(desk::rankMarkSaid("Mira", "a\"b\\c"), "Mira is marked \"a\\\"b\\\\c\".");
}

TEST(RankRules, APlayerProfileShowsItsRowsAndOffersWhatTheViewerMayDo) {
    const std::int64_t now = 1'800'000'000;
    // The values are picked to show the conversions: level 3.9 is cut to 3, while power 1350.6 is
    // rounded to 1351. The join time is in seconds, 5 * 86400 before now, and the underscores of
    // the mark become spaces.
    const json mira = {{"id", 8},         {"handle", "Mira"},           {"relation", "enemy"}, {"level", 3.9},
                       {"joined", now - 5 * 86400}, {"race", 2}, {"score", 1080},
                       {"power", 1350.6}, {"tier", 2},                  {"empire", "NR"},      {"mark", "do_not_attack"}};
    using row = desk::profileRow;
    // Whole vectors are compared, so labels, values and their order all count. The race name is
    // handed in already resolved, which is why the number 2 in the profile does not show.
    EXPECT_EQ(desk::playerProfileRows(mira, "Elf", now),
              (std::vector<row>{{"Level", "3"},
                                {"In this world", "5 days"},
                                {"Race", "Elf"},
                                {"Score", "1080"},
                                {"Power", "1351"},
                                {"Attack tier", "2"},
                                {"Empire", "[NR]"},
                                {"To you", "Your empire has declared war on theirs."},
                                {"Your empire's mark", "do not attack"}}));
    // Nothing known: no empire, no mark row, an unknown time.
    EXPECT_EQ(desk::playerProfileRows({{"handle", "Ivo"}, {"mark", "none"}}, "?", now),
              (std::vector<row>{{"Level", "0"},
                                {"In this world", "unknown"},
                                {"Race", "?"},
                                {"Score", "0"},
                                {"Power", "0"},
                                {"Attack tier", "0"},
                                {"Empire", "none"},
                                {"To you", "No special relation."}}));

    // The five flags build on each other: marks needs an empire of the viewer's and someone else's
    // profile, mark needs the power as well, and unmark also needs a mark other than "none".
    struct offerCase {
        std::string what;
        json prof;
        std::string myEmpire;
        bool mayMark;
        bool report, write, marks, mark, unmark;
    } cases[] = {
        {"own profile", {{"relation", "self"}, {"mark", "friendly"}}, "NR", true, false, false, false, false, false},
        {"marked, viewer in an empire", {{"relation", "enemy"}, {"mark", "do_not_attack"}}, "GV", true,
         true, true, true, true, true},
        {"mark none", {{"relation", "enemy"}, {"mark", "none"}}, "GV", true, true, true, true, true, false},
        {"no mark key", {{"relation", "ally"}}, "GV", true, true, true, true, true, false},
        {"viewer in no empire", {{"relation", "none"}, {"mark", "friendly"}}, "", true,
         true, true, false, false, false},
        // Without the power the section shows what is marked, its buttons disabled.
        {"viewer without the power", {{"relation", "enemy"}, {"mark", "friendly"}}, "GV", false,
         true, true, true, false, false},
    };
    for (const auto& c : cases) {
        auto o = desk::playerProfileOffers(c.prof, c.myEmpire, c.mayMark);
        EXPECT_EQ(o.report, c.report) << c.what;
        EXPECT_EQ(o.write, c.write) << c.what;
        // Chat has no column of its own in the table: it is offered exactly when writing a letter
        // is.
        EXPECT_EQ(o.chat, c.write) << c.what;
        EXPECT_EQ(o.marks, c.marks) << c.what;
        EXPECT_EQ(o.mark, c.mark) << c.what;
        EXPECT_EQ(o.unmark, c.unmark) << c.what;
    }
}

TEST(RankRules, AnEmpireProfileShowsJoiningOnlyWhenPrivateAndNoReportMarkOnTheOwn) {
    using row = desk::profileRow;
    json ep = {{"tag", "nr"}, {"name", "Northreach"}, {"leader", "Mira"}, {"members", 3},
               {"score", 3300}, {"power", 4950.5}, {"private", false}};
    // 4950.5 lies halfway and comes out as 4950, its even neighbour; rounding halves up would give
    // 4951.
    EXPECT_EQ(desk::empireProfileRows(ep),
              (std::vector<row>{{"Leader", "Mira"}, {"Members", "3"}, {"Score", "3300"}, {"Power", "4950"}}));
    ep["private"] = true;
    EXPECT_EQ(desk::empireProfileRows(ep).back(), (row{"Joining", "by invitation only"}));
    // Tags are compared without regard to capitals, so "nr", "NR" and "nR" are one empire. A
    // viewer in no empire has an empty tag, which matches none, and may report.
    EXPECT_FALSE(desk::empireReportable(ep, "NR"));
    EXPECT_FALSE(desk::empireReportable(ep, "nR"));
    EXPECT_TRUE(desk::empireReportable(ep, "GV"));
    EXPECT_TRUE(desk::empireReportable(ep, ""));
}

// Tests drive the real window against a port that records what it is asked. Web calls land in
// port.calls and orders in port.orders with their callbacks in port.orderDone; nothing is answered
// until a test does it, which lets the tests choose the order of answers. socialPeek gives access
// to the tab's inner state.
class RankWindow : public socialtest::StubWindow {
protected:
    desk::rankTab& rank() { return desk::socialPeek::rank(*win); }
    // The world's answer to the newest call, or to the newest order.
    void answer(json a) { port.calls.back().done(a, platform::Error()); }
    // Players' profiles come back through an order's callback with a game::Result, unlike empires,
    // which come through a web call. An order must have been made before this is called, since
    // back() on an empty vector is undefined.
    void profileAnswer(json prof) {
        game::Result r;
        r.OK = true;
        r.Data = std::move(prof);
        port.orderDone.back()(r);
    }
};

// The steps form one walk through the same window, so each starts from the state the previous one
// left. The view changes when an answer arrives, not when a profile is asked for, and back holds a
// list, never a profile: from Mira to her empire it stays "empires".
TEST_F(RankWindow, EveryWayIntoAProfileLeavesTheListItCameFromUnderneathIt) {
    struct step {
        std::string what;
        std::function<void()> act;
        std::string view, back;
        std::string request;  // the one world call made ("" for none, "*" any; an order is not one)
    };
    const json mira = {{"id", 8}, {"handle", "Mira"}, {"empire", "NR"}};
    // The slash in the tag must reach the request as %2F. The same record also answers the later
    // request for "NR", so the landing of an answer does not depend on the tag inside it.
    const json nr = {{"tag", "N/S"}, {"name", "North/South"}};
    step steps[] = {
        {"the tab opens", [&] { win->setSocialTab(desk::socRank); }, "players", "", "/api/ranking?limit=100"},
        {"Empires", [&] { win->rankings().rankShow("empires"); }, "empires", "", "/api/ranking/empires?limit=100"},
        {"a player of it", [&] { win->rankings().rankPlayer(8); }, "empires", "", ""},
        // Opening the tab for the profile loads the list underneath again.
        {"the profile arrives", [&] { profileAnswer(mira); }, "player", "empires", "/api/ranking/empires?limit=100"},
        {"their empire", [&] { win->rankings().rankEmpire("N/S"); }, "player", "empires", "/api/empires/N%2FS"},
        {"it arrives", [&] { answer(nr); }, "empire", "empires", ""},
        {"the Chat tab", [&] { win->setSocialTab(desk::socChat); }, "empire", "empires", "*"},
        {"Rankings again keeps the profile", [&] { win->setSocialTab(desk::socRank); }, "empire", "empires", ""},
        {"a member from the roster", [&] { win->rankings().rankPlayer(9); }, "empire", "empires", ""},
        {"and the profile", [&] { profileAnswer({{"id", 9}, {"handle", "Oswin"}}); }, "player", "empires", ""},
        {"Back", [&] { win->rankings().rankShow(rank().back); },
          "empires", "empires", "/api/ranking/empires?limit=100"},
        {"Directory", [&] { win->rankings().rankShow("directory"); },
          "directory", "empires", "/api/empires?page=1&per_page=20"},
        {"an empire of it", [&] { win->rankings().rankEmpire("NR"); }, "directory", "directory", "/api/empires/NR"},
        {"it arrives", [&] { answer(nr); }, "empire", "directory", ""},
        {"Back", [&] { win->rankings().rankShow(rank().back); },
          "directory", "directory", "/api/empires?page=1&per_page=20"},
    };
    for (auto& s : steps) {
        // The count is taken before the step, so the checks below see just the calls this step
        // made. A step marked "*" skips them.
        const std::size_t before = port.calls.size();
        s.act();
        EXPECT_EQ(rank().view, s.view) << s.what;
        EXPECT_EQ(rank().back, s.back) << s.what;
        if (s.request == "*") continue;
        if (s.request.empty()) {
            EXPECT_EQ(port.calls.size(), before) << s.what;
        } else {
            // ASSERT rather than EXPECT: without a new call, back() would be the call of an
            // earlier step and the checks after it would mislead.
            ASSERT_EQ(port.calls.size(), before + 1) << s.what;
            EXPECT_EQ(port.calls.back().method, "GET") << s.what;
            EXPECT_EQ(port.calls.back().path, s.request) << s.what;
        }
    }
    // Just the two rankPlayer steps send orders; the empires opened on the way do not add to them.
    EXPECT_EQ(port.orders.size(), 2u);
    EXPECT_EQ(port.orders[0].first, "profile");
}

TEST_F(RankWindow, AProfileWithNoListRememberedReturnsToThePlayers) {
    // A name link elsewhere: the tab has never been shown.
    win->rankings().openProfile(0, "Mira");
    ASSERT_EQ(port.orders.size(), 1u);
    // An id of 0 means that the player is known by name alone, so the order carries "to". With an
    // id it carries "to_id" instead, as the marking test shows.
    EXPECT_EQ(json(port.orders[0].second).dump(), R"({"to":"Mira"})");
    profileAnswer({{"id", 8}, {"handle", "Mira"}});
    EXPECT_EQ(rank().view, "player");
    EXPECT_EQ(rank().back, "players");
    EXPECT_TRUE(desk::socialPeek::soc(*win).open);
    EXPECT_EQ(desk::socialPeek::soc(*win).tab, desk::socRank);
    // The ranking of players loads underneath; its button is lit while the profile shows.
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].path, "/api/ranking?limit=100");
    EXPECT_EQ(rank().listOn(), "players");
    // A refusal changes nothing here and tells why in a toast.
    win->rankings().openProfile(99, "");
    // OK is left unset, which makes this a refusal. The toast shows the Message written for
    // people, not the Error code.
    game::Result no;
    no.Error = "not_found";
    no.Message = "There is no such player.";
    port.orderDone.back()(no);
    EXPECT_EQ(rank().prof["handle"], "Mira");
    EXPECT_EQ(port.toasts, std::vector<std::string>{"There is no such player."});
}

// A profile's answer shows only while it is the newest profile asked for and
// the window still shows the view it was asked from; in order, it shows.
TEST_F(RankWindow, AProfileAnswerLandsOnlyOnTheViewThatAskedForIt) {
    // These are functions, not stored references, because the loop below replaces the window for
    // every case and a reference taken here would dangle. The return type is spelled out, as a
    // lambda would otherwise return a copy.
    auto rankings = [&]() -> desk::socialRankings& { return win->rankings(); };
    auto mail = [&]() -> desk::mailTab& { return desk::socialPeek::mail(*win); };
    // The world answers its newest call to path, or order i.
    auto empireAnswer = [&](const std::string& tag) {
        // Searched from the newest backwards by path, since opening the tab loads a list too and
        // the last call need not be the empire's. The return leaves the loop at once, so the
        // iterator is not used after the callback has run.
        for (auto c = port.calls.rbegin(); c != port.calls.rend(); ++c)
            if (c->path == desk::rankEmpirePath(tag)) return c->done({{"tag", tag}, {"name", tag + "land"}}, {});
        ADD_FAILURE() << "no call for " << tag;
    };
    // Orders are picked by their position, so a test can answer the second before the first. at()
    // throws if there is no such order, instead of reading past the end.
    auto playerAnswer = [&](std::size_t i, std::int64_t id) {
        game::Result r;
        r.OK = true;
        r.Data = {{"id", id}, {"handle", "P" + std::to_string(id)}};
        port.orderDone.at(i)(r);
    };
    auto reading = [&] {
        win->openSocial(desk::socMail);
        win->mail().mailRead(5001);
        port.calls.back().done({{"id", 5001}, {"from", "P8"}, {"from_id", 8}}, {});
    };
    // Wraps a way of opening a letter so that it also leaves some text in it. The inner lambda
    // captures open by value, because it runs long after this call has returned and its parameter
    // is gone.
    auto writing = [&](std::function<void()> open) {
        return [&, open] {
            open();
            mail().body->text = "half a letter";
        };
    };
    // The view is compared when the case ends on the Rankings tab; for the others it stays empty
    // and unused. An empty shown means that no profile may have landed, even out of sight behind
    // another tab.
    struct lateCase {
        std::string what;
        std::vector<std::function<void()>> steps;
        int tab;
        std::string view, shown;  // the Rankings view after, and the profile's tag or handle ("" for none)
        bool composing = false;
    } cases[] = {
        {"empire A then B, A answered last",
         {[&] { win->openSocial(desk::socRank); }, [&] { rankings().rankEmpire("A"); },
          [&] { rankings().rankEmpire("B"); }, [&] { empireAnswer("B"); }, [&] { empireAnswer("A"); }},
         desk::socRank, "empire", "B"},
        {"player 8 then 9, 8 answered last",
         {[&] { win->openSocial(desk::socRank); }, [&] { rankings().rankPlayer(8); },
          [&] { rankings().rankPlayer(9); }, [&] { playerAnswer(1, 9); }, [&] { playerAnswer(0, 8); }},
         desk::socRank, "player", "P9"},
        {"an empire from a profile, then Back before its answer",
         {[&] { win->openSocial(desk::socRank); }, [&] { rankings().rankPlayer(8); }, [&] { playerAnswer(0, 8); },
          [&] { rankings().rankEmpire("A"); }, [&] { rankings().rankShow(rank().back); }, [&] { empireAnswer("A"); }},
         desk::socRank, "players", ""},
        {"a player, then another list before its answer",
         {[&] { win->openSocial(desk::socRank); }, [&] { rankings().rankPlayer(8); },
          [&] { rankings().rankShow("directory"); }, [&] { playerAnswer(0, 8); }},
         desk::socRank, "directory", ""},
        {"a name in the chat, then Messages and a letter begun",
         {[&] { win->openSocial(desk::socChat); }, [&] { rankings().openProfile(8, "P8"); },
          writing([&] {
              // Changing the tab leaves the view the name was clicked in. When the profile then
              // arrives it must not switch to Rankings, or the half-written letter would vanish
              // from under the player.
              win->setSocialTab(desk::socMail);
              win->mail().mailWrite("Ivo", "Hello", 0);
          }),
          [&] { playerAnswer(0, 8); }},
         desk::socMail, "", "", true},
        {"a sender's name in a message, then Reply",
         {reading, [&] { rankings().openProfile(8, "P8"); },
          writing([&] { win->mail().mailWrite("P8", "Re: T", 5001); }), [&] { playerAnswer(0, 8); }},
         desk::socMail, "", "", true},
        {"a name on the map, then the window opened",
         {[&] { rankings().openProfile(8, "P8"); }, [&] { win->openSocial(desk::socChat); },
          [&] { playerAnswer(0, 8); }},
         desk::socChat, "", ""},
        // In order, as before: the profile shows over the list, from wherever it was asked.
        {"in order, from the list",
         {[&] { win->openSocial(desk::socRank); }, [&] { rankings().rankEmpire("A"); }, [&] { empireAnswer("A"); }},
         desk::socRank, "empire", "A"},
        {"in order, from a message",
         {reading, [&] { rankings().openProfile(8, "P8"); }, [&] { playerAnswer(0, 8); }},
         desk::socRank, "player", "P8"},
        {"in order, from the map",
         {[&] { rankings().openProfile(8, "P8"); }, [&] { playerAnswer(0, 8); }}, desk::socRank, "player", "P8"},
    };
    for (auto& c : cases) {
        // Each case needs a new window, an empty port and fresh widget state. Orders are answered
        // by index, so with orders left over from an earlier case, index 0 would answer the wrong
        // one. SetUp is called by hand because gtest runs it just once per test.
        win.reset();
        port = socialtest::stubPort{};
        desk::ui().kit = desk::kitState{};
        SetUp();
        for (auto& s : c.steps) s();
        EXPECT_EQ(desk::socialPeek::soc(*win).tab, c.tab) << c.what;
        const std::string view = rank().view;
        if (c.tab == desk::socRank) {
            EXPECT_EQ(view, c.view) << c.what;
        }
        const bool profile = view == "player" || view == "empire";
        EXPECT_EQ(profile, !c.shown.empty()) << c.what << ": " << view;
        if (profile) {
            // An empire's record is kept in ep and known by its tag, a player's in prof and known
            // by the handle, so the view decides where to look.
            EXPECT_EQ(platform::js(view == "empire" ? rank().ep : rank().prof, view == "empire" ? "tag" : "handle"),
                      c.shown)
                << c.what;
        }
        EXPECT_EQ(mail().compose, c.composing) << c.what;
        if (c.composing) {
            EXPECT_EQ(mail().body->text, "half a letter") << c.what;
        }
    }
}

TEST_F(RankWindow, ListAnswersFillOnlyTheirOwnListAndFailuresChangeNothing) {
    win->setSocialTab(desk::socRank);
    win->rankings().rankShow("empires");
    // A page of 0 stands for a counter never set; showing the directory must raise it to 1 in the
    // state too, not just in the request, or the pager would count on from 0.
    desk::socialPeek::rank(*win).dirPage = 0;
    win->rankings().rankShow("directory");
    ASSERT_EQ(port.calls.size(), 3u);
    EXPECT_EQ(port.calls[2].path, "/api/empires?page=1&per_page=20");
    EXPECT_EQ(rank().dirPage, 1);
    // Answered out of order, each fills its own field.
    port.calls[2].done({{"empires", json::array()}, {"page", 1}, {"pages", 3}}, platform::Error());
    // Call 0 is the players' list, 1 the empires' and 2 the directory's, in the order they were
    // asked for. The directory is on screen, yet the late players' answer still fills its own
    // list.
    port.calls[0].done({{"ranking", {{{"rank", 1}, {"handle", "Ivo"}}}}}, platform::Error());
    EXPECT_EQ(rank().dir["pages"], 3);
    EXPECT_EQ(rank().players["ranking"][0]["handle"], "Ivo");
    EXPECT_TRUE(rank().empires.is_null());
    // A failed list stays null rather than becoming an empty object, and the status line carries
    // the error's text after a fixed opening.
    port.calls[1].done(json::object(), platform::Error::make("connection refused"));
    EXPECT_TRUE(rank().empires.is_null());
    EXPECT_TRUE(desk::socialPeek::soc(*win).bad);
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "The world could not be reached: connection refused");
    // An empire that fails to open does not open.
    win->rankings().rankEmpire("XX");
    port.calls.back().done(json::object(), platform::Error::make("timed out"));
    // The view moves to the empire on success alone, so after a timeout the directory is still
    // what shows.
    EXPECT_EQ(rank().view, "directory");
    EXPECT_TRUE(rank().ep.is_null());
}

// On the directory's page 3, "Next" and then "Previous" before the world
// answers (the pager's clicks: the page, then the list asked for): whichever
// answer comes last, the page asked for last shows, and an older page's
// failure says nothing.
TEST_F(RankWindow, OfTheDirectorysPagesAskedForTheNewestShowsWhateverComesLast) {
    win->setSocialTab(desk::socRank);
    auto page = [](int n) { return json{{"empires", json::array()}, {"page", n}, {"pages", 5}}; };
    auto turnTo = [&](int n) {
        rank().dirPage = n;
        win->rankings().rankShow("directory");
    };
    const platform::Error good, failed = platform::Error::make("timed out");
    struct Case {
        const char* what;
        bool newerFirst;  // the page asked for last (2) answers before the one asked for first (4)
        bool olderFails;
    };
    for (const Case c : {Case{"page 2 first", true, false}, Case{"page 4 first", false, false},
                         Case{"page 2, then page 4 fails", true, true}, Case{"page 4 fails first", false, true}}) {
        // All four cases start from page 3 shown, so a result of 2 at the end can only come from
        // this round's answers.
        turnTo(3);
        port.calls.back().done(page(3), good);
        ASSERT_EQ(rank().dir["page"], 3) << c.what;
        // Emptied so that the check at the end sees only what this case's answers put there.
        desk::socialPeek::soc(*win).msg.clear();
        // Index of the first call made from here on: next is the request for page 4, next + 1 the
        // one for page 2. Both go out at once, as turning the page does not wait for an answer.
        const std::size_t next = port.calls.size();
        turnTo(4);
        turnTo(2);
        ASSERT_EQ(port.calls.size(), next + 2) << c.what;
        EXPECT_EQ(port.calls[next + 1].path, "/api/empires?page=2&per_page=20") << c.what;
        auto older = [&] { port.calls[next].done(c.olderFails ? json::object() : page(4), c.olderFails ? failed : good); };
        auto newer = [&] { port.calls[next + 1].done(page(2), good); };
        // The comma runs the left call to its end before the right one, so the order of the
        // answers is certain.
        if (c.newerFirst) newer(), older();
        else older(), newer();
        EXPECT_EQ(rank().dir["page"], 2) << c.what;
        EXPECT_EQ(desk::socialPeek::soc(*win).msg, "") << c.what;
    }
}

// A long ranking fills its table over a few frames, a few thousand rows a
// frame, the rows done so far showing meanwhile; then a click opens a row.
TEST_F(RankWindow, ALongRankingIsBuiltOverAFewFrames) {
    // Laying out the table measures text, so the font has to be loaded first; ASSERT stops the
    // test here if it is not.
    ASSERT_TRUE(desk::loadFontOnce());
    win->openSocial(desk::socRank);
    json rows = json::array();
    // Ids run from 100 to 10099, so a player's id tells the row: id minus 100.
    for (int i = 0; i < 10000; ++i) rows.push_back({{"rank", i + 1}, {"player", 100 + i}, {"handle", "P" + std::to_string(i)}});
    answer({{"ranking", rows}});
    desk::Image img(1280, 720);
    // One frame in the order it needs: the click is captured before the window draws, and the
    // tick's input ends after it. A click put in before frame() is therefore seen by that draw.
    auto frame = [&] {
        desk::captureClick();
        desk::ui().kit.update();
        img.fill(desk::colBG);
        win->drawSocial(*g, img);
        desk::endFrame();
        platform::gfx::input().endTick();
    };
    // A reference, so the counts read below are those of the live table after each frame, not of a
    // copy made now.
    const auto& kept = rank().playerRows;
    frame();
    EXPECT_LT(kept.rows.size(), 10000u) << "the first frame builds a share";
    EXPECT_LT(kept.laid.shown.tops.size(), 10001u) << "and lays out a share";
    int frames = 1;
    // Finished at 10001 tops, one more than there are rows. The bound of 100 frames keeps a table
    // that never completes from hanging the test.
    for (; kept.laid.shown.tops.size() < 10001 && frames < 100; ++frames) frame();
    EXPECT_EQ(kept.rows.size(), 10000u);
    EXPECT_EQ(kept.laid.shown.tops.size(), 10001u);
    // The division rounds up: with a share of 4000 rows, for example, (10000 + 3999) / 4000 gives
    // 3 frames. Fewer would mean that some frame did more than its share.
    EXPECT_GE(frames, int((10000 + desk::tableRowSteps - 1) / desk::tableRowSteps)) << "built a share a frame";
    // A single build over all those frames: drawing again continues the work and does not start it
    // over.
    EXPECT_EQ(kept.builds, 1u);
    // At the end of the list, its last row opens that player.
    desk::ui().kit.scroll("soc.rank").y = 1e9;
    // The scroll was set far past the end; this frame brings the list's last rows on screen before
    // the click is aimed at them.
    frame();
    const desk::rect r = win->socialRect(*g);
    platform::gfx::input().click(int(r.x + 200), int(r.y + r.h - 120));
    frame();
    ASSERT_EQ(port.orders.size(), 1u);
    EXPECT_EQ(port.orders[0].first, "profile");
    // Which row lies 120 pixels above the bottom edge depends on the layout, so any of the last 20
    // passes: 100 + 9980 is 10080, and the last id is 10099.
    EXPECT_GE(json(port.orders[0].second)["to_id"].get<std::int64_t>(), 100 + 9980);
}

// The mark buttons follow the viewer's powers as the empire's record gives them; a record
// not yet asked for is asked for once, and until it comes the world decides.
TEST_F(RankWindow, MarkButtonsFollowTheViewersDiplomacyPower) {
    // The test and the port share this player, so emptying Empire at the end is seen by the window
    // without setting it again.
    auto me = std::make_shared<game::Player>();
    me->Handle = "Ivo";
    me->Empire = "NR";
    port.me = me;
    EXPECT_TRUE(win->rankings().mayMark());
    // Asked twice before any answer: the button stays enabled, and the second question must not
    // send a second request.
    EXPECT_TRUE(win->rankings().mayMark());
    ASSERT_EQ(port.calls.size(), 1u);
    EXPECT_EQ(port.calls[0].path, "/api/empire");
    // The letter D in my_powers decides: "IK" refuses and "ID" allows. The tag is matched without
    // regard to capitals, so "nr" is still the viewer's own empire and its empty powers refuse.
    struct row {
        json empire;
        bool may;
    } rows[] = {
        {{{"tag", "NR"}, {"my_powers", "IK"}}, false},
        {{{"tag", "nr"}, {"my_powers", ""}}, false},
        {{{"tag", "NR"}, {"my_powers", "ID"}}, true},
        // A record of an empire the player has left since says nothing of the powers now.
        {{{"tag", "GV"}, {"my_powers", ""}}, true},
    };
    // Each record as the empire's next load brings it.
    for (const auto& r : rows) {
        // The first record answers the call mayMark made above; the later rows each need a reload
        // first. That makes four calls for four rows, which the count after the loop relies on.
        if (&r != rows) win->empire().empireReload();
        port.calls.back().done({{"empire", r.empire}}, platform::Error());
        EXPECT_EQ(win->rankings().mayMark(), r.may) << r.empire.dump();
    }
    EXPECT_EQ(port.calls.size(), std::size(rows)) << "no load of mayMark's own once a record is there";
    // With no empire there is nothing to mark for, and the answer is no, whatever record is still
    // held.
    me->Empire = "";
    EXPECT_FALSE(win->rankings().mayMark());
}

TEST_F(RankWindow, MarkingSaysSoAndAsksForTheProfileAgain) {
    win->setSocialTab(desk::socRank);
    win->rankings().rankMark(8, "Mira", "do_not_attack");
    ASSERT_EQ(port.calls.size(), 2u);
    EXPECT_EQ(port.calls[1].method, "POST");
    EXPECT_EQ(port.calls[1].path, "/api/empire/mark");
    // The body's keys come out in alphabetical order, as nlohmann's json sorts them, so the
    // comparison with a fixed text holds.
    EXPECT_EQ(port.calls[1].body->dump(), R"({"mark":"do_not_attack","player_id":8})");
    // The profile is not asked for until the mark is confirmed; asked for earlier, it could come
    // back with the old mark.
    EXPECT_TRUE(port.orders.empty());
    answer(json::object());
    // The status line gives the mark's raw name with its underscores, unlike the profile's row,
    // which shows it with spaces.
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "Mira is marked \"do_not_attack\".");
    ASSERT_EQ(port.orders.size(), 1u);
    EXPECT_EQ(json(port.orders[0].second).dump(), R"({"to_id":8})");
    // The profile's return chooses the tab again, which empties the status line.
    profileAnswer({{"id", 8}, {"handle", "Mira"}, {"mark", "do_not_attack"}});
    EXPECT_EQ(desk::socialPeek::soc(*win).msg, "");
    EXPECT_EQ(rank().prof["mark"], "do_not_attack");
}

}  // namespace
