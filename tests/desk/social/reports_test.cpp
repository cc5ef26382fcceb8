// Reports, the staff queue, profiles and castle names against the local world.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "core/game/names.hpp"
#include "desk/play/dialog.hpp"
#include "desk/social/moderation.hpp"
#include "desk/ui/formats.hpp"

#include "common/social_rig.hpp"
#include "common/map_stage.hpp"
#include "fake/util.hpp"
#include "platform/utf8.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using desk::rect;
using nlohmann::json;

class Moderation : public Social {
protected:
    fake::WorldChat& chat() { return world->chat(); }
    const desk::reportsTab& reps() const { return desk::socialPeek::reports(*social()); }
    const desk::rankTab& rankRec() const { return desk::socialPeek::rank(*social()); }
    // Whether the tab drawn in pane paneID holds a button with this label, all of it wheeled through.
    bool tabOffers(const std::string& label, const std::string& paneID) {
        wheelToTop();
        const desk::rect b = body();
        for (;;) {
            if (drawn(label)) return true;
            const double y = desk::ui().kit.scroll(paneID).y;
            pointAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
            gfx::input().wheelY = -1;
            tick();
            tick();
            if (desk::ui().kit.scroll(paneID).y == y) return bool(drawn(label));
        }
    }
    // The chat shows the channel key ending with line id, drawn at the foot of the pane.
    void markLastLine(const std::string& key, const json& id) {
        ASSERT_TRUE(until([&] {
            const auto& c = desk::socialPeek::chat(*social());
            const auto it = c.msgs.find(key);
            return c.key == key && it != c.msgs.end() && !it->second.empty() &&
                   it->second.back().ID == id.get<std::uint64_t>();
        }));
        // The pointer off the lines, so the list goes on to its end.
        const desk::rect r = social()->socialRect(*g);
        pointAt(int(r.x + 2), int(r.y + 2));
        tick();
        tick();
    }
    // A click on the report mark at the right end of the channel's last line.
    void clickLastLineMark() {
        const desk::rect b = body();
        const double rx = b.x + 232, rw = b.w - 232, paneBottom = b.y + b.h - 70;
        clickAt(int(rx + 14 + (rw - 36) - 22 + 9), int(paneBottom - 25) + 3);
    }
    // A click on the report mark a strip of area shows while the pointer rests
    // on it: the pointer moves down the area's right part until a mark shows
    // (up from its foot with upwards: the last of a list's lines that has one).
    void clickMarkIn(const desk::rect& area, bool upwards = false) {
        auto red = [&](int x, int y) {
            const desk::Color c = screen.at(x, y);
            return c == desk::Color{200, 46, 46, 255} || c == desk::Color{240, 64, 64, 255};
        };
        const int left = int(area.x + area.w) - 90, right = int(area.x + area.w);
        const int top = int(area.y) + 4, foot = int(area.y + area.h) - 4;
        for (int step = 0; top + step * 6 < foot; ++step) {
            const int y = upwards ? foot - step * 6 : top + step * 6;
            pointAt(int(area.x + area.w) - 120, y);
            tick();
            for (int my = std::max(int(area.y), y - 40); my < std::min(int(area.y + area.h), y + 40); ++my)
                for (int mx = left; mx < right; ++mx)
                    if (red(mx, my)) {
                        // The mark's tip: its middle is 9 pixels below.
                        clickAt(mx, my + 9);
                        return;
                    }
        }
        FAIL() << "no report mark";
    }
    // The mark on the side panel's header for another player's named building, clicked.
    void markRivalInSidePanel(const game::Entity& e) {
        ASSERT_EQ(cam().sel(), e.ID);
        const double x = side().x(g->w);
        pointAt(int(x + 40), 80);
        tick();
        clickAt(int(x + 274 + 9), 98 + 9);
        ASSERT_TRUE(dlg().isOpen());
        const auto now = session()->map().Get(e.ID);
        ASSERT_TRUE(now);
        EXPECT_EQ(dlg().shown()->lines[0], "Report this castle name (" + now->DisplayName() + ")?");
    }
    // Clicks the first button in the tab whose label holds part (a list's row, marked unread).
    void clickInTabHolding(const std::string& part) {
        std::string label;
        ASSERT_TRUE(until([&] {
            for (const auto& [l, r] : desk::ui().paneButtons.last)
                if (l.find(part) != std::string::npos) {
                    label = l;
                    return true;
                }
            return false;
        })) << "no button " << part;
        ASSERT_NO_FATAL_FAILURE(clickInTab(label));
    }
    // A report on the player's name, filed as another player would; the staff's
    // queue then offers their profile.
    void reportName(const std::string& handle) {
        ASSERT_TRUE(run("report", {{"kind", "player_name"}, {"ref", handle}}).OK);
    }
    // The queue shown, loaded and at rest (no load under way).
    void showQueue() {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socReports));
        ASSERT_TRUE(until([&] { return reps().loaded && !reps().busy; }));
    }
    // The player's profile, asked for with its button in the staff's queue (the
    // account a moderator's, the name reported); waits until it shows.
    void profileFromQueue(const std::string& handle) {
        ASSERT_NO_FATAL_FAILURE(showQueue());
        ASSERT_NO_FATAL_FAILURE(clickInTab("Profile of " + handle));
        ASSERT_TRUE(until([&] {
            const auto& r = rankRec();
            return r.view == "player" && desk::js(r.prof, "handle") == handle;
        }));
    }
    // Sends one order and waits for its result.
    game::Result run(const std::string& op, game::Fields fields) {
        std::optional<game::Result> got;
        ps->command(op, std::move(fields), [&](const game::Result& r) { got = r; });
        EXPECT_TRUE(until([&] { return got.has_value(); }));
        return got.value_or(game::Result{});
    }
    // Presses the dialog's button by label with the mouse: the dialog closes, then the action runs.
    void press(const std::string& label) {
        ASSERT_TRUE(dlg().isOpen());
        bool found = false;
        for (const auto& b : dlg().shown()->buttons) found |= b.label == label;
        ASSERT_TRUE(found) << label;
        tick();
        clickButton(label);
    }
    // Types text over the open dialog's input, then Enter.
    void typeInDialog(const std::string& text) {
        using K = gfx::Key;
        sendEvents(qvtest::joined({qvtest::withKey(K::ControlLeft, qvtest::tapKey(K::A)), qvtest::tapKey(K::Delete),
                                   qvtest::typedKeys(platform::utf8::decode(text)), qvtest::tapKey(K::Enter)}));
    }
    // The castle's name dialog, opened with its button in the side panel ("Rename"
    // once the castle has a name).
    void openNameDialog() {
        if (cam().sel() != 100) {
            ASSERT_NO_FATAL_FAILURE(selectThing(100));
        }
        clickListButton(castle().DisplayName().empty() ? "Name this castle" : "Rename");
        ASSERT_TRUE(dlg().isOpen());
    }
    // The other player's building at 20, 15 named "Rivalkeep" by the world, the
    // camera near it at 28 pixels a cell, where its label and mark show.
    void nameRivalInView(std::optional<game::Entity>& named) {
        for (const auto& e : session()->map().At(20, 15))
            if (e.Class == "building" && e.Owner == 8) named = e;
        ASSERT_TRUE(named);
        world->nameBuilding(named->ID, "Rivalkeep");
        ASSERT_TRUE(until([&] {
            auto e = session()->map().Get(named->ID);
            return e && e->DisplayName() == "Rivalkeep";
        }));
        zoomTo(28);
        ps->centreOn(named->X + 8, named->Y + 8);
        tick();
        tick();
    }
    game::Entity castle() { return session()->map().Get(100).value_or(game::Entity{}); }
    game::Entity rivalCastle() {
        game::Entity e;
        e.ID = 555;
        e.Class = "building";
        e.Owner = 8;
        e.Name = "Rivalkeep";
        return e;
    }
};

TEST_F(Moderation, ModeratorsHaveTwoFactorAndARoleHereOrAreSuperAdmins) {
    enter();
    struct Case {
        std::string what;
        bool account, twoFactor, super;
        std::int64_t level;
        bool want;
    } cases[] = {
        {"no account", false, false, false, 0, false},
        {"a player", true, true, false, 0, false},
        {"role 1 without two-factor", true, false, false, 1, false},
        {"role 1", true, true, false, 1, true},
        {"role 2", true, true, false, 2, true},
        {"super admin", true, true, true, 0, true},
        {"super admin without two-factor", true, false, true, 0, false},
    };
    for (const auto& c : cases) {
        if (c.account) signedInAs(c.twoFactor, c.level, c.super);
        else g->me.reset();
        EXPECT_EQ(social()->isModerator(), c.want) << c.what;
    }
    // A role in another world counts for nothing here.
    auto a = std::make_shared<auth::Account>();
    a->TwoFactor = true;
    a->Roles.Worlds["elsewhere"] = 2;
    g->me = a;
    EXPECT_FALSE(social()->isModerator());
}

TEST_F(Moderation, ReportsCarryTheirCallersFieldsAndSayHowTheyWent) {
    enterVillage();
    const json line = chat().say(srv, "global", 8, "", "buy gold at example dot com");
    const std::string ref = std::to_string(line["id"].get<std::uint64_t>());
    const std::uint64_t letter = world->mail().deliver(8, "Mira", 7, "Cheap gold", "Buy it at example dot com.");
    ASSERT_NE(letter, 0u);
    // The letter raises the unread count, and the count's own notice comes
    // whenever the record reaches the screen: heard out before the reports,
    // whose notices the cases read.
    ASSERT_TRUE(until([&] {
        auto p = ps->player();
        if (p && p->Unread == world->mail().unread(fake::seededPlayer)) return true;
        ps->refreshMe();
        return false;
    }));
    tick();
    std::optional<game::Entity> rival;
    ASSERT_NO_FATAL_FAILURE(nameRivalInView(rival));
    // Chosen on the map before the window opens over it; the side panel shows it from then on.
    ASSERT_NO_FATAL_FAILURE(selectThing(rival->ID));
    ASSERT_NO_FATAL_FAILURE(openChat());
    const int zone = desk::socialPeek::chat(*social()).zones.front();
    // Each caller of a report, a player's clicks up to the dialog; its Report pressed after.
    auto globalLine = [&] {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
        ASSERT_NO_FATAL_FAILURE(clickButton("Global"));
        ASSERT_NO_FATAL_FAILURE(markLastLine("global", line["id"]));
        clickLastLineMark();
    };
    // A zone line a moderator removed meanwhile: still shown here, gone in the world.
    std::string zoneRef;
    auto goneZoneLine = [&] {
        const json said = chat().say(srv, "zone", 8, std::to_string(zone), "zone words");
        ASSERT_TRUE(said.is_object());
        zoneRef = std::to_string(said["id"].get<std::uint64_t>());
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
        ASSERT_NO_FATAL_FAILURE(clickButton("Zone " + std::to_string(zone)));
        ASSERT_NO_FATAL_FAILURE(markLastLine("zone:" + std::to_string(zone), said["id"]));
        ASSERT_TRUE(chat().remove(said["id"].get<std::uint64_t>()));
        // The zone's few lines stand from the top of its pane; the line said is the lowest.
        const desk::rect b = body();
        ASSERT_NO_FATAL_FAILURE(clickMarkIn({b.x + 232, b.y, b.w - 232, b.h - 70}, true));
    };
    // The name on Mira's profile, opened with the owner's link in the side panel.
    auto playerName = [&] {
        ASSERT_TRUE(until([&] { return session()->knownName(8) != nullptr; }));
        const double x = side().x(g->w);
        clickAt(int(x + 120 + 4), 160 + 9);
        ASSERT_TRUE(until([&] { return rankRec().view == "player" && desk::js(rankRec().prof, "handle") == "Mira"; }));
        ASSERT_NO_FATAL_FAILURE(clickMarkIn(body()));
    };
    // The castle's name with the mark on the side panel's header.
    auto castleName = [&] { ASSERT_NO_FATAL_FAILURE(markRivalInSidePanel(*rival)); };
    // The message, opened from the list of the Mail tab.
    auto message = [&] {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
        ASSERT_NO_FATAL_FAILURE(clickInTabHolding("Cheap gold"));
        ASSERT_TRUE(until([&] {
            const auto& open = desk::socialPeek::mail(*social()).open;
            return open && (*open).value("title", "") == "Cheap gold";
        }));
        ASSERT_NO_FATAL_FAILURE(clickMarkIn(body()));
    };
    struct Case {
        std::string what;
        std::function<void()> ask;
        json fields;
        std::string said;
        bool bad;
        std::string refusal;  // a code the world answers with instead of its own answer
    } cases[] = {
        {"a chat line", globalLine, {{"kind", "chat"}, {"channel", "global"}, {"ref", ref}}, "Reported. Thank you.",
         false, ""},
        {"the same line again", globalLine, {{"kind", "chat"}, {"channel", "global"}, {"ref", ref}},
         "Reported. Thank you.", false, ""},
        {"a zone line that is gone", goneZoneLine, {{"kind", "chat"}, {"channel", "zone"}, {"to_id", zone}},
         "That is not there any more.", true, ""},
        {"a player's name", playerName, {{"kind", "player_name"}, {"ref", "Mira"}}, "Reported. Thank you.", false, ""},
        {"a castle's name", castleName, {{"kind", "castle_name"}, {"entity", rival->ID}}, "Reported. Thank you.", false,
         ""},
        {"a message this world does not have", message, {{"kind", "mail"}, {"ref", std::to_string(letter)}},
         "That is not there any more.", true, ""},
        {"a kind the world refuses", globalLine, {{"kind", "chat"}, {"channel", "global"}, {"ref", ref}},
         "That cannot be reported.", true, "bad_kind"},
    };
    for (const auto& c : cases) {
        const std::size_t before = sentOps("report").size();
        c.ask();
        ASSERT_TRUE(dlg().isOpen()) << c.what;
        ASSERT_EQ(dlg().shown()->title, "Report") << c.what;
        const std::string said = saidAfter([&] {
            if (c.refusal.empty()) return press("Report");
            const std::int64_t asked = unanswered("report", [&] { press("Report"); });
            srv.push(fake::refusedFrame(asked, c.refusal.c_str(), "That cannot be reported.").dump());
        });
        EXPECT_EQ(said, c.said) << c.what;
        EXPECT_EQ(desk::socialPeek::soc(*social()).bad, c.bad) << c.what;
        EXPECT_EQ(notices().toast().text, c.said) << c.what;
        auto sent = sentOps("report");
        ASSERT_EQ(sent.size(), before + 1) << c.what;
        // Exactly the caller's fields, besides the order's id and op (a zone line's ref known only once said).
        json want = c.fields;
        if (want.value("channel", "") == "zone") want["ref"] = zoneRef;
        json got = sent.back();
        got.erase("id");
        got.erase("op");
        EXPECT_EQ(got, want) << c.what;
    }
    // The same line twice is one report counted twice.
    EXPECT_EQ(world->reports().count(), 3u);
    // With the window closed only the toast says it: the castle's name again, from the side panel.
    ASSERT_NO_FATAL_FAILURE(closeSocial());
    const std::uint64_t lines = status().said;
    const auto said = notices().toast().until;
    ASSERT_NO_FATAL_FAILURE(markRivalInSidePanel(*rival));
    press("Report");
    ASSERT_TRUE(until([&] { return notices().toast().until != said; }));
    EXPECT_EQ(lastSent("report")["entity"], rival->ID);
    EXPECT_EQ(notices().toast().text, "Reported. Thank you.");
    EXPECT_EQ(status().said, lines) << "the closed window's status line says nothing";
}

TEST_F(Moderation, TheQueueListsActsAndReloadsAfterEachAction) {
    enterVillage();
    signedInAs(true, 1);
    chat().say(srv, "global", 9, "", "first");
    chat().say(srv, "global", 11, "", "second");
    const json bad = chat().say(srv, "global", 8, "", "rude words");
    const std::string ref = std::to_string(bad["id"].get<std::uint64_t>());
    ASSERT_TRUE(run("report", {{"kind", "chat"}, {"channel", "global"}, {"ref", ref}}).OK);
    ASSERT_TRUE(run("report", {{"kind", "player_name"}, {"ref", "Mira"}}).OK);

    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socReports));
    auto& t = reps();
    ASSERT_TRUE(until([&] { return t.loaded; }))
        << desk::socialPeek::soc(*social()).msg << " " << notices().toast().text;
    EXPECT_EQ(t.status, "open");
    auto listed = sentOps("reports");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["status"], "open");
    EXPECT_EQ(listed[0]["n"], 100);
    ASSERT_EQ(t.data["reports"].size(), 2u);
    EXPECT_EQ(t.data["open"], 2);
    tick();
    shoot("reports_list.png");
    // Newest first; the chat report knows its lines before it and may be deleted.
    const json chatReport = t.data["reports"][1];
    EXPECT_EQ(chatReport["kind"], "chat");
    EXPECT_TRUE(chatReport["can_delete"]);
    EXPECT_EQ(desk::reportByLine(chatReport), "by Tester   -   belongs to Mira");
    ASSERT_GE(chatReport["context"].size(), 3u);
    EXPECT_TRUE(chatReport["context"].back()["self"]);

    // Dismissing (the newest report, drawn first) asks first, then reports and loads the queue again.
    ASSERT_NO_FATAL_FAILURE(clickInTab("X  Dismiss", 0));
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Dismiss");
    EXPECT_EQ(dlg().shown()->lines,
              (std::vector<std::string>{"Dismiss this report?", "Nothing needs doing about it."}));
    press("Dismiss");
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "The report was dismissed."; }));
    ASSERT_TRUE(until([&] { return sentOps("reports").size() == 2 && !t.busy; }));
    ASSERT_EQ(t.data["reports"].size(), 1u);
    EXPECT_EQ(t.data["dismissed"], 1);

    // Deleting the line removes it for everyone and resolves the report.
    ASSERT_NO_FATAL_FAILURE(clickInTab("Delete chat message"));
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->lines[0], "Delete this chat message?");
    press("Delete");
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "The report was deleted."; }));
    EXPECT_TRUE(chat().line(bad["id"].get<std::uint64_t>())->value("removed", false));
    ASSERT_TRUE(until([&] { return sentOps("reports").size() == 3 && !t.busy; }));
    EXPECT_TRUE(t.data["reports"].empty());

    // A failed action says why and reloads all the same: another moderator
    // resolved the report while this list still shows it.
    ASSERT_NO_FATAL_FAILURE(reportName("Brann"));
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socReports));
    ASSERT_TRUE(until([&] { return sentOps("reports").size() == 4 && !t.busy; }));
    ASSERT_EQ(t.data["reports"].size(), 1u);
    ASSERT_TRUE(run("report_action", {{"report", t.data["reports"][0]["id"]}, {"action", "resolve"}}).OK);
    ASSERT_NO_FATAL_FAILURE(clickInTab("Resolve"));
    press("Resolve");
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).msg == "That report is closed already."; }));
    EXPECT_TRUE(desk::socialPeek::soc(*social()).bad);
    ASSERT_TRUE(until([&] { return sentOps("reports").size() == 5 && !t.busy; }));

    // The closed list: "Loading..." until its answer, even with the old list loaded. The clock stops
    // first: the reload 30 seconds after this load is counted from it below, however slow the machine.
    clock.freeze();
    {
        auto release = holdOrders("reports");
        ASSERT_NO_FATAL_FAILURE(clickInTab("Closed"));
        EXPECT_EQ(t.status, "closed");
        EXPECT_FALSE(t.loaded);
        release();
    }
    ASSERT_TRUE(until([&] { return t.loaded; }));
    // Newest first: the one the other moderator resolved.
    ASSERT_EQ(t.data["reports"].size(), 3u);
    EXPECT_EQ(desk::reportHandledWord(t.data["reports"][0]["handled"]["action"].get<std::string>()), "Resolved");
    EXPECT_EQ(desk::reportHandledWord(t.data["reports"][1]["handled"]["action"].get<std::string>()), "Dismissed");
    EXPECT_EQ(desk::reportHandledWord(t.data["reports"][2]["handled"]["action"].get<std::string>()),
              "Deleted and resolved");

    // Only moderators get the queue from the world.
    chat().setModerator(false);
    auto r = run("reports", {{"status", "open"}, {"n", 100}});
    EXPECT_FALSE(r.OK);
    EXPECT_EQ(r.Error, "forbidden");
    EXPECT_FALSE(run("chat_delete", {{"ref", "1"}}).OK);

    // The queue loads itself again 30 seconds after the last load started.
    tick();
    const std::size_t loads = sentOps("reports").size();
    clock.advance(std::chrono::seconds(29));
    tick();
    EXPECT_EQ(sentOps("reports").size(), loads);
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(until([&] { return sentOps("reports").size() == loads + 1; }));
}

// A queue that failed to load is asked for again 30 seconds later while the tab is drawn.
TEST_F(Moderation, AFailedQueueLoadIsTriedAgainWhileTheTabIsDrawn) {
    enterVillage();
    signedInAs(true, 1);
    chat().setModerator(false);
    // Held still from before the first load: on a slow run the wait for its
    // refusal would otherwise count towards the 30 seconds.
    clock.freeze();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socReports));
    auto& t = reps();
    ASSERT_TRUE(until([&] { return desk::socialPeek::soc(*social()).bad && !t.busy; }));
    EXPECT_FALSE(t.loaded);
    chat().setModerator(true);
    clock.advance(std::chrono::seconds(29));
    tick();
    EXPECT_EQ(sentOps("reports").size(), 1u);
    clock.advance(std::chrono::seconds(2));
    ASSERT_TRUE(until([&] { return t.loaded; }));
    EXPECT_EQ(sentOps("reports").size(), 2u);
}

TEST_F(Moderation, TheHistoryPutsOlderPagesInFrontAndKeepsRemovedLines) {
    enterVillage();
    signedInAs(true, 1);
    std::vector<std::uint64_t> ids;
    for (int i = 1; i <= 15; ++i)
        ids.push_back(chat().say(srv, "help", 8 + i % 2, "", "help line " + std::to_string(i))["id"]);
    ASSERT_TRUE(chat().remove(ids[11]));
    ASSERT_TRUE(run("report", {{"kind", "chat"}, {"channel", "help"}, {"ref", std::to_string(ids[12])}}).OK);
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socReports));
    auto& t = reps();
    ASSERT_TRUE(until([&] { return t.loaded; }));
    ASSERT_NO_FATAL_FAILURE(clickInTab("View history"));
    ASSERT_TRUE(until([&] { return t.hist != nullptr; }));
    auto h = t.hist;
    ASSERT_TRUE(h);
    EXPECT_EQ(h->ref, std::to_string(ids[12]));
    ASSERT_TRUE(until([&] { return !h->busy && !h->lines.empty(); }));
    // The help channel's two older lines and the fifteen: ten up to the reported one, then the rest.
    EXPECT_EQ(h->lines.size(), 10u);
    EXPECT_TRUE(h->more);
    ASSERT_EQ(h->after.size(), 2u);
    EXPECT_EQ(h->after[0]["id"], ids[13]);
    EXPECT_EQ(sentOps("report_context").back()["before"], 0);
    ASSERT_NO_FATAL_FAILURE(clickInTab("Older lines"));
    ASSERT_TRUE(until([&] { return !h->busy && h->lines.size() == 15; }));
    EXPECT_FALSE(h->more);
    EXPECT_EQ(sentOps("report_context").back()["before"], h->lines[5]["id"]);
    for (std::size_t i = 1; i < h->lines.size(); ++i)
        EXPECT_LT(h->lines[i - 1]["id"].get<std::uint64_t>(), h->lines[i]["id"].get<std::uint64_t>()) << i;
    EXPECT_EQ(h->lines.back()["id"], ids[12]);
    EXPECT_EQ(h->after.size(), 2u);  // a later page adds no lines after it
    const json& removed = h->lines[h->lines.size() - 2];
    EXPECT_TRUE(removed["removed"]);
    EXPECT_TRUE(desk::reportHistLine(removed).ends_with("   (removed)"));
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socReports));
    tick();
    shoot("reports_history.png");
}

TEST_F(Moderation, ProfilesAreAskedByIdOrNameAndRememberTheListToGoBackTo) {
    enterVillage();
    // Held still: the queue's own reload every 30 seconds would go unanswered while the world is silent below.
    clock.freeze();
    signedInAs(true, 1);
    ASSERT_NO_FATAL_FAILURE(reportName("Brann"));
    ASSERT_NO_FATAL_FAILURE(reportName("Mira"));
    ASSERT_NO_FATAL_FAILURE(profileFromQueue("Brann"));
    const auto& rank = rankRec();
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socRank);
    EXPECT_EQ(rank.back, "players");
    EXPECT_EQ(rank.prof.at("handle"), "Brann");
    auto sent = sentOps("profile");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["to_id"], 11);
    EXPECT_FALSE(sent[0].contains("to"));
    // Neither id nor name: nothing is asked. The world lists a member without an
    // id in the profile of the first empire of its ranking; its row asks by id alone.
    ASSERT_NO_FATAL_FAILURE(clickInTab("Empires"));
    ASSERT_EQ(rank.view, "empires");
    ASSERT_TRUE(until([&] { return !rank.empires.is_null(); }));
    const std::string tag = rank.empires.at("ranking").at(0).at("tag");
    srv.reply("GET", "/api/empires/" + tag,
              fake::Reply::json(200, {{"tag", tag},
                                      {"name", "Nameless"},
                                      {"leader", "Brann"},
                                      {"members", 1},
                                      {"roster", json::array({{{"handle", "Ghost"}, {"score", 77}}})}}));
    ASSERT_NO_FATAL_FAILURE(clickInTab("1"));
    ASSERT_TRUE(until([&] { return rank.view == "empire" && desk::js(rank.ep, "name") == "Nameless"; }));
    ASSERT_NO_FATAL_FAILURE(clickInTab("Ghost"));
    tick();
    EXPECT_EQ(sentOps("profile").size(), 1u);
    EXPECT_EQ(rank.view, "empire");
    // Left from the empire's profile for Brann's once more: the ranking of empires stays the list to go back to.
    ASSERT_NO_FATAL_FAILURE(profileFromQueue("Brann"));
    EXPECT_EQ(rank.back, "empires");
    // From a profile to another the earlier list stays the one to go back to. (No link
    // asks by a name alone; the window's own tests ask so over a stub port.)
    ASSERT_NO_FATAL_FAILURE(profileFromQueue("Mira"));
    sent = sentOps("profile");
    EXPECT_EQ(sent.back()["to_id"], 8);
    EXPECT_EQ(rank.back, "empires");
    // A player the world does not know: a warning toast, nothing else changes.
    ASSERT_NO_FATAL_FAILURE(showQueue());
    const std::int64_t asked = unanswered("profile", [&] { clickInTab("Profile of Brann"); });
    srv.push(fake::refusedFrame(asked, "not_found", "There is no such player.").dump());
    ASSERT_TRUE(until([&] { return notices().toast().text == "There is no such player."; }));
    EXPECT_EQ(rank.prof.at("handle"), "Mira");
    // The profile's Chat button opens the direct conversation.
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socRank));
    ASSERT_EQ(rank.view, "player");
    ASSERT_NO_FATAL_FAILURE(clickInTab("Chat"));
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socChat);
    EXPECT_EQ(desk::socialPeek::chat(*social()).key, "dm:mira");
    EXPECT_EQ(desk::socialPeek::chat(*social()).dmIDs.at("dm:mira"), 8);
}

// Only a refreshed profile that still matches the one shown replaces it. A
// profile is asked for again once a sanction applied from it is in force.
TEST_F(Moderation, ARefreshedProfileThatNoLongerMatchesIsDropped) {
    enterVillage();
    signedInAs(true, 1);
    ASSERT_NO_FATAL_FAILURE(reportName("Brann"));
    ASSERT_NO_FATAL_FAILURE(reportName("Mira"));
    const auto& rank = rankRec();
    // A mute on Mira, its answer the test's to give.
    ASSERT_NO_FATAL_FAILURE(profileFromQueue("Mira"));
    const std::int64_t onMira = unanswered("sanction", [&] {
        clickInTab("Mute for 1 hour(s)");
        press("Mute");
    });
    ASSERT_NO_FATAL_FAILURE(profileFromQueue("Brann"));
    ASSERT_TRUE(rank.prof.at("sanctions").empty());
    // Answers come in order: Mira's (asked for while Brann's shows) is dropped, Brann's replaces.
    const std::size_t asked = sent("profile");
    srv.push(fake::okFrame(onMira).dump());
    ASSERT_TRUE(until([&] { return sent("profile") == asked + 1; }));
    ASSERT_NO_FATAL_FAILURE(clickInTab("Mute for 1 hour(s)"));
    press("Mute");
    ASSERT_TRUE(until([&] { return sent("profile") == asked + 2; }));
    ASSERT_TRUE(run("profile", {{"to_id", 11}}).OK);
    EXPECT_EQ(rank.prof.at("handle"), "Brann");
    EXPECT_EQ(rank.prof.at("sanctions").size(), 1u);
    // Back on a list: nothing is replaced, though the world holds more by now.
    const std::int64_t again = unanswered("sanction", [&] {
        clickInTab("Mute for 1 hour(s)");
        press("Mute");
    });
    world->reports().impose(11, "timeout", "help", 0, "Oswin");
    ASSERT_NO_FATAL_FAILURE(clickInTab("Players"));
    ASSERT_EQ(rank.view, "players");
    srv.push(fake::okFrame(again).dump());
    ASSERT_TRUE(until([&] { return sent("profile") == asked + 4; }));
    ASSERT_TRUE(run("profile", {{"to_id", 11}}).OK);
    EXPECT_EQ(rank.prof.at("sanctions").size(), 1u);
}

TEST_F(Moderation, MuteBlockAndSanctionsShowOnlyForOthersWhoAreNotProtected) {
    enterVillage();
    // Held still: the queue's own reload every 30 seconds would go unanswered while the world is silent below.
    clock.freeze();
    signedInAs(true, 1);
    ASSERT_NO_FATAL_FAILURE(reportName("Mira"));
    const json base = {{"id", 8},          {"handle", "Mira"}, {"relation", "enemy"}, {"protected", false},
                       {"moderator", true}, {"sanctions", json::array()}};
    struct Case {
        std::string what;
        json change;
        bool shown;
    } cases[] = {
        {"another player", json::object(), true},
        {"oneself", {{"relation", "self"}}, false},
        {"a protected player", {{"protected", true}}, false},
        {"no id", {{"id", 0}}, false},
        {"a negative id", {{"id", -3}}, false},
    };
    for (const auto& c : cases) {
        json prof = base;
        prof.update(c.change);
        // The profile asked for from the queue; the world answers with this one.
        ASSERT_NO_FATAL_FAILURE(showQueue());
        const std::int64_t asked = unanswered("profile", [&] { clickInTab("Profile of Mira"); });
        srv.push(fake::okFrame(asked, prof).dump());
        ASSERT_TRUE(until([&] { return rankRec().view == "player" && rankRec().prof == prof; })) << c.what;
        EXPECT_EQ(tabOffers("Mute in chat", "soc.rank"), c.shown) << c.what;
        EXPECT_EQ(tabOffers("Block", "soc.rank"), c.shown) << c.what;
    }
    // The sanctions block sets its defaults once; the draft outlives the profile.
    EXPECT_TRUE(rankRec().san.set);
    EXPECT_EQ(rankRec().san.kind, "mute");
    EXPECT_EQ(rankRec().san.channel, "all");
    EXPECT_EQ(rankRec().san.mins, 60);
}

TEST_F(Moderation, MuteAndBlockReachTheChatAndSanctionsAreListed) {
    enterVillage();
    signedInAs(true, 1);
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    ASSERT_TRUE(until([&] { return desk::socialPeek::chat(*social()).msgs.contains("global"); }));
    auto r = run("mute", {{"to_id", 8}});
    ASSERT_TRUE(r.OK);
    EXPECT_EQ(r.Data, (json{{"muted", true}, {"blocked", false}}));
    EXPECT_EQ(run("mute", {{"to_id", 9}}).Error, "forbidden");  // the protected staff member
    EXPECT_EQ(run("block", {{"to_id", 7}}).Error, "bad_target");
    // Mira's line never arrives; Brann's after it does.
    const json quiet = chat().say(srv, "global", 8, "", "you cannot hear me");
    const json loud = chat().say(srv, "global", 11, "", "you can hear me");
    auto has = [&](const json& l) {
        const auto& msgs = desk::socialPeek::chat(*social()).msgs;
        const auto global = msgs.find("global");
        if (global == msgs.end()) return false;
        for (const auto& m : global->second)
            if (m.ID == l["id"].get<std::uint64_t>()) return true;
        return false;
    };
    ASSERT_TRUE(until([&] { return has(loud); }));
    EXPECT_FALSE(has(quiet));
    ASSERT_TRUE(run("unmute", {{"to_id", 8}}).OK);
    const json again = chat().say(srv, "global", 8, "", "back again");
    ASSERT_TRUE(until([&] { return has(again); }));

    // A sanction shows in the profile until lifted.
    ASSERT_TRUE(run("sanction", {{"to_id", 8}, {"kind", "timeout"}, {"channel", "help"}, {"n", 0}}).OK);
    ASSERT_NO_FATAL_FAILURE(reportName("Mira"));
    ASSERT_NO_FATAL_FAILURE(profileFromQueue("Mira"));
    const auto& rank = rankRec();
    ASSERT_EQ(rank.prof.at("sanctions").size(), 1u);
    const json s = rank.prof.at("sanctions")[0];
    EXPECT_EQ(s["kind"], "timeout");
    EXPECT_EQ(s["until"], 0);
    EXPECT_EQ(s["by"], "Tester");
    tick();
    shoot("profile.png");
    // Lifted with its button: the profile is asked for again.
    ASSERT_NO_FATAL_FAILURE(clickInTab("Lift"));
    press("Lift");
    ASSERT_TRUE(until([&] { return rank.prof.at("sanctions").empty(); }));
    EXPECT_EQ(sentOps("sanction_lift").back()["sanction"], s["id"]);
    chat().setModerator(false);
    EXPECT_EQ(run("sanction", {{"to_id", 8}, {"kind", "mute"}, {"channel", "all"}, {"n", 10}}).Error, "forbidden");
}

TEST_F(Moderation, TheNameDialogChecksCountsAndReopensOnARefusal) {
    enterVillage();
    const game::Entity home = castle();
    ASSERT_EQ(home.DisplayName(), "Stonehold");
    ASSERT_NO_FATAL_FAILURE(openNameDialog());
    EXPECT_EQ(dlg().shown()->title, "Name your castle");
    ASSERT_TRUE(dlg().shown()->input);
    EXPECT_EQ(dlg().shown()->input->label, "Castle name");
    using K = gfx::Key;
    sendEvents(qvtest::joined({qvtest::withKey(K::ControlLeft, qvtest::tapKey(K::A)), qvtest::typedKeys(U"Rivermo")}));
    EXPECT_EQ(desk::inputCount(*dlg().shown()->input), "7 / 20");
    // A name the rule refuses keeps the dialog open and sends nothing.
    typeInDialog("Bad@Name");
    tick();
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_FALSE(dlg().shown()->err.empty());
    EXPECT_TRUE(sentOps("castle_name").empty());
    // Save sends the text as typed.
    typeInDialog("  Riverholm");
    tick();
    EXPECT_FALSE(dlg().isOpen());
    ASSERT_TRUE(until([&] { return notices().toast().text == "The castle is named."; }));
    EXPECT_EQ(sentOps("castle_name").back()["text"], "  Riverholm");
    EXPECT_EQ(sentOps("castle_name").back()["entity"], 100);
    ASSERT_TRUE(until([&] { return castle().DisplayName() == "Riverholm"; }));
    // The world's own refusal reopens the dialog with what was sent and its sentence.
    world->silence(true);
    ASSERT_NO_FATAL_FAILURE(openNameDialog());
    typeInDialog("Seahold");
    ASSERT_TRUE(until([&] { return sentOps("castle_name").back()["text"] == "Seahold"; }));
    world->silence(false);
    srv.push(fake::refusedFrame(sentOps("castle_name").back()["id"], "bad_name", "That name is taken.").dump());
    ASSERT_TRUE(until([&] { return dlg().isOpen(); }));
    EXPECT_EQ(dlg().shown()->title, "Name your castle");
    EXPECT_EQ(dlg().shown()->input->value, "Seahold");
    EXPECT_EQ(dlg().shown()->err, "That name is taken.");
    key(gfx::Key::Escape);
    // An empty name removes it.
    ASSERT_NO_FATAL_FAILURE(openNameDialog());
    typeInDialog("");
    ASSERT_TRUE(until([&] { return notices().toast().text == "The castle's name is gone."; }));
    ASSERT_TRUE(until([&] { return castle().DisplayName().empty(); }));
}

TEST_F(Moderation, CastleLabelsShowFrom28PixelsAndOthersCarryAMark) {
    enterVillage();
    const rect mr = ps->mapRect(*g);
    desk::Image img(400, 300);
    auto blank = [&](int x, int y) { return img.at(x, y) == desk::Color{0, 0, 0, 0}; };
    game::Entity own = castle();
    tick();
    shoot("castle_label.png");
    // The labels as the map's painter draws them, on a stage of their own with the player's record.
    qvtest::mapStage st(*g);
    st.session->setPlayer(ps->player());
    st.mapArea = mr;
    // The label box is centred on x and ends 2 px below top.
    for (double cell : {27.0, 28.0}) {
        img.fill({0, 0, 0, 0});
        st.cam.setCell(cell);
        st.names.drawCastleLabel(img, own, 200, 100);
        EXPECT_EQ(!blank(200, 95), cell >= 28) << cell;
    }
    EXPECT_TRUE(st.cam.marksDrawn().empty());  // the own castle: no mark
    // Another player's castle: the mark right of the label, shown while the cursor is on the strip.
    const game::Entity rival = rivalCastle();
    const double w = desk::textWidth("Rivalkeep", 12) + 12, x = 200 - w / 2;
    const rect mark{x + w + 3, 84, 18, 18};
    const int markX = int(mark.x + mr.x + 9), markY = int(mark.y + mr.y + 9);
    pointAt(0, 0);
    img.fill({0, 0, 0, 0});
    st.names.drawCastleLabel(img, rival, 200, 100);
    ASSERT_EQ(st.cam.marksDrawn().size(), 1u);
    EXPECT_DOUBLE_EQ(st.cam.marksDrawn()[0].x, mark.x + mr.x);
    EXPECT_TRUE(blank(int(mark.x + 9), int(mark.y + 16)));  // not hovered: no mark drawn
    pointAt(markX, markY);
    img.fill({0, 0, 0, 0});
    st.names.drawCastleLabel(img, rival, 200, 100);
    EXPECT_FALSE(blank(int(mark.x + 9), int(mark.y + 16))) << "hovered, the mark shows";
    // On the screen the layer stack decides: a layer that holds the click keeps it from the mark under it.
    std::optional<game::Entity> named;
    ASSERT_NO_FATAL_FAILURE(nameRivalInView(named));
    const auto [rx, ry] = cam().screenOf(mr, named->X, named->Y);
    std::optional<rect> onMap;
    for (const rect& m : cam().marksDrawn())
        if (m.x > rx && m.x < rx + 200 && m.y < ry && m.y > ry - 100) onMap = m;
    ASSERT_TRUE(onMap);
    const auto account = g->me;
    struct Layer {
        std::string what;
        std::function<void(bool)> set;
    } layers[] = {
        {"the dialog", [&](bool on) { on ? ps->ask("x", {}, {{"OK", nullptr}}) : key(gfx::Key::Escape); }},
        {"the kit's modal",
         [&](bool on) { on ? void(desk::ui().kit.modal = desk::modalState{}) : desk::ui().kit.modal.reset(); }},
        {"the welcome message",
         [&](bool on) {
             if (on) {
                 // A world admin's side panel, nothing selected, opens the welcome editor.
                 signedInAs(true, 2);
                 tick();
                 clickButton("Edit welcome message");
                 EXPECT_TRUE(welcome()->modal());
             } else {
                 key(gfx::Key::Escape);
                 g->me = account;
             }
         }},
        {"nothing", [](bool) {}},
    };
    const int onX = int(onMap->x + 9), onY = int(onMap->y + 9);
    auto markPixels = [&] {
        std::vector<desk::Color> px;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 18; ++x) px.push_back(screen.at(int(onMap->x) + x, int(onMap->y) + y));
        return px;
    };
    for (const auto& l : layers) {
        const bool none = l.what == "nothing";
        l.set(true);
        pointAt(0, 0);
        tick();
        const auto away = markPixels();
        pointAt(onX, onY);
        tick();
        EXPECT_EQ(markPixels() != away, none) << l.what << ": the mark shows only while hovered";
        clickAt(onX, onY);
        const bool asked = dlg().isOpen() && dlg().shown()->title == "Report";
        EXPECT_EQ(asked, none) << l.what;
        l.set(false);
        if (dlg().isOpen() && !none) key(gfx::Key::Escape);
        if (!none) continue;
        // A click on the mark reports the castle name.
        ASSERT_TRUE(dlg().isOpen());
        EXPECT_EQ(dlg().shown()->lines[0], "Report this castle name (Rivalkeep)?");
        press("Report");
        ASSERT_TRUE(until([&] { return !sentOps("report").empty(); }));
        EXPECT_EQ(sentOps("report")[0]["kind"], "castle_name");
        EXPECT_EQ(sentOps("report")[0]["entity"], named->ID);
    }
}

TEST_F(Moderation, AMapMarkKeepsThePressFromDraggingTheMap) {
    enterVillage();
    const rect mr = ps->mapRect(*g);
    // Another player's named castle: its label carries a mark on the map.
    std::optional<game::Entity> named;
    ASSERT_NO_FATAL_FAILURE(nameRivalInView(named));
    ASSERT_EQ(cam().marks().size(), 1u);
    const rect mark = cam().marks()[0];
    ASSERT_TRUE(mr.has(int(mark.x + 9), int(mark.y + 9)));
    const int x = int(mark.x + 9), y = int(mark.y + 9);
    auto& in = gfx::input();
    in.click(x, y);
    ASSERT_TRUE(g->Update());
    EXPECT_FALSE(cam().dragging());
    in.endTick();
    in.mouseHeld.fill(0);
    tick();
    // The press on the mark asked for a report; that question goes before the next press.
    if (dlg().isOpen()) key(gfx::Key::Escape);
    in.click(x + 100, y);
    ASSERT_TRUE(g->Update());
    EXPECT_TRUE(cam().dragging());
    in.endTick();
    in.mouseHeld.fill(0);
    tick();
}

}  // namespace
}  // namespace socialtest
