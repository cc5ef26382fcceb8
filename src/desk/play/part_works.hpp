// Buildings, castles and workplaces: their sections of the side panel, the
// training queue, research, production and the income tip.
// Its code: works_panel.cpp, queues.cpp (the training queue), research_panel.cpp, income.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/game/catalog.hpp"
#include "core/game/entity.hpp"
#include "core/game/orders/order.hpp"
#include "desk/play/order_line.hpp"
#include "desk/ui/draw.hpp"

namespace desk {

class Game;
class playSession;
class noticeBoard;
class sidePanel;
class adminTools;
class settlerOrders;
class castleNaming;
struct panel;
struct badge;

class worksPanel {
public:
    // What the sections use besides the visit's records: the admin's tools, the
    // settlers' section of a castle and its Name section.
    struct parts {
        adminTools& admin;
        settlerOrders& settlers;
        castleNaming& names;
    };
    // g gives the pictures, the window and the drawn-frame count; superAdmin says whether the admin's buttons show.
    worksPanel(orderLine line, playSession& session, sidePanel& side, noticeBoard& notices, const Game& g,
               std::function<bool()> superAdmin, parts with)
        : line_(std::move(line)), session_(session), side_(side), notices_(notices), g_(g),
          superAdmin_(std::move(superAdmin)), with_(with) {}

    // The sections of an own building of kind o.
    void buildingActions(panel& p, const game::Entity& e, const game::CatObject& o);
    // A building's training queue, asked for while shown.
    void queueActions(panel& p, const game::Entity& e);
    // The super admin's timers of another player's building.
    void adminTimers(panel& p, const game::Entity& e);
    // The node and water badges of a build card for role at (x, y).
    std::vector<badge> bonusBadges(const std::string& role, int x, int y) const;
    // Trains a worker of kind (1 to 4) at castle.
    void trainWorker(const game::Entity& castle, int kind);
    // The income tip of the top bar's resource under the pointer.
    void drawIncomeTip(Image& dst);

private:
    using doneFn = std::function<void(worksPanel&, const game::orders::Done&)>;
    // The usual order callback: the toast, a fresh player record and, for an
    // entity other than 0, its queue read again.
    doneFn afterOrder(std::string text, std::int64_t entity);
    void castleActions(panel& p, const game::Entity& e);
    void workplaceActions(panel& p, const game::Entity& e, const std::string& role);
    // castle is the own castle whose territory covers the building, null when none does.
    void trainActions(panel& p, const game::Entity& e, const std::string& role, const game::Entity* castle);
    void researchActions(panel& p, const game::Entity& e, const game::Entity* castle);
    void techPage(panel& p, const game::Entity& e, const game::Entity* castle, const game::Tech& t);
    const Image* natureIcon(int type) const;
    void productionActions(panel& p, const game::Entity& e, const std::string& role);

    orderLine line_;
    playSession& session_;
    sidePanel& side_;
    noticeBoard& notices_;
    const Game& g_;
    std::function<bool()> superAdmin_;
    parts with_;
};

}  // namespace desk
