// Moves and attacks: the orders from the map's right-click, their
// confirmations and the fight report.
// Its code: move_orders.cpp (moves and attacks), confirm.cpp (their questions), fight_report.cpp.
#pragma once
#include <string>
#include <utility>

#include "core/game/entity.hpp"
#include "desk/play/order_line.hpp"

namespace game {
struct AttackReport;
struct MoveQuote;
}  // namespace game

namespace desk {

class playSession;
class camera;
class playDialog;
class noticeBoard;
class Game;

class troopOrders {
public:
    // The game's assets name the races in the fight report; the camera's
    // selection is the unit a question or a second ask is about.
    troopOrders(orderLine line, playSession& session, const camera& cam, playDialog& dlg, noticeBoard& notices,
                const Game& g)
        : line_(std::move(line)), session_(session), cam_(cam), dlg_(dlg), notices_(notices), g_(g) {}

    // Asks the world what a move costs, then asks the player.
    void moveTo(const game::Entity& unit, int x, int y);
    // Asks the world about an attack, then asks the player.
    void confirmAttack(const game::Entity& unit, const game::Entity& target);
    void sendMove(const game::Entity& unit, int x, int y, bool teleport, bool confirmBunker);
    void attack(const game::Entity& unit, const game::Entity& target, bool confirm, bool confirmMarked);
    void confirmMove(const game::Entity& unit, int x, int y, const game::MoveQuote& q);
    void showCombat(const std::string& attacker, const std::string& target, const game::AttackReport& r);

private:
    std::string objName(const game::Entity& e) const;

    orderLine line_;
    playSession& session_;
    const camera& cam_;
    playDialog& dlg_;
    noticeBoard& notices_;
    const Game& g_;
};

}  // namespace desk
