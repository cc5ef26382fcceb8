// The recent-activity page of a unit or building in the side panel, and who
// may read it.
// Its code: activity.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "core/game/entity.hpp"
#include "desk/play/activity.hpp"
#include "desk/play/order_line.hpp"

namespace desk {

class Game;
class playSession;
struct panel;

class activityReader {
public:
    // g gives the account (staff may read any log) and the tick the page was drawn at.
    activityReader(orderLine line, const playSession& session, const Game& g, std::string worldID)
        : line_(std::move(line)), session_(session), g_(g), worldID_(std::move(worldID)) {}

    // Whether the player may read e's log: their own, or any while staff.
    bool canReadActivity(const game::Entity& e) const;
    // The "Recent activity" button under e's sections.
    void activityButton(panel& p, const game::Entity& e);
    // Opens the page of entity afresh, as its button does.
    void openPage(std::int64_t entity);
    // e's page while it is open (and read again when due); false when it is not.
    bool activityPage(panel& p, const game::Entity& e);
    void readActivity(std::int64_t id);
    const recentActivity& page() const { return activity_; }

private:
    bool staffReader() const;

    orderLine line_;
    const playSession& session_;
    const Game& g_;
    const std::string worldID_;
    recentActivity activity_;
};

}  // namespace desk
