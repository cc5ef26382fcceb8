// The play screen as the player meets it: entering, input routing, the
// camera under the mouse, the dialog, and a connection lost mid-play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "desk/ui/draw.hpp"
#include "common/play_rig.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/budget.hpp"
#include "platform/gfx/text.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;

class Playing : public Play {
protected:
    // Enters the village and waits until the map is filled around the castle.
    void enterVillage() {
        enter();
        ASSERT_TRUE(until(
            [&] { return connected() && session()->map().Len() > 20 && cam().centered() && session()->catalog(); }));
        ASSERT_TRUE(until([&] { return !cam().sending(); }));
    }
    // A screen point of a cell's centre.
    std::pair<int, int> at(int x, int y) {
        auto [sx, sy] = cam().screenOf(ps->mapRect(*g), x, y);
        return {int(std::lround(sx)), int(std::lround(sy))};
    }
    void key(gfx::Key k) {
        gfx::input().press(k);
        tick();
        gfx::input().release(k);
    }
};

TEST_F(Playing, CentresOnceTheFirstRecordWithACastleArrives) {
    // Who-am-I knows the player but lists no castle; the world's own record does.
    whoAmIWithoutCastles();
    enterVillage();
    EXPECT_DOUBLE_EQ(cam().cx(), 10);
    EXPECT_DOUBLE_EQ(cam().cy(), 10);
    // Once only: moving away stays moved.
    ps->centreOn(30, 30);
    tick();
    EXPECT_DOUBLE_EQ(cam().cx(), 30);
}

TEST_F(Playing, EntersTheWorldCentredOnTheCastle) {
    enterVillage();
    EXPECT_DOUBLE_EQ(cam().cx(), 10);
    EXPECT_DOUBLE_EQ(cam().cy(), 10);
    EXPECT_EQ(statusLine(), "Connected");
    EXPECT_EQ(session()->myID(), 7);
}

TEST_F(Playing, ADroppedConnectionComesBackAndTheMapFillsAgain) {
    enterVillage();
    auto views = sent("view");
    // The world has the client forget what was shown, so the map must fill again: once every view
    // asked for is answered, or a late answer fills it at once.
    ASSERT_GT(session()->map().Len(), 20u);
    viewAnswered();
    views = sent("view");
    srv.push(R"({"type":"snapshot","entities":[]})");
    ASSERT_TRUE(until([&] { return session()->map().Len() == 0; }));
    world->refuse(503);  // holds the link down until the test has looked
    dropConnection();
    ASSERT_TRUE(until([&] { return session()->linkBlocks(); }));
    EXPECT_TRUE(statusLine().starts_with("Connection lost: "));
    world->refuse(0);
    ASSERT_TRUE(until([&] { return connected() && session()->map().Len() > 20; }));
    EXPECT_FALSE(session()->linkBlocks());
    EXPECT_EQ(statusLine(), "Connected");
    ASSERT_TRUE(until([&] { return sent("view") > views; }));
}

TEST_F(Playing, InputGoesToTheUppermostLayer) {
    enterVillage();
    auto [kx, ky] = at(11, 9);  // the king
    struct Case {
        const char* name;
        bool dialogOpen, linkDown;
        std::function<void()> act;
        bool left, dialogAfter, selected;
    };
    const Case cases[] = {
        {"escape closes the dialog only", true, false, [&] { key(gfx::Key::Escape); }, false, false, false},
        {"a click under the dialog selects nothing", true, false, [&] { clickAt(kx, ky); }, false, true, false},
        {"a click on the bare map selects", false, false, [&] { clickAt(kx, ky); }, false, false, true},
        {"escape while down does nothing", false, true, [&] { key(gfx::Key::Escape); }, false, false, false},
        {"a click while down selects nothing", false, true, [&] { clickAt(kx, ky); }, false, false, false},
        {"escape on the bare map leaves", false, false, [&] { key(gfx::Key::Escape); }, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (dlg().isOpen()) key(gfx::Key::Escape);
        clickEmptyCell();
        if (c.dialogOpen) ps->ask("Demolish?", {"The house will be gone."}, {{"Demolish", nullptr}, {"Cancel", nullptr}});
        {
            auto held = c.linkDown ? linkDown() : nullptr;
            c.act();
        }
        EXPECT_EQ(g->scene != ps, c.left);
        EXPECT_EQ(dlg().isOpen(), c.dialogAfter);
        EXPECT_EQ(cam().sel() != 0, c.selected);
    }
}

TEST_F(Playing, WheelZoomKeepsTheCellUnderTheCursor) {
    enterVillage();
    for (bool iso : {false, true}) {
        ps->setIso(iso);
        zoomTo(48);
        rect mr = ps->mapRect(*g);
        int mx = 300, my = 200;
        auto [bx, by] = cam().relCell(mr, mx, my);
        double wx = cam().cx() + bx, wy = cam().cy() + by;
        auto& in = gfx::input();
        in.mouseX = mx, in.mouseY = my;
        in.wheelY = 1;
        tick();
        EXPECT_NEAR(cam().cell(), 48 * 1.15, 1e-9);
        auto [ax, ay] = cam().relCell(mr, mx, my);
        EXPECT_NEAR(cam().cx() + ax, wx, 1e-9);
        EXPECT_NEAR(cam().cy() + ay, wy, 1e-9);
        for (int i = 0; i < 20; ++i) {
            in.wheelY = 1;
            tick();
        }
        EXPECT_DOUBLE_EQ(cam().cell(), maxZoom);
    }
}

TEST_F(Playing, AFewPixelsAreAClickMoreIsADrag) {
    enterVillage();
    auto [kx, ky] = at(11, 9);
    auto& in = gfx::input();
    for (auto [dx, dy, drags] : {std::tuple{3, 1, false}, {4, 1, true}}) {
        SCOPED_TRACE(dx + dy);
        clickEmptyCell();
        ps->centreOn(10, 10);
        in.click(kx, ky);
        tick();
        in.mouseX = kx + dx, in.mouseY = ky + dy;
        tick();
        in.mouseHeld.fill(0);
        tick();
        EXPECT_EQ(cam().sel() != 0, !drags);
        EXPECT_EQ(cam().cx() != 10, drags);
    }
}

// Pictures of the play screen for a person to look at (only with QV_SHOT_DIR).
TEST_F(Playing, AtAThousandPixelsTheStatusLineEndsBeforeTheFeedbackButton) {
    w.Name = "The Long Autumn of the Northern Reaches Beyond the Sea";
    int lw = 0, lh = 0;
    g->Layout(1000, 720, lw, lh);
    serveFeedback();
    feedbackStore->enable(w.ID, true);
    enterVillage();
    ASSERT_TRUE(until([&] { return feedback().on(); }));
    viewAnswered();  // the ground under the box is the world's answer, which a busy machine brings late
    tick();
    const rect mr = ps->mapRect(*g), b = feedbackOverlay::buttonRect(mr);
    // Just left of the button's outline, the row through the status box against the rows above the box.
    auto light = [&](int y) {
        int sum = 0;
        for (int x = int(b.x) - 7; x <= int(b.x) - 5; ++x) {
            const Color c = screen.at(x, y);
            sum += c.r + c.g + c.b;
        }
        return sum;
    };
    const int inBox = int(mr.y + mr.h) - 20, above = int(mr.y + mr.h) - 34;
    ASSERT_GT(light(above), 60);
    EXPECT_GT(2 * light(inBox), light(above)) << "the status box runs under the Feedback button";
}

TEST_F(Playing, LeavingTheWorldGivesBackWhatItsDrawingKept) {
    namespace budget = platform::gfx::budget;
    using budget::Cache;
    const Cache ofPlay[] = {Cache::SpriteScales, Cache::WaterPieces, Cache::GroundTiles,
                            Cache::GroundScales, Cache::GroundStamps, Cache::GroundChunks};
    // What earlier screens of this process left is not the play screen's to give back.
    std::map<Cache, std::size_t> before;
    for (Cache c : ofPlay) before[c] = budget::used(c);
    enterVillage();
    // Both views drawn, so the map's art has filled its caches.
    for (int i = 0; i < 5; ++i) tick();
    key(gfx::Key::I);
    ASSERT_TRUE(until([&] { return cam().iso() && !cam().sending(); }));
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_GT(budget::used(Cache::GroundTiles) + budget::used(Cache::GroundChunks), 0u);
    std::weak_ptr<playScene> gone = ps;
    key(gfx::Key::Escape);
    ps.reset();
    // Ticks without frames: what the screen after it draws is not counted.
    ASSERT_TRUE(qvtest::until([&] { return gone.expired(); }, std::chrono::seconds(20), [&] {
        ASSERT_TRUE(g->Update());
        gfx::input().endTick();
    }));
    ASSERT_TRUE(g->Update());
    for (Cache c : ofPlay) EXPECT_LE(budget::used(c), before[c]) << budget::name(c);
    // The glyphs and lines it drew its text with go too; the next screen makes the few it draws.
    for (Cache c : {Cache::Glyphs, Cache::TextLines, Cache::TextMasks})
        EXPECT_EQ(budget::used(c), 0u) << budget::name(c);
}

TEST_F(Playing, Screenshots) {
    QV_SHOTS_ONLY();
    enterVillage();
    auto [kx, ky] = at(11, 9);
    clickAt(kx, ky);
    ASSERT_NE(cam().sel(), 0);
    ps->say("Leafhome: built.");
    tick();
    shoot("play-flat.png");
    key(gfx::Key::I);
    ASSERT_TRUE(until([&] { return cam().iso() && !cam().sending(); }));
    tick();
    shoot("play-iso.png");
    ps->ask("Demolish Leafhome?", {"The house will be gone for good.", "Workers inside go home."},
            {{"Demolish", nullptr}, {"Cancel", nullptr}});
    tick();
    shoot("play-dialog.png");
    key(gfx::Key::Escape);
    auto held = linkDown();
    tick();
    shoot("play-reconnect.png");
}

}  // namespace
}  // namespace playtest
