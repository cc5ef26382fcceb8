// Sending settlers: the castle's section, the zone list asked and checked, the
// send with its far-zone retry, and the report of the new castle.
#include "desk/play/settlers.hpp"

#include <cstdio>
#include "platform/json.hpp"

#include "desk/play/camera.hpp"
#include "desk/play/panel.hpp"
#include "core/game/orders/settlers.hpp"
#include "desk/play/dialog.hpp"
#include "desk/play/notify.hpp"
#include "desk/play/part_settlers.hpp"
#include "desk/play/session.hpp"
#include "desk/play/side_panel.hpp"

namespace desk {

// Takes a waiting settler from the castle's section to a new castle. The button there asks for the
// zone list, and an answer that settlerZonesWhy has nothing against opens the zone map. Its send
// button goes through confirmSettlerZone, which asks first about a far zone, to sendSettler.
// Answers come later, so what they do on screen is tied to the selection or the zone map they were
// asked for.
void settlerOrders::sendSettlerActions(panel& p, const game::Entity& castle, int ready) {
    if (ready <= 0) return;
    p.heading("Settlers ready (" + std::to_string(ready) + ")");
    p.note("A finished settler waits here until you send it to found a new castle.", colDim);
    if (p.buttons({"Send a settler out"}, {true}) == 0) chooseSettlerZone(castle);
}

void settlerOrders::chooseSettlerZone(const game::Entity& castle) {
    using game::orders::RefusalCode;
    // The zone map opens only while the castle is still the one selected.
    auto ask = line_.follow(line_.about(cam_, selectionOf), *this,
                            [castle](settlerOrders& so, const game::SettlerZones& z) { so.askSettlerZone(castle, z); });
    // Unreadable is left out of the refusals said automatically because the handler words that one
    // itself.
    line_.send(
        *this, game::orders::SettlerZones{castle.ID},
        [ask](settlerOrders& so, game::orders::Answered<game::SettlerZones> z) {
            if (z) return ask(*z);
            if (z.error().is(RefusalCode::Unreadable)) so.notices_.sayBad("The zone list could not be read.");
        },
        game::orders::SayAllBut({RefusalCode::Unreadable}));
}

void settlerOrders::askSettlerZone(const game::Entity& castle, game::SettlerZones z) {
    // An answer that offers nothing to choose becomes a notice, and the map stays shut.
    if (auto why = settlerZonesWhy(z); !why.empty()) return notices_.sayBad(why);
    openSettlerMap(castle, std::move(z));
}

void settlerOrders::openSettlerMap(const game::Entity& castle, game::SettlerZones z) {
    // The names must be learnt first: the next line moves z away.
    for (const auto& zone : z.Zones) session_.learnZoneName(zone.Number, zone.Name);
    zoneMap_.open(makeSettlerMap(castle, std::move(z)));
}

void settlerOrders::drawMap(Image& dst, const rect& mapArea, bool free) {
    zoneMap_.draw(dst, mapArea, free, [this](const game::Entity& castle, const game::SettlerZone& zone) {
        confirmSettlerZone(castle, zone);
    });
}

void settlerOrders::confirmSettlerZone(const game::Entity& castle, const game::SettlerZone& zone) {
    // A zone not marked far goes out unconfirmed, so the server can still object to the distance.
    if (!zone.Far) return sendSettler(castle, zone.Number, false);
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "Zone %d is very far away from the zones where you have castles (more than one zone from all of "
                  "them). Do you want to send the settler there anyway?",
                  zone.Number);
    // The choice is made after this call has returned, so the button keeps copies of the castle
    // and the number, and a weak handle that sends nothing once its owner is gone. "Choose again"
    // has no action, which leaves the zone map and its choice as they were.
    askOrder(dlg_, "Very far away", {buf}, {},
             {{"Send it there",
               [self = line_.weak(*this), castle, n = zone.Number] {
                   if (auto so = self.lock()) so->sendSettler(castle, n, true);
               }},
              {"Choose again", nullptr}});
}

void settlerOrders::sendSettler(const game::Entity& castle, int zone, bool confirmFar) {
    using game::orders::RefusalCode;
    game::orders::OnRefusal how;
    // Once the player has said yes to a far zone, a second "too far" is an ordinary refusal.
    if (!confirmFar) how = game::orders::SayAllBut({RefusalCode::SettlerFar});
    // What the answer does to the zone map (closed, or asked again about a far
    // zone) it does only while the map still shows this castle's zones.
    auto onMap = line_.about(zoneMap_, [](const settlerMapWindow& m) { return m.shown() ? m.shown()->castle.ID : 0; });
    auto closeMap = line_.follow(onMap, *this, [](settlerOrders& so) { so.zoneMap_.close(); });
    // The refusal notice names the castle by its position, since the player may be looking at
    // something else by the time it appears.
    auto askFar = line_.follow(
        onMap, *this,
        [castle, zone](settlerOrders& so, const std::string&) {
            game::SettlerZone far;
            far.Number = zone;
            far.Far = true;
            so.confirmSettlerZone(castle, far);
        },
        [at = "The settler from the castle at " + std::to_string(castle.X) + ", " + std::to_string(castle.Y) + ": "](
            settlerOrders& so, const std::string& why) { so.notices_.sayBad(at + why); });
    line_.send(
        *this, game::orders::SendSettler{castle.ID, zone, confirmFar},
        [castle, confirmFar, closeMap, askFar](settlerOrders& so,
                                               game::orders::Answered<game::orders::SendSettler::Answer> r) {
            if (r) {
                closeMap();
                // The settler has left, so the queue kept for this castle is out of date; erasing
                // it has it read anew.
                so.side_.forgetQueue(castle.ID);
                // The answer can succeed without saying where the castle stands, in which case the
                // notice gives no place.
                if (const auto& at = *r) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, "The settler founded a castle in zone %d at %d, %d.", at->Zone,
                                  at->X, at->Y);
                    so.notices_.say(buf);
                } else {
                    so.notices_.say("The settler founded a castle.");
                }
                return so.session_.refreshMe();
            }
            // Just the first "too far" goes on to the question: sendSettler(castle, 7, false) is
            // refused, askFar opens the dialog, and a yes calls sendSettler(castle, 7, true). A
            // refusal of that second send stops here, so the question cannot repeat itself.
            if (confirmFar || !r.error().is(RefusalCode::SettlerFar)) return;
            askFar(r.error().Sentence());
        },
        std::move(how));
}

}  // namespace desk
