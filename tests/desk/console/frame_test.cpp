#include "common/fake_clock.hpp"
#include "common/fixed_tz.hpp"
#include "desk/screens/home_scene.hpp"
#include "common/console_rig.hpp"
#include "desk/ui/context.hpp"

using namespace consoletest;

namespace {

class FrameTest : public Console {};

TEST_F(FrameTest, OpensWithItsThreeRequestsAndLeavesWithBack) {
    open();
    EXPECT_EQ(asked("/api/me"), 2u) << "the rig's own, then the console's";
    EXPECT_EQ(asked("/api/admin/alerts"), 1u);
    EXPECT_GT(console->selfID, 0);
    EXPECT_EQ(console->alerts.size(), 2u) << "the two staff members away";
    EXPECT_EQ(console->tab, adminTab::users);
    shoot("console_frame.png");
    clickIn(console->backButton());
    EXPECT_TRUE(at<homeScene>());
}

TEST_F(FrameTest, AlertsStripShowsAtMostThreeRowsAndPushesTheContentDown) {
    open();
    console->alerts = json::array();
    tick();
    EXPECT_EQ(console->content.y, 98);
    json five = json::array();
    for (int i = 0; i < 5; ++i) five.push_back({{"kind", "staff_inactive"}, {"username", "s" + std::to_string(i)}});
    console->alerts = five;
    tick();
    EXPECT_EQ(console->content.y, 98 + 106 + 8);
    shoot("console_alerts.png");
}

TEST_F(FrameTest, AlertsArePolledEveryMinuteFromTheSendAndRefreshReloadsTabAndAlerts) {
    qvtest::FakeClock clock;
    open();
    ASSERT_EQ(asked("/api/admin/alerts"), 1u);
    clock.advance(std::chrono::seconds(59));
    tick();
    EXPECT_EQ(asked("/api/admin/alerts"), 1u);
    clock.advance(std::chrono::seconds(2));
    tick();
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/alerts"), 2u);
    // A failed poll keeps the strip as it was; a good one without a list clears it.
    login.reply("GET", "/api/admin/alerts", fake::refuse(500, "oops"));
    clickIn(console->refreshButton());
    ASSERT_TRUE(settled());
    EXPECT_EQ(console->alerts.size(), 2u);
    login.reply("GET", "/api/admin/alerts", fake::Reply::json(200, json::object()));
    tab(adminTab::feedback);
    const std::size_t feedbackLoads = asked("/api/admin/feedback");
    clickIn(console->refreshButton());
    ASSERT_TRUE(settled());
    EXPECT_EQ(asked("/api/admin/alerts"), 4u);
    EXPECT_EQ(asked("/api/admin/feedback"), feedbackLoads + 1);
    EXPECT_TRUE(console->alerts.empty());
    EXPECT_EQ(console->content.y, 98);
}

TEST_F(FrameTest, EscapeDropsAFieldsFocusFirstAndBelongsToAnOpenDialog) {
    open();
    tab(adminTab::feedback);
    ui().kit.focusOn("fb.note");
    tap(gfx::Key::Escape);
    EXPECT_TRUE(at<adminScene>());
    EXPECT_EQ(ui().kit.focus, "");
    confirm("Sure?", "Yes", "good", [] {});
    tick();
    tap(gfx::Key::Escape);
    EXPECT_TRUE(at<adminScene>()) << "the dialog's Escape";
    EXPECT_FALSE(ui().kit.modal);
    tap(gfx::Key::Escape);
    EXPECT_TRUE(at<homeScene>());
}

TEST_F(FrameTest, StatusTakesPrecedenceOverWorking) {
    open();
    login.reply("GET", "/t/slow", fake::Reply::json(200, json::object()));
    console->call("GET", "/t/slow", std::nullopt, nullptr);
    console->setStatus("Saved.", false);
    EXPECT_EQ(console->pending, 1);
    g->Draw(screen);
    const Image& c = g->canvas;
    // Green text (the status) or the dim grey of "Working..." on the status line.
    auto anyOf = [&](bool green) {
        for (int y = g->h - 28; y < g->h - 8; ++y)
            for (int x = 24; x < 160; ++x) {
                const Color p = c.at(x, y);
                if (green ? p.g > p.r + 40 : p.r >= 110 && p.r > p.g) return true;
            }
        return false;
    };
    EXPECT_TRUE(anyOf(true));
    EXPECT_FALSE(anyOf(false));
    console->setStatus("", false);
    g->Draw(screen);
    EXPECT_TRUE(anyOf(false)) << "Working... while a request is on its way";
    ASSERT_TRUE(settled());
}

TEST(AlertWordingTest, EachKindReadsAsItsSentence) {
    qvtest::FixedTZ tz("UTC0");
    const double since = 1765800000000;  // 2025-12-15 12:00 UTC
    struct Case {
        json alert;
        std::string line;
    } cases[] = {
        {{{"kind", "zone_failed"}, {"world_name", "Local World"}, {"attempts", 14.7}, {"since", since}},
         "EMERGENCY: Local World cannot take new players (14 joins refused since 2025-12-15 12:00): no zone is open "
         "and a new one could not be made."},
        {{{"kind", "zone_failed"}, {"world_name", "Frost"}, {"attempts", 1}},
         "EMERGENCY: Frost cannot take new players (1 joins refused since -): no zone is open and a new one could not "
         "be made."},
        {{{"kind", "staff_inactive"}, {"username", "warden"}, {"titles", {"Moderator", "Scribe"}}, {"days", 12},
          {"since", since}},
         "Staff member warden (Moderator, Scribe) has been inactive for 12 days (last active 2025-12-15)."},
        {{{"kind", "something_new"}, {"username", "ranger"}, {"titles", json::array()}, {"days", 5}, {"never", true},
          {"since", since}},
         "Staff member ranger (staff) has never logged in; the account was made 5 days ago."},
        {{{"username", "x"}}, "Staff member x (staff) has been inactive for 0 days (last active -)."},
    };
    for (const auto& c : cases) EXPECT_EQ(alertLine(c.alert), c.line) << c.alert.dump();
}

}  // namespace
