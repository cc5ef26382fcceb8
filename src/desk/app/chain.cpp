#include "desk/chain.hpp"

#include <chrono>

#include "core/auth/account.hpp"
#include "core/auth/client.hpp"
#include "core/auth/secrets.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/access_scene.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "desk/screens/resume_scene.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/screens/update_scene.hpp"
#include "desk/screens/worlds_scene.hpp"
#include "desk/version.hpp"
#include "platform/context.hpp"

namespace desk {

scenePtr firstScene(Game& g) {
    return withUpdate(g, [&g] {
        return withAccessGate(g, [&g]() -> scenePtr {
            // Looked at only now, once the gate has let the player through; opened off the frame loop.
            if (g.cfg.ShotDir.empty() && auth::HasSaved(g.cfg.StateDir)) return newResumeScene(g);
            return newLoginScene(g);
        });
    });
}

void startUpdate(Game& g) {
    // Showing the update screen closes the world link behind it.
    g.show(withUpdateConfirmed(g, [&g]() -> scenePtr {
        if (!g.sess.Token.empty()) return newHomeScene(g);
        return newLoginScene(g);
    }));
}

scenePtr openWorlds(Game& g) { return newWorldsScene(g); }

scenePtr openHome(Game& g) { return newHomeScene(g); }

scenePtr openPlay(Game& g, const game::World& w) { return newPlayScene(g, w); }

scenePtr openAccount(Game& g) { return newAccountScene(g); }
scenePtr openConsole(Game& g) { return newAdminScene(g); }
scenePtr openSignIn(Game& g, std::string why) {
    auto login = newLoginScene(g);
    login->status = std::move(why);
    login->statusBad = true;
    return login;
}

auth::Client Game::client() const { return auth::Client{.BaseURL = sess.LoginURL, .Version = clientVersion}; }

bool Game::isSuperAccount() const { return me && me->Roles.SuperAdmin; }

void Game::restoreSuper() {
    if (!superSess) return;
    sess = *superSess;
    me = superMe;
    superSess.reset();
    superMe.reset();
}

void Game::signOut() {
    // A super admin playing a persona: the admin's own session is the one that ends.
    restoreSuper();
    const std::string url = sess.LoginURL, token = sess.Token;
    auth::ClearSaved(cfg.StateDir);
    platform::Status told;
    if (!token.empty()) {
        // The server's end of the session is tried once; the outcome does not matter.
        told = platform::go([url, token] {
            auth::Client c{.BaseURL = url, .Version = clientVersion};
            auth::Logout(c, platform::Context::background().withTimeout(std::chrono::seconds(10)), token);
        });
    }
    sess = session{url, "", ""};
    me.reset();
    note.clear();
    // Signed out here all the same; the sign-in screen says the server was not told.
    if (!told) note = "Signed out on this computer, but the server was not told: " + std::string(notStartedMsg);
    show(withAccessGate(*this, [this]() -> scenePtr {
        auto login = newLoginScene(*this);
        // A note set after the sign-out (the world link's reason) becomes the sign-in screen's error.
        if (!note.empty()) {
            login->setStatus(note, true);
            note.clear();
        }
        return login;
    }));
    // After the old screen closed: a visit keeps its direct conversations as it closes.
    chatDirects.clear();
}

}  // namespace desk
