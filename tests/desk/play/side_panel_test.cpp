// The side panel without a screen: its side, the action list's scroll, the
// armory's tech page over drawn frames, the queues kept and the status line.
#include <gtest/gtest.h>

#include "desk/play/side_panel.hpp"

namespace desk {
namespace {

// On the right the panel starts its own width short of the window's right edge; on the left it
// starts at 0. The swap button keeps its place within the panel, 14 in from the panel's left edge
// and 36 up from the window's bottom.
TEST(SidePanelRules, ItsSideMovesItAndStartsTheListAgain) {
    sidePanel s;
    EXPECT_EQ(s.x(1280), 1280 - sidePanel::width) << "on the right by default";
    EXPECT_EQ(s.swapRect(1280, 720).x, 1280 - sidePanel::width + 14);
    EXPECT_EQ(s.swapRect(1280, 720).y, 720 - 36);
    // The scroll is moved off 0 first, so the 0 expected at the end tests the change of side and
    // not just the starting value.
    s.scrollTo(120);
    s.setLeft(true);
    EXPECT_TRUE(s.left());
    EXPECT_EQ(s.x(1280), 0);
    EXPECT_EQ(s.swapRect(1280, 720).x, 14);
    EXPECT_EQ(s.scroll(), 0);
}

// All steps run on one panel, so each expected scroll builds on the step before, and a new step
// has to go where its starting scroll fits.
TEST(SidePanelRules, TheListScrollsWithinWhatItHolds) {
    struct Step {
        const char* name;
        double mx, my, wheel;  // the wheel turned with the pointer there
        double content;        // the height laid out next, 0 for no layout
        const char* key;       // what the list shows next, null for the same
        double scroll;         // the scroll after the step
    };
    // The list's area: 1000,200 to 1310,600 (400 tall).
    const Step steps[] = {
        {"a notch down over the list", 1100, 300, -1, 0, nullptr, 40},
        {"two more", 1100, 300, -2, 0, nullptr, 120},
        {"beside the list nothing moves", 900, 300, -1, 0, nullptr, 120},
        {"below it neither", 1100, 600, -1, 0, nullptr, 120},
        {"a long list keeps the scroll", 0, 0, 0, 900, nullptr, 120},
        {"a shorter one holds it to its end", 0, 0, 0, 450, nullptr, 62},
        {"up past the top stops at 0", 1100, 300, 3, 0, nullptr, 0},
        {"down again", 1100, 300, -1, 0, nullptr, 40},
        {"the same selection keeps it", 0, 0, 0, 0, "7:-", 40},
    };
    // One notch moves the list 40, so 1 and then 2 notches give 40 and 120. A height of 450 in an
    // area of 400 leaves 50 to scroll, and 12 more of room below makes the 62. Three notches up
    // from 62 would be -58, which is held at 0. The pointer at y 600 is already outside, since the
    // area ends at 200 + 400.
    sidePanel s;
    s.showing("7:-");
    s.setListArea({1000, 200, 310, 400});
    for (const auto& st : steps) {
        SCOPED_TRACE(st.name);
        if (st.key) s.showing(st.key);
        if (st.wheel != 0) s.wheel(st.mx, st.my, st.wheel);
        if (st.content > 0) s.listEnds(st.content);
        EXPECT_EQ(s.scroll(), st.scroll);
        // The rows move up as the scroll grows: at 40 the list's top is at 160.
        EXPECT_EQ(s.listTop(), 200 - s.scroll());
    }
    s.showing("8:-");
    EXPECT_EQ(s.scroll(), 0) << "another selection starts at the top";
}

// The gap is counted from the last frame the page was kept at: 13 - 10 is 3 and still holds, 14 -
// 10 is 4 and does not.
TEST(SidePanelRules, AnArmorysTechPageStaysWhileDrawnForItWithinThreeFrames) {
    struct Case {
        const char* name;
        std::int64_t armory;
        std::uint64_t drawn;  // the frame it is drawn again at
        bool kept;
    };
    // Opened at frame 10 for armory 5; each case starts from there.
    const Case cases[] = {
        {"the next frame", 5, 11, true},
        {"three frames on", 5, 13, true},
        {"four frames on it was left", 5, 14, false},
        {"another armory", 6, 11, false},
    };
    // Each case gets its own panel, because a successful keep also renews the frame that the next
    // gap is counted from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sidePanel s;
        s.openTechPage(17, 5, 10);
        EXPECT_EQ(s.keepTechPage(c.armory, c.drawn), c.kept);
        EXPECT_EQ(s.armoryTech(), 17) << "keeping only answers; the caller closes";
    }
    sidePanel s;
    EXPECT_FALSE(s.keepTechPage(5, 0)) << "none open";
    s.openTechPage(17, 5, 10);
    // Steps of exactly 3 reach frame 22, 12 after the opening, which passes only if each keep
    // renews the frame.
    for (std::uint64_t f = 13; f <= 22; f += 3) EXPECT_TRUE(s.keepTechPage(5, f)) << "drawn again at " << f;
    s.closeTechPage();
    EXPECT_EQ(s.armoryTech(), 0);
    // Frame 23 is just one after the last keep, so only the closing can make this false.
    EXPECT_FALSE(s.keepTechPage(5, 23));
}

// An entry has two stages: findQueue returns it as soon as it exists, knownQueue only once its
// answer is marked as received.
TEST(SidePanelRules, AQueueIsKnownOnceAnswered) {
    sidePanel s;
    EXPECT_EQ(s.findQueue(3), nullptr);
    EXPECT_EQ(s.knownQueue(3), nullptr);
    // Asking for queue 3 by reference creates its entry, so writing the busy flag is enough for
    // findQueue to see it.
    s.queue(3).busy = true;
    ASSERT_NE(s.findQueue(3), nullptr);
    EXPECT_EQ(s.knownQueue(3), nullptr) << "asked for, not answered";
    s.queue(3).answered = true;
    s.queue(3).q.Items.resize(2);
    ASSERT_NE(s.knownQueue(3), nullptr);
    EXPECT_EQ(s.knownQueue(3)->Items.size(), 2u);
    s.forgetQueue(3);
    EXPECT_EQ(s.findQueue(3), nullptr);
    EXPECT_EQ(s.knownQueue(3), nullptr);
}

// The zoom is the cell size against 75: 75 reads 100% and 37.5 reads 50%. The bad flag set in the
// second case leaves no trace in the text.
TEST(SidePanelRules, TheStatusLineNamesTheLinkWorldZoomAndLayout) {
    const struct {
        statusFacts f;
        const char* want;
    } cases[] = {
        {{.status = "Connected", .world = "Alpha", .worldID = "w1", .objects = 12, .cell = 75, .iso = false},
         "Connected  |  Alpha  |  12 objects known  |  zoom 100%  |  layout flat (I)  |  world w1"},
        {{.status = "Reconnecting...", .bad = true, .world = "B", .worldID = "w2", .objects = 0, .cell = 37.5,
          .iso = true},
         "Reconnecting...  |  B  |  0 objects known  |  zoom 50%  |  layout isometric (I)  |  world w2"},
    };
    for (const auto& c : cases) EXPECT_EQ(sidePanel::statusLine(c.f), c.want);
}

}  // namespace
}  // namespace desk
