#include "desk/chain.hpp"

#include "core/auth/secrets.hpp"
#include "desk/console/admin_scene.hpp"
#include "desk/screens/access_scene.hpp"
#include "desk/screens/account_scene.hpp"
#include "desk/screens/home_scene.hpp"
#include "desk/screens/login_scene.hpp"
#include "desk/screens/resume_scene.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/screens/update_scene.hpp"
#include "desk/screens/worlds_scene.hpp"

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

scenePtr afterSignOut(Game& g) {
    return withAccessGate(g, [&g]() -> scenePtr {
        auto login = newLoginScene(g);
        // A note set after the sign-out (the world link's reason) becomes the sign-in screen's error.
        if (!g.note.empty()) {
            login->setStatus(g.note, true);
            g.note.clear();
        }
        return login;
    });
}

}  // namespace desk
