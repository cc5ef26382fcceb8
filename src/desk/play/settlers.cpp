// Sending settlers: the castle's section, the zone list asked and checked, the
// send with its far-zone retry, and the report of the new castle.
#include "desk/play/settlers.hpp"

#include <cstdio>
#include "platform/json.hpp"

#include "desk/play/panel.hpp"
#include "core/game/orders/settlers.hpp"
#include "desk/play/play_scene.hpp"

namespace desk {

void settlerOrders::sendSettlerActions(panel& p, const game::Entity& castle, int ready) {
    if (ready <= 0) return;
    p.heading("Settlers ready (" + std::to_string(ready) + ")");
    p.note("A finished settler waits here until you send it to found a new castle.", colDim);
    if (p.buttons({"Send a settler out"}, {true}) == 0) chooseSettlerZone(castle);
}

void settlerOrders::chooseSettlerZone(const game::Entity& castle) {
    using game::orders::RefusalCode;
    ps.sendOrder(
        game::orders::SettlerZones{castle.ID},
        [castle](playScene& s, game::orders::Answered<game::SettlerZones> z) {
            if (z) return s.settlerPart.askSettlerZone(castle, std::move(*z));
            if (z.error().is(RefusalCode::Unreadable)) s.sayBad("The zone list could not be read.");
        },
        game::orders::SayAllBut({RefusalCode::Unreadable}));
}

void settlerOrders::askSettlerZone(const game::Entity& castle, game::SettlerZones z) {
    if (auto why = settlerZonesWhy(z); !why.empty()) return ps.sayBad(why);
    openSettlerMap(castle, std::move(z));
}

void settlerOrders::openSettlerMap(const game::Entity& castle, game::SettlerZones z) {
    for (const auto& zone : z.Zones) ps.session->learnZoneName(zone.Number, zone.Name);
    settlerZoneMap.open(makeSettlerMap(castle, std::move(z)));
}

void settlerOrders::confirmSettlerZone(const game::Entity& castle, const game::SettlerZone& zone) {
    if (!zone.Far) return sendSettler(castle, zone.Number, false);
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "Zone %d is very far away from the zones where you have castles (more than one zone from all of "
                  "them). Do you want to send the settler there anyway?",
                  zone.Number);
    ps.troopPart.askOrder("Very far away", {buf}, {},
                          {{"Send it there",
                            [self = ps.weak_from_this(), castle, n = zone.Number] {
                                if (auto s = self.lock()) s->settlerPart.sendSettler(castle, n, true);
                            }},
                           {"Choose again", nullptr}});
}

void settlerOrders::sendSettler(const game::Entity& castle, int zone, bool confirmFar) {
    using game::orders::RefusalCode;
    game::orders::OnRefusal how;
    // Once the player has said yes to a far zone, a second "too far" is an ordinary refusal.
    if (!confirmFar) how = game::orders::SayAllBut({RefusalCode::SettlerFar});
    ps.sendOrder(
        game::orders::SendSettler{castle.ID, zone, confirmFar},
        [castle, zone, confirmFar](playScene& s, game::orders::Answered<game::orders::SendSettler::Answer> r) {
            if (r) {
                s.settlerPart.settlerZoneMap.close();
                s.side.forgetQueue(castle.ID);
                if (const auto& at = *r) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "The settler founded a castle in zone %d at %d, %d.", at->Zone,
                                  at->X, at->Y);
                    s.say(buf);
                } else {
                    s.say("The settler founded a castle.");
                }
                return s.refreshMe();
            }
            if (confirmFar || !r.error().is(RefusalCode::SettlerFar)) return;
            game::SettlerZone far;
            far.Number = zone;
            far.Far = true;
            s.settlerPart.confirmSettlerZone(castle, far);
        },
        std::move(how));
}

}  // namespace desk
