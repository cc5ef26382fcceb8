// The social window itself: its place and size, its tabs, moving and
// maximising, the keys while it is open and the top bar's button.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "desk/ui/textarea.hpp"

#include "common/social_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {
namespace {

using desk::rect;

void expectRect(const rect& got, const rect& want, const std::string& what) {
    EXPECT_DOUBLE_EQ(got.x, want.x) << what;
    EXPECT_DOUBLE_EQ(got.y, want.y) << what;
    EXPECT_DOUBLE_EQ(got.w, want.w) << what;
    EXPECT_DOUBLE_EQ(got.h, want.h) << what;
}

TEST_F(Social, TheWindowsRectangleKeepsItsLeastSizeInsideItsBounds) {
    enter();
    struct Case {
        std::string what;
        int gw, gh;
        double w, h, ox, oy;
        bool max;
        rect want;
    } cases[] = {
        // The map is the window less the 310 px side panel and the 48 px top bar.
        {"default", 1280, 720, 0, 0, 0, 0, false, {115, 103, 740, 528}},
        {"a size of 0 in one direction is the default", 1280, 720, 900, 0, 0, 0, false, {115, 103, 740, 528}},
        {"the user's size, pushed back inside", 1280, 720, 900, 600, 0, 0, false, {70, 86, 900, 600}},
        {"no smaller than 740 by 440", 1280, 720, 300, 200, 0, 0, false, {115, 103, 740, 440}},
        {"moved far left and down", 1280, 720, 0, 0, -500, 1000, false, {0, 158, 740, 528}},
        {"maximised: the bounds", 1280, 720, 900, 600, 50, 50, true, {0, 48, 970, 638}},
        // A game window smaller than the least size: the window takes what room there is,
        // never left of or above the bounds.
        {"small", 800, 500, 0, 0, 0, 0, false, {0, 48, 740, 440}},
        {"tiny", 600, 400, 0, 0, 0, 0, false, {0, 48, 600, 352}},
    };
    for (const auto& c : cases) {
        g->w = c.gw, g->h = c.gh;
        desk::winBox box;
        box.w = c.w, box.h = c.h, box.ox = c.ox, box.oy = c.oy;
        expectRect(desk::socialPlace(ps->mapRect(*g), c.gw, c.gh, box, c.max), c.want, c.what);
    }
    expectRect(social()->socialRect(*g), desk::socialPlace(ps->mapRect(*g), g->w, g->h, {}, false),
               "the window at its own size");
    g->w = 1280, g->h = 720;
    expectRect(ps->overlayRect(*g), {16, 60, 938, 614}, "overlay");
}

TEST_F(Social, TabsShowForThoseWhoMayUseThem) {
    enterVillage();
    auto labels = [&] { return social()->socTabLabels(); };
    EXPECT_EQ(labels(), (std::array<std::string, 6>{"Chat", "Messages", "", "Rankings", "Empire", ""}));
    ASSERT_NO_FATAL_FAILURE(amendPlayer({{"empire", "OAK"}, {"unread_messages", 2}},
                                        [](const game::Player& p) { return p.Empire == "OAK" && p.Unread == 2; }));
    // Three lines of another player while the window is closed.
    srv.push(R"({"type":"chat_batch","messages":[)"
             R"({"id":9001,"channel":"global","from":{"id":8,"handle":"Mira"},"text":"one"},)"
             R"({"id":9002,"channel":"global","from":{"id":8,"handle":"Mira"},"text":"two"},)"
             R"({"id":9003,"channel":"global","from":{"id":8,"handle":"Mira"},"text":"three"}]})");
    ASSERT_TRUE(until([&] { return desk::socialPeek::chat(*social()).unseen == 3; }));
    EXPECT_EQ(labels(), (std::array<std::string, 6>{"Chat (3)", "Messages (2)", "Forum", "Rankings", "Empire", ""}));
    EXPECT_EQ(social()->socialUnread(), 5);
    struct Case {
        bool twoFactor;
        std::int64_t level;
        bool super, moderator;
    } rights[] = {
        {true, 1, false, true}, {true, 2, false, true}, {true, 0, true, true},
        {false, 2, false, false}, {false, 0, true, false}, {true, 0, false, false},
    };
    for (const auto& r : rights) {
        signedInAs(r.twoFactor, r.level, r.super);
        EXPECT_EQ(social()->isModerator(), r.moderator) << r.twoFactor << r.level << r.super;
        EXPECT_EQ(labels()[5].empty(), !r.moderator);
        // Only a moderator has the Reports tab to click.
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
        tick();
        EXPECT_EQ(desk::ui().paneButtons.find("Reports") != nullptr, r.moderator);
        if (r.moderator) {
            ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socReports));
        }
    }
    // Leaving the empire while its forum shows moves the window to the chat on the next frame.
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socForum));
    tick();
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socForum);
    ASSERT_NO_FATAL_FAILURE(amendPlayer({{"empire", ""}}, [](const game::Player& p) { return p.Empire.empty(); }));
    tick();
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socChat);
}

TEST_F(Social, EscapeDropsTheFocusThenTheTextAreaThenClosesTheWindow) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
    clickButton("Write");
    tick();
    ASSERT_NO_FATAL_FAILURE(focusField(desk::mailTo));
    key(gfx::Key::Escape);
    EXPECT_TRUE(ui().kit.focus.empty());
    EXPECT_TRUE(desk::socialPeek::soc(*social()).open);
    // The message's text area holds the keyboard.
    clickButton(std::string(desk::socTextArea));
    ASSERT_NE(desk::socialPeek::soc(*social()).area, nullptr);
    key(gfx::Key::Escape);
    EXPECT_EQ(desk::socialPeek::soc(*social()).area, nullptr);
    EXPECT_TRUE(desk::socialPeek::soc(*social()).open);
    // A kit modal keeps the window open.
    desk::confirm("Sure?", "Yes", "", [] {});
    key(gfx::Key::Escape);
    EXPECT_TRUE(desk::socialPeek::soc(*social()).open);
    ui().kit.modal.reset();
    key(gfx::Key::Escape);
    EXPECT_FALSE(desk::socialPeek::soc(*social()).open);
    // The map's own Escape leaves the world; the window kept it from doing so until now.
    EXPECT_EQ(g->scene.get(), ps.get());
}

// The kit's question is the topmost layer: under it no part of the window
// lights up or takes a click (its tabs, Close, Maximize, the band and the grip,
// the lines' marks and names), and the keys are the question's. Once it is
// answered the pointer and the keys reach the window again.
TEST_F(Social, UnderTheKitsQuestionNothingOfTheWindowLightsUpOrTakesAClickOrAKey) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(openChat());
    tick();
    const rect r = social()->socialRect(*g);
    int answered = 0;
    desk::confirm("Block Hale?", "Block", "danger", [&] { ++answered; });
    tick();
    // The question's box: one line over its two buttons.
    const rect box{double(screen.width() - 560) / 2, double(screen.height() - 130) / 2, 560, 130};
    auto windowPixels = [&] {
        std::vector<desk::Color> out;
        for (int y = int(r.y); y < int(r.y + r.h); ++y)
            for (int x = int(r.x); x < int(r.x + r.w); ++x)
                if (!box.has(x, y)) out.push_back(screen.at(x, y));
        return out;
    };
    auto& in = gfx::input();
    pointAt(2, g->h - 2);
    tick();
    const auto still = windowPixels();
    // Along the band (the tabs, Maximize, Close), the grip, and down the lines (names, marks).
    std::vector<std::pair<int, int>> points = {{int(r.x + r.w - 260), int(r.y + 44)},
                                               {int(r.x + r.w - 8), int(r.y + r.h - 8)}};
    for (int x = int(r.x + 20); x < int(r.x + r.w - 20); x += 50) points.emplace_back(x, int(r.y + 26));
    for (int y = int(r.y + 70); y < int(r.y + r.h - 100); y += 40)
        for (double f : {0.25, 0.5, 0.97}) points.emplace_back(int(r.x + f * r.w), y);
    const auto& soc = desk::socialPeek::soc(*social());
    for (auto [x, y] : points) {
        if (box.has(x, y)) continue;
        pointAt(x, y);
        tick();
        EXPECT_TRUE(windowPixels() == still) << "something lit up at " << x << "," << y;
        in.click(x, y);
        tick();
        EXPECT_TRUE(soc.open && soc.tab == desk::socChat && !soc.maximized) << x << "," << y;
        EXPECT_FALSE(soc.box.moving || soc.box.resizing) << x << "," << y;
        EXPECT_FALSE(dlg().isOpen()) << "a report asked for at " << x << "," << y;
        in.mouseHeld.fill(0);
        tick();
        ASSERT_TRUE(ui().kit.modal.isOpen()) << x << "," << y;
    }
    expectRect(social()->socialRect(*g), r, "the window under the question");
    key(gfx::Key::Escape);
    EXPECT_FALSE(ui().kit.modal.isOpen());
    EXPECT_TRUE(soc.open) << "Escape was the question's";

    // Typing and Enter go to the question: it takes the keyboard from the chat's field.
    type("hello");
    ASSERT_EQ(ui().kit.focus, desk::chatInput);
    desk::confirm("Block Hale?", "Block", "danger", [&] { ++answered; });
    in.typed = U"x";
    tick();
    EXPECT_EQ(ui().kit.value(desk::chatInput), "hello");
    key(gfx::Key::Enter);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(ui().kit.value(desk::chatInput), "hello") << "no chat line went out";

    // Answered, the same pointer lights Close and its click closes the window.
    pointAt(2, g->h - 2);
    tick();
    const auto bare = windowPixels();
    pointAt(int(r.x + r.w - 54), int(r.y + 26));
    tick();
    EXPECT_FALSE(windowPixels() == bare);
    clickAt(int(r.x + r.w - 54), int(r.y + 26));
    EXPECT_FALSE(soc.open);
}

TEST_F(Social, AClickOnATextAreaGivesItTheKeyboardFromTheKitsField) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socMail));
    clickButton("Write");
    tick();
    ASSERT_NO_FATAL_FAILURE(focusField(desk::mailTo));
    const auto& body = desk::socialPeek::mail(*social()).body;
    ASSERT_TRUE(body);
    clickButton(std::string(desk::socTextArea));
    EXPECT_EQ(desk::socialPeek::soc(*social()).area, body.get());
    EXPECT_TRUE(ui().kit.focus.empty());
    EXPECT_TRUE(body->focused);
    // Keys now reach the area, not the field.
    typeText("iron");
    EXPECT_EQ(body->text, "iron");
    EXPECT_EQ(ui().kit.value(desk::mailTo), "");
}

TEST_F(Social, EnterOnTheMapOpensTheChatWithTheInputFocused) {
    enterVillage();
    // The navigation bar's menu closes as the window opens.
    const rect cb = desk::playPeek::navPart(*ps).castlesButton();
    clickAt(int(cb.x + 5), int(cb.y + 5));
    ASSERT_TRUE(nav().castlesOpen());
    key(gfx::Key::Enter);
    EXPECT_FALSE(nav().castlesOpen());
    EXPECT_TRUE(desk::socialPeek::soc(*social()).open);
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socChat);
    EXPECT_EQ(ui().kit.focus, desk::chatInput);
}

TEST_F(Social, TheTopBandDragsTheWindowExceptOnItsButtons) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    tick();
    rect r = social()->socialRect(*g);
    auto& in = gfx::input();
    // A tab button, Maximize and Close lie in the band but do not start a drag.
    for (auto [x, y] : {std::pair{int(r.x) + 30, int(r.y) + 20}, std::pair{int(r.x + r.w) - 150, int(r.y) + 20}}) {
        in.click(x, y);
        tick();
        EXPECT_FALSE(desk::socialPeek::soc(*social()).box.moving) << x;
        in.mouseHeld.fill(0);
        tick();
    }
    EXPECT_TRUE(desk::socialPeek::soc(*social()).maximized);  // that was Maximize
    ASSERT_NO_FATAL_FAILURE(maximizeSocial(false));
    tick();
    r = social()->socialRect(*g);
    // The empty part of the band does.
    int gx = int(r.x + r.w) - 250, gy = int(r.y) + 44;
    in.click(gx, gy);
    tick();
    EXPECT_TRUE(desk::socialPeek::soc(*social()).box.moving);
    in.mouseX = gx - 60, in.mouseY = gy + 30;
    tick();
    EXPECT_DOUBLE_EQ(desk::socialPeek::soc(*social()).box.ox, -60);
    EXPECT_DOUBLE_EQ(desk::socialPeek::soc(*social()).box.oy, 30);
    in.mouseHeld.fill(0);
    tick();
    EXPECT_FALSE(desk::socialPeek::soc(*social()).box.moving);
    // The click on the window never reached the map beneath.
    EXPECT_EQ(cam().sel(), 0);
}

TEST_F(Social, TheGripResizesWithinTheLeastSizeAndTheGameWindow) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    tick();
    rect r = social()->socialRect(*g);
    auto& in = gfx::input();
    int gx = int(r.x + r.w) - 8, gy = int(r.y + r.h) - 8;
    in.click(gx, gy);
    tick();
    ASSERT_TRUE(desk::socialPeek::soc(*social()).box.resizing);
    struct Case {
        int dx, dy;
        double w, h;
    } cases[] = {
        {100, 50, r.w + 100, r.h + 50},
        {1000, 1000, g->w - r.x, g->h - r.y},  // no further than the game window's edges
        {-600, -600, 740, 440},                // no smaller than the least size
    };
    for (const auto& c : cases) {
        in.mouseX = gx + c.dx, in.mouseY = gy + c.dy;
        tick();
        EXPECT_DOUBLE_EQ(desk::socialPeek::soc(*social()).box.w, c.w) << c.dx;
        EXPECT_DOUBLE_EQ(desk::socialPeek::soc(*social()).box.h, c.h) << c.dy;
    }
    in.mouseHeld.fill(0);
    tick();
    EXPECT_FALSE(desk::socialPeek::soc(*social()).box.resizing);
    // Maximised, the grip does nothing.
    ASSERT_NO_FATAL_FAILURE(maximizeSocial());
    r = social()->socialRect(*g);
    in.click(int(r.x + r.w) - 8, int(r.y + r.h) - 8);
    tick();
    EXPECT_FALSE(desk::socialPeek::soc(*social()).box.resizing);
    in.mouseHeld.fill(0);
}

// A drag or a resize under way ends when a question comes over the window:
// the pointer is away under it, and the window stays where and as large as it
// was, not pulled after a pointer that is nowhere.
TEST_F(Social, ADragOrAResizeUnderWayEndsUnderAQuestion) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    tick();
    auto& in = gfx::input();
    const auto& soc = desk::socialPeek::soc(*social());
    struct Case {
        const char* name;
        std::function<std::pair<int, int>(const rect&)> at;
        std::function<bool()> underWay;
    };
    const Case cases[] = {
        {"a resize", [](const rect& r) { return std::pair{int(r.x + r.w) - 8, int(r.y + r.h) - 8}; },
         [&] { return soc.box.resizing; }},
        {"a drag", [](const rect& r) { return std::pair{int(r.x + r.w) - 250, int(r.y) + 44}; },
         [&] { return soc.box.moving; }},
    };
    for (const auto& c : cases) {
        const auto [x, y] = c.at(social()->socialRect(*g));
        in.click(x, y);
        tick();
        ASSERT_TRUE(c.underWay()) << c.name;
        in.mouseX = x + 40, in.mouseY = y + 30;
        tick();
        const rect moved = social()->socialRect(*g);
        desk::confirm("Block Hale?", "Block", "danger", [] {});
        tick();
        tick();
        EXPECT_FALSE(c.underWay()) << c.name;
        expectRect(social()->socialRect(*g), moved, c.name);
        in.mouseHeld.fill(0);
        ui().kit.modal.reset();
        tick();
    }
}

TEST_F(Social, CloseEndsTheFrameAndTheButtonReopensTheLastTab) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socRank));
    tick();
    rect r = social()->socialRect(*g);
    clickAt(int(r.x + r.w) - 50, int(r.y) + 20);
    EXPECT_FALSE(desk::socialPeek::soc(*social()).open);
    rect b = ps->topButton(6);
    clickAt(int(b.x + 5), int(b.y + 5));
    EXPECT_TRUE(desk::socialPeek::soc(*social()).open);
    EXPECT_EQ(desk::socialPeek::soc(*social()).tab, desk::socRank);
    clickAt(int(b.x + 5), int(b.y + 5));
    EXPECT_FALSE(desk::socialPeek::soc(*social()).open);
}

TEST_F(Social, ThePressOfCloseDrawsNothingMoreOfTheWindow) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
    tick();
    rect r = social()->socialRect(*g);
    const int bx = int(r.x + 240), by = int(r.y + r.h - 120);  // inside the chat's line pane
    ASSERT_EQ(screen.at(bx, by), desk::colBG);
    auto& in = gfx::input();
    in.click(int(r.x + r.w) - 50, int(r.y) + 20);
    tick();
    EXPECT_FALSE(desk::socialPeek::soc(*social()).open);
    // The frame of the press drew no body: what lies there is the map.
    EXPECT_NE(screen.at(bx, by), desk::colBG);
    in.mouseHeld.fill(0);
}

TEST_F(Social, NamesOfPlayers) {
    enterVillage();
    srv.clearRequests();
    EXPECT_EQ(ps->nameOf(0), "Nature");
    // A name the world gave once is known from then on.
    srv.reply("GET", "/api/player/8", fake::Reply::json(200, {{"id", 8}, {"handle", "Mira"}}));
    (void)ps->nameOf(8);
    ASSERT_TRUE(until([&] { return session()->knownName(8) != nullptr; }));
    srv.clearRequests();
    EXPECT_EQ(ps->nameOf(8), "Mira");
    tick();
    EXPECT_EQ(requestsTo("/api/player/0") + requestsTo("/api/player/8"), 0u);
    srv.reply("GET", "/api/player/42", fake::Reply::json(200, {{"id", 42}, {"handle", "Wren"}}));
    EXPECT_EQ(ps->nameOf(42), "player 42");
    ASSERT_TRUE(until([&] { return ps->nameOf(42) == "Wren"; }));
    EXPECT_EQ(requestsTo("/api/player/42"), 1u);
}

}  // namespace
}  // namespace socialtest
