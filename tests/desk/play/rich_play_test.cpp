/*
 * Runs rich text through the live play screen: pictures are fetched and counted by the book's
 * version, links in the welcome popup are clicked where their words are drawn, and the social
 * window is opened over the research window. The fixture swaps the global openURL for a recorder,
 * so a web link ends up in a list instead of a browser. Fetches and layout finish over later
 * frames, so the tests wait or tick before they read a result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "fake/images.hpp"
#include "common/play_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

using namespace playtest;

namespace {

class RichPlay : public Play {
protected:
    void SetUp() override {
        Play::SetUp();
        savedOpen_ = openURL;
        openURL = [this](const std::string& a) {
            opened.push_back(a);
            return true;
        };
    }
    void TearDown() override {
        // The recorder captures this fixture, so the saved function must be back before the
        // fixture is destroyed; a later call would otherwise reach a dead object.
        openURL = savedOpen_;
        Play::TearDown();
    }
    std::vector<std::string> opened;
    std::function<bool(const std::string&)> savedOpen_;
};

TEST_F(RichPlay, PicturesLoadOnceAndRaiseTheVersionOncePerOutcome) {
    enter();
    struct {
        const char* id;
        bool ok;
        int w, h;
    } cases[] = {
        {fake::picSmall, true, 64, 48},  {fake::picGIF, false, 0, 0},     {fake::picWide, true, 600, 300},
        {fake::picOversize, false, 0, 0}, {fake::picCorrupt, false, 0, 0}, {fake::picHeavy, false, 0, 0},
        {"0000ffff", false, 0, 0},
    };
    // Counted from here, the seven ids must raise the version by seven, failures included.
    std::int64_t ver = desk::playPeek::pics(*ps).version();
    for (auto& c : cases) {
        const picState& first = ps->pic(c.id);
        EXPECT_TRUE(first.loading) << c.id;
        ps->pic(c.id);  // asked again while loading: no second fetch
    }
    ASSERT_TRUE(until([&] {
        // The result of find is used without a null check, which holds because the loop above has
        // already asked for each id.
        for (auto& c : cases)
            if (desk::playPeek::pics(*ps).find(c.id)->loading) return false;
        return true;
    }));
    EXPECT_EQ(desk::playPeek::pics(*ps).version(), ver + std::int64_t(std::size(cases))) << "one raise per finished picture";
    for (auto& c : cases) {
        const picState& p = ps->pic(c.id);
        EXPECT_EQ(p.failed, !c.ok) << c.id;
        EXPECT_EQ(bool(p.img), c.ok) << c.id;
        EXPECT_EQ(std::pair(p.w, p.h), std::pair(c.w, c.h)) << c.id;
    }
    // These frames give a repeated fetch time to finish and show up as a further raise of the
    // version.
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(desk::playPeek::pics(*ps).version(), ver + std::int64_t(std::size(cases))) << "a failed picture is not fetched again";
}

TEST_F(RichPlay, WelcomeLinksCentreOpenTabsAndAskBeforeAWebSite) {
    // The world's welcome message: its popup opens as the player comes in.
    const std::string text = "Go to {5,-7}. [Talk](app:forum) [Guide](https://example.org/guide)\n![m](img:0000000a)";
    // Set before the player enters, since the popup opens on entry.
    world->welcome().setText(text);
    // Waits for the frame that laid the message out in the popup.
    auto popup = [&] {
        enter();
        ASSERT_TRUE(until([&] { return welcome()->state().show && welcome()->state().richText == text; }));
    };
    ASSERT_NO_FATAL_FAILURE(popup());
    const rect body = welcome()->popupBody(*g);
    // One block is the line of text and links, the other the picture on its own line.
    ASSERT_EQ(welcome()->state().richBlocks.size(), 2u);
    EXPECT_EQ(welcome()->state().richBlocks[1].h, 80) << "the picture is loading";
    ASSERT_TRUE(until([&] { return desk::playPeek::pics(*ps).version() > 0; }));
    tick();
    EXPECT_EQ(welcome()->state().richBlocks[1].h, 48 + 8) << "laid out again once the picture came";

    // The camera has found the castle, which would take it back from the link's place.
    ASSERT_TRUE(until([&] { return cam().centered(); }));
    // The link starts where the text before it ends, measured at size 15; 3 px more puts the click
    // inside its first character.
    double x = body.x + textWidth("Go to ", 15) + 3;
    clickAt(int(x), int(body.y + 5));
    // A place link acts at once: the camera moves to the cell and the popup closes, unlike the web
    // link further down.
    EXPECT_EQ(std::pair(cam().cx(), cam().cy()), std::pair(5.0, -7.0));
    EXPECT_FALSE(welcome()->state().show);

    // Another visit shows the popup again (it was never put away for good).
    ASSERT_NO_FATAL_FAILURE(leave());
    ASSERT_NO_FATAL_FAILURE(popup());
    // The web link asks first and leaves the popup open.
    x = body.x + textWidth("Go to {5,-7}. Talk ", 15) + 3;
    clickAt(int(x), int(body.y + 5));
    ASSERT_TRUE(dlg().isOpen());
    EXPECT_EQ(dlg().shown()->title, "Open website");
    EXPECT_EQ(dlg().shown()->lines,
              (std::vector<std::string>{"Open this website in your browser?", "https://example.org/guide"}));
    EXPECT_TRUE(opened.empty()) << "nothing opens before the player agrees";
    // Stops the test here if the count is wrong, as the next line indexes the first button.
    ASSERT_EQ(dlg().shown()->buttons.size(), 2u);
    EXPECT_EQ(dlg().shown()->buttons[0].label, "Open");
    tick();
    clickButton("Open");
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/guide"}));
    EXPECT_FALSE(dlg().isOpen());

    // The last link is clicked in this same popup, so it must have outlived the dialog.
    ASSERT_TRUE(welcome()->state().show);
    // The Forum tab shows only to a member of an empire.
    ASSERT_NO_FATAL_FAILURE(amendPlayer({{"empire", "NR"}}, [](const game::Player& p) { return p.Empire == "NR"; }));
    x = body.x + textWidth("Go to {5,-7}. ", 15) + 3;
    clickAt(int(x), int(body.y + 5));
    EXPECT_TRUE(desk::socialPeek::soc(*social()).open);
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, 2);
    EXPECT_FALSE(welcome()->state().show);

    // An address that fails the test opens no dialog.
    ps->askOpenURL("http://example.org");
    // Here https is not enough, because a user name and password stand before the host; the
    // address above fails for plain http.
    ps->askOpenURL("https://u:p@example.org");
    EXPECT_FALSE(dlg().isOpen());
}

}  // namespace

namespace {

TEST_F(RichPlay, OpeningTheSocialWindowOverTheResearchWindowLeavesItExposed) {
    enter();
    openResearch();
    rect u = research().box(ps->mapRect(*g));
    rect t0 = social()->socialRect(*g);
    // Without this overlap at the default places, the exposure check below would pass with nothing
    // having been moved.
    ASSERT_TRUE(covers(t0, u)) << "by default the social window hides the research window";
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
    rect t = social()->socialRect(*g);
    // Sticking out along one axis is enough, so the social window may still span the research
    // window along the other.
    EXPECT_TRUE(exposedOK(t.x, t.w, u.x, u.w) || exposedOK(t.y, t.h, u.y, u.h));
    rect m = ps->mapRect(*g);
    EXPECT_GE(t.x, m.x);
    EXPECT_LE(t.y + t.h, m.y + m.h - 34) << "the navigation bar stays free";
    // Another tab of the open window moves nothing.
    auto before = std::pair(desk::socialPeek::soc(*social()).box.ox, desk::socialPeek::soc(*social()).box.oy);
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socRank));
    // The offsets are compared exactly, so even a small shift on changing tabs fails.
    EXPECT_EQ(std::pair(desk::socialPeek::soc(*social()).box.ox, desk::socialPeek::soc(*social()).box.oy), before);
}

}  // namespace
