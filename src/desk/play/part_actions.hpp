// The action lists: the side panel's list for a cell or a thing, and the
// right-click order on the map.
// Its code: actions.cpp.
#pragma once
#include <functional>
#include <utility>

#include "core/game/entity.hpp"
#include "desk/play/order_line.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

class Game;
class camera;
class playSession;
class noticeBoard;
class sidePanel;
class troopMarkers;
class terrainOrders;
class worksPanel;
class troopOrders;
class adminTools;
class activityReader;
class demolitionOrders;
struct panel;

class actionLists {
public:
    // The parts whose sections the lists stack.
    struct parts {
        terrainOrders& terrain;
        worksPanel& works;
        troopOrders& troops;
        adminTools& admin;
        activityReader& activity;
        demolitionOrders& demolition;
    };
    // g gives the pictures; superAdmin says whether the admin's rows show.
    actionLists(orderLine line, playSession& session, camera& cam, sidePanel& side, noticeBoard& notices,
                troopMarkers& markers, const Game& g, std::function<bool()> superAdmin, parts with)
        : line_(std::move(line)), session_(session), cam_(cam), side_(side), notices_(notices), markers_(markers),
          g_(g), superAdmin_(std::move(superAdmin)), with_(with) {}

    // The list of the selection from (x, y) down to the window's foot.
    void drawActions(Image& dst, double x, double y);
    // The build choices of a ground cell in the player's territory.
    void cellActions(panel& p, int x, int y);
    void entityActions(panel& p, const game::Entity& e);
    // The right-click order on the map area mr at (mx, my): a move or an attack of the selected unit.
    void orderAt(const rect& mr, int mx, int my);

private:
    orderLine line_;
    playSession& session_;
    camera& cam_;
    sidePanel& side_;
    noticeBoard& notices_;
    troopMarkers& markers_;
    const Game& g_;
    std::function<bool()> superAdmin_;
    parts with_;
};

}  // namespace desk
