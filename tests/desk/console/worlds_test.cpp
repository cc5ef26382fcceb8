// The Worlds tab against the local login server: the list, a world's
// detail, its changes and side panels.
#include "console_rig.hpp"
#include "desk/ui/modal.hpp"

using namespace consoletest;

namespace {

class WorldsTabTest : public Console {
protected:
    void openWorlds() {
        open();
        tab(tabWorlds);
        ASSERT_TRUE(until([&] { return !console->worlds.rows.empty(); }));
    }
    worldsTab& w() { return console->worlds; }
    // A world of the data set, read under the store's lock.
    nlohmann::json record(const std::string& id) {
        return local.logins->with([&](fake::LoginState& st) {
            for (auto& x : st.admin.worlds)
                if (x.id == id) return x.rec;
            return nlohmann::json();
        });
    }
    // Answers the open dialog, with text in its field when it has one.
    void answer(bool ok, const std::string& text = "") {
        ASSERT_TRUE(kit.modal);
        if (kit.modal->input) kit.setValue(modalInputID, text);
        kit.modal->finish(ok);
        ASSERT_TRUE(settled());
        tick();
    }
};

TEST_F(WorldsTabTest, ListsTheWorldsAndOpensOneByAClick) {
    openWorlds();
    ASSERT_EQ(w().list.size(), 3u);
    EXPECT_TRUE(w().loaded);
    EXPECT_EQ(console->worldName["frostmere"], "Frostmere");
    EXPECT_EQ(capText(w().list[1]), "4980 / 5000");
    shoot("worlds_list.png");
    clickIn(w().rows.at("ember/2"));
    EXPECT_EQ(w().sel, "ember/2");
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/worlds/ember%2F2"), 1u) << "the id is one escaped path segment";
    ASSERT_TRUE(w().detail);
    EXPECT_EQ(js(w().world(), "name"), "Emberfall");
}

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
    const row rows[] = {
        {"a reload of the same world", "local", false, false, true},
        {"the same world afresh", "local", true, true, true},
        {"another world", "frostmere", false, true, false},
    };
    for (const auto& r : rows) {
        w().open(*console, "local", true);
        ASSERT_TRUE(settled());
        w().panel = "rules";
        w().msg = "Done: something.";
        kit.scroll("w.det").y = 80;
        w().open(*console, r.id, r.fresh);
        EXPECT_EQ(w().panel.empty(), r.resets) << r.what;
        EXPECT_EQ(w().msg.empty(), r.resets) << r.what;
        EXPECT_EQ(kit.scroll("w.det").y == 0, r.resets) << r.what;
        EXPECT_EQ(bool(w().detail), r.keepsDetail) << r.what << ": the old detail while the new one is on its way";
        ASSERT_TRUE(settled());
        EXPECT_EQ(js(w().world(), "id"), r.id) << r.what;
    }
}

TEST_F(WorldsTabTest, AnswersForAWorldNoLongerSelectedAreDropped) {
    openWorlds();
    w().open(*console, "local", true);
    w().open(*console, "frostmere", true);
    EXPECT_FALSE(w().detail) << "Loading... until the second world's answer";
    ASSERT_TRUE(settled());
    EXPECT_EQ(js(w().world(), "id"), "frostmere");

    // A change's outcome and reload belong to the world it was for.
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    w().act(*console, "/max-castles", {{"max_castles", 7}}, [](const json&) { return "Done: seven."; });
    w().open(*console, "frostmere", true);
    const auto detailsBefore = asked("/api/admin/worlds/local");
    ASSERT_TRUE(settled());
    EXPECT_EQ(record("local")["max_castles"], 7);
    EXPECT_EQ(w().sel, "frostmere");
    EXPECT_EQ(w().msg, "") << "no Done: of another world";
    EXPECT_EQ(asked("/api/admin/worlds/local"), detailsBefore) << "the other world is not reloaded";
}

TEST_F(WorldsTabTest, ThePollingAsksAgainAfterThirtySeconds) {
    openWorlds();
    const auto n = asked("/api/admin/worlds");
    tick();
    EXPECT_EQ(asked("/api/admin/worlds"), n) << "not before 30 s";
    w().at -= worldsListEvery + std::chrono::seconds(1);
    tick();
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/worlds"), n + 1);
}

TEST_F(WorldsTabTest, EveryChangeReachesTheWorldAndItsOutcomeShows) {
    openWorlds();
    clickIn(w().rows.at("local"));
    ASSERT_TRUE(settled());
    tick();
    shoot("worlds_detail.png");
    const json m = w().world();
    struct row {
        const char* what;
        std::function<void()> ask;
        std::string typed;
        std::string done;
        std::function<bool(const json&)> applied;
    };
    const row rows[] = {
        {"pause", [&] { w().askState(*console, m, {{"paused", true}}); }, "",
         "Done: the world is now paused and open to new players.", [](const json& r) { return r["paused"] == true; }},
        {"close", [&] { w().askState(*console, m, {{"closed", true}}); }, "",
         "Done: the world is now paused and closed to new players.", [](const json& r) { return r["closed"] == true; }},
        {"reopen", [&] { w().askState(*console, m, {{"closed", false}}); }, "",
         "Done: the world is now paused and open to new players.", [](const json& r) { return r["closed"] == false; }},
        {"cap", [&] { w().askCap(*console, m); }, " 6,500 ", "Done: Local World now accepts up to 6,500 players (1,234 have joined).",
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
        EXPECT_TRUE(r.applied(record("local"))) << r.what << ": " << record("local");
    }
    EXPECT_TRUE(jb(w().world(), "paused")) << "the detail was reloaded";
    EXPECT_TRUE(worldQueueOff(w().world()));

    // Refused entries send nothing; a cancelled dialog leaves the status line.
    const auto posts = asked("/api/admin/worlds/local/max-players");
    w().askCap(*console, m);
    answer(true, "50,001");
    EXPECT_EQ(w().msg, "Enter a whole number from 1 to 50,000.");
    EXPECT_TRUE(w().msgBad);
    w().askCap(*console, m);
    answer(false, "12");
    EXPECT_EQ(w().msg, "Enter a whole number from 1 to 50,000.");
    EXPECT_EQ(asked("/api/admin/worlds/local/max-players"), posts);
}

TEST_F(WorldsTabTest, TheServerRefusesAWaitingLineOffWithoutScaleUp) {
    local.logins->with([](fake::LoginState& st) {
        st.admin.worlds[0].rec["queue"]["scaler_ready"] = false;
        return 0;
    });
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    w().askQueue(*console, w().world(), false);
    answer(true);
    EXPECT_EQ(w().msg, "A gateway of this world has no scale-up command.");
    EXPECT_TRUE(w().msgBad);
    EXPECT_EQ(record("local")["queue"]["enabled"], true);
}

TEST_F(WorldsTabTest, RulesPanelShowsTheDifferencesAndChangesOneRule) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    w().panel = "rules";
    w().loadRules(*console, "local");
    ASSERT_TRUE(settled());
    tick();
    const json view = ruleViews()["local"];
    ASSERT_EQ(ja(view, "saved_differences").size(), 2u);
    EXPECT_TRUE(jb(view, "can_edit"));
    shoot("worlds_rules.png");

    const auto asks = asked("/api/admin/worlds/local/rules");
    w().saveRule(*console, w().world(), "combat.race_bonus_pct", "forty");
    EXPECT_FALSE(kit.modal) << "no dialog for a value that is not JSON";
    EXPECT_EQ(w().msg, "The value must be JSON: a number like 40, true or false, or text in quotes.");

    kit.setValue("w.rule.value", "9007199254740995");
    w().saveRule(*console, w().world(), "economy.big_number", "9007199254740995");
    ASSERT_TRUE(kit.modal);
    EXPECT_NE(kit.modal->text.find("to 9007199254740995?"), std::string::npos) << kit.modal->text;
    answer(true);
    EXPECT_EQ(w().msg, "Saved: economy.big_number. The world plays by it after its next start.");
    EXPECT_EQ(kit.value("w.rule.value"), "");
    const auto kept = local.logins->with([](fake::LoginState& st) {
        return (*st.admin.worlds[0].rules)["economy.big_number"];
    });
    EXPECT_TRUE(kept.is_number_integer());
    EXPECT_EQ(kept.get<std::int64_t>(), 9007199254740995LL) << "a large whole number reaches the rules file unchanged";
    EXPECT_EQ(ja(ruleViews()["local"], "saved_differences").size(), 3u) << "the answer replaced the view";

    w().saveRule(*console, w().world(), "map.fog", "12");
    answer(true);
    EXPECT_EQ(w().msg, "The rule map.fog takes a value of another kind.");
    EXPECT_TRUE(w().msgBad);
    EXPECT_EQ(asked("/api/admin/worlds/local/rules"), asks + 2);
}

TEST_F(WorldsTabTest, AccessPanelSendsTheEditedPolicy) {
    openWorlds();
    w().open(*console, "local", true);
    ASSERT_TRUE(settled());
    const auto start = ji(jm(record("local"), "access"), "start_ms");
    w().panel = "access";
    w().access = std::make_shared<accessEditor>(newAccessEditor("w.a"));
    const json& acc = jm(w().world(), "access");
    w().access->set(ji(acc, "min_level"), ja(acc, "phases"));
    tick();
    shoot("worlds_access.png");
    // Only the end level changes: the running schedule keeps its start.
    w().access->level = "2";
    kit.setChoice("w.a.end", "2");
    w().saveAccess(*console, w().world());
    ASSERT_TRUE(kit.modal);
    EXPECT_EQ(kit.modal->text, "Change who may join \"Local World\"?\n\nNew: premium 7+ for 12 hours, then premium 4+ "
                               "for 12 hours, then premium 2+ only.");
    answer(true);
    EXPECT_EQ(w().msg, "Done: Local World is now premium 7+ for 12 hours, then premium 4+ for 12 hours, then premium 2+ only.");
    EXPECT_EQ(ji(jm(record("local"), "access"), "start_ms"), start);
    EXPECT_EQ(w().panel, "access") << "the panel stays open after a good change";
}

}  // namespace
