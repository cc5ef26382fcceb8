// The play screen's settings switches and the super admin's full-vision box.
#include <chrono>

#include "desk/friendly.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/prefs.hpp"
#include "desk/ui/checkbox.hpp"

namespace desk {

using namespace std::chrono_literals;

void playScene::setNotifyOff(bool off) {
    notices.setOff(off);
    prefs p = loadPrefs(g.cfg.StateDir);
    p.NotifyOff = off;
    if (!p.save(g.cfg.StateDir)) sayBad(prefsNotSaved);
}

void playScene::setPanelLeft(bool on) {
    side.setLeft(on);
    prefs p = loadPrefs(g.cfg.StateDir);
    p.PanelLeft = on;
    if (!p.save(g.cfg.StateDir)) sayBad(prefsNotSaved);
    cam.forgetView();
}

void playScene::setFullVision(bool on) {
    // Full vision is a super admin's: nobody else switches it, here or at the server.
    if (!isSuper()) return;
    session->setFullVision(on);
    cam.forgetView();
    prefs p = loadPrefs(g.cfg.StateDir);
    p.FullVision = on;
    if (!p.save(g.cfg.StateDir)) sayBad(prefsNotSaved);
    game::Conn c = session->connection();
    // Without a connection the link sends the switch when the next one comes up.
    if (!c) return;
    // A task of the visit: leaving the world cancels it and the Game waits for it.
    if (auto st = spawn([c, on, ctx = visit] { (void)c.SetFullVision(ctx.withTimeout(10s), on); }); !st)
        sayBad("Full vision is not switched at the server yet: " + std::string(notStartedMsg));
}

rect playScene::visionToggleRect(const Game& game) const { return {mapRect(game).x + 10, 58, 250, 32}; }

void playScene::drawVisionToggle(Image& dst) {
    if (!isSuper()) return;
    rect r = visionToggleRect(g);
    fillRect(dst, r.x, r.y, r.w, r.h, colPanel);
    strokeRect(dst, r.x, r.y, r.w, r.h, 1, colLine);
    bool on = session->fullVision();
    if (checkbox(dst, {r.x + 8, 61, 234, 26}, "Enable full visibility", on, true)) setFullVision(on);
}

}  // namespace desk
