// The play screen's settings switches, the super admin's full-vision box and
// the player notifications.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/auth/account.hpp"
#include "desk/prefs.hpp"
#include "desk/ui/palette.hpp"
#include "common/play_rig.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

using namespace std::chrono_literals;

class PlaySettings : public Play {
protected:
    void signIn(bool super) {
        auto acc = std::make_shared<auth::Account>();
        acc->Roles.SuperAdmin = super;
        g->me = acc;
    }
    // The play screen without its link: nothing connects, nothing is sent.
    void standAlone() {
        ps = std::make_shared<playScene>(*g, w);
        g->scene = ps;
    }
    // The "on" of each full_vision frame the client sent.
    std::vector<bool> visionFrames() {
        std::vector<bool> out;
        for (const auto& t : srv.received()) {
            auto j = nlohmann::json::parse(t, nullptr, false);
            if (j.is_object() && j.value("op", "") == "full_vision") out.push_back(j.value("on", false));
        }
        return out;
    }
    bool waitFor(const std::atomic<int>& n, int want) {
        qvtest::until([&] { return n.load() >= want; });
        return n.load() == want;
    }
    Color pixel(int x, int y) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(screen.row(y) + x);  // R, G, B, A
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(PlaySettings, TheFullVisionBoxIsASuperAdminsAndTakesOnlyItsOwnClick) {
    for (bool super : {false, true}) {
        SCOPED_TRACE(super ? "super admin" : "player");
        signIn(super);
        enter();
        ASSERT_TRUE(until([&] { return connected() && session()->map().Len() > 20 && cam().centered(); }));
        ASSERT_TRUE(until([&] { return !cam().sending(); }));
        rect box = ps->visionToggleRect(*g);
        EXPECT_EQ(box.x, ps->mapRect(*g).x + 10);
        int edgeX = int(box.x + box.w - 4), edgeY = int(box.y + box.h - 4);  // the box, off its tick box
        int tickX = int(box.x + 18), tickY = 74;                              // the tick box
        auto& in = gfx::input();

        tick();
        auto c = pixel(edgeX, edgeY);
        EXPECT_EQ(c.r == colPanel.r && c.g == colPanel.g && c.b == colPanel.b, super);

        // The wheel over the box zooms the map only where there is no box.
        ASSERT_EQ(cam().cell(), 48);
        in.mouseX = edgeX, in.mouseY = edgeY;
        in.wheelY = 1;
        tick();
        EXPECT_EQ(cam().cell() > 48, !super);

        // A left click on the box's own ground is the box's: no drag starts on the map.
        in.click(edgeX, edgeY);
        tick();
        EXPECT_EQ(cam().dragging(), !super);
        in.mouseHeld.fill(0);
        tick();
        EXPECT_FALSE(session()->fullVision());

        // The tick box switches full vision, saves it and tells the world server.
        auto before = visionFrames().size();
        clickAt(tickX, tickY);
        EXPECT_EQ(session()->fullVision(), super);
        EXPECT_EQ(desk::loadPrefs(dir.string()).FullVision, super);
        if (super) {
            ASSERT_TRUE(until([&] { return visionFrames().size() == before + 1; }));
            EXPECT_TRUE(visionFrames().back());
            clickAt(tickX, tickY);
            ASSERT_TRUE(until([&] { return visionFrames().size() == before + 2; }));
            EXPECT_FALSE(visionFrames().back());
            EXPECT_FALSE(desk::loadPrefs(dir.string()).FullVision);
        }
        // Called directly, the switch does nothing for an ordinary account either.
        if (!super) {
            ps->setFullVision(true);
            EXPECT_FALSE(session()->fullVision());
            EXPECT_FALSE(desk::loadPrefs(dir.string()).FullVision);
        }
        ps->close();
    }
    EXPECT_EQ(visionFrames().size(), 2u);  // both the super admin's, none of the player's
}

TEST_F(PlaySettings, EachSwitchChangesTheScreenAndRewritesOnlyItsOwnValue) {
    signIn(true);
    standAlone();
    prefs start;
    start.PanelLeft = true;
    start.WelcomeSeen = {{"w1|bob", "h"}};
    start.save(dir.string());
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool()> screenChanged;
        bool viewAgain;
    };
    const Case cases[] = {
        {"notifications off", [&] { ps->setNotifyOff(true); }, [&] { return notices().off(); }, false},
        {"isometric", [&] { ps->setIso(true); }, [&] { return cam().iso(); }, true},
        {"panel on the right", [&] { ps->setPanelLeft(false); }, [&] { return !side().left() && side().scroll() == 0; },
         true},
        {"full vision without a connection", [&] { ps->setFullVision(true); }, [&] { return session()->fullVision(); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_TRUE(c.screenChanged());
    }
    auto p = desk::loadPrefs(dir.string());
    EXPECT_TRUE(p.NotifyOff);
    EXPECT_EQ(p.View, "isometric");
    EXPECT_FALSE(p.PanelLeft);
    EXPECT_TRUE(p.FullVision);
    EXPECT_EQ(p.WelcomeSeen.size(), 1u);  // untouched by every switch
    EXPECT_TRUE(srv.received().empty());

    // In the world, with a view held and the castle's action list scrolled down: a switch
    // that changes what is in sight has the view asked again, the panel's starts at its top.
    ps->close();
    start.save(dir.string());
    enter();
    ASSERT_TRUE(until([&] { return connected() && session()->map().Len() > 20 && cam().centered() && ps->player(); }));
    selectThing(session()->map().At(ps->player()->Castles[0].X, ps->player()->Castles[0].Y).front().ID);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(until([&] { return cam().haveView() && !cam().sending(); }));
        const rect list = side().listArea();
        gfx::input().mouseX = int(list.x + list.w / 2);
        gfx::input().mouseY = int(list.y + list.h / 2);
        gfx::input().wheelY = -1;
        tick();
        ASSERT_GT(side().scroll(), 0);
        ASSERT_TRUE(cam().haveView());
        c.act();
        EXPECT_TRUE(c.screenChanged());
        EXPECT_EQ(cam().haveView(), !c.viewAgain);
    }
}

TEST(PlayNotices, ARiseInUnreadMessagesIsAnnouncedAtMostEveryTwoSeconds) {
    qvtest::FakeClock clock;  // still between steps
    noticeBoard notices;
    const auto start = clock.steady();
    auto at = [&](double secs) {
        clock.advance(start + std::chrono::duration_cast<platform::Duration>(std::chrono::duration<double>(secs)) -
                      clock.steady());
    };
    struct Step {
        double at;  // seconds on the play screen's clock
        int unread;
        bool announced;
    };
    const Step steps[] = {
        {0.0, 3, false},   // waiting before the player came in
        {0.1, 4, true},
        {1.0, 5, false},   // within 2 s of the last notice
        {2.1, 5, false},   // no rise
        {3.0, 4, false},   // a fall moves the baseline down
        {3.5, 5, true},
        {5.5, 6, false},   // exactly 2 s is not more than 2 s
        {5.6, 7, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.at);
        at(s.at);
        const auto before = notices.toast().until;
        EXPECT_EQ(notices.unread(s.unread), s.announced) << "a chime";
        EXPECT_EQ(notices.toast().until != before, s.announced) << "a toast";
        if (s.announced) {
            EXPECT_EQ(notices.toast().text, "You have a new message.");
        }
    }
}

// In the world: the rise comes with the player's record, and is told with the toast and the chime.
TEST_F(PlaySettings, ARiseInUnreadMessagesComesWithThePlayersRecord) {
    enter();
    ASSERT_TRUE(until([&] { return connected() && ps->player(); }));
    // The link files the record as it comes; the screen takes the count it first
    // sees, in its next tick, as where it stands: only a rise after that is told.
    tick();
    ASSERT_NO_FATAL_FAILURE(amendPlayer({{"unread_messages", 3}}, [](const game::Player& p) { return p.Unread == 3; }));
    tick();
    EXPECT_TRUE(until([&] { return notices().toast().text == "You have a new message."; }));
    EXPECT_TRUE(waitFor(notes->sounds, 1));
    EXPECT_EQ(notes->flashes.load(), 0);  // the window has the focus
}

TEST_F(PlaySettings, NotificationsOffSilenceToastChimeAndFlash) {
    standAlone();
    struct Case {
        bool off, focused;
        bool toast, chime, flash;
    };
    const Case cases[] = {
        {true, false, false, false, false},
        {true, true, false, false, false},
        {false, true, true, true, false},
        {false, false, true, true, true},
    };
    int sounds = 0, flashes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "off " << c.off << ", focused " << c.focused);
        ps->setNotifyOff(c.off);
        notes->focused = c.focused;
        const auto before = notices().toast().until;
        ps->notifyPlayer("Ann mentioned you in the chat.");
        EXPECT_EQ(notices().toast().until != before, c.toast);
        if (c.toast) {
            EXPECT_EQ(notices().toast().text, "Ann mentioned you in the chat.");
        }
        sounds += c.chime;
        flashes += c.flash;
        EXPECT_TRUE(waitFor(notes->sounds, sounds));
        EXPECT_TRUE(waitFor(notes->flashes, flashes));
    }
}

// Pictures for a person to look at (only with QV_SHOT_DIR).
TEST_F(PlaySettings, Screenshots) {
    QV_SHOTS_ONLY();
    signIn(true);
    enter();
    ASSERT_TRUE(until([&] { return connected() && session()->map().Len() > 20 && cam().centered(); }));
    tick();
    shoot("play-vision-off.png");
    clickAt(int(ps->visionToggleRect(*g).x + 18), 74);
    tick();
    shoot("play-vision-on.png");
}

}  // namespace
}  // namespace playtest
