/*
 * Turns a world's zone choices into rows and draws them as a list that scrolls with the wheel and
 * selects by click. It keeps no state between frames: the caller owns the selection and the scroll
 * position, which drawing updates in place. Height, footer and drawing share the same row count
 * and pitch, so a rectangle sized with zoneListHeight matches the rows drawn in it.
 */
#include "desk/screens/zone_list.hpp"

#include <algorithm>
#include <cstdio>

#include "desk/ui/formats.hpp"
#include "platform/gfx/input.hpp"
#include "desk/ui/context.hpp"

namespace desk {

// An empty list still gets one row's height: 0 rows give 32, 3 give 96 and 20 give 256.
double zoneListHeight(int n) { return std::clamp(n, 1, zoneRowsShow) * zoneRowPitch; }

std::pair<std::vector<zoneRow>, int> zoneRowsOfChoices(const std::vector<game::ZoneChoice>& choices) {
    std::vector<zoneRow> rows;
    int sel = 0;
    for (const auto& c : choices) {
        // Read before the row is added, so the size is this choice's own index.
        if (c.Recommended) sel = static_cast<int>(rows.size());
        rows.push_back({c.Number, c.Name, c.Players, c.Percent, c.Recommended});
    }
    return {std::move(rows), sel};
}

std::string zoneListFooter(int scroll, int n) {
    if (n <= zoneRowsShow) return {};
    char buf[96];
    // 12 rows scrolled to 4 read "5-12 of 12".
    std::snprintf(buf, sizeof buf, "%d-%d of %d (wheel scrolls)", scroll + 1, std::min(scroll + zoneRowsShow, n), n);
    return buf;
}

void drawZoneList(Image& dst, const rect& r, const std::vector<zoneRow>& rows, int& sel, int& scroll) {
    const int n = static_cast<int>(rows.size());
    auto [mx, my] = ui().cursorPos();
    const double wheel = ui().pendingWheel;
    // Turning the wheel away from the player moves towards the first row.
    if (wheel != 0 && r.has(mx, my)) scroll -= static_cast<int>(wheel);
    // With 5 rows the upper bound is -3, and the outer max turns that into 0.
    scroll = std::max(std::min(scroll, n - zoneRowsShow), 0);

    fillRect(dst, r.x, r.y, r.w, r.h, colBG);
    strokeRect(dst, r.x, r.y, r.w, r.h, 1, colLine);
    for (int k = 0; k < zoneRowsShow && scroll + k < n; ++k) {
        const int i = scroll + k;
        const zoneRow& z = rows[i];
        // Boxes of 30 at a pitch of 32 leave 2 pixels between rows; the eighth ends at 255 of 256,
        // inside the border.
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
        drawText(dst, plural(z.Players, "player", "players"), box.x + 130, box.y + 8, 14, colDim);
        std::snprintf(buf, sizeof buf, "%.0f%% full", z.Percent);
        drawText(dst, buf, box.x + 250, box.y + 8, 14, colDim);
        if (z.Recommended)
            drawText(dst, "Recommended", box.x + box.w - 12 - textWidth("Recommended", 14), box.y + 8, 14, colGold);
        // The highlight follows on the next draw, as this row is already painted. Scrolling leaves
        // sel alone, so the selected row may be out of view.
        if (clicked(box)) sel = i;
    }
    // Drawn below r, so the caller must leave room there.
    if (auto foot = zoneListFooter(scroll, n); !foot.empty()) drawText(dst, foot, r.x, r.y + r.h + 4, 12, colDim);
}

}  // namespace desk
