// The Empire and Forum tabs against the local world: joining, requests
// refused for want of a power, fields that keep what a refusal did not take,
// the forum's pages and the steps after each post.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "desk/social/empire.hpp"
#include "desk/social/forum.hpp"
#include "desk/ui/textarea.hpp"
#include "common/social_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using nlohmann::json;

class EmpireTab : public Social {
protected:
    fake::WorldEmpires& realm() { return world->empires(); }
    const json& answer() { return *desk::socialPeek::empire(*social()).data; }
    const json& mine() { return answer()["empire"]; }
    void openEmpire() {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socEmpire));
        ASSERT_TRUE(until([&] { return desk::socialPeek::empire(*social()).loaded; }));
    }
    // Runs act (clicks that send a request) and waits for its answer and the tab's reload after a success.
    void run(const std::function<void()>& act) {
        const std::uint64_t said = status().said;
        auto before = desk::socialPeek::empire(*social()).data;
        act();
        ASSERT_TRUE(until([&] {
            return status().said > said && (status().bad || desk::socialPeek::empire(*social()).data != before);
        }));
    }
    json lastBody(const std::string& path) {
        auto rs = srv.requests(path);
        return rs.empty() ? json() : rs.back().json();
    }
    std::string field(const std::string& id) { return ui().kit.fields[id].value; }
    // Clicks a button of the tab, wheeled through from its top.
    void press(const std::string& label, std::size_t n = 0) { clickInTab(label, n); }
    // Answers the kit's question with its confirming button's key.
    void confirmAsk() {
        ASSERT_TRUE(ui().kit.modal.has_value()) << "no question";
        key(gfx::Key::Enter);
        ASSERT_FALSE(ui().kit.modal.has_value());
    }
    // Declares war on what the war field holds, answering its question.
    void declareWar() {
        ASSERT_NO_FATAL_FAILURE(press("Declare war"));
        ASSERT_NO_FATAL_FAILURE(confirmAsk());
    }
};

TEST_F(EmpireTab, AnInvitationAcceptedByItsSixtyFourBitIdJoinsTheEmpire) {
    enterVillage();
    openEmpire();
    ASSERT_TRUE(mine().empty());
    const json& invs = answer()["invitations"];
    ASSERT_EQ(invs.size(), 2u);
    EXPECT_EQ(invs[0]["tag"], "NR");
    const std::uint64_t nr = desk::idOf(invs[0]["empire"]);
    ASSERT_EQ(nr, 5000000001ULL);
    // The first invitation's Accept.
    run([&] { press("Accept", 0); });
    EXPECT_FALSE(desk::socialPeek::soc(*social()).bad) << desk::socialPeek::soc(*social()).msg;
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "You joined the empire.");
    EXPECT_EQ(srv.requests("/api/empire/accept").back().body, R"({"empire":5000000001})");
    EXPECT_EQ(mine()["tag"], "NR");
    // The fresh player record names the empire: the Forum tab shows.
    ASSERT_TRUE(until([&] { return social()->myEmpire() == "NR"; }));
    EXPECT_TRUE(social()->socTabShown(desk::socForum));
    // Leaving asks nothing of the world but the request; the founding view comes back.
    run([&] {
        press("Leave the empire");
        confirmAsk();
    });
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "You left the empire.");
    EXPECT_TRUE(mine().empty());
    ASSERT_TRUE(until([&] { return social()->myEmpire().empty(); }));
}

TEST_F(EmpireTab, ARefusedRequestKeepsWhatWasTypedAndASuccessEmptiesIt) {
    realm().join(7, "NR", "ID", false);
    enterVillage();
    openEmpire();
    // The world takes I, D away after the tab loaded: it refuses, the fields keep the text.
    realm().join(7, "NR", "", false);
    fillField("emp.invite", "  Ivo ");
    run([&] { press("Invite"); });
    EXPECT_TRUE(desk::socialPeek::soc(*social()).bad);
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "You lack the power to do that");
    EXPECT_EQ(field("emp.invite"), "  Ivo ");
    fillField("emp.war", "GV");
    run([&] { declareWar(); });
    EXPECT_TRUE(desk::socialPeek::soc(*social()).bad);
    EXPECT_EQ(field("emp.war"), "GV");

    realm().join(7, "NR", "ID", false);
    run([&] { press("Invite"); });
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "Invitation sent to Ivo.");
    EXPECT_EQ(lastBody("/api/empire/invite"), json({{"player", "Ivo"}}));
    EXPECT_EQ(field("emp.invite"), "");
    ASSERT_EQ(mine()["invites"].size(), 1u);
    EXPECT_EQ(mine()["invites"][0]["handle"], "Ivo");
    // An unknown tag: the world says so, the typed tags stay to be mended.
    fillField("emp.ptags", " SH , ZZ ,");
    run([&] { press("Propose it"); });
    EXPECT_TRUE(desk::socialPeek::soc(*social()).bad);
    EXPECT_EQ(field("emp.ptags"), " SH , ZZ ,");
    EXPECT_EQ(lastBody("/api/empire/pact/create"), json({{"kind", "alliance"}, {"tags", {"SH", "ZZ"}}}));
    fillField("emp.pinv.6000000007", "ZZ");
    run([&] { press("Invite to the pact"); });
    EXPECT_TRUE(desk::socialPeek::soc(*social()).bad);
    EXPECT_EQ(field("emp.pinv.6000000007"), "ZZ");
    fillField("emp.pinv.6000000007", " GV ");
    run([&] { press("Invite to the pact"); });
    EXPECT_FALSE(desk::socialPeek::soc(*social()).bad) << desk::socialPeek::soc(*social()).msg;
    EXPECT_EQ(field("emp.pinv.6000000007"), "");
    EXPECT_EQ(lastBody("/api/empire/pact/invite"), json({{"pact", 6000000007ULL}, {"tag", "GV"}}));
    // K for the reload after the war, taken away again by the world before the removal below.
    realm().join(7, "NR", "IDK", false);
    run([&] { declareWar(); });
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "War declared on [GV].");
    EXPECT_EQ(field("emp.war"), "");
    ASSERT_EQ(mine()["diplomacy"].size(), 1u);
    // Without K the world will not remove a member either.
    realm().join(7, "NR", "ID", false);
    ASSERT_NO_FATAL_FAILURE(press("Oswin"));
    run([&] {
        press("Remove from the empire");
        confirmAsk();
    });
    EXPECT_TRUE(desk::socialPeek::soc(*social()).bad);
    EXPECT_EQ(mine()["roster"].size(), 4u);
}

// While a field's request is out its text stays and its button waits: a
// second press (or Enter) sends nothing more.
TEST_F(EmpireTab, AFieldsRequestGoesOnceWhileItIsOut) {
    realm().join(7, "NR", "ID", false);
    enterVillage();
    openEmpire();
    struct row {
        const char* field;
        const char* path;
        const char* button;
    };
    const row rows[] = {
        {"emp.invite", "/api/empire/invite", "Invite"},
        {"emp.war", "/api/empire/relation", "Declare war"},
        {"emp.pinv.6000000007", "/api/empire/pact/invite", "Invite to the pact"},
        {"emp.ptags", "/api/empire/pact/create", "Propose it"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.field);
        auto arrived = std::make_shared<std::atomic<int>>(0);
        auto release = std::make_shared<std::promise<void>>();
        srv.route("POST", r.path, [arrived, go = release->get_future().share()](const fake::Request&) {
            ++*arrived;
            go.wait_for(std::chrono::seconds(10));
            return fake::Reply::json(200, {{"ok", true}});
        });
        fillField(r.field, "GV");
        const std::uint64_t said = status().said;
        // A press; the war's question answered when it asks.
        auto send = [&] {
            press(r.button);
            if (ui().kit.modal) key(gfx::Key::Enter);
        };
        send();
        ASSERT_TRUE(until([&] { return arrived->load() == 1; }));
        EXPECT_FALSE(social()->empire().empFieldFree(r.field));
        send();
        EXPECT_FALSE(ui().kit.modal.has_value()) << "the waiting button asks nothing";
        if (std::string(r.field) == "emp.invite") {
            // Enter in the field sends what it holds, but not while the request is out.
            focusField(r.field);
            key(gfx::Key::Enter);
        }
        tick();
        EXPECT_EQ(field(r.field), "GV");  // kept while out: nothing typed is lost
        release->set_value();
        ASSERT_TRUE(until([&] { return status().said > said; }));
        EXPECT_FALSE(desk::socialPeek::soc(*social()).bad) << desk::socialPeek::soc(*social()).msg;
        EXPECT_EQ(arrived->load(), 1);
        EXPECT_EQ(field(r.field), "");
        EXPECT_TRUE(social()->empire().empFieldFree(r.field));
    }
}

TEST_F(EmpireTab, EnterInTheInvitationFieldSendsTheTrimmedNameOnly) {
    realm().join(7, "NR", "I", false);
    enterVillage();
    openEmpire();
    fillField("emp.invite", "   ");
    key(gfx::Key::Enter);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_TRUE(srv.requests("/api/empire/invite").empty());
    fillField("emp.invite", "  Ivo  ");
    EXPECT_EQ(saidAfter([&] { key(gfx::Key::Enter); }), "Invitation sent to Ivo.");
    ASSERT_EQ(srv.requests("/api/empire/invite").size(), 1u);
    EXPECT_EQ(lastBody("/api/empire/invite"), json({{"player", "Ivo"}}));
    EXPECT_EQ(field("emp.invite"), "");
}

TEST_F(EmpireTab, PactsMarksAndPowersGoByTheIdsTheWorldGave) {
    realm().join(7, "NR", "IDKRFPX", true);
    enterVillage();
    openEmpire();
    EXPECT_TRUE(mine()["is_leader"].get<bool>());
    // The pact's id is above 32 bits.
    run([&] {
        press("Leave");
        confirmAsk();
    });
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "Notice given.");
    EXPECT_EQ(srv.requests("/api/empire/pact/leave").back().body, R"({"pact":6000000007})");
    const json& pact = mine()["pacts"][0];
    EXPECT_EQ(desk::idOf(pact["id"]), 6000000007ULL);
    EXPECT_GT(pact["members"][0]["leaving"].get<std::int64_t>(), 0);
    // The player mark also names a tag; it is removed by the player's id and the empire mark stays.
    ASSERT_EQ(mine()["marks"].size(), 2u);
    run([&] { press("Remove", 0); });
    EXPECT_EQ(lastBody("/api/empire/mark"), json({{"player_id", 13}, {"mark", "none"}}));
    ASSERT_EQ(mine()["marks"].size(), 1u);
    EXPECT_EQ(desk::markLine(mine()["marks"][0]), "do not attack: [SH] Stonehold");
    // Powers typed in lower case with spaces reach the world as letters.
    ASSERT_NO_FATAL_FAILURE(press("Oswin"));
    fillField("emp.powers", " dk ");
    run([&] { press("Set powers"); });
    EXPECT_EQ(lastBody("/api/empire/powers"), json({{"player_id", 9}, {"powers", "DK"}}));
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "Powers set.");
    EXPECT_EQ(mine()["roster"][1]["powers"], "DK");
}

TEST_F(EmpireTab, AReloadLeavesTheFocusedMessageAlone) {
    realm().join(7, "NR", "IDKRFPX", true);
    enterVillage();
    openEmpire();
    EXPECT_EQ(field("emp.msg"), "Hold the river.");
    EXPECT_EQ(ui().kit.fields["emp.msg"].max, 300);
    // The tag to mark, then the message typed: the message holds the keyboard.
    fillField("emp.mtag", "SH");
    fillField("emp.msg", "March at dawn");
    // A mark set with a click (the click on a button keeps the focus) loads the tab again.
    auto before = desk::socialPeek::empire(*social()).data;
    ASSERT_NO_FATAL_FAILURE(press("Mark the empire friendly"));
    ASSERT_TRUE(until([&] { return desk::socialPeek::empire(*social()).data != before; }));
    EXPECT_FALSE(status().bad) << status().msg;
    EXPECT_EQ(ui().kit.focus, "emp.msg");
    EXPECT_EQ(field("emp.msg"), "March at dawn");
    // A click on nothing in the window's tab band: the message lets the keyboard go.
    const desk::rect sr = social()->socialRect(*g);
    clickAt(int(sr.x + sr.w * 0.68), int(sr.y + 24));
    ASSERT_EQ(ui().kit.focus, "");
    before = desk::socialPeek::empire(*social()).data;
    ASSERT_NO_FATAL_FAILURE(press("Mark the empire do not attack"));
    ASSERT_TRUE(until([&] { return desk::socialPeek::empire(*social()).data != before; }));
    EXPECT_EQ(field("emp.msg"), "Hold the river.");
}

class ForumTab : public EmpireTab {
protected:
    void openForum() {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socForum));
        ASSERT_TRUE(until([&] { return desk::socialPeek::forum(*social()).loaded; }));
    }
    const json& page() { return *desk::socialPeek::forum(*social()).data; }
    std::vector<std::string> targets(const std::string& path) {
        std::vector<std::string> out;
        for (const auto& r : srv.requests(path)) out.push_back(r.target);
        return out;
    }
    // Puts text in the compose view's text area: a click on the area, then keys.
    void writeForumText(const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(writeText(text));
        ASSERT_EQ(desk::socialPeek::forum(*social()).body->text, text);
    }
    // Waits for a topic answer other than before, asked for that topic and page.
    void waitTopic(const std::shared_ptr<const json>& before, std::uint64_t id, int page) {
        ASSERT_TRUE(until([&] {
            const auto& f = desk::socialPeek::forum(*social());
            return f.tdata != before && f.mode.empty();
        }));
        auto rs = srv.requests("/api/forum/topic/" + std::to_string(id));
        ASSERT_FALSE(rs.empty());
        EXPECT_EQ(rs.back().target, desk::forumTopicPath(id, page));
    }
};

TEST_F(ForumTab, APlayerInNoEmpireSendsNothing) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_FALSE(social()->socTabShown(desk::socForum));
    EXPECT_FALSE(ui().paneButtons.find("Forum")) << "no Forum tab to click";
    EXPECT_TRUE(srv.requests("/api/forum").empty());
    EXPECT_FALSE(desk::socialPeek::forum(*social()).loaded);
}

TEST_F(ForumTab, BrowsingComposingReplyingAndDeleting) {
    realm().join(7, "NR", "", false);
    enterVillage();
    ASSERT_TRUE(until([&] { return social()->myEmpire() == "NR"; }));
    openForum();
    EXPECT_EQ(targets("/api/forum"), std::vector<std::string>{"/api/forum?forum=0&page=1&per_page=20"});
    ASSERT_EQ(page()["forums"].size(), 2u);
    EXPECT_FALSE(page()["can_moderate"].get<bool>());
    // The General forum holds 25 topics: two pages.
    const auto root = desk::socialPeek::forum(*social()).data;
    ASSERT_NO_FATAL_FAILURE(press("General"));
    ASSERT_TRUE(until([&] { return desk::socialPeek::forum(*social()).data != root; }));
    ASSERT_NO_FATAL_FAILURE(press("Next"));
    ASSERT_TRUE(until([&] { return desk::socialPeek::forum(*social()).data && page()["page"] == 2; }));
    EXPECT_EQ(srv.requests("/api/forum").back().target, "/api/forum?forum=1&page=2&per_page=20");
    EXPECT_EQ(page()["pages"], 2);
    EXPECT_EQ(page()["topics"].size(), 5u);

    // The four checks send nothing.
    const auto& f = desk::socialPeek::forum(*social());
    clickButton("New topic");
    ASSERT_EQ(f.mode, "topic");
    fillField("forum.title", "   ");
    writeForumText("words");
    clickButton("Post");
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "A topic needs a title and a first post.");
    EXPECT_TRUE(desk::socialPeek::soc(*social()).bad);
    EXPECT_TRUE(srv.requests("/api/forum/topic").empty());

    // A new topic opens at its first page by the id the world gave.
    fillField("forum.title", " Harvest ");
    fillField("forum.desc", "");
    writeForumText(" Bring the carts. ");
    ASSERT_EQ(saidAfter([&] { clickButton("Post"); }), "Topic started.");
    EXPECT_EQ(lastBody("/api/forum/topic"),
              json({{"forum", 1}, {"title", "Harvest"}, {"desc", ""}, {"body", "Bring the carts."}}));
    waitTopic(nullptr, 2000, 1);
    EXPECT_EQ(f.topic, 2000u);
    EXPECT_EQ((*f.tdata)["topic"]["title"], "Harvest");
    const json& first = (*f.tdata)["posts"][0];
    EXPECT_TRUE(first["can_edit"].get<bool>());

    // A reply asks for the last page; the world answers with the page that holds it.
    clickButton("Reply");
    writeForumText("Two carts from me.");
    auto shown = f.tdata;
    clickButton("Post");
    waitTopic(shown, 2000, desk::forumLastPage);
    EXPECT_EQ(desk::socialPeek::soc(*social()).msg, "Reply posted.");
    EXPECT_EQ((*f.tdata)["page"], 1);
    EXPECT_EQ((*f.tdata)["posts"].size(), 2u);
    EXPECT_TRUE(f.body->text.empty());

    // Deleting the first post takes the topic with it and shows its forum.
    const std::uint64_t firstID = desk::idOf((*f.tdata)["posts"][0]["id"]);
    clickButton("Delete the topic");
    ASSERT_TRUE(ui().kit.modal.has_value());
    EXPECT_EQ(ui().kit.modal->text, "Delete the whole topic?\n\nThis cannot be taken back.");
    key(gfx::Key::Enter);
    ASSERT_TRUE(until([&] {
        return desk::socialPeek::soc(*social()).msg == "Deleted." && f.topic == 0 && f.data && page()["page"] == 1;
    }));
    EXPECT_EQ(lastBody("/api/forum/delete"), json({{"id", firstID}}));
    EXPECT_EQ(srv.requests("/api/forum").back().target, "/api/forum?forum=1&page=1&per_page=20");
    for (const auto& t : page()["topics"]) EXPECT_NE(t["title"], "Harvest");
}

// Another page asked for stays off the screen until its answer, and for good
// when that fails: meanwhile the page shown is the one its buttons act on.
// General holds the forum Trade and the topics Topic 1 and Topic 2.
TEST_F(ForumTab, ThePageShownIsTheOneItsButtonsActOnWhileAnotherIsOutOrFailed) {
    realm().join(7, "NR", "F", false);  // F: moderates the forum, so "Delete this forum" takes a click
    enterVillage();
    ASSERT_TRUE(until([&] { return social()->myEmpire() == "NR"; }));
    openForum();
    const auto& f = desk::socialPeek::forum(*social());
    const std::map<std::string, std::uint64_t> forums = {{"General", 1}, {"Trade", 3}},
                                                topics = {{"Topic 1", 1000}, {"Topic 2", 1001}};
    // The topic page's first line, "Back to the forum", is a link: clicked at its place.
    auto backToForum = [&] {
        const auto before = f.data;
        wheelToTop();
        clickAt(int(body().x + desk::panePadLeft + 10), int(body().y + 12 + 12));
        ASSERT_TRUE(until([&] { return f.topic == 0 && f.data != before && page()["title"] == "General"; }));
    };
    // From the page on screen, a post; the world gets it for what that page shows.
    auto postFromShown = [&] {
        for (int i = 0; i < 3; ++i) tick();
        const auto was = f.tdata;
        if (f.topic != 0) {
            ASSERT_TRUE(f.tdata);
            const std::string title = (*f.tdata)["topic"]["title"];
            ASSERT_NO_FATAL_FAILURE(press("Reply"));
            writeForumText("Count me in.");
            const std::size_t replies = srv.requests("/api/forum/reply").size();
            clickButton("Post");
            ASSERT_TRUE(until([&] { return srv.requests("/api/forum/reply").size() > replies; }));
            EXPECT_EQ(lastBody("/api/forum/reply")["topic"], topics.at(title)) << "a reply on " << title << "'s page";
            ASSERT_TRUE(until([&] { return f.tdata != was && f.mode.empty(); }));
            return;
        }
        ASSERT_TRUE(f.data);
        const std::string title = page()["title"];
        ASSERT_NO_FATAL_FAILURE(press("Delete this forum"));
        ASSERT_TRUE(ui().kit.modal.has_value());
        EXPECT_EQ(ui().kit.modal->text,
                  "Delete the forum \"" + title + "\" and everything in it?\n\nThis cannot be taken back.");
        ui().kit.modal->finish(false);
        ASSERT_NO_FATAL_FAILURE(press("New topic"));
        fillField("forum.title", "Harvest");
        writeForumText("Bring the carts.");
        const std::size_t started = srv.requests("/api/forum/topic").size();
        clickButton("Post");
        ASSERT_TRUE(until([&] { return srv.requests("/api/forum/topic").size() > started; }));
        EXPECT_EQ(lastBody("/api/forum/topic")["forum"], forums.at(title)) << "a new topic on " << title << "'s page";
        ASSERT_TRUE(until([&] { return f.tdata != was && f.mode.empty(); }));
    };
    {
        const auto root = f.data;
        ASSERT_NO_FATAL_FAILURE(press("General"));
        ASSERT_TRUE(until([&] { return f.data != root; }));
        // A topic's page shown once: its answer is kept.
        ASSERT_NO_FATAL_FAILURE(press("Topic 1"));
        ASSERT_TRUE(until([&] { return f.tdata != nullptr; }));
        ASSERT_NO_FATAL_FAILURE(backToForum());
    }
    struct Case {
        const char* what;
        std::string path;  // the request of the page asked for
        std::string row;   // General's row that asks for it
        bool fails;        // its answer is a failure, else it is held back
    };
    // The forums' pages fail last: every one of them fails from then on.
    const Case cases[] = {
        {"a forum's page out", "/api/forum", "Trade", false},
        {"a topic's page out", "/api/forum/topic/1001", "Topic 2", false},
        {"a topic's page failed", "/api/forum/topic/1001", "Topic 2", true},
        {"a forum's page failed", "/api/forum", "Trade", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::function<void()> release;
        if (c.fails) srv.reply("GET", c.path, fake::Reply::json(503, {{"error", "unavailable"}}));
        else release = holdRequests("GET", c.path);
        const std::size_t asked = srv.requests(c.path).size();
        const std::uint64_t said = status().said;
        ASSERT_NO_FATAL_FAILURE(press(c.row));
        ASSERT_TRUE(until([&] { return srv.requests(c.path).size() > asked; }));
        if (c.fails) {
            ASSERT_TRUE(until([&] { return status().said > said && status().bad; }));
        }
        ASSERT_NO_FATAL_FAILURE(postFromShown());
        if (release) release();
        if (&c != &cases[std::size(cases) - 1]) {
            ASSERT_NO_FATAL_FAILURE(backToForum());
        }
    }
}

// Tab goes through a new topic's title, its about line and its text, and
// round: what is typed after each Tab lands where it is meant to.
TEST_F(ForumTab, TabGoesThroughANewTopicsFieldsAndItsText) {
    realm().join(7, "NR", "", false);
    enterVillage();
    ASSERT_TRUE(until([&] { return social()->myEmpire() == "NR"; }));
    openForum();
    ASSERT_NO_FATAL_FAILURE(press("General"));
    ASSERT_TRUE(until([&] { return desk::socialPeek::forum(*social()).forum == 1u; }));
    ASSERT_NO_FATAL_FAILURE(press("New topic"));
    ASSERT_NO_FATAL_FAILURE(focusField("forum.title"));
    const auto& f = desk::socialPeek::forum(*social());
    for (const char* what : {"Watch rota", "Who stands when", "First post"}) {
        retype(what);
        key(gfx::Key::Tab);
    }
    EXPECT_EQ(field("forum.title"), "Watch rota");
    EXPECT_EQ(field("forum.desc"), "Who stands when");
    EXPECT_EQ(f.body->text, "First post");
    EXPECT_EQ(ui().kit.focus, "forum.title") << "round to the title";
    key(gfx::Key::Tab);  // about
    gfx::input().press(gfx::Key::ShiftLeft);
    key(gfx::Key::Tab);
    gfx::input().release(gfx::Key::ShiftLeft);
    EXPECT_EQ(ui().kit.focus, "forum.title") << "Shift+Tab goes back";
}

TEST_F(ForumTab, Screenshots) {
    QV_SHOTS_ONLY();
    enterVillage();
    openEmpire();
    tick();
    tick();
    shoot("social-empire-none.png");
    realm().join(7, "NR", "IDKRFPX", true);
    // The tab shown again loads the empire joined meanwhile; its message set with its button.
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    openEmpire();
    ASSERT_TRUE(until([&] { return !mine().empty(); }));
    fillField("emp.msg", "Hold the river.");
    run([&] { press("Set the message"); });
    // A member chosen in the roster, then the tab from its top.
    clickSocialButton("Oswin");
    // The tab turned with the wheel until it reaches target (or an end).
    auto turnTo = [&](double target) {
        const desk::rect r = social()->socialRect(*g);
        pointAt(int(r.x + r.w / 2), int(r.y + r.h / 2));
        for (int i = 0; i < 200; ++i) {
            const double at = ui().kit.scroll("soc.empire").y;
            if (at == target) break;
            const bool down = at < target;
            gfx::input().wheelY = down ? -1 : 1;
            tick();
            tick();
            const double now = ui().kit.scroll("soc.empire").y;
            if (now == at || (down ? now >= target : now <= target)) break;
        }
    };
    turnTo(0);
    tick();
    tick();
    shoot("social-empire-top.png");
    turnTo(700);
    tick();
    tick();
    shoot("social-empire-mid.png");
    turnTo(1400);
    tick();
    tick();
    shoot("social-empire-end.png");
    ASSERT_TRUE(until([&] { return social()->myEmpire() == "NR"; }));
    openForum();
    tick();
    tick();
    shoot("social-forum-root.png");
    const auto root = desk::socialPeek::forum(*social()).data;
    ASSERT_NO_FATAL_FAILURE(press("General"));
    ASSERT_TRUE(until([&] { return desk::socialPeek::forum(*social()).data != root; }));
    ASSERT_NO_FATAL_FAILURE(press("Topic 1"));
    ASSERT_TRUE(until([&] { return desk::socialPeek::forum(*social()).tdata != nullptr; }));
    tick();
    tick();
    shoot("social-forum-topic.png");
    clickSocialButton("Reply");
    writeForumText("Count me in.");
    tick();
    tick();
    shoot("social-forum-reply.png");
}

}  // namespace
}  // namespace socialtest
