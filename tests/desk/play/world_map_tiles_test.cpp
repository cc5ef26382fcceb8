// The tile raster's pictures: their orientation, the once-per-answer decoding
// and the occupant picture's choices.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game/answers.hpp"
#include "desk/play/world_map.hpp"
#include "platform/encode.hpp"

namespace {

using namespace desk;

std::shared_ptr<const game::Minimap> answer(int w, int h, std::vector<std::uint8_t> bytes) {
    auto m = std::make_shared<game::Minimap>();
    m->Tiles = game::MinimapTiles{1, 0, 0, w, h, platform::base64Encode(std::string(bytes.begin(), bytes.end()))};
    return m;
}

TEST(WorldMapTiles, PicturesHaveNorthAtTheTop) {
    tileState t;
    // South row: water, own occupant (strong); north row: sand, an enemy.
    auto a = answer(2, 2, {0x03, 0x49, 0x04, 0x61});
    ASSERT_TRUE(t.decode(a));
    const Image& g = t.ground();
    ASSERT_EQ(g.width(), 2);
    ASSERT_EQ(g.height(), 2);
    EXPECT_EQ(g.at(0, 1), mmColour(game::TileGround(0x03)));
    EXPECT_EQ(g.at(1, 1), mmColour(game::TileGround(0x01)));
    EXPECT_EQ(g.at(0, 0), mmColour(game::TileGround(0x04)));
    const Image& o = t.occupants(0, game::MmNone);
    EXPECT_EQ(o.at(1, 1), mmColour(game::MmColor(game::MmSelf)));
    EXPECT_EQ(o.at(1, 0), mmColour(game::MmColor(game::MmEnemy)));
    EXPECT_EQ(o.at(0, 0), (Color{}));
    // The same picture redrawn for new choices: enemies hidden, then "ally" hovered.
    EXPECT_EQ(t.occupants(1u << game::MmEnemy, game::MmNone).at(1, 0), (Color{}));
    EXPECT_EQ(t.occupants(0, game::MmAlly).at(1, 1), mmColour(game::WithAlpha(game::MmColor(game::MmSelf), 64)));
    EXPECT_EQ(t.occupants(0, game::MmNone).at(1, 1), mmColour(game::MmColor(game::MmSelf)));
    EXPECT_EQ(t.decodes(), 1);
}

TEST(WorldMapTiles, EachAnswerIsDecodedOnceFailedOrNot) {
    tileState t;
    auto bad = answer(4, 2, {1, 1, 1, 1, 1, 1});  // six bytes for eight blocks
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(t.decode(bad));
    EXPECT_EQ(t.decodes(), 1);
    EXPECT_TRUE(t.ground().empty());
    auto good = answer(3, 2, {1, 1, 1, 1, 1, 1});
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.decode(good));
    EXPECT_EQ(t.decodes(), 2);
    // An equal answer that came anew is a new record.
    auto again = answer(3, 2, {1, 1, 1, 1, 1, 1});
    EXPECT_TRUE(t.decode(again));
    EXPECT_EQ(t.decodes(), 3);
    // Back to a bad one: no pictures are left from before.
    EXPECT_FALSE(t.decode(bad));
    EXPECT_TRUE(t.ground().empty());
}

}  // namespace
