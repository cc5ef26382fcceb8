/*
 * Tests the remember-device settings at two levels: securityCheck and securitySummary called
 * directly on hand-made data, then the Security tab driven by clicks in a console rig. Both levels
 * read what was typed from the global ui().kit, where a kind's field is named "sec." plus its key,
 * so values outlive the code that set them unless they are reset. A save passes through the range
 * check, a confirmation dialog, the request and a reload of the policy. Counts of the requests
 * sent show how far an attempt got.
 */
#include "desk/console/security_tab.hpp"
#include "common/console_rig.hpp"
#include "desk/ui/context.hpp"

using namespace consoletest;

namespace {

TEST(SecurityCheckTest, EachValueMustBeAWholeNumberOfDaysWithinTheCeiling) {
    ui().kit = kitState{};
    // The keys a and b make the field names sec.a and sec.b; the labels begin the lines of the
    // summary.
    const json data = {{"max_days", 30}, {"kinds", {{{"key", "a"}, {"label", "Staff"}}, {{"key", "b"}, {"label", "Everyone"}}}}};
    // Both bounds are inclusive: 0 and 30 pass, -1 and 31 do not. Surrounding spaces and a leading
    // plus are accepted, while an empty text, a fraction, a lone minus and a number too long for
    // an integer are refused. One bad field refuses the pair.
    struct Case {
        const char* a;
        const char* b;
        bool ok;
    } cases[] = {
        {"0", "30", true}, {" 7 ", "+1", true}, {"", "1", false},  {"1", "week", false}, {"-1", "1", false},
        {"31", "1", false}, {"1", "1.5", false}, {"1", "-", false}, {"1", "99999999999999999999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        ui().kit.setValue("sec.a", c.a);
        ui().kit.setValue("sec.b", c.b);
        auto r = securityCheck(data);
        // Stops on a mismatch, because error() may be read only when the check has failed.
        ASSERT_EQ(bool(r), c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.error(), "Each value must be a whole number of days from 0 to 30.");
        }
    }
    // Covers the three wordings: 0 reads as never, 1 takes the singular, and 7 further down the
    // plural.
    ui().kit.setValue("sec.a", "0");
    ui().kit.setValue("sec.b", "1");
    auto r = securityCheck(data);
    ASSERT_TRUE(r);
    EXPECT_EQ(securitySummary(data, *r), "Staff: never\nEveryone: 1 day");
    ui().kit.setValue("sec.b", "7");
    EXPECT_EQ(securitySummary(data, *securityCheck(data)), "Staff: never\nEveryone: 7 days");
    // Without a ceiling only 0 passes.
    json none = data;
    // The missing key reads as 0, which the message then names as the upper bound.
    none.erase("max_days");
    ui().kit.setValue("sec.b", "0");
    EXPECT_TRUE(securityCheck(none));
    ui().kit.setValue("sec.b", "1");
    EXPECT_EQ(securityCheck(none).error(), "Each value must be a whole number of days from 0 to 0.");
    ui().kit = kitState{};
}

class SecurityTest : public Console {
protected:
    // Clicks down the left of the content until a dialog opens (the Save button lies below the fields).
    void pressSave() {
        // Clicks every 6 units and stops at the first dialog, so no click lands on the dialog
        // itself. When the check refuses the values the sweep runs to the bottom and returns
        // normally, so callers must look at the modal themselves.
        for (double y = console->content.y + 200; y < console->content.y + console->content.h && !ui().kit.modal;
             y += 6)
            clickAt(console->content.x + 40, y);
    }
};

TEST_F(SecurityTest, LoadsThePolicyIntoTheFieldsAndRefreshBringsItBack) {
    open();
    tab(adminTab::security);
    ASSERT_TRUE(console->security.data);
    EXPECT_EQ(ui().kit.value("sec.player"), "7");
    EXPECT_EQ(ui().kit.value("sec.staff"), "3");
    shoot("console_security.png");

    // Typed values, then Refresh brings the server's back.
    ui().kit.setValue("sec.player", "12");
    clickIn(console->refreshButton());
    ASSERT_TRUE(settled());
    EXPECT_EQ(ui().kit.value("sec.player"), "7");

}

TEST_F(SecurityTest, TheSaveButtonAsksFirstAndCancelSendsNothing) {
    open();
    tab(adminTab::security);
    const std::size_t posts = asked("/api/admin/security/remember-device");
    // One past the ceiling of 30 that the message below names.
    ui().kit.setValue("sec.player", "31");
    pressSave();
    EXPECT_FALSE(ui().kit.modal) << "a value out of range asks nothing";
    EXPECT_EQ(console->security.msg, "Each value must be a whole number of days from 0 to 30.");
    EXPECT_TRUE(console->security.bad);
    ui().kit.setValue("sec.player", "5");
    pressSave();
    ASSERT_TRUE(ui().kit.modal) << "Save asks for confirmation";
    EXPECT_NE(ui().kit.modal->text.find("Everyone else: 5 days"), std::string::npos) << ui().kit.modal->text;
    // The dialog lists the kinds that were not edited as well; only sec.player was changed.
    EXPECT_NE(ui().kit.modal->text.find("SuperAdmin: 1 day"), std::string::npos) << ui().kit.modal->text;
    shoot("console_security_confirm.png");
    // Answers as Cancel would. The dialog has to be gone before the next pressSave(), whose loop
    // makes no click while one is open.
    ui().kit.modal->finish(false);
    tick();
    EXPECT_EQ(asked("/api/admin/security/remember-device"), posts);
    EXPECT_EQ(ui().kit.value("sec.player"), "5");
    // Confirmed: sent as whole numbers, saved, reloaded.
    pressSave();
    ASSERT_TRUE(ui().kit.modal);
    ui().kit.modal->finish(true);
    ASSERT_TRUE(settled());
    tick();
    EXPECT_EQ(console->security.msg, "Saved.");
    EXPECT_FALSE(console->security.bad);
    // Reads the fake server's own state, so the value is known to be stored and not just reported
    // as saved.
    EXPECT_EQ(local.logins->with([](fake::LoginState& st) { return st.admin.rememberDays["player"]; }), 5);
    const json sent = login.requests("/api/admin/security/remember-device").back().json();
    // Tells the number 5 apart from the text "5" and from 5.0.
    EXPECT_TRUE(sent["days"]["player"].is_number_integer()) << sent.dump();
    EXPECT_EQ(asked("/api/admin/security"), 2u) << "opened, then reloaded after the save";
}

TEST_F(SecurityTest, AServerThatCannotStoreThePolicyShowsNoFields) {
    // Set before the console opens, so the very first load already sees it. That load still
    // succeeds and fills data, unlike the failed reload further down, which drops it.
    local.logins->with([](fake::LoginState& st) { return st.admin.rememberSupported = false; });
    open();
    tab(adminTab::security);
    ASSERT_TRUE(console->security.data);
    EXPECT_FALSE(jb(*console->security.data, "supported"));
    shoot("console_security_unsupported.png");
    login.reply("GET", "/api/admin/security", fake::refuse(500, "broken", "The policy store is down."));
    clickIn(console->refreshButton());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(console->security.data);
    EXPECT_EQ(console->security.err, "The policy store is down.");
}

}  // namespace
