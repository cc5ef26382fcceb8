/*
 * Stands between the start of the program and the next scene, and asks for an access password
 * where the server wants one. A first check runs on a worker, and its posted result either shows
 * the next scene or opens the form. Submitting the form runs a second request the same way, which
 * stores the pass it receives before moving on. The flags checking and busy keep input from
 * starting a request while one is under way.
 */
#include "desk/screens/access_scene.hpp"

#include <chrono>

#include "core/auth/access.hpp"
#include "core/auth/account.hpp"
#include "core/auth/secrets.hpp"
#include "desk/chain.hpp"
#include "desk/friendly.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

namespace gfx = platform::gfx;
using namespace std::chrono_literals;

accessScene::accessScene(Game& g, sceneMaker n) : next(std::move(n)), loginURL(g.sess.LoginURL) {
    pass.label = "Access password";
    pass.masked = true;
    pass.max = 128;
    pass.focused = true;
}

// start is called here and not in the constructor, because weak_from_this gives nothing until
// make_shared has finished.
std::shared_ptr<accessScene> newAccessScene(Game& g, sceneMaker next, bool force) {
    auto s = std::make_shared<accessScene>(g, std::move(next));
    s->start(g, force);
    return s;
}

// The gate is skipped when pictures are being taken or when there is no login address to ask.
scenePtr withAccessGate(Game& g, sceneMaker next) {
    if (g.cfg.ShotDir.empty() && !g.sess.LoginURL.empty()) return newAccessScene(g, std::move(next), false);
    return next();
}

// With force, the pass on disk and the one in memory are both dropped, so the check goes out
// without a pass and the form can appear again.
void accessScene::start(Game& g, bool force) {
    checking = true;
    if (force) {
        auth::ClearAccess(g.cfg.StateDir);
        auth::SetAccessPass("");
    }
    auto post = g.poster();
    // The scene may be gone before the answer comes, so the worker holds no owning reference and
    // the callback asks stillCurrent first.
    std::weak_ptr<accessScene> self = weak_from_this();
    Game* gp = &g;
    auto st = platform::go([=, url = loginURL, dir = g.cfg.StateDir] {
        // Opening the saved pass asks the desktop's key store: never on the frame loop.
        std::string saved;
        if (!force) {
            saved = auth::LoadAccess(dir, url);
            // The check already carries the pass this computer holds.
            auth::SetAccessPass(saved);
        }
        // A stored pass is enough to go on even if the server says one is required; the form is
        // for a computer that holds none.
        const bool havePass = !saved.empty();
        auth::Client c{.BaseURL = url, .Version = clientVersion};
        auto need = auth::AccessRequired(c, platform::Context::background().withTimeout(15s));
        post([=] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            // A failed check lets the player through: a server that wants a pass says so later.
            if (!need || !*need || havePass) gp->show(s->next());
            else s->checking = false;
        });
    });
    // As a failed check: the player goes through, once this screen is shown.
    if (!st)
        post([=] {
            if (auto s = stillCurrent(self, *gp)) gp->show(s->next());
        });
}

void accessScene::update(Game& g) {
    if (checking) return;
    // The form has a single field, so focus is put back on each update.
    pass.focused = true;
    // The field is updated first, so text it takes in this frame is there when Enter submits.
    pass.update();
    auto& in = gfx::input();
    if (in.justPressed(gfx::Key::Enter) || in.justPressed(gfx::Key::NumpadEnter)) submit(g);
}

void accessScene::submit(Game& g) {
    // Spaces around the password are dropped, and a field of nothing but spaces sends no request.
    const std::string typed = trimSpace(pass.value);
    if (typed.empty() || busy || checking) return;
    busy = true;
    status = "Checking...";
    statusBad = false;
    auto post = g.poster();
    std::weak_ptr<accessScene> self = weak_from_this();
    Game* gp = &g;
    auto st = platform::go([=, url = loginURL, dir = g.cfg.StateDir] {
        auth::Client c{.BaseURL = url, .Version = clientVersion};
        auto got = auth::RequestAccess(c, platform::Context::background().withTimeout(30s), typed);
        if (got) {
            // Set on the worker before the callback is posted, so the next scene is built with the
            // pass in place. This happens even if the player has left this screen.
            auth::SetAccessPass(*got);
            // A pass that cannot be kept still holds for this run.
            (void)auth::SaveAccess(dir, url, *got);
        }
        post([=] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            s->busy = false;
            if (!got) {
                s->status = friendly(got.error());
                s->statusBad = true;
                // The refused entry is cleared, ready for another try.
                s->pass.value.clear();
                return;
            }
            gp->show(s->next());
        });
    });
    // Without a worker no callback will come, so busy is released here or the form would stay
    // locked.
    if (!st) {
        busy = false;
        status = friendly(st.error());
        statusBad = true;
    }
}

namespace {
// The panel's top left corner in g's window: it stands in the middle.
double accessPanelX(const Game& g) { return (g.w - 480) / 2.0; }
double accessPanelY(const Game& g) { return (g.h - 330) / 2.0; }
}  // namespace

// Measured from the panel's corner, so it follows the window: at 1280 by 720 the panel starts at
// (400, 195) and the button at (430, 405).
rect accessScene::continueButton(const Game& g) { return {accessPanelX(g) + 30, accessPanelY(g) + 210, 420, 42}; }

void accessScene::draw(Game& g, Image& dst) {
    const double x = accessPanelX(g), y = accessPanelY(g);
    fillRect(dst, x, y, 480, 330, colPanel);
    strokeRect(dst, x, y, 480, 330, 1, colLine);
    centredText(dst, "Quorvane", x, 480, y + 28, 40, colGold);
    if (checking) {
        centredText(dst, "Connecting...", x, 480, y + 150, 18, colDim);
        return;
    }
    centredText(dst, "This game is for invited testers", x, 480, y + 92, 18, colDim);
    pass.draw(dst, {x + 30, y + 150, 420, 38}, caretBlink(g));
    // The button is enabled under the same conditions that submit tests, which Enter reaches
    // without the button.
    if (button(dst, continueButton(g), "Continue", !busy && !trimSpace(pass.value).empty())) submit(g);
    drawWrapped(dst, status, x + 30, y + 264, 420, 14, 18, statusBad ? colBad : colDim);
    centredText(dst, "Enter the access password you were given. This device will not ask again.", 0, g.w, g.h - 26,
                12, colDim);
}

}  // namespace desk
