// The side panel's wiring: the selection's header and action list in its
// frame, what the status line says, and the report mark and owner link beside
// a building's name.
// Its code: side_panel.cpp, side_marks.cpp, wiki.cpp.
#pragma once
#include <functional>
#include <string>
#include <utility>

#include "core/game/entity.hpp"
#include "core/game/worlds.hpp"
#include "desk/play/side_panel.hpp"

namespace desk {

class Game;
class camera;
class playSession;
class playDialog;
class noticeBoard;
class troopMarkers;
class socialWindow;
class welcomeLayer;
class terrainOrders;
class actionLists;

class sideWiring {
public:
    // The visit's windows the panel links into: the social window (reports and
    // profiles), the welcome message's button, the dialog.
    struct windows {
        socialWindow& social;
        welcomeLayer& welcome;
        playDialog& dlg;
    };
    // g gives the pictures and the window; panelLeft moves the panel to the left or right and keeps the side.
    sideWiring(sidePanel& side, camera& cam, playSession& session, noticeBoard& notices, troopMarkers& markers,
               terrainOrders& terrain, actionLists& actions, windows w, const game::World& world, const Game& g,
               std::function<void(bool)> panelLeft)
        : side_(side), cam_(cam), session_(session), notices_(notices), markers_(markers), terrain_(terrain),
          actions_(actions), win_(w), world_(world), g_(g), panelLeft_(std::move(panelLeft)) {}

    // The panel: its frame, the selection or the help text, and the foot's button.
    void drawSide(Image& dst);
    // What the status line says now.
    statusFacts statusNow() const;

private:
    void drawSideBody(Image& dst, double x);
    // The report mark on a building's name and its owner link (side_marks.cpp).
    void sideNameMark(Image& dst, double x, const game::Entity& e);
    void sideOwnerLink(Image& dst, double x, double rowY, const game::Entity& e, const std::string& name);
    // The square wiki button of a catalog object (wiki.cpp).
    void wikiItemButton(Image& dst, const rect& r, int type);

    sidePanel& side_;
    camera& cam_;
    playSession& session_;
    noticeBoard& notices_;
    troopMarkers& markers_;
    terrainOrders& terrain_;
    actionLists& actions_;
    windows win_;
    const game::World& world_;
    const Game& g_;
    std::function<void(bool)> panelLeft_;
};

}  // namespace desk
