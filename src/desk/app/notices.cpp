// The two notices drawn over every screen: the small-screen notice and the
// out-of-date notice.
#include <cstdio>

#include "desk/chain.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/update_scene.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"
#include "desk/game.hpp"
#include "desk/prefs.hpp"
#include "platform/gfx/app.hpp"
#include "platform/gfx/input.hpp"
#include "platform/clock.hpp"

namespace desk {

namespace gfx = platform::gfx;
using namespace std::chrono_literals;

std::function<void(int&, int&)> monitorSizeHook = [](int& w, int& h) { gfx::monitorSize(w, h); };

void Game::checkResolution() {
    // The screen is judged once per Game, even when its size cannot be read.
    if (res.checked) return;
    res.checked = true;
    if (!cfg.ShotDir.empty() || loadPrefs(cfg.StateDir).ResNoticeOff) return;
    int mw = 0, mh = 0;
    monitorSizeHook(mw, mh);
    if (mw <= 0 || mh <= 0) return;
    // Both sides must reach the limit: 1920 x 1080 passes, while 1920 x 800 brings up the notice.
    if (mw >= 1600 && mh >= 900) return;
    res.show = true;
    res.w = mw;
    res.h = mh;
}

// Returns true also on the call that closes the notice, so the caller can tell that the key press
// was used here.
bool Game::updateResNotice() {
    if (!res.show) return false;
    auto& in = gfx::input();
    if (in.justPressed(gfx::Key::Escape) || in.justPressed(gfx::Key::Enter)) res.show = false;
    return true;
}

// Hands back the panel's top left corner in x and y for placing the buttons; a 1280 x 720 window
// gives 380 and 245.
static void noticePanel(Image& dst, int W, int H, std::uint8_t shade, const char* title, const std::string& msg,
                        double msgY, double& x, double& y) {
    fillRect(dst, 0, 0, W, H, Color{0, 0, 0, shade});
    x = (W - 520) / 2.0;
    y = (H - 230) / 2.0;
    fillRect(dst, x, y, 520, 230, colPanel);
    strokeRect(dst, x, y, 520, 230, 2, colGold);
    drawText(dst, title, x + 24, y + 18, 24, colGold);
    double ly = y + msgY;
    for (const auto& line : wrap(msg, 15, 472)) {
        drawText(dst, line, x + 24, ly, 15, colText);
        ly += 21;
    }
}

void Game::drawResNotice(Image& dst) {
    if (!res.show) return;
    char msg[256];
    std::snprintf(msg, sizeof msg,
                  "Your screen resolution is %d x %d. Quorvane is recommended on a screen of at least %d x %d. You "
                  "can still play, but the windows of the game may feel cramped.",
                  res.w, res.h, 1600, 900);
    double x, y;
    // A "Do not show again" that could not be written says so here, the one place shown.
    noticePanel(dst, w, h, 0xb0, "Screen resolution", res.notSaved ? std::string(prefsNotSaved) : msg, 62, x, y);
    // Drawing a button also reports its click, so the notice's state changes during drawing.
    if (button(dst, {x + 396, y + 176, 100, 36}, "OK", true)) res.show = false;
    if (!res.notSaved && button(dst, {x + 194, y + 176, 190, 36}, "Do not show again", true)) {
        // Loaded afresh so that saving changes this one setting and keeps the others as stored.
        auto p = loadPrefs(cfg.StateDir);
        p.ResNoticeOff = true;
        res.notSaved = !p.save(cfg.StateDir);
        // A failed save keeps the panel open with the error text and without this button; OK still
        // closes it.
        res.show = res.notSaved;
    }
}

void Game::showOutdated() {
    if (cfg.ShotDir.empty()) old.show = true;
}

void Game::drawOutdated(Image& dst) {
    if (!old.show) return;
    double x, y;
    noticePanel(dst, w, h, 208, "Your game is out of date",
                "This version of Quorvane can no longer be used with the servers. Update to the newest version to "
                "go on playing.",
                66, x, y);
    if (greenButton(dst, {x + 366, y + 176, 130, 36}, "Update", true)) {
        // Left set, the notice would go on covering the update screen, and pollUpdate would stay
        // off.
        old.show = false;
        startUpdate(*this);
    }
    if (button(dst, {x + 224, y + 176, 130, 36}, "Quit", true)) quit = true;
}

void Game::pollUpdate() {
    if (old.show || poll.busy || !updatesOn(*this)) return;
    if (std::dynamic_pointer_cast<updateScene>(scene)) return;
    const auto now = platform::steadyNow();
    // The first poll comes 20 seconds after the first frame that may poll.
    if (!poll.started) {
        poll.started = true;
        // Backdated so that 20 seconds are missing from a full interval; the test below first
        // succeeds when they have passed.
        poll.at = now - updatePollEvery + 20s;
    }
    if (now - poll.at < updatePollEvery) return;
    poll.busy = true;
    poll.at = now;
    // The task works on copies and leaves Game alone; only the function handed to post touches it.
    auto keys = updateKeys();
    const std::int64_t build = BuildNumber();
    const std::string base = cfg.Server;
    auto post = poster();
    auto latest = updateLatest;
    Game* gp = this;
    auto st = platform::go([=] {
        auto res = latest(platform::Context::background().withTimeout(8s), base, keys);
        post([=, res = std::move(res)] {
            gp->poll.busy = false;
            // Build 5 with Version 9 and MinVersion 7 brings the notice; with MinVersion 5 the
            // update is optional and nothing is shown.
            if (res && res->Newer(build) && res->Mandatory(build)) gp->showOutdated();
        });
    });
    // As a check that failed: quiet, and tried again at the next poll rather than never.
    if (!st) poll.busy = false;
}

}  // namespace desk
