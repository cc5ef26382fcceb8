#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "core/auth/access.hpp"
#include "core/auth/credentials.hpp"
#include "core/auth/device.hpp"
#include "core/auth/secrets.hpp"
#include "core/update/install.hpp"
#include "desk/agent.hpp"
#include "desk/assets.hpp"
#include "desk/window_icon.hpp"
#include "desk/chain.hpp"
#include "desk/game.hpp"
#include "platform/context.hpp"
#include "platform/embed.hpp"
#include "platform/gfx/text.hpp"

namespace desk {

namespace {
void mkdirAll(const std::string& path) {
    for (std::size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}
}  // namespace

platform::Status loadFontOnce() {
    auto font = platform::embeddedFile("fonts/Mplus1-Regular.otf");
    auto fallback = platform::embeddedFile("fonts/DejaVuSans.ttf");
    if (font.empty() || fallback.empty()) return platform::fail("the font is missing from the program");
    QV_TRY_STATUS(platform::gfx::loadFont(font));
    return platform::gfx::loadFallbackFont(fallback);
}

platform::Expect<int> Run(Config cfg, const tourMaker& makeTour) {
    QV_TRY(auto assets, LoadAssets());
    QV_TRY_STATUS(loadFontOnce());
    Game g(std::move(cfg));
    // Every way out of here ends every task first, while the Game they may
    // refer to is still whole.
    struct drainOnReturn {
        ~drainOnReturn() { (void)platform::drainTasks(std::chrono::seconds(5)); }
    } drain;
    g.assets = assets;
    // Argon2id with a server-chosen cost must never run on the frame loop.
    auth::onFrameLoop = [loop = std::this_thread::get_id()] { return std::this_thread::get_id() == loop; };
    // The access gate opens the saved pass in the background; without the gate (the tour) it is opened
    // here, before the window, within the key store's short wait.
    if (!g.cfg.ShotDir.empty() || g.sess.LoginURL.empty())
        auth::SetAccessPass(auth::LoadAccess(g.cfg.StateDir, g.cfg.Server));
    // The tour never gives the device identity a folder.
    if (g.cfg.ShotDir.empty()) auth::SetDeviceDir(g.cfg.StateDir);
    deviceFingerprint = [] { return auth::ThisDevice().FP; };
    useClientAgent();
    auto post = g.poster();
    setUpgradeHook([post, &g] { post([&g] { g.showOutdated(); }); });
    // What an earlier update left beside the executable goes, also in tour mode.
    update::CleanupOld();
    g.show(firstScene(g));
    if (!g.cfg.ShotDir.empty()) {
        mkdirAll(g.cfg.ShotDir);
        if (makeTour) g.tour = makeTour(g.cfg);
    }
    platform::gfx::WindowOptions opt;
    opt.title = "Quorvane";
    opt.width = 1280;
    opt.height = 720;
    opt.minWidth = 900;
    opt.minHeight = 600;
    opt.resizable = true;
    if (auto icon = windowIcon()) opt.icon = *icon;
    auto st = platform::gfx::runGame(g, opt);
    setUpgradeHook(nullptr);
    if (!st && !st.error().is(errQuit)) return platform::fail(st.error());
    return g.quitCode;
}

}  // namespace desk
