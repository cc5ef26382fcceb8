// The New world tab: the settings it sends, and against the local login
// server the described form, a refused setting, a created world and the way
// to it in the Worlds tab.
#include "common/console_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/modal.hpp"

using namespace consoletest;

namespace {

// What the form sends for one setting, by kind, requirement and typed text.
TEST(NewWorldSettings, SettingsByKind) {
    // An empty want and fails are different outcomes: the first means collect succeeds and leaves
    // the key out, the second that it refuses the setting. A blank optional int is the first, a
    // blank required int the second.
    struct row {
        json field;
        std::string typed;  // the field's text, or "yes" / value for a checkbox / dropdown
        std::optional<json> want;  // none: left out
        bool fails = false;
    };
    // The key is fixed to "k", so the widget id is "nw.k" whatever the kind.
    auto f = [](const char* kind, bool required) {
        return json{{"key", "k"}, {"kind", kind}, {"required", required}, {"label", "K"}};
    };
    // Blanks around a value are cut before it is read, so " 42 " gives 42 and "  " counts as
    // empty. The twenty-digit number is more than 64 bits hold and is refused, not wrapped. A
    // required text left blank is sent as "" where a required int fails, an unknown kind ("odd")
    // is treated as text, and an unticked checkbox is sent as false, not left out.
    const std::vector<row> cases = {
        {f("int", false), " 42 ", json(42)},
        {f("int", false), "-7", json(-7)},
        {f("int", false), "+7", json(7)},
        {f("int", false), "4.5", std::nullopt, true},
        {f("int", false), "12a", std::nullopt, true},
        {f("int", false), "99999999999999999999", std::nullopt, true},
        {f("int", false), "  ", std::nullopt},
        {f("int", true), "", std::nullopt, true},
        {f("text", true), "  ", json("")},
        {f("text", false), "", std::nullopt},
        {f("text", false), " Iron Coast ", json("Iron Coast")},
        {f("odd", true), "", json("")},
        {f("choice", false), "large", json("large")},
        {f("bool", false), "yes", json(true)},
        {f("bool", false), "", json(false)},
    };
    for (const auto& c : cases) {
        // A fresh kit and tab per row keep one row's text, tick or choice from reaching the next,
        // since they share the id "nw.k".
        ui().kit = kitState{};
        newWorldTab t;
        t.fields = json::array({c.field});
        const std::string kind = js(c.field, "kind");
        if (kind == "bool") ui().kit.setCheck("nw.k", c.typed == "yes");
        else if (kind == "choice") ui().kit.setChoice("nw.k", c.typed);
        else {
            ui().kit.field("nw.k", "K", 0);
            ui().kit.setValue("nw.k", c.typed);
        }
        json out;
        // collect fills out and returns nothing on success; on failure it returns the key of the
        // setting it could not read.
        const auto failed = t.collect(out);
        EXPECT_EQ(failed.has_value(), c.fails) << kind << " '" << c.typed << "'";
        if (c.fails) continue;
        if (c.want) {
            // A missing key reads as null here, so a setting that was dropped shows up as a
            // mismatch instead of an exception.
            EXPECT_EQ(out.value("k", json()), *c.want) << kind << " '" << c.typed << "'";
        } else {
            EXPECT_FALSE(out.contains("k")) << kind << " '" << c.typed << "'";
        }
    }
    ui().kit = kitState{};
}

// The access editor's two settings; the first failing "int" stops the check.
TEST(NewWorldSettings, AccessScheduleAndFirstFailure) {
    ui().kit = kitState{};
    newWorldTab t;
    // None of these has "required", so the blank ints a and b are left out and the first result
    // holds just premium_min, which is sent even at 0.
    t.fields = json::array({{{"key", "premium_min"}, {"kind", "int"}},
                            {{"key", "access_schedule"}, {"kind", "text"}},
                            {{"key", "a"}, {"kind", "int"}},
                            {{"key", "b"}, {"kind", "int"}}});
    ui().kit.field("nw.a", "a", 12);
    ui().kit.field("nw.b", "b", 12);
    json out;
    ASSERT_FALSE(t.collect(out));
    EXPECT_EQ(out, json({{"premium_min", 0}})) << "no stages: no schedule";
    // Stages become min_level:hours pairs joined with commas in the order given, not sorted: 7
    // with 12 and 4 with 24 give "7:12,4:24".
    t.access.set(2, json::array({{{"min_level", 7}, {"hours", 12}}, {{"min_level", 4}, {"hours", 24}}}));
    ASSERT_FALSE(t.collect(out));
    EXPECT_EQ(out, json({{"premium_min", 2}, {"access_schedule", "7:12,4:24"}}));
    // The JSON comparison above treats 2 and 2.0 as equal, so the integer type needs its own
    // check.
    EXPECT_TRUE(out["premium_min"].is_number_integer());
    ui().kit.setValue("nw.a", "x");
    ui().kit.setValue("nw.b", "y");
    // Both a and b are unreadable now; a comes first in fields, so its key is the one returned.
    EXPECT_EQ(t.collect(out), std::optional<std::string>("a"));
    // Once the schedule is required, having no stages sends it as "" instead of leaving it out.
    t.fields[1]["required"] = true;
    t.access.set(0, json::array());
    ui().kit.setValue("nw.a", "");
    ui().kit.setValue("nw.b", "");
    ASSERT_FALSE(t.collect(out));
    EXPECT_EQ(out, json({{"premium_min", 0}, {"access_schedule", ""}}));
    ui().kit = kitState{};
}

class NewWorldTest : public Console {
protected:
    newWorldTab& t() { return console->newworld; }
    // The description arrives from the server, so opt is checked before a test touches the fields.
    // A failed ASSERT returns from this helper alone, not from the test that called it.
    void openForm() {
        open();
        tab(adminTab::newWorld);
        ASSERT_TRUE(t().opt) << t().err;
    }
    void fill(const std::string& id, const std::string& name) {
        ui().kit.setValue("nw.world_id", id);
        ui().kit.setValue("nw.name", name);
        ui().kit.setValue("nw.address", "wss://" + id + ".quorvane.test:7301");
    }
    // Looks in the server's own state, so a pass does not depend on what the console shows.
    bool worldKnown(const std::string& id) {
        return local.logins->with([&](fake::LoginState& st) {
            for (const auto& w : st.admin.worlds)
                if (w.id == id) return true;
            return false;
        });
    }
};

// The defaults are read back from the kit, where a number is held as text, and load must put them
// back over typed values.
TEST_F(NewWorldTest, FormFromTheServerWithItsDefaults) {
    openForm();
    EXPECT_EQ(ui().kit.value("nw.max_players"), "5000");
    EXPECT_EQ(ui().kit.choice("nw.map_size"), "medium");
    EXPECT_FALSE(ui().kit.checks.at("nw.start_closed"));
    EXPECT_EQ(ui().kit.value("nw.seed"), "") << "a missing default is empty";
    EXPECT_EQ(t().access.levelInt(), 0);
    // Opens the Players section before the frame is drawn, so that its settings are in the
    // picture.
    ui().kit.open["nw.adv.Players"] = true;
    tick();
    shoot("new_world_form.png");
    // Typed values do not outlive a refresh.
    ui().kit.setValue("nw.max_players", "12");
    t().load(*console);
    ASSERT_TRUE(settled());
    EXPECT_EQ(ui().kit.value("nw.max_players"), "5000");
}

// The two refusals come at different points: an unreadable value stops submit before the question,
// while a taken id is found by the server after the question is confirmed.
TEST_F(NewWorldTest, LocalAndServerRefusalsMarkTheSetting) {
    openForm();
    fill("local", "Second Local");
    ui().kit.setValue("nw.max_players", "lots");
    t().submit(*console);
    EXPECT_FALSE(ui().kit.modal) << "nothing asked, nothing sent";
    EXPECT_EQ(t().fieldEr["max_players"], "Enter a whole number.");
    EXPECT_EQ(t().msg, "Check the settings marked in red.");
    EXPECT_TRUE(t().bad);

    // With the value readable, the same submit gets as far as the question and the earlier mark on
    // max_players is gone.
    ui().kit.setValue("nw.max_players", "800");
    t().submit(*console);
    ASSERT_TRUE(ui().kit.modal);
    EXPECT_EQ(ui().kit.modal->text,
              "Create the world \"Second Local\" (local)?\n\nIt is registered with the login server "
              "now. The id cannot be changed afterwards.");
    EXPECT_TRUE(t().fieldEr.empty());
    // finish(true) answers the question with yes; the request goes out and its refusal is there
    // once settled() returns.
    ui().kit.modal->finish(true);
    ASSERT_TRUE(settled());
    EXPECT_EQ(t().fieldEr["world_id"], "A world with this id exists already.");
    EXPECT_EQ(t().msg, "Check the setting marked in red.");
    EXPECT_TRUE(t().bad);
    EXPECT_FALSE(t().created);
    shoot("new_world_refused.png");
}

TEST_F(NewWorldTest, CreatesAWorldWithAScheduleAndOpensItInTheWorldsList) {
    openForm();
    fill("iron-coast", "Iron Coast");
    t().access.set(1, json::array({{{"min_level", 7}, {"hours", 12}}, {{"min_level", 3}, {"hours", 24}}}));
    t().submit(*console);
    ASSERT_TRUE(ui().kit.modal);
    ui().kit.modal->finish(true);
    // This has to be checked between finish and settled(), the span in which the request is still
    // unanswered.
    EXPECT_TRUE(t().creating) << "Create world is off while the request is out";
    ASSERT_TRUE(settled());
    EXPECT_FALSE(t().creating);
    ASSERT_TRUE(t().created) << t().msg;
    // The body as the server received it. Untouched defaults are sent as well, so max_players is
    // 5000, while seed has no default and is left out.
    const json sent = login.requests("/api/admin/worlds").back().json();
    EXPECT_EQ(sent[desk::newWorldSettingsKey]["access_schedule"], "7:12,3:24");
    EXPECT_EQ(sent[desk::newWorldSettingsKey]["premium_min"], 1);
    EXPECT_EQ(sent[desk::newWorldSettingsKey]["max_players"], 5000);
    EXPECT_FALSE(sent[desk::newWorldSettingsKey].contains("seed"));
    EXPECT_EQ(t().sentSettings, sent[desk::newWorldSettingsKey]);
    EXPECT_TRUE(worldKnown("iron-coast"));
    EXPECT_FALSE(js(*t().created, "key").empty());
    tick();
    shoot("new_world_created.png");

    // The tab changes at once, but the list and the selected world come with later answers, so
    // they are checked after settled().
    t().goToWorlds(*console);
    EXPECT_EQ(console->tab, adminTab::worlds);
    ASSERT_TRUE(settled());
    EXPECT_EQ(console->worlds.sel, "iron-coast");
    ASSERT_TRUE(console->worlds.detail);
    EXPECT_EQ(js(console->worlds.world(), "name"), "Iron Coast");
    bool listed = false;
    for (const auto& w : console->worlds.list) listed |= js(w, "id") == "iron-coast";
    EXPECT_TRUE(listed);
    EXPECT_TRUE(t().created) << "the created view stays until the tab is opened again";
    tab(adminTab::newWorld);
    EXPECT_FALSE(t().created);
    EXPECT_EQ(ui().kit.value("nw.world_id"), "");
}

TEST_F(NewWorldTest, KeysTypedInOneFrameReachTheFieldsInTheOrderTheyCame) {
    using namespace qvtest;
    using K = gfx::Key;
    openForm();
    struct Case {
        const char* name;
        burst keys;
        std::string id, worldName;
    };
    // Tab gives the next field the focus with its text selected, so text after a Shift+Tab replaces it.
    const std::vector<Case> cases = {
        {"text, Tab, text", joined({typedKeys(U"iron"), tapKey(K::Tab), typedKeys(U"Iron Coast")}), "iron",
         "Iron Coast"},
        {"Shift+Tab back",
         joined({typedKeys(U"iron"), tapKey(K::Tab), typedKeys(U"Iron"), withKey(K::ShiftLeft, tapKey(K::Tab)),
                 typedKeys(U"iron-coast")}),
         "iron-coast", "Iron"},
        {"Backspace, then text", joined({typedKeys(U"iroq"), tapKey(K::Backspace), typedKeys(U"n")}), "iron", ""},
        {"multi-byte text around a Tab",
         joined({typedKeys(U"\u00e4\u6f22"), tapKey(K::Tab), typedKeys(U"\U0001F600\u00df")}), "\u00e4\u6f22",
         "\U0001F600\u00df"},
    };
    // Both fields are emptied before each case. The tick lets the focus take effect in its own
    // frame, then the whole burst goes into a single one: "iroq", Backspace and "n" must end as
    // "iron", which fails if text and keys are handled apart from each other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill("", "");
        ui().kit.focusOn("nw.world_id");
        tick();
        frameBurst(*g, screen, c.keys);
        EXPECT_EQ(ui().kit.value("nw.world_id"), c.id);
        EXPECT_EQ(ui().kit.value("nw.name"), c.worldName);
    }
}

}  // namespace
