// What lies under a field, a modal layer or the super admin's vision box gets
// none of the input: keys a text field takes never move the map, the top bar
// under the open feedback overlay is dimmed and does not light up, and the
// full-vision box keeps presses and the wheel from the map beneath it.
#include <gtest/gtest.h>

#include <array>

#include "core/auth/account.hpp"
#include "desk/play/admin.hpp"
#include "desk/social/social_state.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/palette.hpp"
#include "common/play_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/play/play_peek.hpp"

namespace playtest {
namespace {

class CoveredInput : public Play {
protected:
    // withFeedback: the login server says the world takes reports (the Feedback button shows).
    void enterVillage(bool super = false, bool withFeedback = false) {
        if (withFeedback) {
            serveFeedback();
            feedbackStore->enable(w.ID, true);
        }
        if (super) {
            auto a = std::make_shared<auth::Account>();
            a->Roles.SuperAdmin = true;
            a->TwoFactor = true;
            g->me = a;
        }
        enter();
        ASSERT_TRUE(until([&] {
            return connected() && ps->player() && session()->catalog() && cam().centered() &&
                   session()->map().Len() > 0 && (!withFeedback || feedback().on());
        }));
        tick();
    }
    // Holds a pan key for a few ticks, typing its letter as a field would get it.
    void holdD() {
        auto& in = gfx::input();
        in.press(gfx::Key::D);
        for (int i = 0; i < 5; ++i) {
            in.typed = U"d";
            tick();
        }
        in.release(gfx::Key::D);
        tick();
    }
    void pointAt(int x, int y) {
        gfx::input().mouseX = x;
        gfx::input().mouseY = y;
    }
    void escape() {
        gfx::input().press(gfx::Key::Escape);
        tick();
        gfx::input().release(gfx::Key::Escape);
        tick();
    }
};

TEST_F(CoveredInput, KeysThatAFieldTakesNeverMoveTheMap) {
    enterVillage(false, true);
    const double cx = cam().cx(), cy = cam().cy();
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<bool()> took;  // the field has the typed letter
        std::function<void()> close;
    };
    const Case cases[] = {
        {"the feedback box", [&] { openFeedback(); }, [&] { return feedback().text().text.starts_with("d"); },
         [&] { escape(); }},
        {"a castle-name dialog",
         [&] {
             const auto p = ps->player();
             const game::Entity castle = session()->map().At(p->Castles[0].X, p->Castles[0].Y).front();
             selectThing(castle.ID);
             clickListButton(castle.DisplayName().empty() ? "Name this castle" : "Rename");
             ASSERT_TRUE(dlg().isOpen());
             // The field holds the name, all of it chosen: the letters typed take its place.
             sendEvents(qvtest::withKey(gfx::Key::ControlLeft, qvtest::tapKey(gfx::Key::A)));
         },
         [&] { return dlg().isOpen() && dlg().shown()->input->value.starts_with("d"); }, [&] { escape(); }},
        {"the Go-to pane",
         [&] {
             const rect gb = desk::playPeek::navPart(*ps).gotoButton();
             clickAt(int(gb.x + 5), int(gb.y + 5));
         },
         // The pane keeps digits only: the letters go into the field and out again.
         [&] { return nav().gotoX() && nav().gotoX()->focused && nav().gotoX()->value.empty(); },
         [&] { escape(); }},
    };
    for (const auto& c : cases) {
        c.open();
        holdD();
        EXPECT_TRUE(c.took()) << c.name;
        EXPECT_EQ(cam().cx(), cx) << c.name;
        EXPECT_EQ(cam().cy(), cy) << c.name;
        c.close();
    }
    // With nothing open the same key pans.
    holdD();
    EXPECT_GT(cam().cx(), cx);
}

TEST_F(CoveredInput, TheFeedbackOverlayDimsTheWholeTopBarAndNoButtonLightsUp) {
    enterVillage(false, true);
    openFeedback();
    // A point of each button's face, clear of its label and outline.
    auto faces = [&] {
        std::vector<Color> out;
        for (int slot : {2, 3, 4, 5, 6, 7}) {
            const rect b = ps->topButton(slot);
            out.push_back(screen.at(int(b.x + 3), int(b.y + 3)));
        }
        return out;
    };
    pointAt(5, 600);
    tick();
    const auto still = faces();
    // Dimmed like the Map button, which lies under the dimming.
    for (std::size_t i = 0; i < still.size(); ++i) {
        EXPECT_EQ(still[i], still.back()) << "slot " << i + 2;
        EXPECT_LT(still[i].r, colButton.r / 2) << "slot " << i + 2;
    }
    for (int slot : {2, 3, 4, 5, 6, 7}) {
        const rect b = ps->topButton(slot);
        pointAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
        tick();
        EXPECT_EQ(faces(), still) << "hovering slot " << slot;
        clickAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
        EXPECT_TRUE(feedback().isOpen()) << slot;
        EXPECT_FALSE(research().isOpen() || worldOverlay().isOpen() || nav().gotoOpen() || nav().castlesOpen() ||
                     social()->isOpen())
            << slot;
    }
    // Closed again, a button under the pointer lights up as before.
    escape();
    ASSERT_FALSE(feedback().isOpen());
    const rect rb = desk::playPeek::navPart(*ps).researchButton();
    pointAt(int(rb.x + rb.w / 2), int(rb.y + rb.h / 2));
    tick();
    EXPECT_EQ(screen.at(int(rb.x + 3), int(rb.y + 3)), colButtonH);
}

// Each kind of modal the play screen can show: the kit's question over the
// social window, the screen's own dialog, and the window's notice.
struct modalKind {
    const char* name;
    std::function<void()> open;
    std::function<bool()> shown;
};

TEST_F(CoveredInput, UnderEveryModalTheWholeWindowIsDimmedAndNothingLightsOrActsThenOrLater) {
    enterVillage();
    int answered = 0;
    const modalKind kinds[] = {
        {"a kit question over the social window",
         [&] {
             showSocialTab(socChat);
             tick();
             confirm("Block Hale?", "Block", "danger", [&] { ++answered; });
         },
         [&] { return ui().kit.modal.isOpen(); }},
        {"the screen's dialog",
         [&] { ps->ask("Attack anyway?", {"Your empire has marked them."}, {{"Attack", {}}}); },
         [&] { return dlg().isOpen(); }},
        {"the small-screen notice", [&] { g->res.show = true; }, [&] { return g->res.show; }},
    };
    const rect mr = ps->mapRect(*g);
    const int stripX = int(mr.x + 10), stripY = int(mr.y + mr.h - 10);
    auto sum = [](Color c) { return int(c.r) + int(c.g) + int(c.b); };
    pointAt(5, 600);
    tick();
    const int stripBare = sum(screen.at(stripX, stripY));
    ASSERT_GT(stripBare, 30) << "the status strip is bright enough to see it dimmed";
    for (const auto& k : kinds) {
        const bool socialWas = social()->isOpen();
        k.open();
        pointAt(5, 600);
        tick();
        ASSERT_TRUE(k.shown()) << k.name;
        // Every button of the top bar, Worlds to Castles, and the status strip lie under the veil.
        std::vector<Color> still;
        for (int slot : {0, 2, 3, 4, 5, 6, 7}) {
            const rect b = ps->topButton(slot);
            still.push_back(screen.at(int(b.x + 3), int(b.y + 3)));
            EXPECT_LT(still.back().r, colButton.r / 2) << k.name << ": slot " << slot;
        }
        EXPECT_LT(2 * sum(screen.at(stripX, stripY)), stripBare) << k.name << ": the status strip";
        for (std::size_t i = 0; i < 7; ++i) {
            const int slot = std::array{0, 2, 3, 4, 5, 6, 7}[i];
            if (slot == 0) continue;  // Worlds would leave the world
            const rect b = ps->topButton(slot);
            pointAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
            tick();
            EXPECT_EQ(screen.at(int(b.x + 3), int(b.y + 3)), still[i]) << k.name << ": hovering slot " << slot;
            clickAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
            EXPECT_TRUE(k.shown()) << k.name << ": slot " << slot;
        }
        // Escape closes the modal alone; what was clicked under it does not come up afterwards.
        gfx::input().press(gfx::Key::Escape);
        tick();
        gfx::input().release(gfx::Key::Escape);
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_FALSE(k.shown()) << k.name;
        EXPECT_EQ(g->scene, ps) << k.name;
        EXPECT_EQ(social()->isOpen(), socialWas || std::string(k.name).find("social") != std::string::npos)
            << k.name;
        EXPECT_FALSE(research().isOpen() || worldOverlay().isOpen() || nav().gotoOpen() || nav().castlesOpen())
            << k.name;
        closeSocial();
    }
    EXPECT_EQ(answered, 0) << "the question was cancelled, never confirmed";
}

TEST_F(CoveredInput, OpeningTheWorldMapOverAKitQuestionTakesTheQuestionAwayWithTheSocialWindow) {
    enterVillage();
    ASSERT_NO_FATAL_FAILURE(showSocialTab(socChat));
    tick();
    bool answered = false;
    confirm("Delete this message?", "Delete", "danger", [&] { answered = true; });
    tick();
    // Tab is the map's key and the map lies under the question.
    gfx::input().press(gfx::Key::Tab);
    tick();
    gfx::input().release(gfx::Key::Tab);
    tick();
    EXPECT_FALSE(worldOverlay().isOpen());
    ASSERT_TRUE(ui().kit.modal.isOpen());
    ps->openWorldMap();
    tick();
    EXPECT_TRUE(worldOverlay().isOpen());
    EXPECT_FALSE(social()->isOpen());
    EXPECT_FALSE(ui().kit.modal.isOpen()) << "no question of a closed window stays over the map";
    EXPECT_FALSE(answered);
    // Nothing veils the window any more: a button under the pointer lights up.
    const rect rb = desk::playPeek::navPart(*ps).researchButton();
    pointAt(int(rb.x + rb.w / 2), int(rb.y + rb.h / 2));
    tick();
    EXPECT_EQ(screen.at(int(rb.x + 3), int(rb.y + 3)), colButtonH);
}

TEST_F(CoveredInput, EscapeOverTheSocialWindowDropsTheFocusThenClosesItThenLeaves) {
    enterVillage();
    auto escape = [&] {
        gfx::input().press(gfx::Key::Escape);
        tick();
        gfx::input().release(gfx::Key::Escape);
        tick();
    };
    // Enter opens the chat with its field focused; a draft is typed.
    gfx::input().press(gfx::Key::Enter);
    tick();
    gfx::input().release(gfx::Key::Enter);
    gfx::input().typed = U"hello there";
    tick();
    ASSERT_TRUE(social()->isOpen());
    ASSERT_EQ(ui().kit.focus, desk::chatInput);
    ASSERT_EQ(ui().kit.fields[std::string(desk::chatInput)].value, "hello there");
    escape();
    EXPECT_TRUE(ui().kit.focus.empty());
    EXPECT_TRUE(social()->isOpen()) << "the first Escape only drops the focus";
    EXPECT_EQ(g->scene, ps);
    escape();
    EXPECT_FALSE(social()->isOpen());
    EXPECT_EQ(g->scene, ps) << "the second closes the window";
    escape();
    EXPECT_NE(g->scene, ps) << "on the bare map Escape leaves the world";
}

TEST_F(CoveredInput, TheFullVisionBoxKeepsPressesAndTheWheelFromTheMap) {
    enterVillage(true);
    std::int64_t mine = 0;
    const std::int64_t me = session()->myID();
    session()->map().Each([&](const game::Entity& e) {
        if (!mine && e.Class == "unit" && e.Owner == me) mine = e.ID;
    });
    ASSERT_NE(mine, 0);
    selectThing(mine);
    const rect box = ps->visionToggleRect(*g);
    pointAt(int(box.x + box.w - 20), int(box.y + box.h / 2));
    tick();
    const double cell = cam().cell(), cx = cam().cx();
    const std::size_t moves = sent("move_options") + sent("attack_check");
    auto& in = gfx::input();
    in.mouseDown[int(gfx::MouseButton::Right)] = true;
    in.mouseHeld[int(gfx::MouseButton::Right)] = 1;
    tick();
    in.mouseHeld.fill(0);
    in.wheelY = 1;
    tick();
    EXPECT_EQ(cam().cell(), cell);
    EXPECT_EQ(cam().cx(), cx);
    EXPECT_FALSE(dlg().isOpen());
    EXPECT_EQ(notices().toast().text, "");
    EXPECT_EQ(sent("move_options") + sent("attack_check"), moves);
    // Beside the box the wheel zooms the map.
    pointAt(int(box.x + box.w + 40), int(box.y + box.h / 2));
    in.wheelY = 1;
    tick();
    EXPECT_GT(cam().cell(), cell);
}

TEST_F(CoveredInput, TabOpensTheWorldMapOnlyWhileNothingTypes) {
    enterVillage();
    auto tab = [&] {
        gfx::input().press(gfx::Key::Tab);
        tick();
        gfx::input().release(gfx::Key::Tab);
        tick();
        const bool opened = worldOverlay().isOpen();
        if (opened) {
            gfx::input().press(gfx::Key::Tab);
            tick();
            gfx::input().release(gfx::Key::Tab);
            tick();
        }
        return opened;
    };
    ui().kit.modal = modalState{.text = "Leave the empire?"};
    const bool withModal = tab();
    ui().kit.modal.reset();
    EXPECT_FALSE(withModal) << "a kit modal is open";
    // The chat's input keeps the key while the social window is open...
    gfx::input().press(gfx::Key::Enter);
    tick();
    gfx::input().release(gfx::Key::Enter);
    ASSERT_TRUE(social()->isOpen());
    ASSERT_EQ(ui().kit.focus, desk::chatInput);
    EXPECT_FALSE(tab());
    // ...and once the window is closed Tab is the map's again.
    ASSERT_NO_FATAL_FAILURE(closeSocial());
    EXPECT_TRUE(tab());
    ui().kit.focus.clear();
}

}  // namespace
}  // namespace playtest
