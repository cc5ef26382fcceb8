/*
 * Starts the desktop program: it loads the font, builds the game with its first scene and hands it
 * to the window loop. When a folder for pictures is set, a small tour is attached that counts
 * updates, takes one picture and quits. The exit code travels back through the game object.
 */
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "core/auth/access.hpp"
#include "desk/chain.hpp"
#include "desk/game.hpp"
#include "platform/embed.hpp"
#include "platform/gfx/text.hpp"

namespace desk {

namespace {
// Until the scripted tour is built, tour mode takes one picture of the first
// screen and ends.
class firstShotTour final : public tourState {
public:
    void update(Game& g) override {
        ++ticks_;
        if (ticks_ == 30) g.shot("01_login.png");
        if (ticks_ == 32) {
            g.quitCode = 0;
            g.quit = true;
        }
    }

private:
    int ticks_ = 0;
};

void mkdirAll(const std::string& path) {
    // Makes each parent in turn: "a/b" gives "a", then "a/b". Starting at 1 skips a leading slash,
    // and results are ignored, so folders that exist do no harm.
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}
}  // namespace

platform::Status loadFontOnce() {
    auto font = platform::embeddedFile("fonts/Mplus1-Regular.otf");
    if (font.empty()) return platform::fail("the font is missing from the program");
    return platform::gfx::loadFont(font);
}

std::unique_ptr<Game> newGame(Config cfg) {
    auto g = std::make_unique<Game>(std::move(cfg));
    return g;
}

platform::Expect<int> Run(Config cfg) {
    if (auto st = loadFontOnce(); !st) return platform::fail(st.error());
    Game g(std::move(cfg));
    g.scene = firstScene(g);
    if (!g.cfg.ShotDir.empty()) {
        mkdirAll(g.cfg.ShotDir);
        g.tour = std::make_unique<firstShotTour>();
    }
    platform::gfx::WindowOptions opt;
    opt.title = "Quorvane";
    opt.width = 1280;
    opt.height = 720;
    opt.minWidth = 900;
    opt.minHeight = 600;
    opt.resizable = true;
    auto st = platform::gfx::runGame(g, opt);
    // errQuit is an ordinary end, so the exit code is returned for it as well.
    if (!st && !st.error().is(errQuit)) return platform::fail(st.error());
    return g.quitCode;
}

}  // namespace desk
