// Test rig for the widget kit (frames driven by synthetic input on an
// offscreen image) and a small demo screen built with the kit.
#pragma once
#include <chrono>
#include <functional>
#include <string>

#include "common/fake_clock.hpp"
#include "common/hooks.hpp"
#include "desk/ui/draw.hpp"
#include "desk/ui/editor.hpp"
#include "desk/game.hpp"
#include "desk/ui/kit.hpp"
#include "desk/ui/modal.hpp"
#include "desk/ui/rich.hpp"
#include "desk/ui/textarea.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"
#include "common/fresh_ui.hpp"

namespace kittest {

using namespace desk;
namespace gfx = platform::gfx;

inline std::string fakeClip;

// Puts the kit, the input, the click, the clock and the clipboard in a known
// state while it lives; the clock and the clipboard hooks go back afterwards.
struct kitWorld {
    qvtest::FreshUI freshUI;
    qvtest::FakeClock clock;  // an even half second, so the caret shows
    qvtest::ScopedHooks hooks;

    kitWorld() {
        gfx::input() = gfx::Input{};
        fakeClip.clear();
        ui().clipGet = [] { return fakeClip; };
        ui().clipSet = [](std::string_view s) { fakeClip = std::string(s); };
    }
};

// One screen's tick and frame as the frame loop runs them: click capture, kit
// update, host update; host draw, kit frame end, dialog; then the input moves
// on (held keys count up, one-tick events clear, a tapped button is released).
struct rig {
    Image img{800, 600};
    std::function<void()> update;        // host keys, after the kit's
    std::function<void(Image&)> draw;    // panes and widgets
    bool holdMouse = false;              // keep the left button down after a click

    void frame() {
        captureClick();
        ui().kit.update();
        if (update) update();
        img.fill(colBG);
        if (draw) draw(img);
        ui().kit.endFrame();
        drawModal(img, img.width(), img.height());
        desk::endFrame();
        auto& in = gfx::input();
        in.endTick();
        for (auto& h : in.held)
            if (h > 0) ++h;
        auto& left = in.mouseHeld[int(gfx::MouseButton::Left)];
        left = holdMouse && left > 0 ? left + 1 : 0;
    }
    // A left click at (x, y) seen by the next frame.
    void click(int x, int y) { gfx::input().click(x, y); }
    void type(std::u32string s) { gfx::input().typed = std::move(s); }
    void press(gfx::Key k) { gfx::input().press(k); }
    void release(gfx::Key k) { gfx::input().release(k); }
    // Presses k (with modifiers held) for one frame.
    void tap(gfx::Key k, std::initializer_list<gfx::Key> mods = {}) {
        for (auto m : mods) press(m);
        press(k);
        frame();
        release(k);
        for (auto m : mods) release(m);
    }
};

// A screen that shows what the kit draws: a form pane with a focused field, a
// masked field, a checkbox and buttons, a scrolling list pane, and a dialog
// that the Delete button opens.
class kitDemo : public scene {
public:
    std::string status;
    bool deleted = false;
    textArea notes{"Notes wrap softly at the area's width, and a very long line of text goes on to the next row.\nA second paragraph."};
    std::vector<double> spark{3, 5, 4, 8, 6, 9, 7, 12, 10, 11};
    std::vector<std::int64_t> chartT{0, 60'000, 120'000, 180'000, 240'000, 300'000};
    std::vector<chartSeries> chartS{{"online", {12, 18, 15, 24, 30, 27}, std::nullopt},
                                    {"queued", {2, 0, 4, 9, 3, 1}, std::nullopt}};

    void update(Game&) override {
        ui().kit.update();
        if (ui().kit.modal) return;  // the dialog has the keys
        if (gfx::input().justPressed(gfx::Key::Escape) && !ui().kit.focus.empty()) ui().kit.focus.clear();
        if (ui().kit.submitted("demo.name")) status = "Saved " + ui().kit.value("demo.name") + ".";
    }

    void draw(Game& g, Image& dst) override {
        ui().coordGo = [this](int x, int y) {
            status = "Map centred on " + std::to_string(x) + "," + std::to_string(y) + ".";
        };
        fillRect(dst, 0, 0, g.w, 56, colPanel);
        drawText(dst, "Kit demo", 20, 14, 24, colGold);
        // A plain button of the screen: disabled while a dialog is open.
        if (button(dst, {g.w - 140.0, 10, 120, 36}, "Back", !ui().kit.modal)) status = "Back pressed.";

        auto p = beginPane(dst, "demo.form", {20, 72, 600, g.h - 92.0});
        fillRect(dst, p.clip.x, p.clip.y, p.clip.w, p.clip.h, colPanel);
        p.h2("Account");
        p.body("Change the name shown to other players. Press Enter in the name box to save it.");
        p.input("demo.name", "Display name", 260, 32);
        auto& pass = p.input("demo.pass", "Password", 260, 64);
        pass.masked = true;
        p.checkbox("demo.mail", "Send me the weekly digest", true);
        p.gap(4);
        p.lower(0);
        if (p.button("Save", true, "good")) status = "Saved " + ui().kit.value("demo.name") + ".";
        if (p.button("Delete account", true, "danger"))
            ask("Delete the account \"" + ui().kit.value("demo.name") + "\"? This cannot be undone.", "Delete",
                "danger", true, "Reason", [this](bool ok, const std::string&) { deleted = ok; });
        p.button("Disabled", false);
        p.link("Privacy policy");
        p.status(status, false);
        p.h3("Details");
        p.kv("Joined", "2024-03-01 18:22");
        p.kv("Worlds", "Elmreach, Saltmarsh, Umberfall and a long list of others that wraps onto a second line");
        p.body("Meet at {12,-7}. Names in every script: Ελλάδα, Россия, مرحبا, Cafe\u0301.");
        p.nl();
        rect ta = p.place(560, 84);
        notes.focused = false;
        notes.draw(p.dst, ta, false);
        p.tag("admin", colGold);
        p.tag("verified", colGood);
        p.label("3 warnings", colBad);
        p.end();

        auto q = beginPane(dst, "demo.list", {640, 72, g.w - 660.0, g.h - 92.0});
        fillRect(dst, q.clip.x, q.clip.y, q.clip.w, q.clip.h, colPanel);
        q.h3("Players");
        static const std::vector<std::string> heads{"Name", "Notes", ""};
        static const std::vector<double> fr{0.3, 0.45, 0.25};
        static const std::vector<trow> rows{
            {{ct("Ada"), ct("Holds three castles on the northern coast and trades iron"), cb("Kick", "danger")}},
            {{ct("Bertram"), cc("away", colDim), cb("Invite", "good")}, true},
            {{cc("Corvin", colBad), ct("banned"), cb("Lift")}, false, true},
            {{ct("3 more players are hidden by the filter.")}, false, false, true},
        };
        if (auto c = q.table(heads, fr, rows); c.row >= 0)
            status = "Row " + std::to_string(c.row) + ", column " + std::to_string(c.col) + ".";
        static const std::vector<opt> regions{{"eu", "Europe"}, {"us", "Americas"}, {"as", "Asia"}};
        q.gap(6);
        q.dropdown("demo.region", "Region", regions, "eu");
        q.nl();
        q.label("Load", colDim);
        q.meter(0.62, 160, colGood);
        q.spark(spark, 120);
        q.nl();
        q.chart("Players online", chartT, chartS, [](double v) { return std::to_string(int(v)); }, 10);
        q.h3("Recent activity");
        for (int i = 1; i <= 40; ++i) q.body("Entry " + std::to_string(i) + ": a castle changed hands.");
        q.end();

        ui().coordGo = nullptr;
        ui().kit.endFrame();
        drawModal(dst, g.w, g.h);
    }
};

}  // namespace kittest
