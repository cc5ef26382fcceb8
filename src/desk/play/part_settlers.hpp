// Sending settlers out: the castle's section, the zone list, the zone map and
// the far-zone question.
// Its code: settlers.cpp.
#pragma once
#include <utility>

#include "core/game/answers.hpp"
#include "core/game/entity.hpp"
#include "desk/play/order_line.hpp"
#include "desk/play/settler_map.hpp"

namespace desk {

class playSession;
class camera;
class playDialog;
class noticeBoard;
class sidePanel;
struct panel;

class settlerOrders {
public:
    // The camera's selection is the castle the zone list is asked for.
    settlerOrders(orderLine line, playSession& session, const camera& cam, sidePanel& side, playDialog& dlg,
                  noticeBoard& notices)
        : line_(std::move(line)), session_(session), cam_(cam), side_(side), dlg_(dlg), notices_(notices) {}

    // The castle's "Settlers ready" section while ready settlers wait there.
    void sendSettlerActions(panel& p, const game::Entity& castle, int ready);
    // Asks the world for the zones a settler of castle may go to, then opens the zone map.
    void chooseSettlerZone(const game::Entity& castle);
    void askSettlerZone(const game::Entity& castle, game::SettlerZones z);
    // The zone the player chose: a far one is asked about first.
    void confirmSettlerZone(const game::Entity& castle, const game::SettlerZone& zone);
    void sendSettler(const game::Entity& castle, int zone, bool confirmFar);

    // The zone map's window: open, its keys (a dialog over it keeps them) and its
    // picture over the map area (free: no dialog covers it).
    bool mapOpen() const { return zoneMap_.isOpen(); }
    bool updateMap(bool dialogOpen) { return zoneMap_.update(dialogOpen); }
    void drawMap(Image& dst, const rect& mapArea, bool free);
    const settlerMapWindow& zoneMap() const { return zoneMap_; }

private:
    void openSettlerMap(const game::Entity& castle, game::SettlerZones z);

    orderLine line_;
    playSession& session_;
    const camera& cam_;
    sidePanel& side_;
    playDialog& dlg_;
    noticeBoard& notices_;
    settlerMapWindow zoneMap_;
};

}  // namespace desk
