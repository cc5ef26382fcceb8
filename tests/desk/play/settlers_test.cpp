// Sending settlers against the local village: from the side panel's button
// through the zone map to the order the world receives, the far zone's
// confirmation, and zone lists that cannot be used.
#include <gtest/gtest.h>

#include "common/village_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class SettlerOrders : public Village {};

TEST_F(SettlerOrders, TheWorldsRefusalsAreToldAndAFarZoneIsConfirmedAndSentAgainWithConfirmFar) {
    worldClockShift shift(0);
    enterVillage();
    const auto castle = owned(2).at(0);
    // Train a settler and let the world's clock run past its hour: the castle's panel offers it.
    ASSERT_NO_FATAL_FAILURE(readySettler(castle, shift));
    shoot("settler_ready.png");

    // No settler left by the time the world reads the order: its refusal, no map.
    const auto asked = unanswered("settler_zones", [&] { clickListButton("Send a settler out"); });
    srv.push(fake::refusedFrame(asked, "no_settler", "No settler waits here.").dump());
    ASSERT_TRUE(until([&] { return notices().toast().bad && notices().toast().text == "No settler waits here."; }))
        << notices().toast().text;
    EXPECT_FALSE(desk::playPeek::settlerZoneMap(*ps).isOpen());

    clickListButton("Send a settler out");
    ASSERT_TRUE(until([&] { return desk::playPeek::settlerZoneMap(*ps).isOpen(); })) << notices().toast().text;
    ASSERT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->list.Zones.size(), 4u);
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, 1) << "the recommended zone is chosen at first";
    tick();
    shoot("settler_map.png");

    // The client takes zone 2 for near; the world says it is far (its list has changed) and the player is asked.
    const auto sentOut = unanswered("send_settler", [&] { clickSend(); });
    ASSERT_EQ(lastSent("send_settler").value("n", 0), 2);
    EXPECT_FALSE(lastSent("send_settler").contains("confirm_far"));
    srv.push(fake::refusedFrame(sentOut, "settler_far", "That zone is very far from your castles.").dump());
    ASSERT_TRUE(dialogTitled("Very far away"));
    EXPECT_TRUE(desk::playPeek::settlerZoneMap(*ps).isOpen()) << "the map stays while the player decides";
    tick();
    shoot("settler_far.png");
    // The clock stands from here: a queue asked again is asked for the founding, not for its age.
    clock.freeze();
    const auto queuesAsked = sent("queue");
    clickDialog("Send it there");
    ASSERT_TRUE(until([&] { return notices().toast().text.starts_with("The settler founded a castle in zone 2 at "); }))
        << notices().toast().text;
    const json again = lastSent("send_settler");
    EXPECT_EQ(again.value("confirm_far", false), true);
    EXPECT_EQ(again.value("n", 0), 2);
    EXPECT_FALSE(desk::playPeek::settlerZoneMap(*ps).isOpen());
    ASSERT_TRUE(until([&] { return sent("queue") > queuesAsked; })) << "the castle's queue is asked again";
    EXPECT_EQ(lastSent("queue").value("entity", std::int64_t(0)), castle.ID);
    ASSERT_TRUE(until([&] { return ps->player()->Castles.size() == 2; }));
}

TEST_F(SettlerOrders, AZoneListThatCannotBeUsedWarnsAndOpensNothing) {
    worldClockShift shift(0);
    enterVillage();
    const auto castle = owned(2).at(0);
    ASSERT_NO_FATAL_FAILURE(readySettler(castle, shift));
    auto zone = [](int n, bool eligible) {
        return json{{"number", n}, {"gx", n - 1}, {"gy", 0}, {"eligible", eligible}, {"name", "Zone " + std::to_string(n)}};
    };
    struct Case {
        const char* name;
        int castles, limit;
        json zones;
        const char* warning;  // "" when the map opens
    };
    const Case cases[] = {
        {"at the castle limit", 5, 5, {zone(1, true)}, "You hold 5 castles, as many as you may."},
        {"limit 0 is no limit", 9, 0, {zone(1, true)}, ""},
        {"no eligible zone", 1, 5, {zone(1, false), zone(2, false)}, "No zone can take a settler of yours right now."},
        {"one eligible zone", 1, 5, {zone(1, false), zone(2, true)}, ""},
    };
    // Each list is the world's answer to the panel's button.
    for (const auto& c : cases) {
        if (desk::playPeek::settlerZoneMap(*ps).isOpen()) tap(gfx::Key::Escape);
        const auto said = notices().toast();
        const auto asked = unanswered("settler_zones", [&] { clickListButton("Send a settler out"); });
        srv.push(fake::okFrame(asked,
                               {{"zones", c.zones}, {"castles", c.castles}, {"limit", c.limit}, {"ready", 1}})
                     .dump());
        ASSERT_TRUE(until([&] {
            return desk::playPeek::settlerZoneMap(*ps).isOpen() || notices().toast().until != said.until;
        })) << c.name;
        EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).isOpen(), std::string(c.warning).empty()) << c.name;
        if (*c.warning) {
            EXPECT_EQ(notices().toast().text, c.warning) << c.name;
            EXPECT_TRUE(notices().toast().bad) << c.name;
        } else {
            EXPECT_EQ(notices().toast().until, said.until) << c.name << ": no toast";
        }
    }
    // A map with nothing chosen cannot send; Escape closes it without leaving the world.
    ASSERT_TRUE(desk::playPeek::settlerZoneMap(*ps).isOpen());
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, -1);
    clickSend();
    EXPECT_TRUE(sentOps("send_settler").empty());
    tap(gfx::Key::Escape);
    EXPECT_FALSE(desk::playPeek::settlerZoneMap(*ps).isOpen());
    EXPECT_TRUE(ps == g->scene);
}

TEST_F(SettlerOrders, ASettlerGoesOutByTheMouseFromThePanelThroughTheZoneMap) {
    worldClockShift shift(0);
    enterVillage();
    const auto castle = ownCastle();
    selectThing(castle.ID);
    ASSERT_TRUE(until([&] { return side().knownQueue(castle.ID) != nullptr; }));
    tick();
    const auto without = panelButtons();

    bool trained = false;
    ps->command("train_settler", {{"entity", castle.ID}}, [&](const game::Result& r) { trained = r.OK; });
    ASSERT_TRUE(until([&] { return trained; }));
    shift.to(3'601'000);
    // The queue shown is asked again 4 s after its last answer: the clock goes there rather than waiting.
    clock.advance(4100ms);
    ASSERT_TRUE(until([&] {
        auto q = side().knownQueue(castle.ID);
        return q && q->ReadySettlers == 1;
    }));
    tick();
    // The settler's section adds one button; the first that was not there before is its.
    const auto with = panelButtons();
    std::size_t at = 0;
    while (at < with.size() && at < without.size() && with[at] == without[at]) ++at;
    ASSERT_LT(at, with.size()) << "no new button";
    clickBand(with[at]);
    ASSERT_TRUE(until([&] { return desk::playPeek::settlerZoneMap(*ps).isOpen(); })) << notices().toast().text;
    ASSERT_EQ(sentOps("settler_zones").size(), 1u);
    EXPECT_EQ(sentOps("settler_zones")[0].value("entity", 0), castle.ID);
    ASSERT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->list.Zones.size(), 4u);
    ASSERT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, 1);

    // A closed zone cannot be chosen; the far one can, and sending there asks first.
    clickZone(2);
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, 1) << "zone 3 is closed";
    clickZone(3);
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, 3);
    clickSend();
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Very far away");
    EXPECT_EQ(overlongLines(), std::vector<std::string>{});
    EXPECT_EQ(dlg().shown()->warnFrom, 0);
    shoot("settler_far_by_mouse.png");
    // While the question is open the map's own buttons are dead.
    clickZone(1);
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, 3);
    clickDialog("Choose again");
    EXPECT_FALSE(dlg().isOpen());
    ASSERT_TRUE(desk::playPeek::settlerZoneMap(*ps).isOpen()) << "the map stays";
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, 3) << "with the same choice";
    EXPECT_TRUE(sentOps("send_settler").empty());

    // A near zone goes at once, without the far confirmation.
    clickZone(1);
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, 1);
    clickSend();
    ASSERT_TRUE(until([&] { return !desk::playPeek::settlerZoneMap(*ps).isOpen(); })) << notices().toast().text;
    const auto sends = sentOps("send_settler");
    ASSERT_EQ(sends.size(), 1u);
    EXPECT_EQ(sends[0].value("entity", 0), castle.ID);
    EXPECT_EQ(sends[0].value("n", 0), 2);
    EXPECT_FALSE(sends[0].contains("confirm_far"));
    EXPECT_TRUE(notices().toast().text.starts_with("The settler founded a castle in zone 2 at "))
        << notices().toast().text;
}

}  // namespace
}  // namespace playtest
