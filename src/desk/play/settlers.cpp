// Sending settlers: the castle's section, the zone list asked and checked, the
// send with its far-zone retry, and the report of the new castle.
#include "desk/play/settlers.hpp"

#include <cstdio>
#include "platform/json.hpp"

#include "desk/play/panel.hpp"
#include "desk/play/play_scene.hpp"

namespace desk {

void playScene::sendSettlerActions(panel& p, const game::Entity& castle, int ready) {
    if (ready <= 0) return;
    p.heading("Settlers ready (" + std::to_string(ready) + ")");
    p.note("A finished settler waits here until you send it to found a new castle.", colDim);
    if (p.buttons({"Send a settler out"}, {true}) == 0) chooseSettlerZone(castle);
}

void playScene::chooseSettlerZone(const game::Entity& castle) {
    command("settler_zones", {{"entity", castle.ID}}, [self = weak_from_this(), castle](const game::Result& r) {
        auto s = self.lock();
        if (!s) return;
        if (!r.OK) return s->sayBad(r.Sentence());
        auto z = game::ParseSettlerZones(r.Data);
        if (!z) return s->sayBad("The zone list could not be read.");
        s->askSettlerZone(castle, std::move(*z));
    });
}

void playScene::askSettlerZone(const game::Entity& castle, game::SettlerZones z) {
    if (auto why = settlerZonesWhy(z); !why.empty()) return sayBad(why);
    openSettlerMap(castle, std::move(z));
}

void playScene::openSettlerMap(const game::Entity& castle, game::SettlerZones z) {
    for (const auto& zone : z.Zones) learnZoneName(zone.Number, zone.Name);
    smap = makeSettlerMap(castle, std::move(z));
}

void playScene::confirmSettlerZone(const game::Entity& castle, const game::SettlerZone& zone) {
    if (!zone.Far) return sendSettler(castle, zone.Number, false);
    char buf[300];
    std::snprintf(buf, sizeof buf,
                  "Zone %d is very far away from the zones where you have castles (more than one zone from all of "
                  "them). Do you want to send the settler there anyway?",
                  zone.Number);
    askOrder("Very far away", {buf}, {},
             {{"Send it there",
               [self = weak_from_this(), castle, n = zone.Number] {
                   if (auto s = self.lock()) s->sendSettler(castle, n, true);
               }},
              {"Choose again", nullptr}});
}

void playScene::sendSettler(const game::Entity& castle, int zone, bool confirmFar) {
    game::Fields f{{"entity", castle.ID}, {"n", zone}};
    if (confirmFar) f["confirm_far"] = true;
    command("send_settler", std::move(f), [self = weak_from_this(), castle, zone, confirmFar](const game::Result& r) {
        auto s = self.lock();
        if (!s) return;
        if (r.OK) {
            s->smap.reset();
            s->queues.erase(castle.ID);
            if (auto at = game::ParseSettlerSent(r.Data)) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "The settler founded a castle in zone %d at %d, %d.", at->Zone, at->X,
                              at->Y);
                s->say(buf);
            } else {
                s->say("The settler founded a castle.");
            }
            return s->refreshMe();
        }
        if (r.Error == "settler_far" && !confirmFar) {
            game::SettlerZone far;
            far.Number = zone;
            far.Far = true;
            return s->confirmSettlerZone(castle, far);
        }
        s->sayBad(r.Sentence());
    });
}

}  // namespace desk
