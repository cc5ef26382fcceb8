// Tearing down one of the player's buildings: the quote, the question and the order.
// Its code: demolish.cpp.
#pragma once
#include <string>
#include <utility>

#include "core/game/catalog.hpp"
#include "core/game/entity.hpp"
#include "desk/play/demolish.hpp"
#include "desk/play/order_line.hpp"

namespace desk {

class camera;
class playSession;
class playDialog;
class noticeBoard;
struct panel;

class demolitionOrders {
public:
    demolitionOrders(orderLine line, playSession& session, camera& cam, playDialog& dlg, noticeBoard& notices)
        : line_(std::move(line)), session_(session), cam_(cam), dlg_(dlg), notices_(notices) {}

    // The "Demolish this building" button of an own building of kind o.
    void demolishAction(panel& p, const game::Entity& e, const game::CatObject* o);
    // Asks the world what a demolition gives back, then asks the player.
    void askDemolish(const game::Entity& e, const std::string& name);
    void confirmDemolish(const game::Entity& e, const std::string& name, const demolishQuote& q);
    void demolish(const game::Entity& e, const std::string& name);

private:
    orderLine line_;
    playSession& session_;
    camera& cam_;
    playDialog& dlg_;
    noticeBoard& notices_;
};

}  // namespace desk
