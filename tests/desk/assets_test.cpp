/*
 * Checks the asset loader against the real embedded files and against small made-up sets.
 * LoadAssets() reads the object list; pictures are decoded when first asked for and then kept in
 * caches, failures included. Tests that need other files call serve(), which points the openAsset
 * hook at a map in the fixture, and it has to run before load() because the list is read there.
 * Many checks compare picture pointers, which works because one cached picture has one address.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/hooks.hpp"
#include "desk/assets.hpp"
#include "platform/embed.hpp"

using namespace desk;

namespace {

// Swaps the embedded-file hook for the test and puts the real one back.
class AssetsTest : public ::testing::Test {
protected:
    // serve() assigns openAsset directly, so the real hook has to be recorded here before a test
    // can overwrite it.
    void SetUp() override { hooks.keep(openAsset); }

    std::shared_ptr<Assets> load() {
        // A failed load is recorded as a test failure and an empty Assets is returned, so callers
        // never dereference a null pointer.
        auto a = LoadAssets();
        EXPECT_TRUE(a.has_value()) << (a ? "" : a.error().text());
        return a ? *a : std::make_shared<Assets>();
    }
    // Serves the given files, everything else as missing, and counts the opens.
    void serve(std::map<std::string, std::vector<std::uint8_t>> files) {
        // The spans handed out below point into files_, so replacing the map ends the life of the
        // spans from an earlier serve(). opens_ is not reset and keeps counting across calls.
        files_ = std::move(files);
        openAsset = [this](std::string_view p) -> std::span<const std::uint8_t> {
            opens_[std::string(p)]++;
            auto it = files_.find(std::string(p));
            if (it == files_.end()) return {};
            return it->second;
        };
    }
    // Reads the embedded file directly and not through openAsset, so real contents can still be
    // passed to serve().
    static std::vector<std::uint8_t> bytes(std::string_view path) {
        auto s = platform::embeddedFile(path);
        return {s.begin(), s.end()};
    }
    static std::vector<std::uint8_t> text(std::string_view t) { return {t.begin(), t.end()}; }

    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<std::string, int> opens_;
    qvtest::ScopedHooks hooks;
};

// These 17 roles appear once in each of the five races, which gives the 85 buildings counted
// below.
const std::set<std::string> buildingRoles = {"archery", "armory", "barn",  "barracks",  "bunker",    "castle", "gate",   "gold_mine", "hotel",
                                             "house",   "iron_mine", "lab", "market", "sawmill", "stable", "windmill", "workshop"};
const std::set<std::string> unitRoles = {"soldier", "mounted", "siege", "keeper", "monster", "king", "thief", "test_subject", "scientist", "transport", "teleporter"};

}  // namespace

TEST_F(AssetsTest, ObjectListHasEveryRaceRoleAndRange) {
    auto a = load();
    // 99 units, 85 buildings and 5 nature objects make 189.
    ASSERT_EQ(a->objs.size(), 189u);

    std::map<std::string, int> kinds;
    std::map<int, std::map<std::string, int>> rolesByRace;  // race -> role -> count
    std::set<std::string> names;
    for (auto& [id, o] : a->objs) {
        SCOPED_TRACE("object " + std::to_string(id));
        EXPECT_EQ(o.ID, id);
        kinds[o.Kind]++;
        rolesByRace[o.Race][o.Role]++;
        EXPECT_FALSE(o.Name.empty());
        EXPECT_GT(o.Description.size(), 60u) << "a description says what the object is for";
        EXPECT_TRUE(names.insert(o.Name).second) << "names are unique: " << o.Name;
        EXPECT_EQ(o.Sprite, id == 194 ? "" : std::to_string(id) + ".gif");
        EXPECT_EQ(raceWords(o.RaceName), a->RaceName(o.Race));
        if (o.Kind == "building") {
            EXPECT_TRUE(buildingRoles.count(o.Role)) << o.Role;
        }
        if (o.Kind == "unit") {
            EXPECT_TRUE(unitRoles.count(o.Role)) << o.Role;
        }
        // Ids run in blocks by race: 2 to 38 is race 1, and so on up to 150 to 185 for race 5. Id
        // 1 and the ids from 186 on are nature, race 0. The last block has 36 ids where the others
        // have 37.
        int want = id <= 1 ? 0 : id <= 38 ? 1 : id <= 75 ? 2 : id <= 112 ? 3 : id <= 149 ? 4 : id <= 185 ? 5 : 0;
        EXPECT_EQ(o.Race, want);
    }
    EXPECT_EQ(kinds["unit"], 99);
    EXPECT_EQ(kinds["building"], 85);
    EXPECT_EQ(kinds["nature"], 5);

    struct natureCase {
        int id;
        const char *name, *role;
    };
    for (auto c : {natureCase{1, "Tree", "tree"}, {186, "Iron", "iron_node"}, {187, "Gold", "gold_node"}, {188, "Berries", "berry_node"}, {194, "Water", "water"}}) {
        auto [o, ok] = a->Object(c.id);
        ASSERT_TRUE(ok) << c.id;
        EXPECT_EQ(o.Name, c.name);
        EXPECT_EQ(o.Role, c.role);
        EXPECT_EQ(o.Kind, "nature");
    }

    for (int race = 1; race <= 5; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        // Looking up a role the race lacks gives 0, so the comparisons below also work for absent
        // roles.
        auto& roles = rolesByRace[race];
        int total = 0;
        for (auto& [role, n] : roles) total += n;
        EXPECT_EQ(total, race == 5 ? 36 : 37);
        for (auto& role : buildingRoles) EXPECT_EQ(roles[role], 1) << role;
        for (const char* role : {"king", "keeper", "monster", "thief"}) EXPECT_EQ(roles[role], 1) << role;
        EXPECT_EQ(roles["test_subject"] > 0, race != 3);
        EXPECT_EQ(roles["scientist"] > 0, race != 3);
        EXPECT_EQ(roles["teleporter"] > 0, race == 5);
        EXPECT_EQ(roles["transport"] > 0, race != 5);
    }
}

TEST_F(AssetsTest, RaceNamesComeFromTheList) {
    auto a = load();
    // As players read them: the list's "NightElf" in two words.
    const char* want[] = {"Nature", "Elf", "Goblin", "Human", "Ogre", "Night Elf"};
    for (int r = 0; r <= 5; ++r) EXPECT_EQ(a->RaceName(r), want[r]);
    EXPECT_EQ(a->RaceName(9), "?");
    EXPECT_EQ(a->RaceName(-1), "?");
}

TEST_F(AssetsTest, UnknownIdsGiveNothing) {
    auto a = load();
    auto [o, ok] = a->Object(999);
    EXPECT_FALSE(ok);
    // An unknown id comes back as a default object with the flag false, not as an error.
    EXPECT_EQ(o.ID, 0);
    EXPECT_TRUE(o.Name.empty());
    EXPECT_EQ(a->Sprite(999), nullptr);
    EXPECT_EQ(a->Sprite(194), nullptr) << "water has no sprite";
    EXPECT_EQ(a->SpriteAt(999, 3, 4), nullptr);
}

TEST_F(AssetsTest, EverySpriteAndPictureDecodes) {
    auto a = load();
    for (auto& [id, o] : a->objs) {
        if (o.Sprite.empty()) continue;
        const auto* img = a->Sprite(id);
        ASSERT_NE(img, nullptr) << o.Sprite;
        EXPECT_EQ(img->width(), 75) << o.Sprite;
        EXPECT_EQ(img->height(), 75) << o.Sprite;
        // Transparent around the drawing, solid inside it.
        EXPECT_EQ(img->at(0, 0).a, 0) << o.Sprite;
        // Both loops stop at the first fully opaque pixel; one is enough to show that the picture
        // is not blank.
        bool solid = false;
        for (int y = 0; y < 75 && !solid; ++y)
            for (int x = 0; x < 75 && !solid; ++x) solid = img->at(x, y).a == 255;
        EXPECT_TRUE(solid) << o.Sprite;
    }
    for (const char* n : {"0.gif", "1_1.gif", "1_2.gif", "1_3.gif"}) {
        const auto* img = a->load(a->sprites, "sprites", n);
        ASSERT_NE(img, nullptr) << n;
        EXPECT_EQ(img->width(), 75) << n;
    }
    // 188 objects have a sprite (189 less water), and the four pictures loaded above by name bring
    // the cache to 192.
    EXPECT_EQ(a->sprites.size(), 192u) << "every embedded sprite was loaded once";
    for (const char* n : {"Grass.gif", "compass.gif", "cross.gif", "energy.gif", "food.gif", "gold.gif", "iron.gif", "progbar.gif", "shield.gif",
                          "sword.gif", "target.gif", "tree1.gif", "wood.gif"})
        EXPECT_NE(a->UI(n), nullptr) << n;
    auto icon = platform::gfx::decodeImage(platform::embeddedFile("assets/icon.png"), "icon.png");
    ASSERT_TRUE(icon.has_value());
    EXPECT_GE(icon->width(), 32);
}

TEST_F(AssetsTest, TreesPickTheirPictureByCell) {
    auto a = load();
    // Loads a variant through the same cache SpriteAt() uses, so equal pointers mean the same
    // picture was picked.
    auto variant = [&](int k) { return a->load(a->sprites, "sprites", treeVariants[k]); };
    struct cell {
        std::int64_t x, y;
        int want;
    };
    // Neighbouring cells differ, as 0,0 gives 0 and 1,0 gives 1, but the choice is not simply x +
    // y modulo 3, since 1,1 gives 0. The last two cells show that adding 2^32 to x changes
    // nothing: they give 0 and 1, just like x = 0 and x = 1.
    for (auto c : {cell{0, 0, 0}, {1, 0, 1}, {0, 2, 2}, {1, 1, 0}, {-1, 0, 0}, {0, 1, 1}, {std::int64_t(1) << 32, 0, 0}, {(std::int64_t(1) << 32) + 1, 0, 1}}) {
        SCOPED_TRACE("cell " + std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(treeVariant(c.x, c.y), c.want);
        EXPECT_EQ(a->SpriteAt(1, c.x, c.y), variant(c.want));
        EXPECT_EQ(a->SpriteAt(1, c.x, c.y), a->SpriteAt(1, c.x, c.y)) << "the same cell always gives the same picture";
    }
    // Objects other than the tree ignore the cell, negative coordinates included.
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 2}, {-7, 12}}) EXPECT_EQ(a->SpriteAt(2, x, y), a->Sprite(2));
    EXPECT_NE(variant(0), variant(1));
    EXPECT_NE(a->Sprite(1), variant(0)) << "1.gif and 1_1.gif are separate cache entries";
}

TEST_F(AssetsTest, ATreeWithoutItsVariantFallsBackToItsSprite) {
    // Cell 1,0 picks variant 1, whose file is not served here. The plain sprite is asserted to
    // exist first, because two null pointers would also compare equal.
    serve({{"assets/objects.json", bytes("assets/objects.json")}, {"assets/sprites/1.gif", bytes("assets/sprites/1.gif")}});
    auto a = load();
    ASSERT_NE(a->Sprite(1), nullptr);
    EXPECT_EQ(a->SpriteAt(1, 1, 0), a->Sprite(1));
}

TEST_F(AssetsTest, AMissingPictureIsLookedForOnce) {
    serve({{"assets/objects.json", bytes("assets/objects.json")}, {"assets/sprites/2.gif", text("GIF89a but not really")}});
    auto a = load();
    EXPECT_EQ(a->UI("nope.gif"), nullptr);
    EXPECT_EQ(a->UI("nope.gif"), nullptr);
    EXPECT_EQ(opens_["assets/ui/nope.gif"], 1);
    // A picture that does not decode is remembered the same way.
    EXPECT_EQ(a->Sprite(2), nullptr);
    EXPECT_EQ(a->Sprite(2), nullptr);
    EXPECT_EQ(opens_["assets/sprites/2.gif"], 1);
    // The failed name stays in the cache as an entry, which is what stops a second open.
    EXPECT_EQ(a->ui.count("nope.gif"), 1u);
}

TEST_F(AssetsTest, TheNameChoosesTheDecoder) {
    auto png = bytes("assets/icon.png");
    auto gif = bytes("assets/ui/gold.gif");
    // Two PNG names and one GIF name match their bytes; flag.gif and coin.png carry the other
    // format. The decoder has to follow the extension in any letter case, not the contents.
    serve({{"assets/objects.json", bytes("assets/objects.json")},
           {"assets/ui/Flag.PNG", png},
           {"assets/ui/flag.png", png},
           {"assets/ui/flag.gif", png},
           {"assets/ui/coin.png", gif},
           {"assets/ui/coin.Gif", gif}});
    auto a = load();
    const auto* upper = a->UI("Flag.PNG");
    ASSERT_NE(upper, nullptr) << "a name ending in .PNG in capitals is a PNG";
    EXPECT_EQ(upper->width(), a->UI("flag.png")->width());
    EXPECT_EQ(a->UI("flag.gif"), nullptr) << "PNG bytes under a GIF name do not decode as GIF";
    EXPECT_EQ(a->UI("coin.png"), nullptr) << "GIF bytes under a PNG name do not decode as PNG";
    EXPECT_NE(a->UI("coin.Gif"), nullptr);
}

TEST_F(AssetsTest, LoadingTheListIndexesItAndReportsFailures) {
    // Keys match in any letter case, unknown keys are ignored and absent ones are allowed. Id 7
    // appears twice, so three entries give two objects, and the empty race name of race 3 reads as
    // "?".
    serve({{"assets/objects.json", text(R"([
        {"id": 7, "name": "Old", "race": 2, "race_name": "Goblin", "kind": "unit", "role": "thief"},
        {"ID": 7, "Name": "New", "Race": 2, "RACE_NAME": "Greenskin", "kind": "unit", "extra": true},
        {"id": 8, "name": "Nameless race", "race": 3, "race_name": ""}
    ])")}});
    auto a = load();
    ASSERT_EQ(a->objs.size(), 2u);
    EXPECT_EQ(a->Object(7).first.Name, "New") << "a later entry with the same id wins";
    EXPECT_EQ(a->RaceName(2), "Greenskin") << "the last entry of a race names it";
    EXPECT_EQ(a->RaceName(3), "?");

    // Four ways to fail: no bytes at all (which the hook reports just like a missing file), text
    // that is not JSON, an object where a list is expected, and an id of the wrong type.
    for (std::string bad : {"", "not json", R"({"id": 1})", R"([{"id": "one"}])"}) {
        serve({{"assets/objects.json", text(bad)}});
        EXPECT_FALSE(LoadAssets().has_value()) << bad;
    }
}
