// The navigation bar: the slots of the top bar, the Castles menu and the
// Go-to pane, against the local world where the world answers.
#include <gtest/gtest.h>

#include "desk/play/markers.hpp"
#include "desk/play/nav_bar.hpp"
#include "fake/util.hpp"
#include "desk/ui/palette.hpp"
#include "common/play_rig.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Slots are counted from the right edge: slot 0 ends 12 pixels short of the window's width (1154 +
// 84 = 1238 at 1250), and each next slot lies to its left. The gap is 8 pixels in the wide form
// and 6 in the narrow one, so a changed button width moves the slots after it too. The cases sit
// on both sides of the switch, 1249 and 1250.
TEST_F(Play, TopButtonsHaveTwoWidthsOfWindow) {
    // A screen without a link, its session fed the player's record as the link feeds it.
    auto feed = newPlaySession(*g, w);
    auto s = std::make_shared<playScene>(*g, feed);
    struct {
        int width;
        rect slots[8];
    } cases[] = {
        {1250,
         {{1154, 8, 84, 32}, {1038, 8, 108, 32}, {918, 8, 112, 32}, {842, 8, 68, 32}, {750, 8, 84, 32},
          {646, 8, 96, 32}, {542, 8, 96, 32}, {464, 8, 70, 32}}},
        {1249,
         {{1167, 8, 70, 32}, {1069, 8, 92, 32}, {979, 8, 84, 32}, {917, 8, 56, 32}, {877, 8, 34, 32},
          {811, 8, 60, 32}, {735, 8, 70, 32}, {681, 8, 48, 32}}},
    };
    for (const auto& c : cases) {
        g->w = c.width;
        for (int i = 0; i < 8; ++i) {
            const rect r = s->topButton(i), want = c.slots[i];
            EXPECT_EQ(r.x, want.x) << c.width << " slot " << i;
            EXPECT_EQ(r.y, want.y) << c.width << " slot " << i;
            EXPECT_EQ(r.w, want.w) << c.width << " slot " << i;
            EXPECT_EQ(r.h, want.h) << c.width << " slot " << i;
        }
        // An index outside 0 to 7 must give a rectangle of no width, so nothing is drawn or hit
        // there.
        for (int i : {-1, 8}) EXPECT_EQ(s->topButton(i).w, 0) << i;
    }
    // The narrow bar drops the count and shortens the words.
    auto p = std::make_shared<game::Player>();
    p->Castles = {{1, 1, 0}, {2, 2, 0}};
    // The label reads the player's record from the session, so the record must be fed before
    // either label is asked for.
    feed->setPlayer(p);
    g->w = 1250;
    EXPECT_EQ(desk::playPeek::navPart(*s).castlesLabel(), "Castles (2)");
    g->w = 1249;
    EXPECT_EQ(desk::playPeek::navPart(*s).castlesLabel(), "Castles");
}

// Headings appear as soon as one castle has a zone above zero, and then zone 0 gets a heading as
// well. With zones 3, 0, 3 the zones come out ascending: heading 0, castle 1, heading 3, castles 0
// and 2.
TEST(NavBar, CastleRowsGroupByZoneOnlyWhenOneIsAboveZero) {
    using ci = castleItem;
    auto head = [](int z) { return ci{.header = true, .zone = z}; };
    // The row carries the castle's index in the player's own list, not its place in the menu, so
    // grouping does not change which castle a row stands for.
    auto row = [](int i) { return ci{.castle = i}; };
    struct {
        const char* name;
        std::vector<int> zones;
        std::vector<ci> want;
    } cases[] = {
        {"no castles", {}, {}},
        {"all in zone 0", {0, 0, 0}, {row(0), row(1), row(2)}},
        {"zones 3, 0, 3", {3, 0, 3}, {head(0), row(1), head(3), row(0), row(2)}},
        {"list order kept within a zone", {2, 1, 2, 1}, {head(1), row(1), row(3), head(2), row(0), row(2)}},
    };
    for (const auto& c : cases) {
        game::Player p;
        for (int z : c.zones) p.Castles.push_back({5, 5, z});
        EXPECT_EQ(navBar::castleItems(p), c.want) << c.name;
    }
}

// The filter only drops characters and does not parse: a minus sign goes, leading zeros stay, and
// bytes outside ASCII give nothing even where they spell a character.
TEST(NavBar, DigitsOnlyKeepsTheDigits) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"12a4", "124"}, {"", ""}, {"-5", "5"}, {"7 8", "78"}, {"\xef\xbc\x91\xef\xbc\x92", ""}, {"0042", "0042"}};
    for (const auto& c : cases) EXPECT_EQ(digitsOnly(c.in), c.out) << c.in;
}

// One tick of the drop-downs' keys with k just pressed (none: no key).
bool navKeyTick(navBar& nav, std::optional<gfx::Key> k, const std::function<void()>& go) {
    // The input state is global, so it is reset before the key is set and again after the update;
    // otherwise a key held here would reach the next tick or the next test.
    gfx::input() = gfx::Input{};
    if (k) gfx::input().held[int(*k)] = 1;
    // The result says whether the bar took the key, which lets a caller keep it from doing
    // anything else.
    const bool took = nav.update(go);
    gfx::input() = gfx::Input{};
    return took;
}

TEST(NavBar, TheDropDownsOpenOneAtATimeAndEscapeClosesTheMenuFirst) {
    enum op { castles, go, escape, closeAll };
    struct {
        const char* name;
        std::vector<op> ops;
        bool castlesOpen, gotoOpen;
    } cases[] = {
        {"castles opens the menu", {castles}, true, false},
        {"castles twice closes it", {castles, castles}, false, false},
        {"go to closes the menu", {castles, go}, false, true},
        {"castles closes the pane", {go, castles}, true, false},
        {"escape closes the menu", {castles, escape}, false, false},
        {"escape closes the pane", {go, escape}, false, false},
        {"both close together", {go, closeAll}, false, false},
    };
    for (const auto& c : cases) {
        navBar nav;
        // Every case starts from a new bar and plays its steps in order, so the flags checked at
        // the end are the sum of the whole sequence.
        for (op o : c.ops) {
            if (o == castles) nav.toggleCastles();
            if (o == go) nav.toggleGoto();
            if (o == escape) {
                // Escape must also be reported as taken when it closes a drop-down, or the same
                // press could act on the screen behind it.
                EXPECT_TRUE(navKeyTick(nav, gfx::Key::Escape, [] {})) << c.name;
            }
            if (o == closeAll) nav.closeMenus();
        }
        EXPECT_EQ(nav.castlesOpen(), c.castlesOpen) << c.name;
        EXPECT_EQ(nav.gotoOpen(), c.gotoOpen) << c.name;
    }
}

TEST(NavBar, GoToPaneKeysMoveTheFocusAndGiveThePlace) {
    navBar nav;
    int asked = 0;
    auto go = [&] { ++asked; };
    EXPECT_FALSE(navKeyTick(nav, gfx::Key::Enter, go)) << "a closed pane takes no keys";
    // The two fields do not exist before the first opening, so code that reads them has to allow
    // for null.
    EXPECT_EQ(nav.gotoX(), nullptr);
    nav.toggleGoto();
    ASSERT_TRUE(nav.gotoX() && nav.gotoY());
    EXPECT_TRUE(nav.gotoX()->focused);
    // An open pane with empty fields has no place to give: typed() holds a value only when both
    // fields parse.
    EXPECT_FALSE(nav.typed());
    // The value is set directly, past the digit filter, because only the keys are under test here.
    nav.gotoX()->value = "12";
    EXPECT_TRUE(navKeyTick(nav, gfx::Key::Enter, go));
    EXPECT_TRUE(nav.gotoY()->focused) << "Enter in X with Y empty moves on";
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(navKeyTick(nav, gfx::Key::Tab, go));
    EXPECT_TRUE(nav.gotoX()->focused);
    nav.gotoY()->value = "7";
    // With both fields filled, Enter calls go once, and the numpad's Enter counts the same as the
    // main one.
    navKeyTick(nav, gfx::Key::NumpadEnter, go);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(nav.typed(), (std::pair{12, 7}));
    // A value too large for a whole number is no place.
    nav.gotoY()->value = "99999999999";
    // The place is a pair of ints, and 99999999999 is beyond 2147483647. It must be turned down,
    // not wrapped or cut to some other coordinate.
    EXPECT_FALSE(nav.typed());
    // Closed and opened again, the pane keeps its values and focuses X.
    nav.toggleGoto();
    nav.toggleGoto();
    EXPECT_EQ(nav.gotoX()->value, "12");
    EXPECT_TRUE(nav.gotoX()->focused);
    EXPECT_FALSE(nav.gotoY()->focused);
}

TEST(NavBar, TheDropDownsHoldTheirBoxesAndCloseOnAClickElsewhere) {
    game::Player p;
    // Fifteen castles in zone 0 need no headings, so the menu has fifteen rows, three more than it
    // can show at once.
    for (int i = 0; i < 15; ++i) p.Castles.push_back({i, i, 0});
    navSight s;
    s.me = std::make_shared<game::Player>(p);
    s.castlesButton = {900, 8, 110, 32};
    s.gotoButton = {800, 8, 80, 32};
    EXPECT_EQ(navBar::castleMenuRect(s.castlesButton, 0).h, 38) << "an empty menu keeps a row";
    // Rows are 30 pixels high with 8 pixels of padding in total, and the height stops growing at
    // twelve rows: 12 * 30 + 8 = 368. One row gives the 38 above.
    EXPECT_EQ(navBar::castleMenuRect(s.castlesButton, 15).h, 12 * 30 + 8);
    const rect menu = navBar::castleMenuRect(s.castlesButton, 15), pane = navBar::gotoPaneRect(s.gotoButton);
    EXPECT_EQ(menu.x + menu.w, s.castlesButton.x + s.castlesButton.w) << "right-aligned under its button";
    EXPECT_EQ(pane.y, s.gotoButton.y + s.gotoButton.h + 2);
    struct {
        const char* name;
        bool castles;
        int x, y;
        // The two answers differ on the buttons: a button is not part of the drop-down's box, yet
        // a click on it must not count as a click elsewhere. If it closed the menu first, the
        // toggle from that same click would open it again.
        bool covers, staysOpen;
    } cases[] = {
        {"in the menu", true, int(menu.x + 10), int(menu.y + menu.h - 2), true, true},
        {"on its button", true, int(s.castlesButton.x + 5), 20, false, true},
        {"on the other button", true, int(s.gotoButton.x + 5), 20, false, true},
        {"below the menu", true, int(menu.x + 10), int(menu.y + menu.h + 2), false, false},
        {"in the pane", false, int(pane.x + 5), int(pane.y + 5), true, true},
        {"beside the pane", false, int(pane.x - 5), int(pane.y + 5), false, false},
    };
    for (const auto& c : cases) {
        navBar nav;
        c.castles ? nav.toggleCastles() : nav.toggleGoto();
        EXPECT_EQ(nav.covers(c.x, c.y, s), c.covers) << c.name;
        nav.clickedElsewhere(c.x, c.y, s);
        // Only one drop-down was opened, so either flag being set means it is still open.
        EXPECT_EQ(nav.castlesOpen() || nav.gotoOpen(), c.staysOpen) << c.name;
    }
    navBar closed;
    EXPECT_FALSE(closed.covers(int(menu.x + 10), int(menu.y + 10), s)) << "a closed menu covers nothing";
}

TEST_F(Play, CastleLabelsNameTheOwnBuildingOrCountTheCastle) {
    auto feed = newPlaySession(*g, w);
    auto s = std::make_shared<playScene>(*g, feed);
    auto p = std::make_shared<game::Player>();
    // The id decides which buildings count as the player's own; it matches the owner of the first
    // and third buildings below, not the second.
    p->ID = 7;
    feed->setPlayer(p);
    json ents = json::array({
        {{"id", 1}, {"class", "building"}, {"type", 2}, {"x", 12345}, {"y", 12345}, {"owner", 7}, {"name", "Twenty Chars Castle!"}},
        {{"id", 2}, {"class", "building"}, {"type", 2}, {"x", 3}, {"y", 4}, {"owner", 8}, {"name", "Not Mine"}},
        {{"id", 3}, {"class", "building"}, {"type", 2}, {"x", 5}, {"y", 6}, {"owner", 7}, {"name", "  "}},
    });
    ASSERT_TRUE(feed->map().Apply("snapshot", json{{"type", "snapshot"}, {"server_time", 0}, {"entities", ents}}.dump()));
    // The label is looked up by the place passed in, so the player's castle list can stay empty
    // here.
    const std::string long_ = desk::playPeek::navPart(*s).castleLabel(0, {12345, 12345, 0});
    EXPECT_EQ(long_, "Twenty Chars Castle!  (12345, 12345)");
    // 20 characters of name, 2 spaces and 14 for the coordinates make 36.
    EXPECT_EQ(long_.size(), 36u);
    // With a limit of 32 the first 31 characters are kept and three dots follow, so the result is
    // 34 characters long. The limit is not a bound on the final length.
    EXPECT_EQ(truncate(long_, 32), "Twenty Chars Castle!  (12345, 1...");
    // The building at 3, 4 belongs to player 8, so its name is not used and the label falls back
    // to the index plus one. The third has the right owner but a name of spaces only, which counts
    // as no name.
    EXPECT_EQ(desk::playPeek::navPart(*s).castleLabel(1, {3, 4, 0}), "Castle 2  (3, 4)");
    EXPECT_EQ(desk::playPeek::navPart(*s).castleLabel(2, {5, 6, 0}), "Castle 3  (5, 6)");
}

TEST_F(Play, AThreatenedCastleFramesTheCastlesButtonInRed) {
    // The village: a neighbour's army marches on the castle.
    enter();
    ASSERT_TRUE(until([&] { return connected() && ps->player(); }));
    auto frameRed = [&] {
        const rect cb = desk::playPeek::navPart(*ps).castlesButton();
        // Left of the button, inside the 3-pixel frame 2 pixels out.
        const Color c = screen.at(int(cb.x - 4), int(cb.y + cb.h / 2));
        // Red minus green tells the frame from a grey or dark bar, whose channels lie close
        // together, whatever its brightness.
        return int(c.r) - int(c.g);
    };
    // The set holds indices into the player's castle list, so 0 is the first castle. The wait is
    // needed because the threat is known only after the army's data has arrived.
    ASSERT_TRUE(until([&] { return markers().threatCastles().contains(0); }));
    // At 60 ticks a second 2.4 s is 144 ticks, so steps of 36 sample four evenly spaced points of
    // the pulse.
    for (std::uint64_t t : {0, 36, 72, 108}) {  // ticks across the 2.4 s pulse
        g->frame = 1'000'000 + t - 1;  // the tick about to be drawn is 1,000,000 + t
        tick();
        const rect cb = desk::playPeek::navPart(*ps).castlesButton();
        // At the lowest alpha, 70, the frame alone puts red (255 - 48) * 70 / 255, about 57, above
        // green. The bound of 40 leaves room for the tint of the bar.
        EXPECT_GT(frameRed(), 40) << t;
        // (255, 48, 48) at alpha a over the top bar, its colour multiplied by a once.
        const int a = int(70 + 185 * pulse(2.4));
        // Source-over blending in whole numbers; adding 127 before the division rounds to nearest.
        // With a = 70, c = 255 and 20 underneath: (17850 + 3700 + 127) / 255 = 85.
        auto over = [&](int c, int under) { return (c * a + under * (255 - a) + 127) / 255; };
        const Color got = screen.at(int(cb.x - 4), int(cb.y + cb.h / 2));
        // The exact colour matters as well as the redness: multiplying by alpha twice would still
        // look red but come out too dark. The tolerance of 2 is for rounding.
        EXPECT_NEAR(got.r, over(255, colPanel.r), 2) << t;
        EXPECT_NEAR(got.g, over(48, colPanel.g), 2) << t;
        EXPECT_NEAR(got.b, over(48, colPanel.b), 2) << t;
    }
}

TEST_F(Play, ACastleOutOfDangerLeavesTheCastlesButtonPlain) {
    auto feed = newPlaySession(*g, w);
    // The scene runs on a session without a link, so no army can arrive and the only state is the
    // record fed below.
    ps = std::make_shared<playScene>(*g, feed);
    g->scene = ps;
    auto p = std::make_shared<game::Player>();
    p->ID = 7;
    p->Castles = {{10, 10, 0}};
    feed->setPlayer(p);
    tick();
    const rect cb = desk::playPeek::navPart(*ps).castlesButton();
    const Color c = screen.at(int(cb.x - 4), int(cb.y + cb.h / 2));
    // The same pixel as in the threatened case, with a bound well under the 40 asked for there, so
    // the two tests cannot both pass on one colour.
    EXPECT_LT(int(c.r) - int(c.g), 20);
}

class NavPlay : public Play {
protected:
    void SetUp() override {
        Play::SetUp();
        enter();
        // Waiting for the camera to be centred matters as much as the link: a late centring would
        // move the map under tests that compare camera positions.
        ASSERT_TRUE(until([&] { return connected() && ps->player() && cam().centered(); }));
    }
    // The key is down for exactly one tick and released before the next, so pressing the same key
    // again counts as a new press.
    void press(gfx::Key k) {
        gfx::input().press(k);
        tick();
        gfx::input().release(k);
    }
};

TEST_F(NavPlay, GoToPaneTypesDigitsMovesTheFocusAndAsksTheWorld) {
    const rect gb = desk::playPeek::navPart(*ps).gotoButton();
    clickAt(int(gb.x + 5), int(gb.y + 5));
    ASSERT_TRUE(nav().gotoOpen() && nav().gotoX() && nav().gotoY());
    EXPECT_TRUE(nav().gotoX()->focused);
    EXPECT_FALSE(nav().gotoY()->focused);

    // The text goes through the real input path here, so the digit filter applies and the letter
    // is lost.
    gfx::input().typed = U"12a4";
    tick();
    EXPECT_EQ(nav().gotoX()->value, "124");
    // Keys go to the pane, not to the camera.
    const double cx = cam().cx();
    // D is pressed without any typed text, so the field must stay as it is while the camera
    // ignores the key.
    gfx::input().press(gfx::Key::D);
    tick();
    gfx::input().release(gfx::Key::D);
    EXPECT_EQ(cam().cx(), cx);
    EXPECT_EQ(nav().gotoX()->value, "124");

    // Enter in X with Y empty moves the focus; Enter in Y with X empty asks for both.
    press(gfx::Key::Enter);
    EXPECT_FALSE(nav().gotoX()->focused);
    EXPECT_TRUE(nav().gotoY()->focused);
    EXPECT_EQ(sent("goto"), 0u);
    // X emptied (Tab to it, three Backspaces, Tab back) and 7 in Y.
    press(gfx::Key::Tab);
    // Three presses, one for each digit of 124.
    for (int i = 0; i < 3; ++i) press(gfx::Key::Backspace);
    press(gfx::Key::Tab);
    EXPECT_TRUE(nav().gotoX()->value.empty());
    gfx::input().typed = U"7";
    tick();
    EXPECT_EQ(nav().gotoY()->value, "7");
    press(gfx::Key::Enter);
    EXPECT_EQ(notices().toast().text, "Type an x and a y: whole numbers, 0 or more.");
    EXPECT_TRUE(notices().toast().bad);
    EXPECT_EQ(sent("goto"), 0u);
    // Tab swaps the focus.
    press(gfx::Key::Tab);
    EXPECT_TRUE(nav().gotoX()->focused);
    EXPECT_FALSE(nav().gotoY()->focused);

    // The local world has made no ground at x 500: the camera goes to the
    // nearest ground it names, and the toast names both places.
    gfx::input().typed = U"500";
    tick();
    press(gfx::Key::NumpadEnter);
    // The place is asked of the world, so the pane closes some ticks later. The camera and the
    // toast are checked straight after, so they must be set by the time it closes.
    ASSERT_TRUE(until([&] { return !nav().gotoOpen(); }));
    EXPECT_EQ(cam().cx(), 40);
    EXPECT_EQ(cam().cy(), 7);
    EXPECT_EQ(notices().toast().text,
              "No ground has been made at 500, 7 yet: the map is at the nearest ground, 40, 7.");
    // The typed values stay for the next opening.
    clickAt(int(gb.x + 5), int(gb.y + 5));
    EXPECT_EQ(nav().gotoX()->value, "500");
    EXPECT_TRUE(nav().gotoX()->focused);
    press(gfx::Key::Escape);
    EXPECT_FALSE(nav().gotoOpen());
    EXPECT_TRUE(g->scene == ps);  // Escape closed the pane, not the world
}

TEST_F(NavPlay, GoToAnswersThatCannotBeUsedAreReported) {
    // The local world is kept from answering, so the frames pushed below are the only replies the
    // orders get.
    world->silence(true);
    struct {
        const char* name;
        bool ok;
        json data;
        const char* toast;
    } cases[] = {
        {"no place", true, {{"moved", true}}, "The answer could not be read."},
        {"a place of the wrong type", true, {{"x", "far"}, {"y", 2}}, "The answer could not be read."},
        {"a refusal", false, nullptr, "That is not allowed."},
    };
    // The place is typed once; Enter in the pane asks the world again.
    const rect gb = desk::playPeek::navPart(*ps).gotoButton();
    clickAt(int(gb.x + 5), int(gb.y + 5));
    gfx::input().typed = U"8";
    tick();
    press(gfx::Key::Tab);
    gfx::input().typed = U"9";
    tick();
    // Each answer is the world's.
    for (const auto& c : cases) {
        const double cx = cam().cx();
        // The pane is opened once, before the loop, so this also checks that an unusable answer
        // leaves it open with its values for another try.
        ASSERT_TRUE(nav().gotoOpen()) << c.name;
        const std::int64_t before = session()->lastOrderID();
        press(gfx::Key::Enter);
        ASSERT_GT(session()->lastOrderID(), before) << c.name;
        // The toast's end time is noted before the answer is pushed. Two cases in a row have the
        // same text, so only a new end time shows that a new toast came.
        const auto said = notices().toast().until;
        const std::int64_t id = session()->lastOrderID();
        // The answer must carry the id of the order just sent, or it would not reach that order's
        // callback.
        srv.push((c.ok ? fake::okFrame(id, c.data) : fake::refusedFrame(id, "forbidden", "That is not allowed.")).dump());
        ASSERT_TRUE(until([&] { return notices().toast().until != said; })) << c.name;
        EXPECT_EQ(notices().toast().text, c.toast) << c.name;
        EXPECT_TRUE(notices().toast().bad) << c.name;
        EXPECT_EQ(cam().cx(), cx) << c.name;
    }
    // The server hears a send some time after the client makes it, so the count is waited for
    // before the last frame is read.
    ASSERT_TRUE(until([&] { return sent("goto") == std::size(cases); }));
    EXPECT_EQ(lastSent("goto")["x"], 8);
    EXPECT_EQ(lastSent("goto")["y"], 9);
}

TEST_F(NavPlay, CastlesMenuTakesItsClicksAndClosesOnAClickElsewhere) {
    // The map dragged away from the castle first.
    dragMap(200, 150);
    // If the camera were already at x 10, the check after the menu click would prove nothing; the
    // same goes for a selection made by the drag.
    ASSERT_NE(cam().cx(), 10);
    ASSERT_FALSE(cam().selCell().ok || cam().sel() != 0);
    const rect cb = desk::playPeek::navPart(*ps).castlesButton();
    clickAt(int(cb.x + 5), int(cb.y + 5));
    ASSERT_TRUE(nav().castlesOpen());
    // The village's one castle, in zone 1: a heading, then the castle's row.
    const rect menu = navBar::castleMenuRect(desk::playPeek::navPart(*ps).castlesButton(), 2);
    // 4 pixels of padding and the 30 of the heading lead to the castle's row, and 10 more land
    // inside it.
    clickAt(int(menu.x + 100), int(menu.y + 4 + 30 + 10));
    EXPECT_FALSE(nav().castlesOpen());
    EXPECT_EQ(cam().cx(), 10);
    EXPECT_EQ(cam().cy(), 10);
    EXPECT_FALSE(cam().selCell().ok) << "the map under the menu took the click";

    // A click on the map beside the open menu closes it and selects as usual.
    clickAt(int(cb.x + 5), int(cb.y + 5));
    ASSERT_TRUE(nav().castlesOpen());
    const rect mr = ps->mapRect(*g);
    // A point near the map's lower left corner, far from the menu under the top bar. Unlike the
    // click on a row, this one has to reach the map as well as close the menu.
    clickAt(int(mr.x + 40), int(mr.y + mr.h - 80));
    EXPECT_FALSE(nav().castlesOpen());
    EXPECT_TRUE(cam().selCell().ok || cam().sel() != 0);

    // Opening the Go-to pane closes the menu; Escape closes the menu first.
    clickAt(int(cb.x + 5), int(cb.y + 5));
    const rect gb = desk::playPeek::navPart(*ps).gotoButton();
    clickAt(int(gb.x + 5), int(gb.y + 5));
    EXPECT_FALSE(nav().castlesOpen());
    EXPECT_TRUE(nav().gotoOpen());
    clickAt(int(cb.x + 5), int(cb.y + 5));
    EXPECT_TRUE(nav().castlesOpen());
    EXPECT_FALSE(nav().gotoOpen());
    press(gfx::Key::Escape);
    EXPECT_FALSE(nav().castlesOpen());
    EXPECT_TRUE(g->scene == ps);
}

TEST_F(NavPlay, CastlesMenuScrollsTwelveRowsAtATime) {
    std::vector<game::XY> many;
    for (int i = 0; i < 15; ++i) many.push_back({i, i, 0});
    // A fatal failure inside the helper only leaves the helper; the wrapper ends the test too,
    // instead of going on with the wrong castles.
    ASSERT_NO_FATAL_FAILURE(holdCastles(many));
    const rect cb = desk::playPeek::navPart(*ps).castlesButton();
    clickAt(int(cb.x + 5), int(cb.y + 5));
    ASSERT_TRUE(nav().castlesOpen());
    const rect menu = navBar::castleMenuRect(desk::playPeek::navPart(*ps).castlesButton(), 15);
    EXPECT_EQ(menu.h, 12 * 30 + 8);
    auto wheel = [&](double notches) {
        // The wheel acts on what lies under the pointer, so the pointer is put over the menu
        // before each turn.
        gfx::input().mouseX = int(menu.x + 50);
        gfx::input().mouseY = int(menu.y + 50);
        gfx::input().wheelY = notches;
        tick();
    };
    const double zoom = cam().cell();
    wheel(-2);
    EXPECT_EQ(nav().castleScroll(), 2);
    EXPECT_EQ(cam().cell(), zoom) << "the wheel over the menu zoomed the map";
    // One notch is one row, and the offset is held between 0 and 15 - 12 = 3: from 2, ten more
    // notches stop at 3, and five back stop at 0.
    wheel(-10);
    EXPECT_EQ(nav().castleScroll(), 3);
    wheel(5);
    EXPECT_EQ(nav().castleScroll(), 0);
    // The last row shown is castle 15 once scrolled to the end.
    wheel(-3);
    ASSERT_NE(cam().cx(), 14);
    // The twelfth visible row with an offset of 3 is index 11 + 3 = 14, the castle at 14, 14. A
    // click that ignored the scroll would go to 11 instead.
    clickAt(int(menu.x + 100), int(menu.y + 4 + 30 * 11 + 10));
    EXPECT_EQ(cam().cx(), 14);
}

TEST_F(NavPlay, ResearchButtonTogglesTheWindowClearOfTheSocialWindow) {
    // The social window stands at its own size where the research window would open.
    ASSERT_NO_FATAL_FAILURE(showSocialTab(socChat));
    // A stored size of zero means no size has been set for the window, the state this test depends
    // on.
    ASSERT_EQ(std::pair(desk::socialPeek::soc(*social()).box.w, desk::socialPeek::soc(*social()).box.h), std::pair(0.0, 0.0));
    const rect cb = desk::playPeek::navPart(*ps).castlesButton();
    clickAt(int(cb.x + 5), int(cb.y + 5));
    ASSERT_TRUE(nav().castlesOpen());
    const rect rb = desk::playPeek::navPart(*ps).researchButton();
    clickAt(int(rb.x + 5), int(rb.y + 5));
    EXPECT_FALSE(nav().castlesOpen());
    EXPECT_TRUE(research().isOpen());
    EXPECT_TRUE(notices().toast().text.empty()) << notices().toast().text;
    // Being open is not enough: a window placed wholly behind the social one would seem to the
    // player not to have opened.
    EXPECT_FALSE(covers(social()->socialRect(*g), research().box(ps->mapRect(*g)))) << "the window opened hidden";
    clickAt(int(rb.x + 5), int(rb.y + 5));
    EXPECT_FALSE(research().isOpen());
}

}  // namespace
}  // namespace playtest
