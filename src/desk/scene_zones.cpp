/*
 * Lets a player choose the zone of a first castle before joining a world. A request on a worker
 * fetches the choices, and its result is posted back to the scene, which either joins at once or
 * opens the picker. The picker keeps its rows, selection and scroll in the scene's zones value,
 * and the list drawing changes the last two in place. Leaving the picker, by joining or going
 * back, empties that value.
 */
#include "desk/scene_zones.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/game/http.hpp"
#include "desk/chain.hpp"
#include "desk/scene_worlds.hpp"
#include "platform/gfx/input.hpp"

namespace desk {

// An empty list keeps the height of one row, and a long one stops at zoneRowsShow and scrolls.
double zoneListHeight(int n) { return std::clamp(n, 1, zoneRowsShow) * zoneRowPitch; }

// Also gives the row to select first: the recommended one, the last if several are marked, or row
// 0 if none is.
std::pair<std::vector<zoneRow>, int> zoneRowsOfChoices(const std::vector<game::ZoneChoice>& choices) {
    std::vector<zoneRow> rows;
    int sel = 0;
    for (const auto& c : choices) {
        if (c.Recommended) sel = static_cast<int>(rows.size());
        rows.push_back({c.Number, c.Name, c.Players, c.Percent, c.Recommended});
    }
    return {std::move(rows), sel};
}

// scroll counts from 0 and the words from 1; the end stops at n. Empty when the rows fit without
// scrolling.
std::string zoneListFooter(int scroll, int n) {
    if (n <= zoneRowsShow) return {};
    char buf[96];
    std::snprintf(buf, sizeof buf, "%d-%d of %d (wheel scrolls)", scroll + 1, std::min(scroll + zoneRowsShow, n), n);
    return buf;
}

// Draws the rows in view and applies the wheel and clicks to the caller's scroll and sel.
void drawZoneList(Image& dst, const rect& r, const std::vector<zoneRow>& rows, int& sel, int& scroll) {
    const int n = static_cast<int>(rows.size());
    auto [mx, my] = cursorPos();
    const double wheel = platform::gfx::input().wheelY;
    // Turning the wheel away from the player moves towards the first row.
    if (wheel != 0 && r.has(mx, my)) scroll -= static_cast<int>(wheel);
    // The order matters: for a list shorter than the view, n - zoneRowsShow is negative, and the
    // outer max brings it back to 0.
    scroll = std::max(std::min(scroll, n - zoneRowsShow), 0);

    fillRect(dst, r.x, r.y, r.w, r.h, colBG);
    strokeRect(dst, r.x, r.y, r.w, r.h, 1, colLine);
    for (int k = 0; k < zoneRowsShow && scroll + k < n; ++k) {
        const int i = scroll + k;
        const zoneRow& z = rows[i];
        const rect box{r.x + 2, r.y + 1 + zoneRowPitch * k, r.w - 4, 30};
        if (i == sel) {
            fillRect(dst, box.x, box.y, box.w, box.h, colPanel2);
            strokeRect(dst, box.x, box.y, box.w, box.h, 1, colGold);
        } else if (box.has(mx, my)) {
            fillRect(dst, box.x, box.y, box.w, box.h, colPanel);
        }
        // Names come from the server: cut to their column.
        drawText(dst, fit(z.Name, 16, 114), box.x + 12, box.y + 7, 16, colText);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%lld players", static_cast<long long>(z.Players));
        drawText(dst, buf, box.x + 130, box.y + 8, 14, colDim);
        std::snprintf(buf, sizeof buf, "%.0f%% full", z.Percent);
        drawText(dst, buf, box.x + 250, box.y + 8, 14, colDim);
        if (z.Recommended)
            drawText(dst, "Recommended", box.x + box.w - 12 - textWidth("Recommended", 14), box.y + 8, 14, colGold);
        // The row is already drawn, so a new choice is highlighted from the next frame on.
        if (clicked(box)) sel = i;
    }
    if (auto foot = zoneListFooter(scroll, n); !foot.empty()) drawText(dst, foot, r.x, r.y + r.h + 4, 12, colDim);
}

void worldsScene::chooseZone(Game& g, const game::World& world, int race) {
    if (busy) return;
    busy = true;
    setStatus("Looking at the zones...", false);
    // Copied here, so that the worker need not read the session while the frame loop uses it.
    const std::string token = g.sess.Token;
    auto post = g.poster();
    // A weak reference: the request does not keep the scene alive, and a late answer is dropped if
    // the player has moved on.
    std::weak_ptr<worldsScene> self = weak_from_this();
    Game* gp = &g;
    platform::go([=] {
        auto res = game::JoinZones(platform::Context::background().withTimeout(std::chrono::seconds(30)), world, token);
        post([=, res = std::move(res)] {
            auto s = stillCurrent(self, *gp);
            if (!s) return;
            // Cleared before the picker opens, since its buttons are disabled while busy.
            s->busy = false;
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
}

void worldsScene::drawZonePicker(Game& g, Image& dst) {
    zonePick& z = *zones;
    const double w = g.w, h = g.h;
    // The 190 is 100 above the list for the titles and 90 below it for the footer and buttons.
    const double lh = zoneListHeight(static_cast<int>(z.rows.size())), ph = lh + 190;
    const double px = (w - 600) / 2, py = (h - ph) / 2;
    fillRect(dst, 0, 0, w, h, colBG);
    fillRect(dst, px, py, 600, ph, colPanel);
    strokeRect(dst, px, py, 600, ph, 1, colLine);
    centredText(dst, "Choose your zone", px, 600, py + 22, 26, colGold);
    centredText(dst, "Your first castle is founded in the zone you choose.", px, 600, py + 66, 15, colDim);
    drawZoneList(dst, {px + 30, py + 100, 540, lh}, z.rows, z.sel, z.scrol);

    // Guards the index: with no rows, sel is 0 but names nothing, so the join button stays
    // disabled.
    const bool any = z.sel >= 0 && z.sel < static_cast<int>(z.rows.size());
    const std::string label = fit("Join " + (any ? z.rows[z.sel].Name : std::string()), 16, 168);
    if (button(dst, {px + 30, py + ph - 52, 180, 36}, label, !busy && any)) {
        // Moved out first, because the reset destroys what z refers to while join still needs the
        // world, race and row. The return keeps the code below from touching z.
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
