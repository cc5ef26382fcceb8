// Terrain orders: the side panel's tree, dug-tile and empty-cell sections,
// their confirmations, the order itself, and the castle answers they rest on.
// Its code: terrain_orders.cpp.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/game/entity.hpp"
#include "desk/play/order_line.hpp"
#include "desk/play/terrain_orders.hpp"

namespace desk {

class camera;
class playSession;
class playDialog;
class noticeBoard;
struct panel;

class terrainOrders {
public:
    using answers = std::map<std::pair<int, int>, terrainState>;

    terrainOrders(orderLine line, const playSession& session, camera& cam, playDialog& dlg, noticeBoard& notices)
        : line_(std::move(line)), session_(session), cam_(cam), dlg_(dlg), notices_(notices) {}

    // The section of a tree or a lake tile in the player's territory.
    void natureActions(panel& p, const game::Entity& e);
    // The Terrain section of an empty cell in the player's territory.
    void terrainCellActions(panel& p, int x, int y);
    // The name and description of water at e, by the kind of water it is.
    std::pair<std::string, std::string> waterText(std::string name, std::string description,
                                                  const game::Entity& e) const;
    // Sends a terrain order at (x, y); done is the toast of its success.
    void terrainOrder(const std::string& op, int x, int y, const std::string& done);
    // The castles' terrain answers by castle cell.
    const answers& known() const { return terrain_; }

private:
    // The answer for the castle whose territory holds (x, y), asked again when old; null outside.
    terrainState* terrainOf(const game::Player& me, int x, int y);
    void terrainAge(int x, int y);
    // Asks q and, on its verb, sends its order at (x, y).
    void confirmTerrain(terrainQuestion q, int x, int y);

    orderLine line_;
    const playSession& session_;
    camera& cam_;
    playDialog& dlg_;
    noticeBoard& notices_;
    answers terrain_;
};

}  // namespace desk
