// The settler zone map on the play screen: where the status line lies over it.
#include <gtest/gtest.h>

#include "common/village_rig.hpp"

namespace playtest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class SettlerMap : public Village {};

TEST_F(SettlerMap, TheStatusLineLiesOverTheSettlerMapsBottomEdge) {
    enterVillage();
    game::SettlerZones z;
    game::SettlerZone one;
    one.Number = 1;
    one.Eligible = true;
    z.Zones = {one};
    ps->askSettlerZone(ownCastle(), z);
    ASSERT_TRUE(ps->smap);
    tick();
    shoot("settler_map_status.png");
    const rect m = ps->mapRect(*g), r = ps->settlerMapRect(*g);
    // The map's left outline: gold above the status line's box, dimmed where the box lies over it.
    const int x = int(r.x) + 1;
    EXPECT_EQ(screen.at(x, int(r.y + r.h) - 40), colGold);
    const int boxY = int(m.y + m.h) - 24;
    ASSERT_LT(boxY, int(r.y + r.h) - 1);
    const Color under = screen.at(x, boxY);
    EXPECT_NE(under, colGold);
    EXPECT_LT(under.r, colGold.r / 2) << "the box's dark fill lies on top";
}

}  // namespace
}  // namespace playtest
