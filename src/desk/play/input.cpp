#include <cmath>
#include <cstdlib>

#include "desk/chain.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/ui/kit.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

void playScene::update(Game&) {
    notifyUnread();
    if (layers.size() == 0) stackLayers();
    // The camera finds the castle and the view is asked for whichever layer
    // takes the tick: a popup that comes first covers a map made ready under it.
    // The first record may come from who-am-I, which can list no castles while
    // the world's own record does: the camera waits for a record that has one.
    if (auto p = player(); !cam.centered() && p && !p->Castles.empty()) cam.centreFirst(p->Castles[0].X, p->Castles[0].Y);
    worldOverlay.askZoneNames();
    auto [mx, my] = ui().cursorPos();
    layers.update(mx, my);
    // Not once the screen has given way (Escape leaves for the world list).
    if (g.scene.get() == this) requestView(mapRect(g));
}

bool playScene::updateMap(bool pointer) {
    Game& game = g;
    auto& in = gfx::input();
    if (in.justPressed(gfx::Key::Escape)) {
        game.show(openWorlds(game));
        return true;
    }
    if (in.justPressed(gfx::Key::Enter) || in.justPressed(gfx::Key::NumpadEnter)) {
        social->openSocial(socChat);
        ui().kit.focus = std::string(chatInput);
        return true;
    }
    rect mr = mapRect(game);
    auto p = player();
    if ((in.justPressed(gfx::Key::Home) || in.justPressed(gfx::Key::C)) && p && !p->Castles.empty())
        centreOn(p->Castles[0].X, p->Castles[0].Y);
    // Tab is a field's while one types; a field of the closed social window types nothing.
    const bool typing = (social->isOpen() && (!ui().kit.focus.empty() || social->typing()));
    if (in.justPressed(gfx::Key::Tab) && !typing && !welcome->state().show) {
        openWorldMap();
        return true;
    }
    if (in.justPressed(gfx::Key::I)) setIso(!cam.iso());
    bool left = in.pressed(gfx::Key::A) || in.pressed(gfx::Key::Left);
    bool right = in.pressed(gfx::Key::D) || in.pressed(gfx::Key::Right);
    bool up = in.pressed(gfx::Key::W) || in.pressed(gfx::Key::Up);
    bool down = in.pressed(gfx::Key::S) || in.pressed(gfx::Key::Down);
    cam.panKeys(left, right, up, down, in.shift());
    auto [mx, my] = ui().cursorPos();
    // Over the full-vision box, a menu or a button the pointer is theirs, not the map's.
    const bool overMap = pointer;
    if (overMap && in.mouseJustPressed(gfx::MouseButton::Right)) actionPart.orderAt(mr, mx, my);
    double wheel = in.wheelY;
    if (wheel != 0 && overMap) cam.zoomAt(mr, mx, my, wheel);
    cam.clampZoom(mr);
    if (overMap && in.mouseJustPressed(gfx::MouseButton::Left) && !cam.onMapMark(mx, my)) cam.pressAt(mx, my);
    if (cam.dragTo(mr, mx, my, in.mousePressed(gfx::MouseButton::Left))) selectAt(mr, mx, my);
    return true;
}

}  // namespace desk
