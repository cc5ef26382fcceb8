// The world map overlay over the local world: opening and closing it, the
// requests it sends, what it paints, its legend, tooltip and mouse, and a
// request that fails.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "core/auth/account.hpp"
#include "core/game/answers.hpp"
#include "desk/ui/draw.hpp"
#include "fake/world_minimap.hpp"
#include "common/play_rig.hpp"
#include "common/sent_orders.hpp"
#include "desk/play/session.hpp"
#include "desk/social/welcome.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class WorldMap : public Play {
protected:
    void enterVillage() {
        enter();
        ASSERT_TRUE(
            until([&] { return connected() && session()->map().Len() > 20 && cam().centered() && ps->player(); }));
    }
    // "+" until the closest zoom, the pointer off the picture again.
    void zoomClosest() {
        auto [r, sq] = rects();
        for (int i = 0; i < 12 && view().scale < game::MmMaxScale; ++i)
            clickAt(int(r.x + r.w - 202 + 10), int(r.y + 20));
        ASSERT_DOUBLE_EQ(view().scale, game::MmMaxScale);
        mouseTo(5, 5);
    }
    // Drags the picture so that cell (x, y) comes to its middle, as near as whole pixels take it.
    void dragTo(double x, double y) {
        const rect sq = rects().second;
        const auto& c = worldOverlay().mapCamera();
        const double s = view().scale;
        const int px = int(sq.x + sq.w / 2), py = int(sq.y + sq.h / 2);
        const int dx = int(std::lround((c.cx - x) * s)), dy = int(std::lround((y - c.cy) * s));
        if (std::abs(dx) + std::abs(dy) <= 4) return;  // a press that hardly moves is a click
        pressAndMove(px, py, dx, dy);
        mouseTo(5, 5);
    }
    // A press at (px, py), the pointer moved by (dx, dy), then let go: a frame each.
    void pressAndMove(int px, int py, int dx, int dy) {
        auto& in = gfx::input();
        in.click(px, py);
        tick();
        mouseTo(px + dx, py + dy);
        tick();
        in.mouseHeld.fill(0);
        tick();
    }
    // Opens the overlay with the Map button and waits for the overview and a detail.
    void openFitted() {
        rect b = ps->topButton(7);
        clickAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
        ASSERT_TRUE(worldOverlay().isOpen());
        // The overview the opening asked for too: the one the zones' names brought may be older.
        ASSERT_TRUE(until([&] {
            return worldOverlay().overview() && worldOverlay().detail() && !worldOverlay().detailBusy() &&
                   !worldOverlay().overviewBusy();
        }));
        tick();
    }
    // Opens it, zooms in to 3 px a cell over the world's lower left corner
    // (the village), and waits for the detail of that view.
    void openWithDetail() {
        openFitted();
        ASSERT_NO_FATAL_FAILURE(zoomClosest());
        dragTo(0, 0);
        ASSERT_TRUE(until([&] {
            return worldOverlay().detail() && !worldOverlay().detailBusy() && worldOverlay().detailBlock() == 1 &&
                   worldOverlay().detailCovers(rects().second, view());
        }));
        tick();
    }
    void key(gfx::Key k) {
        gfx::input().press(k);
        tick();
        gfx::input().release(k);
    }
    std::pair<rect, rect> rects() { return worldMap::rects(ps->mapRect(*g)); }
    game::MmView view() { return worldOverlay().viewOf(rects().second); }
    // The screen point of a cell's centre on the picture.
    std::pair<int, int> at(int x, int y) {
        auto v = view();
        return {int(std::floor(v.ox + (x + 0.5) * v.scale)), int(std::floor(v.oy - (y + 0.5) * v.scale))};
    }
    void mouseTo(int x, int y) {
        gfx::input().mouseX = x;
        gfx::input().mouseY = y;
    }
};

// The overlay on its own: its window's place, its keys, and no order without a connection.
TEST(WorldMapOverlay, KeysPanTwelvePixelsAndEscapeOrTabClose) {
    auto [win, sq] = worldMap::rects({0, 48, 1000, 600});
    auto edges = [](const rect& r) { return std::array{r.x, r.y, r.w, r.h}; };
    EXPECT_EQ(edges(win), (std::array<double, 4>{16, 60, 968, 542}));
    EXPECT_EQ(edges(sq), (std::array<double, 4>{30, 122, 940, 404}));

    platform::TaskGroup tasks;
    platform::Context visit = tasks.context().withCancel();
    auto session = std::make_shared<playSession>(game::World{}, "tok", [](std::function<void()>) {}, tasks, visit);
    camera cam;
    playDialog dlg;
    qvtest::sentOrders orders;
    struct {
        const char* name;
        gfx::Key key;
        double scale;  // 0: the whole world fitted
        double dx, dy;
        bool open;
    } cases[] = {
        {"D", gfx::Key::D, 3, 4, 0, true},          {"Left", gfx::Key::Left, 2, -6, 0, true},
        {"W", gfx::Key::W, 3, 0, 4, true},          {"Down", gfx::Key::Down, 1.5, 0, -8, true},
        {"fitted, it stands", gfx::Key::D, 0, 0, 0, true}, {"Escape", gfx::Key::Escape, 3, 0, 0, false},
        {"Tab", gfx::Key::Tab, 3, 0, 0, false},
    };
    for (const auto& c : cases) {
        worldMap wm;
        wm.connect({.session = session, .cam = &cam, .dlg = &dlg, .orders = orders.line()});
        gfx::input() = gfx::Input{};
        gfx::input().press(c.key);
        EXPECT_FALSE(wm.update()) << c.name << ": closed, it takes nothing";
        wm.open();
        wm.lookAt({c.scale, 100, 50});
        EXPECT_TRUE(wm.update()) << c.name;
        gfx::input() = gfx::Input{};
        EXPECT_EQ(wm.isOpen(), c.open) << c.name;
        EXPECT_DOUBLE_EQ(wm.mapCamera().cx, 100 + c.dx) << c.name;
        EXPECT_DOUBLE_EQ(wm.mapCamera().cy, 50 + c.dy) << c.name;
    }
    EXPECT_TRUE(orders.sent.empty()) << "no overview is asked for without a connection";
    visit.cancel();
}

TEST_F(WorldMap, OpensAsksAndPaintsTheWorld) {
    enterVillage();
    openWithDetail();
    // The overview lists the owners on the map; the detail asks around the picture's centre.
    auto asked = sentOps("minimap");
    ASSERT_GE(asked.size(), 2u);
    // The opening's overview: the one the link's start asked for the zones' names
    // may have gone before the map held anybody.
    json overview;
    for (const auto& a : asked)
        if (!a.value("detail", false)) overview = a;
    ASSERT_TRUE(overview["entities"].is_array());
    std::set<std::int64_t> owners;
    for (const auto& o : overview["entities"]) owners.insert(o.get<std::int64_t>());
    EXPECT_EQ(owners, (std::set<std::int64_t>{7, 8, 9}));
    json detail;
    for (const auto& a : asked)
        if (a.value("detail", false)) detail = a;
    ASSERT_TRUE(detail.is_object());
    auto v = view();
    EXPECT_DOUBLE_EQ(v.scale, 3);
    EXPECT_EQ(detail["block"], 1);
    EXPECT_EQ(detail["x"], int(worldOverlay().mapCamera().cx));
    EXPECT_EQ(worldOverlay().detailBlock(), 1);
    EXPECT_TRUE(worldOverlay().detailCovers(rects().second, v));

    // Mouse away from the castles; then the castle dots in their relation's colours.
    mouseTo(5, 5);
    tick();
    shoot("world-map.png");
    auto [sx, sy] = at(10, 10);
    EXPECT_EQ(screen.at(sx, sy), mmColour(game::MmColor(game::MmSelf)));
    EXPECT_EQ(screen.at(sx + 3, sy), (Color{0, 0, 0, 255})) << "the own castle's black rim";
    auto [ex, ey] = at(20, 15);
    EXPECT_EQ(screen.at(ex, ey), mmColour(game::MmColor(game::MmEnemy)));
    // The lake (cells 15-18 by 4-6) shows blue ground under the seen area's veil, and
    // its edges fall on the right cells.
    struct Cell {
        int x, y;
        bool water;
    } cells[] = {{16, 5, true}, {15, 5, true}, {18, 4, true}, {18, 6, true},
                 {14, 5, false}, {19, 5, false}, {16, 3, false}, {16, 7, false}};
    for (const auto& c : cells) {
        auto [lx, ly] = at(c.x, c.y);
        Color px = screen.at(lx, ly);
        EXPECT_EQ(px.b > px.r + 30, c.water) << c.x << ", " << c.y;
    }

    // Each answer's raster is decoded once, however many frames draw it.
    auto held = worldOverlay().detail();
    int decodes = worldOverlay().decodes();
    for (int i = 0; i < 10; ++i) tick();
    // The view stands still and is younger than 15 s: no new detail came meanwhile.
    ASSERT_EQ(worldOverlay().detail(), held);
    EXPECT_EQ(worldOverlay().decodes(), decodes);
}

// The local world opens fitted, below the closest zoom: "+", "-", "Fit", the
// wheel and a drag each change what the picture shows.
TEST_F(WorldMap, TheLocalWorldOpensFittedAndZooms) {
    enterVillage();
    openFitted();
    auto [r, sq] = rects();
    const double R = r.x + r.w;
    const double fit = view().fit;
    EXPECT_DOUBLE_EQ(view().scale, fit);
    ASSERT_LT(fit, 3) << "the whole world fits the picture at the closest zoom: nothing to zoom";
    shoot("world-map-local-fitted.png");
    clickAt(int(R - 202 + 10), int(r.y + 20));  // "+"
    EXPECT_NEAR(view().scale, std::min(3.0, fit * 1.5), 1e-9);
    clickAt(int(R - 254 + 10), int(r.y + 20));  // "-"
    EXPECT_NEAR(view().scale, std::max(fit, std::min(3.0, fit * 1.5) * 2 / 3), 1e-9);
    mouseTo(int(sq.x + sq.w / 2), int(sq.y + sq.h / 2));
    gfx::input().wheelY = 2;
    tick();
    EXPECT_NEAR(view().scale, std::min(3.0, view().fit * 1.25 * 1.25), 1e-9);
    ASSERT_GT(view().scale, fit);
    // Zoomed in, a drag moves the world under the picture.
    const double cx = worldOverlay().mapCamera().cx, cy = worldOverlay().mapCamera().cy;
    auto& in = gfx::input();
    const int px = int(sq.x + sq.w / 2), py = int(sq.y + sq.h / 2);
    in.click(px, py);
    tick();
    mouseTo(px - 30, py + 20);
    tick();
    in.mouseHeld.fill(0);
    tick();
    EXPECT_TRUE(worldOverlay().isOpen());
    EXPECT_NE(worldOverlay().mapCamera().cx, cx);
    EXPECT_NE(worldOverlay().mapCamera().cy, cy);
    shoot("world-map-local-zoomed.png");
    clickAt(int(R - 150 + 10), int(r.y + 20));  // "Fit"
    EXPECT_DOUBLE_EQ(view().scale, fit);
}

// The side panel and the navigation bar name a zone one way from the first
// frame: "..." until the world has told its zones' names, then the name; the
// world map need not have been opened. Without names (the overview failed) a
// zone keeps its number.
TEST_F(WorldMap, AZoneReadsOneWayFromTheFirstFrame) {
    enter();
    std::set<std::string> shown;
    ASSERT_TRUE(until([&] {
        shown.insert(session()->zoneLabel(1));
        return session()->zoneLabel(1) == "Northreach";
    }));
    EXPECT_EQ(shown, (std::set<std::string>{"...", "Northreach"}));
    EXPECT_FALSE(worldOverlay().isOpen());
    EXPECT_EQ(sentOps("minimap").size(), 1u) << "asked once";
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(sentOps("minimap").size(), 1u);

    world->silence(true);
    enter();  // a fresh play screen whose overview fails with the link
    ASSERT_TRUE(until([&] { return worldOverlay().overviewBusy(); }));
    EXPECT_EQ(session()->zoneLabel(1), "...");
    world->refuse(503);
    dropConnection();
    ASSERT_TRUE(until([&] { return session()->zonesAnswered; }));
    EXPECT_EQ(session()->zoneLabel(1), "Zone 1");
    world->silence(false);
    world->refuse(0);
}

TEST_F(WorldMap, ZonesGoByTheNamesTheWorldGivesThem) {
    enterVillage();
    openWithDetail();
    EXPECT_EQ(session()->zoneName(1), "Northreach");
    EXPECT_EQ(session()->zoneName(2), "Saltmarsh");
    EXPECT_EQ(session()->zoneName(99), "Zone 99");
    // A name of another shape, or a blank one, names nothing; a later one renames: a session's rule.
    auto own = newPlaySession(*g, w);
    own->learnMinimapZoneNames(json{{"zones", json::array({{{"number", 1}, {"name", "Northreach"}},
                                                           {{"number", 3}, {"name", "Emberfell"}},
                                                           {{"number", 4}, {"name", "Greywater"}},
                                                           {{"number", 5}, {"name", "Thornwood"}}})}});
    own->learnMinimapZoneNames(json{{"zones", json::array({{{"number", 3}, {"name", 7}},
                                                           {{"number", "4"}, {"name", "Four"}},
                                                           {{"number", 5}, {"name", "   "}},
                                                           {{"number", 1}, {"name", "North Reach"}}})}});
    EXPECT_EQ(own->zoneName(3), "Emberfell");
    EXPECT_EQ(own->zoneName(4), "Greywater");
    EXPECT_EQ(own->zoneName(5), "Thornwood");
    EXPECT_EQ(own->zoneName(1), "North Reach");
    // The tooltip over a zone names it.
    auto [zx, zy] = at(fake::minimapSpan + 10, 10);
    mouseTo(zx, zy);
    tick();
    EXPECT_EQ(session()->zoneName(2), "Saltmarsh");
    shoot("world-map-zone-name.png");
}

TEST_F(WorldMap, LegendHidesAndSinglesOut) {
    enterVillage();
    openWithDetail();
    auto [r, sq] = rects();
    const double cw = (r.w - 12) / 2;
    // Row 3 (Enemies) is the first of the second column; row 1 (Allies) the second of the first.
    auto rowAt = [&](int i) {
        return std::pair{int(r.x + 6 + (i / 3) * cw + 40), int(sq.y + sq.h + 6 + (i % 3) * 18 + 9)};
    };
    auto [ex, ey] = at(20, 15);
    auto [sx, sy] = at(10, 10);
    const Color enemy = mmColour(game::MmColor(game::MmEnemy)), self = mmColour(game::MmColor(game::MmSelf));

    auto [ax, ay] = rowAt(game::MmAlly);
    mouseTo(ax, ay);
    tick();
    shoot("world-map-hover.png");
    // Hovering Allies dims every other castle to 64.
    EXPECT_NE(screen.at(sx, sy), self);
    EXPECT_NE(screen.at(ex, ey), enemy);

    auto [kx, ky] = rowAt(game::MmEnemy);
    clickAt(kx, ky);
    EXPECT_TRUE(game::MmIsHidden(worldOverlay().hidden(), game::MmEnemy));
    mouseTo(5, 5);
    tick();
    EXPECT_NE(screen.at(ex, ey), enemy) << "hidden enemies are not drawn";
    EXPECT_EQ(screen.at(sx, sy), self);
    // Still counted while hidden.
    auto counts = game::MmCounts(*worldOverlay().overview(), mmBox(sq), view());
    EXPECT_EQ(counts[game::MmEnemy], 1);
    shoot("world-map-hidden.png");
    // The choice outlives closing and opening again.
    key(gfx::Key::Escape);
    EXPECT_FALSE(worldOverlay().isOpen());
    key(gfx::Key::Tab);
    EXPECT_TRUE(worldOverlay().isOpen());
    EXPECT_TRUE(game::MmIsHidden(worldOverlay().hidden(), game::MmEnemy));
}

TEST_F(WorldMap, TooltipNamesTheCastleUnderTheMouse) {
    enterVillage();
    openWithDetail();
    auto [ex, ey] = at(20, 15);
    mouseTo(ex + 2, ey + 1);
    tick();
    shoot("world-map-tooltip.png");
    // The zone's name and place above the square end before the zoom words, a long name or not.
    const auto [win, sqr] = rects();
    const int right = int(win.x + win.w);
    const Color bg = screen.at(right - 380, int(win.y) + 6);
    int inked = 0;
    for (int y = int(win.y) + 19; y < int(win.y) + 37; ++y)
        for (int x = right - 384; x < right - 372; ++x) inked += screen.at(x, y) != bg;
    EXPECT_EQ(inked, 0) << "the hovered zone's line runs into the zoom words";
    const std::string name = game::TipName(*worldOverlay().overview(), worldOverlay().overview()->Castles[1]);
    EXPECT_EQ(name, "Grimtooth [GOB]");
    // The box sits up and to the right of the mouse, outlined in the castle's colour.
    EXPECT_EQ(screen.at(ex + 2 + 14, ey + 1 - 44 + 20), mmColour(game::MmColor(game::MmEnemy)));
    // Far from any castle: no box there.
    mouseTo(ex + 60, ey + 1);
    tick();
    EXPECT_NE(screen.at(ex + 60 + 14, ey + 1 - 44 + 20), mmColour(game::MmColor(game::MmEnemy)));
}

TEST_F(WorldMap, AClickGoesThereADragPans) {
    enterVillage();
    openWithDetail();
    // At the closest zoom the world is larger than the picture, so that a drag can move it.
    // The drag first: the overlay it leaves open takes the click.
    for (auto [dx, dy, drags] : {std::tuple{4, 1, true}, {3, 1, false}}) {
        SCOPED_TRACE(dx + dy);
        ASSERT_TRUE(worldOverlay().isOpen());
        dragTo(300, 300);
        const double cx0 = worldOverlay().mapCamera().cx, cy0 = worldOverlay().mapCamera().cy;
        ASSERT_EQ(cam().cx(), 10);
        auto v = view();
        auto [px, py] = at(int(cx0), int(cy0));
        pressAndMove(px, py, dx, dy);
        EXPECT_EQ(worldOverlay().isOpen(), drags);
        if (drags) {
            EXPECT_DOUBLE_EQ(cam().cx(), 10) << "a drag leaves the play camera";
            EXPECT_DOUBLE_EQ(worldOverlay().mapCamera().cx, cx0 - dx / 3.0);
            EXPECT_DOUBLE_EQ(worldOverlay().mapCamera().cy, cy0 + dy / 3.0);
        } else {
            EXPECT_DOUBLE_EQ(cam().cx(), (px - v.ox) / v.scale);
            EXPECT_DOUBLE_EQ(cam().cy(), (v.oy - py) / v.scale);
            EXPECT_NEAR(cam().cx(), int(cx0) + 0.5, 0.5);
        }
    }
}

TEST_F(WorldMap, ZoomButtonsAndAnOpenDialog) {
    enterVillage();
    openWithDetail();
    // The window made the smallest: its picture is smaller than the world, which fitted shows below 1 px a cell.
    int lw = 0, lh = 0;
    g->Layout(900, 600, lw, lh);
    tick();
    auto [r, sq] = rects();
    const double R = r.x + r.w;
    clickAt(int(R - 150 + 10), int(r.y + 20));  // "Fit"
    mouseTo(5, 5);
    tick();
    auto face = [&](double x) { return screen.at(int(x + 3), int(r.y + 13)); };
    const double fitX = R - 150, plusX = R - 202, minusX = R - 254;
    EXPECT_LT(view().scale, 1);
    EXPECT_EQ(face(fitX), colPanel2);
    EXPECT_EQ(face(minusX), colPanel2);
    EXPECT_EQ(face(plusX), colButton);
    // No detail below 1 px a cell.
    const auto details = [&] {
        std::size_t n = 0;
        for (const auto& a : sentOps("minimap")) n += a.value("detail", false);
        return n;
    };
    const auto before = details();
    for (int i = 0; i < 5; ++i) tick();
    shoot("world-map-overview.png");
    EXPECT_EQ(details(), before);
    const double fitScale = view().scale;
    clickAt(int(plusX + 10), int(r.y + 20));
    EXPECT_NEAR(view().scale, fitScale * 1.5, 1e-9);
    for (int i = 0; i < 8; ++i) clickAt(int(plusX + 10), int(r.y + 20));
    EXPECT_DOUBLE_EQ(view().scale, 3);
    mouseTo(5, 5);
    tick();
    EXPECT_EQ(face(plusX), colPanel2);
    EXPECT_EQ(face(fitX), colButton);

    // Under a dialog: Close is off, and the wheel and clicks on the picture do nothing.
    ps->ask("Careful", {"A question."}, {{"OK", nullptr}});
    tick();
    // The dialog dims the window: Close now looks like the disabled "+", not like "Fit".
    EXPECT_EQ(face(R - 96), face(plusX));
    EXPECT_NE(face(R - 96), face(fitX));
    auto& in = gfx::input();
    const int px = int(sq.x + 20), py = int(sq.y + sq.h - 20);
    mouseTo(px, py);
    in.wheelY = -2;
    tick();
    EXPECT_DOUBLE_EQ(view().scale, 3);
    const double playX = cam().cx();
    clickAt(px, py);
    EXPECT_TRUE(worldOverlay().isOpen());
    EXPECT_DOUBLE_EQ(cam().cx(), playX);
    // Without it, the wheel zooms about the cursor.
    key(gfx::Key::Escape);
    ASSERT_FALSE(dlg().isOpen());
    mouseTo(px, py);
    in.wheelY = -1;
    tick();
    EXPECT_NEAR(view().scale, 3 / 1.25, 1e-9);
}

// The wheel is the pointer's layer's: the Go-to pane, a dialog or the welcome
// popup over the overlay keeps it from zooming, and a dialog over the popup
// keeps the popup still.
TEST_F(WorldMap, TheWheelGoesToTheTopmostLayerOnly) {
    // The world's message, long enough to scroll, was written long before the
    // player came. The player is one of the world's admins: its editor's
    // Preview brings the popup back over the overlay.
    std::string longText;
    for (int i = 1; i <= 60; ++i) longText += "Line " + std::to_string(i) + "\n";
    world->welcome().setText(longText);
    world->worldAdmins([](const std::string& token) { return token == "tok"; });
    auto acc = std::make_shared<auth::Account>();
    acc->TwoFactor = true;
    acc->Roles.Worlds[w.ID] = 2;
    g->me = acc;
    enterVillage();
    ASSERT_TRUE(until([&] { return welcome()->state().show; })) << "the message greets the player";
    EXPECT_EQ(welcome()->state().text, longText);
    clickButton("OK");
    ASSERT_FALSE(welcome()->modal());
    openWithDetail();
    // At the closest zoom a notch out is not held at the fit.
    // The middle of the screen lies on the picture and in the popup's text; the
    // Go-to pane's lower left corner on the picture too.
    const rect sq = rects().second;
    const int px = g->w / 2, py = g->h / 2;
    ASSERT_TRUE(sq.has(px, py));
    ASSERT_TRUE(welcome()->popupBody(*g).has(px, py));
    const rect pane = navBar::gotoPaneRect(desk::playPeek::navPart(*ps).gotoButton());
    const int gx = int(pane.x + 4), gy = int(pane.y + pane.h - 4);
    ASSERT_TRUE(sq.has(gx, gy)) << pane.x << "," << pane.y << " " << sq.x << "," << sq.y << " " << sq.w << "x" << sq.h;
    struct {
        const char* what;
        bool gotoPane, popup, dialog;
        double scale;        // the overlay's zoom after one notch down
        double popupScroll;  // how far the popup's text moved
    } cases[] = {
        {"nothing over the overlay", false, false, false, 3 / 1.25, 0},
        {"the Go-to pane under the pointer", true, false, false, 3, 0},
        {"a dialog", false, false, true, 3, 0},
        {"the welcome popup", false, true, false, 3, 42},
        {"a dialog over the popup", false, true, true, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.popup) {
            // The side panel beside the overlay opens the editor on the world's message.
            clickButton("Edit welcome message");
            ASSERT_TRUE(welcome()->state().editing);
            clickButton("Preview");
            ASSERT_TRUE(welcome()->state().show);
            ASSERT_EQ(welcome()->state().text, longText);
        }
        if (c.gotoPane) {
            const rect gb = desk::playPeek::navPart(*ps).gotoButton();
            clickAt(int(gb.x + 5), int(gb.y + 5));
            ASSERT_TRUE(nav().gotoOpen());
        }
        if (c.dialog) ps->ask("Careful", {"A question."}, {{"OK", nullptr}});
        mouseTo(c.gotoPane ? gx : px, c.gotoPane ? gy : py);
        tick();
        ASSERT_DOUBLE_EQ(view().scale, 3);
        const double scrolled = welcome()->state().scroll;
        gfx::input().wheelY = -1;
        tick();
        EXPECT_NEAR(view().scale, c.scale, 1e-9);
        EXPECT_EQ(welcome()->state().scroll - scrolled, c.popupScroll);
        EXPECT_TRUE(worldOverlay().isOpen());
        if (dlg().isOpen()) key(gfx::Key::Escape);
        if (nav().gotoOpen()) key(gfx::Key::Escape);
        if (c.popup) {
            // Escape closes the preview, then the editor.
            key(gfx::Key::Escape);
            ASSERT_FALSE(welcome()->state().show);
            key(gfx::Key::Escape);
            ASSERT_FALSE(welcome()->modal());
        }
        tick();
        // Back to the closest zoom for the next case.
        if (view().scale < 3) {
            mouseTo(5, 5);
            ASSERT_NO_FATAL_FAILURE(zoomClosest());
        }
    }
}

TEST_F(WorldMap, AClickOnTheOverlayNeverReachesTheFullVisionBox) {
    auto acc = std::make_shared<auth::Account>();
    acc->Roles.SuperAdmin = true;
    g->me = acc;
    enterVillage();
    key(gfx::Key::Tab);
    ASSERT_TRUE(worldOverlay().isOpen());
    // Where the box's tick box lies, under the overlay's title.
    rect box = ps->visionToggleRect(*g);
    clickAt(int(box.x + 18), 74);
    EXPECT_FALSE(session()->fullVision());
    EXPECT_TRUE(worldOverlay().isOpen());
}

TEST_F(WorldMap, AFailedOverviewClearsBusyAndAsksAgain) {
    // The zones' names are asked for once the link comes up; that answer fails with the connection.
    world->silence(true);
    enterVillage();
    ASSERT_TRUE(until([&] { return worldOverlay().overviewBusy(); }));
    world->refuse(503);
    dropConnection();
    ASSERT_TRUE(until([&] { return session()->zonesAnswered && !worldOverlay().overviewBusy(); }));
    world->refuse(0);
    ASSERT_TRUE(until([&] { return connected(); }));
    const std::size_t asked = sentOps("minimap").size();
    // Without that answer held: opening asks for the overview alone.
    ASSERT_FALSE(worldOverlay().overview());
    key(gfx::Key::Tab);
    ASSERT_TRUE(worldOverlay().isOpen());
    ASSERT_TRUE(until([&] { return sentOps("minimap").size() == asked + 1; }));
    EXPECT_TRUE(worldOverlay().overviewBusy());
    tick();
    EXPECT_EQ(sentOps("minimap").size(), asked + 1) << "one request in flight at a time";
    // The connection goes: the pending order fails, and its flag clears.
    world->refuse(503);
    dropConnection();
    ASSERT_TRUE(until([&] { return session()->linkBlocks(); }));
    ASSERT_TRUE(until([&] { return !worldOverlay().overviewBusy(); }));
    EXPECT_FALSE(worldOverlay().overview());
    world->silence(false);
    world->refuse(0);
    // Back: the overlay asks again at once and leaves "Asking the world...".
    ASSERT_TRUE(until([&] { return worldOverlay().overview() != nullptr; }));
    EXPECT_GE(sentOps("minimap").size(), asked + 2);
}

TEST_F(WorldMap, AFailedDetailClearsItsFlag) {
    enterVillage();
    // The overview the zones' names brought is held: opening asks for both at once.
    ASSERT_TRUE(until([&] { return worldOverlay().overview() != nullptr && !worldOverlay().overviewBusy(); }));
    world->silence(true);
    key(gfx::Key::Tab);
    ASSERT_TRUE(until([&] { return worldOverlay().detailBusy() && worldOverlay().overviewBusy(); }));
    world->refuse(503);
    dropConnection();
    ASSERT_TRUE(until([&] { return !worldOverlay().detailBusy() && !worldOverlay().overviewBusy(); }));
    EXPECT_FALSE(worldOverlay().detail());
    world->silence(false);
    world->refuse(0);
    ASSERT_TRUE(until([&] { return worldOverlay().detail() != nullptr; }));
}

TEST_F(WorldMap, KeysPanAndClose) {
    enterVillage();
    openWithDetail();
    dragTo(60, 60);
    const double cx0 = worldOverlay().mapCamera().cx, cy0 = worldOverlay().mapCamera().cy;
    const double step = 12 / view().scale;
    gfx::input().press(gfx::Key::D);
    gfx::input().press(gfx::Key::W);
    ASSERT_TRUE(g->Update());
    gfx::input().release(gfx::Key::D);
    gfx::input().release(gfx::Key::W);
    EXPECT_DOUBLE_EQ(worldOverlay().mapCamera().cx, cx0 + step);
    EXPECT_DOUBLE_EQ(worldOverlay().mapCamera().cy, cy0 + step);
    EXPECT_DOUBLE_EQ(cam().cx(), 10) << "the play camera stays while the overlay has the keys";
    key(gfx::Key::Tab);
    EXPECT_FALSE(worldOverlay().isOpen());
    // Escape closes the overlay, not the world.
    key(gfx::Key::Tab);
    key(gfx::Key::Escape);
    EXPECT_FALSE(worldOverlay().isOpen());
    EXPECT_EQ(g->scene, ps);
}

}  // namespace
}  // namespace playtest
