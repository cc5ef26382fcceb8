// The play screen's top bar: the player's name, race and empire, the four
// resources, population and score, and the slots of the buttons on its right.
#include <algorithm>
#include <cstdio>

#include "desk/assets.hpp"
#include "desk/chain.hpp"
#include "desk/play/panel.hpp"
#include "desk/play/play_scene.hpp"
#include "desk/ui/context.hpp"

namespace desk {

std::string popLine(int windowW, std::int64_t pop, std::int64_t maxPop, double room) {
    char line[96];
    auto form = [&](bool longForm) {
        std::snprintf(line, sizeof line, longForm ? "Population %lld / %lld" : "Pop %lld / %lld",
                      static_cast<long long>(pop), static_cast<long long>(maxPop));
    };
    form(windowW >= 1250);
    // A long name or large stocks push the line right: the short form keeps it off the buttons.
    if (textWidth(line, 14) > room) form(false);
    return line;
}

rect playScene::topButton(int slot) const {
    if (slot < 0 || slot > 7) return {};
    static constexpr double wide[8] = {84, 108, 112, 68, 84, 96, 96, 70};
    static constexpr double narrow[8] = {70, 92, 84, 56, 34, 60, 70, 48};
    const bool small = g.w < 1250;
    const double gapW = small ? 6 : 8;
    double right = g.w - 12;
    for (int i = 0;; ++i) {
        const double width = small ? narrow[i] : wide[i];
        if (i == slot) return {right - width, 8, width, 32};
        right -= width + gapW;
    }
}

void playScene::drawTopBar(Game& game, Image& dst) {
    fillRect(dst, 0, 0, game.w, 48, colPanel);
    fillRect(dst, 0, 47, game.w, 1, colLine);
    auto me = player();
    const std::string name = me ? me->Handle : game.sess.Username;
    std::string second;
    if (me) {
        second = game.assets ? game.assets->RaceName(me->Race) : std::string("?");
        if (!me->Empire.empty()) second += "  [" + me->Empire + "]";
    }
    drawText(dst, name, 16, 6, 18, colGold);
    drawText(dst, second, 16, 28, 12, colDim);
    if (button(dst, topButton(1), cam.iso() ? "Isometric" : "Standard", true)) setIso(!cam.iso());
    if (!me) return;

    side.clearTip();
    auto [mx, my] = ui().cursorPos();
    double a = 16 + 28 + std::max(textWidth(name, 18), textWidth(second, 12));
    struct res {
        const char* key;
        const char* pic;
        std::int64_t amount;
    };
    const res list[] = {{"gold", "gold.gif", me->Gold}, {"iron", "iron.gif", me->Iron},
                        {"food", "food.gif", me->Food}, {"wood", "wood.gif", me->Wood}};
    // A slot is as wide as its amount with every digit a zero, and never narrower
    // than four digits: the slots keep their places while the amounts change.
    auto numberRoom = [](std::int64_t n, double size) {
        std::string t = game::Num(n);
        for (char& c : t)
            if (c >= '1' && c <= '9') c = '0';
        return std::max(textWidth(t, size), textWidth("0,000", size));
    };
    const double plus = isSuper() ? 8 : 0;
    const double buttonsAt = topButton(7).x - 4;
    const std::string shortPop = popLine(0, me->Pop, me->MaxPop, 0), score = "Score " + game::Num(me->Score);
    const double popRoom = 10 + std::max(textWidth(shortPop, 12), textWidth(score, 12));
    auto iconW = [&](const char* pic, double h) {
        const Image* icon = game.assets ? game.assets->UI(pic) : nullptr;
        return icon && icon->height() > 0 ? icon->width() * std::min(1.0, h / icon->height()) : 0.0;
    };
    double oneRow = 0;
    for (const auto& r : list) oneRow += iconW(r.pic, 48) + 6 + numberRoom(r.amount, 16) + 16 + plus;
    // Where one row of stocks would reach the buttons, they go in two rows of two, smaller.
    const bool twoRows = a + oneRow + popRoom > buttonsAt;
    const double numSize = twoRows ? 13 : 16, iconH = twoRows ? 18 : 48, pad = twoRows ? 10 : 16;
    double colW[2] = {0, 0};
    if (twoRows)
        for (int i = 0; i < 4; ++i)
            colW[i % 2] = std::max(colW[i % 2], iconW(list[i].pic, iconH) + 4 + numberRoom(list[i].amount, numSize));
    const double left = a;
    double end = a;
    for (int i = 0; i < 4; ++i) {
        const auto& r = list[i];
        const double top = twoRows ? (i < 2 ? 3 : 25) : 0, h = twoRows ? 21 : 48;
        if (twoRows) a = i % 2 == 0 ? left : left + colW[0] + pad + plus;
        const Image* icon = game.assets ? game.assets->UI(r.pic) : nullptr;
        double nx = a;
        if (icon && icon->height() > 0) {
            const double k = std::min(1.0, iconH / icon->height());
            platform::gfx::DrawOptions op;
            op.geo.scale(k, k);
            op.geo.translate(a, std::floor(top + (h - icon->height() * k) / 2.0));
            op.filter = platform::gfx::Filter::Linear;
            dst.draw(*icon, op);
            nx = a + icon->width() * k + (twoRows ? 4 : 6);
        }
        const std::string text = game::Num(r.amount);
        drawText(dst, text, nx, twoRows ? top + 2 : 14, numSize, colText);
        const double slotEnd = twoRows ? a + colW[i % 2] + pad : nx + numberRoom(r.amount, numSize) + pad;
        const rect slot{a - 6, top, slotEnd - a + plus, h};
        if (slot.has(mx, my)) {
            side.setTip(r.key, slot);
        }
        if (isSuper()) {
            // The super admin's "+": a click on the slot adds to the store.
            drawText(dst, "+", slotEnd - pad + 2, twoRows ? top + 1 : 13, numSize, colGold);
            drawnButton(std::string("Add ") + r.key, slot);
            if (clicked(slot)) adminPart.grantDialog(r.key);
        }
        end = std::max(end, slotEnd + plus);
        a = slotEnd + plus;
    }
    // Right of the stocks up to the leftmost button, with a small margin; what
    // still does not fit is drawn smaller rather than under the buttons.
    const double room = buttonsAt - (end + 10);
    const std::string popText = popLine(game.w, me->Pop, me->MaxPop, room);
    drawText(dst, popText, end + 10, 7, sizeToFit(popText, room, 14, 10), colText);
    drawText(dst, score, end + 10, 26, sizeToFit(score, room, 14, 10), colText);
    if (button(dst, topButton(0), "Worlds", true)) game.show(openWorlds(game));
}

}  // namespace desk
