// The Worlds tab against the local login server: the list, a world's
// detail, its changes and side panels.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "common/console_rig.hpp"
#include "core/game/entity.hpp"
#include "desk/console/feedback_switch.hpp"
#include "desk/console/users_tab.hpp"
#include "desk/console/worlds_tab.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/modal.hpp"

using namespace consoletest;

namespace {

// Drives the tab through real requests to the local server. A test starts something, waits with
// settled() for the answers, and then compares the tab's state with the server's records. tick()
// is called where a check needs a newly drawn frame.
class WorldsTabTest : public Console {
protected:
    // Waits for the rows and not just for the list, because the tests click at the places recorded
    // in rows. A failed ASSERT in here ends this helper and not the test that called it.
    void openWorlds() {
        open();
        tab(adminTab::worlds);
        ASSERT_TRUE(until([&] { return !console->worlds.rows.empty(); }));
    }
    // Goes through console on each call, so no test has to hold a reference to the tab across
    // another open().
    worldsTab& w() { return console->worlds; }
    // A world of the data set, read under the store's lock.
    nlohmann::json record(const std::string& id) {
        // Returns a copy, which stays valid after the lock is released and does not follow later
        // changes. An unknown id gives a null value.
        return local.logins->with([&](fake::LoginState& st) {
            for (auto& x : st.admin.worlds)
                if (x.id == id) return x.rec;
            return nlohmann::json();
        });
    }
    // Answers the open dialog, with text in its field when it has one.
    void answer(bool ok, const std::string& text = "") {
        // A dialog must be open. The text is used only if the dialog has a field; for a plain
        // question it is ignored.
        ASSERT_TRUE(ui().kit.modal);
        if (ui().kit.modal->input) ui().kit.setValue(modalInputID, text);
        ui().kit.modal->finish(ok);
        // Waits for whatever the answer set off and then draws a frame, so the caller can check
        // the outcome line at once.
        ASSERT_TRUE(settled());
        tick();
    }
    // The list polls only when a test moves its last load back.
    StandingClocks clocks;
};

// Follows the path from the list to a detail: the list answer fills both the rows and the shared
// world names, and a click on a row selects that world and requests its detail.
TEST_F(WorldsTabTest, ListsTheWorldsAndOpensOneByAClick) {
    openWorlds();
    ASSERT_EQ(w().list.size(), 3u);
    EXPECT_TRUE(w().loaded);
    EXPECT_EQ(console->worldName.name("frostmere"), "Frostmere");
    EXPECT_EQ(capText(w().list[1]), "4980 / 5000");
    shoot("worlds_list.png");
    // The rows are keyed by world id. This one holds a slash, which would split the request path
    // if it were not escaped.
    clickIn(w().rows.at("ember/2"));
    EXPECT_EQ(w().sel, "ember/2");
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/worlds/ember%2F2"), 1u) << "the id is one escaped path segment";
    ASSERT_TRUE(w().detail);
    EXPECT_EQ(js(w().world(), "name"), "Emberfall");
}

// Opening the selected world again serves both as a reload and as a fresh visit; the fresh
// argument tells them apart.
TEST_F(WorldsTabTest, OpenResetsTheViewOnlyWhenFreshOrAnotherWorld) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    struct row {
        const char* what;
        std::string id;
        bool fresh;
        bool resets, keepsDetail;
    };
    // Another world resets the view even without the fresh flag. The old detail is kept for the
    // same world, so a reload does not blank the pane, and is dropped for another one, whose
    // buttons would otherwise act on the wrong record.
    const row rows[] = {
        {"a reload of the same world", "local", false, false, true},
        {"the same world afresh", "local", true, true, true},
        {"another world", "frostmere", false, true, false},
    };
    for (const auto& r : rows) {
        // Each row starts from local, freshly opened, because the row before may have left another
        // world selected.
        w().open(*console, "local", true);
        ASSERT_TRUE(settled());
        // Leaves a mark in the open panel, the outcome line and the scroll position, so that a
        // reset of each can be seen.
        w().panel = "rules";
        w().msg = "Done: something.";
        ui().kit.scroll("w.det").y = 80;
        w().open(*console, r.id, r.fresh);
        // These checks come before settled() on purpose: they look at the moment between the
        // request and its answer.
        EXPECT_EQ(w().panel.empty(), r.resets) << r.what;
        EXPECT_EQ(w().msg.empty(), r.resets) << r.what;
        EXPECT_EQ(ui().kit.scroll("w.det").y == 0, r.resets) << r.what;
        EXPECT_EQ(bool(w().detail), r.keepsDetail) << r.what << ": the old detail while the new one is on its way";
        ASSERT_TRUE(settled());
        EXPECT_EQ(js(w().world(), "id"), r.id) << r.what;
    }
}

// Switches worlds while requests are still under way, first for a detail and then for a change.
TEST_F(WorldsTabTest, AnswersForAWorldNoLongerSelectedAreDropped) {
    openWorlds();
    w().open(*console, "local", true);
    // Follows the first open without waiting, so both details may be under way at once. The last
    // selection must win.
    w().open(*console, "frostmere", true);
    EXPECT_FALSE(w().detail) << "Loading... until the second world's answer";
    ASSERT_TRUE(settled());
    EXPECT_EQ(js(w().world(), "id"), "frostmere");

    // A change's outcome and reload belong to the world it was for.
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    // The function passed here builds the outcome sentence from the answer, so it would supply the
    // "Done" text if the answer were still wanted.
    w().act(*console, "/max-castles", {{"max_castles", 7}}, [](const json&) { return "Done: seven."; });
    w().open(*console, "frostmere", true);
    // Counted after the switch and before the answers are waited for, so a reload of local set off
    // by the change would show up as one more request.
    const auto detailsBefore = asked("/api/admin/worlds/local");
    ASSERT_TRUE(settled());
    // The change still takes effect on the server; leaving the world drops its report and not the
    // change itself.
    EXPECT_EQ(record("local")["max_castles"], 7);
    EXPECT_EQ(w().sel, "frostmere");
    EXPECT_EQ(w().msg, "") << "no Done: of another world";
    EXPECT_EQ(asked("/api/admin/worlds/local"), detailsBefore) << "the other world is not reloaded";
}

// Two list requests overlap: the first one's answer, held until the second
// is in, must not replace what the second brought.
TEST_F(WorldsTabTest, AnOlderListAnswerNeverReplacesANewerOne) {
    openWorlds();
    // The first of two list requests waits; it reaches the server only after a
    // world was added, so its late answer would list four.
    auto first = std::make_shared<std::atomic<bool>>(true);
    // exchange(false) returns true a single time, so the first list request is held and later ones
    // pass. The flag is shared and atomic because both this function and the test's wait loop use
    // it.
    holdBack([first](const std::string& path) { return path == "/api/admin/worlds" && first->exchange(false); });
    const auto lists = asked("/api/admin/worlds");
    w().loadList(*console);
    // Without this wait the second request could reach the hold first and be the one held back.
    ASSERT_TRUE(until([&] { return !*first; })) << "the first request is held before the second goes";
    w().loadList(*console);
    ASSERT_TRUE(until([&] { return console->pending == 1; })) << "the second answer is in, the first held";
    ASSERT_EQ(w().list.size(), 3u);
    // Added while the first request waits, so that its late answer differs from the newer one.
    // With equal lists the test could not tell which of them was kept.
    local.logins->with([](fake::LoginState& st) {
        st.admin.worlds.push_back({.id = "late", .name = "Late", .online = false});
        return 0;
    });
    // Releases the held request; settled() then waits for its answer to arrive and be dealt with.
    gate.set_value();
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/worlds"), lists + 2) << "both requests were answered";
    EXPECT_EQ(w().list.size(), 3u) << "the older answer was dropped";
    // A dropped answer must not leave its world names behind either.
    EXPECT_EQ(console->worldName.name("late"), "");
}

// The polls of a login server whose worlds come and go: the console holds the
// names of the last answer, not every id it ever saw, and the Users tab's
// World filter sorts them when an answer changes them, not every frame.
TEST_F(WorldsTabTest, WorldNamesFollowTheLastAnswerAndAreSortedOncePerAnswer) {
    openWorlds();
    // Gives the three worlds ids that no other poll uses: poll 0 makes w0 to w2 and poll 39 makes
    // w117 to w119. The names stay as they were.
    auto renameAll = [&](int poll) {
        local.logins->with([poll](fake::LoginState& st) {
            st.admin.worlds.resize(3);
            for (int i = 0; i < 3; ++i) st.admin.worlds[std::size_t(i)].id = "w" + std::to_string(poll * 3 + i);
            return 0;
        });
    };
    for (int poll = 0; poll < 40; ++poll) {
        renameAll(poll);
        w().loadList(*console);
        ASSERT_TRUE(settled());
    }
    // The last poll is number 39, and 39 * 3 + 0 = 117 is the first world, which is still called
    // Local World.
    EXPECT_EQ(console->worldName.name("w117"), "Local World") << "the last answer's names are known";
    EXPECT_EQ(console->worldName.name("w0"), "") << "a world no answer lists any more is forgotten";
    // The Users list answer's names are kept beside the Worlds list's.
    EXPECT_LE(console->worldName.held(), 3u + 8u) << "not 40 polls of ids";

    tab(adminTab::users);
    // Taken after the tab was opened, so sorting done for its first display is not counted against
    // the frames below.
    const auto sorts = console->worldName.sorts;
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(console->worldName.sorts, sorts) << "frames draw the World filter without sorting";
    w().loadList(*console);
    ASSERT_TRUE(settled());
    EXPECT_EQ(console->worldName.sorts, sorts) << "an answer with the same names sorts nothing";
    // Poll 41 brings w123 to w125, ids not seen before, so the options have to be sorted again,
    // but just once.
    renameAll(41);
    w().loadList(*console);
    ASSERT_TRUE(settled());
    EXPECT_EQ(console->worldName.sorts, sorts + 1);
    const auto& opts = console->worldName.options();
    ASSERT_FALSE(opts.empty());
    EXPECT_TRUE(std::is_sorted(opts.begin(), opts.end(), [](const opt& a, const opt& b) { return a.t < b.t; }));
}

// Walks one session through three worlds and uses the buttons as drawn, so labels and panel
// toggles are covered along with the requests.
TEST_F(WorldsTabTest, TheDetailsLogsFeedbackSwitchAndLaunchPlanWorkOnScreen) {
    // This map is global and outlives the console, so it is emptied here and again at the end to
    // keep the state from other tests.
    fbWorldOn.clear();
    // Set on the server before the world is opened, because the tab learns the switch by asking
    // when a world is selected.
    local.feedback->enable("local", true);
    local.logins->with([](fake::LoginState& st) {
        st.admin.worlds[1].rec["planned"] = true;  // frostmere waits for its host
        return 0;
    });
    openWorlds();
    clickIn(w().rows.at("local"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(login.requests("/api/feedback/config").back().param("world"), "local") << "opening reads the switch";
    EXPECT_TRUE(fbWorldOn["local"]);
    EXPECT_EQ(w().zones.world, "local") << "and the zones";
    ui().kit.scroll("w.det").y = 1e6;  // the buttons, at the foot with no panel open
    tick();
    // Buttons are looked up among those drawn in the pane, which is why the pane was scrolled and
    // a frame drawn first.
    ASSERT_TRUE(ui().paneButtons.find("Pause world"));
    EXPECT_FALSE(ui().paneButtons.find("Launch plan")) << "only a planned world has one";

    // The switch: the sentence on the tab's line, then the world read again.
    const auto reads = asked("/api/feedback/config");
    // The label gives the present state, with the action in brackets. It changes after the click,
    // so the second press has to ask for the OFF label.
    press("w.det", "Alpha feedback: ON (turn off)");
    ASSERT_TRUE(settled());
    EXPECT_EQ(w().msg, "Players in this world no longer see a Feedback button.");
    EXPECT_FALSE(w().msgBad);
    EXPECT_FALSE(fbWorldOn["local"]);
    // One more read shows that the state was fetched again after the change.
    EXPECT_EQ(asked("/api/feedback/config"), reads + 1);
    press("w.det", "Alpha feedback: OFF (turn on)");
    ASSERT_TRUE(settled());
    EXPECT_EQ(w().msg, "Players in this world now see a Feedback button.");

    // The logs: the world's own log; closing and opening again keeps the panel.
    press("w.det", "View this world's logs");
    ASSERT_EQ(w().panel, "logs");
    ASSERT_TRUE(w().logs);
    ASSERT_TRUE(settled());
    EXPECT_EQ(login.requests("/api/admin/logs").back().param("world"), "local");
    EXPECT_EQ(w().logs->entries.size(), 4u);
    // Keeps the panel object itself. The comparison after closing and opening is by pointer, so a
    // new panel with equal entries would fail.
    const auto kept = w().logs;
    press("w.det", "View this world's logs");
    EXPECT_EQ(w().panel, "");
    press("w.det", "View this world's logs");
    EXPECT_EQ(w().logs, kept);
    shoot("worlds_logs.png");

    // The launch plan of a planned world: each opening asks again; Save writes its file.
    clickIn(w().rows.at("frostmere"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(w().logs) << "another world drops the log panel";
    // Counted before the first opening. The three clicks that follow open, close and open the
    // panel, which makes two requests.
    const auto plans = asked("/api/admin/worlds/frostmere/plan");
    press("w.det", "Launch plan");
    ASSERT_TRUE(settled());
    ASSERT_TRUE(w().plan);
    press("w.det", "Launch plan");
    EXPECT_EQ(w().panel, "") << "a second click closes without a request";
    press("w.det", "Launch plan");
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/worlds/frostmere/plan"), plans + 2);
    press("w.det", "Save to a file");
    // The file name is built from the world id, which is why an id with a slash cannot be saved in
    // the last part of this test.
    const std::string file = (dir / "world-frostmere-launch.txt").string();
    EXPECT_EQ(console->status, "Saved to " + file);
    EXPECT_FALSE(console->statusBad);
    ASSERT_TRUE(std::filesystem::exists(file));
    shoot("worlds_plan.png");

    // An id that cannot be a file name is refused on the status line.
    clickIn(w().rows.at("ember/2"));
    ASSERT_TRUE(settled());
    press("w.det", "Launch plan");
    ASSERT_TRUE(settled());
    press("w.det", "Save to a file");
    EXPECT_TRUE(console->statusBad);
    // Only the start of the message is compared, because the rest tells the cause.
    EXPECT_TRUE(console->status.starts_with("Could not save the file: ")) << console->status;
    fbWorldOn.clear();
}

// A plan that arrives after another world was chosen is not that world's plan.
TEST_F(WorldsTabTest, ALatePlanIsDropped) {
    openWorlds();
    // Holds back plan requests alone, so the worlds' details still arrive and settled() can be
    // used before the plan is asked for.
    holdBack([](const std::string& path) { return path.ends_with("/plan"); });
    w().open(*console, "ember/2", true);
    ASSERT_TRUE(settled());
    // The plan is requested for ember/2 and held; by the time it is released, local is selected.
    w().togglePlan(*console, "ember/2");
    w().open(*console, "local", true);
    gate.set_value();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(w().plan);
}

// The clocks stand still during the test, so the passing of time is imitated by moving the last
// load back.
TEST_F(WorldsTabTest, ThePollingAsksAgainAfterThirtySeconds) {
    openWorlds();
    const auto n = asked("/api/admin/worlds");
    tick();
    EXPECT_EQ(asked("/api/admin/worlds"), n) << "not before 30 s";
    // One second more than the interval, so the next frame finds the list due.
    w().at -= worldsListEvery + std::chrono::seconds(1);
    tick();
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/worlds"), n + 1);
}

// Each row opens a dialog, answers it and checks three things: the sentence, that it is not marked
// as an error, and the server's own record.
TEST_F(WorldsTabTest, EveryChangeReachesTheWorldAndItsOutcomeShows) {
    openWorlds();
    clickIn(w().rows.at("local"));
    ASSERT_TRUE(settled());
    tick();
    shoot("worlds_detail.png");
    // A copy taken before the first change. The dialogs are all asked with it, although the
    // selected world is reloaded after each change.
    const json m = w().world();
    struct row {
        const char* what;
        std::function<void()> ask;
        std::string typed;
        std::string done;
        std::function<bool(const json&)> applied;
    };
    // The order matters, since the changes pile up in one world: the "close" and "reopen"
    // sentences still say paused because the first row paused it. The cap " 6,500 " shows that
    // blanks and a thousands comma are accepted. A 0 switches the dormant rule off and lifts the
    // castle limit, so it is a valid entry in both.
    const row rows[] = {
        {"pause", [&] { w().askState(*console, m, {{"paused", true}}); }, "",
         "Done: the world is now paused and open to new players.", [](const json& r) { return r["paused"] == true; }},
        {"close", [&] { w().askState(*console, m, {{"closed", true}}); }, "",
         "Done: the world is now paused and closed to new players.", [](const json& r) { return r["closed"] == true; }},
        {"reopen", [&] { w().askState(*console, m, {{"closed", false}}); }, "",
         "Done: the world is now paused and open to new players.", [](const json& r) { return r["closed"] == false; }},
        {"cap", [&] { w().askCap(*console, m); }, " 6,500 ",
         "Done: Local World now accepts up to 6,500 players (" + game::Num(ji(m, "registered")) + " have joined).",
         [](const json& r) { return r["cap"] == 6500; }},
        {"dormant", [&] { w().askDormant(*console, m); }, "0", "Done: Local World now: never (off).",
         [](const json& r) { return r["dormant_days"] == 0; }},
        {"castles", [&] { w().askMaxCastles(*console, m); }, "0",
         "Done: Local World now lets a player hold any number of castles.",
         [](const json& r) { return r["max_castles"] == 0; }},
        {"castles again", [&] { w().askMaxCastles(*console, m); }, "1000",
         "Done: Local World now lets a player hold up to 1000 castles.",
         [](const json& r) { return r["max_castles"] == 1000; }},
        {"queue off", [&] { w().askQueue(*console, m, false); }, "", "Done: the waiting line of Local World is now OFF.",
         [](const json& r) { return r["queue"]["enabled"] == false; }},
    };
    for (const auto& r : rows) {
        r.ask();
        answer(true, r.typed);
        EXPECT_EQ(w().msg, r.done) << r.what;
        EXPECT_FALSE(w().msgBad) << r.what;
        // Looks at the server's record, so a "Done" sentence without the change behind it fails.
        EXPECT_TRUE(r.applied(record("local"))) << r.what << ": " << record("local");
    }
    EXPECT_TRUE(jb(w().world(), "paused")) << "the detail was reloaded";
    EXPECT_TRUE(worldQueueOff(w().world()));

    // Refused entries send nothing; a cancelled dialog leaves the status line.
    const auto posts = asked("/api/admin/worlds/local/max-players");
    w().askCap(*console, m);
    // One above the highest number allowed. The refusal comes from the console itself, as the
    // unchanged request count below shows.
    answer(true, "50,001");
    EXPECT_EQ(w().msg, "Enter a whole number from 1 to 50,000.");
    EXPECT_TRUE(w().msgBad);
    w().askCap(*console, m);
    // 12 would be a valid entry, so a cancelled dialog that sent it anyway would be noticed. The
    // line still shows the refusal from before.
    answer(false, "12");
    EXPECT_EQ(w().msg, "Enter a whole number from 1 to 50,000.");
    EXPECT_EQ(asked("/api/admin/worlds/local/max-players"), posts);
}

TEST_F(WorldsTabTest, TheServerRefusesAWaitingLineOffWithoutScaleUp) {
    local.logins->with([](fake::LoginState& st) {
        // Changed before the tab reads the world, so the question is asked about a world whose
        // record already says so.
        st.admin.worlds[0].rec["queue"]["scaler_ready"] = false;
        return 0;
    });
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    w().askQueue(*console, w().world(), false);
    answer(true);
    // The console sends the request and shows the server's own sentence. The check on the record
    // below proves that the refusal changed nothing.
    EXPECT_EQ(w().msg, "A gateway of this world has no scale-up command.");
    EXPECT_TRUE(w().msgBad);
    EXPECT_EQ(record("local")["queue"]["enabled"], true);
}

// Covers a value stopped in the console, one that is saved, and one the server refuses.
TEST_F(WorldsTabTest, RulesPanelShowsTheDifferencesAndChangesOneRule) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    w().panel = "rules";
    w().loadRules(*console, "local");
    ASSERT_TRUE(settled());
    tick();
    // The views are held outside the tab, by world id. This is a copy, so the count of two
    // differences belongs to the time before the save.
    const json view = ruleViews()["local"];
    ASSERT_EQ(ja(view, "saved_differences").size(), 2u);
    EXPECT_TRUE(jb(view, "can_edit"));
    shoot("worlds_rules.png");

    const auto asks = asked("/api/admin/worlds/local/rules");
    // Bare text is not JSON, so it stops before the dialog; with quotes it would be a JSON string.
    w().saveRule(*console, w().world(), "combat.race_bonus_pct", "forty");
    EXPECT_FALSE(ui().kit.modal) << "no dialog for a value that is not JSON";
    EXPECT_EQ(w().msg, "The value must be JSON: a number like 40, true or false, or text in quotes.");

    // Puts the text in the box as well, so that emptying it after a good save can be checked.
    ui().kit.setValue("w.rule.value", "9007199254740995");
    // This number is 2^53 + 3, which a double cannot hold: it would come out as 9007199254740996.
    // The checks on the dialog, the type and the stored value catch a detour through floating
    // point at each stage.
    w().saveRule(*console, w().world(), "economy.big_number", "9007199254740995");
    ASSERT_TRUE(ui().kit.modal);
    EXPECT_NE(ui().kit.modal->text.find("to 9007199254740995?"), std::string::npos) << ui().kit.modal->text;
    answer(true);
    EXPECT_EQ(w().msg, "Saved: economy.big_number. The world plays by it after its next start.");
    EXPECT_EQ(ui().kit.value("w.rule.value"), "");
    // Copies the rule out under the lock. The dotted name is a single key and not a path through
    // nested objects.
    const auto kept = local.logins->with([](fake::LoginState& st) {
        return (*st.admin.worlds[0].rules)["economy.big_number"];
    });
    EXPECT_TRUE(kept.is_number_integer());
    EXPECT_EQ(kept.get<std::int64_t>(), 9007199254740995LL) << "a large whole number reaches the rules file unchanged";
    EXPECT_EQ(ja(ruleViews()["local"], "saved_differences").size(), 3u) << "the answer replaced the view";

    // 12 is valid JSON, so the dialog opens and the request goes out. That the rule takes another
    // kind of value is found by the server.
    w().saveRule(*console, w().world(), "map.fog", "12");
    answer(true);
    EXPECT_EQ(w().msg, "The rule map.fog takes a value of another kind.");
    EXPECT_TRUE(w().msgBad);
    // Two confirmed saves make two requests. "forty" made none, and the view was not fetched again
    // after the save, since its answer already brought it.
    EXPECT_EQ(asked("/api/admin/worlds/local/rules"), asks + 2);
}

TEST_F(WorldsTabTest, AccessPanelSendsTheEditedPolicy) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    // Read before the edit, to compare with the start that the server holds after the save.
    const auto start = ji(jm(record("local"), "access"), "start_ms");
    w().panel = "access";
    // The text passed in is the prefix of the editor's control ids, which is how "w.a.end" further
    // down reaches its end level.
    w().access = std::make_shared<accessEditor>(newAccessEditor("w.a"));
    const json& acc = jm(w().world(), "access");
    // Loads the world's present policy into the editor. Saving sends the policy as a whole, so the
    // phases have to be there even though just the last level is edited.
    w().access->set(ji(acc, "min_level"), ja(acc, "phases"));
    tick();
    shoot("worlds_access.png");
    // Only the end level changes: the running schedule keeps its start.
    w().access->level = "2";
    ui().kit.setChoice("w.a.end", "2");
    // The question spells out the complete new policy, so the two unedited phases of 12 hours must
    // appear in it unchanged.
    w().saveAccess(*console, w().world());
    ASSERT_TRUE(ui().kit.modal);
    EXPECT_EQ(ui().kit.modal->text,
              "Change who may join \"Local World\"?\n\nNew: premium 7+ for 12 hours, then premium 4+ "
              "for 12 hours, then premium 2+ only.");
    answer(true);
    EXPECT_EQ(w().msg, "Done: Local World is now premium 7+ for 12 hours, then premium 4+ for 12 hours, then premium 2+ only.");
    // If the start moved, players would wait through the early phases again after an edit to the
    // last one.
    EXPECT_EQ(ji(jm(record("local"), "access"), "start_ms"), start);
    EXPECT_EQ(w().panel, "access") << "the panel stays open after a good change";
}

// The account record of user at the local login server.
fake::LoginAccount accountOf(fake::LocalGame& local, const std::string& user) {
    // Returns a copy made under the lock. An unknown name gives an empty account, so a misspelt
    // name shows up in the caller's checks and not here.
    return local.logins->with([&](fake::LoginState& st) {
        for (auto& [id, a] : st.accounts)
            if (a.username == user) return a;
        return fake::LoginAccount{};
    });
}

// Takes the hunger form's rules through the tab: the period that the box cannot show exactly, and
// a number that cannot be read.
TEST_F(WorldsTabTest, HungerPanelKeepsAnUntouchedPeriodAndRefusesUnreadableNumbers) {
    local.logins->with([](fake::LoginState& st) {
        // An hour and a half, which the hours box shows as 1. It is set before the world is opened
        // so that the form is filled from it.
        st.admin.worlds[0].rec["hunger"]["period_seconds"] = 5400;
        return 0;
    });
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    w().openHunger(w().world());
    ASSERT_EQ(w().panel, "hunger");
    EXPECT_EQ(ui().kit.value("h.hours"), "1");
    tick();
    shoot("worlds_hunger.png");

    const auto posts = asked("/api/admin/worlds/local/hunger");
    ui().kit.setValue("h.fpe", "two");
    // Energy does not use food in this world, but the box is on screen and so must hold a number.
    w().saveHunger(*console, w().world());
    EXPECT_FALSE(ui().kit.modal) << "an unreadable number is not sent";
    EXPECT_EQ(w().msg, "Enter a whole number in \"Food per energy\".");
    EXPECT_TRUE(w().msgBad);
    EXPECT_EQ(asked("/api/admin/worlds/local/hunger"), posts);

    // Repairs the unreadable box and changes one other value. Both the question and the outcome
    // must then describe 3 food, with the rest as it was.
    ui().kit.setValue("h.fpe", "2");
    ui().kit.setValue("h.food", "3");
    w().saveHunger(*console, w().world());
    ASSERT_TRUE(ui().kit.modal);
    EXPECT_EQ(ui().kit.modal->text,
              "Change hunger in \"Local World\"?\n\ndaily upkeep ON (3 food per 100 max HP)  -  energy "
              "consumes food off  -  free troops: 10 of tier 1-3 (most HP)");
    EXPECT_EQ(ui().kit.modal->kind, "danger");
    answer(true);
    EXPECT_EQ(w().msg, "Done: Local World now: daily upkeep ON (3 food per 100 max HP)  -  energy consumes food off  "
                       "-  free troops: 10 of tier 1-3 (most HP).");
    const json h = record("local")["hunger"];
    EXPECT_EQ(h["upkeep_food"], 3);
    EXPECT_EQ(h["period_seconds"], 5400) << "the period nobody changed survives the save";
    EXPECT_EQ(w().panel, "hunger");
}

// Opening a world asks for the summary without a click, while the rows of a page are loaded
// separately.
TEST_F(WorldsTabTest, InactivePlayersSummaryOncePerSelectionAndPages) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(w().inact && w().inact->summary);
    const json& sum = *w().inact->summary;
    EXPECT_EQ(ji(sum, "inactive"), 58);
    EXPECT_EQ(ji(sum, "exempt"), 1);
    EXPECT_EQ(ji(sum, "due"), 7);
    EXPECT_EQ(ji(sum, "warned"), 12);
    const auto summaries = asked("/api/admin/worlds/local/inactive");
    // The same world and not afresh, which is how a reload after a change looks; it must not ask
    // for the summary again.
    w().open(*console, "local", false);
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/worlds/local/inactive"), summaries) << "a reload keeps the summary";

    // Refers to local's state. It is not used after frostmere is opened below, where w().inact is
    // read again.
    auto& st = *w().inact;
    st.show = true;
    w().loadInactive(*console, "local", 0, true);
    ASSERT_TRUE(settled());
    // 58 players are inactive in all, so the first page is full with 50 and the second, from
    // offset 50, holds the remaining 8.
    EXPECT_EQ(st.list.size(), 50u);
    EXPECT_EQ(st.total, 58);
    EXPECT_EQ(login.requests("/api/admin/worlds/local/inactive").back().param("limit"), "50");
    tick();
    shoot("worlds_inactive.png");
    w().loadInactive(*console, "local", 50, true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(st.offset, 50);
    EXPECT_EQ(st.list.size(), 8u);
    EXPECT_EQ(inactiveRange(st.offset, st.total), "51-58 of 58");

    // A page for a world no longer selected never lands in the new selection's state.
    w().loadInactive(*console, "local", 0, true);
    w().open(*console, "frostmere", true);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(w().inact);
    EXPECT_TRUE(w().inact->list.empty()) << "local's late page is not in frostmere's state";
    // frostmere's own request fails because the world is offline. Its error has to stand there,
    // without rows from local beside it.
    EXPECT_EQ(w().inact->err, "The world is offline.");
}

TEST_F(WorldsTabTest, AnotherPageOfInactivePlayersOpensAtItsTop) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(w().inact && w().inact->summary);
    // Draws the pane with the answer, since press() needs the button to be on screen.
    tick();
    press("w.det", "Show inactive players");
    ASSERT_TRUE(settled());
    ASSERT_EQ(w().inact->list.size(), 50u);
    tick();
    // "Next" lies under the fifty rows: the pane is scrolled far below the table's top to reach it.
    press("w.det", "Next");
    ASSERT_TRUE(settled());
    ASSERT_EQ(w().inact->offset, 50);
    tick();
    tick();
    // Both the first and the last controls of the table must be found, which means that the scroll
    // position went back to the table and not to a place beyond its end.
    EXPECT_TRUE(ui().paneButtons.find("Hide inactive players")) << "the table's top is in view";
    EXPECT_TRUE(ui().paneButtons.find("Previous")) << "and so are its nine rows and the buttons under them";
    shoot("worlds_inactive_second_page.png");
}

// A world's staff list names the accounts that the login server gives a role
// in that world, each with the title the users list gives the same role.
TEST_F(WorldsTabTest, TheStaffListNamesEachRoleAsTheUsersListDoes) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(w().detail);
    std::map<std::string, std::string> listed;  // username -> title cell
    for (const auto& e : ja(*w().detail, "staff")) listed[js(e, "username")] = staffTitle(js(e, "role"));
    // Two accounts hold a role in this world. Comparing whole maps also catches an extra or a
    // missing entry.
    const std::map<std::string, std::string> expected = {{"ranger", "World Moderator"}, {"warden", "World Admin"}};
    EXPECT_EQ(listed, expected);
    for (const auto& [user, title] : listed) {
        // The account stores a level for each world and not a role name: 2 and above stands for
        // the admin, less for the moderator.
        const int level = accountOf(local, user).worlds.at("local");
        // Rebuilds the shape that titlesOf reads, a role name under the world's id, so that both
        // lists can be compared by title.
        const json account = {{"roles", {{"local", level >= 2 ? "server_admin" : "server_moderator"}}}};
        EXPECT_EQ(titlesOf(*console, account), std::vector<std::string>{title + " - Local World"}) << user;
    }
    // A role without a title of its own keeps its name, blanks for underscores.
    EXPECT_EQ(staffTitle("event_host"), "event host");
}

// Promotes one account through both confirmations, removes the title again and then tries an
// account that may not hold one.
TEST_F(WorldsTabTest, StaffPickerPromotesWithTheInactiveConfirmationAndRemoves) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    w().togglePanel("staff");
    // Ties the picker to this world and clears what it held. The search that follows has no text
    // and so brings the first page of the users.
    w().picker.reset("local");
    w().picker.search(*console, w());
    ASSERT_TRUE(settled());
    EXPECT_EQ(w().picker.rows.size(), 50u);
    EXPECT_GT(w().picker.total, 50);
    tick();
    shoot("worlds_staff.png");

    ui().kit.setValue("w.sp.q", "  ranger ");
    // Enter goes to the field that has the focus, so it is set before the key. The blanks around
    // the name are not sent.
    ui().kit.focusOn("w.sp.q");
    tap(gfx::Key::Enter);
    ASSERT_TRUE(settled());
    EXPECT_EQ(login.requests("/api/admin/users").back().param("q"), "ranger");
    ASSERT_EQ(w().picker.rows.size(), 1u);
    // A copy, because the rows are replaced when the picker searches again after the change.
    const json ranger = w().picker.rows[0];
    w().picker.chosen = ranger;
    w().picker.change(*console, w(), w().world(), ranger, "server_admin");
    ASSERT_TRUE(ui().kit.modal);
    EXPECT_EQ(ui().kit.modal->text, "Make ranger Server Admin of \"Local World\"?\n\nThey are now Server Moderator.\n\n"
                               "Staff must have two-factor login on.");
    // The first yes leaves the account as it was and brings up the warning about inactivity. The
    // role changes with the second yes, whose request carries confirm_inactive.
    answer(true);
    ASSERT_TRUE(ui().kit.modal) << "the inactive account asks a second time";
    EXPECT_EQ(ui().kit.modal->text,
              "WARNING: ranger has never logged in.\n\nThe account may not be watched by anyone any "
              "more, and Server Admin is a position of trust.");
    EXPECT_EQ(accountOf(local, "ranger").worlds.at("local"), 1) << "nothing changed yet";
    answer(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(w().picker.msg, "");
    EXPECT_EQ(accountOf(local, "ranger").worlds.at("local"), 2);
    const auto sent = login.requests("/api/admin/worlds/local/role").back().json();
    // Comparing the whole body makes sure that the account goes out by its id and that no further
    // key is sent.
    EXPECT_EQ(sent, json({{"account", ji(ranger, "id")}, {"role", "server_admin"}, {"confirm_inactive", true}}));
    EXPECT_EQ(js(jm(w().picker.rows[0], "roles"), "local"), "server_admin") << "searched again";

    w().picker.change(*console, w(), w().world(), w().picker.rows[0], "none");
    ASSERT_TRUE(ui().kit.modal);
    EXPECT_EQ(ui().kit.modal->ok, "Remove staff title");
    answer(true);
    ASSERT_TRUE(settled());
    // Removal deletes the world's entry from the account; it does not leave a level of 0 behind.
    EXPECT_FALSE(accountOf(local, "ranger").worlds.contains("local"));
    EXPECT_EQ(js(jm(w().picker.rows[0], "roles"), "local"), "");

    // Without two-factor login the server refuses; the picker says so.
    ui().kit.setValue("w.sp.q", "idle01");
    w().picker.search(*console, w());
    ASSERT_TRUE(settled());
    ASSERT_EQ(w().picker.rows.size(), 1u);
    w().picker.change(*console, w(), w().world(), w().picker.rows[0], "server_moderator");
    answer(true);
    // The refusal appears in the picker's own line and is marked bad there.
    EXPECT_EQ(w().picker.msg, "Staff must have two-factor login on.");
    EXPECT_TRUE(w().picker.bad);
}

// Two late answers are tested at once: a search and a refused promotion, both for a world that has
// been left.
TEST_F(WorldsTabTest, StaffPickerDropsAnotherWorldsLateAnswers) {
    openWorlds();
    // Matches requests that name frostmere as a parameter and the one that sets a role there. Its
    // detail still gets through, and so do local's requests.
    holdBack([](const std::string& path) {
        return path.find("world=frostmere") != std::string::npos || path.ends_with("/frostmere/role");
    });
    w().open(*console, "frostmere", true);
    // Waits for the detail alone and not with settled(), because requests that name frostmere are
    // held from here on.
    ASSERT_TRUE(until([&] { return w().detail.has_value(); }));
    w().togglePanel("staff");
    w().picker.reset("frostmere");
    ui().kit.setValue("w.sp.q", "");
    w().picker.search(*console, w());
    w().picker.change(*console, w(), w().world(), {{"id", accountOf(local, "demo").id}, {"username", "demo"}},
                      "server_moderator");
    ASSERT_TRUE(ui().kit.modal);
    // Finishes the dialog directly. answer() would wait for the request to come back, and that
    // cannot happen before the gate opens.
    ui().kit.modal->finish(true);  // sent; its refusal waits at the gate
    tick();

    w().open(*console, "local", true);
    w().togglePanel("staff");
    w().picker.reset("local");
    w().picker.search(*console, w());
    // local's rows must be in before the release, so that frostmere's answers really are the last
    // to arrive.
    ASSERT_TRUE(until([&] { return w().picker.rows.size() == 50; }));
    gate.set_value();
    ASSERT_TRUE(settled());
    EXPECT_EQ(w().picker.world, "local");
    EXPECT_EQ(w().picker.rows.size(), 50u) << "frostmere's search answer came last and was dropped";
    EXPECT_EQ(w().picker.msg, "") << "so was the refusal of frostmere's promotion";
}

// Covers the zones read with a world, the spawn form's edits, a flag that succeeds, one that is
// refused, and a zone made while the user moves on.
TEST_F(WorldsTabTest, ZonesAreFlaggedAndMadeAndTheOutcomeStaysWithItsWorld) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(w().zones.data);
    EXPECT_EQ(w().zones.world, "local");
    EXPECT_EQ(ji(*w().zones.data, "open_zones"), 2) << "the zones the world's join list offers";
    EXPECT_EQ(ja(*w().zones.data, "zones").size(), 6u);
    tick();
    // The form is filled when the pane is drawn, so a frame is needed between the answer and this
    // check.
    EXPECT_EQ(ui().kit.value("z.min"), "20") << "the spawn form takes the world's defaults";
    ui().kit.setValue("z.min", "25");
    // A reload brings the same defaults again. They must not overwrite the 25 typed before it.
    w().open(*console, "local", false);
    ASSERT_TRUE(settled());
    tick();
    EXPECT_EQ(ui().kit.value("z.min"), "25") << "and keeps its edits for that world";
    ui().kit.scroll("w.det").y = 420;
    tick();
    shoot("worlds_zones.png");
    ui().kit.scroll("w.det").y = 0;

    // The world reported that it could not place a newcomer; a zone opened ends that alert.
    local.logins->with([](fake::LoginState& st) {
        st.admin.alerts.push_back({{"kind", "zone_failed"}, {"world", "local"}, {"world_name", "Local World"},
                                   {"attempts", 3}, {"since", fake::nowMs() - 60000}, {"last", fake::nowMs()}});
        return 0;
    });
    // Opening the console again makes it read the alerts anew; the added one brings them to three.
    open();
    EXPECT_EQ(console->alerts.size(), 3u);
    tab(adminTab::worlds);
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    // The body goes to the server, and the sentence is shown if the change succeeds.
    w().zoneChange(*console, {{"action", "flag"}, {"zone", 5}, {"new_players", true}},
                   "Done: zone 5 of Local World is now open to new players.");
    ASSERT_TRUE(settled());
    EXPECT_EQ(w().msg, "Done: zone 5 of Local World is now open to new players.");
    // The world started with two open zones, and opening zone 5 makes three.
    EXPECT_EQ(ji(*w().zones.data, "open_zones"), 3) << "the answer's zones are shown";
    open();
    EXPECT_EQ(console->alerts.size(), 2u) << "the world's zone alert is over";

    tab(adminTab::worlds);
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    // The success sentence is one that must not appear: the server refuses the flag for zone 1,
    // and its own words are shown instead.
    w().zoneChange(*console, {{"action", "flag"}, {"zone", 1}, {"new_players", true}}, "Done: never.");
    ASSERT_TRUE(settled());
    EXPECT_EQ(w().msg, "Zone 1 never takes brand new players.");
    EXPECT_TRUE(w().msgBad);

    // A zone made while another world gets selected: its Done stays with its world.
    w().zoneChange(*console, {{"action", "create"}, {"nature_min", 10}, {"nature_max", 20}, {"full_percent", 50},
                              {"new_players", false}},
                   "Done: zone 7 of Local World was generated.");
    // Leaves local before the answer about the new zone is in.
    w().open(*console, "frostmere", true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(w().msg, "");
    EXPECT_EQ(w().zones.world, "frostmere");
    // frostmere has three zones of its own. A late answer from local would put seven here.
    EXPECT_EQ(ja(*w().zones.data, "zones").size(), 3u);
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    // The zone was made although nobody saw its outcome: the six zones from the start and the new
    // one.
    EXPECT_EQ(ja(*w().zones.data, "zones").size(), 7u);
}

}  // namespace
