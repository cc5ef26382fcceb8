/*
 * Signs a player in with a saved token and shows a small waiting panel meanwhile. The factories
 * create the scene and call start(), which hands the slow work to a background task; that task
 * works on copies and changes the scene or the game only through posted callbacks. Each callback
 * first asks stillCurrent for the scene and does nothing without it. A successful answer leads to
 * the home screen, and every failure leads to the sign-in screen.
 */
#include "desk/screens/resume_scene.hpp"

#include <chrono>

#include "core/auth/device.hpp"
#include "core/auth/secrets.hpp"
#include "desk/chain.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "desk/friendly.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"

namespace desk {

using namespace std::chrono_literals;

std::shared_ptr<resumeScene> newResumeScene(Game& g, auth::Saved saved) {
    auto s = std::make_shared<resumeScene>(std::move(saved));
    // start() takes a weak pointer to the scene, which works only once a shared_ptr owns it, so
    // this call cannot move into the constructor.
    s->start(g);
    return s;
}

std::shared_ptr<resumeScene> newResumeScene(Game& g) {
    auto s = std::make_shared<resumeScene>();
    s->start(g);
    return s;
}

void resumeScene::start(Game& g) {
    auto post = g.poster();
    std::weak_ptr<resumeScene> self = weak_from_this();
    Game* gp = &g;
    // The captured values are copies, so the task never reads the scene's fields while the screen
    // is being drawn. mutable lets it replace its own copy sv after loading the saved sign-in.
    auto st = platform::go([=, sv = saved, opened = opened, dir = g.cfg.StateDir, server = g.cfg.Server]() mutable {
        if (!opened) {
            // A sign-in that cannot be opened in time (or is for another server) is not used.
            auto got = auth::LoadSaved(dir);
            if (!got || !sameServer(got->LoginURL, server)) {
                post([=] {
                    if (stillCurrent(self, *gp)) gp->show(newLoginScene(*gp));
                });
                return;
            }
            sv = *got;
            // Posted before the server is asked, so the panel can name the account while the
            // answer is still pending.
            post([=] {
                if (auto s = stillCurrent(self, *gp)) {
                    s->saved = sv;
                    s->opened = true;
                }
            });
        }
        auto ctx = platform::Context::background().withTimeout(45s);
        // Waiting lines and back-offs give up after half a minute.
        auth::Client c{.BaseURL = sv.LoginURL, .Version = clientVersion, .Patience = 30s};
        auto res = auth::Resume(c, ctx, sv.Token, auth::ThisDevice());
        post([=, res = std::move(res)] {
            // Checked before anything is changed: an answer that arrives too late must not replace
            // the game's session or its screen.
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            Game& game = *gp;
            s->done = true;
            if (res) {
                // The session and the account are set before the home screen is made, so that
                // screen is built for the signed-in player.
                game.sess = session{sv.LoginURL, sv.Token, sv.Username};
                game.me = std::make_shared<const auth::Account>(*res);
                game.show(newHomeScene(game));
                return;
            }
            auto login = newLoginScene(game);
            if (res.error().is(auth::ErrDeviceNotVerified)) {
                // Only this error deletes the saved sign-in, because the same token would be
                // refused again at the next start. Other errors, such as a lost connection, say
                // nothing about the token.
                auth::ClearSaved(game.cfg.StateDir);
                login->setStatus(
                    "Your saved sign-in could not be verified (it has expired, this computer changed, or it was signed "
                    "off from another device). Please sign in again.",
                    true);
            } else {
                // The saved sign-in stays for the next start.
                login->server.value = sv.LoginURL;
                login->setStatus("Could not reach the server to check your saved sign-in (" + friendly(res.error()) +
                                     "). You can sign in with your password, or close the program and try again later.",
                                 true);
            }
            game.show(login);
        });
    });
    // Nothing was asked: the sign-in screen, saying why, after this screen is shown.
    if (!st)
        post([=, why = friendly(st.error())] {
            if (!stillCurrent(self, *gp)) return;
            auto login = newLoginScene(*gp);
            login->setStatus(why, true);
            gp->show(login);
        });
}

resumeScene::rects resumeScene::layout(const Game& g) const {
    constexpr double width = 480, inner = 420, lineH = 24;
    rects r;
    auto lines = wrap(opened ? "Signing you in as " + saved.Username + "..." : std::string("Signing you in..."), 17,
                      inner);
    // Three or more lines become two: everything after the first is joined again with spaces into
    // the second, which fit() then cuts to the panel's inner width. Dropping the extra lines
    // instead would lose the sign that text is missing.
    if (lines.size() > 2) {
        std::string rest;
        for (std::size_t i = 1; i < lines.size(); ++i) rest += (i > 1 ? " " : "") + lines[i];
        lines.resize(2);
        lines[1] = rest;
    }
    for (auto& l : lines) l = fit(l, 17, inner);  // one word wider than the panel is cut too
    // One line gives a panel 220 high with the note 146 below its top; two lines give 244 and 170.
    // The step must match the 24 that draw() adds per line.
    const double grow = lineH * double(lines.size() - 1);
    const double h = 220 + grow;
    r.panel = {(g.w - width) / 2.0, (g.h - h) / 2.0, width, h};
    r.lines = std::move(lines);
    r.linesY = r.panel.y + 110;
    r.noteY = r.panel.y + 146 + grow;
    return r;
}

void resumeScene::draw(Game& g, Image& dst) {
    const rects r = layout(g);
    const double x = r.panel.x, y = r.panel.y;
    fillRect(dst, x, y, r.panel.w, r.panel.h, colPanel);
    strokeRect(dst, x, y, r.panel.w, r.panel.h, 1, colLine);
    centredText(dst, "Quorvane", x, r.panel.w, y + 28, 40, colGold);
    double ly = r.linesY;
    for (const auto& l : r.lines) {
        centredText(dst, l, x, r.panel.w, ly, 17, colText);
        ly += 24;
    }
    centredText(dst, "Checking this saved sign-in with the server", x, r.panel.w, r.noteY, 13, colDim);
}

}  // namespace desk
