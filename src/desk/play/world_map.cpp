// The world map overlay: opening it, the overview and detail requests, the
// layout and zoom of its picture, its keys and its mouse.
#include "desk/play/world_map.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "core/game/answers.hpp"
#include "core/game/orders/navigation.hpp"
#include "desk/play/camera.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/session.hpp"
#include "platform/clock.hpp"
#include "platform/gfx/input.hpp"
#include "platform/jsonrec.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace gfx = platform::gfx;

namespace {
// Until an overview is held the world counts as 1 by 1, so the layout and zoom calls have a size
// to work with.
game::MmSize worldOf(const std::shared_ptr<const game::Minimap>& data) {
    return data ? game::MmWorld(*data) : game::MmSize{1, 1};
}
}  // namespace

void worldMap::open() {
    open_ = true;
    // Each opening asks afresh and starts with the whole world fitted.
    at_ = {};
    cam_.scale = 0;
    // A press left over from before must not carry on as a drag in the new opening.
    drag_.on = drag_.moved = false;
    refresh();
}

void worldMap::refresh() {
    const bool connected = bool(links_.session->connection());
    const auto now = platform::steadyNow();
    if (!game::OverviewDue(busy_, connected, data_ != nullptr, now, at_)) return;
    // Set before sending: an answer that came within the send call would clear the flag, and
    // setting it afterwards would leave it stuck.
    busy_ = true;
    at_ = now;
    links_.orders.send(
        *this, game::orders::MinimapOverview{game::MinimapOwners(links_.session->map())},
        [](worldMap& self, game::orders::Answered<game::orders::MinimapOverview::Answer> got) {
            // Cleared on every answer, failures included, so the overlay asks again.
            self.busy_ = false;
            // Set on failures too, so askZoneNames stops asking after any answer.
            self.links_.session->zonesAnswered = true;
            if (!got) return;
            for (const auto& [n, name] : got->ZoneNames) self.links_.session->learnZoneName(n, name);
            // A new object replaces the old one, so a painting that still shares the old overview
            // keeps it intact.
            self.data_ = std::make_shared<const game::Minimap>(std::move(got->Map));
        },
        game::orders::Quietly());
}

void worldMap::askZoneNames() {
    // Without a connection this returns before namesAsked_ is set, so a later call can still ask;
    // once set, further calls do nothing.
    if (namesAsked_ || links_.session->zonesAnswered || !links_.session->connection()) return;
    namesAsked_ = true;
    refresh();
}

game::MmView worldMap::layout(const rect& sq) { return game::MmLayout(mmBox(sq), worldOf(data_), cam_); }

game::MmView worldMap::viewOf(const rect& sq) const {
    // Works on a copy, because this method is const and must leave the camera as it is.
    game::MmCamera c = cam_;
    return game::MmLayout(mmBox(sq), worldOf(data_), c);
}

void worldMap::zoomAt(const rect& sq, double factor, double px, double py) {
    game::MmZoomAt(mmBox(sq), worldOf(data_), cam_, factor, px, py);
}

bool worldMap::update() {
    if (!open_) return false;
    auto& in = gfx::input();
    if (in.justPressed(gfx::Key::Escape) || in.justPressed(gfx::Key::Tab)) {
        close();
        return true;
    }
    // Before the first layout the scale may be 0, and the step below would divide by it. The
    // overlay still takes the tick.
    if (!(cam_.scale > 0)) return true;
    // Twelve picture pixels a tick at any zoom: at scale 3 that is 4 world units.
    const double step = 12 / cam_.scale;
    if (in.pressed(gfx::Key::Left) || in.pressed(gfx::Key::A)) cam_.cx -= step;
    if (in.pressed(gfx::Key::Right) || in.pressed(gfx::Key::D)) cam_.cx += step;
    // World y grows upwards while screen y grows downwards, so Up adds.
    if (in.pressed(gfx::Key::Up) || in.pressed(gfx::Key::W)) cam_.cy += step;
    if (in.pressed(gfx::Key::Down) || in.pressed(gfx::Key::S)) cam_.cy -= step;
    return true;
}

void worldMap::wheel(const rect& mapArea) {
    const double notches = gfx::input().wheelY;
    if (!open_ || notches == 0 || !data_ || data_->Zones.empty() || dialogOpen()) return;
    const rect sq = rects(mapArea).second;
    auto [mx, my] = ui().cursorPos();
    // Each notch multiplies the scale by 1.25: two give 1.5625, one back gives 0.8. A pointer
    // outside the picture changes nothing.
    if (sq.has(mx, my)) zoomAt(sq, std::pow(1.25, notches), mx, my);
}

rect worldMap::overlayArea(const rect& mr) { return {mr.x + 16, mr.y + 12, mr.w - 32, mr.h - 58}; }

std::pair<rect, rect> worldMap::rects(const rect& mapArea) {
    rect r = overlayArea(mapArea);
    // The picture leaves 14 pixels at either side, 62 above and 76 below. A map area of 1000 by
    // 700 at (0, 0) gives a window of 968 by 642 and a picture of 940 by 504 at (30, 74).
    return {r, {r.x + 14, r.y + 62, r.w - 28, r.h - 138}};
}

bool worldMap::detailCovers(const rect& sq, const game::MmView& v) const {
    // Built the same way as in refreshDetail, so both judge the held detail against the same wish.
    auto want = game::WantDetail(mmBox(sq), v, cam_);
    return game::DetailCovers(detail_ && detail_->Tiles, dBlock_, dBox_, want);
}

void worldMap::refreshDetail(const rect& sq, const game::MmView& v) {
    auto want = game::WantDetail(mmBox(sq), v, cam_);
    const bool connected = bool(links_.session->connection());
    const auto now = platform::steadyNow();
    const bool covers = game::DetailCovers(detail_ && detail_->Tiles, dBlock_, dBox_, want);
    if (!game::DetailDue(want, dBusy_, connected, now, dAt_, covers, dBlock_)) return;
    dBusy_ = true;
    dAt_ = now;
    links_.orders.send(
        *this, game::orders::MinimapDetail{want},
        [box = want.box, block = want.block](worldMap& self, game::orders::Answered<game::Minimap> got) {
            self.dBusy_ = false;
            // An answer without tiles leaves the held detail.
            if (!got || !got->Tiles) return;
            self.detail_ = std::make_shared<const game::Minimap>(std::move(*got));
            self.dBox_ = box;
            self.dBlock_ = block;
        },
        game::orders::Quietly());
}

bool worldMap::dialogOpen() const { return links_.dlg && links_.dlg->isOpen(); }

// Follows one press through three stages: the press stores the pointer and the camera, holding it
// pans, and letting go either ends the pan or, without movement, sends the play camera there and
// closes the overlay. v must be the current layout with a scale above 0.
void worldMap::mouse(const rect& sq, const game::MmView& v) {
    auto& d = drag_;
    // An open dialog blocks new presses, but a drag already begun goes on.
    if (clicked(sq) && !dialogOpen()) {
        d.on = true;
        d.moved = false;
        std::tie(d.sx, d.sy) = *clickAt();
        d.cx = cam_.cx;
        d.cy = cam_.cy;
    }
    if (!d.on) return;
    auto [mx, my] = ui().cursorPos();
    if (gfx::input().mousePressed(gfx::MouseButton::Left)) {
        // Up to 4 pixels of wobble still count as a click.
        if (std::abs(mx - d.sx) + std::abs(my - d.sy) > 4) d.moved = true;
        // Measured from where the press began, not from the last tick, so rounding does not add
        // up. The signs differ because world y points up.
        if (d.moved) {
            cam_.cx = d.cx - (mx - d.sx) / v.scale;
            cam_.cy = d.cy + (my - d.sy) / v.scale;
        }
        return;
    }
    if (!d.moved) {
        // Turns the pressed pixel back into world coordinates: with ox 100 and scale 2, a press at
        // x 140 is world x 20.
        links_.cam->centreOn((d.sx - v.ox) / v.scale, (v.oy - d.sy) / v.scale);
        open_ = false;
    }
    d.on = d.moved = false;
}

}  // namespace desk
