#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desk/console/admin_scene.hpp"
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

// The kit's dialog is the one layer over the console: under it no button,
// alert or row of the list lights up or takes a click, and the keys are the
// dialog's. Once it is answered the pointer reaches the console again.
TEST_F(FrameTest, UnderADialogNothingLightsUpOrTakesAClickOrAKey) {
    open();
    ASSERT_TRUE(settled());
    tick();
    ASSERT_FALSE(console->alerts.empty());
    const rect* search = ui().paneButtons.find("Search");
    ASSERT_TRUE(search);
    std::vector<std::pair<int, int>> points;
    for (const rect& b : {console->backButton(), console->refreshButton(), console->tabButton(adminTab::security), *search})
        points.emplace_back(int(b.x + b.w / 2), int(b.y + b.h / 2));
    // Down the alerts' buttons and the list of accounts.
    for (int y = 112; y < g->h - 40; y += 26) {
        points.emplace_back(g->w - 125, y);
        points.emplace_back(300, y);
    }
    int answered = 0;
    confirm("Sure?", "Yes", "good", [&] { ++answered; });
    // The dialog's box: one line over its two buttons.
    const rect box{double(g->w - 560) / 2, double(g->h - 130) / 2, 560, 130};
    auto pixels = [&] {
        std::vector<Color> out;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (!box.has(x, y)) out.push_back(screen.at(x, y));
        return out;
    };
    auto& in = gfx::input();
    auto pointAt = [&](int x, int y) {
        in.mouseX = x;
        in.mouseY = y;
        tick();
    };
    // Stopped while the console has no call out (the clock is the tasks' too): on a slow machine
    // the alerts' poll every minute would fall among the clicks.
    auto stopped = std::make_unique<qvtest::FakeClock>(qvtest::FakeClock::Mode::Running);
    stopped->freeze();
    pointAt(2, g->h - 2);
    const auto still = pixels();
    const std::size_t alertsAsked = asked("/api/admin/alerts"), listsAsked = asked("/api/admin/users");
    for (auto [x, y] : points) {
        if (box.has(x, y)) continue;
        pointAt(x, y);
        EXPECT_TRUE(pixels() == still) << "something lit up at " << x << "," << y;
        clickAt(x, y);
        ASSERT_TRUE(at<adminScene>()) << x << "," << y;
        EXPECT_TRUE(console->tab == adminTab::users && console->users.sel == 0) << x << "," << y;
        ASSERT_TRUE(ui().kit.modal.isOpen()) << x << "," << y;
    }
    EXPECT_EQ(asked("/api/admin/alerts"), alertsAsked);
    EXPECT_EQ(asked("/api/admin/users"), listsAsked);

    // Typing and Enter go to the dialog, even with a field focused under it.
    ui().kit.focusOn("u.q");
    in.typed = U"x";
    tick();
    EXPECT_EQ(ui().kit.value("u.q"), "");
    tap(gfx::Key::Enter);
    EXPECT_EQ(answered, 1);
    EXPECT_FALSE(ui().kit.modal.isOpen());
    ASSERT_TRUE(settled());
    stopped.reset();

    // Answered, the same pointer lights a tab's button and its click opens the tab.
    pointAt(2, g->h - 2);
    const auto bare = pixels();
    const rect security = console->tabButton(adminTab::security);
    pointAt(int(security.x + security.w / 2), int(security.y + security.h / 2));
    EXPECT_FALSE(pixels() == bare);
    clickIn(security);
    EXPECT_EQ(console->tab, adminTab::security);
}

// Two loads of one kind overlap: the first, held on its way until the second
// is answered, then meets an answer the server has changed since. What shows
// is still the second's: the older request's answer is dropped.
TEST_F(FrameTest, AnOlderLoadsAnswerNeverReplacesANewerOnes) {
    struct Case {
        const char* path;
        std::function<json(const std::string& mark)> answer;
        std::function<void(adminScene&)> load;
        std::function<std::string(adminScene&)> shown;
    };
    const Case cases[] = {
        {"/api/admin/alerts",
         [](const std::string& m) { return json{{"alerts", {{{"kind", "staff_inactive"}, {"username", m}}}}}; },
         [](adminScene& s) { s.loadAlerts(); },
         [](adminScene& s) { return s.alerts.empty() ? "" : js(s.alerts[0], "username"); }},
        {"/api/admin/feedback",
         [](const std::string& m) { return json{{"entries", {{{"id", 1}, {"kind", "bug"}, {"text", m}}}}}; },
         [](adminScene& s) { s.feedback.load(s); },
         [](adminScene& s) { return s.feedback.entries.empty() ? "" : js(s.feedback.entries[0], "text"); }},
        {"/api/admin/security",
         [](const std::string& m) { return json{{"remember_device", {{"days", json::object()}, {"mark", m}}}}; },
         [](adminScene& s) { s.security.load(s); },
         [](adminScene& s) { return s.security.data ? js(*s.security.data, "mark") : ""; }},
        {"/api/admin/world-options",
         [](const std::string& m) { return json{{"fields", {{{"key", "name"}, {"kind", "text"}, {"label", m}}}}}; },
         [](adminScene& s) { s.newworld.load(s); },
         [](adminScene& s) { return s.newworld.fields.empty() ? "" : js(s.newworld.fields[0], "label"); }},
    };
    open();
    for (const auto& c : cases) {
        gate = {};
        auto first = std::make_shared<std::atomic<bool>>(true);
        holdBack([first, path = std::string(c.path)](const std::string& p) { return p == path && first->exchange(false); });
        login.reply("GET", c.path, fake::Reply::json(200, c.answer("newer")));
        c.load(*console);
        ASSERT_TRUE(until([&] { return !*first; })) << c.path << ": the first is held before the second goes";
        c.load(*console);
        ASSERT_TRUE(until([&] { return console->pending == 1; })) << c.path << ": the second is in, the first held";
        EXPECT_EQ(c.shown(*console), "newer") << c.path;
        login.reply("GET", c.path, fake::Reply::json(200, c.answer("older")));
        gate.set_value();
        ASSERT_TRUE(settled()) << c.path;
        EXPECT_EQ(c.shown(*console), "newer") << c.path << ": the older request's answer was dropped";
    }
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

// The World filter's options merged from the three sources' sorted lists: each
// id once, under the name the Worlds list gives, else the profile's, else the
// account list's, else its id; sorted by label, then id.
TEST(WorldNamesTest, EachIdStandsOnceUnderItsBestNameInLabelOrder) {
    using table = worldNames::table;
    struct Case {
        const char* what;
        table worlds, profile, users;
        std::vector<std::pair<std::string, std::string>> options;  // id, label
    } cases[] = {
        {"the Worlds list alone", {{"b", "Beta"}, {"a", "Alpha"}, {"c", ""}}, {}, {},
         {{"a", "Alpha"}, {"b", "Beta"}, {"c", "c"}}},
        {"its name before the others'", {{"a", "Alpha"}}, {{"a", "Old"}}, {{"a", "Older"}}, {{"a", "Alpha"}}},
        {"a nameless world named by the profile", {{"a", ""}}, {{"a", "Zed"}}, {{"a", "Yew"}}, {{"a", "Zed"}}},
        {"then by the account list", {{"a", ""}}, {}, {{"a", "Ann"}}, {{"a", "Ann"}}},
        {"ids listed elsewhere only", {{"m", "Moon"}}, {{"e", "Earth"}}, {{"s", "Sun"}},
         {{"e", "Earth"}, {"m", "Moon"}, {"s", "Sun"}}},
        {"one label, by id", {{"b", "Same"}, {"a", "Same"}}, {}, {{"c", "Same"}, {"a", "Other"}},
         {{"a", "Same"}, {"b", "Same"}, {"c", "Same"}}},
        {"named by nobody", {{"x", ""}}, {{"x", ""}}, {{"x", ""}, {"w", ""}}, {{"w", "w"}, {"x", "x"}}},
    };
    for (const auto& c : cases) {
        worldNames n;
        n.replace(worldNames::fromUsers, c.users);
        n.replace(worldNames::fromProfile, c.profile);
        n.replace(worldNames::fromWorlds, c.worlds);
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& o : n.options()) got.emplace_back(o.v, o.t);
        EXPECT_EQ(got, c.options) << c.what;
    }
    // A list made ready on its task while the account list changed is merged
    // again with the names held when it is taken.
    worldNames n;
    n.replace(worldNames::fromUsers, table{{"u", "Umber"}});
    auto ready = worldNames::prepare(worldNames::fromWorlds, table{{"w", "West"}}, n.sources());
    n.replace(worldNames::fromUsers, table{{"v", "Vale"}});
    n.replace(worldNames::fromWorlds, ready);
    std::vector<std::string> ids;
    for (const auto& o : n.options()) ids.push_back(o.v);
    EXPECT_EQ(ids, (std::vector<std::string>{"v", "w"}));
    EXPECT_EQ(n.name("w"), "West");
    EXPECT_EQ(n.name("u"), "");
}

}  // namespace
