// The world list's zone picker: asking for the zones of a world and drawing
// the picker over the list.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/game/http.hpp"
#include "desk/chain.hpp"
#include "desk/friendly.hpp"
#include "desk/screens/worlds_scene.hpp"
#include "desk/screens/zone_list.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

void worldsScene::chooseZone(Game& g, const game::World& world, int race) {
    if (busy) return;
    busy = true;
    setStatus("Looking at the zones...", false);
    const std::string token = g.sess.Token;
    auto post = g.poster();
    std::weak_ptr<worldsScene> self = weak_from_this();
    Game* gp = &g;
    const latestSlot::ticket asked = picker.joined();
    auto st = platform::go([=] {
        auto res = game::JoinZones(platform::Context::background().withTimeout(std::chrono::seconds(30)), world, token);
        post([=, res = std::move(res)] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            s->busy = false;
            // The player backed out of this race choice meanwhile (Escape): the
            // race is no longer chosen, so neither a join nor a zone picker follows.
            if (!s->pick || !asked.current()) {
                s->setStatus("", false);
                return;
            }
            // Without a choice to make the server picks the zone; a failed
            // list is no reason to keep the player out.
            if (!res || res->size() < 2) {
                s->join(*gp, world, race, 0);
                return;
            }
            auto [rows, sel] = zoneRowsOfChoices(*res);
            s->zones = zonePick{world, race, std::move(rows), sel, 0};
            s->setStatus("", false);
        });
    });
    if (!st) {
        busy = false;
        setStatus(friendly(st.error()), true);
    }
}

void worldsScene::drawZonePicker(Game& g, Image& dst) {
    zonePick& z = *zones;
    const double w = g.w, h = g.h;
    const double lh = zoneListHeight(static_cast<int>(z.rows.size())), ph = lh + 190;
    const double px = (w - 600) / 2, py = (h - ph) / 2;
    fillRect(dst, 0, 0, w, h, colBG);
    fillRect(dst, px, py, 600, ph, colPanel);
    strokeRect(dst, px, py, 600, ph, 1, colLine);
    centredText(dst, "Choose your zone", px, 600, py + 22, 26, colGold);
    centredText(dst, "Your first castle is founded in the zone you choose.", px, 600, py + 66, 15, colDim);
    drawZoneList(dst, {px + 30, py + 100, 540, lh}, z.rows, z.sel, z.scrol);

    const bool any = z.sel >= 0 && z.sel < static_cast<int>(z.rows.size());
    const std::string label = fit("Join " + (any ? z.rows[z.sel].Name : std::string()), 16, 168);
    if (button(dst, {px + 30, py + ph - 52, 180, 36}, label, !busy && any)) {
        const zonePick chosen = std::move(z);
        zones.reset();
        join(g, chosen.world, chosen.race, chosen.rows[chosen.sel].Number);
        return;
    }
    if (button(dst, {px + 470, py + ph - 52, 100, 36}, "Back", !busy)) {
        zones.reset();
        return;
    }
    if (!status.empty())
        drawText(dst, fit(status, 14, 230), px + 230, py + ph - 43, 14, statusBad ? colBad : colDim);
}

}  // namespace desk
