// The research window: the world's tech tree for one castle at a time, with the
// chosen tech's detail and a legend. It reads the rule book, the player record
// and the map; it sends nothing.
#include "desk/play/research_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "desk/assets.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/play/works.hpp"
#include "desk/ui/context.hpp"
#include "desk/ui/formats.hpp"
#include "desk/ui/kit_view.hpp"
#include "desk/ui/palette.hpp"
#include "platform/gfx/input.hpp"
#include "platform/sat.hpp"

namespace desk {

namespace {

namespace gfx = platform::gfx;

// The bottom 34 pixels of the map area are kept out of the window's bounds. defaultBox subtracts
// the same 34 by hand, so the two must change together.
rect techFloatArea(const rect& m) { return {m.x, m.y, m.w, m.h - 34}; }

std::string upperFirst(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = char(s[0] - 'a' + 'A');
    return s;
}

const char* techResIcon(std::string_view res) {
    if (res == "gold") return "gold.gif";
    if (res == "iron") return "iron.gif";
    if (res == "food") return "food.gif";
    return "wood.gif";
}

}  // namespace

rect researchWindow::defaultBox(const rect& m) const {
    auto [w, h] = defaultWinSize(m);
    return {m.x + (m.w - w) / 2, m.y + (m.h - 34 - h) / 2, w, h};
}

// Hands win_ the same default that defaultBox gives to drag, so the sizes here and in
// defaultWinSize have to agree. A 1600 by 900 area at 0, 0 gives about 533 by 528, centred in the
// 866 left above the strip, so y starts at 169.
rect researchWindow::box(const rect& m) const {
    const rect a = techFloatArea(m);
    double dw = 2.0 / 3.0 * std::max(m.w / 2, 760.0), dh = 1.1 * std::max(m.h / 2, 480.0);
    rect def{a.x + (a.w - dw) / 2, a.y + (a.h - dh) / 2, dw, dh};
    return win_.box(def, a, 500, 500);
}

bool researchWindow::update() {
    if (!open_) return false;
    if (gfx::input().justPressed(gfx::Key::Escape)) open_ = false;
    return true;
}

// Advances are 16 for the square and its gap, the word, then 14 between entries. techLegendRows
// repeats this arithmetic to count the rows, so a change here belongs there too.
void researchWindow::drawLegend(Image& dst, double x, double y, double w) {
    double px = 0, py = 0;
    for (techState s : techLegendStates) {
        const auto look = techLook(s);
        const double ww = textWidth(look.word, 12);
        if (px > 0 && px + 16 + ww > w) {
            px = 0;
            py += 18;
        }
        fillRect(dst, x + px, y + py + 3, 10, 10, look.col);
        drawText(dst, look.word, x + px + 16, y + py, 12, colDim);
        px += 16 + ww + 14;
    }
}

// Returns the height used, so the caller can move its next row down. At size 14 a line is 22 high:
// one line of costs returns 26, two return 48, and an all-zero cost returns 26 for the word alone.
double researchWindow::drawCostIcons(Image& dst, Assets* assets, const game::Resources& cost, Color c, double x,
                                     double y, double w, double size) {
    const double lh = size + 8;
    const std::pair<std::int64_t, const char*> parts[] = {
        {cost.Gold, "gold"}, {cost.Iron, "iron"}, {cost.Food, "food"}, {cost.Wood, "wood"}};
    double px = 0, py = 0;
    bool any = false;
    for (const auto& [n, key] : parts) {
        if (n <= 0) continue;
        any = true;
        const std::string amount = game::Num(n);
        const double aw = textWidth(amount, size);
        if (px > 0 && px + size + 4 + aw > w) {
            px = 0;
            py += lh;
        }
        const Image* pic = assets ? assets->UI(techResIcon(key)) : nullptr;
        // Without assets, a picture or a usable height the resource's name stands in; the height
        // test also keeps the scale below from dividing by zero.
        if (pic && pic->height() > 0) {
            clipView(dst).picture(*pic, x + px, y + py, size / pic->height());
            px += size * pic->width() / pic->height() + 4;
        } else {
            drawText(dst, key, x + px, y + py, size, colDim);
            px += textWidth(key, size) + 4;
        }
        drawText(dst, amount, x + px, y + py, size, c);
        px += aw + 14;
    }
    if (!any) {
        drawText(dst, "free", x, y, size, colDim);
        return lh + 4;
    }
    return py + lh + 4;
}

// Centred under the castle button, then pushed to stay 8 inside the window's sides. At r.h 528
// there is room for 15 rows, so 4 castles give 4 * 28 + 8 = 120 and 40 castles give 428; drawMenu
// gets its row count back from this height.
rect researchWindow::menuRect(int n, const rect& r, const rect& cb) const {
    const double w = std::max(cb.w, 300.0);
    const double x = std::max(r.x + 8, std::min(cb.x + cb.w / 2 - w / 2, r.x + r.w - w - 8));
    const int rows = std::max(3, int(std::trunc((r.h - 90) / 28)));
    return {x, cb.y + cb.h + 4, w, std::min(n, rows) * 28.0 + 8};
}

void researchWindow::drawMenu(Image& dst, const game::Player& me, const rect& mr, const researchSight& sight) {
    fillRect(dst, mr.x, mr.y, mr.w, mr.h, colPanel);
    strokeRect(dst, mr.x, mr.y, mr.w, mr.h, 2, colGold);
    const int n = int(me.Castles.size());
    auto [cx, cy] = ui().cursorPos();
    menuScroll_ -= int(std::trunc(wheelIn(mr)));
    // Undoes menuRect's height: 120 gives 4 rows. The scroll is then clamped on every draw, so a
    // shorter castle list cannot leave it past the end.
    const int k = int(std::trunc((mr.h - 8) / 28));
    menuScroll_ = techMenuClamp(menuScroll_, n, k);
    if (clickAt() && !clicked(mr)) {
        menu_ = false;
        return;
    }
    for (int j = 0; j < k; ++j) {
        const int i = menuScroll_ + j;
        if (i >= n) break;
        rect row{mr.x + 4, mr.y + 4 + 28.0 * j, mr.w - 8, 28};
        if (row.has(cx, cy)) fillRect(dst, row.x, row.y, row.w, row.h, colButtonH);
        else if (i == castle_) fillRect(dst, row.x, row.y, row.w, row.h, colPanel2);
        drawText(dst, fit(sight.castleLabel(i, me.Castles[std::size_t(i)]), 14, mr.w - 24), row.x + 8, row.y + 6, 14,
                 colText);
        // The menu is drawn after the list and detail, so the choice shows from the next frame.
        // The list returns to its top, while the chosen tech stays.
        if (clicked(row)) {
            castle_ = i;
            menu_ = false;
            scroll_ = 0;
        }
    }
    if (n > k) drawText(dst, std::to_string(n) + " castles - scroll for more", mr.x + 8, mr.y + mr.h + 4, 12, colDim);
}

void researchWindow::draw(Image& dst, const researchSight& sight) {
    const game::Player* me = sight.me.get();
    const game::Catalog* cat = sight.cat.get();
    if (!open_) {
        menu_ = false;
        return;
    }
    if (!me || !cat) return;
    const rect m = sight.mapArea, bounds = techFloatArea(m);
    const rect r = box(m);
    fillRect(dst, r.x, r.y, r.w, r.h, colPanel);
    fillRect(dst, r.x, r.y, r.w, 52, colPanel2);
    fillRect(dst, r.x, r.y + 52, r.w, 1, colLine);
    strokeRect(dst, r.x, r.y, r.w, r.h, 2, colGold);
    drawText(dst, "Research", r.x + 20, r.y + 14, 24, colGold);
    const rect closeR{r.x + r.w - 110, r.y + 10, 90, 32};
    const int n = int(me->Castles.size());
    // Handled apart because the clamp below needs n of at least 1; with no castles its upper bound
    // would be -1, under the lower.
    if (n == 0) {
        const rect held[] = {closeR};
        win_.drag(defaultBox(m), bounds, r, 52, held);
        if (buttonColored(dst, closeR, "Close", true, colButton, colButtonH)) open_ = false;
        else drawText(dst, "You have no castles.", r.x + 20, r.y + 70, 15, colDim);
        win_.grip(clipView(dst), bounds, r, 500, 500);
        return;
    }
    // Castles can go between frames: index 4 with 3 castles left becomes 2.
    castle_ = std::clamp(castle_, 0, n - 1);
    const game::XY castle = me->Castles[std::size_t(castle_)];
    // 371 leaves space beside the label for its padding, both arrows and the close button. At r.w
    // 600 the label gets at most 229, the button 253, and with 40 for each arrow that is 333 of
    // the 345 between the title and the close button.
    const std::string label = fit(sight.castleLabel(castle_, castle), 15, r.w - 371);
    const double bw = textWidth(label, 15) + 24;
    const rect cb{r.x + 135 + (r.w - 255) / 2 - bw / 2, r.y + 10, bw, 32};
    const rect prevR{cb.x - 40, r.y + 10, 34, 32}, nextR{cb.x + cb.w + 6, r.y + 10, 34, 32};
    const rect menuR = menuRect(n, r, cb);
    // An open menu holds the click: nothing of the window under it takes it.
    const bool menuWasOpen = menu_;
    std::optional<clickOffer> underMenu;
    // An optional, so that finish can end this offer before it starts the menu's own.
    underMenu.emplace(!menu_);
    std::vector<rect> held{closeR, cb};
    if (n > 1) {
        held.push_back(prevR);
        held.push_back(nextR);
    }
    win_.drag(defaultBox(m), bounds, r, 52, held);
    // Every way out below goes through here, which puts the menu over the list and detail and
    // handles the grip last.
    auto finish = [&] {
        if (menu_) {
            // The click that opened the menu this frame is not one for the menu.
            underMenu.reset();
            const clickOffer toMenu(menuWasOpen);
            drawMenu(dst, *me, menuR, sight);
        }
        win_.grip(clipView(dst), bounds, r, 500, 500);
    };
    if (buttonColored(dst, closeR, "Close", true, colButton, colButtonH)) {
        open_ = false;
        return finish();
    }
    if (n > 1) {
        // Adding n - 1 instead of subtracting 1 keeps the remainder from going negative: with 3
        // castles, 0 steps back to 2.
        if (button(dst, prevR, "<", true)) castle_ = (castle_ + n - 1) % n;
        if (button(dst, nextR, ">", true)) castle_ = (castle_ + 1) % n;
    }
    // With the menu open this button gets no click; the same click lands outside the menu in
    // drawMenu, which shuts it. The toggle here therefore only opens.
    if (buttonColored(dst, cb, label, true, colButton, colButtonH)) {
        menu_ = !menu_;
        menuScroll_ = 0;
    }
    const game::CastleTechs at = castleTechsAt(*me, me->Castles[std::size_t(std::clamp(castle_, 0, n - 1))]);

    // The list.
    const double listW = techListWidth(r.w);
    const rect L{r.x + 10, r.y + 62, listW, r.h - 80};
    const pixBox lb = rectImage(L);
    clipView lv = clipView(dst).clip({double(lb.x0), double(lb.y0), double(lb.x1 - lb.x0), double(lb.y1 - lb.y0)});
    // Only the top is held here; the bottom limit waits until the loop has measured height.
    if (const double wheel = wheelIn(L); wheel != 0) scroll_ = std::max(0, scroll_ - 40 * int(std::trunc(wheel)));
    double y = L.y - scroll_, height = 0;
    for (const auto& grp : techGroups) {
        lv.text(grp.name, r.x + 20, y, 14, colGold);
        lv.fill(r.x + 20, y + 20, listW - 30, 1, colLine);
        y += 28;
        height += 28;
        for (const auto& t : cat->Techs) {
            if (t.ID < grp.first || t.ID > grp.last) continue;
            const techState s = techStateOf(at, t);
            const auto look = techLook(s);
            const rect row{r.x + 14, y, listW - 8, 26};
            if (t.ID == sel_) {
                lv.fill(row.x, row.y, row.w, row.h, colPanel2);
                lv.stroke(row.x, row.y, row.w, row.h, 1, colGold);
            }
            lv.fill(r.x + 22, y + 8, 10, 10, look.col);
            std::string word;
            if (s == techInProgress) {
                const int left = sight.timeLeft(*me, castle, t.ID);
                // timeLeft can give 0 while the tech is still listed as researching, as when no
                // armory working on it is found, so the word stands in.
                word = left > 0 ? durationText(left) : "researching";
            } else if (techWordShown(s, listW)) {
                word = std::string(look.word);
            }
            // 36 is the 28 before the name plus 8 at the right. With row.w 296 and a word 60 wide,
            // the name is fitted into 296 - 36 - 68 = 192.
            double room = row.w - 36;
            if (!word.empty()) room -= textWidth(word, 12) + 8;
            lv.text(fit(t.Name, 14, room), r.x + 42, y + 4, 14, techTextColor(s));
            if (!word.empty()) lv.text(word, row.x + row.w - 8 - textWidth(word, 12), y + 6, 12, look.col);
            // The clip trims only the drawing, so a row scrolled wholly out of the list is refused
            // here; otherwise a click on the title strip could choose it.
            if (y + 26 >= L.y && L.y + L.h >= y && clicked(row)) sel_ = t.ID;
            y += 27;
            height += 27;
        }
        y += 6;
        height += 6;
    }
    // Lets the end scroll 10 past the list: a height of 1000 in 448 gives at most 562, and a list
    // at least 10 shorter than its room gives 0.
    scroll_ = std::max(0, std::min(scroll_, int(std::trunc(height - L.h)) + 10));

    // The detail.
    const double dx = r.x + listW + 30, dw = r.w - listW - 50;
    double dy = r.y + 62;
    const game::Tech* t = sel_ != 0 ? cat->TechByID(sel_) : nullptr;
    if (!t) {
        drawText(dst, "Choose a tech to read about it.", dx, dy + 4, 15, colDim);
        drawLegend(dst, dx, dy + 40, dw);
        return finish();
    }
    const techState s = techStateOf(at, *t);
    const auto look = techLook(s);
    drawText(dst, fit(t->Name, 22, dw), dx, dy, 22, colGold);
    std::string state = std::string(look.word);
    if (s == techInProgress)
        if (const int left = sight.timeLeft(*me, castle, t->ID); left > 0)
            state = "in progress, " + durationText(left) + " left";
    drawText(dst, upperFirst(state), dx, dy + 32, 15, look.col);
    dy += 62;
    for (const auto& line : wrap(t->Effect, 15, dw)) {
        drawText(dst, line, dx, dy, 15, colText);
        dy += 21;
    }
    dy += 10;
    auto keyRow = [&](const std::string& key, const std::string& value, Color c) {
        drawText(dst, key, dx, dy, 14, colDim);
        drawText(dst, fit(value, 14, dw - 130), dx + 130, dy, 14, c);
        dy += 22;
    };
    drawText(dst, "Cost", dx, dy, 14, colDim);
    dy += drawCostIcons(dst, sight.assets, t->Cost, colText, dx + 130, dy, dw - 130, 14);
    keyRow("Time", durationText(t->Seconds), colText);
    keyRow("Armory level", std::to_string(t->ArmoryLevel), colText);
    if (t->Needs.empty()) keyRow("Needs", "nothing first", colDim);
    for (std::size_t i = 0; i < t->Needs.size(); ++i) {
        const int need = t->Needs[i];
        // Same test as in techStateOf: a need still being researched shows as not yet, which
        // agrees with the locked state.
        const bool done = std::find(at.Techs.begin(), at.Techs.end(), need) != at.Techs.end();
        keyRow(i == 0 ? "Needs first" : "", sight.techName(need) + "  (" + (done ? "researched" : "not yet") + ")",
               done ? colGood : colBad);
    }
    dy += 10;
    std::string hint;
    if (s == techLocked) hint = "Research what it needs first.";
    else if (s == techAvailable)
        hint = "Research it at an armory of level " + std::to_string(t->ArmoryLevel) +
               " or more in this castle's area (select the armory).";
    else if (s == techInProgress) hint = "An armory of this castle is researching it.";
    for (const auto& line : wrap(hint, 14, dw)) {
        drawText(dst, line, dx, dy, 14, colDim);
        dy += 20;
    }
    // Anchored by its last row, which stays 40 above the window's bottom: 3 rows start 76 above
    // it.
    drawLegend(dst, dx, r.y + r.h - 40 - 18 * (techLegendRows(dw) - 1), dw);
    finish();
}

}  // namespace desk
