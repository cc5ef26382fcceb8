#include "desk/chain.hpp"

#include "core/auth/access.hpp"
#include "desk/version.hpp"

namespace desk {

namespace {
// The sign-in screen until the start-up road is built: the game's name, the
// server it will sign in to, and the version.
class loginPlaceholder final : public scene {
public:
    void draw(Game& g, Image& dst) override {
        double cx = g.w / 2.0;
        drawText(dst, "Quorvane", cx - textWidth("Quorvane", 40) / 2, g.h / 2.0 - 120, 40, colGold);
        std::string srv = "Server: " + g.sess.LoginURL;
        drawText(dst, srv, cx - textWidth(srv, 15) / 2, g.h / 2.0 - 50, 15, colDim);
        fillRect(dst, cx - 200, g.h / 2.0 - 10, 400, 120, colPanel);
        strokeRect(dst, cx - 200, g.h / 2.0 - 10, 400, 120, 1, colLine);
        std::string msg = "Sign-in is not available in this build.";
        drawText(dst, msg, cx - textWidth(msg, 16) / 2, g.h / 2.0 + 20, 16, colText);
        if (button(dst, {cx - 60, g.h / 2.0 + 60, 120, 36}, "Quit", true)) g.quit = true;
        drawText(dst, versionText(), 14, g.h - 26, 12, colDim);
    }
    void update(Game&) override {}
};
}  // namespace

bool updatesOn(const Game& g) {
    // No release key is built into this program yet, so it never looks.
    (void)g;
    return false;
}

scenePtr withUpdate(Game& g, sceneMaker next) { return next(); }

scenePtr withAccessGate(Game& g, sceneMaker next) { return next(); }

scenePtr newLoginScene(Game& g) {
    auto s = std::make_shared<loginPlaceholder>();
    g.note.clear();
    return s;
}

scenePtr firstScene(Game& g) {
    return withUpdate(g, [&g] { return withAccessGate(g, [&g] { return newLoginScene(g); }); });
}

void startUpdate(Game& g) {
    // With update checks off the next screen follows at once.
    g.scene = newLoginScene(g);
}

void Game::signOut() {
    if (superSess) {
        sess = *superSess;
        me = superMe;
        superSess.reset();
        superMe.reset();
    }
    // Ending the server's session and removing the saved sign-in join here
    // with the account calls.
    sess = session{sess.LoginURL, "", ""};
    me.reset();
    note.clear();
    scene = withAccessGate(*this, [this] { return newLoginScene(*this); });
}

}  // namespace desk
