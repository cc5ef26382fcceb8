// The super admin's tools: the grant dialog's amounts, the "admin_finish"
// orders and their payloads, energy at the server's time, and the local
// world refusing these orders from anyone it does not know as a super admin.
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "core/auth/account.hpp"
#include "desk/play/works.hpp"
#include "desk/play/admin.hpp"
#include "desk/play/panel.hpp"
#include "common/play_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/play/play_peek.hpp"

namespace {

using nlohmann::json;

TEST(AdminRules, GrantAmountsAreWholeNumbersOfOneOrMore) {
    struct Case {
        const char* typed;
        std::optional<std::int64_t> amount;
    };
    const Case cases[] = {
        {"42", 42},     {"  42 ", 42},        {"+7", 7},           {"1", 1},         {"999999999", 999999999},
        {"0", {}},      {"-5", {}},           {"4.5", {}},         {"", {}},         {"   ", {}},
        {"4 2", {}},    {"12abc", {}},        {"+", {}},           {"-0", {}},       {"1e3", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(desk::grantAmount(c.typed), c.amount) << '"' << c.typed << '"';
}

TEST(AdminRules, FinishOrdersCarryTheirKindAndPositionButEnergyHasNone) {
    struct Case {
        const char* kind;
        int n;
        json want;
    };
    const Case cases[] = {
        {"build", 0, {{"entity", 5}, {"text", "build"}, {"n", 0}}},
        {"train", 2, {{"entity", 5}, {"text", "train"}, {"n", 2}}},
        {"research", 0, {{"entity", 5}, {"text", "research"}, {"n", 0}}},
        {"move", 0, {{"entity", 5}, {"text", "move"}, {"n", 0}}},
        {"energy", 0, {{"entity", 5}, {"text", "energy"}}},
    };
    for (const auto& c : cases) {
        json got(desk::finishFields(5, c.kind, c.n));
        EXPECT_EQ(got, c.want) << c.kind;
    }
}

TEST(AdminRules, EnergyGrowsAtItsRateWithinZeroAndTheMaximum) {
    struct Case {
        const char* name;
        int energy, maxEnergy;
        std::int64_t at;
        double rate;
        int want;
    };
    const std::int64_t now = 1'700'000'000'000;
    const Case cases[] = {
        {"never counted: the stored energy", 4, 10, 0, 0.5, 4},
        {"grown for 6 s at 0.5/s", 4, 10, now - 6000, 0.5, 7},
        {"the fraction is dropped", 4, 10, now - 5000, 0.5, 6},
        {"grown past the maximum", 4, 10, now - 60'000, 0.5, 10},
        {"below zero", 1, 10, now - 10'000, -0.5, 0},
        {"counted in the future", 4, 10, now + 4000, 0.5, 2},
    };
    for (const auto& c : cases) {
        game::Entity e;
        e.Energy = c.energy;
        e.MaxEnergy = c.maxEnergy;
        e.EnergyAt = c.at;
        e.EnergyRate = c.rate;
        EXPECT_EQ(desk::energyAt(e, now), c.want) << c.name;
    }
}

class AdminTools : public playtest::Play {
protected:
    void enterAsAdmin(bool worldKnows) {
        auto a = std::make_shared<auth::Account>();
        a->Roles.SuperAdmin = true;
        a->TwoFactor = true;
        g->me = a;
        if (worldKnows) world->superAdmins([](const std::string& t) { return t == "tok"; });
        enter();
        ASSERT_TRUE(
            until([&] { return connected() && ps->player() && session()->catalog() && session()->map().Get(100); }));
    }
    // Draws rows with fn on a side-panel strip; click, when given, lands this frame.
    double rows(const std::function<void(desk::panel&)>& fn, std::optional<std::pair<int, int>> click = {}) {
        desk::Image img(400, 720);
        auto me = ps->player();
        desk::ui().pendingClick = click ? desk::click{click->first, click->second, true} : desk::click{};
        desk::panel p(g->assets.get(), img, {0, 0, 400, 720}, me.get());
        p.y = 60;
        fn(p);
        desk::ui().pendingClick = {};
        return p.y;
    }
};

TEST_F(AdminTools, FinishNowOnTheThirdQueueEntrySendsItsPosition) {
    enterAsAdmin(true);
    const game::Entity castle = *session()->map().Get(100);
    desk::queueState& st = side().queue(100);
    st.answered = true;
    st.at = platform::steadyNow();
    const std::int64_t now = session()->map().ServerNow();
    st.q.Items = {{"worker", 1, now + 60'000}, {"worker", 1, now + 120'000}, {"worker", 2, now + 180'000}};
    auto queue = [&](desk::panel& p) { desk::playPeek::worksPart(*ps).queueActions(p, castle); };
    const double end = rows(queue);
    // Three 26 px rows under the heading; the third's button at the row's right end.
    const double third = end - 26;
    rows(queue, std::pair{14 + 282 - 8, int(third + 10)});
    ASSERT_TRUE(until([&] { return sent("admin_finish") == 1; }));
    const json f = lastSent("admin_finish");
    EXPECT_EQ(f.value("entity", 0), 100);
    EXPECT_EQ(f.value("text", ""), "train");
    EXPECT_EQ(f.value("n", -1), 2);
    // A player sees the same entries with no buttons.
    g->me = std::make_shared<auth::Account>();
    EXPECT_LT(rows(queue), end);
}

TEST_F(AdminTools, FillEnergySendsNoPositionAndTheWorldFillsIt) {
    enterAsAdmin(true);
    std::optional<game::Entity> king;
    for (const auto& e : fake::villageJSON())
        if (e.value("type", 0) == 32) king = session()->map().Get(e["id"].get<std::int64_t>());
    ASSERT_TRUE(king);
    ASSERT_GT(king->MaxEnergy, 0);
    rows([&](desk::panel& p) { desk::playPeek::adminPart(*ps).fillEnergyRow(p, *king); }, std::pair{14 + 282 - 8, 70});
    ASSERT_TRUE(until([&] { return sent("admin_finish") == 1; }));
    const json f = lastSent("admin_finish");
    EXPECT_EQ(f.value("text", ""), "energy");
    EXPECT_FALSE(f.contains("n"));
    ASSERT_TRUE(until([&] { return !notices().toast().text.empty(); }));
    EXPECT_EQ(notices().toast().text, "Energy filled.");
    EXPECT_TRUE(until([&] { return session()->map().Get(king->ID)->Energy == king->MaxEnergy; }));
}

TEST_F(AdminTools, TheGrantDialogSendsTypedAndQuickAmounts) {
    enterAsAdmin(true);
    const std::int64_t gold = ps->player()->Gold;
    desk::playPeek::adminPart(*ps).grantDialog("gold");
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Add gold");
    // Refused amounts keep the dialog open and send nothing.
    for (const char* bad : {"0", "-5", "4.5", ""}) {
        dlg().shown()->input->value = bad;
        dlg().pressEnter();
        tick();
        ASSERT_TRUE(dlg().isOpen()) << bad;
        EXPECT_EQ(dlg().shown()->err, "Type a whole number, 1 or more.") << bad;
    }
    EXPECT_EQ(sent("admin_grant"), 0u);
    // A quick amount goes at once and the dialog stays.
    const auto& d = *dlg().shown();
    const double w = d.width(), h = d.height(), x = (g->w - w) / 2, y = (g->h - h) / 2;
    const double bw = (w - 40 - 8 * 3) / 4;
    EXPECT_EQ(d.quick[2].label, "+1,000");
    clickAt(int(x + 20 + 2 * (bw + 8) + bw / 2), int(y + h - 94 + 16));
    ASSERT_TRUE(until([&] { return notices().toast().text == "Added 1,000 gold."; }));
    EXPECT_TRUE(dlg().isOpen());
    EXPECT_EQ(lastSent("admin_grant")["resources"], json({{"gold", 1000}}));
    // A typed amount with spaces around it.
    dlg().shown()->input->value = "  42 ";
    dlg().pressEnter();
    tick();
    EXPECT_FALSE(dlg().isOpen());
    ASSERT_TRUE(until([&] { return notices().toast().text == "Added 42 gold."; }));
    EXPECT_EQ(lastSent("admin_grant")["resources"], json({{"gold", 42}}));
    EXPECT_TRUE(until([&] { return ps->player()->Gold == std::min<std::int64_t>(gold + 1042, 5000); }));
}

TEST_F(AdminTools, TheWorldRefusesAdminOrdersFromAnAccountItDoesNotKnowAsSuperAdmin) {
    enterAsAdmin(false);
    desk::playPeek::adminPart(*ps).grantSend("gold", 100);
    ASSERT_TRUE(until([&] { return !notices().toast().text.empty(); }));
    EXPECT_TRUE(notices().toast().bad);
    EXPECT_EQ(notices().toast().text, "Only a super admin may do that.");
    notices().clearToast();
    desk::playPeek::adminPart(*ps).finishTimer(*session()->map().Get(100), "build", 0);
    ASSERT_TRUE(until([&] { return !notices().toast().text.empty(); }));
    EXPECT_EQ(notices().toast().text, "Only a super admin may do that.");
}

TEST_F(AdminTools, Screenshots) {
    QV_SHOTS_ONLY();
    enterAsAdmin(true);
    cam().select(100);
    cam().clearCell();
    ps->command("train_worker", {{"entity", 100}, {"type", 1}}, nullptr);
    ps->command("train_worker", {{"entity", 100}, {"type", 2}}, nullptr);
    ASSERT_TRUE(until([&] { return side().knownQueue(100) && side().knownQueue(100)->Items.size() == 2; }));
    tick();
    shoot("admin-castle.png");
    desk::playPeek::activityPart(*ps).openPage(100);
    ASSERT_TRUE(until([&] { return desk::playPeek::activity(*ps).view().has_value(); }));
    tick();
    shoot("activity-page.png");
    for (const auto& e : fake::villageJSON())
        if (e.value("type", 0) == 32) cam().select(e["id"].get<std::int64_t>());
    tick();
    tick();
    shoot("admin-king.png");
    desk::playPeek::adminPart(*ps).grantDialog("iron");
    dlg().shown()->input->value = "4.5";
    tick();
    shoot("admin-grant.png");
}

}  // namespace
