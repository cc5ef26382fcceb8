// The super admin's tools: the grant dialog's amounts, the "admin_finish"
// orders and their payloads, energy at the server's time, and the local
// world refusing these orders from anyone it does not know as a super admin.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/auth/account.hpp"
#include "desk/play/works.hpp"
#include "desk/play/admin.hpp"
#include "desk/play/panel.hpp"
#include "fake/util.hpp"
#include "common/play_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/play/play_peek.hpp"

namespace {

using nlohmann::json;

// The typed text must be a number as a whole: "12abc" and "1e3" give nothing instead of 12 or 1.
// Blanks around the number and a leading plus are accepted, so "  42 " is 42 and "+7" is 7, but a
// blank inside, as in "4 2", is refused.
TEST(AdminRules, GrantAmountsAreWholeNumbersOfOneOrMore) {
    struct Case {
        const char* typed;
        // Empty means the text was refused, which keeps a refusal apart from a real amount.
        std::optional<std::int64_t> amount;
    };
    const Case cases[] = {
        {"42", 42},     {"  42 ", 42},        {"+7", 7},           {"1", 1},         {"999999999", 999999999},
        {"0", {}},      {"-5", {}},           {"4.5", {}},         {"", {}},         {"   ", {}},
        {"4 2", {}},    {"12abc", {}},        {"+", {}},           {"-0", {}},       {"1e3", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(desk::grantAmount(c.typed), c.amount) << '"' << c.typed << '"';
}

// For "build" a position of 0 must still be written out, while "energy" must have no "n" at all.
// Whole objects are compared, so a stray or missing field fails the row.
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
        // Parentheses, not braces: with braces the JSON library may take the value as the one
        // element of a new array.
        json got(desk::finishFields(5, c.kind, c.n));
        EXPECT_EQ(got, c.want) << c.kind;
    }
}

// The expected energy is the stored value plus the seconds gone by times the rate, cut to a whole
// number and held between 0 and the maximum. After 5 s at 0.5 a stored 4 becomes 6.5 and so 6;
// after 60 s it would be 34 and stops at 10. A time 4 s ahead counts backwards, 4 - 2 = 2.
TEST(AdminRules, EnergyGrowsAtItsRateWithinZeroAndTheMaximum) {
    struct Case {
        const char* name;
        int energy, maxEnergy;
        // Milliseconds, like now. Zero means never counted; taken as a real time it would make the
        // energy grow over decades and stand at the maximum.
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
    // Admin rights live in two places: the client's account, which decides what tools are drawn,
    // and the world's own rule, which decides whether the orders are obeyed. The account is always
    // a super admin with two-factor here; worldKnows sets the other side, so a test can make the
    // two disagree.
    void enterAsAdmin(bool worldKnows) {
        auto a = std::make_shared<auth::Account>();
        a->Roles.SuperAdmin = true;
        a->TwoFactor = true;
        g->me = a;
        if (worldKnows) world->superAdmins([](const std::string& t) { return t == "tok"; });
        enter();
        // The camera on the castle too: until then what is in sight, and so whether
        // a thing is selected with a click or after a Go-to, is not known.
        ASSERT_TRUE(until([&] {
            return connected() && ps->player() && session()->catalog() && session()->map().Get(100) && cam().centered();
        }));
    }
    // The buttons with this label drawn in the last frame, top to bottom.
    std::vector<desk::rect> drawn(const std::string& label) {
        // The labels and places are those recorded when the last frame was drawn, so run a tick
        // after a change before asking for them.
        std::vector<desk::rect> out;
        for (const auto& [l, r] : desk::ui().paneButtons.last)
            if (l == label) out.push_back(r);
        // Sorting by height makes the index in the result the index of the queue entry the button
        // belongs to.
        std::sort(out.begin(), out.end(), [](const desk::rect& a, const desk::rect& b) { return a.y < b.y; });
        return out;
    }
    void clickIn(const desk::rect& r) { clickAt(int(r.x + r.w / 2), int(r.y + r.h / 2)); }
    // The grant dialog of a resource, opened with a click on its stock in the top bar.
    void openGrant(const std::string& resource) {
        tick();
        clickButton("Add " + resource);
        ASSERT_TRUE(dlg().isOpen());
    }
    // Types text over the dialog's input, then Enter.
    void typeAmount(const std::string& text) {
        using K = platform::gfx::Key;
        // The old text is selected and deleted first because a refused amount leaves the dialog
        // open for the next try. Each char becomes one code point, so text must be plain ASCII.
        sendEvents(qvtest::joined({qvtest::withKey(K::ControlLeft, qvtest::tapKey(K::A)), qvtest::tapKey(K::Delete),
                              qvtest::typedKeys(std::u32string(text.begin(), text.end())), qvtest::tapKey(K::Enter)}));
    }
};

// Positions count from 0, so the third entry must go out as "n" 2.
TEST_F(AdminTools, FinishNowOnTheThirdQueueEntrySendsItsPosition) {
    enterAsAdmin(true);
    // The castle selected; the world's answer to the panel's question lists three in training.
    world->silence(true);
    // Selecting the castle makes the panel ask for its queue. The world is silent by then, so the
    // list pushed below is the answer the panel gets.
    selectThing(100);
    ASSERT_TRUE(until([&] { return sent("queue") >= 1; }));
    // The finish times are built from the session's idea of server time, which puts the three
    // entries 60, 120 and 180 s ahead.
    const std::int64_t now = session()->map().ServerNow();
    const json items = json::array({{{"kind", "worker"}, {"type", 1}, {"ready_at", now + 60'000}},
                                    {{"kind", "worker"}, {"type", 1}, {"ready_at", now + 120'000}},
                                    {{"kind", "worker"}, {"type", 2}, {"ready_at", now + 180'000}}});
    // The answer carries the id of the request just sent, which is how it finds its asker.
    srv.push(fake::okFrame(lastSent("queue")["id"], {{"items", items}, {"now", now}}).dump());
    ASSERT_TRUE(until([&] { return side().knownQueue(100) && side().knownQueue(100)->Items.size() == 3; }));
    // The queue is known now, but its buttons exist only after another frame.
    tick();
    const auto finish = drawn("Finish now");
    ASSERT_EQ(finish.size(), 3u);
    clickIn(finish[2]);
    ASSERT_TRUE(until([&] { return sent("admin_finish") == 1; }));
    const json f = lastSent("admin_finish");
    EXPECT_EQ(f.value("entity", 0), 100);
    EXPECT_EQ(f.value("text", ""), "train");
    // The default of -1 makes a missing position fail instead of passing for a real one.
    EXPECT_EQ(f.value("n", -1), 2);
    // A player sees the same entries with no buttons.
    g->me = std::make_shared<auth::Account>();
    tick();
    tick();
    EXPECT_TRUE(drawn("Finish now").empty());
    world->silence(false);
}

TEST_F(AdminTools, FillEnergySendsNoPositionAndTheWorldFillsIt) {
    enterAsAdmin(true);
    std::optional<game::Entity> king;
    for (const auto& e : fake::villageJSON())
        if (e.value("type", 0) == 32) king = session()->map().Get(e["id"].get<std::int64_t>());
    ASSERT_TRUE(king);
    // With a maximum of 0 the last check would hold without any filling.
    ASSERT_GT(king->MaxEnergy, 0);
    selectThing(king->ID);
    tick();
    clickListButton("Fill energy");
    ASSERT_TRUE(until([&] { return sent("admin_finish") == 1; }));
    const json f = lastSent("admin_finish");
    EXPECT_EQ(f.value("text", ""), "energy");
    // Asked with contains, since reading the field with a default would hide whether it was sent.
    EXPECT_FALSE(f.contains("n"));
    ASSERT_TRUE(until([&] { return !notices().toast().text.empty(); }));
    EXPECT_EQ(notices().toast().text, "Energy filled.");
    // Waited for, not checked at once, as the king's new energy may reach the map after the toast.
    EXPECT_TRUE(until([&] { return session()->map().Get(king->ID)->Energy == king->MaxEnergy; }));
}

TEST_F(AdminTools, TheGrantDialogSendsTypedAndQuickAmounts) {
    enterAsAdmin(true);
    // Remembered before any grant, to work out the expected stock at the end.
    const std::int64_t gold = ps->player()->Gold;
    openGrant("gold");
    EXPECT_EQ(dlg().shown()->title, "Add gold");
    // Refused amounts keep the dialog open and send nothing.
    for (const char* bad : {"0", "-5", "4.5", ""}) {
        typeAmount(bad);
        tick();
        ASSERT_TRUE(dlg().isOpen()) << bad;
        EXPECT_EQ(dlg().shown()->err, "Type a whole number, 1 or more.") << bad;
    }
    // Checked after all four bad amounts, so none of them may have reached the world.
    EXPECT_EQ(sent("admin_grant"), 0u);
    // A quick amount goes at once and the dialog stays.
    EXPECT_EQ(dlg().shown()->quick[2].label, "+1,000");
    clickButton("+1,000");
    ASSERT_TRUE(until([&] { return notices().toast().text == "Added 1,000 gold."; }));
    EXPECT_TRUE(dlg().isOpen());
    // The comma belongs to the label only; the order carries the plain number 1000.
    EXPECT_EQ(lastSent("admin_grant")["resources"], json({{"gold", 1000}}));
    // A typed amount with spaces around it.
    typeAmount("  42 ");
    tick();
    EXPECT_FALSE(dlg().isOpen());
    ASSERT_TRUE(until([&] { return notices().toast().text == "Added 42 gold."; }));
    EXPECT_EQ(lastSent("admin_grant")["resources"], json({{"gold", 42}}));
    // Both grants count, 1000 + 42 = 1042, but the stock stops at 5000, hence the smaller of the
    // two.
    EXPECT_TRUE(until([&] { return ps->player()->Gold == std::min<std::int64_t>(gold + 1042, 5000); }));
}

// The client believes in the admin rights and offers the tools, so the refusal can come only from
// the world. Both kinds of order are tried, the grant and the finish.
TEST_F(AdminTools, TheWorldRefusesAdminOrdersFromAnAccountItDoesNotKnowAsSuperAdmin) {
    enterAsAdmin(false);
    openGrant("gold");
    typeAmount("100");
    ASSERT_TRUE(until([&] { return !notices().toast().text.empty(); }));
    EXPECT_TRUE(notices().toast().bad);
    EXPECT_EQ(notices().toast().text, "Only a super admin may do that.");
    // A worker in training, finished at once from the castle's queue.
    const auto said = notices().toast().until;
    ps->command("train_worker", {{"entity", 100}, {"type", 1}}, nullptr);
    selectThing(100);
    ASSERT_TRUE(until([&] { return side().knownQueue(100) && !side().knownQueue(100)->Items.empty(); }));
    tick();
    clickListButton("Finish now");
    // Both refusals have the same sentence, so the text cannot show that a new toast came. Its end
    // time can, which is why the earlier one was kept for comparison.
    ASSERT_TRUE(until([&] { return sent("admin_finish") == 1 && notices().toast().until != said; }));
    EXPECT_EQ(notices().toast().text, "Only a super admin may do that.");
}

TEST_F(AdminTools, Screenshots) {
    QV_SHOTS_ONLY();
    enterAsAdmin(true);
    selectThing(100);
    ps->command("train_worker", {{"entity", 100}, {"type", 1}}, nullptr);
    ps->command("train_worker", {{"entity", 100}, {"type", 2}}, nullptr);
    // Both workers must be in the known queue before the picture is taken, or it would show fewer
    // entries.
    ASSERT_TRUE(until([&] { return side().knownQueue(100) && side().knownQueue(100)->Items.size() == 2; }));
    tick();
    shoot("admin-castle.png");
    clickListButton("Recent activity");
    ASSERT_TRUE(until([&] { return desk::playPeek::activity(*ps).view().has_value(); }));
    tick();
    shoot("activity-page.png");
    for (const auto& e : fake::villageJSON())
        if (e.value("type", 0) == 32) selectThing(e["id"].get<std::int64_t>());
    tick();
    tick();
    shoot("admin-king.png");
    openGrant("iron");
    // No Enter follows, so the picture shows the amount typed but not yet judged.
    sendEvents(qvtest::typedKeys(U"4.5"));
    tick();
    shoot("admin-grant.png");
}

}  // namespace
