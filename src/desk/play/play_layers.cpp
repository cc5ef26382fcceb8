// The play screen's layers, bottom to top. The order here is both the order
// they are drawn in and, read top down, who the pointer and the keys go to.
// Also the floating windows' rules: the world map's opening, and the research
// and social windows keeping each other in view.
#include <algorithm>
#include <chrono>
#include <memory>

#include "desk/play/play_scene.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/winbox.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

void playScene::draw(Game&, Image& dst) {
    // Timers on the map and in the panels count down by the server's second.
    platform::gfx::redrawIn(std::chrono::milliseconds(1000 - (session->map().ServerNow() % 1000 + 1000) % 1000));
    markers.updateThreats();
    if (layers.size() == 0) stackLayers();
    layers.draw(dst);
}

void playScene::openWorldMap() {
    // The kit's questions are the social window's: one left over its closing would hold the map.
    if (social->isOpen()) ui().kit.modal.close();
    social->close();
    research.close();
    navPart.closeMenus();
    worldOverlay.open();
}

namespace {
// The map area above the navigation bar: floating windows stay inside it.
rect floatArea(const rect& m) { return {m.x, m.y, m.w, m.h - 34}; }
}  // namespace

void playScene::keepVisible(const Game& gm, bool social) {
    if (!research.isOpen() || !this->social->isOpen() || this->social->isMaximized()) return;
    const rect m = mapRect(gm);
    auto [dx, dy] = keepVisibleShift(this->social->socialRect(gm), research.box(m), floatArea(m), social);
    if (social) {
        this->social->shift(dx, dy);
    } else {
        research.shift(dx, dy);
    }
}

void playScene::stackLayers() {
    layers = {};
    // The windows' views of the visit, made once; each frame reads its values into them.
    auto researchS = std::make_shared<researchSight>(researchView());
    layers.push({.name = "map",
                 .holds = [this](int x, int y) { return mapRect(g).has(x, y); },
                 .update = [this](bool pointer) { return updateMap(pointer); },
                 .draw = [this](Image& dst) {
                     const rect mr = mapRect(g);
                     Image mapDst = dst.sub({int(mr.x), int(mr.y), int(mr.w), int(mr.h)});
                     paintPart.drawMap(mapDst, mr);
                 }});
    // The super admin's full-vision box; the world map covers it.
    layers.push({.name = "vision box",
                 .holds = [this](int x, int y) { return isSuper() && !worldOverlay.isOpen() && visionToggleRect(g).has(x, y); },
                 .draw = [this](Image& dst) {
                     if (!worldOverlay.isOpen()) drawVisionToggle(dst);
                 }});
    layers.push({.name = "top bar",
                 .holds = [this](int x, int y) { return rect{0, 0, double(g.w), mapRect(g).y}.has(x, y); },
                 .draw = [this](Image& dst) { drawTopBar(g, dst); }});
    layers.push({.name = "side panel",
                 .holds =
                     [this](int x, int y) {
                         const double top = mapRect(g).y;
                         return rect{side.x(g.w), top, sidePanel::width, g.h - top}.has(x, y);
                     },
                 .update =
                     [this](bool pointer) {
                         auto [mx, my] = ui().cursorPos();
                         const double wheel = platform::gfx::input().wheelY;
                         if (pointer) side.wheel(mx, my, wheel);
                         return false;
                     },
                 .draw = [this](Image& dst) { sidePart.drawSide(dst); }});
    layers.push({.name = "research window",
                 .holds = [this](int x, int y) { return research.isOpen() && research.box(mapRect(g)).has(x, y); },
                 .update = [this](bool) { return research.update(); },
                 .draw =
                     [this, researchS](Image& dst) {
                         seeResearch(*researchS);
                         research.draw(dst, *researchS);
                     },
                 .elsewhere = [this](int, int) { research.closeMenu(); }});
    layers.push({.name = "settler map",
                 .holds =
                     [this](int x, int y) { return settlerPart.mapOpen() && settlerMapWindow::box(mapRect(g)).has(x, y); },
                 .update = [this](bool) { return settlerPart.updateMap(dlg.isOpen()); },
                 .draw = [this](Image& dst) { settlerPart.drawMap(dst, mapRect(g), !dlg.isOpen()); }});
    layers.push({.name = "social window",
                 .holds = [this](int x, int y) { return social->isOpen() && social->socialRect(g).has(x, y); },
                 .update = [this](bool) { return social->updateSocial(); },
                 .draw = [this](Image& dst) { social->drawSocial(g, dst); }});
    layers.push({.name = "world map",
                 .holds = [this](int x, int y) { return worldOverlay.isOpen() && overlayRect(g).has(x, y); },
                 .update =
                     [this](bool pointer) {
                         const bool took = worldOverlay.update();
                         if (pointer) worldOverlay.wheel(mapRect(g));
                         return took;
                     },
                 .draw = [this](Image& dst) { worldOverlay.draw(dst, mapRect(g)); }});
    // The buttons at the top right, and what only shows: the status line, the income tip, the toast.
    layers.push({.name = "nav bar",
                 .holds =
                     [this](int x, int y) {
                         if (!player()) return false;
                         for (const rect& b : {navPart.wikiButton(), topButton(6), topButton(7), navPart.gotoButton(),
                                               navPart.researchButton(), navPart.castlesButton()})
                             if (b.has(x, y)) return true;
                         return false;
                     },
                 .draw = [this](Image& dst) {
                     const rect mr = mapRect(g);
                     if (player() && worldMap::drawButton(dst, topButton(7))) openWorldMap();
                     navPart.drawNavButtons(dst);
                     // The status line stops short of the Feedback button.
                     rect line = mr;
                     if (feedbackPart.overlay().on()) line.w = feedbackOverlay::buttonRect(mr).x - 8 - mr.x;
                     sidePanel::drawStatus(dst, line, sidePart.statusNow());
                     worksPart.drawIncomeTip(dst);
                     notices.drawToast(dst, mr);
                 }});
    // Open, the feedback overlay dims all of the above and is modal.
    layers.push({.name = "feedback",
                 .holds = [this](int x, int y) { return feedbackPart.overlay().on() && feedbackOverlay::buttonRect(mapRect(g)).has(x, y); },
                 .modal = [this] { return feedbackPart.overlay().isOpen(); },
                 .update = [this](bool) { return feedbackPart.update(); },
                 .draw = [this](Image& dst) { feedbackPart.drawFeedback(dst, mapRect(g)); }});
    // The castles drop-down and the Go-to pane.
    layers.push({.name = "menus",
                 .holds = [this](int x, int y) { return navPart.menusHold(x, y); },
                 .update = [this](bool) { return navPart.updateMenus(); },
                 .draw = [this](Image& dst) { navPart.drawMenus(dst); },
                 .elsewhere = [this](int x, int y) { navPart.clickedElsewhere(x, y); }});
    layers.push({.name = "welcome",
                 .modal = [this] { return welcome->modal(); },
                 .update = [this](bool pointer) { return updateWelcome(pointer); },
                 .draw = [this](Image& dst) { welcome->draw(g, dst); }});
    // The kit's own dialog (the social window's questions) veils the whole window, top bar and status line too.
    layers.push({.name = "kit dialog",
                 .modal = [] { return ui().kit.modal.isOpen(); },
                 .update =
                     [](bool) {
                         if (!ui().kit.modal) return false;
                         ui().kit.update();
                         return true;
                     },
                 .draw = [this](Image& dst) { drawModal(dst, g.w, g.h); }});
    // The dialog, or while the link is down what says so.
    layers.push({.name = "dialog",
                 .modal = [this] { return session->linkBlocks() || dlg.isOpen(); },
                 .update = [this](bool) { return session->linkBlocks() || dlg.update(); },
                 .draw = [this](Image& dst) {
                     if (session->linkBlocks()) drawLink(g, dst);
                     else dlg.draw(g, dst);
                 }});
}

}  // namespace desk
