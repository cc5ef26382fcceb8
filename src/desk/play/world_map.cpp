// The world map overlay: opening it, the overview and detail requests, the
// layout and zoom of its picture, its keys and its mouse.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "core/game/answers.hpp"
#include "core/game/orders/navigation.hpp"
#include "desk/play/play_scene.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/input.hpp"
#include "platform/jsonrec.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {
game::MmSize worldOf(const std::shared_ptr<const game::Minimap>& data) {
    return data ? game::MmWorld(*data) : game::MmSize{1, 1};
}
}  // namespace

void playScene::openWorldMap() {
    wm.open = true;
    social->close();
    research.close();
    nav.closeMenus();
    // Each opening asks afresh and starts with the whole world fitted.
    wm.at = {};
    wm.cam.scale = 0;
    wm.drag.on = wm.drag.moved = false;
    refreshWorldMap();
}

void playScene::refreshWorldMap() {
    const bool connected = bool(session->connection());
    const auto now = platform::steadyNow();
    if (!game::OverviewDue(wm.busy, connected, wm.data != nullptr, now, wm.at)) return;
    wm.busy = true;
    wm.at = now;
    sendOrder(
        game::orders::MinimapOverview{game::MinimapOwners(session->map())},
        [](playScene& self, game::orders::Answered<game::orders::MinimapOverview::Answer> got) {
            // Cleared on every answer, failures included, so the overlay asks again.
            self.wm.busy = false;
            if (!got) return;
            for (const auto& [n, name] : got->ZoneNames) self.session->learnZoneName(n, name);
            self.wm.data = std::make_shared<const game::Minimap>(std::move(got->Map));
        },
        game::orders::Quietly());
}

game::MmView playScene::wmLayout(const rect& sq) { return game::MmLayout(mmBox(sq), worldOf(wm.data), wm.cam); }

void playScene::wmZoomAt(const rect& sq, double factor, double px, double py) {
    game::MmZoomAt(mmBox(sq), worldOf(wm.data), wm.cam, factor, px, py);
}

bool playScene::updateWorldMap() {
    if (!wm.open) return false;
    auto& in = gfx::input();
    if (in.justPressed(gfx::Key::Escape) || in.justPressed(gfx::Key::Tab)) {
        wm.open = false;
        wm.drag.on = wm.drag.moved = false;
        return true;
    }
    if (!(wm.cam.scale > 0)) return true;
    const double step = 12 / wm.cam.scale;
    if (in.pressed(gfx::Key::Left) || in.pressed(gfx::Key::A)) wm.cam.cx -= step;
    if (in.pressed(gfx::Key::Right) || in.pressed(gfx::Key::D)) wm.cam.cx += step;
    if (in.pressed(gfx::Key::Up) || in.pressed(gfx::Key::W)) wm.cam.cy += step;
    if (in.pressed(gfx::Key::Down) || in.pressed(gfx::Key::S)) wm.cam.cy -= step;
    return true;
}

rect playScene::overlayRect(const Game& gm) const {
    rect mr = mapRect(gm);
    return {mr.x + 16, mr.y + 12, mr.w - 32, mr.h - 58};
}

std::pair<rect, rect> playScene::worldMapRects(const Game& gm) const {
    rect r = overlayRect(gm);
    return {r, {r.x + 14, r.y + 62, r.w - 28, r.h - 138}};
}

bool playScene::wmDetailCovers(const rect& sq, const game::MmView& v) const {
    auto want = game::WantDetail(mmBox(sq), v, wm.cam);
    return game::DetailCovers(wm.detail && wm.detail->Tiles, wm.dBlock, wm.dBox, want);
}

void playScene::wmRefreshDetail(const rect& sq, const game::MmView& v) {
    auto want = game::WantDetail(mmBox(sq), v, wm.cam);
    const bool connected = bool(session->connection());
    const auto now = platform::steadyNow();
    const bool covers = game::DetailCovers(wm.detail && wm.detail->Tiles, wm.dBlock, wm.dBox, want);
    if (!game::DetailDue(want, wm.dBusy, connected, now, wm.dAt, covers, wm.dBlock)) return;
    wm.dBusy = true;
    wm.dAt = now;
    sendOrder(
        game::orders::MinimapDetail{want},
        [box = want.box, block = want.block](playScene& self, game::orders::Answered<game::Minimap> got) {
            self.wm.dBusy = false;
            // An answer without tiles leaves the held detail.
            if (!got || !got->Tiles) return;
            self.wm.detail = std::make_shared<const game::Minimap>(std::move(*got));
            self.wm.dBox = box;
            self.wm.dBlock = block;
        },
        game::orders::Quietly());
}

void playScene::wmMouse(const rect& sq, const game::MmView& v) {
    auto& d = wm.drag;
    if (clicked(sq) && !dlg.isOpen()) {
        d.on = true;
        d.moved = false;
        std::tie(d.sx, d.sy) = *clickAt();
        d.cx = wm.cam.cx;
        d.cy = wm.cam.cy;
    }
    if (!d.on) return;
    auto [mx, my] = ui().cursorPos();
    if (gfx::input().mousePressed(gfx::MouseButton::Left)) {
        // Up to 4 pixels of wobble still count as a click.
        if (std::abs(mx - d.sx) + std::abs(my - d.sy) > 4) d.moved = true;
        if (d.moved) {
            wm.cam.cx = d.cx - (mx - d.sx) / v.scale;
            wm.cam.cy = d.cy + (my - d.sy) / v.scale;
        }
        return;
    }
    if (!d.moved) {
        cam.centreOn((d.sx - v.ox) / v.scale, (v.oy - d.sy) / v.scale);
        wm.open = false;
    }
    d.on = d.moved = false;
}

}  // namespace desk
