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

TEST_F(SettlerOrders, AFarZoneIsConfirmedAndSentAgainWithConfirmFar) {
    worldClockShift shift(0);
    enterVillage();
    const auto castle = owned(2).at(0);
    // Train a settler and let the world's clock run past its hour.
    bool trained = false;
    ps->command("train_settler", {{"entity", castle.ID}}, [&](const game::Result& r) { trained = r.OK; });
    ASSERT_TRUE(until([&] { return trained; }));
    shift.to(3'601'000);
    // The castle's panel offers the waiting settler.
    cam().select(castle.ID);
    cam().clearCell();
    ASSERT_TRUE(until([&] {
        auto q = side().knownQueue(castle.ID);
        return q && q->ReadySettlers == 1;
    }));
    tick();
    shoot("settler_ready.png");
    cam().select(0);

    desk::playPeek::settlerPart(*ps).chooseSettlerZone(castle);
    ASSERT_TRUE(until([&] { return desk::playPeek::settlerZoneMap(*ps).isOpen(); })) << notices().toast().text;
    ASSERT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->list.Zones.size(), 4u);
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, 1) << "the recommended zone is chosen at first";
    tick();
    shoot("settler_map.png");

    // The client does not know zone 4 is far; the server says so and the player is asked.
    game::SettlerZone z4 = desk::playPeek::settlerZoneMap(*ps).shown()->list.Zones[3];
    z4.Far = false;
    desk::playPeek::settlerPart(*ps).confirmSettlerZone(desk::playPeek::settlerZoneMap(*ps).shown()->castle, z4);
    ASSERT_TRUE(dialogTitled("Very far away"));
    EXPECT_FALSE(lastSent("send_settler").contains("confirm_far"));
    EXPECT_TRUE(desk::playPeek::settlerZoneMap(*ps).isOpen()) << "the map stays while the player decides";
    tick();
    shoot("settler_far.png");
    press("Send it there");
    ASSERT_TRUE(until([&] { return notices().toast().text.starts_with("The settler founded a castle in zone 4 at "); }))
        << notices().toast().text;
    const json again = lastSent("send_settler");
    EXPECT_EQ(again.value("confirm_far", false), true);
    EXPECT_EQ(again.value("n", 0), 4);
    EXPECT_FALSE(desk::playPeek::settlerZoneMap(*ps).isOpen());
    EXPECT_FALSE((side().findQueue(castle.ID) != nullptr)) << "the castle's queue is asked again";
    ASSERT_TRUE(until([&] { return ps->player()->Castles.size() == 2; }));

    // No settler left: the server's refusal, no map.
    desk::playPeek::settlerPart(*ps).chooseSettlerZone(castle);
    ASSERT_TRUE(until([&] { return notices().toast().bad && notices().toast().text == "No settler waits here."; }))
        << notices().toast().text;
    EXPECT_FALSE(desk::playPeek::settlerZoneMap(*ps).isOpen());
}

TEST_F(SettlerOrders, AZoneListThatCannotBeUsedWarnsAndOpensNothing) {
    enterVillage();
    const auto castle = owned(2).at(0);
    auto zone = [](int n, bool eligible) {
        game::SettlerZone z;
        z.Number = n;
        z.Eligible = eligible;
        return z;
    };
    struct Case {
        const char* name;
        int castles, limit;
        std::vector<game::SettlerZone> zones;
        const char* warning;  // "" when the map opens
    };
    const Case cases[] = {
        {"at the castle limit", 5, 5, {zone(1, true)}, "You hold 5 castles, as many as you may."},
        {"limit 0 is no limit", 9, 0, {zone(1, true)}, ""},
        {"no eligible zone", 1, 5, {zone(1, false), zone(2, false)}, "No zone can take a settler of yours right now."},
        {"one eligible zone", 1, 5, {zone(1, false), zone(2, true)}, ""},
    };
    for (const auto& c : cases) {
        if (desk::playPeek::settlerZoneMap(*ps).isOpen()) {
            gfx::input().press(gfx::Key::Escape);
            tick();
        }
        notices().clearToast();
        game::SettlerZones z;
        z.Castles = c.castles;
        z.Limit = c.limit;
        z.Zones = c.zones;
        desk::playPeek::settlerPart(*ps).askSettlerZone(castle, z);
        EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).isOpen(), std::string(c.warning).empty()) << c.name;
        EXPECT_EQ(notices().toast().text, c.warning) << c.name;
        if (*c.warning) {
            EXPECT_TRUE(notices().toast().bad) << c.name;
        }
    }
    // A map with nothing chosen cannot send; Escape closes it without leaving the world.
    ASSERT_TRUE(desk::playPeek::settlerZoneMap(*ps).isOpen());
    EXPECT_EQ(desk::playPeek::settlerZoneMap(*ps).shown()->sel, -1);
    gfx::input().press(gfx::Key::Escape);
    tick();
    EXPECT_FALSE(desk::playPeek::settlerZoneMap(*ps).isOpen());
    EXPECT_TRUE(ps == g->scene);
}

TEST_F(SettlerOrders, ASettlerGoesOutByTheMouseFromThePanelThroughTheZoneMap) {
    worldClockShift shift(0);
    enterVillage();
    const auto castle = ownCastle();
    cam().select(castle.ID);
    cam().clearCell();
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
