// The super admin's tools inside a world: finishing timers, filling energy and
// granting resources. The world checks the right again.
// Its code: admin_tools.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "core/game/entity.hpp"
#include "desk/play/order_line.hpp"

namespace desk {

class playSession;
class playDialog;
class noticeBoard;
class sidePanel;
struct panel;

class adminTools {
public:
    adminTools(orderLine line, playSession& session, sidePanel& side, playDialog& dlg, noticeBoard& notices)
        : line_(std::move(line)), session_(session), side_(side), dlg_(dlg), notices_(notices) {}

    // Finishes a timer at once: "build", "research", "train" (n in the queue) or "move".
    void finishTimer(const game::Entity& e, const std::string& kind, int n);
    // The energy row of a unit or building with its "Fill energy" button.
    void fillEnergyRow(panel& p, const game::Entity& e);
    // The amount dialog of a resource, with quick amounts.
    void grantDialog(const std::string& resource);
    void grantSend(const std::string& resource, std::int64_t n);

private:
    orderLine line_;
    playSession& session_;
    sidePanel& side_;
    playDialog& dlg_;
    noticeBoard& notices_;
};

}  // namespace desk
