// The player feedback overlay: the login server's switch decides whether the
// button shows, the overlay sends the report the login server expects, keeps
// a running send from being closed, holds reports to 3,500 characters, and
// words a failure for the player. Screenshots when QV_SHOT_DIR is set.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "core/auth/account.hpp"
#include "core/game/http.hpp"
#include "desk/play/feedback.hpp"
#include "fake/world_admin.hpp"
#include "platform/gfx/image.hpp"
#include "platform/utf8.hpp"
#include "common/play_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

TEST(FeedbackWording, TheLoginServersMessageOrTheErrorsOwnText) {
    struct Case {
        const char* name;
        platform::Error err;
        const char* want;
    };
    const Case cases[] = {
        {"a refusal with a message",
         platform::Error::of<game::Error>(403, "closed", "this world takes no reports now"),
         "This world takes no reports now"},
        {"a message starting with a non-ASCII letter",
         platform::Error::wrap("posting", platform::Error::of<game::Error>(429, "quota", "über quota")), "Über quota"},
        {"a refusal without a message", platform::Error::of<game::Error>(500, "", ""),
         "The report could not be sent: HTTP 500"},
        {"no answer at all", platform::Error::make("connection refused"),
         "The report could not be sent: connection refused"},
    };
    for (const auto& c : cases) EXPECT_EQ(desk::feedbackError(c.err), c.want) << c.name;
}

TEST(FeedbackRules, TheFormKeepsItsReportUntilItArrivesAndEscapeWaitsForASend) {
    namespace gfx = platform::gfx;
    auto escape = [](desk::feedbackOverlay& f) {
        gfx::input() = gfx::Input{};
        gfx::input().held[int(gfx::Key::Escape)] = 1;
        const bool took = f.update();
        gfx::input() = gfx::Input{};
        return took;
    };
    desk::feedbackOverlay f;
    EXPECT_FALSE(f.update()) << "closed, it takes no tick";
    f.open();
    EXPECT_TRUE(f.text().focused);
    EXPECT_EQ(f.text().max, desk::feedbackOverlay::limit);
    EXPECT_FALSE(f.ready());
    f.choose("bug");
    f.text().text = " \n\t ";
    EXPECT_FALSE(f.ready()) << "blanks are no report";
    f.text().text = "The bridge is gone.";
    EXPECT_TRUE(f.ready());

    f.sending();
    EXPECT_TRUE(f.busy());
    EXPECT_EQ(f.status(), "Sending...");
    EXPECT_TRUE(escape(f));
    EXPECT_TRUE(f.isOpen()) << "Escape waits while a report is on its way";
    f.answered(platform::Error::make("refused"));
    EXPECT_FALSE(f.busy());
    EXPECT_TRUE(f.bad());
    EXPECT_EQ(f.status(), "The report could not be sent: refused");
    EXPECT_EQ(f.kind(), "bug");
    EXPECT_EQ(f.text().text, "The bridge is gone.") << "a failure keeps the report";
    EXPECT_TRUE(escape(f));
    EXPECT_FALSE(f.isOpen());
    f.open();
    EXPECT_TRUE(f.status().empty()) << "reopened without the old status";
    EXPECT_FALSE(f.bad());
    f.sending();
    f.answered(std::nullopt);
    EXPECT_FALSE(f.isOpen()) << "an arrived report closes the form";
    EXPECT_TRUE(f.kind().empty());
    EXPECT_TRUE(f.text().text.empty());
    EXPECT_TRUE(f.status().empty());
}

class FeedbackOverlay : public playtest::Play {
protected:
    void SetUp() override {
        Play::SetUp();
        serveFeedback();
    }
    // Enters the world and waits for the switch's answer to reach the frame loop.
    void enterWorld(const std::string& id) {
        if (ps) ps->close();
        w.ID = id;
        const std::size_t before = login.requests("/api/feedback/config").size();
        enter();
        ASSERT_TRUE(until([&] { return connected() && login.requests("/api/feedback/config").size() > before; }));
        // The answer is posted after the server has written it: frames bring it in.
        ASSERT_TRUE(until([&] { return feedback().heard(); }));
    }
    desk::rect buttonRect() { return desk::feedbackOverlay::buttonRect(ps->mapRect(*g)); }
    void openOverlay() { openFeedback(); }
    // Chooses a kind on the open form: 0 "Bug", 1 "Feedback".
    void chooseKind(int kind) {
        const desk::rect k = desk::feedbackOverlay::kindRect(g->w, g->h, kind);
        clickAt(int(k.x + k.w / 2), int(k.y + k.h / 2));
    }
    void typeText(const std::u32string& text) {
        platform::gfx::input().typed = text;
        tick();
    }

    std::shared_ptr<fake::FeedbackStore>& store = feedbackStore;
};

TEST_F(FeedbackOverlay, TheButtonShowsOnlyWhereTheLoginServerSaysTheWorldTakesReports) {
    store->enable("w 1&x", true);
    store->enable("w2", false);
    enterWorld("w 1&x");
    EXPECT_TRUE(feedback().on());
    const auto asked = login.requests("/api/feedback/config").back();
    EXPECT_EQ(asked.target, "/api/feedback/config?world=w+1%26x");
    EXPECT_FALSE(asked.has("Authorization"));
    enterWorld("w2");
    EXPECT_FALSE(feedback().on());
    // A failed switch hides the button for the visit.
    login.reply("GET", "/api/feedback/config", fake::Reply::json(500, {{"error", "down"}}));
    enterWorld("w 1&x");
    EXPECT_FALSE(feedback().on());
    // Without the switch a click where the button would be opens nothing.
    const desk::rect b = buttonRect();
    clickAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
    EXPECT_FALSE(feedback().isOpen());
}

TEST_F(FeedbackOverlay, ASentReportCarriesTheWorldKindTrimmedTextAndDevice) {
    store->enable("w1", true);
    enterWorld("w1");
    ASSERT_TRUE(feedback().on());
    tick();
    shoot("feedback-button.png");
    openOverlay();
    EXPECT_EQ(feedback().text().max, 3500);
    tick();
    shoot("feedback-empty.png");
    // A report of blanks cannot be sent.
    chooseKind(0);
    EXPECT_EQ(feedback().kind(), "bug");
    typeText(U"   ");
    const double px = std::floor((g->w - 660) / 2), py = std::floor((g->h - 520) / 2);
    clickAt(int(px + 24 + 75), int(py + 464 + 19));
    EXPECT_FALSE(feedback().busy());
    EXPECT_TRUE(store->reports().empty());
    typeText(U"The bridge at 12,8 cannot be crossed. ");
    shoot("feedback-ready.png");
    clickAt(int(px + 24 + 75), int(py + 464 + 19));
    ASSERT_TRUE(until([&] { return notices().toast().text == "Thank you! Your report was sent."; }));
    EXPECT_FALSE(feedback().isOpen());
    EXPECT_TRUE(feedback().kind().empty());
    EXPECT_TRUE(feedback().text().text.empty());
    const auto reports = store->reports();
    ASSERT_EQ(reports.size(), 1u);
    const json want = {{"world", "w1"},
                       {"kind", "bug"},
                       {"text", "The bridge at 12,8 cannot be crossed."},
                       {"device", desk::playPeek::feedbackPart(*ps).deviceText()},
                       {"token", "tok"}};
    EXPECT_EQ(reports[0], want);
    EXPECT_TRUE(desk::playPeek::feedbackPart(*ps).deviceText().starts_with("Quorvane ")) << desk::playPeek::feedbackPart(*ps).deviceText();
    EXPECT_TRUE(desk::playPeek::feedbackPart(*ps).deviceText().ends_with(", window 1280x720")) << desk::playPeek::feedbackPart(*ps).deviceText();
}

TEST_F(FeedbackOverlay, EscapeWaitsForARunningSendAndAFailureKeepsTheReport) {
    store->enable("w1", true);
    enterWorld("w1");
    ASSERT_TRUE(feedback().on());
    openOverlay();
    auto& in = platform::gfx::input();
    // (Escape during a send: FeedbackRules.) A refusal shows the login server's words and keeps kind and text.
    store->refuse(403, "this world takes no reports now");
    chooseKind(1);
    typeText(U"More music, please.");
    const double px = std::floor((g->w - 660) / 2), py = std::floor((g->h - 520) / 2);
    in.click(int(px + 24 + 75), int(py + 464 + 19));
    tick();
    in.mouseHeld.fill(0);
    EXPECT_EQ(feedback().status(), "Sending...");
    ASSERT_TRUE(until([&] { return !feedback().busy(); }));
    EXPECT_TRUE(feedback().isOpen());
    EXPECT_TRUE(feedback().bad());
    EXPECT_EQ(feedback().status(), "This world takes no reports now");
    EXPECT_EQ(feedback().text().text, "More music, please.");
    tick();
    shoot("feedback-refused.png");
    // Escape closes it once nothing runs; reopening shows the same report with no status.
    in.press(platform::gfx::Key::Escape);
    tick();
    in.release(platform::gfx::Key::Escape);
    tick();
    EXPECT_FALSE(feedback().isOpen());
    openOverlay();
    EXPECT_EQ(feedback().kind(), "feedback");
    EXPECT_EQ(feedback().text().text, "More music, please.");
    EXPECT_TRUE(feedback().status().empty());
}

TEST_F(FeedbackOverlay, AReportHoldsAtMost3500Characters) {
    store->enable("w1", true);
    enterWorld("w1");
    ASSERT_TRUE(feedback().on());
    openOverlay();
    typeText(std::u32string(3499, U'é') + U"abc");
    EXPECT_EQ(platform::utf8::count(feedback().text().text), 3500u);
    // Only the first typed character fitted.
    EXPECT_NE(feedback().text().text.find('a'), std::string::npos);
    EXPECT_EQ(feedback().text().text.find('b'), std::string::npos);
    // Typing reached the overlay alone: the map did not move or select.
    EXPECT_EQ(cam().sel(), 0);
}

TEST_F(FeedbackOverlay, TheButtonsClickIsNotAlsoAPressOnTheMapBeneath) {
    store->enable("w1", true);
    enterWorld("w1");
    ASSERT_TRUE(feedback().on());
    ASSERT_TRUE(until([&] { return cam().centered() && session()->map().Len() > 0; }));
    auto p = ps->player();
    ASSERT_TRUE(p && !p->Castles.empty());
    const auto here = session()->map().At(p->Castles[0].X, p->Castles[0].Y);
    ASSERT_FALSE(here.empty());
    selectThing(here.front().ID);
    // The button lies over the map: its press once began a drag there, which
    // chose the cell under the pointer as soon as the overlay closed.
    openOverlay();
    auto& in = platform::gfx::input();
    in.press(platform::gfx::Key::Escape);
    tick();
    in.release(platform::gfx::Key::Escape);
    tick();
    tick();
    ASSERT_FALSE(feedback().isOpen());
    EXPECT_FALSE(cam().dragging());
    EXPECT_EQ(cam().sel(), here.front().ID);
}

}  // namespace
