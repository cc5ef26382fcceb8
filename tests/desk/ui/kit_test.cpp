/*
 * Drives the UI kit through drawn frames and checks its focus, field values, scroll offsets, wrap
 * cache and pixels. A layout or input case gives the rig a drawing callback, draws a frame, then
 * injects keys, clicks or wheel notches and draws again. The results are read from the context
 * that ui() returns, which the drawing code and the checks share. Cases that need finer control
 * spell the frame out: capture the click, update the kit, draw, end both frames, end the input
 * tick. The last case sends input through Game's Update and Draw instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "common/shots.hpp"
#include "common/temp_dir.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/kit_wraps.hpp"
#include "platform/gfx/app.hpp"
#include "platform/gfx/budget.hpp"
#include "common/fresh_ui.hpp"
#include "common/kit_rig.hpp"
#include "desk/ui/context.hpp"

using namespace desk;
using namespace std::chrono_literals;
namespace gfx = platform::gfx;
using K = gfx::Key;

namespace {

// GoogleTest builds a new fixture for each test, so env and rig start afresh every time. Members
// are constructed in declaration order: env is in place before rig is made, and outlives it.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no case measures or draws
        // text without a font.
        ASSERT_TRUE(loadFontOnce());
    }
    kittest::kitWorld env;
    kittest::rig rig;
};

// Three inputs side by side in one pane.
void threeInputs(Image& img) {
    // The three boxes and two gaps need 3 * 200 + 2 * 8 = 616 pixels, so they share one row of the
    // 800 wide pane. The last argument, 0, sets no length limit.
    auto p = beginPane(img, "p", {0, 0, 800, 600});
    for (auto id : {"a", "b", "c"}) p.input(id, id, 200, 0);
    p.end();
}

TEST_F(KitTest, TabAndShiftTabCycleAndSelectTheWholeText) {
    ui().kit.setValue("a", "one");
    ui().kit.setValue("b", "two");
    ui().kit.setValue("c", "three");
    rig.draw = threeInputs;
    rig.frame();
    // Tab walks the order recorded while drawing, so this must hold before the key checks below
    // mean anything.
    ASSERT_EQ(ui().kit.lastOrder, (std::vector<std::string>{"a", "b", "c"}));

    ui().kit.focus = "c";
    rig.tap(K::Tab);
    EXPECT_EQ(ui().kit.focus, "a") << "Tab from the last wraps to the first";
    // Arriving by Tab selects from 0 to the text's length: 3 for "one" here, 5 for "three" below.
    EXPECT_EQ(ui().kit.fields["a"].ed.sel(), std::pair(0, 3));
    rig.tap(K::Tab, {K::ShiftRight});
    EXPECT_EQ(ui().kit.focus, "c") << "Shift+Tab from the first wraps to the last";
    EXPECT_EQ(ui().kit.fields["c"].ed.sel(), std::pair(0, 5));

    // A host that handles Tab itself: the kit leaves it, once.
    ui().kit.skipTab = true;
    rig.tap(K::Tab);
    EXPECT_EQ(ui().kit.focus, "c");
    // The flag is spent by the Tab it held back, so a host has to set it again for each Tab it
    // handles itself.
    EXPECT_FALSE(ui().kit.skipTab);
}

// With a single input there is nowhere to go, so Tab leaves the focus as it is. With three inputs
// but an empty focus there is no place to start from, and it stays empty.
TEST_F(KitTest, TabNeedsTwoDrawnInputsAndADrawnFocus) {
    rig.draw = [](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 800, 600});
        p.input("only", "Only", 200, 0);
        p.end();
    };
    rig.frame();
    ui().kit.focus = "only";
    rig.tap(K::Tab);
    EXPECT_EQ(ui().kit.focus, "only");

    // Tab with no focused field does not bring the focus back.
    rig.draw = threeInputs;
    rig.frame();
    ui().kit.focus.clear();
    rig.tap(K::Tab);
    EXPECT_EQ(ui().kit.focus, "");
}

// Rows are 58 pixels apart from y = 12, so f0 to f4 start at 12, 70, 128, 186 and 244. In a pane
// 150 tall, f2 at 128 still shows and f3 does not. Scrolled by 100, f1 runs from -30 to 22 and f4
// starts at 144, so both count as visible although they are cut off.
TEST_F(KitTest, ScrolledOutInputLeavesTheTabOrder) {
    rig.draw = [](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 400, 150});
        for (int i = 0; i < 5; ++i) p.input("f" + std::to_string(i), "Field", 300, 0);  // one a row
        p.end();
    };
    rig.frame();
    EXPECT_EQ(ui().kit.lastOrder, (std::vector<std::string>{"f0", "f1", "f2"}));
    ui().kit.scroll("p").y = 100;  // f0's rows end 36 pixels above the pane
    rig.frame();
    EXPECT_EQ(ui().kit.lastOrder, (std::vector<std::string>{"f1", "f2", "f3", "f4"}));

    ui().kit.focus = "f0";
    rig.tap(K::Tab);
    EXPECT_EQ(ui().kit.focus, "f0") << "a field that was not drawn visible takes no Tab";
    ui().kit.focus = "f4";
    rig.tap(K::Tab);
    // From f4 the wrap goes to f1, the first input drawn visible, and not to f0, which was
    // declared first.
    EXPECT_EQ(ui().kit.focus, "f1");
}

// A click that no pane widget uses clears the focus. The pane button counts as a user of the
// click; the free-standing button outside the pane does not.
TEST_F(KitTest, ClicksMoveOrClearTheFocus) {
    bool paneButton = false;
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 600, 300});
        p.input("a", "A", 200, 0);  // box (14, 32, 200, 30)
        p.nl();
        // Gathered with |= because the callback runs for several frames and the button reports its
        // click in just one of them.
        paneButton |= p.button("Go", true);  // at (14, 70)
        p.end();
        button(img, {650, 10, 100, 30}, "Plain", true);
    };
    struct Case {
        int x, y;
        std::string focusBefore, focusAfter;
        const char* what;
    };
    for (auto c : {Case{20, 40, "", "a", "a click on the input focuses it"},
                   Case{300, 200, "a", "", "a click on the pane's empty area clears it"},
                   Case{20, 75, "a", "a", "a pane button uses the click"},
                   Case{700, 20, "a", "", "a plain button does not use the click"}}) {
        ui().kit.focus = c.focusBefore;
        rig.click(c.x, c.y);
        rig.frame();
        EXPECT_EQ(ui().kit.focus, c.focusAfter) << c.what;
    }
    EXPECT_TRUE(paneButton);

    // Under a dialog nothing changes the focus and pane widgets are dead.
    ui().kit.focus = "a";
    ui().kit.modal = modalState{};
    // The dialog state is set directly, with no dialog drawn, so the two clicks below meet only
    // the pane: first its empty area, then the button at (14, 70).
    ui().kit.modal->armed = true;
    paneButton = false;
    for (auto [x, y] : {std::pair{300, 200}, std::pair{20, 75}}) {
        rig.click(x, y);
        captureClick();
        ui().kit.update();
        rig.draw(rig.img);
        ui().kit.endFrame();
        desk::endFrame();
        gfx::input().endTick();
    }
    EXPECT_EQ(ui().kit.focus, "a");
    EXPECT_FALSE(paneButton);
}

// A submission lasts from one kit update to the next, so both the drawing code of that frame and
// code after it can see it.
TEST_F(KitTest, EnterIsSubmittedForOneTick) {
    ui().kit.setValue("a", "x");
    std::vector<bool> seenInDraw;
    rig.draw = [&](Image& img) {
        threeInputs(img);
        seenInDraw.push_back(ui().kit.submitted("a"));
    };
    rig.frame();
    ui().kit.focus = "a";
    rig.tap(K::Enter);
    EXPECT_TRUE(ui().kit.submitted("a")) << "until the next kit update";
    EXPECT_FALSE(ui().kit.submitted("b"));
    rig.frame();
    EXPECT_FALSE(ui().kit.submitted("a"));
    // Three draws have run: the first frame, the one inside tap, and the one after it. Only the
    // middle one sees the Enter.
    EXPECT_EQ(seenInDraw, (std::vector<bool>{false, true, false}));

    rig.tap(K::NumpadEnter);
    EXPECT_TRUE(ui().kit.submitted("a"));
    ui().kit.focus.clear();
    rig.tap(K::Enter);
    EXPECT_FALSE(ui().kit.submitted("a"));
    EXPECT_FALSE(ui().kit.submitted("")) << "no focused field, no id";
}

// Updates can outnumber draws, so a notch must be kept until a frame uses it. If the second tick's
// 0.0 replaced the -1.0, the offset would stay at 0 instead of reaching 54.
TEST_F(KitTest, AWheelNotchOfATickWithoutAFrameStillScrolls) {
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 200, 300});
        p.place(10, 570);
        p.end();
    };
    rig.frame();
    auto& in = gfx::input();
    in.mouseX = in.mouseY = 100;
    // The loop catches up: a tick with the notch, a tick without one, then one frame.
    for (double notch : {-1.0, 0.0}) {
        in.wheelY = notch;
        captureClick();
        ui().kit.update();
        in.endTick();
    }
    rig.img.fill(colBG);
    rig.draw(rig.img);
    ui().kit.endFrame();
    desk::endFrame();
    EXPECT_EQ(ui().kit.scroll("p").y, 54);
    rig.frame();
    EXPECT_EQ(ui().kit.scroll("p").y, 54) << "a drawn frame spends the notch";
}

TEST_F(KitTest, ScrollBarWheelAndClamp) {
    double content = 570;  // one item: 12 + 570 + 6 + 12 = 600 tall
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 200, 300});
        p.place(10, content);
        p.end();
    };
    rig.frame();
    EXPECT_EQ(ui().kit.scroll("p").h, 600);
    int thumb = 0, track = 0;
    // Counts bar colours down column 197. The pane shows 300 of 600 pixels, so the thumb covers
    // 300 * 300 / 600 = 150 rows and the track the other 150.
    for (int y = 0; y < 300; ++y) {
        thumb += rig.img.at(197, y) == colLine;
        track += rig.img.at(197, y) == colPanel2;
    }
    EXPECT_EQ(thumb, 150);
    EXPECT_EQ(track, 150);

    gfx::input().mouseX = 100;
    gfx::input().mouseY = 100;
    gfx::input().wheelY = -1;  // towards the user: down
    rig.frame();
    EXPECT_EQ(ui().kit.scroll("p").y, 54);
    // At 54 a notch this would reach 54 + 540 = 594, well past the limit of 600 - 300 = 300.
    gfx::input().wheelY = -10;
    rig.frame();
    EXPECT_EQ(ui().kit.scroll("p").y, 300) << "clamped to content less the pane";
    EXPECT_EQ(rig.img.at(197, 299), colLine) << "the thumb sits at the bottom";

    ui().kit.modal = modalState{};
    gfx::input().wheelY = 2;
    rig.frame();
    EXPECT_EQ(ui().kit.scroll("p").y, 300) << "no scrolling under a dialog";
    ui().kit.modal.reset();

    // Content that fits: no bar, and the scroll is held at 0.
    content = 100;
    // The content is now 12 + 100 + 6 + 12 = 130 tall, less than the pane's 300, so the offset of
    // 300 left from before has to fall to 0.
    rig.frame();
    rig.frame();
    EXPECT_EQ(ui().kit.scroll("p").y, 0);
    EXPECT_EQ(rig.img.at(197, 10), colBG);
}

// Items fill a row with gaps of 8, and a new row starts 6 below the lowest edge of the last. The
// second item is at 24 + 100 + 8 = 132; the third at 32 + 40 + 6 = 78. The fourth would be at 78 +
// 10 + 6 = 94, and lower(20) moves it to 114. The fifth follows at 114 + 10 + 6 = 130.
TEST_F(KitTest, FlowLayout) {
    std::vector<rect> got;
    double cyAfterStatus = 0, cyAfterBody = 0;
    rig.draw = [&](Image& img) {
        got.clear();
        auto p = beginPane(img, "p", {10, 20, 236, 400});  // content width 200
        got.push_back(p.place(100, 30));
        got.push_back(p.place(92, 40));   // 100 + 8 + 92 = 200: still fits
        got.push_back(p.place(10, 10));   // would pass: a new row 6 below the tallest
        p.lower(20);
        got.push_back(p.place(300, 10));  // too wide, new row, stays there; 20 lower
        got.push_back(p.place(10, 10));  // below the lowered item, not over it
        p.nl();
        double before = p.y;
        p.status("", true);
        cyAfterStatus = p.y - before;
        p.body("");
        cyAfterBody = p.y - before;
        p.end();
    };
    rig.frame();
    ASSERT_EQ(got.size(), 5u);
    auto xy = [](rect r) { return std::pair(r.x, r.y); };
    EXPECT_EQ(xy(got[0]), std::pair(24.0, 32.0));
    EXPECT_EQ(xy(got[1]), std::pair(132.0, 32.0));
    EXPECT_EQ(xy(got[2]), std::pair(24.0, 78.0));
    EXPECT_EQ(xy(got[3]), std::pair(24.0, 114.0));
    EXPECT_EQ(xy(got[4]), std::pair(24.0, 130.0)) << "a row is as tall as its lowered item reaches";
    // An empty status takes no height, while an empty body still takes 21.
    EXPECT_EQ(cyAfterStatus, 0);
    EXPECT_EQ(cyAfterBody, 21);
}

// setValue creates the field with max 0, and the later draw fills in the label but leaves max
// alone. Its limit of 3 therefore cuts neither "hello" nor the typed "abc".
TEST_F(KitTest, SetValueBeforeDrawingKeepsNoLimit) {
    ui().kit.setValue("x", "hello");
    rig.draw = [](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 400, 200});
        p.input("x", "X", 200, 3);
        p.end();
    };
    rig.frame();
    EXPECT_EQ(ui().kit.fields["x"].max, 0);
    EXPECT_EQ(ui().kit.fields["x"].label, "X");
    ui().kit.focus = "x";
    rig.type(U"abc");
    rig.frame();
    EXPECT_EQ(ui().kit.fields["x"].value, "helloabc");
    ui().kit.setValue("x", "  padded \t");
    // value() trims blanks and tabs at both ends, and gives an empty string for an id that was
    // never set.
    EXPECT_EQ(ui().kit.value("x"), "padded");
    EXPECT_EQ(ui().kit.value("never"), "");
    // An input made by its first draw takes the limit.
    auto& f = ui().kit.field("y", "Y", 3);
    EXPECT_EQ(f.max, 3);
}

TEST_F(KitTest, PaneButtonHoverAndHitStayInsideThePane) {
    bool clicked = false;
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 300, 100});
        p.gap(60);
        // The hit area is the button cut to the pane: y = 90 is inside both, while y = 100 is on
        // the button but already past the pane's last row, 99.
        clicked |= p.button("Half out", true, "good");  // y 72..102, the pane ends at 100
        p.end();
    };
    gfx::input().mouseX = 20;
    gfx::input().mouseY = 90;
    rig.frame();
    EXPECT_EQ(rig.img.at(20, 90), colButtonH);
    gfx::input().mouseY = 60;
    rig.frame();
    EXPECT_EQ(rig.img.at(20, 90), colGoodBg) << "the kind's face without the cursor";

    rig.click(20, 100);  // on the button's part below the pane
    rig.frame();
    EXPECT_FALSE(clicked);
    rig.click(20, 90);
    rig.frame();
    EXPECT_TRUE(clicked);

    clicked = false;
    ui().kit.modal = modalState{};
    ui().kit.modal->armed = true;
    gfx::input().mouseY = 90;
    rig.click(20, 90);
    captureClick();
    rig.draw(rig.img);
    desk::endFrame();
    EXPECT_FALSE(clicked) << "no pane widget is live under a dialog";
    EXPECT_EQ(rig.img.at(20, 90), colGoodBg) << "nor shows its hover colour";
}

// The box's place includes its label, so a click at x = 60 toggles it. The default of true counts
// only while nothing is stored: after the click the same call returns false.
TEST_F(KitTest, CheckboxAndLink) {
    bool state = false, linked = false;
    rig.draw = [&](Image& img) {
        auto p = beginPane(img, "p", {0, 0, 400, 200});
        state = p.checkbox("c", "Notify me", true);  // at (14, 12)
        p.nl();
        linked |= p.link("Open");  // at (14, 44)
        p.end();
    };
    rig.frame();
    EXPECT_TRUE(state) << "the default is stored";
    EXPECT_EQ(rig.img.at(20, 21), colGold) << "the mark of a ticked box";
    rig.click(60, 20);  // the label is part of the box's place
    rig.frame();
    rig.frame();
    EXPECT_FALSE(state);
    EXPECT_EQ(rig.img.at(20, 21), colBG);
    ui().kit.setCheck("c", true);
    rig.frame();
    EXPECT_TRUE(state);
    rig.click(16, 50);
    rig.frame();
    EXPECT_TRUE(linked);
}

TEST_F(KitTest, WrapCacheIsKeyedByWholePixelsAndHeldToItsBudget) {
    namespace budget = gfx::budget;
    budget::setScreen(320, 200);  // the floor
    const std::size_t limit = budget::limit(budget::Cache::KitWraps);
    // The width is cut to whole pixels for the key, so 80.2 and 80.9 both become 80 and give the
    // same cached object. Another font size is another key.
    const auto& a = wrapCached("alpha beta gamma", 14, 80.2);
    const auto& b = wrapCached("alpha beta gamma", 14, 80.9);
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &wrapCached("alpha beta gamma", 15, 80));
    auto kept = [](std::string_view s) { return ui().kit.wrap.texts.contains(wrapKeyView{s, 14, 300}); };
    // A pane of new texts each frame, and one text every frame uses.
    const std::string filler(120, 'x');
    std::size_t most = 0;
    for (int frame = 0; frame < 40; ++frame) {
        wrapCached("a label drawn every frame", 14, 300);
        // frame * 1000 + i with i below 200 never repeats, so every call adds a new entry. The
        // long filler makes the bytes pass the budget within the 40 frames.
        for (int i = 0; i < 200; ++i) wrapCached(std::to_string(frame * 1000 + i) + " " + filler, 14, 300);
        ui().kit.endFrame();
        most = std::max(most, budget::used(budget::Cache::KitWraps));
        // Checked after endFrame, which brings the cache back within its limit. Texts used lately
        // survive, so the label and frame 39's "39000" stay while frame 0's "0" goes.
        EXPECT_LE(budget::used(budget::Cache::KitWraps), limit) << "frame " << frame;
    }
    EXPECT_GT(most, limit / 2) << "the texts should have filled the budget";
    EXPECT_TRUE(kept("a label drawn every frame"));
    EXPECT_TRUE(kept("39000 " + filler)) << "the last frame's texts stay";
    EXPECT_FALSE(kept("0 " + filler)) << "the first frame's texts went";
    // One frame that alone needs more than the budget keeps nothing.
    for (int i = 0; i < 5000; ++i) wrapCached(std::to_string(i) + " " + filler, 14, 300);
    ui().kit.endFrame();
    EXPECT_TRUE(ui().kit.wrap.texts.empty());
    EXPECT_EQ(budget::used(budget::Cache::KitWraps), 0u);
    wrapCached("alpha beta gamma", 14, 80);
    forgetWraps();
    EXPECT_TRUE(ui().kit.wrap.texts.empty());
    EXPECT_EQ(budget::used(budget::Cache::KitWraps), 0u);
    budget::setScreen(1920, 1080);
}

TEST_F(KitTest, AContextsWrapsAndTheirBytesGoWithIt) {
    namespace budget = gfx::budget;
    wrapCached("the outer context's text", 14, 300);
    // The budget counts the bytes of all live contexts together, so the inner one adds to this
    // figure and must take its share away when it ends.
    const std::size_t before = budget::used(budget::Cache::KitWraps);
    {
        qvtest::FreshUI inner;
        EXPECT_TRUE(ui().kit.wrap.texts.empty()) << "a fresh context wraps afresh";
        wrapCached("a text of the inner context", 14, 300);
        EXPECT_GT(budget::used(budget::Cache::KitWraps), before);
        ui().kit.endFrame();
        EXPECT_EQ(ui().kit.wrap.texts.size(), 1u);
    }
    EXPECT_EQ(budget::used(budget::Cache::KitWraps), before) << "the inner context's bytes went with it";
    EXPECT_EQ(ui().kit.wrap.texts.size(), 1u);
    EXPECT_TRUE(ui().kit.wrap.texts.contains(wrapKeyView{"the outer context's text", 14, 300}));
    // A kit state put in place of the old one gives the old one's bytes back.
    const std::size_t outer = ui().kit.wrap.bytes.bytes();
    EXPECT_GT(outer, 0u);
    ui().kit = kitState{};
    EXPECT_TRUE(ui().kit.wrap.texts.empty());
    // Only this context's share may be given back; subtracting it from the total also holds if
    // something else is counted there.
    EXPECT_EQ(budget::used(budget::Cache::KitWraps), before - outer);
}

// The caret turns every 30 ticks of the frame drawn, whatever the clock says,
// and asks for the frame that turns it.
TEST_F(KitTest, BlinkFollowsTheFrameTicks) {
    ui().tick = 600;
    EXPECT_TRUE(blinkOn());
    env.clock.advance(500ms);
    EXPECT_TRUE(blinkOn()) << "the clock moves no caret";
    struct {
        std::uint64_t tick;
        bool on;
        // The caret is on when tick / 30 is even: 629 / 30 = 20 is on, 630 / 30 = 21 is off.
        // dueTicks is the distance to the next multiple of 30, so 645 has 660 - 645 = 15.
        int dueTicks;
    } cases[] = {{629, true, 1}, {630, false, 30}, {659, false, 1}, {660, true, 30}, {645, false, 15}};
    for (const auto& c : cases) {
        ui().tick = c.tick;
        (void)platform::gfx::takeRedraw();
        // The earlier redraw request has just been taken, so the next one comes from blinkOn
        // alone. A tick is allowed 16 to 17 ms, with one tick of slack below: 15 ticks must give
        // 224 to 255 ms.
        const auto t = platform::gfx::PaceClock::now();
        EXPECT_EQ(blinkOn(), c.on) << c.tick;
        const auto due = platform::gfx::takeRedraw() - t;
        EXPECT_LE(due, std::chrono::milliseconds(17 * c.dueTicks)) << c.tick;
        EXPECT_GE(due, std::chrono::milliseconds(16 * (c.dueTicks - 1))) << c.tick;
    }
}

// The demo screen run through the real frame loop; its picture is saved when
// QV_SHOT_DIR names a folder.
TEST_F(KitTest, DemoScreen) {
    // Declared before the game, so the folder outlives the object that was given its path.
    qvtest::TempDir dir{"qv-kitdemo"};
    Config cfg;
    cfg.StateDir = dir.string();
    cfg.ShotDir = dir.string();  // tour mode: no small-screen notice, no update poll
    Game g(cfg);
    auto demo = std::make_shared<kittest::kitDemo>();
    g.scene = demo;
    Image screen(g.w, g.h);
    auto& in = gfx::input();
    // One tick and one frame. Keys still down have their held count raised by hand, and mouse
    // buttons are let go, so a click lasts a single step.
    auto step = [&] {
        ASSERT_TRUE(g.Update());
        g.Draw(screen);
        in.endTick();
        for (auto& h : in.held)
            if (h > 0) ++h;
        in.mouseHeld.fill(0);
    };
    step();
    auto& names = ui().kit.fields["demo.name"];
    ASSERT_FALSE(ui().kit.lastOrder.empty());
    ui().kit.focusOn("demo.name");
    in.typed = U"Ada Lovelace";
    step();
    EXPECT_EQ(names.value, "Ada Lovelace");
    in.press(K::Tab);
    step();
    in.release(K::Tab);
    EXPECT_EQ(ui().kit.focus, "demo.pass");
    in.typed = U"hunter2";
    step();
    in.press(K::ShiftLeft);
    in.press(K::Tab);
    step();
    in.release(K::Tab);
    in.release(K::ShiftLeft);
    ASSERT_EQ(ui().kit.focus, "demo.name");
    // Control stays down over both moves. Control+Left puts the caret at 4, the start of
    // "Lovelace", and Control+Shift+Right then selects to the end at 12.
    in.press(K::ControlLeft);
    in.press(K::Left);
    step();
    in.release(K::Left);
    in.press(K::ShiftLeft);
    in.press(K::Right);
    step();
    in.release(K::Right);
    in.release(K::ShiftLeft);
    in.release(K::ControlLeft);
    step();
    EXPECT_EQ(names.ed.sel(), std::pair(4, 12));
    EXPECT_EQ(ui().kit.fields["demo.pass"].value, "hunter2");
    qvtest::shoot(g.canvas, "kit-demo-form.png");

    in.press(K::Enter);
    step();
    in.release(K::Enter);
    EXPECT_EQ(demo->status, "Saved Ada Lovelace.");

    // Find the Delete button by its face and click it: the dialog opens.
    int dx = -1, dy = -1;
    for (int y = 72; y < g.h && dx < 0; ++y)
        for (int x = 20; x < 620; ++x)
            if (g.canvas.at(x, y) == colDanger) {
                // The first match is on the button's edge, so the click goes 5 pixels further in.
                // dx also ends the outer loop, and stays -1 if the colour is not found.
                dx = x + 5, dy = y + 5;
                break;
            }
    ASSERT_GE(dx, 0);
    in.mouseX = dx;
    in.mouseY = dy;
    in.click(dx, dy);
    step();
    ASSERT_TRUE(ui().kit.modal.has_value());
    EXPECT_EQ(ui().kit.focus, "modal.input");
    in.typed = U"Testing the kit";
    step();
    in.mouseX = 700;
    in.mouseY = 500;
    step();
    qvtest::shoot(g.canvas, "kit-demo.png");
    EXPECT_LT(g.canvas.at(5, 100).r, colBG.r) << "the window is darkened under the dialog";

    // Escape must close the dialog without running its action, even with text already typed into
    // it.
    in.press(K::Escape);
    step();
    in.release(K::Escape);
    EXPECT_FALSE(ui().kit.modal.has_value());
    EXPECT_FALSE(demo->deleted);
}

}  // namespace
