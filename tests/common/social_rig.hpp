// The play screen in the village with the social window at hand: keys,
// clicks at window places, and the signed-in account's rights.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/shots.hpp"
#include "core/auth/account.hpp"
#include "desk/social/tab_widgets.hpp"
#include "desk/ui/kit.hpp"
#include "common/play_rig.hpp"
#include "desk/ui/context.hpp"
#include "desk/social/social_peek.hpp"
#include "desk/play/play_peek.hpp"

namespace socialtest {

using namespace playtest;

class Social : public Play {
protected:
    void SetUp() override {
        Play::SetUp();
        hooks.keep(desk::rightClicked);
    }
    // Enters and waits until the world answered the welcome question too: frames
    // of its round (a fresh player record) must not undo what a test then sets.
    // The camera has found the castle by then, so what is in sight is known.
    void enterVillage() {
        enter();
        ASSERT_TRUE(until([&] {
            return connected() && ps->player() && session()->catalog() && welcome()->state().doc && cam().centered();
        }));
    }
    // Leaves the world and comes in again: a fresh visit, the world as it was left.
    void enterAgain() {
        ASSERT_NO_FATAL_FAILURE(leave());
        enterVillage();
    }
    void key(gfx::Key k) {
        gfx::input().press(k);
        tick();
        gfx::input().release(k);
        tick();
    }
    // The account: a moderator of this world has two-factor sign-in on and role level 1 here.
    void signedInAs(bool twoFactor, std::int64_t level, bool super = false) {
        auto a = std::make_shared<auth::Account>();
        a->TwoFactor = twoFactor;
        a->Roles.SuperAdmin = super;
        if (level > 0) a->Roles.Worlds[w.ID] = level;
        g->me = a;
    }
    // Opens the window on the chat and waits for the channel's first page.
    void openChat() {
        ASSERT_NO_FATAL_FAILURE(showSocialTab(desk::socChat));
        ASSERT_TRUE(until([&] {
            const auto& c = desk::socialPeek::chat(*social());
            return c.msgs.contains("global") && !c.zones.empty();
        }));
    }
    // The window's status line and how many lines it has said so far.
    const desk::socialState& status() const { return desk::socialPeek::soc(*social()); }
    // Runs act and waits until the window says a line after it; that line.
    std::string saidAfter(const std::function<void()>& act) {
        const std::uint64_t before = status().said;
        act();
        EXPECT_TRUE(until([&] { return status().said > before; })) << "nothing said";
        return status().msg;
    }
    // Clicks a button of the window, the tab's pane turned down to it with the wheel when it is out of view.
    void clickSocialButton(const std::string& label) {
        if (!desk::ui().paneButtons.find(label)) tick();
        (void)until(
            [&] {
                if (desk::ui().paneButtons.find(label)) return true;
                const desk::rect r = social()->socialRect(*g);
                pointAt(int(r.x + r.w / 2), int(r.y + r.h / 2));
                gfx::input().wheelY = -1;
                return false;
            },
            std::chrono::seconds(10));
        clickButton(label);
    }
    // Where the window's tabs draw.
    desk::rect body() const { return desk::socialWindow::socialBody(social()->socialRect(*g)); }
    // The chat's lines pane (a channel without its notice band, no error line, no emoji).
    desk::rect chatLines() const { return desk::socialChat::linesIn(body()); }
    // The middle of the report mark at the right end of a pane's rows.
    static int reportMarkX(const desk::rect& pane) {
        const desk::rect mark = desk::socialWindow::reportMarkIn(desk::paneContent(pane));
        return int(mark.x + mark.w / 2);
    }
    // The n-th button (0 first, in the order drawn) with this label the last frame drew, its middle in the body.
    std::optional<desk::rect> drawn(const std::string& label, std::size_t n = 0) const {
        const desk::rect b = body();
        std::size_t seen = 0;
        for (const auto& [l, r] : desk::ui().paneButtons.last)
            if (l == label && b.has(int(r.x + r.w / 2), int(r.y + r.h / 2)) && seen++ == n) return r;
        return std::nullopt;
    }
    // The tab's pane turned to its top with the wheel.
    void wheelToTop() {
        const desk::rect b = body();
        pointAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
        gfx::input().wheelY = 1000;
        tick();
    }
    // Clicks that button in the tab (not the tab band's button of the same word),
    // the pane wheeled to its top, then down until it shows (a label may stand
    // on several rows, as each invitation's Accept).
    void clickInTab(const std::string& label, std::size_t n = 0) {
        wheelToTop();
        const desk::rect b = body();
        ASSERT_TRUE(until([&] {
            if (drawn(label, n)) return true;
            pointAt(int(b.x + b.w / 2), int(b.y + b.h / 2));
            gfx::input().wheelY = -1;
            return false;
        })) << "no button " << label << " #" << n;
        const desk::rect r = *drawn(label, n);
        clickAt(int(r.x + r.w / 2), int(r.y + r.h / 2));
    }
    // Gives the kit field id the keyboard with a click on it (the tab's pane
    // turned down to it when it is out of view), then types text over it.
    void fillField(std::string_view id, const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(focusField(id));
        retype(text);
        tick();
    }
    // The tab's pane is turned down with the wheel, then up, until the field is in view.
    void focusField(std::string_view id) {
        if (ui().kit.focus == id) return;
        const std::string label(id);
        if (!desk::ui().paneButtons.find(label)) tick();
        for (int dir : {-1, 1}) {
            for (int notch = 0; notch < 80 && !desk::ui().paneButtons.find(label); ++notch) {
                const desk::rect r = social()->socialRect(*g);
                pointAt(int(r.x + r.w / 2), int(r.y + r.h / 2));
                gfx::input().wheelY = dir;
                tick();
                tick();
            }
        }
        ASSERT_NO_FATAL_FAILURE(clickButton(label));
        ASSERT_EQ(ui().kit.focus, id) << "the click did not give it the keyboard";
    }
    // Puts text in the text area the tab shows: a click on the area, then keys.
    void writeText(const std::string& text) {
        ASSERT_NO_FATAL_FAILURE(clickSocialButton(std::string(desk::socTextArea)));
        retype(text);
    }
    // The cursor rests at (x, y) for the marks and hovers.
    void pointAt(int x, int y) {
        gfx::input().mouseX = x;
        gfx::input().mouseY = y;
    }
    std::size_t requestsTo(const std::string& path) { return srv.requests(path).size(); }
    // Puts text in the chat's input as a player does: Enter with nothing else
    // holding the keyboard gives it the input, then the keys.
    void type(const std::string& text) {
        if (ui().kit.focus != desk::chatInput) key(gfx::Key::Enter);
        ASSERT_EQ(ui().kit.focus, desk::chatInput) << "the chat's input did not take the keyboard";
        retype(text);
        tick();
    }
    void shoot(const std::string& name) { qvtest::shoot(screen, name); }
};

}  // namespace socialtest
