// The settler zone map: the zones on their grid with the castles marked, the
// facts of the zone under the cursor or chosen, and the send button.
#include "desk/play/settler_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desk/ui/palette.hpp"
#include "platform/gfx/input.hpp"
#include "platform/sat.hpp"
#include "desk/ui/context.hpp"

namespace desk {

namespace {

// Draws the zone chooser over the map area and turns clicks into a choice. While open_ holds a
// map, draw paints the tiles, then the castle dots over them, then the facts of one zone, and at
// the end the send button. A click on an eligible tile only stores its index in sel; the send
// button is what hands the castle and that zone to onSend. Cancel and Escape empty open_, which
// drops the zone list and the choice together.
constexpr Color colMineDot{255, 216, 31, 255};
constexpr Color colAllyDot{61, 224, 74, 255};

// A d by d square without its corner pixels.
void drawDot(Image& dst, Color c, double cx, double cy, double d) {
    // Two overlapping bars, each one pixel short at both ends of one axis, leave the corners out:
    // for d = 6 they are 4 by 6 and 6 by 4.
    fillRect(dst, cx - d / 2 + 1, cy - d / 2, d - 2, d, c);
    fillRect(dst, cx - d / 2, cy - d / 2 + 1, d, d - 2, c);
}

// fmt must take exactly one double; text beyond 79 characters is cut by the buffer.
std::string zoneFmt(const char* fmt, double v) {
    char buf[80];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

}  // namespace

rect settlerMapWindow::box(const rect& m) { return {m.x + 24, m.y + 20, m.w - 48, m.h - 40}; }

bool settlerMapWindow::update(bool dialogOpen) {
    // With a dialog on top the window stays open but reports that it took no keys.
    if (!open_ || dialogOpen) return false;
    if (platform::gfx::input().justPressed(platform::gfx::Key::Escape)) open_.reset();
    // Also true on the tick Escape closes the window, so a caller can tell that the key was used
    // here.
    return true;
}

void settlerMapWindow::draw(Image& dst, const rect& mapArea, bool free,
                            const std::function<void(const game::Entity&, const game::SettlerZone&)>& onSend) {
    if (!open_) return;
    const rect r = box(mapArea);
    fillRect(dst, r.x, r.y, r.w, r.h, colPanel);
    strokeRect(dst, r.x, r.y, r.w, r.h, 2, colGold);
    drawText(dst, "Send a settler out: choose a zone", r.x + 20, r.y + 14, 24, colGold);
    if (buttonColored(dst, {r.x + r.w - 110, r.y + 10, 90, 32}, "Cancel", free, colButton, colButtonH)) {
        open_.reset();
        // Nothing below may run after the reset, because sm would refer into an empty optional.
        return;
    }
    drawText(dst, "The settler founds a castle at a random free site of the zone you choose. It costs nothing extra.",
             r.x + 20, r.y + 50, 14, colDim);
    settlerMap& sm = *open_;
    const auto& zones = sm.list.Zones;
    // Grid coordinates count from 0, so a largest GX of 4 makes 5 columns. Starting at 1 keeps an
    // empty list from giving zoneTileRect a zero divisor.
    int cols = 1, rows = 1;
    for (const auto& z : zones) {
        cols = std::max(cols, platform::satAdd(z.GX, 1));
        rows = std::max(rows, platform::satAdd(z.GY, 1));
    }
    const rect area = settlerMapArea(r);
    auto [mx, my] = ui().cursorPos();
    int hover = -1;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const auto& z = zones[i];
        const rect cell = zoneTileRect(area, cols, rows, z.GX, z.GY);
        // The inset of 2 px a side leaves a 4 px gap between neighbours, where the pointer hits no
        // tile.
        const rect tile{cell.x + 2, cell.y + 2, cell.w - 4, cell.h - 4};
        const double t = tile.w;
        fillRect(dst, tile.x, tile.y, t, t, z.Eligible ? colPanel2 : colBG);
        if (int(i) == sm.sel) strokeRect(dst, tile.x, tile.y, t, t, 3, colGold);
        else strokeRect(dst, tile.x, tile.y, t, t, 1, z.Eligible && z.Recommended ? colGood : colLine);
        // Hovering works on ineligible tiles too, so that their reason can be read below; only the
        // click asks for Eligible.
        if (tile.has(mx, my)) hover = int(i);
        if (free && z.Eligible && clicked(tile)) sm.sel = int(i);
        // Text is dropped as tiles shrink: the number needs 40 px, the percentage 70.
        if (t >= 40) {
            drawText(dst, std::to_string(z.Number), tile.x + 5, tile.y + 3, 14, z.Eligible ? colText : colDim);
            if (t >= 70) {
                const std::string fill = zoneFmt("%.0f%%", z.Percent);
                drawText(dst, fill, tile.x + t - 5 - textWidth(fill, 12), tile.y + 4, 12, colDim);
            }
        }
        if (z.EnemyWarn) fillRect(dst, tile.x + t - 9, tile.y + t - 9, 7, 7, colBad);
        if (z.Far && z.Eligible && t >= 40) drawText(dst, "far", tile.x + 5, tile.y + t - 16, 11, colDim);
    }
    // A second pass after all the tiles, so that no tile is painted over a dot. Marks whose zone
    // is not in the list are skipped.
    for (const auto& mark : sm.list.Marks) {
        const game::SettlerZone* z = sm.zoneAt(mark.Zone);
        if (!z) continue;
        const rect cell = zoneTileRect(area, cols, rows, z->GX, z->GY);
        auto [dx, dy] = zoneMarkAt(cell.x, cell.y, cell.w, sm.list.Size, mark.Col, mark.Row);
        drawDot(dst, mark.Kind == "ally" ? colAllyDot : colMineDot, dx, dy, 6);
    }
    const double lx = r.x + 36, top = r.y + r.h - 198;
    fillRect(dst, r.x + 20, top, r.w - 40, 190, colBG);
    strokeRect(dst, r.x + 20, top, r.w - 40, 190, 1, colLine);
    // The hovered zone wins over the chosen one, and the facts fall back to the choice when the
    // pointer leaves the tiles.
    const int shown = hover >= 0 ? hover : sm.sel;
    if (shown < 0) {
        drawText(dst, "Click a zone on the map to choose it.", lx, top + 14, 15, colDim);
    } else {
        const auto& z = zones[std::size_t(shown)];
        std::string title = z.Name.empty() ? "Zone " + std::to_string(z.Number) : z.Name;
        if (shown == sm.sel) title += "  (chosen)";
        drawText(dst, title, lx, top + 10, 20, colGold);
        if (z.Recommended) drawText(dst, "Recommended", lx + textWidth(title, 20) + 16, top + 14, 14, colGood);
        drawText(dst, "Villages: " + std::to_string(z.Villages), lx, top + 42, 15, colText);
        drawText(dst, "Players: " + std::to_string(z.Players), lx + 150, top + 42, 15, colText);
        drawText(dst, zoneFmt("Filled: %.0f%%", z.Percent), lx + 300, top + 42, 15, colText);
        if (z.Mine > 0) drawText(dst, "Your castles here: " + std::to_string(z.Mine), lx + 450, top + 42, 15, colText);
        double ny = top + 70;
        for (const auto& note : settlerNotes(sm.list.Empire, z))
            for (const auto& line : wrap(note.text, 14, r.w - 100)) {
                drawText(dst, line, lx, ny, 14, note.col);
                ny += 19;
            }
    }
    const double ly = r.y + r.h - 44;
    drawDot(dst, colMineDot, lx + 4, ly + 10, 8);
    drawText(dst, "Your castles", lx + 16, ly + 2, 13, colDim);
    drawDot(dst, colAllyDot, lx + 130, ly + 10, 8);
    drawText(dst, "Allies' castles", lx + 142, ly + 2, 13, colDim);
    fillRect(dst, lx + 270, ly + 6, 8, 8, colBad);
    drawText(dst, "Many enemies", lx + 284, ly + 2, 13, colDim);
    // sel is -1 while nothing is chosen, so it is checked before it indexes zones for the label or
    // the send.
    const bool chosen = sm.sel >= 0 && sm.sel < int(zones.size());
    const std::string send = chosen ? "Send to zone " + std::to_string(zones[std::size_t(sm.sel)].Number) : "Send the settler";
    if (button(dst, {r.x + r.w - 230, r.y + r.h - 48, 210, 36}, send, chosen && free)) {
        // Copies, because onSend may lead to the map being closed or replaced, which would leave
        // references into open_ dangling.
        const game::Entity castle = sm.castle;
        const game::SettlerZone zone = zones[std::size_t(sm.sel)];
        onSend(castle, zone);
    }
}

}  // namespace desk
