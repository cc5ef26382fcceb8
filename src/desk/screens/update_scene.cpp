/*
 * Runs the update from the first check to the installed file, as a screen placed in front of the
 * one that next makes. check() looks up the newest release in the background and then goes on to
 * download(), to a question, or to next(). download() fetches the file, applies it and quits the
 * game, and its errors go to failed(). The phase field decides what draw() shows and which buttons
 * exist. Background tasks reach the scene through posted callbacks, except for the two atomic
 * progress counters.
 */
#include "desk/screens/update_scene.hpp"

#include <cstdio>

#include "core/update/install.hpp"
#include "desk/chain.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

using namespace std::chrono_literals;

// These hooks start out as the real channel functions. check() and download() copy the ones their
// background task calls before starting it, so replacing a hook does not affect a task already
// running.
std::function<std::vector<update::Key>()> updateKeys = [] { return update::DecodeKeys(update::PublicKeys()); };
std::function<platform::Expect<update::Manifest>(const platform::Context&, std::string_view,
                                                 const std::vector<update::Key>&)>
    updateLatest = update::Latest;
std::function<platform::Expect<std::string>()> updateNewPath = update::NewFilePath;
std::function<platform::Status(const std::string&)> updateApply = update::Apply;
std::function<platform::Status(const platform::Context&, std::string_view, const update::Manifest&,
                               const std::string&, const update::Progress&)>
    updateDownload = update::Download;

scenePtr startUpdateScene(Game& g, sceneMaker next, bool confirmed) {
    // With updates off no update screen is made at all, and the caller gets the following scene
    // directly.
    if (!updatesOn(g)) return next();
    auto s = std::make_shared<updateScene>();
    s->next = std::move(next);
    s->confirmed = confirmed;
    s->check(g);
    return s;
}

// Not confirmed: an optional release is still installed without a question, but a mandatory one
// waits for the Update button.
scenePtr withUpdate(Game& g, sceneMaker next) { return startUpdateScene(g, std::move(next), false); }

scenePtr withUpdateConfirmed(Game& g, sceneMaker next) { return startUpdateScene(g, std::move(next), true); }

// Runs once before the screen is shown, and again from draw() after "Try again". It does not reset
// fails, so the count of failed installs carries over from one attempt to the next.
void updateScene::check(Game& g) {
    phase = looking;
    msg.clear();
    auto keys = updateKeys();
    const std::int64_t build = BuildNumber();
    const std::string base = g.cfg.Server;
    auto post = g.poster();
    std::weak_ptr<updateScene> self = weak_from_this();
    Game* gp = &g;
    auto latest = updateLatest;
    auto st = platform::go([=] {
        auto res = latest(platform::Context::background().withTimeout(8s), base, keys);
        post([=, res = std::move(res)] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            if (res && res->Newer(build)) {
                s->m = *res;
                s->mandatory = res->Mandatory(build);
                // Only a mandatory release that nobody has agreed to yet stops at the question.
                // After "Try again" confirmed is set, so the repeated check goes straight on to
                // the download.
                if (!s->mandatory || s->confirmed) s->download(*gp);
                else s->phase = asking;
                return;
            }
            // A failed check is silent: a build that is too old is caught later.
            gp->show(s->next());
        });
    });
    // As a failed check: the game goes on, once this screen is shown.
    if (!st)
        post([=] {
            if (auto s = stillCurrent(self, *gp)) gp->show(s->next());
        });
}

void updateScene::download(Game& g) {
    phase = downloading;
    msg.clear();
    done = 0;
    // The manifest's size serves as the total until the first progress report brings its own.
    total = m.Size;
    const std::string base = g.cfg.Server;
    const update::Manifest man = m;
    auto post = g.poster();
    std::weak_ptr<updateScene> self = weak_from_this();
    std::weak_ptr<updateScene> counts = weak_from_this();
    Game* gp = &g;
    auto newPath = updateNewPath;
    auto fetch = updateDownload;
    auto st = platform::go([=] {
        auto path = newPath();
        platform::Status st;
        if (!path) {
            st = platform::fail(path.error());
        } else {
            st = fetch(platform::Context::background().withTimeout(15min), base, man, *path,
                       [counts](std::int64_t d, std::int64_t t) {
                           // Progress is reported while the fetch runs in the background task, so
                           // it goes straight into the atomics and skips post. The weak pointer
                           // keeps a long download from holding on to a screen that was left.
                           if (auto s = counts.lock()) {
                               s->done.store(d);
                               s->total.store(t);
                           }
                       });
        }
        const std::string where = path ? *path : std::string();
        post([=] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            if (!st) return s->failed(*gp, st.error());
            s->phase = installing;
            // The file is applied only if the screen is still current, so leaving it during the
            // download also cancels the install. The game quits only after the apply has
            // succeeded.
            if (auto ap = updateApply(where); !ap) return s->failed(*gp, ap.error());
            gp->quit = true;
        });
    });
    // Unlike in check(), the failure can be handled at once: download() is called from a posted
    // callback or from draw(), when this screen is already showing.
    if (!st) failed(g, st.error());
}

// Splits failures by kind of release. An optional one leaves a note and lets the game go on with
// next(); a mandatory one keeps the player on this screen.
void updateScene::failed(Game& g, const platform::Error& err) {
    const std::string text = "The update to version " + m.Display() + " could not be installed: " + err.text();
    if (mandatory) {
        ++fails;
        // With updateRetries at 3, failures one to three offer "Try again" and the fourth gives
        // up, which makes one first attempt and three retries.
        phase = fails > updateRetries ? gaveUp : failedPhase;
        msg = text;
        return;
    }
    g.note = text + " The game goes on with the version you have and will try again next time.";
    g.show(next());
}

void updateScene::update(Game& g) {
    // Escape quits only after a failure; during a download or at the question it does nothing.
    if ((phase == failedPhase || phase == gaveUp) && platform::gfx::input().justPressed(platform::gfx::Key::Escape))
        g.quit = true;
}

void updateScene::draw(Game& g, Image& dst) {
    const double x = (g.w - 520) / 2.0, y = (g.h - 250) / 2.0;
    fillRect(dst, x, y, 520, 250, colPanel);
    strokeRect(dst, x, y, 520, 250, 1, colLine);
    centredText(dst, "Quorvane", x, 520, y + 24, 40, colGold);
    switch (phase) {
    case looking:
        centredText(dst, "Looking for a newer version...", x, 520, y + 110, 18, colDim);
        break;
    case downloading:
    case installing: {
        centredText(dst, "Updating to version " + m.Display(), x, 520, y + 90, 20, colText);
        if (!m.Notes.empty()) drawWrapped(dst, m.Notes, x + 30, y + 122, 460, 14, 18, colDim, 2);
        fillRect(dst, x + 30, y + 176, 460, 18, colBG);
        strokeRect(dst, x + 30, y + 176, 460, 18, 1, colLine);
        // The two counters are read separately while the task may be writing them, so done is
        // clamped to 0..total to keep the bar inside its frame. The width is 458 because the frame
        // takes one pixel on each side: 250 of 1000 bytes fill 114.5. A total of zero draws no bar
        // and avoids the division.
        const std::int64_t t = total.load(), d = std::clamp<std::int64_t>(done.load(), 0, std::max<std::int64_t>(t, 0));
        if (t > 0) fillRect(dst, x + 31, y + 177, static_cast<double>(d) * 458 / static_cast<double>(t), 16, colGold);
        drawText(dst, phase == installing ? "Installing..." : "Downloading...", x + 30, y + 200, 13, colDim);
        break;
    }
    case failedPhase:
        drawWrapped(dst, msg, x + 30, y + 90, 460, 14, 18, colBad);
        drawText(dst, "This version of the game can no longer be used until it is updated.", x + 30, y + 170, 13,
                 colDim);
        if (buttonColored(dst, {x + 30, y + 196, 200, 36}, "Try again", true, colButton, colButtonH)) {
            // Pressing the button counts as agreement. The check runs again instead of only the
            // download, so a manifest published meanwhile is picked up.
            confirmed = true;
            check(g);
        }
        if (buttonColored(dst, {x + 290, y + 196, 200, 36}, "Quit", true, colButton, colButtonH)) g.quit = true;
        break;
    case asking:
        centredText(dst, "Your game is out of date", x, 520, y + 84, 22, colGold);
        drawWrapped(dst, "This version of Quorvane must be updated to version " + m.Display() + " before you can play.",
                    x + 30, y + 122, 460, 15, 20, colText);
        if (greenButton(dst, {x + 340, y + 196, 150, 36}, "Update", true)) {
            confirmed = true;
            download(g);
        }
        if (buttonColored(dst, {x + 178, y + 196, 150, 36}, "Quit", true, colButton, colButtonH)) g.quit = true;
        break;
    case gaveUp:
        centredText(dst, "Unable to download update", x, 520, y + 100, 22, colBad);
        drawWrapped(dst,
                    "The update could not be downloaded or installed. This game cannot be used until it is updated: "
                    "try again later.",
                    x + 30, y + 140, 460, 14, 18, colDim);
        if (buttonColored(dst, {x + 340, y + 196, 150, 36}, "Quit", true, colButton, colButtonH)) g.quit = true;
        break;
    }
}

// The stub screen draws its version line with the same 14 and 26 written out, so a change here has
// to be repeated there to keep the line in one place.
std::pair<double, double> versionCorner(const Game& g) { return {14, g.h - 26.0}; }

void drawVersionCorner(const Game& g, Image& dst) {
    auto [x, y] = versionCorner(g);
    drawText(dst, versionText(), x, y, 12, colDim);
}

}  // namespace desk
