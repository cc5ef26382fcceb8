#include "desk/screens/resume_scene.hpp"

#include <chrono>

#include "core/auth/device.hpp"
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
    s->start(g);
    return s;
}

void resumeScene::start(Game& g) {
    auto post = g.poster();
    std::weak_ptr<resumeScene> self = weak_from_this();
    Game* gp = &g;
    platform::go([=, sv = saved] {
        auto ctx = platform::Context::background().withTimeout(45s);
        // Waiting lines and back-offs give up after half a minute.
        auth::Client c{.BaseURL = sv.LoginURL, .Version = clientVersion, .Patience = 30s};
        auto res = auth::Resume(c, ctx, sv.Token, auth::ThisDevice());
        post([=, res = std::move(res)] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            Game& game = *gp;
            s->done = true;
            if (res) {
                game.sess = session{sv.LoginURL, sv.Token, sv.Username};
                game.me = std::make_shared<const auth::Account>(*res);
                game.scene = newHomeScene(game);
                return;
            }
            auto login = newLoginScene(game);
            if (res.error().is(auth::ErrDeviceNotVerified)) {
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
            game.scene = login;
        });
    });
}

void resumeScene::draw(Game& g, Image& dst) {
    const double x = (g.w - 480) / 2.0, y = (g.h - 220) / 2.0;
    fillRect(dst, x, y, 480, 220, colPanel);
    strokeRect(dst, x, y, 480, 220, 1, colLine);
    centredText(dst, "Quorvane", x, 480, y + 28, 40, colGold);
    centredText(dst, "Signing you in as " + saved.Username + "...", x, 480, y + 110, 17, colText);
    centredText(dst, "Checking this saved sign-in with the server", x, 480, y + 146, 13, colDim);
}

}  // namespace desk
