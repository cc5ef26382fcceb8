// Wiki links: page titles of catalog objects, page addresses, and the two
// buttons that open them.
#include <gtest/gtest.h>

#include "desk/play/wiki.hpp"
#include "common/play_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

// The race number matters to the titles: below, 1 is worded Elf and 5 Night Elf, while 9 has no
// word.
game::CatObject obj(int id, const char* name, const char* kind, const char* role, int race) {
    game::CatObject o;
    o.ID = id;
    o.Name = name;
    o.Kind = kind;
    o.Role = role;
    o.Race = race;
    return o;
}

// The castle role exists for races 1 and 3, so race 3's building can borrow race 1's name. The
// scout tower exists for race 3 and the arena for race 4 alone, which tests the roles that have no
// first-race building.
game::Catalog wikiCatalog() {
    game::Catalog c;
    for (auto o : {obj(1, "Glade Warden", "unit", "soldier", 1), obj(2, "Shade Stalker", "unit", "soldier", 5),
                   obj(3, "Drifter", "unit", "scout", 9), obj(10, "Elven Hall", "building", "castle", 1),
                   obj(11, "Keep", "building", "castle", 3), obj(12, "Watchpost", "building", "scout_tower", 3),
                   obj(13, "Ogre Pit", "building", "arena", 4), obj(14, "Old Oak", "nature", "tree", 0)})
        c.Objects[o.ID] = o;
    return c;
}

// A unit adds its race's word in brackets, a building looks to its role, and nature keeps its own
// name. An unknown id or a null catalog gives an empty title.
TEST(Wiki, TitlesFollowTheKindRaceAndRole) {
    const game::Catalog c = wikiCatalog();
    struct {
        int id;
        const char* title;
    } cases[] = {
        {1, "Glade Warden (Elf)"},
        {2, "Shade Stalker (Night Elf)"},
        {3, "Drifter"},       // a race without a word
        {10, "Elven Hall"},
        {11, "Elven Hall"},   // the first race's building of the role names the page
        {12, "Scout Tower"},  // whatever its race
        {13, "Ogre Pit"},     // no first-race building has the role
        {14, "Old Oak"},
        {99, ""},             // not in the catalog
    };
    for (const auto& t : cases) EXPECT_EQ(wikiTitle(&c, t.id), t.title) << t.id;
    EXPECT_EQ(wikiTitle(nullptr, 1), "");
}

TEST(Wiki, AddressesEscapeTheTitle) {
    // The base address is shared by the whole program, so it is put back at the end. The checks
    // between are EXPECTs, which go on after a failure and so still reach that line.
    auto saved = wikiBase;
    wikiBase = "https://wiki.example/";
    struct {
        const char* title;
        const char* url;
    } cases[] = {
        {"", "https://wiki.example/"},
        {"Shade Stalker (Night Elf)", "https://wiki.example/index.php?title=Shade_Stalker_%28Night_Elf%29"},
        {"The \"Old\" Keep's Gate", "https://wiki.example/index.php?title=The_%22Old%22_Keep%27s_Gate"},
        {"Élan & Co/2+2=4?#", "https://wiki.example/index.php?title=%C3%89lan_%26_Co%2F2%2B2%3D4%3F%23"},
        {"a-b.c~d", "https://wiki.example/index.php?title=a-b.c~d"},
    };
    // Spaces become underscores, then each byte other than letters, digits and - . _ ~ is
    // percent-encoded. The accented E is two bytes in UTF-8, hence %C3%89. An empty title gives
    // the bare base address.
    for (const auto& c : cases) {
        EXPECT_EQ(wikiURL(c.title), c.url) << c.title;
        EXPECT_TRUE(okWebTarget(wikiURL(c.title))) << c.title;
    }
    wikiBase = saved;
}

TEST_F(Play, WikiButtonsOpenTheirPages) {
    std::vector<std::string> opened;
    bool browser = true;
    hooks.replace(openURL, std::function<bool(const std::string&)>([&](const std::string& u) {
                      opened.push_back(u);
                      return browser;
                  }));
    enter();
    ASSERT_TRUE(until([&] { return connected() && ps->player() && session()->catalog() && cam().centered(); }));
    // The navigation bar's Wiki button opens the front page.
    const rect wb = desk::playPeek::navPart(*ps).wikiButton();
    clickAt(int(wb.x + wb.w / 2), int(wb.y + 5));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], wikiBase);

    // The side panel's button opens the selected thing's page; its tip shows while the cursor is on it.
    const auto found = [&] {
        // The walk visits the entire map, so the test on u keeps the first unit of player 7 and
        // ignores later ones.
        std::optional<game::Entity> u;
        session()->map().Each([&](const game::Entity& e) {
            if (e.Class == "unit" && e.Owner == 7 && !u) u = e;
        });
        return u;
    }();
    ASSERT_TRUE(found);
    selectThing(found->ID);
    const double px = side().x(g->w);
    // The button's place is written out here, 260 in from the panel's left edge and 60 down, so
    // moving it in the panel means changing this rect.
    const rect b{px + 260, 60, 34, 34};
    // The pointer is parked away from the button and a frame drawn, so the first count below is
    // taken without a tip.
    gfx::input().mouseX = 5;
    gfx::input().mouseY = 300;
    tick();
    // Counts the pixels in the tip's background colour in a strip 34 wide and 20 tall, starting 5
    // under the button. Some may have that colour without a tip, so only the growth is compared.
    const auto tipArea = [&] {
        int lit = 0;
        for (int y = int(b.y + b.h + 5); y < int(b.y + b.h + 25); ++y)
            for (int x = int(b.x); x < int(b.x + b.w); ++x)
                if (screen.at(x, y) == colBG) ++lit;
        return lit;
    };
    const int without = tipArea();
    clickAt(int(b.x + 17), int(b.y + 17));
    EXPECT_GT(tipArea(), without + 100) << "no tip under the cursor";
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], wikiURL(wikiTitle(session()->catalog().get(), found->Type)));
    // An empty title would give the base address, and the comparison above would still pass if
    // both sides had one.
    EXPECT_NE(opened[1], wikiBase);
    EXPECT_TRUE(notices().toast().text.empty()) << notices().toast().text;

    // Where no browser can be opened, both buttons say so.
    browser = false;
    clickAt(int(b.x + 17), int(b.y + 17));
    EXPECT_EQ(notices().toast().text, noBrowserText);
    EXPECT_TRUE(notices().toast().bad);
    // The second failure has the same text, so a later end time is the only sign that it raised
    // its own toast.
    const auto said = notices().toast().until;
    clickAt(int(wb.x + wb.w / 2), int(wb.y + 5));
    EXPECT_EQ(opened.size(), 4u);
    EXPECT_GT(notices().toast().until, said) << "a toast of its own";
    EXPECT_EQ(notices().toast().text, noBrowserText);
}

}  // namespace
}  // namespace playtest
